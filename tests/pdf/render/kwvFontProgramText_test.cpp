#include "kwvFontProgramText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kw {
namespace {

std::vector<std::uint8_t> Program(const std::string& name) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// cmap_format4.ttf and cmap_symbol.ttf share the glyph order .notdef, space, square, quad, ..., A (11), B (12).
TEST(TkwFontProgramTextTest, TrueTypeCodesGlyphsAndCharacters) {
  const TkwFontProgramText unicode(Program("cmap_format4.ttf"));
  EXPECT_EQ(unicode.TextOfGlyph(11), u"A");
  EXPECT_EQ(unicode.TextOfGlyph(2), u"a");  // the Unicode cmap before the glyph name "square"
  EXPECT_EQ(unicode.TextOfGlyph(1), u" ");
  EXPECT_EQ(unicode.GlyphOfCode('B'), 12);  // a simple font's code through the Unicode subtable last
  EXPECT_EQ(unicode.TextOfGlyph(0), u"");
  EXPECT_EQ(unicode.TextOfGlyph(999), u"");
  EXPECT_EQ(unicode.GlyphOfCID(7), 7);

  // (3,0) maps F041 to A and F061 to square, (1,0) 41 to B, (0,3) 41 to quad.
  const TkwFontProgramText symbol(Program("cmap_symbol.ttf"));
  EXPECT_EQ(symbol.GlyphOfCode('A'), 11);  // the symbol subtable first, at F000 + code
  EXPECT_EQ(symbol.GlyphOfCode('a'), 2);
  EXPECT_EQ(symbol.GlyphOfCode('z'), -1);
  EXPECT_EQ(symbol.TextOfGlyph(11), u"A");  // no Unicode subtable entry: the post name
  EXPECT_EQ(symbol.TextOfGlyph(3), u"A");   // the Unicode subtable
}

TEST(TkwFontProgramTextTest, CIDKeyedCFFGivesGlyphsOfCIDsAndNoNames) {
  const TkwFontProgramText program(Program("cff/cid_cff.cff"));
  EXPECT_EQ(program.GlyphOfCID(5), 5);
  EXPECT_EQ(program.GlyphOfCID(48), 48);
  EXPECT_EQ(program.GlyphOfCID(100), -1);
  EXPECT_EQ(program.TextOfGlyph(5), u"");
}

// Cut short or with bytes changed anywhere, a program reads without harm and answers glyphs in range.
TEST(TkwFontProgramTextTest, DamagedProgramsReadSafely) {
  for (const char* name : {"cmap_format4.ttf", "cmap_symbol.ttf", "cmap_format6.ttf", "pair.ttc", "cff/cid_cff.cff"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> whole = Program(name);
    ASSERT_FALSE(whole.empty());
    const auto check = [](const std::vector<std::uint8_t>& bytes) {
      const TkwFontProgramText program(bytes);
      for (int code = 0; code < 256; ++code) {
        EXPECT_LT(program.GlyphOfCode(static_cast<std::uint8_t>(code)), 65536);
        (void)program.TextOfGlyph(code);
        (void)program.GlyphOfCID(code);
      }
    };
    for (std::size_t length = 0; length < whole.size(); length += 1 + whole.size() / 97)
      check(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    for (std::size_t at = 0; at < whole.size(); at += 1 + whole.size() / 61) {
      std::vector<std::uint8_t> changed = whole;
      changed[at] = static_cast<std::uint8_t>(~changed[at]);
      check(changed);
    }
  }
}

}  // namespace
}  // namespace kw
