// Script analysis of any UTF-16 text: unpaired surrogates, bidirectional controls, long runs. The first byte
// picks the font and the paragraph direction; the rest is UTF-16LE.
#include <cstddef>
#include <cstdint>

#include "kwvPDFFontSubstitution.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::u16string_view kFonts[] = {u"Arial",        u"DejaVu Sans", u"Symbol",
                                                   u"ZapfDingbats", u"@Arial",      u"No Such Face",
                                                   u"Droid Sans Fallback", u"Nimbus Sans"};
  static kw::writer::TkwMapFont mapFont;  // lives across inputs, as through a document
  kw::Font font;
  font.SetName(kw::UnicodeString(kFonts[data[0] % std::size(kFonts)]));
  font.SetHeight(-1000);
  const auto mode = (data[0] & 0x80) != 0 ? kw::writer::TBiDiMode::bdRightToLeft : kw::writer::TBiDiMode::bdLeftToRight;
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size && text.size() < 4096; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
  kw::Font copy = font;
  (void)mapFont.GetTrueTypeFont(text, copy);
  std::size_t covered = 0;
  kw::writer::TkwStringAnalyzer analyzer;
  analyzer.StringAnalyze(
      text, mode, font,
      [&](std::u16string_view run, int, int, kw::writer::TkwGlyphInfoList& glyphs, const kw::writer::TkwRunInfo& info,
          const std::vector<std::uint16_t>& logClust) {
        covered += run.size();
        if (logClust.size() != run.size() || info.VisAttr.size() != glyphs.size()) __builtin_trap();
        for (const std::uint16_t first : logClust)
          if (!glyphs.empty() && first >= glyphs.size()) __builtin_trap();
      },
      mapFont);
  if (covered != text.size()) __builtin_trap();  // no character is left out
  return 0;
}
