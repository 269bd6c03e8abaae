#pragma once

// The tables of a TrueType font file as the TrueType handler reads them, and the big-endian reading over
// the handler's stream reader that all of them share.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kwvTavuByteReaders.h"
#include "kwvTavuCore.h"

namespace kw {

// Big-endian reads through a little-endian TkwBinaryReader. As that reader does, 8-bit and 32-bit reads
// answer 0 past the end of the stream, while 16-bit reads raise EReadError. Positions are absolute.
class TkwTrueTypeReader {
 public:
  explicit TkwTrueTypeReader(TkwBinaryReader& br) noexcept : FBr(br) {}

  std::uint8_t U8() { return FBr.ReadByte(); }
  std::int8_t S8() { return FBr.ReadShortInt(); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(SwapBytes16(FBr.ReadWord())); }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() { return SwapBytes32(FBr.ReadUInt32()); }
  // 16.16 fixed point: the signed high word plus the low word / 65536.
  double Fixed();
  // Up to count bytes; fewer when the stream ends first.
  TkwByteArray Bytes(std::int64_t count);

  std::int64_t GetPosition() { return FBr.GetBaseStream().GetPosition(); }
  void SetPosition(std::int64_t position) { FBr.GetBaseStream().SetPosition(position); }
  std::int64_t GetSize() { return FBr.GetBaseStream().GetSize(); }
  // Bytes from the position to the end of the stream, 0 past it.
  std::int64_t GetRemaining();
  bool AtEnd() { return GetPosition() >= GetSize(); }

 private:
  TkwBinaryReader& FBr;
};

// The encoding of a platform's encoding identifier: Unicode (platform 0) identifiers 0-4, Macintosh (1)
// script codes 0-31, Microsoft (3) identifiers 0-6 and 10; nothing for any other pair.
std::optional<EncodingType> PlatformEncoding(int platformId, int encodingId) noexcept;

// The 258 glyph names of the standard Macintosh glyph order; empty for an index outside it.
std::string_view StandardMacGlyphName(int index) noexcept;

struct TkwTruetypeTableDirectoryEntry {
  UnicodeString Tag;
  std::uint32_t CheckSum = 0;
  std::uint32_t Offset = 0;
  std::uint32_t Length = 0;
};

struct TkwTrueTypeTableDirectory {
  double SfntVersion = 0;
  std::uint32_t SfntTag = 0;  // the version as its raw four bytes, which tell the outline format apart
  int NumTables = 0;
  int SearchRange = 0;
  int EntrySelector = 0;
  int RangeShift = 0;
  std::vector<TkwTruetypeTableDirectoryEntry> TableEntries;

  // The first record with the tag, or null.
  const TkwTruetypeTableDirectoryEntry* Find(std::u16string_view tag) const noexcept;
};

struct TkwTrueTypeHeadTable {
  double Version = 0;
  double FontRevision = 0;
  std::uint32_t CheckSumAdjustment = 0;
  std::uint32_t MagicNumber = 0;
  int Flags = 0;
  int UnitsPerEm = 0;
  std::array<std::uint8_t, 8> Created{};
  std::array<std::uint8_t, 8> Modified{};
  int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int MacStyle = 0;
  int LowestRecPPEM = 0;
  int FontDirectionHint = 0;
  int IndexToLocFormat = 0;
  int GlyphDataFormat = 0;

  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypeHheaTable {
  double Version = 0;
  int Ascender = 0, Descender = 0, LineGap = 0, AdvanceWidthMax = 0, MinLeftSideBearing = 0,
      MinRightSideBearing = 0, XMaxExtent = 0, CaretSlopeRise = 0, CaretSlopeRun = 0;
  int Reserved1 = 0, Reserved2 = 0, Reserved3 = 0, Reserved4 = 0, Reserved5 = 0;
  int MetricDataFormat = 0;
  int NumberOfHMetrics = 0;

  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypeHmtxLongHorMetric {
  int AdvanceWidth = 0;
  int LeftSideBearing = 0;
};

struct TkwTrueTypeHmtxTable {
  std::vector<TkwTrueTypeHmtxLongHorMetric> HMetrics;
  std::vector<std::int16_t> LeftSideBearing;

  // glyphCount: the maxp glyph count when known; the trailing bearings are read only then.
  void Read(TkwTrueTypeReader& r, const TkwTrueTypeHheaTable& hhea, std::optional<int> glyphCount);
};

struct TkwTrueTypeMaxpTable {
  double Version = 0;
  int NumOfGlyphs = 0, MaxPoints = 0, MaxContours = 0, MaxCompositePoints = 0, MaxCompositeContours = 0,
      MaxZones = 0, MaxTwilightPoints = 0, MaxStorage = 0, MaxFunctionDefs = 0, MaxInstructionDefs = 0,
      MaxStackElements = 0, MaxSizeOfInstructions = 0, MaxComponentElements = 0, MaxComponentDepth = 0;

  void Read(TkwTrueTypeReader& r);
};

// Glyph offsets into glyf; an empty glyph (the next offset equals its own) holds kEmptyGlyph.
struct TkwTrueTypeLocaTable {
  static constexpr std::int64_t kEmptyGlyph = -1;
  std::vector<std::int64_t> Offsets;

  void Read(TkwTrueTypeReader& r, std::uint32_t length, const TkwTrueTypeHeadTable& head);
};

struct TkwTrueTypeNameRecord {
  EncodingType encoding = EncodingType::Unicode_1_0;
  int PlatformID = 0, SpecificEncodingID = 0, LanguageID = 0, NameID = 0, Length = 0, Offset = 0;
  UnicodeString Data;  // not decoded
};

struct TkwTrueTypeNameTable {
  int Format = 0;
  int NumOfNameRecords = 0;
  int Offset = 0;
  std::vector<TkwTrueTypeNameRecord> NameRecords;

  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypePostTable {
  double Format = 0;
  double ItalicAngle = 0;
  int UnderlinePosition = 0;
  int UnderlineThickness = 0;
  std::uint32_t FixedPitch = 0, MinMemType42 = 0, MaxMemType42 = 0, MinMemType1 = 0, MaxMemType1 = 0;
  int NumOfGlyphs = 0;
  std::vector<int> GlyphNameIndex;
  std::vector<UnicodeString> GlyphNames;

  // glyphCount: the maxp glyph count, which format 3.0 names by number.
  void Read(TkwTrueTypeReader& r, std::optional<int> glyphCount);
};

struct TkwTrueTypeOS2Table {
  int Version = 0, AvgCharWidth = 0, WeightClass = 0, WidthClass = 0, _Type = 0;
  int SubscriptXSize = 0, SubscriptYSize = 0, SubscriptXOffset = 0, SubscriptYOffset = 0;
  int SuperscriptXSize = 0, SuperscriptYSize = 0, SuperscriptXOffset = 0, SuperscriptYOffset = 0;
  int StrikeoutSize = 0, StrikeoutPosition = 0, FamilyClass = 0;
  std::array<std::uint8_t, 10> Panose{};
  std::uint32_t UnicodeRange1 = 0, UnicodeRange2 = 0, UnicodeRange3 = 0, UnicodeRange4 = 0;
  std::array<char, 4> VendID{};
  int Selection = 0, FirstCharIndex = 0, LastCharIndex = 0;
  int TypoAscender = 0, TypoDescender = 0, TypoLineGap = 0, WinAscent = 0, WinDescent = 0;
  std::uint32_t CodePageRange1 = 0, CodePageRange2 = 0;

  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypeCvtTable {
  std::vector<std::int16_t> ControlValues;
  void Read(TkwTrueTypeReader& r, std::uint32_t length);
};

struct TkwTrueTypeFpgmTable {
  TkwByteArray Instructions;
  void Read(TkwTrueTypeReader& r, std::uint32_t length) { Instructions = r.Bytes(length); }
};

struct TkwTrueTypePrepTable {
  TkwByteArray Instructions;
  void Read(TkwTrueTypeReader& r, std::uint32_t length) { Instructions = r.Bytes(length); }
};

struct TkwTrueTypeGaspRangeRecord {
  int RangeMaxPPEM = 0;
  int RangeGaspBehavior = 0;
};

struct TkwTrueTypeGaspTable {
  int Version = 0;
  int NumRanges = 0;
  std::vector<TkwTrueTypeGaspRangeRecord> GaspRange;
  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypeDeviceRecord {
  std::uint8_t PixelSize = 0;
  std::uint8_t MaximumWidth = 0;
  TkwByteArray widths;
};

struct TkwTrueTypeHdmxTable {
  int Version = 0;
  int NumOfDeviceRecords = 0;
  std::int32_t SizeOfDeviceRecord = 0;
  std::vector<TkwTrueTypeDeviceRecord> DeviceRecords;
  void Read(TkwTrueTypeReader& r, int glyphCount);
};

struct TkwTrueTypeKernPairValue {
  int LeftGlyphIndex = 0;
  int RightGlyphIndex = 0;
  int KernValue = 0;
};

struct TkwTrueTypeKernSubTableFormat0 {
  int NumOfKerningPairs = 0, SearchRange = 0, EntrySelector = 0, RangeShift = 0;
  std::vector<TkwTrueTypeKernPairValue> KernPairValues;
};

struct TkwTrueTypeKernSubTableFormat2 {};

class TkwTrueTypeKernSubTable {
 public:
  int GetCoverage() const noexcept { return FCoverage; }
  // Also sets the direction and kind flags from the low bits and Format from the high byte.
  void SetCoverage(int value) noexcept;

  std::optional<TkwTrueTypeKernSubTableFormat0> SubTableFormat0;
  std::optional<TkwTrueTypeKernSubTableFormat2> SubTableFormat2;  // never filled
  int Version = 0;
  int Length = 0;
  bool isHorizontal = false, isMinimum = false, isCrossStream = false, isOverride = false;
  std::uint8_t Format = 0;

 private:
  int FCoverage = 0;
};

struct TkwTrueTypeKernTable {
  int Version = 0;
  int NumOfSubTables = 0;
  std::vector<TkwTrueTypeKernSubTable> KernSubTables;
  // allPairs receives every format 0 pair as well.
  void Read(TkwTrueTypeReader& r, std::vector<TkwTrueTypeKernPairValue>& allPairs);
};

struct TkwTrueTypeLtshTable {
  int Version = 0;
  int NumOfGlyphs = 0;
  TkwByteArray YPels;
  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypePcltTable {
  double Version = 0;
  std::uint32_t FontNumber = 0;
  int Pitch = 0, XHeight = 0, Style = 0, TypeFamily = 0, CapHeight = 0, SymbolSet = 0;
  std::array<char, 16> TypeFace{};
  std::array<char, 8> CharacterComplement{};
  std::array<char, 6> FileName{};
  char StrokeWeight = 0;
  char WidthType = 0;
  std::uint8_t SerifStyle = 0;
  std::uint8_t Reserved = 0;
  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypeVheaTable {
  double Version = 0;
  int Ascent = 0, Descent = 0, LineGap = 0, AdvanceHeightMax = 0, MinTopSideBearing = 0,
      MinBottomSideBearing = 0, YMaxExtent = 0, CaretSlopeRise = 0, CaretSlopeRun = 0, CaretOffset = 0;
  int Reserved1 = 0, Reserved2 = 0, Reserved3 = 0, Reserved4 = 0;
  int MetricDataFormat = 0;
  int NumOfLongVerMetrics = 0;
  void Read(TkwTrueTypeReader& r);
};

struct TkwTrueTypeVmtxLongVerMetric {
  int AdvanceHeight = 0;
  int TopSideBearing = 0;
};

struct TkwTrueTypeVmtxTable {
  std::vector<TkwTrueTypeVmtxLongVerMetric> VMetrics;
  std::vector<std::int16_t> TopSideBearing;
  void Read(TkwTrueTypeReader& r, const TkwTrueTypeVheaTable& vhea, int glyphCount);
};

}  // namespace kw
