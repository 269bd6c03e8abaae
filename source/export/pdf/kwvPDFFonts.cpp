/*
 * Turns a font face into what a PDF needs: metrics scaled to thousandths of the em, font
 * dictionaries, a ToUnicode map and the embedded program. Construction finds or takes the face's
 * bytes, and Load checks them, measures them and settles the base name. While text is written,
 * AddUsedCharacters and AddUsedGlyphs gather the glyphs, which later decide the widths, the subset
 * program and the tag in the font's name. The dictionaries and programs must therefore be asked
 * for after the last text is recorded. A face that fails the checks keeps no program and is not
 * subset.
 */
#include "kwvPDFFonts.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <cstdio>

#include "Numbers.h"
#include "Streams.h"
#include "kwvPDFFontProgram.h"
#include "kwvPDSaveContext.h"
#include "kwvTrueTypeHandler.h"

namespace kw::writer {
namespace {

constexpr int kMaxCMapBlock = 100;  // entries of one bfchar block

// On Windows a leading @ marks the vertical variant of a face. It is taken off for lookups and the
// PDF name, since both forms come from one face. The empty test has to come first, because front()
// on an empty view is undefined.
std::u16string_view WithoutAt(std::u16string_view name) noexcept {
  return !name.empty() && name.front() == u'@' ? name.substr(1) : name;
}

// Pads to four digits but does not cut longer values. The callers here pass 16-bit values, so the
// result is exactly four digits, as a two-byte code needs.
std::string Hex4(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", value);
  return buffer;
}

// A PDF number has no form for infinity or NaN, so such a value is written as 0.
std::string Number(double value) { return FormatFixedTrim(std::isfinite(value) ? value : 0, 4); }

// Under the default rounding mode halves go to the even neighbour: 500.5 gives 500 and 501.5 gives
// 502.
int Round(double value) noexcept { return int(std::nearbyint(value)); }

// The family bits of the classic pitch-and-family byte, from the face's PANOSE class.
std::uint8_t FamilyBits(const TkwTrueTypeOS2Table* os2, bool fixedPitch) noexcept {
  // Fixed pitch outranks the PANOSE class, so the PANOSE bytes are not looked at for such a face.
  if (fixedPitch) return FF_MODERN;
  if (os2 == nullptr) return FF_DONTCARE;
  switch (os2->Panose[0]) {
    // Text faces: PANOSE serif styles 11 to 15 are the ones without serifs.
    case 2: return os2->Panose[1] >= 11 && os2->Panose[1] <= 15 ? FF_SWISS : FF_ROMAN;
    case 3: return FF_SCRIPT;
    case 4:
    case 5: return FF_DECORATIVE;
    default: return FF_DONTCARE;
  }
}

// A negative format accepts the subtable in whatever format it has.
bool HasSubtable(const TkwTrueTypeCmapTable* cmap, int platform, int encoding, int format) {
  if (cmap == nullptr) return false;
  return std::any_of(cmap->EncodingTables.begin(), cmap->EncodingTables.end(), [&](const auto& table) {
    return table->PlatformID == platform && table->EncodingID == encoding && (format < 0 || table->Format == format);
  });
}

}  // namespace

std::string EscapePDFLiteral(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // The control test needs the unsigned value: where char is signed, bytes from 128 up are
    // negative and would pass as below 32.
    const auto b = std::uint8_t(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 32) {
      // Three digits even for small values: a tab becomes \011. A shorter escape would swallow a
      // digit that follows it in the text.
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", unsigned(b));
      out += octal;
    } else {
      out += c;
    }
  }
  return out;
}

// The first character of EscapeName's result is dropped, as the callers here write the slash
// themselves. A UTF-8 byte such as C3 comes out as #C3.
std::string EscapePDFName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes outside ! to ~ as #xx too, so that a name of UTF-8 text is plain ASCII in the file.
  for (const char c : EscapeName(name).substr(1)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x7F) {
      out += c;
    } else {
      out += '#';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

TkwPDFFont::TkwPDFFont(const Font& font, int fontObjRef, bool isCID, bool subset, bool charset) : FFont(font) {
  FFontInfo.FfiFontObjRef = fontObjRef;
  FSubset = subset;
  FFontEncoding = isCID ? TkwFontEncoding::feCID : TkwFontEncoding::feWinAnsi;
  std::vector<std::uint8_t> data;
  int index = 0;
  try {
    // The lookup uses a copy, so FFont keeps the @ and IsEqual still tells the vertical variant
    // from the upright one.
    Font plain = font;
    plain.SetName(UnicodeString(WithoutAt(font.GetName())));
    const auto face = Fonts::GetFace(plain);
    data = face->GetFontData();
    index = face->GetKey().Index;
    FFileName = face->GetKey().FileName;
  } catch (const EFontError&) {
    // no font at all: the face stays unreadable, ftType1
  }
  Load(std::move(data), index, charset);
}

TkwPDFFont::TkwPDFFont(const Font& font, int fontObjRef, bool isCID, bool subset, std::vector<std::uint8_t> fontData,
                       int faceIndex)
    : FFont(font) {
  FFontInfo.FfiFontObjRef = fontObjRef;
  FSubset = subset;
  FFontEncoding = isCID ? TkwFontEncoding::feCID : TkwFontEncoding::feWinAnsi;
  // FFileName stays empty on this path, so Load skips its character set test although true is
  // passed.
  Load(std::move(fontData), faceIndex, true);
}

TkwPDFFont::~TkwPDFFont() = default;

// Shared end of both constructors. The type starts as ftType1 and rises to ftTrueType when the
// tables needed later are present, so each early failure ends in the same state.
void TkwPDFFont::Load(std::vector<std::uint8_t> fontData, int faceIndex, bool charset) {
  FFaceIndex = faceIndex;
  FFontData = ExtractFontFace(fontData, faceIndex);
  FFontInfo.FfiType = TkwFontType::ftType1;
  if (!FFontData.empty()) {
    FFontStream = std::make_unique<MemoryStream>(std::span<const std::uint8_t>(FFontData));
    FHandler = std::make_unique<TkwTrueTypeHandler>();
    try {
      // The loca table is what marks TrueType outlines; a face with CFF outlines has none and
      // stays ftType1. Measure and GlyphAdvance rely on the head and hmtx tables tested here.
      if (FHandler->Check(*FFontStream) && FHandler->GetHeadTable() != nullptr && FHandler->GetLocaTable() != nullptr &&
          FHandler->GetHmtxTable() != nullptr && FHandler->GetMaxpTable() != nullptr)
        FFontInfo.FfiType = TkwFontType::ftTrueType;
    } catch (const Exception&) {
      // tables cut short: not a face that can be embedded
    }
  }
  // A face asked for one character set that its family does not offer is not this face.
  if (charset && FFontInfo.FfiType == TkwFontType::ftTrueType && FFont.GetCharset() != DEFAULT_CHARSET &&
      !FFileName.empty()) {
    const auto sets = Fonts::GetFamilyCharsets(WithoutAt(FFont.GetName()));
    // An empty list of character sets tells nothing about the family, so it does not reject the
    // face.
    if (!sets.empty() && std::find(sets.begin(), sets.end(), FFont.GetCharset()) == sets.end())
      FFontInfo.FfiType = TkwFontType::ftType1;
  }
  if (FFontInfo.FfiType != TkwFontType::ftTrueType) {
    // Clearing the program makes GetFontFile2 return nothing, and turning the subset off keeps the
    // tag out of the font's name.
    FFontData.clear();
    FSubset = false;
  } else {
    // Runs only for an accepted face, since Measure dereferences the head table without a test.
    Measure();
  }
  // Blanks are dropped and the style follows a comma: bold italic "Times New Roman" becomes
  // "TimesNewRoman,BoldItalic". Symbol gets no style suffix.
  UnicodeString name;
  for (const char16_t c : WithoutAt(FFont.GetName()))
    if (c != u' ') name.push_back(c);
  FBaseFont = UnicodeToUTF8(name);
  const bool bold = FFont.GetStyle().Contains(FontStyle::Bold), italic = FFont.GetStyle().Contains(FontStyle::Italic);
  if (!SameTextAscii(WithoutAt(FFont.GetName()), u"Symbol") && (bold || italic))
    FBaseFont += std::string(",") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
}

void TkwPDFFont::Measure() {
  const TkwTrueTypeHeadTable& head = *FHandler->GetHeadTable();
  // A head table with an em size outside 16 to 16384 is measured as if it had 1000 units. This
  // also keeps ToThousandths from dividing by zero. With 2048 units, an advance of 1024 becomes
  // 500.
  FUnitsPerEm = head.UnitsPerEm >= 16 && head.UnitsPerEm <= 16384 ? head.UnitsPerEm : 1000;
  const TkwTrueTypeHheaTable* hhea = FHandler->GetHheaTable();
  const TkwTrueTypeOS2Table* os2 = FHandler->GetOS2Table();
  const TkwTrueTypePostTable* post = FHandler->GetPostTable();
  const TkwTrueTypeCmapTable* cmap = FHandler->GetCmapTable();
  FHasUnicodeCmap = HasSubtable(cmap, 3, 1, 4) || HasSubtable(cmap, 3, 0, 4);
  // Symbolic means the cmap has a Microsoft symbol subtable and neither of the Microsoft Unicode
  // ones.
  const bool symbol = !HasSubtable(cmap, 3, 1, -1) && !HasSubtable(cmap, 3, 10, -1) && HasSubtable(cmap, 3, 0, -1);
  TkwPDFFontInfo& info = FFontInfo;
  info.FfiIsFixedPitch = post != nullptr && post->FixedPitch != 0;
  const bool italic = FFont.GetStyle().Contains(FontStyle::Italic) || (head.MacStyle & 2) != 0;
  const std::uint8_t family = FamilyBits(os2, info.FfiIsFixedPitch);
  // A sum of the descriptor's flag bits: 1 fixed pitch, 2 serif, 4 symbolic, 8 script, 32
  // nonsymbolic, 64 italic. Symbolic and nonsymbolic exclude each other. An upright proportional
  // serif text face gives 2 + 32 = 34, its italic 98.
  info.FfiFlags = (info.FfiIsFixedPitch ? 1 : 0) + ((family & 0x10) ? 2 : 0) + ((family & 0x40) ? 8 : 0) +
                  (symbol ? 4 : 32) + (italic ? 64 : 0);
  // The OS/2 values win unless both are zero. The OS/2 descent counts downwards as a positive
  // number and the hhea one is normally negative; taking the absolute value and negating it brings
  // both below zero.
  if (os2 != nullptr && (os2->WinAscent != 0 || os2->WinDescent != 0)) {
    info.FfiAscent = ToThousandths(os2->WinAscent);
    info.FfiDescent = -std::abs(ToThousandths(os2->WinDescent));
  } else if (hhea != nullptr) {
    info.FfiAscent = ToThousandths(hhea->Ascender);
    info.FfiDescent = -std::abs(ToThousandths(hhea->Descender));
  }
  info.FfiCapHeight = info.FfiAscent;
  // Index 0 of the widths is code 32. Codes from 128 up go through the ANSI code page first. A
  // character the face lacks gets the advance of glyph 0.
  for (int code = 32; code <= 255; ++code) {
    const char32_t ch = code < 128 ? char32_t(code) : char32_t(AnsiCharToWide(std::uint8_t(code)));
    info.FfiWidths[std::size_t(code - 32)] = GlyphAdvance(std::uint16_t(GlyphOfCharacter(ch)));
  }
  if (info.FfiIsFixedPitch) {
    // Index 0 is the blank, whose advance stands for the whole fixed pitch face.
    info.FfiMaxWidth = info.FfiWidths[0];
  } else if (hhea != nullptr) {
    info.FfiMaxWidth = ToThousandths(hhea->AdvanceWidthMax);
  }
  info.FfiAvgWidth = os2 != nullptr && os2->AvgCharWidth > 0 ? ToThousandths(os2->AvgCharWidth) : info.FfiMaxWidth;
  info.FfiFontWeight = os2 != nullptr && os2->WeightClass > 0 ? os2->WeightClass
                       : FFont.GetStyle().Contains(FontStyle::Bold) ? 700 : 400;
  // The initialiser follows the member order Left, Top, Right, Bottom, which is why YMax comes
  // before YMin.
  info.FfiFontBBox = {ToThousandths(head.XMin), ToThousandths(head.YMax), ToThousandths(head.XMax),
                      ToThousandths(head.YMin)};
  info.FfiStemV = 78;
  info.FfiItalicAngle = post != nullptr ? int(post->ItalicAngle) : 0;
  // Points per font unit at the font's size, whose sign is dropped. At size 12 with 2048 units, a
  // thickness of 150 units gives about 0.88 points.
  const double points = std::abs(FFont.GetSize()) / double(FUnitsPerEm);
  if (os2 != nullptr) {
    info.FfiStrikeoutSize = os2->StrikeoutSize * points;
    info.FfiStrikeoutPosition = os2->StrikeoutPosition * points;
  }
  if (post != nullptr) {
    info.FfiUnderscoreSize = post->UnderlineThickness * points;
    info.FfiUnderscorePosition = post->UnderlinePosition * points;
  }
}

int TkwPDFFont::GlyphAdvance(std::uint16_t glyph) const {
  if (FHandler == nullptr || FHandler->GetHmtxTable() == nullptr) return 0;
  const auto& metrics = FHandler->GetHmtxTable()->HMetrics;
  if (metrics.empty()) return 0;
  // The hmtx table may stop early when the remaining glyphs share one advance, so a glyph past its
  // end takes the last entry.
  const auto& metric = glyph < metrics.size() ? metrics[glyph] : metrics.back();
  return Round(ToThousandths(metric.AdvanceWidth));
}

// Characters above FFFF are looked up in the full Unicode subtable alone. Others try the BMP
// subtable first, then the symbol one by their low byte, so 41 and F041 both ask a symbol face for
// 41.
int TkwPDFFont::GlyphOfCharacter(char32_t ch) const {
  if (FHandler == nullptr || FHandler->GetCmapTable() == nullptr) return 0;
  const TkwTrueTypeCmapTable& cmap = *FHandler->GetCmapTable();
  if (ch > 0xFFFF) return cmap.GetGlyphID(ch, EncodingType::Microsoft_Unicode_Full);
  if (const int glyph = cmap.GetGlyphID(ch, EncodingType::Microsoft_Unicode_BMPonly)) return glyph;
  return ch <= 0xFF || (ch >= 0xF000 && ch <= 0xF0FF) ? cmap.GetGlyphID(ch & 0xFF, EncodingType::Microsoft_Symbol) : 0;
}

// The name is compared as given, with its @, and the size plays no part here.
bool TkwPDFFont::IsEqual(const Font& font) const {
  return FFont.GetName() == font.GetName() &&
         FFont.GetStyle().Contains(FontStyle::Bold) == font.GetStyle().Contains(FontStyle::Bold) &&
         FFont.GetStyle().Contains(FontStyle::Italic) == font.GetStyle().Contains(FontStyle::Italic);
}

bool TkwPDFFont::IsEqual(const Font& font, TkwFontEncoding encoding, bool isIdentityH) const {
  return IsEqual(font) && FFont.GetSize() == font.GetSize() && FFontEncoding == encoding &&
         FIsIdentityH == isIdentityH;
}

void TkwPDFFont::AddUsedCharacters(std::u16string_view text) {
  // Without a subset the whole program is embedded, so there is nothing to record.
  if (FFontInfo.FfiType != TkwFontType::ftTrueType || !FSubset) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Spaces too: a code whose glyph the subset lacks would show the missing glyph.
    const char16_t c = text[i];
    // insert reports whether the character is new; one seen before needs no second cmap lookup.
    if (!FIncludedCharCode.insert(c).second) continue;
    if (const int glyph = GlyphOfCharacter(c)) FUsedGlyphs.insert(std::uint16_t(glyph));
  }
}

void TkwPDFFont::AddUsedGlyphs(std::u16string_view text, const TkwGlyphInfoList& glyphs,
                               const std::vector<std::uint16_t>& logClust) {
  // Unlike AddUsedCharacters this records without a subset too, because the /W array and the
  // ToUnicode map are built from these lists.
  if (FFontInfo.FfiType != TkwFontType::ftTrueType) return;
  // The characters each glyph stands for: a cluster's first glyph all of the cluster's, the others none.
  // Without a cluster map that fits the text, glyph k stands for character k.
  std::vector<UnicodeString> texts(glyphs.size());
  // A ligature of "fi" has logClust 0, 0, so its one glyph collects both characters.
  if (logClust.size() == text.size()) {
    for (std::size_t p = 0; p < text.size(); ++p)
      if (logClust[p] < glyphs.size()) texts[logClust[p]].push_back(text[p]);
  } else {
    for (std::size_t k = 0; k < glyphs.size() && k < text.size(); ++k) texts[k] = UnicodeString(1, text[k]);
  }
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    const std::uint16_t id = glyphs[k].FID;
    // The missing glyph stands for whatever no face had: it maps to no character.
    if (id == 0) texts[k].clear();
    const auto known = std::find(FCID.begin(), FCID.end(), id);
    if (known != FCID.end()) {
      UnicodeString& recorded = FCharCode[std::size_t(known - FCID.begin())];
      // The first non-empty text stays. A glyph first seen inside a cluster, with no characters of
      // its own, can still gain some from a later run.
      if (recorded.empty()) recorded = texts[k];
      continue;
    }
    // FCID, FCharCode and FWidths are parallel lists: entry i of each describes the same glyph, so
    // they must grow together.
    FCID.push_back(id);
    FCharCode.push_back(texts[k]);
    FWidths.push_back(GlyphAdvance(id));
    FUsedGlyphs.insert(id);
  }
}

// The set is walked in ascending order, so the tag does not depend on the order in which the
// glyphs were used. It changes as soon as a glyph is added, and the font dictionaries and the
// descriptor must carry the same name, so ask for them after the last glyph.
std::string TkwPDFFont::GetSubsetTag() const {
  // FNV-1a over the face and the glyphs kept.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  const auto mix = [&](std::uint8_t byte) { hash = (hash ^ byte) * 0x100000001B3ull; };
  for (const char c : FFileName) mix(std::uint8_t(c));
  for (const char c : FBaseFont) mix(std::uint8_t(c));
  mix(std::uint8_t(FFaceIndex));
  for (const std::uint16_t glyph : FUsedGlyphs) {
    mix(std::uint8_t(glyph >> 8));
    mix(std::uint8_t(glyph));
  }
  // Six base 26 digits of the hash, lowest first; a remainder of 0 gives A and 25 gives Z.
  std::string tag(6, 'A');
  for (char& c : tag) {
    c = char('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

std::string TkwPDFFont::GetPDFFontName() const {
  return (FSubset ? GetSubsetTag() + "+" : std::string()) + EscapePDFName(FBaseFont);
}

std::string TkwPDFFont::GetType0FontDictionary(int fontNo, std::string_view unicodeObjRef,
                                               std::string_view desFontObjRef) const {
  std::string text = "/Type/Font/Subtype/Type0/Name/F" + std::to_string(fontNo) + "/BaseFont/" + GetPDFFontName();
  text += FIsIdentityH ? "/Encoding/Identity-H" : "/Encoding/Identity-V";
  text += "/ToUnicode " + std::string(unicodeObjRef) + "/DescendantFonts [" + std::string(desFontObjRef) + "]\r\n";
  return text;
}

// The registry and ordering go in as they come, directly after their keys, so the caller has to
// bring the string delimiters.
std::string TkwPDFFont::GetCIDFontDictionary(std::string_view fontDescriptorRef, std::string_view registry,
                                             std::string_view ordering, std::string_view cidToGidMapRef) const {
  std::string text = "/Type/Font/Subtype/CIDFontType2/BaseFont/" + GetPDFFontName() + "/FontDescriptor " +
                     std::string(fontDescriptorRef) + "/CIDSystemInfo<</Registry" + std::string(registry) +
                     "/Ordering" + std::string(ordering) + "/Supplement 0>>";
  if (!FFontInfo.FfiIsFixedPitch) {
    text += "/W [";
    // One group per glyph: glyph 36 with an advance of 667 is written as 36[667].
    for (std::size_t i = 0; i < FCID.size(); ++i)
      text += std::to_string(FCID[i]) + "[" + std::to_string(FWidths[i]) + "]";
    text += "]";
  }
  // A fixed pitch font gets no /W array, so /DW alone has to carry its advance. It comes from the
  // first recorded glyph, or from the maximum width if that is missing or zero.
  const int dw = FFontInfo.FfiIsFixedPitch && !FWidths.empty() && FWidths[0] != 0 ? FWidths[0]
                                                                                  : Round(FFontInfo.FfiMaxWidth);
  text += "/DW " + std::to_string(dw) + "/CIDToGIDMap" +
          (cidToGidMapRef.empty() ? std::string("/Identity") : " " + std::string(cidToGidMapRef));
  return text;
}

std::string TkwPDFFont::GetFontDescriptor(std::string_view fontFile2Obj, std::string_view cidSetObj) const {
  const TkwPDFFontInfo& info = FFontInfo;
  std::string text = "/Type/FontDescriptor/FontName/" + GetPDFFontName() + "/Flags " + std::to_string(info.FfiFlags);
  // A PDF rectangle runs from the lower left to the upper right corner, hence Bottom before Top.
  text += "/FontBBox [" + Number(info.FfiFontBBox.Left) + " " + Number(info.FfiFontBBox.Bottom) + " " +
          Number(info.FfiFontBBox.Right) + " " + Number(info.FfiFontBBox.Top) + "]";
  text += "/Ascent " + Number(info.FfiAscent) + "/Descent " + Number(info.FfiDescent) + "/CapHeight " +
          Number(info.FfiCapHeight);
  text += "/AvgWidth " + Number(info.FfiAvgWidth) + "/MaxWidth " + Number(info.FfiMaxWidth) + "/MissingWidth " +
          Number(info.FfiMaxWidth);
  text += "/StemV " + std::to_string(info.FfiStemV) + "/ItalicAngle " + std::to_string(info.FfiItalicAngle) +
          "/FontWeight " + std::to_string(info.FfiFontWeight);
  if (!fontFile2Obj.empty()) text += "/FontFile2 " + std::string(fontFile2Obj);
  if (!cidSetObj.empty()) text += "/CIDSet " + std::string(cidSetObj);
  return text + "\r\n";
}

std::string TkwPDFFont::GetCMap() const {
  if (FCID.empty()) return {};
  std::string text =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n/CIDSystemInfo\r\n"
      "<</Registry(Adobe)/Ordering(UCS)/Supplement 0>> def\r\n/CMapName /Adobe-Identity-UCS def\r\n"
      "/CMapType 2 def\r\n1 begincodespacerange\r\n<0000><FFFF>\r\nendcodespacerange\r\n";
  std::vector<std::size_t> mapped;
  // Glyphs without characters, such as glyph 0, are left out, and the block counts below cover the
  // mapped ones alone.
  for (std::size_t i = 0; i < FCID.size(); ++i)
    if (!FCharCode[i].empty()) mapped.push_back(i);
  // A bfchar block may hold at most 100 entries, so 250 mapped glyphs become blocks of 100, 100
  // and 50.
  for (std::size_t start = 0; start < mapped.size(); start += kMaxCMapBlock) {
    const std::size_t end = std::min(mapped.size(), start + kMaxCMapBlock);
    text += std::to_string(end - start) + " beginbfchar\r\n";
    for (std::size_t k = start; k < end; ++k) {
      const std::size_t i = mapped[k];
      text += "<" + Hex4(FCID[i]) + "><";
      // The text is written as UTF-16 units one after the other: a ligature of "fi" maps to
      // 00660069.
      for (const char16_t c : FCharCode[i]) text += Hex4(c);
      text += ">\r\n";
    }
    text += "endbfchar\r\n";
  }
  return text + "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend end";
}

void TkwPDFFont::GetCMap(MemoryStream& stream) const {
  const std::string text = GetCMap();
  stream.Write(text.data(), text.size());
}

std::vector<std::uint8_t> TkwPDFFont::GetFontFile2Subset() const {
  if (FFontInfo.FfiType != TkwFontType::ftTrueType || !FSubset) return FFontData;
  if (FFontEncoding == TkwFontEncoding::feWinAnsi && !FHasUnicodeCmap) return FFontData;
  std::vector<std::uint8_t> subset = SubsetFontProgram(FFontData, FUsedGlyphs);
  // An empty result or one no smaller than the face gives the whole program instead, which is
  // still valid for the used glyphs.
  if (subset.empty() || subset.size() >= FFontData.size()) return FFontData;
  return subset;
}

std::vector<std::uint8_t> TkwPDFFont::GetCompactFontFile2(std::vector<std::uint8_t>& cidToGidMap) const {
  cidToGidMap.clear();
  if (FFontInfo.FfiType != TkwFontType::ftTrueType || !FSubset || FUsedGlyphs.empty()) return {};
  // The characters of glyphs that show one character each.
  std::map<char16_t, std::uint16_t> characters;
  // Single units that are half of a surrogate pair are no characters and are left out. emplace
  // keeps the first glyph when two glyphs show the same character.
  for (std::size_t i = 0; i < FCID.size() && i < FCharCode.size(); ++i)
    if (FCharCode[i].size() == 1 && (FCharCode[i][0] < 0xD800 || FCharCode[i][0] > 0xDFFF))
      characters.emplace(FCharCode[i][0], FCID[i]);
  std::vector<std::uint16_t> order;
  std::vector<std::uint8_t> program = CompactFontProgram(FFontData, FUsedGlyphs, characters, order);
  if (program.empty() || order.empty()) return {};
  // Two bytes for each CID up to the largest used glyph, zeroed, so that a CID not kept leads to
  // glyph 0. A largest glyph of 300 gives 602 bytes.
  cidToGidMap.assign((std::size_t(*FUsedGlyphs.rbegin()) + 1) * 2, 0);
  // order lists the old glyph number for each new one. If new glyph 5 was glyph 300, bytes 600 and
  // 601 become 0 and 5.
  for (std::size_t glyph = 0; glyph < order.size(); ++glyph) {
    const std::size_t cid = order[glyph];
    // A glyph past the map's end cannot be one the text shows, as the map reaches the largest used
    // glyph.
    if (cid * 2 + 1 >= cidToGidMap.size()) continue;
    cidToGidMap[cid * 2] = std::uint8_t(glyph >> 8);
    cidToGidMap[cid * 2 + 1] = std::uint8_t(glyph);
  }
  return program;
}

std::vector<std::uint8_t> TkwPDFFont::GetCIDSet() const {
  const std::set<std::uint16_t> kept = CloseGlyphSet(FFontData, FUsedGlyphs);
  if (kept.empty()) return {};
  std::vector<std::uint8_t> bits(std::size_t(*kept.rbegin()) / 8 + 1, 0);
  // The high bit of a byte comes first: glyph 10 sets 0x20 in byte 1.
  for (const std::uint16_t glyph : kept) bits[glyph / 8] |= std::uint8_t(0x80 >> (glyph % 8));
  return bits;
}

}  // namespace kw::writer
