// Text of the screen device: glyph sources per PDF font (embedded programs through the font processor,
// installed faces for the rest) and the drawing of one glyph as a filled or stroked path.
#include "kwvPDFRenderingDevice.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "Fonts.h"
#include "PathGlyphSink.h"
#include "kwvPD8bitFont.h"
#include "kwvPDCIDFont.h"
#include "kwvPDCMapParser.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDFunction.h"
#include "kwvPDColorSpace.h"
#include "kwvPDEncoding.h"
#include "kwvPDFContentExtractor.h"
#include "kwvPDFont.h"
#include "kwvPDMatrix.h"
#include "kwvPDState.h"
#include "kwvUtils.h"

namespace kw {

namespace {

// Outlines are made once per glyph at this many pixels per em and scaled to each use.
constexpr unsigned kGlyphEm = 1000;
constexpr std::u16string_view kLastResortFamily = u"Arial Unicode MS";
// Bits of a font descriptor's /Flags.
constexpr std::uint32_t kDescriptorFixedPitch = 1, kDescriptorSerif = 2, kDescriptorScript = 8,
                        kDescriptorNonsymbolic = 32;

// The installed faces drawn for the standard fonts when no program is embedded: same metrics, same shapes.
struct TStandardFace {
  std::string_view StandardName;
  std::u16string_view Family;
  bool Bold;
  bool Italic;
};
constexpr TStandardFace kStandardFaces[] = {
    {"Helvetica", u"Nimbus Sans", false, false},
    {"Helvetica-Bold", u"Nimbus Sans", true, false},
    {"Helvetica-Oblique", u"Nimbus Sans", false, true},
    {"Helvetica-BoldOblique", u"Nimbus Sans", true, true},
    {"Times-Roman", u"Nimbus Roman", false, false},
    {"Times-Bold", u"Nimbus Roman", true, false},
    {"Times-Italic", u"Nimbus Roman", false, true},
    {"Times-BoldItalic", u"Nimbus Roman", true, true},
    {"Courier", u"Nimbus Mono PS", false, false},
    {"Courier-Bold", u"Nimbus Mono PS", true, false},
    {"Courier-Oblique", u"Nimbus Mono PS", false, true},
    {"Courier-BoldOblique", u"Nimbus Mono PS", true, true},
    // The alias names lead to the symbol faces and mark them as taking single-byte codes.
    {"Symbol", u"Symbol", false, false},
    {"ZapfDingbats", u"ZapfDingbats", false, false},
};

const TStandardFace* FindStandardFace(const TkwPDFont& font) {
  const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
  if (simple == nullptr || simple->GetStandardName().empty()) return nullptr;
  for (const TStandardFace& face : kStandardFaces)
    if (face.StandardName == simple->GetStandardName()) return &face;
  return nullptr;
}

// Font names are bytes; each becomes the character of that value.
UnicodeString Widen(std::string_view name) {
  UnicodeString result(name.size(), u'\0');
  std::transform(name.begin(), name.end(), result.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
  return result;
}

void EraseFirst(UnicodeString& text, std::u16string_view part) {
  if (const std::size_t at = text.find(part); at != UnicodeString::npos) text.erase(at, part.size());
}

// Removes the first occurrence of part in any case; true when text held it as written.
bool TakeStyleWord(UnicodeString& text, std::u16string_view part) {
  const bool found = text.find(part) != UnicodeString::npos;
  if (!found) return false;
  const UnicodeString lower = LowerCaseAscii(text);
  if (const std::size_t at = lower.find(LowerCaseAscii(part)); at != UnicodeString::npos) text.erase(at, part.size());
  return true;
}

// The font descriptor of a simple font, or of a composite font's descendant.
TkwPDDictionary* DescriptorOf(const TkwPDFont& font) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(font.GetBaseObject());
  if (dict == nullptr) return nullptr;
  if (auto* kids = dynamic_cast<TkwPDArray*>(dict->LookUp("DescendantFonts")))
    dict = dynamic_cast<TkwPDDictionary*>(kids->Get(0));
  return dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("FontDescriptor")) : nullptr;
}

bool IsType1Kind(TkwPDFontType type) noexcept {
  return type == TkwPDFontType::Type1 || type == TkwPDFontType::Type1C || type == TkwPDFontType::Type1COT;
}

TPointF PointAt(const TkwPointsList& points, std::size_t i) noexcept {
  return {static_cast<float>(points[i]), static_cast<float>(points[i + 1])};
}

// Whether glyphs are filled with a pattern. A pattern left behind by a later colour of another space is not
// the fill any more.
bool IsPatternFill(const TkwPDState& state) {
  const TkwPDColorSpace* space = state.GetFillColorSpace();
  return space != nullptr && space->GetMode() == TkwColorSpaceMode::csPattern;
}

// The glyph name of a simple font's code: a symbolic TrueType font's /Differences name its glyphs too.
const AnsiString& CodeName(const TkwPD8bitFont& font, std::size_t code) {
  if (const TkwEncodingArray* differences = font.GetUnappliedDifferences())
    if (!(*differences)[code].empty()) return (*differences)[code];
  return font.GetEncoding()[code];
}

// The glyph index of each byte of a simple font with an embedded TrueType program. The character map is
// chosen by the font's encoding and flags: a Macintosh Roman map reached through the glyph names for a
// MacRomanEncoding, a Unicode map reached through the glyph names for other non-symbolic fonts with an
// encoding, a symbol map (codes at U+F000 and up) or a Macintosh map taking the codes themselves for the
// rest. Codes that map find nothing go by their glyph names through the program's own name table.
std::vector<int> TrueTypeCodeGlyphs(TkwFontProcessor& processor, const TkwPD8bitFont& font) {
  const std::vector<std::pair<int, int>> ids = processor.GetCharMapIds();
  int msUnicode = -1;
  int otherUnicode = -1;
  int msSymbol = -1;
  int macRoman = -1;
  for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
    const auto [platform, encoding] = ids[static_cast<std::size_t>(i)];
    if (platform == 3 && (encoding == 1 || encoding == 10) && msUnicode < 0) msUnicode = i;
    else if (platform == 0 && otherUnicode < 0) otherUnicode = i;
    else if (platform == 3 && encoding == 0 && msSymbol < 0) msSymbol = i;
    else if (platform == 1 && encoding == 0 && macRoman < 0) macRoman = i;
  }
  const int unicode = msUnicode >= 0 ? msUnicode : otherUnicode;
  const bool symbolic = font.IsSymbolic();
  const bool hasEncoding = font.GetHasEncoding() || font.GetUnappliedDifferences() != nullptr;
  enum class TUse { Code, MacRoman, Unicode } use = TUse::Code;
  int map = -1;
  if (hasEncoding) {
    if (font.IsMacRomanEnc() && macRoman >= 0) map = macRoman, use = TUse::MacRoman;
    else if (!symbolic && unicode >= 0) map = unicode, use = TUse::Unicode;
    else if (symbolic && msSymbol >= 0) map = msSymbol;
    else if (symbolic && macRoman >= 0) map = macRoman;
    else if (macRoman >= 0) map = macRoman, use = TUse::MacRoman;
  } else if (msSymbol >= 0) {
    map = msSymbol;
  } else if (macRoman >= 0) {
    map = macRoman;
  }
  if (map < 0 && !ids.empty()) map = unicode >= 0 ? unicode : 0;
  const bool symbolMap = map >= 0 && ids[static_cast<std::size_t>(map)] == std::pair<int, int>{3, 0};

  const auto unicodeOf = [&](std::size_t code, const AnsiString& name) -> std::uint32_t {
    if (!name.empty())
      if (const std::uint16_t value = GlyphNameToUnicode(name, false); value != 0) return value;
    if (font.GetToUnicode() != nullptr)
      if (const int value = font.GetToUnicode()->MapCode(static_cast<std::uint32_t>(code)); value > 0)
        return static_cast<std::uint32_t>(value);
    return 0;
  };
  std::vector<int> glyphs(256, 0);
  const TkwEncodingArray& macRomanNames = MacRomanEncoding();
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    const AnsiString& name = CodeName(font, code);
    unsigned glyph = 0;
    if (map >= 0) {
      switch (use) {
        case TUse::MacRoman:
          if (const auto at = std::find(macRomanNames.begin(), macRomanNames.end(), name);
              !name.empty() && at != macRomanNames.end())
            glyph = processor.GetCharMapGlyph(map, static_cast<std::uint32_t>(at - macRomanNames.begin()));
          break;
        case TUse::Unicode:
          if (const std::uint32_t value = unicodeOf(code, name); value != 0)
            glyph = processor.GetCharMapGlyph(map, value);
          break;
        case TUse::Code:
          glyph = processor.GetCharMapGlyph(map, static_cast<std::uint32_t>(code));
          // Symbol maps file the single-byte codes in the private-use area.
          for (std::uint32_t page = 0xF000; glyph == 0 && symbolMap && page <= 0xF200; page += 0x100)
            glyph = processor.GetCharMapGlyph(map, page + static_cast<std::uint32_t>(code));
          break;
      }
    }
    if (glyph == 0 && !name.empty()) glyph = processor.GetNameGlyph(name);
    // A symbolic font whose program has only a Unicode map: the glyph the name stands for.
    if (glyph == 0 && use == TUse::Code && unicode >= 0 && unicode != map)
      if (const std::uint32_t value = unicodeOf(code, name); value != 0) glyph = processor.GetCharMapGlyph(unicode, value);
    glyphs[code] = static_cast<int>(glyph);
  }
  return glyphs;
}

// The maps of a Type 1 or CFF program: its own encoding (FreeType's Adobe platform) and the Unicode map made
// from its glyph names. A program of another kind under a Type 1 font has neither.
void FindPostScriptMaps(TkwFontProcessor& processor, int& encodingMap, int& nameMap) {
  constexpr int kAdobePlatform = 7;
  const std::vector<std::pair<int, int>> ids = processor.GetCharMapIds();
  for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
    const auto [platform, encoding] = ids[static_cast<std::size_t>(i)];
    if (platform == kAdobePlatform && encodingMap < 0) encodingMap = i;
    else if (platform == 3 && encoding == 1 && nameMap < 0) nameMap = i;
  }
  if (encodingMap < 0) nameMap = -1;
}

// The glyph index of a byte of a simple font over a Type 1 or CFF program: by the name the font's encoding
// gives the byte, by the character that name stands for among the program's names, else through the
// program's own encoding. A byte none of them reach, or named ".notdef", is the missing glyph, whatever
// the map made from the glyph names would read the byte as; tests/data/pdf/writer_glyphs/type1-standard.pdf.
unsigned PostScriptByteGlyph(TkwFontProcessor& processor, int encodingMap, int nameMap, const AnsiString& charName,
                             std::uint8_t byte) {
  if (charName == ".notdef") return 0;
  unsigned index = 0;
  if (!charName.empty()) {
    index = processor.GetNameGlyph(charName);
    if (index == 0 && nameMap >= 0)
      if (const std::uint16_t unicode = GlyphNameToUnicode(charName, false); unicode != 0)
        index = processor.GetCharMapGlyph(nameMap, unicode);
  }
  if (index == 0) index = processor.GetCharMapGlyph(encodingMap, byte);
  return index;
}

// Whether a simple font's widths are a fixed-pitch face's: it has a narrow letter and a wide one, and every
// glyph it gives a width is as wide. Writers often leave the descriptor's fixed-pitch flag unset.
bool HasFixedPitchWidths(const TkwPDFont& font) {
  const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
  if (simple == nullptr) return false;
  static const std::string_view kNarrow[] = {"i", "l", "I", "j", "period", "comma", "exclam", "colon"};
  static const std::string_view kWide[] = {"m", "M", "W", "w", "at"};
  const auto named = [](const AnsiString& name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), std::string_view(name)) != names.end();
  };
  double pitch = 0;
  bool narrow = false, wide = false;
  for (std::size_t code = 0; code < 256; ++code) {
    const double width = simple->GetWidth(static_cast<std::uint32_t>(code));
    if (!(width > 0)) continue;
    if (pitch > 0 && std::abs(width - pitch) > pitch * 1e-3) return false;
    pitch = width;
    const AnsiString& name = CodeName(*simple, code);
    narrow = narrow || named(name, kNarrow);
    wide = wide || named(name, kWide);
  }
  return narrow && wide;
}

}  // namespace

std::uint32_t TkwPDImageDevice::EncodingTypeOf(const TkwPDFont& font) {
  const AnsiString& encoding = font.GetEncodingName();
  if (font.GetFontType() == TkwPDFontType::TrueType) {
    if (font.IsSymbolic()) return 0;
    if (encoding == "WinAnsiEncoding") return kEncodingUnicode;
    if (encoding == "MacRomanEncoding") return kEncodingAppleRoman;
    if (encoding == "CustomEncoding" && font.GetBaseEncoding() == "WinAnsiEncoding") return kEncodingUnicode;
    return kEncodingAppleRoman;
  }
  if (encoding == "MacRomanEncoding") return kEncodingAppleRoman;
  return 0;
}

UnicodeString TkwPDImageDevice::InstalledFamily(const TkwPDFont& font, const TkwFontMap& map, bool& bold,
                                                bool& italic) {
  bold = italic = false;
  // The descriptor's weight and angle ask for bold and italic whatever the name says.
  bool heavy = false;
  bool slanted = false;
  if (TkwPDDictionary* descriptor = DescriptorOf(font)) {
    heavy = PDNumberValue(descriptor->LookUp("FontWeight")) >= 600;
    slanted = PDNumberValue(descriptor->LookUp("ItalicAngle")) != 0;
  }
  UnicodeString name = Widen(font.GetName().empty() ? font.GetEmbeddedFontName() : font.GetName());
  if (const int index = map.IndexOfName(name); index >= 0) {
    bold = heavy;
    italic = slanted;
    return map.GetValue(index);
  }
  std::erase_if(name, [](char16_t c) { return c == u' ' || c == u',' || c == u'+' || c == u'-'; });
  EraseFirst(name, u"PS");
  EraseFirst(name, u"MT");
  bold = TakeStyleWord(name, u"Bold") || font.IsBold();
  italic = TakeStyleWord(name, u"Italic") || font.IsItalic();
  // Heavier weights than bold, and demi-bold, are drawn bold; obliques as italics.
  for (const std::u16string_view word : {u"Black", u"Heavy", u"Demi", u"Semibold"})
    if (TakeStyleWord(name, word)) bold = true;
  if (TakeStyleWord(name, u"Oblique")) italic = true;
  bold = bold || heavy;
  italic = italic || slanted;
  if (const int index = map.IndexOfName(name); index >= 0) return map.GetValue(index);
  return UnicodeString(kLastResortFamily);
}

void TkwPDImageDevice::ResetTextFonts() noexcept {
  FTextPrograms.clear();
  FEncodingReachesGlyphs.clear();
  FLettersDrawnOtherwise.clear();
  FTextClip.Reset();
  FTextClipPending = false;
  FTextFonts.clear();
  FTextFont = nullptr;
  FTextFontNameOf = nullptr;
  FTextFontKey = nullptr;
}

void TkwPDImageDevice::EndTextObject(TkwPDState& state) {
  TkwPDExportDevice::EndTextObject(state);
  const bool pending = FTextClipPending;
  FTextClipPending = false;
  Path clip(FillMode::Winding);
  std::swap(clip, FTextClip);
  // Clipping text that showed no outline leaves the clip as it was.
  if (!pending || FGraphics == nullptr || clip.GetPointCount() == 0) return;
  const Matrix world = FGraphics->GetTransform();
  FGraphics->SetTransform(Matrix());
  FGraphics->SetClip(clip, CombineMode::Intersect);
  FGraphics->SetTransform(world);
}

void TkwPDImageDevice::BeginType3Glyph(TkwPDState& state) {
  int mode = static_cast<int>(state.GetRender());
  if (mode < 0 || mode > 7) mode = 0;
  if (mode >= 4) FTextClipPending = true;
  FType3Modes.push_back(mode);
}

void TkwPDImageDevice::EndType3Glyph(TkwPDState& /*state*/) {
  if (!FType3Modes.empty()) FType3Modes.pop_back();
}

bool TkwPDImageDevice::Type3GlyphPaints(const Path* path) {
  if (FType3Modes.empty()) return true;
  const int mode = FType3Modes.back();
  if (mode >= 4 && path != nullptr && FGraphics != nullptr) {
    Path outline = *path;
    outline.Transform(FGraphics->GetTransform());
    FTextClip.AddPath(outline, false);
  }
  return mode % 4 != 3;
}

std::unique_ptr<TkwPDImageDevice::TTextFont> TkwPDImageDevice::MakeTextFont(TkwPDFont& font) {
  auto source = std::make_unique<TTextFont>();
  if (font.GetFontType() == TkwPDFontType::Type3) return source;  // drawn by its glyph procedures
  if (Stream* program = font.GetEmbeddedFontStream()) {
    std::uint8_t error = 0;
    auto processor = std::make_unique<TkwFontProcessor>(*program, static_cast<int>(kGlyphEm), 72, 72, error);
    if (error == 0) {
      processor->SetEncodingType(EncodingTypeOf(font));
      // A program FreeType cannot open falls back to an installed face, as one that is not embedded.
      TkwGlyphOutline probe;
      const std::uint8_t opened =
          processor->DecomposeOutlineGlyph(TGlyphType::GlyphIndex, 0, {}, kGlyphEm, probe);
      if (opened == 0 || opened == kFontProcessorNotOutline) {
        const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
        if (simple != nullptr && font.GetFontType() == TkwPDFontType::TrueType &&
            !processor->GetCharMapIds().empty())
          source->GlyphOfCode = TrueTypeCodeGlyphs(*processor, *simple);
        else if (font.IsCIDFont() && font.GetFontType() != TkwPDFontType::CIDType2 &&
                 font.GetFontType() != TkwPDFontType::CIDType2OT)
          source->GlyphOfCode = processor->GetCIDToGlyphMap();
        else if (simple != nullptr && (font.GetFontType() == TkwPDFontType::Type1 ||
                                       font.GetFontType() == TkwPDFontType::Type1C))
          FindPostScriptMaps(*processor, source->ProgramEncodingMap, source->GlyphNameMap);
        source->Processor = std::move(processor);
        return source;
      }
    }
  }
  UnicodeString family;
  bool bold = false;
  bool italic = false;
  if (const TStandardFace* standard = FindStandardFace(font); standard != nullptr &&
                                                               Fonts::IsFamilyAvailable(standard->Family)) {
    family = UnicodeString(standard->Family);
    bold = standard->Bold;
    italic = standard->Italic;
    source->DingbatNames = standard->StandardName == "ZapfDingbats";
  } else {
    family = InstalledFamily(font, FFontList != nullptr ? *FFontList : GetInstalledFontMap(), bold, italic);
  }
  // A face standing in for a font that gives its widths takes them: each glyph is scaled to its advance.
  if (auto* dict = dynamic_cast<TkwPDDictionary*>(font.GetBaseObject());
      dict != nullptr && !font.IsCIDFont() && dynamic_cast<TkwPDArray*>(dict->LookUp("Widths")) != nullptr)
    source->StretchToWidths = true;
  FontStyles style;
  if (bold) style.Include(FontStyle::Bold);
  if (italic) style.Include(FontStyle::Italic);
  try {
    source->Face = Fonts::GetFace(family, style, -static_cast<int>(kGlyphEm));
    source->EmSize = source->Face->GetEmHeight() > 0 ? source->Face->GetEmHeight() : kGlyphEm;
    source->SymbolicFace = source->Face->IsSymbolFont();
  } catch (const EFontError&) {
    source->Face.reset();  // no font at all: the text is not drawn
  }
  return source;
}

void TkwPDImageDevice::UpdateFont(TkwPDState& state) {
  TkwPDFont* font = state.GetFont();
  if (font == nullptr) return;
  std::unique_ptr<TTextFont>& source = FTextFonts[font];
  if (source == nullptr) source = MakeTextFont(*font);
  FTextFont = source.get();
  FTextFontKey = font;
}

const Path* TkwPDImageDevice::TextGlyph(TTextFont& source, const TkwPDFont& font, std::uint16_t code,
                                        const AnsiString& charName) {
  // A simple TrueType font's glyphs are chosen by the byte shown, whatever character it stands for.
  const bool byByte = !source.GlyphOfCode.empty() && !font.IsCIDFont();
  if (byByte) code = static_cast<std::uint16_t>(GetCharCode() & 0xFF);
  std::string key = byByte ? AnsiString() : charName;
  // Stretched glyphs differ by the width of the byte shown; a PostScript program's by its encoding.
  const std::uint8_t byte = static_cast<std::uint8_t>(GetCharCode() & 0xFF);
  const bool byProgramEncoding = source.ProgramEncodingMap >= 0 && !font.IsCIDFont();
  if (source.StretchToWidths || byProgramEncoding) key += static_cast<char>(byte);
  key += '\0';
  key += static_cast<char>(code >> 8);
  key += static_cast<char>(code & 0xFF);
  const auto cached = source.Glyphs.find(key);
  if (cached != source.Glyphs.end()) return cached->second.GetPointCount() > 0 ? &cached->second : nullptr;

  FCurrentPath = Path(FillMode::Winding);
  if (source.Processor != nullptr) {
    TkwFontProcessor& processor = *source.Processor;
    TkwGlyphOutline glyph;
    std::uint8_t result = kFontProcessorNoGlyph;
    const TkwPDFontType type = font.GetFontType();
    if (font.IsCIDFont()) {
      std::uint32_t index = code;
      if (!source.GlyphOfCode.empty())
        index = code < source.GlyphOfCode.size() ? static_cast<std::uint32_t>(source.GlyphOfCode[code]) : 0;
      result = processor.DecomposeOutlineGlyph(TGlyphType::GlyphIndex, index, {}, kGlyphEm, glyph);
    } else if (byByte) {
      result = processor.DecomposeOutlineGlyph(TGlyphType::GlyphIndex,
                                               static_cast<std::uint32_t>(source.GlyphOfCode[code]), {}, kGlyphEm,
                                               glyph);
    } else if (byProgramEncoding) {
      const unsigned index =
          PostScriptByteGlyph(processor, source.ProgramEncodingMap, source.GlyphNameMap, charName, byte);
      if (index != 0) result = processor.DecomposeOutlineGlyph(TGlyphType::GlyphIndex, index, {}, kGlyphEm, glyph);
    } else {
      const auto byCode = [&](std::uint32_t value) {
        return processor.DecomposeOutlineGlyph(TGlyphType::CharCode, value, {}, kGlyphEm, glyph);
      };
      if (!charName.empty() && IsType1Kind(type))
        result = processor.DecomposeOutlineGlyph(TGlyphType::GlyphName, 0, charName, kGlyphEm, glyph);
      if (result == kFontProcessorNoGlyph) result = byCode(code);
      // Symbol programs file their single-byte codes in the private-use page.
      if (result == kFontProcessorNoGlyph && code < 0x100) result = byCode(code + 0xF000u);
      // Then any character map of the program, and last the glyph's name.
      if (result == kFontProcessorNoGlyph && processor.GetEncodingType() != 0) {
        const std::uint32_t encoding = processor.GetEncodingType();
        processor.SetEncodingType(0);
        result = byCode(code);
        processor.SetEncodingType(encoding);
      }
      if (result == kFontProcessorNoGlyph && !charName.empty() && !IsType1Kind(type))
        result = processor.DecomposeOutlineGlyph(TGlyphType::GlyphName, 0, charName, kGlyphEm, glyph);
    }
    if (result == 0) AddGlyphOutline(glyph.Points, glyph.EvenOdd);
  } else if (source.Face != nullptr) {
    // Symbol faces file their glyphs under the codes of the font's own encoding, the others under the
    // character the glyph name stands for.
    char16_t unit = code;
    if (source.SymbolicFace) {
      if (source.DingbatNames && !charName.empty()) {
        const TkwEncodingArray& dingbats = ZapfDingbatsEncoding();
        const auto at = std::find(dingbats.begin(), dingbats.end(), charName);
        if (at != dingbats.end()) unit = static_cast<char16_t>(at - dingbats.begin());
      }
    } else if (!charName.empty()) {
      if (const std::uint16_t unicode = GlyphNameToUnicode(charName, false); unicode != 0) unit = unicode;
    }
    // 0xFFFF stands for a code nothing maps to Unicode.
    if (unit != 0xFFFF) {
      PathGlyphSink sink(FCurrentPath);
      source.Face->DecomposeText(std::u16string_view(&unit, 1), {0, 0}, sink);
      const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
      const int advance = source.StretchToWidths ? source.Face->GetCharWidth(unit) : 0;
      const double width = simple != nullptr ? simple->GetWidth(byte) * source.EmSize : 0;
      if (advance > 0 && width > 0 && FCurrentPath.GetPointCount() > 0)
        FCurrentPath.Transform(Matrix(width / advance, 0, 0, 1, 0, 0));
    }
  }
  const Path& made = source.Glyphs.emplace(std::move(key), std::move(FCurrentPath)).first->second;
  FCurrentPath = Path();
  return made.GetPointCount() > 0 ? &made : nullptr;
}

std::pair<double, double> TkwPDImageDevice::VerticalOrigin(TTextFont& source, const TkwPDFont& font,
                                                           std::uint16_t code) {
  const auto* composite = dynamic_cast<const TkwPDCIDFont*>(&font);
  if (composite == nullptr) return {0, 0};
  const auto cached = source.VerticalOrigins.find(code);
  if (cached != source.VerticalOrigins.end()) return cached->second;
  std::uint32_t cid = code;
  // A CIDToGIDMap turned the CID into a glyph index; the metrics are the CID's.
  if (const std::vector<int>* toGlyph = composite->GetCIDToGID();
      toGlyph != nullptr && font.GetFontType() == TkwPDFontType::CIDType2) {
    if (source.CIDOfGlyph.empty()) {
      source.CIDOfGlyph.assign(65536, -1);
      for (std::size_t c = toGlyph->size(); c-- > 0;) {
        const int glyph = (*toGlyph)[c];
        if (glyph >= 0 && glyph < 65536) source.CIDOfGlyph[static_cast<std::size_t>(glyph)] = static_cast<int>(c);
      }
    }
    cid = source.CIDOfGlyph[code] >= 0 ? static_cast<std::uint32_t>(source.CIDOfGlyph[code]) : code;
  }
  // The first entry holding the CID wins, as in the font's own look-ups.
  const TCIDWidths& widths = composite->GetWidths();
  double width = widths.DefWidth;
  for (const TCIDWidthExcep& entry : widths.Exceps) {
    if (cid >= entry.First && cid <= entry.Last) {
      width = entry.Width;
      break;
    }
  }
  std::pair<double, double> origin{width / 2, widths.DefVY};
  for (const TCIDWidthExcepV& entry : widths.ExcepsV) {
    if (cid >= entry.First && cid <= entry.Last) {
      origin = {entry.Vx, entry.Vy};
      break;
    }
  }
  source.VerticalOrigins.emplace(code, origin);
  return origin;
}

void TkwPDImageDevice::AddGlyphOutline(const TkwPointsList& points, bool evenOdd) {
  PathGlyphSink sink(FCurrentPath);
  bool started = false;
  std::size_t i = 0;
  while (i < points.size()) {
    const double command = points[i];
    const std::size_t pairs = command == kPointsConicTo ? 2 : command == kPointsCubicTo ? 3 : 1;
    if (i + 1 + 2 * pairs > points.size()) break;
    if (command == kPointsMoveTo) {
      if (started) sink.Close();
      sink.MoveTo(PointAt(points, i + 1));
      started = true;
    } else if (command == kPointsLineTo) {
      sink.LineTo(PointAt(points, i + 1));
    } else if (command == kPointsConicTo) {
      sink.QuadTo(PointAt(points, i + 1), PointAt(points, i + 3));
    } else if (command == kPointsCubicTo) {
      sink.CubicTo(PointAt(points, i + 1), PointAt(points, i + 3), PointAt(points, i + 5));
    } else {
      break;
    }
    i += 1 + 2 * pairs;
  }
  if (started) sink.Close();
  // Glyphs fill by the nonzero rule unless the program asks for even-odd.
  FCurrentPath.SetFillMode(evenOdd ? FillMode::Alternate : FillMode::Winding);
}

bool TkwPDImageDevice::PlaceGlyph(TkwPDState& state, double x, double y, std::uint16_t code,
                                  const AnsiString& charName, const Path*& glyph, Matrix& place, bool blank) {
  if (state.GetFont() == nullptr) return false;
  const double size = state.GetFontSize();
  if (size == 0 || !std::isfinite(size)) return false;
  // A nested content stream may have shown another font since the last font change reached this device.
  if (FTextFontKey != state.GetFont()) UpdateFont(state);
  if (FTextFont == nullptr) return false;
  static const Path kNoOutline;
  glyph = TextGlyph(*FTextFont, *state.GetFont(), code, charName);
  if (glyph == nullptr && blank) glyph = &kNoOutline;
  if (glyph == nullptr) return false;

  // Glyph pixels (y down) to user space (y down): scaled to the font size and the horizontal scaling,
  // placed at the text position raised by the rise, then through the text matrix.
  const TkwPDMatrix& tm = state.GetTextMatrix();
  const double sx = size * state.GetHorizScaling() / FTextFont->EmSize;
  const double sy = size / FTextFont->EmSize;
  // Vertical glyphs hang from the text position by their position vector. The outline is moved so that the
  // placement's origin is on the column's axis, at the text position of a glyph hanging by the usual 0.88 em:
  // a writer whose font keeps the default vertical metrics puts the glyph where it is drawn here.
  if (state.GetFont()->WritingMode() == TkwWritingMode::wmVertical && glyph->GetPointCount() > 0) {
    constexpr double kUsualHang = 0.88;
    const auto [vx, vy] = VerticalOrigin(*FTextFont, *state.GetFont(), code);
    y -= (vy - kUsualHang) * size;
    auto [hung, added] = FTextFont->HungGlyphs.try_emplace(glyph);
    if (added) {
      hung->second = *glyph;
      hung->second.Transform(Matrix(1, 0, 0, 1, -vx * FTextFont->EmSize, kUsualHang * FTextFont->EmSize));
    }
    glyph = &hung->second;
  }
  const double ty = y + state.GetRise();
  place = Matrix(tm.GetM11() * sx, -tm.GetM12() * sx, -tm.GetM21() * sy, tm.GetM22() * sy,
                 tm.GetM11() * x + tm.GetM21() * ty + tm.GetDx(), -(tm.GetM12() * x + tm.GetM22() * ty + tm.GetDy()));
  // A glyph placed beyond the numbers is left out. The corners of the outline's bounds are as far out as
  // any of its points goes.
  const TRectF bounds = glyph->GetBounds();
  for (const TPointF corner : {TPointF{bounds.Left, bounds.Top}, TPointF{bounds.Right, bounds.Top},
                               TPointF{bounds.Left, bounds.Bottom}, TPointF{bounds.Right, bounds.Bottom}}) {
    const TPointF p = place.TransformPoint(corner);
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  }
  return true;
}

bool TkwPDImageDevice::GlyphPath(TkwPDState& state, double x, double y, std::uint16_t code,
                                 const AnsiString& charName, Path& path) {
  const Path* glyph = nullptr;
  Matrix place;
  if (!PlaceGlyph(state, x, y, code, charName, glyph, place)) return false;
  path = *glyph;
  path.Transform(place);
  return true;
}

// A glyph is handed over with the characters it stands for, as text extraction reads them, so that a target
// that keeps text keeps it; the advance (down the column for vertical writing) goes into the outline's space. A glyph
// whose characters are unknown (a code no map and no program names) is handed over as its outline only.
void TkwPDImageDevice::FillTextGlyph(TkwPDState& state, const Brush& brush, const Path& glyph, const Matrix& place,
                                     double dx, double dy, std::uint16_t code, const AnsiString& charName) {
  TkwPDFont& font = *state.GetFont();
  const bool seen = AlphaOf(brush.GetColor()) != 0;
  const double scale = state.GetFontSize() * state.GetHorizScaling() / FTextFont->EmSize;
  // A vertical glyph advances down its column by the font's vertical displacement.
  const bool vertical = font.WritingMode() == TkwWritingMode::wmVertical;
  const double step = vertical ? -dy * FTextFont->EmSize / state.GetFontSize() : dx / scale;
  if (scale == 0 || !std::isfinite(step)) {
    if (seen) FGraphics->FillGlyph(brush, glyph, place);
    return;
  }
  // A byte that neither a simple Type 1 or CFF font nor its program defines is the missing glyph: it shows
  // nothing and, unless /ToUnicode gives it characters, reads as nothing.
  if (FTextFont->ProgramEncodingMap >= 0 && !font.IsCIDFont() && glyph.GetPointCount() == 0 &&
      !ToUnicodeMapsShownCode(font) &&
      PostScriptByteGlyph(*FTextFont->Processor, FTextFont->ProgramEncodingMap, FTextFont->GlyphNameMap, charName,
                          static_cast<std::uint8_t>(GetCharCode() & 0xFF)) == 0)
    return;
  UnicodeString text = TkwPDFContentExtractor::ProgramTextOf(font, GetCharCode(), GetCharCodeLength(), code,
                                                             charName, FTextPrograms);
  const bool programNamed = !text.empty();
  if (text.empty()) text = TkwPDFContentExtractor::TextOf(font, GetCharCode(), GetCharCodeLength(), code, charName);
  // Down a column only ideographs, kana, Hangul and full-width forms, which a writer sets upright, go as text.
  const auto upright = [](char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
  };
  if (text.find(u'\uFFFD') != UnicodeString::npos || (vertical && !std::all_of(text.begin(), text.end(), upright))) {
    if (seen) FGraphics->FillGlyph(brush, glyph, place);
    return;
  }
  if (FTextFontNameOf != &font) {
    // The font's own name, which tells a writer the face to put in its place; a subset's tag ("ABCDEF+")
    // is no part of it.
    std::string_view name = !font.GetName().empty()             ? std::string_view(font.GetName())
                            : !font.GetEmbeddedFontName().empty() ? std::string_view(font.GetEmbeddedFontName())
                                                                  : std::string_view(font.GetBaseFont());
    if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
    FTextFontName = UTF8ToUnicode(name);
    FTextFontNameOf = &font;
    // And what its descriptor tells of the face where the name may not: weight, slant, kind. Where the
    // descriptor tells no weight, or no slant (an angle of 0 is what writers put when they know none), the
    // embedded program's own does.
    using TFaceKind = TkwFontProcessor::TFaceKind;
    const TkwFontProcessor::TFaceTraits program =
        FTextFont->Processor ? FTextFont->Processor->GetFaceTraits() : TkwFontProcessor::TFaceTraits{};
    FTextFontBold = font.IsBold();
    FTextFontItalic = font.IsItalic() || program.Italic;
    FTextFontPitchAndFamily = 0;
    TkwPDDictionary* descriptor = DescriptorOf(font);
    if (TkwPDBaseObject* weight = descriptor != nullptr ? descriptor->LookUp("FontWeight") : nullptr)
      FTextFontBold = FTextFontBold || PDNumberValue(weight) >= 600;
    else
      FTextFontBold = FTextFontBold || program.Bold;
    if (descriptor != nullptr) {
      FTextFontItalic = FTextFontItalic || PDNumberValue(descriptor->LookUp("ItalicAngle")) != 0;
      const auto flags = static_cast<std::uint32_t>(PDNumberValue(descriptor->LookUp("Flags")));
      constexpr std::uint8_t kVariablePitch = 2;
      if ((flags & kDescriptorFixedPitch) || HasFixedPitchWidths(font))
        FTextFontPitchAndFamily = TMPF_FIXED_PITCH | FF_MODERN;
      else if (flags & kDescriptorScript)
        FTextFontPitchAndFamily = kVariablePitch | FF_SCRIPT;
      else if (flags & kDescriptorSerif)
        FTextFontPitchAndFamily = kVariablePitch | FF_ROMAN;
      else if (program.Kind != TFaceKind::Unknown)
        // Where the flags tell no kind, the embedded program's own does.
        FTextFontPitchAndFamily = program.Kind == TFaceKind::FixedPitch ? TMPF_FIXED_PITCH | FF_MODERN
                                  : program.Kind == TFaceKind::Serif    ? kVariablePitch | FF_ROMAN
                                  : program.Kind == TFaceKind::Script   ? kVariablePitch | FF_SCRIPT
                                                                        : kVariablePitch | FF_SWISS;
      else if (flags & kDescriptorNonsymbolic)
        FTextFontPitchAndFamily = kVariablePitch | FF_SWISS;
    }
  }
  // A glyph whose characters are not certain, or that no installed face could show in its weight, keeps its
  // outline; its characters go along unseen. A face that is not bold would write a bold source regular;
  // tests/data/pdf/writer_glyphs/bold-uncovered.pdf.
  bool shape = !GlyphCharactersCertain(font, charName, programNamed) || !InstalledFacesHave(text) ||
               (FTextFontBold && !InstalledFacesHave(text, true));
  // A glyph with ink that stands for a format character (a hyphen read as a soft hyphen) shows nothing, or a
  // box, in any face it is written in: its outline is kept; tests/data/pdf/writer_glyphs/soft-hyphen.pdf.
  if (glyph.GetPointCount() > 0 && HasFormatCharacters(text)) shape = true;
  // Characters that a symbol font's name would have read as other codes go under no name.
  std::u16string_view fontName = FTextFontName;
  if (!SymbolCodedText(fontName, text)) {
    shape = true;
    fontName = {};
  }
  if (shape && seen && glyph.GetPointCount() > 0) FGraphics->FillGlyph(brush, glyph, place);
  if ((shape || !seen) && text.empty()) return;
  // The glyph's own width, without the character and word spacing and moves its advance holds.
  const double width = vertical ? 0 : state.GetCurCharW() * FTextFont->EmSize / state.GetFontSize();
  FGraphics->FillGlyphText(shape ? Brush(brush.GetColor() & 0x00FFFFFFu) : brush, glyph, place,
                           GlyphText{text, fontName, FTextFont->EmSize, step, FTextFontBold,
                                     FTextFontItalic, FTextFontPitchAndFamily, vertical,
                                     std::isfinite(width) && width > 0 ? width : 0});
}

bool TkwPDImageDevice::ReachesPage(const Path& glyph, const Matrix& place, const Pen& stroke) const {
  // A blank is where its origin is.
  TRectF box = glyph.GetPointCount() > 0 ? glyph.GetBounds() : TRectF{};
  box = place.TransformBounds(box);
  // A stroke reaches half its width out, or at a mitred corner up to its miter limit times that.
  const double reach = stroke.GetWidth() / 2 * stroke.GetMiterLimit();
  box = {box.Left - reach, box.Top - reach, box.Right + reach, box.Bottom + reach};
  box = FGraphics->GetTransform().TransformBounds(box);
  // A pixel more: edges are smoothed.
  return box.Right >= -1 && box.Bottom >= -1 && box.Left <= FWidth + 1 && box.Top <= FPageHeight + 1;
}

void TkwPDImageDevice::DrawChar(TkwPDState& state, double x, double y, double dx, double dy,
                                std::uint16_t code, const AnsiString& charName) {
  if (FGraphics == nullptr || FOverBudget || state.GetFont() == nullptr) return;
  int mode = static_cast<int>(state.GetRender());
  if (mode < 0 || mode > 7) mode = 0;
  const bool clips = mode >= 4;
  if (clips) FTextClipPending = true;
  mode %= 4;
  const Path* glyph = nullptr;
  Matrix place;
  // A glyph without outline (a blank between words) goes along for the characters it shows only.
  if (!PlaceGlyph(state, x, y, code, charName, glyph, place, true)) return;
  // A glyph wholly off the page shows nothing and is not recorded, nor are its characters: a page of glyphs
  // run far off its edge costs what its visible part does. One that clips still adds to the clip.
  const bool onPage = !FSkipGlyphsOffFrame || ReachesPage(*glyph, place, mode == 1 || mode == 2 ? FPen : Pen(0, 0));
  if (!onPage && !clips) return;
  // The characters go along whatever the mode: text only stroked, or not painted at all, is still text to
  // read. Where the glyph is not filled they go with no opacity.
  const bool fills = (mode == 0 || mode == 2) && !IsPatternFill(state);
  if (onPage)
    FillTextGlyph(state, fills ? FBrush : Brush(FBrush.GetColor() & 0x00FFFFFFu), *glyph, place, dx, dy, code,
                  charName);
  if ((mode == 0 && !clips) || glyph->GetPointCount() == 0) return;
  Path path = *glyph;
  path.Transform(place);
  if (clips) {
    // Kept in device space: the transform may change before the text object ends.
    Path outline = path;
    outline.Transform(FGraphics->GetTransform());
    FTextClip.AddPath(outline, false);
  }
  if (onPage && (mode == 1 || mode == 2)) {
    // The pen keeps the state's line width, which is in user space as the path now is.
    ApplyLineDash(state);
    FGraphics->DrawPath(FPen, path);
  }
}

}  // namespace kw
