#include "kwvTrueTypeHandler.h"

#include <array>
#include <string>

namespace kw {
namespace {

// The sfnt versions of fonts with TrueType outlines: 1.0 and Apple's 'true'. 'OTTO' (CFF outlines) and
// 'ttcf' (collections) have no loca/glyf to read.
constexpr std::uint32_t kSfntVersionTrueType = 0x00010000;
constexpr std::uint32_t kSfntVersionApple = 0x74727565;

// Reading order: a table read later may use one read earlier.
constexpr std::array<std::u16string_view, 24> kTableOrder = {
    u"head", u"hhea", u"hmtx", u"loca", u"maxp", u"name", u"post", u"OS/2", u"cmap", u"glyf", u"cvt ", u"EBDT",
    u"EBLC", u"EBSC", u"fpgm", u"gasp", u"hdmx", u"kern", u"LTSH", u"prep", u"PCLT", u"VDMX", u"vhea", u"vmtx"};

// Puts the stream back at its start however the probe ends.
class TRewind {
 public:
  explicit TRewind(Stream& stream) noexcept : FStream(stream) {}
  TRewind(const TRewind&) = delete;
  TRewind& operator=(const TRewind&) = delete;
  ~TRewind() { FStream.SetPosition(0); }

 private:
  Stream& FStream;
};

template <typename T>
T& Make(std::unique_ptr<T>& table) {
  table = std::make_unique<T>();
  return *table;
}

}  // namespace

TkwTrueTypeHandler::TkwTrueTypeHandler() = default;
TkwTrueTypeHandler::~TkwTrueTypeHandler() = default;

bool TkwTrueTypeHandler::Check(Stream& stream) {
  const TRewind rewind(stream);
  FDirectoryOffset = 0;
  return Check(stream, 0);
}

bool TkwTrueTypeHandler::CheckFace(Stream& stream, int faceIndex) {
  const TRewind rewind(stream);
  std::uint8_t header[12] = {};
  stream.SetPosition(0);
  if (faceIndex < 0 || stream.Read(header, sizeof header) != sizeof header) return false;
  const auto u32 = [](const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  };
  if (u32(header) != 0x74746366) {  // 'ttcf'
    if (faceIndex != 0) return false;
    FDirectoryOffset = 0;
    return Check(stream, 0);
  }
  if (std::uint32_t(faceIndex) >= u32(header + 8)) return false;
  std::uint8_t offset[4] = {};
  stream.SetPosition(12 + std::int64_t(faceIndex) * 4);
  if (stream.Read(offset, sizeof offset) != sizeof offset) return false;
  FDirectoryOffset = u32(offset);
  if (FDirectoryOffset >= stream.GetSize()) return false;
  return Check(stream, 0);
}

bool TkwTrueTypeHandler::Check(Stream& stream, std::int64_t collectionOffset) {
  ttcOffset = collectionOffset;
  if (stream.GetSize() == 0) return false;
  FStream = &stream;
  br = std::make_unique<TkwBinaryReader>(stream, TkwTextEncoding::UTF8);
  FReader = std::make_unique<TkwTrueTypeReader>(*br);
  bool accepted = false;
  try {
    stream.SetPosition(FDirectoryOffset);
    accepted = ReadTableDirectory();
  } catch (const Exception&) {
    accepted = false;  // a directory cut short is not a font
  }
  if (!accepted) return false;
  FFontType = FontType::TrueType;
  ReadTables();
  return true;
}

bool TkwTrueTypeHandler::ReadTableDirectory() {
  TkwTrueTypeReader& r = *FReader;
  TkwTrueTypeTableDirectory& dir = Make(TableDirectory);
  dir.SfntTag = r.U32();
  dir.SfntVersion = static_cast<std::int16_t>(dir.SfntTag >> 16) + (dir.SfntTag & 0xFFFF) / 65536.0;
  dir.NumTables = r.U16();
  dir.SearchRange = r.U16();
  dir.EntrySelector = r.U16();
  dir.RangeShift = r.U16();
  dir.TableEntries.reserve(static_cast<std::size_t>(dir.NumTables));
  TkwTruetypeTableDirectoryEntry previous;
  for (int i = 0; i < dir.NumTables; ++i) {
    TkwTruetypeTableDirectoryEntry entry;
    std::uint8_t tag[4];
    for (std::uint8_t& b : tag) b = r.U8();
    entry.Tag = BytesToString(tag);
    // Past the end a field keeps the previous record's value.
    entry.CheckSum = r.AtEnd() ? previous.CheckSum : r.U32();
    entry.Offset = r.AtEnd() ? previous.Offset : r.U32();
    entry.Length = r.AtEnd() ? previous.Length : r.U32();
    previous = entry;
    dir.TableEntries.push_back(std::move(entry));
  }
  if (dir.SfntTag != kSfntVersionTrueType && dir.SfntTag != kSfntVersionApple) return false;
  for (const std::u16string_view tag : {u"name", u"hhea", u"head", u"maxp"})
    if (dir.Find(tag)) return true;
  return false;
}

void TkwTrueTypeHandler::ReadTables() {
  for (const std::u16string_view tag : kTableOrder) {
    const TkwTruetypeTableDirectoryEntry* entry = TableDirectory->Find(tag);
    if (!entry) continue;
    std::int64_t offset = entry->Offset;
    if (ttcOffset != 0) offset -= ttcOffset;
    ReadTable(tag, offset, entry->Length);
  }
}

void TkwTrueTypeHandler::ReadTable(std::u16string_view tag, std::int64_t offset, std::uint32_t length) {
  TkwTrueTypeReader& r = *FReader;
  r.SetPosition(offset);
  const std::optional<int> glyphs =
      maxpTable ? std::optional<int>(maxpTable->NumOfGlyphs) : std::nullopt;
  if (tag == u"head") {
    Make(headTable).Read(r);
  } else if (tag == u"hhea") {
    Make(HheaTable).Read(r);
  } else if (tag == u"hmtx") {
    if (HheaTable) Make(hmtxTable).Read(r, *HheaTable, glyphs);
  } else if (tag == u"loca") {
    if (headTable) Make(locaTable).Read(r, length, *headTable);
  } else if (tag == u"maxp") {
    Make(maxpTable).Read(r);
  } else if (tag == u"name") {
    Make(nameTable).Read(r);
  } else if (tag == u"post") {
    Make(postTable).Read(r, glyphs);
  } else if (tag == u"OS/2") {
    Make(os2Table).Read(r);
  } else if (tag == u"cmap") {
    if (glyphs) Make(cmapTable).Read(r, offset, *glyphs);
  } else if (tag == u"glyf") {
    if (glyphs && locaTable) ReadGlyfTable(offset);
  } else if (tag == u"cvt ") {
    Make(cvtTable).Read(r, length);
  } else if (tag == u"fpgm") {
    Make(fpgmTable).Read(r, length);
  } else if (tag == u"gasp") {
    Make(gaspTable).Read(r);
  } else if (tag == u"hdmx") {
    if (glyphs) Make(hdmxTable).Read(r, *glyphs);
  } else if (tag == u"kern") {
    Make(kernTable).Read(r, KernPairValues);
  } else if (tag == u"LTSH") {
    Make(ltshTable).Read(r);
  } else if (tag == u"prep") {
    Make(prepTable).Read(r, length);
  } else if (tag == u"PCLT") {
    Make(pcltTable).Read(r);
  } else if (tag == u"vhea") {
    Make(vheaTable).Read(r);
  } else if (tag == u"vmtx") {
    if (glyphs && vheaTable) Make(vmtxTable).Read(r, *vheaTable, *glyphs);
  }
  // EBDT, EBLC, EBSC and VDMX are recognised and not read: nothing uses bitmaps or device metrics.
}

void TkwTrueTypeHandler::ReadGlyfTable(std::int64_t offset) {
  glyfTableOffset = offset;
  const int count = GlyphCount();
  glyfInfoDictionary.clear();
  glyfInfoDictionary.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) glyfInfoDictionary.push_back(LoadGlyfInfo(i));
}

UnicodeString TkwTrueTypeHandler::GlyphName(int glyphIndex) const {
  if (postTable && glyphIndex < static_cast<int>(postTable->GlyphNames.size()))
    return postTable->GlyphNames[static_cast<std::size_t>(glyphIndex)];
  return U("Glyph" + std::to_string(glyphIndex));
}

TkwTrueTypeGlyfInfo TkwTrueTypeHandler::LoadGlyfInfo(int glyphIndex) {
  if (const TkwTrueTypeGlyfInfo* stored = GetGlyfInfo(glyphIndex)) return *stored;
  TkwTrueTypeGlyfInfo info;
  info.Id = glyphIndex;
  info.Name = GlyphName(glyphIndex);
  if (locaTable && glyphIndex >= 0 && glyphIndex < static_cast<int>(locaTable->Offsets.size()))
    info.Offset = locaTable->Offsets[static_cast<std::size_t>(glyphIndex)];
  if (info.Offset == TkwTrueTypeLocaTable::kEmptyGlyph) return info;
  TkwTrueTypeReader& r = *FReader;
  // A header beyond the stream is left at zero: the outline request answers null for that glyph, while
  // the other glyphs stay usable.
  if (glyfTableOffset + info.Offset > r.GetSize() - 10) return info;
  r.SetPosition(glyfTableOffset + info.Offset);
  info.NumberOfContours = r.S16();
  info.XMin = r.S16();
  info.YMin = r.S16();
  info.XMax = r.S16();
  info.YMax = r.S16();
  info.IsComposite = info.NumberOfContours < 0;
  return info;
}

const TkwTrueTypeGlyfInfo* TkwTrueTypeHandler::GetGlyfInfo(int glyphIndex) const noexcept {
  if (glyphIndex < 0 || glyphIndex >= static_cast<int>(glyfInfoDictionary.size())) return nullptr;
  return &glyfInfoDictionary[static_cast<std::size_t>(glyphIndex)];
}

const std::vector<EncodingType>& TkwTrueTypeHandler::GetSupportedEncodings() {
  // Rebuilt on each call: appending to the previous answer would grow the list with every request.
  encodingList.clear();
  if (cmapTable)
    for (const auto& table : cmapTable->EncodingTables) encodingList.push_back(table->encoding);
  return encodingList;
}

int TkwTrueTypeHandler::GetGlyphID(int key, EncodingType encoding) {
  if (!cmapTable) return 0;
  if (encoding == EncodingType::None) {
    const std::vector<EncodingType>& encodings = GetSupportedEncodings();
    if (encodings.empty()) return 0;
    encoding = encodings.front();
  }
  if (key < 0) return 0;
  return cmapTable->GetGlyphID(static_cast<std::uint32_t>(key), encoding);
}

int TkwTrueTypeHandler::GetGlyphID(const UnicodeString& glyphName) const {
  for (const TkwTrueTypeGlyfInfo& info : glyfInfoDictionary)
    if (info.Name == glyphName) return info.Id;
  return 0;
}

bool TkwTrueTypeHandler::IsCharCodeAvailable(int charCode, EncodingType encoding) {
  return GetGlyphID(charCode, encoding) != 0;
}

std::unique_ptr<TkwRecList> TkwTrueTypeHandler::GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                                      EncodingType encoding) {
  const int glyph = GetGlyphID(charCode, encoding);
  return glyph > 0 ? GetShapeForGlyphIndex(glyph, dpi, true, fontsize) : nullptr;
}

std::unique_ptr<TkwRecList> TkwTrueTypeHandler::GetOutlineForGlyphName(const UnicodeString& glyphName,
                                                                       float fontsize, int dpi, EncodingType) {
  const int glyph = GetGlyphID(glyphName);
  return glyph > 0 ? GetShapeForGlyphIndex(glyph, dpi, true, fontsize) : nullptr;
}

std::unique_ptr<TkwRecList> TkwTrueTypeHandler::GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                                     EncodingType) {
  if (glyphId < 0 || glyphId >= GlyphCount()) return nullptr;
  return GetShapeForGlyphIndex(glyphId, dpi, true, fontsize);
}

}  // namespace kw
