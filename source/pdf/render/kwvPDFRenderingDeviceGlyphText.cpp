// Which glyphs of page text a target that keeps text gets as their outlines, with their characters as
// invisible text: those whose characters are not certain, and those whose characters no installed face has.
#include "kwvPDFRenderingDevice.h"

#include <optional>

#include "FontLinking.h"
#include "kwvPD8bitFont.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDCMapParser.h"
#include "kwvPDEncoding.h"
#include "kwvPDFContentExtractor.h"
#include "kwvPDFont.h"

namespace kw {
namespace {

// How a Latin letter stands on the baseline in any ordinary face: whether it reaches below it, and whether it
// stands taller than the lowercase letters without ascenders (unset: either, as for i). Letters whose shape
// varies between faces (f, j, t, J, Q) have none.
struct TLetterShape {
  bool Descends = false;
  std::optional<bool> Tall;
};

std::optional<TLetterShape> LetterShape(char16_t c) {
  if (c >= u'A' && c <= u'Z' && c != u'J' && c != u'Q') return TLetterShape{false, true};
  switch (c) {
    case u'a': case u'c': case u'e': case u'm': case u'n': case u'o': case u'r':
    case u's': case u'u': case u'v': case u'w': case u'x': case u'z':
      return TLetterShape{false, false};
    case u'g': case u'p': case u'q': case u'y':
      return TLetterShape{true, false};
    case u'b': case u'd': case u'h': case u'k': case u'l':
      return TLetterShape{false, true};
    case u'i':
      return TLetterShape{false, std::nullopt};
    default:
      return std::nullopt;
  }
}

// Whether an outline whose highest and lowest points stand top and bottom ems above the baseline is drawn
// otherwise than the letter's shape: a descender missing or where none belongs, a lowercase letter as tall as
// an ascender, a tall letter no higher than lowercase ones.
bool DrawnOtherwise(const TLetterShape& shape, double top, double bottom) {
  if (shape.Descends ? bottom > -0.05 : bottom < -0.12) return true;
  if (!shape.Tall) return false;
  return *shape.Tall ? top < 0.55 : top > 0.68;
}

}  // namespace

bool TkwPDImageDevice::LettersDrawnOtherwise(TkwPDFont& font) {
  const auto [at, added] = FLettersDrawnOtherwise.try_emplace(FTextFont, false);
  if (!added) return at->second;
  // The glyphs are looked up as the bytes were shown; the code being shown is put back after.
  const std::uint32_t shown = GetCharCode();
  const int shownLength = GetCharCodeLength();
  const TkwPDFontType type = font.GetFontType();
  const bool type1 = type == TkwPDFontType::Type1 || type == TkwPDFontType::Type1C || type == TkwPDFontType::Type1COT;
  int compared = 0, otherwise = 0;
  for (char16_t byte = 0x21; byte <= 0xFF; ++byte) {
    const std::u16string units(1, byte);
    int processed = 1;
    std::uint16_t code = 0;
    AnsiString charName;
    double dx = 0, dy = 0, ox = 0, oy = 0;
    font.GetNextChar(units, 1, processed, code, charName, dx, dy, ox, oy);
    if (code == 0 && charName.empty()) code = byte;
    UnicodeString text = TkwPDFContentExtractor::ProgramTextOf(font, byte, 1, code, charName, FTextPrograms);
    if (text.empty()) text = TkwPDFContentExtractor::TextOf(font, byte, 1, code, charName);
    const std::optional<TLetterShape> shape = text.size() == 1 ? LetterShape(text[0]) : std::nullopt;
    if (!shape) continue;
    // Only glyphs the program has: a code that reaches the missing glyph tells nothing of the letters.
    const std::vector<int>& byCode = FTextFont->GlyphOfCode;
    if (!byCode.empty() ? byte >= byCode.size() || byCode[byte] <= 0
                        : !type1 || charName.empty() || FTextFont->Processor->GetNameGlyph(charName) == 0)
      continue;
    SetCharCode(byte, 1);
    const Path* glyph = TextGlyph(*FTextFont, font, code, charName);
    if (glyph == nullptr || glyph->GetPointCount() == 0) continue;
    // Outlines are in ems scaled by EmSize, y down.
    const TRectF bounds = glyph->GetBounds();
    ++compared;
    if (DrawnOtherwise(*shape, -bounds.Top / FTextFont->EmSize, -bounds.Bottom / FTextFont->EmSize)) ++otherwise;
  }
  SetCharCode(shown, shownLength);
  at->second = otherwise >= 2 && otherwise * 3 >= compared;
  return at->second;
}

bool TkwPDImageDevice::ToUnicodeMapsShownCode(const TkwPDFont& font) const {
  const TkwPDCMapParser* toUnicode = font.GetToUnicode();
  if (toUnicode == nullptr || GetCharCodeLength() <= 0) return false;
  UnicodeString text;
  // U+FFFF and a lone U+0000 stand for "no character".
  return toUnicode->MapText(GetCharCode(), text) && !text.empty() &&
         !(text.size() == 1 && (text[0] == 0xFFFF || text[0] == 0));
}

bool TkwPDImageDevice::GlyphCharactersCertain(TkwPDFont& font, const AnsiString& charName, bool programNamed) {
  const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
  const TkwPDFontType type = font.GetFontType();
  // An embedded program may file another script's glyphs under Latin codes and names, whatever the font's
  // maps say of them.
  if (simple != nullptr && type != TkwPDFontType::Type3 && FTextFont != nullptr && FTextFont->Processor &&
      LettersDrawnOtherwise(font))
    return false;
  if (ToUnicodeMapsShownCode(font)) return true;
  if (simple == nullptr || type == TkwPDFontType::Type3 || FTextFont == nullptr) return true;
  // The glyph name the characters come from: the one decoded, a symbolic TrueType font's /Differences, or
  // the encoding the font gives.
  const std::size_t byte = GetCharCode() & 0xFF;
  AnsiString name = charName;
  if (const TkwEncodingArray* differences = simple->GetUnappliedDifferences(); name.empty() && differences)
    name = (*differences)[byte];
  if (name.empty() && simple->GetHasEncoding()) name = simple->GetEncoding()[byte];
  const bool zapf = font.GetName().find("ZapfDingbats") != AnsiString::npos;
  const bool named = !name.empty() && (!GlyphNameToText(name, zapf).empty() || !GlyphNameToText(name, false).empty());
  TkwFontProcessor* program = FTextFont->Processor.get();
  // An installed face draws the character the text gives, but a symbol face draws the code.
  if (program == nullptr) return named || !FTextFont->SymbolicFace;
  // A Type 1 program is reached by the name; a name it lacks leaves the glyph to the code.
  if (type == TkwPDFontType::Type1 || type == TkwPDFontType::Type1C || type == TkwPDFontType::Type1COT)
    return named && program->GetNameGlyph(name) != 0;
  // A TrueType program's glyph is told by the program itself, by /Differences that name the glyphs of a
  // symbolic font, or by an encoding's name where the name leads to the glyph through a character map.
  if (programNamed) return true;
  if (!named) return false;
  if (!charName.empty() || simple->GetUnappliedDifferences() != nullptr) return true;
  const auto [at, added] = FEncodingReachesGlyphs.try_emplace(FTextFont, false);
  if (added) at->second = EncodingReachesGlyphs(*simple, *program);
  return at->second;
}

bool TkwPDImageDevice::EncodingReachesGlyphs(const TkwPD8bitFont& font, TkwFontProcessor& program) {
  if (!font.GetHasEncoding()) return false;
  bool unicode = false;
  bool macRoman = false;
  for (const auto& [platform, encoding] : program.GetCharMapIds()) {
    unicode = unicode || platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    macRoman = macRoman || (platform == 1 && encoding == 0);
  }
  return (font.IsMacRomanEnc() && macRoman) || (!font.IsSymbolic() && (unicode || macRoman));
}

bool TkwPDImageDevice::InstalledFacesHave(std::u16string_view text, bool bold) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    // Blanks, controls and format characters show nothing of their own.
    if (ch <= u' ' || (ch >= 0x7F && ch <= 0xA0) || (ch >= 0x200B && ch <= 0x200F) || ch == 0xFEFF) continue;
    const auto [at, added] = FInstalledCharacters.try_emplace(bold ? ch | kBoldKey : ch, false);
    if (added) at->second = TrueTypeFacesHave(ch, bold);
    if (!at->second) return false;
  }
  return true;
}

bool TkwPDImageDevice::HasFormatCharacters(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x180E || (c >= 0x0600 && c <= 0x0605) || c == 0x06DD ||
        c == 0x070F || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) ||
        (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
        c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB))
      return true;
    // U+E0000 to U+E0FFF (tags, the supplement of variation selectors) start with these high surrogates.
    if (c >= 0xDB40 && c <= 0xDB43) return true;
  }
  return false;
}

bool TkwPDImageDevice::SymbolCodedText(std::u16string_view fontName, UnicodeString& text) {
  const bool zapf = SameTextAscii(fontName, u"ZapfDingbats");
  if (!zapf && !SameTextAscii(fontName, u"Symbol")) return true;
  const TkwEncodingArray& encoding = zapf ? ZapfDingbatsEncoding() : SymbolEncoding();
  UnicodeString coded = text;
  for (char16_t& c : coded) {
    // A single-byte code that the encoding leaves empty or files this character's own glyph under is read
    // as it is; wider characters lose their high byte.
    if (c <= 0xFF && (encoding[c].empty() || GlyphNameToUnicode(encoding[c], zapf) == c)) continue;
    std::size_t code = 0;
    while (code < encoding.size() && (encoding[code].empty() || GlyphNameToUnicode(encoding[code], zapf) != c)) ++code;
    if (code == encoding.size()) return false;
    c = static_cast<char16_t>(0xF000 + code);
  }
  text = std::move(coded);
  return true;
}

}  // namespace kw
