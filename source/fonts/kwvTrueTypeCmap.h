#pragma once

// The character-map table of a TrueType font: its subtables of formats 0, 2, 4 and 6, each turned into a
// code-to-glyph map while the font is probed, and the choice of subtable for an encoding.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kwvTrueTypeTables.h"

namespace kw {

struct TkwTrueTypeCmapFormat0 {
  int Format = 0, Length = 0, Version = 0;
  std::array<std::uint8_t, 256> GlyphIdArray{};
};

struct TkwTrueTypeCmapFormat2SubHeader {
  int FirstCode = 0, EntryCount = 0, IdDelta = 0, IdRangeOffset = 0;
};

struct TkwTrueTypeCmapFormat2 {
  int Format = 0, Length = 0, Version = 0;
  std::array<int, 256> SubHeaderKeys{};
  std::vector<TkwTrueTypeCmapFormat2SubHeader> SubHeaders;
  std::vector<std::uint16_t> GlyphIndexArray;
};

struct TkwTrueTypeCmapFormat4 {
  int Format = 0, Length = 0, Version = 0;
  int SegCount = 0, SearchRange = 0, EntrySelector = 0, RangeShift = 0;
  std::vector<std::uint16_t> EndCount;
  int ReservePad = 0;
  std::vector<std::uint16_t> StartCount, IdDelta, IdRangeOffset, GlyphIdArray;
};

struct TkwTrueTypeCmapFormat6 {
  int Format = 0, Length = 0, Version = 0, FirstCode = 0, EntryCount = 0;
  std::vector<std::uint16_t> GlyphIdArray;
};

// One subtable: its platform and encoding identifiers, its parsed data and the code-to-glyph map built from
// it. A code maps to one glyph at most; glyph 0 is never stored.
class TkwTrueTypeCmapEncodingTable {
 public:
  int PlatformID = 0;
  int EncodingID = 0;
  std::uint32_t Offset = 0;
  EncodingType encoding = EncodingType::Unicode_1_0;  // from the identifiers; Unicode_1_0 when unknown
  int Format = 0;
  std::unique_ptr<TkwTrueTypeCmapFormat0> format0;
  std::unique_ptr<TkwTrueTypeCmapFormat2> format2;
  std::unique_ptr<TkwTrueTypeCmapFormat4> format4;
  std::unique_ptr<TkwTrueTypeCmapFormat6> format6;
  std::unordered_map<std::uint32_t, std::uint16_t> characterCodeToGlyphId;

  // Reads the subtable at tableOffset + Offset. glyphCount bounds the glyphs format 4 records.
  void Read(TkwTrueTypeReader& r, std::int64_t tableOffset, int glyphCount);
  // 0 when the code is not mapped.
  int GetGlyph(std::uint32_t code) const noexcept;
  // The encoding named by the identifiers; nothing for pairs outside the known ones.
  std::optional<EncodingType> GetKnownEncoding() const noexcept { return PlatformEncoding(PlatformID, EncodingID); }

 private:
  void ReadFormat0(TkwTrueTypeReader& r);
  void ReadFormat2(TkwTrueTypeReader& r, std::int64_t start);
  void ReadFormat4(TkwTrueTypeReader& r, std::int64_t start, int glyphCount);
  void ReadFormat6(TkwTrueTypeReader& r);
  void Map(std::uint32_t code, int glyph);
};

// The cmap table. Not thread-safe; raises EReadError when the table runs past the end of the stream.
class TkwTrueTypeCmapTable {
 public:
  // Subtable records beyond this are not read: no font needs more, and each one costs a full code map.
  static constexpr int kMaxEncodingTables = 64;

  int Version = 0;
  int NumOfEncodingTables = 0;
  std::vector<std::unique_ptr<TkwTrueTypeCmapEncodingTable>> EncodingTables;

  void Read(TkwTrueTypeReader& r, std::int64_t offset, int glyphCount);
  // The subtable that answers codes of the encoding, or null. By platform and encoding identifiers: the
  // subtable of exactly that pair; for a Unicode encoding otherwise the first Unicode subtable; failing
  // those the first subtable, whose codes are what embedded subsets usually hold. Standard and Expert
  // select nothing.
  const TkwTrueTypeCmapEncodingTable* Select(EncodingType encoding) const noexcept;
  // The glyph of code under the encoding, 0 for none. Codes 0-255 missing from a symbol subtable are
  // retried at F000 + code, where symbol fonts place them.
  int GetGlyphID(std::uint32_t code, EncodingType encoding) const noexcept;
};

}  // namespace kw
