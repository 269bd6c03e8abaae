/*
 * Checks the lookups between glyph names, Unicode values and Symbol codes. The glyph lists and the
 * Symbol encoding are walked from end to end, and hand-picked tables cover names and values that
 * the lists do not settle. GlyphNameToUnicode answers a single 16-bit value with 0 for no match,
 * while GlyphNameToText answers the whole text of a name and an empty string for no match.
 */
#include "kwvPDAdobeGlyphList.h"

#include <gtest/gtest.h>

#include <string>

#include "kwvPDEncoding.h"

namespace kw {
namespace {

// The searches are binary: a name out of order would be missed, so every entry must answer its own value.
TEST(GlyphNameToUnicodeTest, EveryEntryAnswersItsValue) {
  struct TCase {
    std::span<const TGlyphList> List;
    bool ZapfDingbats;
    std::size_t Size;
  };
  const TCase cases[] = {{AdobeGlyphList(), false, 4281}, {ZapfDingbatsGlyphList(), true, 201}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    // The loop below reads its names from the list itself and could not notice a lost entry; the
    // fixed size does. When a list changes on purpose, its count in the table has to change too.
    ASSERT_EQ(c.List.size(), c.Size);
    for (std::size_t i = 0; i < c.List.size(); ++i) {
      if (i > 0) {
        // Strictly less, so a duplicate name fails as well as one out of order.
        EXPECT_LT(c.List[i - 1].GlyphName, c.List[i].GlyphName);
      }
      EXPECT_EQ(GlyphNameToUnicode(c.List[i].GlyphName, c.ZapfDingbats), c.List[i].ScalarValue)
          << c.List[i].GlyphName;
    }
  }
}

// The flag selects one list and there is no fallback to the other: "four" is 52 in the general
// list and 10004 in the ZapfDingbats list, while "a1" is 0 without the flag and "A" is 0 with it.
TEST(GlyphNameToUnicodeTest, Names) {
  struct TCase {
    const char* Name;
    bool ZapfDingbats;
    std::uint16_t Expected;
  };
  const TCase cases[] = {
      {"A", false, 65},          {"a", false, 97},            {"Aacute", false, 0xC1},    {"aacute", false, 0xE1},
      {"four", false, 52},       {"l", false, 108},           {"a1", true, 9985},         {"a206", true, 0x2770},
      {"four", true, 10004},     {"l", true, 9679},           {"A", true, 0},             {"a1", false, 0},
      {"", false, 0},            {"", true, 0},               {"zukatakana", false, 0x30BA},
      {"Asmall", false, 0xF761}, {"dalethatafpatah", false, 0x05D3},  // several code points: the first
      {"a", true, 0},            {"nosuchglyph", false, 0},   {"Aacute.sc", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.ZapfDingbats ? " (ZapfDingbats)" : ""));
    EXPECT_EQ(GlyphNameToUnicode(c.Name, c.ZapfDingbats), c.Expected);
  }
}

// Subset fonts name glyphs by their Unicode value; the lists hold none of these names.
TEST(GlyphNameToUnicodeTest, UnicodeValueNames) {
  struct TCase {
    const char* Name;
    std::uint16_t Expected;
  };
  // After "uni" come groups of four upper-case hex digits. The first group is the answer, but a
  // bad later one voids the name: uni00410042 gives 0x41, uni0041DC00 gives 0 because DC00 is a
  // surrogate. After "u" come four to six digits, and the value must fit 16 bits, so u1F600 gives
  // 0. A lone "u" is the letter itself, 117.
  const TCase cases[] = {
      {"uni0041", 0x41},      {"uni20AC", 0x20AC},     {"uniFFFF", 0xFFFF},   {"uni00410042", 0x41},
      {"uni0066006C", 0x66},  {"uniE000", 0xE000},     {"u0041", 0x41},       {"u20AC", 0x20AC},
      {"u00E9", 0xE9},        {"u0000E9", 0xE9},       {"u00FFFF", 0xFFFF},
      {"uni", 0},             {"uni004", 0},           {"uni00410", 0},       {"uni00e9", 0},
      {"uniD800", 0},         {"uni0041DC00", 0},      {"uniDFFF", 0},        {"uni0041G000", 0},
      {"u004", 0},            {"u1F600", 0},           {"u10FFFF", 0},        {"u0010000", 0},
      {"uD83D", 0},           {"u00e9", 0},            {"u", 117},            {"uniXYZW", 0},
      {"u+0041", 0},          {"uni 041", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(GlyphNameToUnicode(c.Name, false), c.Expected);
  }
  EXPECT_EQ(GlyphNameToUnicode("uni2701", true), 0x2701);
}

// Goes from code to name to Unicode and back to the code. This holds only while no two glyphs of
// the Symbol encoding share a Unicode value; unused codes have empty names and are skipped.
TEST(UnicodeToSymbolCodeTest, EverySymbolGlyphRoundTrips) {
  const TkwEncodingArray& symbol = SymbolEncoding();
  for (std::size_t code = 0; code < symbol.size(); ++code) {
    if (symbol[code].empty()) continue;
    SCOPED_TRACE(symbol[code]);
    EXPECT_EQ(UnicodeToSymbolCode(GlyphNameToUnicode(symbol[code], false)), code);
  }
}

TEST(UnicodeToSymbolCodeTest, Values) {
  struct TCase {
    std::uint16_t Unicode;
    std::uint16_t Code;
  };
  // Several characters may share a code: 0x0394 and 0x2206 both give 68, 0x03A9 and 0x2126 both
  // give 87. A character that Symbol lacks, such as 65, gives 0.
  const TCase cases[] = {
      {945, 97},   {8364, 160}, {65, 0},     {0x00A0, 32}, {0x00B7, 183}, {0x0394, 68}, {0x03A9, 87},
      {0x03BC, 109}, {0x2215, 164}, {0x2126, 87}, {0x2206, 68}, {0x0020, 32}, {0x2022, 183}, {0x2044, 164},
      {0, 0},      {0xFFFF, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Unicode);
    EXPECT_EQ(UnicodeToSymbolCode(c.Unicode), c.Code);
  }
}

}  // namespace
}  // namespace kw

// Unlike the single-value lookup, this joins everything a name stands for. The part after a period
// is dropped, the rest is split at underscores and the texts of the parts are joined: f_f_i gives
// "ffi". One unknown part empties the whole result, so f_x99 does not give "f".
TEST(GlyphNameToTextTest, WholeTextOfNames) {
  struct TCase {
    const char* Name;
    std::u16string Expected;
  };
  const TCase cases[] = {
      {"A", u"A"},
      {"fi", u"fi"},                   // the list's U+FB01 gives its letters
      {"ffl", u"ffl"},
      {"f_f_i", u"ffi"},               // components
      {"T_h", u"Th"},
      {"uni00660069", u"fi"},          // every group
      {"uni0041.sc", u"A"},            // a suffix after the period
      {"a.alt", u"a"},
      {"u1D400", u"\U0001D400"},       // above U+FFFF: a surrogate pair
      {"u10FFFF", u"\U0010FFFF"},
      {"uni1D400", u""},               // five digits are no group
      {"f_x99", u""},                  // a component that stands for nothing
      {".notdef", u""},
      {"g12", u""},
      {"", u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(kw::GlyphNameToText(c.Name, false), c.Expected);
  }
  EXPECT_EQ(kw::GlyphNameToText("a1", true), u"\u2701");
}
