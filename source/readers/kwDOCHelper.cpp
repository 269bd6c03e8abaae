/*
 * Takes a Word 97-2003 file apart: a bounds-checked little-endian reader feeds the code that
 * unpacks the compound file around the document, and the FIB reader decodes where the document's
 * structures lie. CreateDocumentpart drives the unpacking: it builds a TContainer over the file,
 * loads its sector tables, lists the root streams and copies the wanted ones into the root
 * object's slots. The main stream comes first, because its FIB says which table stream to take.
 * Refused files raise EDOCXExceptions with a message for the user, reads past a buffer's end raise
 * ExInvalidBuffer, and broken sector chains simply end early. The last part keeps per-item
 * document properties, whose table is either owned or shared.
 */
#include "kwDOCHelper.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwWordDOMTables.h"

namespace kw::readers {

// ---------------------------------------------------------------------------------------------------------
// TkwBinaryReader

TkwBinaryReader::TkwBinaryReader(Stream& stream) {
  // Rewinds first, since Seek counts from the start of the buffer and the caller may have left the
  // stream anywhere.
  stream.SetPosition(0);
  FBuffer = stream.ReadRemaining();
  FLength = static_cast<std::int64_t>(FBuffer.size());
}

// Copies the bytes, so the caller's buffer may go away while the reader lives on.
TkwBinaryReader::TkwBinaryReader(std::span<const std::uint8_t> buffer)
    : FBuffer(buffer.begin(), buffer.end()), FLength(static_cast<std::int64_t>(buffer.size())) {}

// The length comes from FBuffer because the parameter is empty after the move. This needs FBuffer
// to be initialised before FLength, which the order of the member declarations decides, not the
// order written here.
TkwBinaryReader::TkwBinaryReader(std::vector<std::uint8_t>&& buffer)
    : FBuffer(std::move(buffer)), FLength(static_cast<std::int64_t>(FBuffer.size())) {}

// A target beyond the end is accepted here and only refused by the next Peek. For soEnd the value
// is added too, so -4 in a 100-byte buffer gives 96.
void TkwBinaryReader::Seek(std::int64_t value, TkwSeekOrigin seekOrigin) {
  std::int64_t base = 0;
  switch (seekOrigin) {
    case TkwSeekOrigin::soBegin: base = 0; break;
    case TkwSeekOrigin::soCurrent: base = FOffset; break;
    case TkwSeekOrigin::soEnd: base = FLength; break;
  }
  std::int64_t target = 0;
  // A sum that overflows or falls below zero raises with the old offset, which stays in force.
  if (__builtin_add_overflow(base, value, &target) || target < 0)
    throw ExInvalidBuffer(static_cast<std::uint64_t>(FOffset));
  FOffset = target;
}

// Does not move the offset; the reading methods do so themselves after this check has passed, so a
// failed read leaves the position as it was.
std::span<const std::uint8_t> TkwBinaryReader::Peek(std::int64_t count) const {
  // Compares with the bytes left instead of adding count to the offset, which could overflow. With
  // length 100 and offset 98, a count of 2 passes and 4 raises; a count of 0 exactly at the end is
  // fine.
  if (count < 0 || FOffset > FLength || count > FLength - FOffset)
    throw ExInvalidBuffer(static_cast<std::uint64_t>(FOffset));
  return std::span<const std::uint8_t>(FBuffer).subspan(static_cast<std::size_t>(FOffset),
                                                         static_cast<std::size_t>(count));
}

std::int64_t TkwBinaryReader::GetDecimalValue(std::int64_t size) {
  if (size < 0 || size > 8) throw EArgumentOutOfRangeException();
  const auto bytes = Peek(size);
  std::uint64_t value = 0;
  // Runs from the last byte to the first because the file is little-endian: bytes 34 12 give 0x12,
  // then 0x1234. Up to 7 bytes the result is not negative; 8 bytes with the top bit set come out
  // negative.
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  FOffset += size;
  return static_cast<std::int64_t>(value);
}

// The size counts bytes, not characters. Zero bytes are dropped, so UTF-16 text below U+0100 reads
// as plain text: 31 00 54 00 gives "1T". Characters above that range would split into two, so this
// suits only such names.
UnicodeString TkwBinaryReader::GetStringValue(std::int64_t size) {
  const auto bytes = Peek(size);
  UnicodeString text;
  for (const std::uint8_t b : bytes)
    if (b != 0) text.push_back(static_cast<char16_t>(b));
  FOffset += size;
  return text;
}

void TkwBinaryReader::CopyBytes(std::span<std::uint8_t> buffer, std::int64_t length) {
  // The target's room is checked before the source's, and both before copying, so a failure
  // changes neither the buffer nor the offset.
  if (length < 0 || static_cast<std::uint64_t>(length) > buffer.size()) throw EArgumentOutOfRangeException();
  const auto bytes = Peek(length);
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  FOffset += length;
}

// ---------------------------------------------------------------------------------------------------------
// Compound file

namespace {

constexpr std::uint32_t kFirstSpecialSector = 0xFFFFFFFA;  // free, end of chain, FAT and DIFAT marks and above
// Also the initial value of the directory links below; as an index it lies beyond the entry list,
// so a walk along the links stops at it.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::int64_t kHeaderSize = 512;
constexpr std::int64_t kEntrySize = 128;
// The list fills the header to its end: 0x4C + 4 * 109 = 512, so the length check in ReadHeader
// covers reading all of it.
constexpr int kHeaderFatSectors = 109;
constexpr std::int64_t kHeaderFatListOffset = 0x4C;
constexpr std::uint8_t kStorageEntry = 1;
constexpr std::uint8_t kRootEntry = 5;

constexpr std::u16string_view kWordDocumentName = u"WordDocument";
constexpr std::u16string_view kDataName = u"Data";
constexpr std::u16string_view kEncryptedPackageName = u"EncryptedPackage";
constexpr char16_t kPropertySetMark = 5;  // first character of the property-set stream names

UnicodeString PropertySetName(std::u16string_view name) { return kPropertySetMark + UnicodeString(name); }

// Moves the reader's position and leaves it behind the value, so code that reads on in sequence
// must seek again after a call.
std::uint32_t ReadU32(TkwBinaryReader& reader, std::int64_t position) {
  reader.Seek(position, TkwSeekOrigin::soBegin);
  return static_cast<std::uint32_t>(reader.GetDecimalValue(4));
}

std::uint16_t ReadU16(TkwBinaryReader& reader, std::int64_t position) {
  reader.Seek(position, TkwSeekOrigin::soBegin);
  return static_cast<std::uint16_t>(reader.GetDecimalValue(2));
}

// The sectors of a chain through `table`. It ends at a special mark, at a sector number of `sectorCount` or
// more (outside the file or the mini stream), at a sector already visited, or at a sector whose successor
// the table does not hold; so it never holds more than `sectorCount` sectors.
std::vector<std::uint32_t> FollowChain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                       std::uint64_t sectorCount) {
  std::vector<std::uint32_t> chain;
  std::vector<bool> visited(static_cast<std::size_t>(sectorCount));
  // The test against sectorCount must stand before visited[sector], which has just that many
  // elements. With a table of {1, 0} and start 0 the chain is 0, 1 and ends when 0 comes up again.
  for (std::uint32_t sector = start; sector < kFirstSpecialSector && sector < sectorCount && !visited[sector];) {
    visited[sector] = true;
    chain.push_back(sector);
    // Tested after the push: a sector without a table entry still belongs to the chain, only its
    // successor is unknown.
    if (sector >= table.size()) break;
    sector = table[sector];
  }
  return chain;
}

// Appends `size` bytes of `data` from `offset`; bytes beyond the end of `data` (a cut-off file) become `fill`.
void AppendBlock(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data, std::uint64_t offset,
                 std::size_t size, std::uint8_t fill) {
  // The offset is compared first because the unsigned subtraction would wrap for an offset past
  // the end. With 1000 bytes of data, offset 900 and size 512, 100 bytes are copied and 412
  // filled.
  const std::size_t present =
      offset < data.size() ? static_cast<std::size_t>(std::min<std::uint64_t>(size, data.size() - offset)) : 0;
  if (present != 0)
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
               data.begin() + static_cast<std::ptrdiff_t>(offset + present));
  out.insert(out.end(), size - present, fill);
}

// A directory entry with the fields the reader looks at.
struct TRawEntry {
  UnicodeString Name;
  std::uint8_t Type = 0;
  // Left, Right and Child are indexes into the directory list, not sector numbers: the first two
  // link entries of the same storage, Child leads into a storage's own entries.
  std::uint32_t Left = kFreeSector;
  std::uint32_t Right = kFreeSector;
  std::uint32_t Child = kFreeSector;
  // Counts in file sectors or in mini sectors, depending on Size and the cutoff.
  std::uint32_t StartSector = kFreeSector;
  std::uint64_t Size = 0;
};

}  // namespace

// The header's geometry and the file's sector tables, with the routines that copy chains out of the file.
class TkwOLESSRoot::TContainer {
 public:
  // Keeps references to the reader and to the caller's two tables, which it fills; all three must
  // outlive the container.
  TContainer(TkwBinaryReader& reader, std::vector<std::uint32_t>& fat, std::vector<std::uint32_t>& miniFat)
      : FReader(reader), FData(reader.GetBuffer()), FFat(fat), FMiniFat(miniFat) {}

  // The four reads must run in this order: the header gives the geometry and first sectors, the
  // FAT is needed to follow the directory's chain, and the mini stream is found through the
  // directory's root entry.
  void ReadHeader();
  void ReadFat();
  std::vector<TRawEntry> ReadDirectory();
  void ReadMiniFatAndStream(const TRawEntry& root);

  // The stream's bytes: from the mini stream when it is smaller than the cutoff, else from the file; cut to
  // `size` when the chain is longer.
  std::vector<std::uint8_t> CopyStream(std::uint32_t start, std::uint64_t size) const;
  // A small stream's offset counts within the mini stream, not the file. Start 3 with the default
  // shifts gives 3 * 64 = 192 for a small stream and (3 + 1) * 512 = 2048 for a large one. The
  // size test must stay the same as in CopyStream.
  std::int64_t StreamOffset(std::uint32_t start, std::uint64_t size) const {
    return size < FMiniCutoff ? std::int64_t{start} << FMiniShift : (std::int64_t{start} + 1) << FSectorShift;
  }
  bool KeepsFullSizes() const noexcept { return FSectorShift != 9; }

 private:
  // Sector 0 follows the header's sector, hence the + 1. Widening before the shift keeps high
  // sector numbers from wrapping at 32 bits.
  std::uint64_t SectorOffset(std::uint32_t sector) const { return (std::uint64_t{sector} + 1) << FSectorShift; }
  // The fill stands for bytes missing from a cut-off file: 0xFF for sector tables, so that missing
  // entries read as kFreeSector and end their chains, and 0 for content and the directory.
  std::vector<std::uint8_t> ChainBytes(std::uint32_t start, std::uint8_t fill) const;
  void AppendFatSector(std::uint32_t sector);
  std::vector<std::uint32_t> FatSectorList(std::uint32_t fatSectorCount);

  TkwBinaryReader& FReader;
  std::span<const std::uint8_t> FData;
  std::vector<std::uint32_t>& FFat;
  std::vector<std::uint32_t>& FMiniFat;
  int FSectorShift = 9;
  int FMiniShift = 6;
  std::uint64_t FSectorSize = 512;
  // Sectors behind the header; the upper bound for every sector number and chain length in the
  // file.
  std::uint64_t FSectorCount = 0;
  std::uint64_t FMiniCutoff = 4096;
  std::uint32_t FFirstDirectorySector = kFreeSector;
  std::uint32_t FFirstMiniFatSector = kFreeSector;
  std::vector<std::uint8_t> FMiniStream;
};

void TkwOLESSRoot::TContainer::ReadHeader() {
  // The length test must come first, since the signature comparison reads eight bytes without a
  // check of its own.
  if (FReader.GetLength() < kHeaderSize || !std::equal(std::begin(kSignature), std::end(kSignature), FData.begin()))
    throw EDOCXExceptions(kMsgNotAWordDocument);
  FSectorShift = ReadU16(FReader, 0x1E);
  FMiniShift = ReadU16(FReader, 0x20);
  // Version 3 files have 512-byte sectors, version 4 files 4096-byte ones.
  if ((FSectorShift != 9 && FSectorShift != 12) || FMiniShift < 2 || FMiniShift >= FSectorShift)
    throw EDOCXExceptions(kMsgNotAWordDocument);
  // Only after the check above, as shifting by an arbitrary 16-bit number from the file would be
  // undefined.
  FSectorSize = std::uint64_t{1} << FSectorShift;
  const auto length = static_cast<std::uint64_t>(FReader.GetLength());
  // The header takes the first sector; the last sector may be cut short.
  FSectorCount = length > FSectorSize ? (length - FSectorSize + FSectorSize - 1) / FSectorSize : 0;
  FFirstDirectorySector = ReadU32(FReader, 0x30);
  FMiniCutoff = ReadU32(FReader, 0x38);
  FFirstMiniFatSector = ReadU32(FReader, 0x3C);
}

// The FAT's sector numbers: the header's list, then the DIFAT sectors' lists, each DIFAT sector ending with
// the number of the next one.
std::vector<std::uint32_t> TkwOLESSRoot::TContainer::FatSectorList(std::uint32_t fatSectorCount) {
  std::vector<std::uint32_t> sectors;
  for (int i = 0; i < kHeaderFatSectors && sectors.size() < fatSectorCount; ++i)
    sectors.push_back(ReadU32(FReader, kHeaderFatListOffset + 4 * i));
  // One slot of each DIFAT sector is the link, which leaves 127 of 128 with 512-byte sectors. For
  // 300 FAT sectors the header gives 109, the first DIFAT sector 127 and the second the last 64.
  const std::uint64_t perDifatSector = FSectorSize / 4 - 1;
  std::vector<bool> visited(static_cast<std::size_t>(FSectorCount));
  std::uint32_t difat = ReadU32(FReader, 0x44);
  // A DIFAT sector must lie wholly in the file, because the reads below go through the reader and
  // would raise at the end; a cut-off one ends the list instead. The visited marks stop links that
  // run in a circle.
  while (sectors.size() < fatSectorCount && difat < FSectorCount && !visited[difat] &&
         SectorOffset(difat) + FSectorSize <= FData.size()) {
    visited[difat] = true;
    for (std::uint64_t i = 0; i < perDifatSector && sectors.size() < fatSectorCount; ++i)
      sectors.push_back(ReadU32(FReader, static_cast<std::int64_t>(SectorOffset(difat) + 4 * i)));
    difat = ReadU32(FReader, static_cast<std::int64_t>(SectorOffset(difat) + 4 * perDifatSector));
  }
  return sectors;
}

void TkwOLESSRoot::TContainer::AppendFatSector(std::uint32_t sector) {
  // Each call adds exactly this many entries, whatever the sector's state, because FFat is indexed
  // by sector number. Skipping a bad FAT sector would shift the entries of all later ones.
  const std::uint64_t entries = FSectorSize / 4;
  if (sector >= FSectorCount) {
    // A FAT sector outside the file: its entries are unknown, so the chains through them end.
    FFat.insert(FFat.end(), entries, kFreeSector);
    return;
  }
  std::vector<std::uint8_t> bytes;
  // The 0xFF fill makes entries missing from a cut-off sector read as kFreeSector.
  AppendBlock(bytes, FData, SectorOffset(sector), static_cast<std::size_t>(FSectorSize), 0xFF);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint8_t* p = bytes.data() + 4 * i;
    FFat.push_back(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                   std::uint32_t{p[3]} << 24);
  }
}

void TkwOLESSRoot::TContainer::ReadFat() {
  // A file cannot hold more FAT sectors than sectors.
  const auto fatSectorCount =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(ReadU32(FReader, 0x2C), FSectorCount));
  // The order of the list matters: with 512-byte sectors the first FAT sector describes sectors 0
  // to 127, the second 128 to 255, and so on.
  for (const std::uint32_t sector : FatSectorList(fatSectorCount)) AppendFatSector(sector);
}

// Answers whole sectors, padded where the file is cut off; trimming to a stream's real size is
// left to the callers. A start mark such as kFreeSector gives no bytes.
std::vector<std::uint8_t> TkwOLESSRoot::TContainer::ChainBytes(std::uint32_t start, std::uint8_t fill) const {
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t sector : FollowChain(start, FFat, FSectorCount))
    AppendBlock(bytes, FData, SectorOffset(sector), static_cast<std::size_t>(FSectorSize), fill);
  return bytes;
}

std::vector<TRawEntry> TkwOLESSRoot::TContainer::ReadDirectory() {
  const std::vector<std::uint8_t> bytes = ChainBytes(FFirstDirectorySector, 0);
  TkwBinaryReader reader(bytes);
  std::vector<TRawEntry> entries;
  // Unused slots are kept as well, since the links between entries are positions in this list;
  // leaving one out would make them point to the wrong entries.
  for (std::int64_t at = 0; at + kEntrySize <= reader.GetLength(); at += kEntrySize) {
    TRawEntry entry;
    reader.Seek(at, TkwSeekOrigin::soBegin);
    for (int i = 0; i < 32; ++i) {
      const auto unit = static_cast<char16_t>(reader.GetDecimalValue(2));
      // The name ends at its first zero unit or after all 32 units. The fields behind it are
      // sought by absolute position, so it does not matter where this loop stops.
      if (unit == 0) break;
      entry.Name.push_back(unit);
    }
    reader.Seek(at + 66, TkwSeekOrigin::soBegin);
    entry.Type = static_cast<std::uint8_t>(reader.GetDecimalValue(1));
    entry.Left = ReadU32(reader, at + 68);
    entry.Right = ReadU32(reader, at + 72);
    entry.Child = ReadU32(reader, at + 76);
    entry.StartSector = ReadU32(reader, at + 116);
    reader.Seek(at + 120, TkwSeekOrigin::soBegin);
    // Version 3 files may leave garbage in the size's high half.
    entry.Size = static_cast<std::uint64_t>(reader.GetDecimalValue(KeepsFullSizes() ? 8 : 4));
    entries.push_back(std::move(entry));
  }
  return entries;
}

void TkwOLESSRoot::TContainer::ReadMiniFatAndStream(const TRawEntry& root) {
  const std::vector<std::uint8_t> bytes = ChainBytes(FFirstMiniFatSector, 0xFF);
  FMiniFat.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
    FMiniFat.push_back(std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                       std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24);
  // The root entry's start and size describe the mini stream, the shared area that holds the small
  // streams.
  FMiniStream = ChainBytes(root.StartSector, 0);
  // Only ever shortens; when the chain is shorter than the stated size, the mini stream keeps the
  // bytes that were found.
  if (root.Size < FMiniStream.size()) FMiniStream.resize(static_cast<std::size_t>(root.Size));
}

std::vector<std::uint8_t> TkwOLESSRoot::TContainer::CopyStream(std::uint32_t start, std::uint64_t size) const {
  std::vector<std::uint8_t> bytes;
  if (size < FMiniCutoff) {
    const std::uint64_t miniSize = std::uint64_t{1} << FMiniShift;
    // Rounds up, so a partial last mini sector can still be reached: 100 bytes in units of 64
    // count as 2.
    const std::uint64_t miniCount = (FMiniStream.size() + miniSize - 1) / miniSize;
    for (const std::uint32_t sector : FollowChain(start, FMiniFat, miniCount))
      AppendBlock(bytes, FMiniStream, sector * miniSize, static_cast<std::size_t>(miniSize), 0);
  } else {
    bytes = ChainBytes(start, 0);
  }
  // A 100-byte stream in two mini sectors of 64 arrives as 128 bytes and is cut here. A chain that
  // ends early gives fewer bytes than size, so callers must go by the length of the result.
  if (size < bytes.size()) bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

namespace {

// The streams directly in the root storage, in directory order: the tree of siblings under the root entry's
// child, walked with a visited set so crossed links cannot loop.
std::vector<TkwDirectoryEntries> RootStreams(const std::vector<TRawEntry>& entries, bool fullSizes) {
  std::vector<bool> visited(entries.size());
  // Needs at least one entry, the root at index 0; CreateDocumentpart raises for an empty
  // directory before it calls this.
  std::vector<std::uint32_t> pending{entries.front().Child};
  std::vector<std::uint32_t> members;
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    // Links equal to kFreeSector end here too, being larger than any index.
    if (index >= entries.size() || visited[index]) continue;
    visited[index] = true;
    members.push_back(index);
    // Only the sibling links are followed, not Child, so streams inside nested storages stay out
    // of the list.
    pending.push_back(entries[index].Left);
    pending.push_back(entries[index].Right);
  }
  // The walk meets the entries in link order; sorting the indexes brings back the directory order.
  std::sort(members.begin(), members.end());
  std::vector<TkwDirectoryEntries> streams;
  for (const std::uint32_t index : members) {
    const TRawEntry& entry = entries[index];
    if (entry.Type == kStorageEntry || entry.Type == kRootEntry) continue;
    // Streams without a start or without bytes are dropped, so FindStream treats an empty stream
    // like an absent one. A size field of all ones counts as no size where only 32 bits were read.
    if (entry.StartSector == kFreeSector || entry.Size == 0 || (!fullSizes && entry.Size == 0xFFFFFFFF)) continue;
    // Caps the unsigned size, which would otherwise turn negative in the signed length.
    const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(entry.Size, std::numeric_limits<std::int64_t>::max()));
    streams.emplace_back(entry.Name, entry.StartSector, size);
  }
  return streams;
}

// Compares names exactly, including case, and answers the first match. The pointer leads into
// streams and holds only while that vector is unchanged.
const TkwDirectoryEntries* FindStream(const std::vector<TkwDirectoryEntries>& streams, std::u16string_view name) {
  for (const TkwDirectoryEntries& entry : streams)
    if (entry.GetDirectoryname() == name) return &entry;
  return nullptr;
}

// Some damaged files lose the directory tree's link to the table stream while its entry is still there: look
// for the name, as UTF-16, at every 16th byte of the file.
std::optional<TkwDirectoryEntries> ScanForEntry(TkwBinaryReader& reader, std::u16string_view name) {
  // A whole entry must fit behind the position, so the reads at 116 and 120 stay inside the file.
  for (std::int64_t at = 0; reader.GetLength() - at >= kEntrySize; at += 16) {
    reader.Seek(at, TkwSeekOrigin::soBegin);
    // 12 bytes are six UTF-16 units, the length of "0Table" and "1Table"; GetStringValue drops
    // their zero high bytes. A name of another length would need another count.
    if (reader.GetStringValue(12) != name) continue;
    const std::uint32_t start = ReadU32(reader, at + 116);
    const std::uint32_t size = ReadU32(reader, at + 120);
    // A match without a usable start or size may be a chance hit or a dead entry, so the search
    // goes on behind it.
    if (start != kFreeSector && size != 0 && size != kFreeSector)
      return TkwDirectoryEntries(UnicodeString(name), start, size);
  }
  return std::nullopt;
}

}  // namespace

// The slot refers to the root object's own fields, so the assignments below reach them although it
// is passed by value.
void TkwOLESSRoot::CopyStream(const TContainer& container, const TkwDirectoryEntries& entry, TStreamSlot slot) {
  const auto start = static_cast<std::uint32_t>(entry.GetStartSector());
  const auto size = static_cast<std::uint64_t>(entry.GetLength());
  slot.StartSector = entry.GetStartSector();
  slot.Offset = container.StreamOffset(start, size);
  slot.Stream.Clear();
  slot.Stream.GetData() = container.CopyStream(start, size);
}

std::int64_t TkwOLESSRoot::CreateDocumentpart(TkwBinaryReader& binaryReader) {
  // The container appends to both tables, so entries left from an earlier call would shift the
  // sector numbering.
  FFat.clear();
  FMiniFat.clear();
  TContainer container(binaryReader, FFat, FMiniFat);
  container.ReadHeader();
  container.ReadFat();
  const std::vector<TRawEntry> entries = container.ReadDirectory();
  if (entries.empty()) throw EDOCXExceptions(kMsgNotAWordDocument);
  container.ReadMiniFatAndStream(entries.front());
  // Must stay alive and unchanged below, as the FindStream results point into it.
  const std::vector<TkwDirectoryEntries> streams = RootStreams(entries, container.KeepsFullSizes());

  const TkwDirectoryEntries* wordDocument = FindStream(streams, kWordDocumentName);
  if (wordDocument == nullptr) {
    // An encrypted OOXML package is a compound file too.
    throw EDOCXExceptions(FindStream(streams, kEncryptedPackageName) ? kMsgEncryptedDocument
                                                                     : kMsgNotAWordDocument);
  }
  CopyStream(container, *wordDocument, {FWordDocumentStreamOffset, FWordDocumentStreamStartSector,
                                        FWordDocumentStream});
  TkwBinaryReader fib(FWordDocumentStream.GetBytes());
  // Checked before the table stream is looked for, so that an encrypted or older document is
  // refused with its own message instead of failing on a missing table.
  TkwFIBBase::CheckFileIdentity(fib);
  fib.Seek(0x0A, TkwSeekOrigin::soBegin);
  // The FIB names the one table stream its offsets refer to; a file may hold both.
  const std::u16string_view tableName = (fib.GetDecimalValue(2) & 0x0200) != 0 ? u"1Table" : u"0Table";
  if (const TkwDirectoryEntries* table = FindStream(streams, tableName)) {
    CopyStream(container, *table, {FTableStreamOffset, FTableStreamStartSector, FTableStream});
  } else if (const auto scanned = ScanForEntry(binaryReader, tableName)) {
    CopyStream(container, *scanned, {FTableStreamOffset, FTableStreamStartSector, FTableStream});
  }
  // Covers a table stream that was not found as well as one whose chain gave no bytes; the FIB's
  // offsets would have nothing to refer to.
  if (FTableStream.GetSize() == 0) throw EDOCXExceptions(kMsgNotAWordDocument);

  // This stream and the two property sets below are optional: without them the load goes on and
  // their slots are not written.
  if (const TkwDirectoryEntries* data = FindStream(streams, kDataName))
    CopyStream(container, *data, {FDataStreamOffset, FDataStreamStartSector, FDataStream});
  if (const TkwDirectoryEntries* summary = FindStream(streams, PropertySetName(u"SummaryInformation")))
    CopyStream(container, *summary,
               {FSummaryInformationStreamOffset, FSummaryInformationStreamStartSector, FSummaryInformationStream});
  if (const TkwDirectoryEntries* documentSummary =
          FindStream(streams, PropertySetName(u"DocumentSummaryInformation")))
    CopyStream(container, *documentSummary,
               {FDocumentSummaryInformationStreamOffset, FDocumentSummaryInformationStreamStartSector,
                FDocumentSummaryInformationStream});
  // The length of the last root stream in directory order, not of the file or the main stream.
  return streams.empty() ? 0 : streams.back().GetLength();
}

// ---------------------------------------------------------------------------------------------------------
// TkwFIBBase

namespace {

constexpr std::uint16_t kWord97Ident = 0xA5EC;
constexpr std::uint16_t kWord6Ident = 0xA5DC;  // Word 6 and Word 95
// Files that carry the Word 97 mark but a lower version number are refused as older ones.
constexpr std::uint16_t kFirstWord97Fib = 0xC1;
constexpr std::uint16_t kFlagEncrypted = 0x0100;
constexpr std::uint16_t kFlagWhichTableStream = 0x0200;
constexpr std::uint16_t kFlagObfuscated = 0x8000;

}  // namespace

// The old formats are tested first, so they get the message about the version rather than the one
// for foreign files. The flags come last, as they have a meaning only once the format is known.
// The reader's position is moved, so callers must seek afterwards.
void TkwFIBBase::CheckFileIdentity(TkwBinaryReader& binaryReader) {
  const std::uint16_t ident = ReadU16(binaryReader, 0);
  const std::uint16_t fib = ReadU16(binaryReader, 2);
  const std::uint16_t flags = ReadU16(binaryReader, 0x0A);
  if (ident == kWord6Ident || (ident == kWord97Ident && fib < kFirstWord97Fib))
    throw EDOCXExceptions(kMsgUnsupportedWordVersion);
  if (ident != kWord97Ident) throw EDOCXExceptions(kMsgNotAWordDocument);
  if ((flags & (kFlagEncrypted | kFlagObfuscated)) != 0) throw EDOCXExceptions(kMsgEncryptedDocument);
}

TkwFIBBase::TkwFIBBase(TkwBinaryReader& binaryReader) {
  CheckFileIdentity(binaryReader);
  // Same bit that CreateDocumentpart uses to pick the stream: 1 stands for "1Table", 0 for
  // "0Table".
  FFWhichTableStream = (ReadU16(binaryReader, 0x000A) & kFlagWhichTableStream) != 0 ? 1 : 0;
  // Reads four bytes and moves on, so the order of the calls below is the layout of the file. The
  // values are zero-extended and thus not negative.
  const auto next = [&binaryReader] { return binaryReader.GetDecimalValue(4); };
  binaryReader.Seek(0x0018, TkwSeekOrigin::soBegin);
  FfcMin = next();
  FfcMac = next();
  binaryReader.Seek(0x004C, TkwSeekOrigin::soBegin);
  FccpText = next();
  FccpFtn = next();
  FccpHdd = next();
  // The three counts end at 0x58; the four bytes there are skipped, so FccpAtn is read at 0x5C.
  binaryReader.Seek(4, TkwSeekOrigin::soCurrent);
  FccpAtn = next();
  FccpEdn = next();
  FccpTxbx = next();
  FccpHdrTxbx = next();
  // The offset and length pairs of the table-stream structures, in FIB order.
  using TField = std::int64_t TkwFIBBase::*;
  // Offset is the place of Fc, and Lcb follows four bytes later: FfcClx at 0x01A2, FlcbClx at
  // 0x01A6. Another structure needs only a row with its two members.
  static constexpr struct { std::int64_t Offset; TField Fc, Lcb; } kPairs[] = {
      {0x00A2, &TkwFIBBase::FfcStshf, &TkwFIBBase::FlcbStshf},
      {0x00CA, &TkwFIBBase::FfcPlcfSed, &TkwFIBBase::FlcbPlcfSed},
      {0x00F2, &TkwFIBBase::FfcPlcfHdd, &TkwFIBBase::FlcbPlcfHdd},
      {0x00FA, &TkwFIBBase::FfcPlcfBteChpx, &TkwFIBBase::FlcbPlcfBteChpx},
      {0x0102, &TkwFIBBase::FfcPlcfBtePapx, &TkwFIBBase::FlcbPlcfBtePapx},
      {0x0112, &TkwFIBBase::FfcSttbfFfn, &TkwFIBBase::FlcbSttbfFfn},
      {0x0192, &TkwFIBBase::FfcDop, &TkwFIBBase::FlcbDop},
      {0x01A2, &TkwFIBBase::FfcClx, &TkwFIBBase::FlcbClx},
      {0x01DA, &TkwFIBBase::FfcPlcSpaMom, &TkwFIBBase::FlcbPlcSpaMom},
      {0x022A, &TkwFIBBase::FfcDggInfo, &TkwFIBBase::FlcbDggInfo},
      {0x025A, &TkwFIBBase::FfcPlcftxbxTxt, &TkwFIBBase::FlcbPlcftxbxTxt},
      {0x02E2, &TkwFIBBase::FfcPlfLst, &TkwFIBBase::FlcbPlfLst},
      {0x02EA, &TkwFIBBase::FfcPlfLfo, &TkwFIBBase::FlcbPlfLfo},
  };
  // The last pair ends at 0x02EA + 8 = 754, so a main stream shorter than that raises
  // ExInvalidBuffer here.
  for (const auto& pair : kPairs) {
    binaryReader.Seek(pair.Offset, TkwSeekOrigin::soBegin);
    this->*pair.Fc = next();
    this->*pair.Lcb = next();
  }
}

// ---------------------------------------------------------------------------------------------------------
// TkwDocSpecificProperties

TkwDocSpecificProperties::TkwDocSpecificProperties() = default;
// Defined where flow::TkwTable is a complete type, which deleting the owned table requires.
TkwDocSpecificProperties::~TkwDocSpecificProperties() = default;

// Answers the present table, owned or shared, and makes an owned one only when there is none.
// Changes through the reference therefore reach a shared table's other users.
flow::TkwTable& TkwDocSpecificProperties::EnsureTable() {
  if (FTable == nullptr) SetTable(std::make_unique<flow::TkwTable>());
  return *FTable;
}

// Deletes the table owned so far, which ends references obtained from EnsureTable. FTable has to
// be set after the move, from the new owner.
void TkwDocSpecificProperties::SetTable(std::unique_ptr<flow::TkwTable> value) noexcept {
  FOwnTable = std::move(value);
  FTable = FOwnTable.get();
  FDeleteTable = true;
}

// The caller keeps ownership and the table must outlive its use here. It must not be the table
// this object owns, as that one is deleted first.
void TkwDocSpecificProperties::ShareTable(flow::TkwTable* value) noexcept {
  FOwnTable.reset();
  FTable = value;
  FDeleteTable = false;
}

// The table, its ownership and FDeleteTable are left out on purpose of single ownership: dest
// keeps whatever table it has. A new plain field must be added here, or Clone loses it.
void TkwDocSpecificProperties::Assign(const TkwDocSpecificProperties& source,
                                      TkwDocSpecificProperties& dest) noexcept {
  dest.FLocationOffset = source.FLocationOffset;
  dest.FIsBinaryData = source.FIsBinaryData;
  dest.FIsSpecial = source.FIsSpecial;
  dest.FIsSymbol = source.FIsSymbol;
  dest.FIsParaInTable = source.FIsParaInTable;
  dest.FLastParaOfCell = source.FLastParaOfCell;
  dest.FLastParaOfRow = source.FLastParaOfRow;
  dest.FIsEmbeddedObject = source.FIsEmbeddedObject;
  dest.FSymbolFontIndex = source.FSymbolFontIndex;
  dest.FTableNestedLevel = source.FTableNestedLevel;
  dest.FSymbolChar = source.FSymbolChar;
}

std::unique_ptr<TkwDocSpecificProperties> TkwDocSpecificProperties::Clone() const {
  // The copy does not receive the source's table; a caller that needs one sets, shares or ensures
  // it on the copy.
  auto copy = std::make_unique<TkwDocSpecificProperties>();
  Assign(*this, *copy);
  return copy;
}

}  // namespace kw::readers
