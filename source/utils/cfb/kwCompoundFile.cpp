/*
 * Loads a compound file from a byte reader and hands out the streams of its root storage.
 * Construction has a fixed order because later steps use earlier results: the header gives the
 * sector sizes, the FAT lets chains be followed, the directory gives the root entry, and that
 * entry leads to the mini stream and to the tree of root streams. Copying a stream follows its
 * chain through the FAT or the mini FAT, depending on how its size compares with the cutoff.
 * Chained sectors are copied from a view of the reader's buffer, while header fields are read by
 * moving the reader's position.
 */
#include "kwCompoundFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "Exceptions.h"
#include "kwExceptions.h"

namespace kw::readers {

// ---------------------------------------------------------------------------------------------------------
// TkwBinaryReader

TkwBinaryReader::TkwBinaryReader(Stream& stream) {
  stream.SetPosition(0);
  FBuffer = stream.ReadRemaining();
  FLength = static_cast<std::int64_t>(FBuffer.size());
}

TkwBinaryReader::TkwBinaryReader(std::span<const std::uint8_t> buffer)
    : FBuffer(buffer.begin(), buffer.end()), FLength(static_cast<std::int64_t>(buffer.size())) {}

TkwBinaryReader::TkwBinaryReader(std::vector<std::uint8_t>&& buffer)
    : FBuffer(std::move(buffer)), FLength(static_cast<std::int64_t>(FBuffer.size())) {}

void TkwBinaryReader::Seek(std::int64_t value, TkwSeekOrigin seekOrigin) {
  std::int64_t base = 0;
  switch (seekOrigin) {
    case TkwSeekOrigin::soBegin: base = 0; break;
    case TkwSeekOrigin::soCurrent: base = FOffset; break;
    case TkwSeekOrigin::soEnd: base = FLength; break;
  }
  std::int64_t target = 0;
  // Catches a sum that overflows 64 bits as well as a negative target. FOffset is assigned only
  // after both tests, so a refused seek leaves the position unchanged.
  if (__builtin_add_overflow(base, value, &target) || target < 0)
    throw ExInvalidBuffer(static_cast<std::uint64_t>(FOffset));
  FOffset = target;
}

std::span<const std::uint8_t> TkwBinaryReader::Peek(std::int64_t count) const {
  // The room left is compared as FLength - FOffset because FOffset + count could overflow. FOffset
  // > FLength is tested first, since Seek accepts positions past the end.
  if (count < 0 || FOffset > FLength || count > FLength - FOffset)
    throw ExInvalidBuffer(static_cast<std::uint64_t>(FOffset));
  return std::span<const std::uint8_t>(FBuffer).subspan(static_cast<std::size_t>(FOffset),
                                                         static_cast<std::size_t>(count));
}

std::int64_t TkwBinaryReader::GetDecimalValue(std::int64_t size) {
  if (size < 0 || size > 8) throw EArgumentOutOfRangeException();
  const auto bytes = Peek(size);
  std::uint64_t value = 0;
  // Going from the last byte to the first makes the first byte the lowest: 34 12 gives 0x12, then
  // 0x1234. An 8-byte value with its top bit set comes back negative.
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  FOffset += size;
  return static_cast<std::int64_t>(value);
}

UnicodeString TkwBinaryReader::GetStringValue(std::int64_t size) {
  const auto bytes = Peek(size);
  UnicodeString text;
  for (const std::uint8_t b : bytes)
    if (b != 0) text.push_back(static_cast<char16_t>(b));
  FOffset += size;
  return text;
}

void TkwBinaryReader::CopyBytes(std::span<std::uint8_t> buffer, std::int64_t length) {
  if (length < 0 || static_cast<std::uint64_t>(length) > buffer.size()) throw EArgumentOutOfRangeException();
  const auto bytes = Peek(length);
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  FOffset += length;
}

// ---------------------------------------------------------------------------------------------------------
// Compound file

namespace {

constexpr std::uint32_t kFirstSpecialSector = 0xFFFFFFFA;  // free, end of chain, FAT and DIFAT marks and above
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::int64_t kHeaderSize = 512;
constexpr std::int64_t kEntrySize = 128;
constexpr int kHeaderFatSectors = 109;
// The 109 four-byte numbers from here end at 76 + 436 = 512, exactly the end of the header.
constexpr std::int64_t kHeaderFatListOffset = 0x4C;
constexpr std::uint8_t kStorageEntry = 1;
constexpr std::uint8_t kRootEntry = 5;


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
  // With table {2, 0xFFFFFFFE, 1} and start 0 the chain is 0, 2, 1, ended by the special mark. The
  // range test must come before visited[sector], which has only sectorCount flags.
  for (std::uint32_t sector = start; sector < kFirstSpecialSector && sector < sectorCount && !visited[sector];) {
    visited[sector] = true;
    chain.push_back(sector);
    if (sector >= table.size()) break;
    sector = table[sector];
  }
  return chain;
}

// Appends `size` bytes of `data` from `offset`; bytes beyond the end of `data` (a cut-off file) become `fill`.
void AppendBlock(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data, std::uint64_t offset,
                 std::size_t size, std::uint8_t fill) {
  // The block always grows `out` by exactly `size`, so later sectors keep their place. With 600
  // bytes of data, offset 512 and size 512, 88 bytes are copied and 424 filled.
  const std::size_t present =
      offset < data.size() ? static_cast<std::size_t>(std::min<std::uint64_t>(size, data.size() - offset)) : 0;
  if (present != 0)
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
               data.begin() + static_cast<std::ptrdiff_t>(offset + present));
  out.insert(out.end(), size - present, fill);
}

}  // namespace

// A directory entry with the fields the reader looks at.
struct TkwCompoundFile::TRawEntry {
  UnicodeString Name;
  std::uint8_t Type = 0;
  // Left, Right and Child are indexes into the list of directory entries, not sector numbers; the
  // default stands for no link.
  std::uint32_t Left = kFreeSector;
  std::uint32_t Right = kFreeSector;
  std::uint32_t Child = kFreeSector;
  std::uint32_t StartSector = kFreeSector;
  std::uint64_t Size = 0;
};


void TkwCompoundFile::ReadHeader() {
  // The length is tested first, so that the signature comparison and the fixed-position header
  // reads below stay inside the data.
  if (FReader.GetLength() < kHeaderSize || !std::equal(std::begin(kSignature), std::end(kSignature), FData.begin()))
    throw EDOCXExceptions(kMsgNotAWordDocument);
  // Both fields are exponents: 9 means 1 << 9 = 512-byte sectors, and a mini shift of 6 means
  // 64-byte mini sectors.
  FSectorShift = ReadU16(FReader, 0x1E);
  FMiniShift = ReadU16(FReader, 0x20);
  // Version 3 files have 512-byte sectors, version 4 files 4096-byte ones.
  if ((FSectorShift != 9 && FSectorShift != 12) || FMiniShift < 2 || FMiniShift >= FSectorShift)
    throw EDOCXExceptions(kMsgNotAWordDocument);
  FSectorSize = std::uint64_t{1} << FSectorShift;
  // The count is rounded up: 1300 bytes with 512-byte sectors give (1300 - 512 + 511) / 512 = 2
  // sectors, the second holding only 276 bytes.
  const auto length = static_cast<std::uint64_t>(FReader.GetLength());
  // The header takes the first sector; the last sector may be cut short.
  FSectorCount = length > FSectorSize ? (length - FSectorSize + FSectorSize - 1) / FSectorSize : 0;
  FFirstDirectorySector = ReadU32(FReader, 0x30);
  FMiniCutoff = ReadU32(FReader, 0x38);
  FFirstMiniFatSector = ReadU32(FReader, 0x3C);
}

// The FAT's sector numbers: the header's list, then the DIFAT sectors' lists, each DIFAT sector ending with
// the number of the next one.
std::vector<std::uint32_t> TkwCompoundFile::FatSectorList(std::uint32_t fatSectorCount) {
  std::vector<std::uint32_t> sectors;
  for (int i = 0; i < kHeaderFatSectors && sectors.size() < fatSectorCount; ++i)
    sectors.push_back(ReadU32(FReader, kHeaderFatListOffset + 4 * i));
  // With 512-byte sectors this is 512 / 4 - 1 = 127 FAT sector numbers, the last slot being the
  // link.
  const std::uint64_t perDifatSector = FSectorSize / 4 - 1;
  std::vector<bool> visited(static_cast<std::size_t>(FSectorCount));
  std::uint32_t difat = ReadU32(FReader, 0x44);
  // A DIFAT sector has to lie wholly inside the data, because ReadU32 raises on a cut-off one
  // instead of padding it. The visited flags stop links that run in a circle. Either way the list
  // may end up shorter than fatSectorCount.
  while (sectors.size() < fatSectorCount && difat < FSectorCount && !visited[difat] &&
         SectorOffset(difat) + FSectorSize <= FData.size()) {
    visited[difat] = true;
    for (std::uint64_t i = 0; i < perDifatSector && sectors.size() < fatSectorCount; ++i)
      sectors.push_back(ReadU32(FReader, static_cast<std::int64_t>(SectorOffset(difat) + 4 * i)));
    difat = ReadU32(FReader, static_cast<std::int64_t>(SectorOffset(difat) + 4 * perDifatSector));
  }
  return sectors;
}

// Adds FSectorSize / 4 entries on each call, even for a sector that is not there, because an
// entry's index in FFat is the sector number it describes. With 512-byte sectors the second FAT
// sector describes sectors 128 to 255, and skipping the first would shift them all.
void TkwCompoundFile::AppendFatSector(std::uint32_t sector) {
  const std::uint64_t entries = FSectorSize / 4;
  if (sector >= FSectorCount) {
    // A FAT sector outside the file: its entries are unknown, so the chains through them end.
    FFat.insert(FFat.end(), entries, kFreeSector);
    return;
  }
  std::vector<std::uint8_t> bytes;
  // Filling with 0xFF turns entries that are wholly cut off into 0xFFFFFFFF, which ends a chain;
  // zeros would link to sector 0.
  AppendBlock(bytes, FData, SectorOffset(sector), static_cast<std::size_t>(FSectorSize), 0xFF);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint8_t* p = bytes.data() + 4 * i;
    FFat.push_back(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                   std::uint32_t{p[3]} << 24);
  }
}

void TkwCompoundFile::ReadFat() {
  // A file cannot hold more FAT sectors than sectors.
  const auto fatSectorCount =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(ReadU32(FReader, 0x2C), FSectorCount));
  for (const std::uint32_t sector : FatSectorList(fatSectorCount)) AppendFatSector(sector);
}

// The result is a whole number of sectors, so callers that know a size cut it themselves. They
// pass 0 as fill for contents and 0xFF for the mini FAT, where missing entries must end chains. A
// special mark as start gives an empty result.
std::vector<std::uint8_t> TkwCompoundFile::ChainBytes(std::uint32_t start, std::uint8_t fill) const {
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t sector : FollowChain(start, FFat, FSectorCount))
    AppendBlock(bytes, FData, SectorOffset(sector), static_cast<std::size_t>(FSectorSize), fill);
  return bytes;
}

std::vector<TkwCompoundFile::TRawEntry> TkwCompoundFile::ReadDirectory() {
  const std::vector<std::uint8_t> bytes = ChainBytes(FFirstDirectorySector, 0);
  TkwBinaryReader reader(bytes);
  std::vector<TRawEntry> entries;
  // Unused entries are kept as well, since sibling and child links count entries by their position
  // in the directory.
  for (std::int64_t at = 0; at + kEntrySize <= reader.GetLength(); at += kEntrySize) {
    TRawEntry entry;
    reader.Seek(at, TkwSeekOrigin::soBegin);
    // The name field holds up to 32 UTF-16 units and a zero unit ends it early. The cursor can
    // therefore stop anywhere in the field, and the next read seeks to a position counted from the
    // entry's start.
    for (int i = 0; i < 32; ++i) {
      const auto unit = static_cast<char16_t>(reader.GetDecimalValue(2));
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

void TkwCompoundFile::ReadMiniFatAndStream(const TRawEntry& root) {
  const std::vector<std::uint8_t> bytes = ChainBytes(FFirstMiniFatSector, 0xFF);
  FMiniFat.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
    FMiniFat.push_back(std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                       std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24);
  // The root entry's start sector and size describe the mini stream, which itself lies in ordinary
  // sectors. Cutting it to that size keeps sector padding out of the mini sector count in
  // CopyStream; a size beyond the chain changes nothing.
  FMiniStream = ChainBytes(root.StartSector, 0);
  if (root.Size < FMiniStream.size()) FMiniStream.resize(static_cast<std::size_t>(root.Size));
}

std::vector<std::uint8_t> TkwCompoundFile::CopyStream(const TkwDirectoryEntries& entry) const {
  const auto start = static_cast<std::uint32_t>(entry.GetStartSector());
  const auto size = static_cast<std::uint64_t>(entry.GetLength());
  std::vector<std::uint8_t> bytes;
  // With a cutoff of 4096 a stream of 4095 bytes is looked up in the mini FAT and one of 4096
  // bytes in the FAT. The start sector means a different place in each case, so the wrong branch
  // would return unrelated bytes.
  if (size < FMiniCutoff) {
    const std::uint64_t miniSize = std::uint64_t{1} << FMiniShift;
    // Rounded up so that a partly filled last mini sector still counts: 100 bytes in 64-byte mini
    // sectors give (100 + 63) / 64 = 2.
    const std::uint64_t miniCount = (FMiniStream.size() + miniSize - 1) / miniSize;
    for (const std::uint32_t sector : FollowChain(start, FMiniFat, miniCount))
      AppendBlock(bytes, FMiniStream, sector * miniSize, static_cast<std::size_t>(miniSize), 0);
  } else {
    bytes = ChainBytes(start, 0);
  }
  // The size only ever shortens the result. When the chain ends early, fewer bytes come back than
  // the entry's GetLength says.
  if (size < bytes.size()) bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}


namespace {

// The streams directly in the root storage, in directory order: the tree of siblings under the root entry's
// child, walked with a visited set so crossed links cannot loop.
template <class TEntry>
std::vector<TkwDirectoryEntries> RootStreams(const std::vector<TEntry>& entries, bool fullSizes) {
  std::vector<bool> visited(entries.size());
  // Entry 0 is the root, and its Child is the top of the sibling tree. The list must not be empty,
  // which the constructor checks before calling.
  std::vector<std::uint32_t> pending{entries.front().Child};
  std::vector<std::uint32_t> members;
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    // Absent links hold 0xFFFFFFFF and are dropped here, so Left and Right can be pushed below
    // without a check.
    if (index >= entries.size() || visited[index]) continue;
    visited[index] = true;
    members.push_back(index);
    pending.push_back(entries[index].Left);
    pending.push_back(entries[index].Right);
  }
  // The stack yields members in an order that depends on the tree's shape. Sorting the indexes
  // makes the first match in FindStream depend on directory position alone.
  std::sort(members.begin(), members.end());
  std::vector<TkwDirectoryEntries> streams;
  for (const std::uint32_t index : members) {
    const TEntry& entry = entries[index];
    // A storage is met as a sibling but its Child is not followed, so streams nested in it are not
    // listed.
    if (entry.Type == kStorageEntry || entry.Type == kRootEntry) continue;
    if (entry.StartSector == kFreeSector || entry.Size == 0 || (!fullSizes && entry.Size == 0xFFFFFFFF)) continue;
    // A 64-bit size with its top bit set would turn negative in the signed length, so it is capped
    // at the largest signed value.
    const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(entry.Size, std::numeric_limits<std::int64_t>::max()));
    streams.emplace_back(entry.Name, entry.StartSector, size);
  }
  return streams;
}

}  // namespace

namespace {

// Directory names compare without regard to case; the names looked for are ASCII, so folding ASCII letters
// on both sides compares them exactly.
char16_t FoldCase(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameEntryName(std::u16string_view a, std::u16string_view b) noexcept {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

// The pointer leads into FRootStreams and is valid while this object lives; it is null when no
// name matches.
const TkwDirectoryEntries* TkwCompoundFile::FindStream(std::u16string_view name) const {
  // The name as spelt wins over another that differs only in case.
  for (const TkwDirectoryEntries& entry : FRootStreams)
    if (entry.GetDirectoryname() == name) return &entry;
  for (const TkwDirectoryEntries& entry : FRootStreams)
    if (SameEntryName(entry.GetDirectoryname(), name)) return &entry;
  return nullptr;
}

std::optional<TkwDirectoryEntries> TkwCompoundFile::ScanForEntry(std::u16string_view name) const {
  // FReader is a reference, so this const method still moves the position of the caller's reader.
  TkwBinaryReader& reader = FReader;
  // The loop stops while a whole 128-byte entry still fits, which keeps the reads at 116 and 120
  // inside the data.
  for (std::int64_t at = 0; reader.GetLength() - at >= kEntrySize; at += 16) {
    reader.Seek(at, TkwSeekOrigin::soBegin);
    // Twelve bytes are six UTF-16 units, and GetStringValue leaves out the zero bytes: 31 00 54 00
    // 61 00 62 00 6C 00 65 00 reads as "1Table".
    if (!SameEntryName(reader.GetStringValue(12), name)) continue;
    const std::uint32_t start = ReadU32(reader, at + 116);
    const std::uint32_t size = ReadU32(reader, at + 120);
    // A name whose start or size is unusable does not end the search, as a later position may hold
    // a usable entry. kFreeSector serves here as the all-ones value for the size too.
    if (start != kFreeSector && size != 0 && size != kFreeSector)
      return TkwDirectoryEntries(UnicodeString(name), start, size);
  }
  return std::nullopt;
}


// FData is a view of the reader's buffer, so the reader must outlive this object.
TkwCompoundFile::TkwCompoundFile(TkwBinaryReader& reader) : FReader(reader), FData(reader.GetBuffer()) {
  ReadHeader();
  ReadFat();
  const std::vector<TRawEntry> entries = ReadDirectory();
  // Without one complete entry there is no root, and both calls below rely on the first entry.
  if (entries.empty()) throw EDOCXExceptions(kMsgNotAWordDocument);
  ReadMiniFatAndStream(entries.front());
  FRootStreams = RootStreams(entries, KeepsFullSizes());
}

TkwCompoundFile::~TkwCompoundFile() = default;

std::int64_t TkwCompoundFile::StreamOffset(const TkwDirectoryEntries& entry) const {
  const auto start = static_cast<std::uint32_t>(entry.GetStartSector());
  const auto size = static_cast<std::uint64_t>(entry.GetLength());
  // File sectors are numbered from behind the header's sector, hence the + 1, while mini sectors
  // count from the start of the mini stream. Start 3 gives 3 << 6 = 192 in the mini stream, or (3
  // + 1) << 9 = 2048 in the file.
  return size < FMiniCutoff ? std::int64_t{start} << FMiniShift : (std::int64_t{start} + 1) << FSectorShift;
}

}  // namespace kw::readers
