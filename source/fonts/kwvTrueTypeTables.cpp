#include "kwvTrueTypeTables.h"

#include <algorithm>
#include <cstdint>

namespace kw {
namespace {

constexpr std::string_view kStandardMacGlyphNames[] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft",
    "bar", "braceright", "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis",
    "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute",
    "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger",
    "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered", "copyright",
    "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus", "lessequal",
    "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi", "integral", "ordfeminine",
    "ordmasculine", "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace", "Agrave",
    "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft",
    "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft",
    "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase",
    "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave",
    "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla",
    "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat",
};
static_assert(std::size(kStandardMacGlyphNames) == 258);

// Reserves for a count taken from the file no more than the remaining bytes could hold.
template <typename T>
void ReserveFor(std::vector<T>& items, std::int64_t count, TkwTrueTypeReader& r, std::int64_t entrySize) {
  items.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(r.GetRemaining() / entrySize, 0, count)));
}

}  // namespace

double TkwTrueTypeReader::Fixed() {
  const std::int16_t high = S16();
  const std::uint16_t low = U16();
  return high + low / 65536.0;
}

TkwByteArray TkwTrueTypeReader::Bytes(std::int64_t count) {
  const std::int64_t available = std::min<std::int64_t>(GetRemaining(), INT32_MAX);
  return FBr.ReadBytes(static_cast<int>(std::clamp<std::int64_t>(count, 0, available)));
}

std::int64_t TkwTrueTypeReader::GetRemaining() { return std::max<std::int64_t>(GetSize() - GetPosition(), 0); }

std::optional<EncodingType> PlatformEncoding(int platformId, int encodingId) noexcept {
  const auto at = [](int ordinal) { return static_cast<EncodingType>(ordinal); };
  switch (platformId) {
    case 0:
      if (encodingId >= 0 && encodingId <= 4) return at(encodingId);
      break;
    case 1:
      if (encodingId >= 0 && encodingId <= 31) return at(static_cast<int>(EncodingType::Macintosh_Roman) + encodingId);
      break;
    case 3:
      if (encodingId >= 0 && encodingId <= 6) return at(static_cast<int>(EncodingType::Microsoft_Symbol) + encodingId);
      if (encodingId == 10) return EncodingType::Microsoft_Unicode_Full;
      break;
    default: break;
  }
  return std::nullopt;
}

std::string_view StandardMacGlyphName(int index) noexcept {
  if (index < 0 || index >= static_cast<int>(std::size(kStandardMacGlyphNames))) return {};
  return kStandardMacGlyphNames[index];
}

const TkwTruetypeTableDirectoryEntry* TkwTrueTypeTableDirectory::Find(std::u16string_view tag) const noexcept {
  for (const TkwTruetypeTableDirectoryEntry& entry : TableEntries)
    if (entry.Tag == tag) return &entry;
  return nullptr;
}

void TkwTrueTypeHeadTable::Read(TkwTrueTypeReader& r) {
  Version = r.Fixed();
  FontRevision = r.Fixed();
  CheckSumAdjustment = r.U32();
  MagicNumber = r.U32();
  Flags = r.U16();
  UnitsPerEm = r.U16();
  for (std::uint8_t& b : Created) b = r.U8();
  for (std::uint8_t& b : Modified) b = r.U8();
  XMin = r.S16();
  YMin = r.S16();
  XMax = r.S16();
  YMax = r.S16();
  MacStyle = r.U16();
  LowestRecPPEM = r.U16();
  FontDirectionHint = r.S16();
  IndexToLocFormat = r.S16();
  GlyphDataFormat = r.S16();
}

void TkwTrueTypeHheaTable::Read(TkwTrueTypeReader& r) {
  Version = r.Fixed();
  for (int* field : {&Ascender, &Descender, &LineGap, &AdvanceWidthMax, &MinLeftSideBearing,
                     &MinRightSideBearing, &XMaxExtent, &CaretSlopeRise, &CaretSlopeRun, &Reserved1, &Reserved2,
                     &Reserved3, &Reserved4, &Reserved5, &MetricDataFormat, &NumberOfHMetrics})
    *field = r.S16();
}

void TkwTrueTypeHmtxTable::Read(TkwTrueTypeReader& r, const TkwTrueTypeHheaTable& hhea,
                                std::optional<int> glyphCount) {
  const int count = std::max(hhea.NumberOfHMetrics, 0);
  ReserveFor(HMetrics, count, r, 4);
  for (int i = 0; i < count; ++i) {
    TkwTrueTypeHmtxLongHorMetric& metric = HMetrics.emplace_back();
    metric.AdvanceWidth = r.U16();
    metric.LeftSideBearing = r.S16();
  }
  if (!glyphCount) return;
  const int rest = *glyphCount - count;
  if (rest > 0) ReserveFor(LeftSideBearing, rest, r, 2);
  for (int i = 0; i < rest; ++i) LeftSideBearing.push_back(r.S16());
}

void TkwTrueTypeMaxpTable::Read(TkwTrueTypeReader& r) {
  Version = r.Fixed();
  for (int* field : {&NumOfGlyphs, &MaxPoints, &MaxContours, &MaxCompositePoints, &MaxCompositeContours,
                     &MaxZones, &MaxTwilightPoints, &MaxStorage, &MaxFunctionDefs, &MaxInstructionDefs,
                     &MaxStackElements, &MaxSizeOfInstructions, &MaxComponentElements, &MaxComponentDepth})
    *field = r.U16();
}

void TkwTrueTypeLocaTable::Read(TkwTrueTypeReader& r, std::uint32_t length, const TkwTrueTypeHeadTable& head) {
  const bool longOffsets = head.IndexToLocFormat != 0;
  const std::int64_t count = length / (longOffsets ? 4 : 2);
  // Long offsets past the data repeat the last value, which makes every further glyph empty; one
  // repetition keeps that answer for the last glyph read, and indices past the table are empty anyway.
  const std::int64_t kept = longOffsets ? std::min(count, r.GetRemaining() / 4 + 1) : count;
  ReserveFor(Offsets, kept, r, longOffsets ? 4 : 2);
  for (std::int64_t i = 0; i < kept; ++i) {
    std::int64_t value;
    if (longOffsets)
      value = r.AtEnd() && !Offsets.empty() ? Offsets.back() : r.U32();
    else
      value = std::int64_t{r.U16()} * 2;
    Offsets.push_back(value);
  }
  // Marked after reading, so that each comparison sees the raw offset of the earlier glyph.
  for (std::size_t i = 0; i + 1 < Offsets.size(); ++i)
    if (Offsets[i] == Offsets[i + 1]) Offsets[i] = kEmptyGlyph;
}

void TkwTrueTypeNameTable::Read(TkwTrueTypeReader& r) {
  Format = r.U16();
  NumOfNameRecords = r.U16();
  Offset = r.U16();
  ReserveFor(NameRecords, NumOfNameRecords, r, 12);
  for (int i = 0; i < NumOfNameRecords; ++i) {
    TkwTrueTypeNameRecord& record = NameRecords.emplace_back();
    record.PlatformID = r.U16();
    record.SpecificEncodingID = r.U16();
    record.LanguageID = r.U16();
    record.NameID = r.U16();
    record.Length = r.U16();
    record.Offset = r.U16();
    record.encoding = PlatformEncoding(record.PlatformID, record.SpecificEncodingID).value_or(EncodingType::Unicode_1_0);
  }
}

void TkwTrueTypePostTable::Read(TkwTrueTypeReader& r, std::optional<int> glyphCount) {
  Format = r.Fixed();
  ItalicAngle = r.Fixed();
  UnderlinePosition = r.S16();
  UnderlineThickness = r.S16();
  FixedPitch = r.U32();
  MinMemType42 = r.U32();
  MaxMemType42 = r.U32();
  MinMemType1 = r.U32();
  MaxMemType1 = r.U32();
  if (Format == 2.0) {
    NumOfGlyphs = r.U16();
    ReserveFor(GlyphNameIndex, NumOfGlyphs, r, 2);
    int extra = 0;
    for (int i = 0; i < NumOfGlyphs; ++i) {
      GlyphNameIndex.push_back(r.U16());
      if (GlyphNameIndex.back() > 257) ++extra;
    }
    std::vector<UnicodeString> names;
    ReserveFor(names, extra, r, 1);
    for (int i = 0; i < extra; ++i) {
      const TkwByteArray bytes = r.Bytes(r.U8());
      names.push_back(UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    GlyphNames.reserve(GlyphNameIndex.size());
    for (const int index : GlyphNameIndex) {
      if (index < 258)
        GlyphNames.push_back(UTF8ToUnicode(StandardMacGlyphName(index)));
      else if (index - 258 < static_cast<int>(names.size()))
        GlyphNames.push_back(names[static_cast<std::size_t>(index - 258)]);
      else
        GlyphNames.emplace_back();
    }
  } else if (Format == 3.0 && glyphCount) {
    NumOfGlyphs = *glyphCount;
    for (int i = 0; i < NumOfGlyphs; ++i) {
      GlyphNameIndex.push_back(i);
      GlyphNames.push_back(U("Glyph" + std::to_string(i)));
    }
  }
}

void TkwTrueTypeOS2Table::Read(TkwTrueTypeReader& r) {
  Version = r.U16();
  AvgCharWidth = r.S16();
  WeightClass = r.U16();
  WidthClass = r.U16();
  for (int* field : {&_Type, &SubscriptXSize, &SubscriptYSize, &SubscriptXOffset, &SubscriptYOffset,
                     &SuperscriptXSize, &SuperscriptYSize, &SuperscriptXOffset, &SuperscriptYOffset,
                     &StrikeoutSize, &StrikeoutPosition, &FamilyClass})
    *field = r.S16();
  for (std::uint8_t& b : Panose) b = r.U8();
  UnicodeRange1 = r.U32();
  UnicodeRange2 = r.U32();
  UnicodeRange3 = r.U32();
  UnicodeRange4 = r.U32();
  for (char& c : VendID) c = static_cast<char>(r.U8());
  Selection = r.U16();
  FirstCharIndex = r.U16();
  LastCharIndex = r.U16();
  TypoAscender = r.S16();
  TypoDescender = r.S16();
  TypoLineGap = r.S16();
  WinAscent = r.U16();
  WinDescent = r.U16();
  CodePageRange1 = r.U32();
  CodePageRange2 = r.U32();
}

void TkwTrueTypeCvtTable::Read(TkwTrueTypeReader& r, std::uint32_t length) {
  const std::int64_t count = length / 2;
  ReserveFor(ControlValues, count, r, 2);
  for (std::int64_t i = 0; i < count; ++i) ControlValues.push_back(r.S16());
}

void TkwTrueTypeGaspTable::Read(TkwTrueTypeReader& r) {
  Version = r.U16();
  NumRanges = r.U16();
  ReserveFor(GaspRange, NumRanges, r, 4);
  for (int i = 0; i < NumRanges; ++i) {
    TkwTrueTypeGaspRangeRecord& range = GaspRange.emplace_back();
    range.RangeMaxPPEM = r.U16();
    range.RangeGaspBehavior = r.U16();
  }
}

void TkwTrueTypeHdmxTable::Read(TkwTrueTypeReader& r, int glyphCount) {
  Version = r.U16();
  NumOfDeviceRecords = r.S16();
  SizeOfDeviceRecord = static_cast<std::int32_t>(r.U32());
  for (int i = 0; i < NumOfDeviceRecords; ++i) {
    // Byte reads past the end give zeros without failing; stop at the end instead of inventing records.
    if (r.AtEnd()) break;
    const std::int64_t start = r.GetPosition();
    TkwTrueTypeDeviceRecord& record = DeviceRecords.emplace_back();
    record.PixelSize = r.U8();
    record.MaximumWidth = r.U8();
    record.widths = r.Bytes(glyphCount);
    r.SetPosition(start + std::max<std::int64_t>(SizeOfDeviceRecord, r.GetPosition() - start));
  }
}

void TkwTrueTypeKernSubTable::SetCoverage(int value) noexcept {
  FCoverage = value;
  isHorizontal = (value & 1) != 0;
  isMinimum = (value & 2) != 0;
  isCrossStream = (value & 4) != 0;
  isOverride = (value & 8) != 0;
  Format = static_cast<std::uint8_t>(value >> 8);
}

void TkwTrueTypeKernTable::Read(TkwTrueTypeReader& r, std::vector<TkwTrueTypeKernPairValue>& allPairs) {
  Version = r.U16();
  NumOfSubTables = r.U16();
  for (int i = 0; i < NumOfSubTables; ++i) {
    TkwTrueTypeKernSubTable& sub = KernSubTables.emplace_back();
    sub.Version = r.U16();
    sub.Length = r.U16();
    sub.SetCoverage(r.U16());
    if (sub.Format != 0) continue;
    TkwTrueTypeKernSubTableFormat0& f0 = sub.SubTableFormat0.emplace();
    f0.NumOfKerningPairs = r.U16();
    f0.SearchRange = r.U16();
    f0.EntrySelector = r.U16();
    f0.RangeShift = r.U16();
    ReserveFor(f0.KernPairValues, f0.NumOfKerningPairs, r, 6);
    for (int k = 0; k < f0.NumOfKerningPairs; ++k) {
      TkwTrueTypeKernPairValue& pair = f0.KernPairValues.emplace_back();
      pair.LeftGlyphIndex = r.U16();
      pair.RightGlyphIndex = r.U16();
      pair.KernValue = r.S16();
      allPairs.push_back(pair);
    }
  }
}

void TkwTrueTypeLtshTable::Read(TkwTrueTypeReader& r) {
  Version = r.U16();
  NumOfGlyphs = r.U16();
  YPels = r.Bytes(NumOfGlyphs);
}

void TkwTrueTypePcltTable::Read(TkwTrueTypeReader& r) {
  Version = r.Fixed();
  FontNumber = r.U32();
  for (int* field : {&Pitch, &XHeight, &Style, &TypeFamily, &CapHeight, &SymbolSet}) *field = r.U16();
  for (char& c : TypeFace) c = static_cast<char>(r.U8());
  for (char& c : CharacterComplement) c = static_cast<char>(r.U8());
  for (char& c : FileName) c = static_cast<char>(r.U8());
  StrokeWeight = static_cast<char>(r.U8());
  WidthType = static_cast<char>(r.U8());
  SerifStyle = r.U8();
  Reserved = r.U8();
}

void TkwTrueTypeVheaTable::Read(TkwTrueTypeReader& r) {
  Version = r.Fixed();
  for (int* field : {&Ascent, &Descent, &LineGap, &AdvanceHeightMax, &MinTopSideBearing, &MinBottomSideBearing,
                     &YMaxExtent, &CaretSlopeRise, &CaretSlopeRun, &CaretOffset, &Reserved1, &Reserved2,
                     &Reserved3, &Reserved4, &MetricDataFormat})
    *field = r.S16();
  NumOfLongVerMetrics = r.U16();
}

void TkwTrueTypeVmtxTable::Read(TkwTrueTypeReader& r, const TkwTrueTypeVheaTable& vhea, int glyphCount) {
  const int count = vhea.NumOfLongVerMetrics;
  ReserveFor(VMetrics, count, r, 4);
  for (int i = 0; i < count; ++i) {
    TkwTrueTypeVmtxLongVerMetric& metric = VMetrics.emplace_back();
    metric.AdvanceHeight = r.U16();
    metric.TopSideBearing = r.S16();
  }
  const int rest = glyphCount - count;
  if (rest > 0) ReserveFor(TopSideBearing, rest, r, 2);
  for (int i = 0; i < rest; ++i) TopSideBearing.push_back(r.S16());
}

}  // namespace kw
