#include "kwvConvUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace kw {
namespace {

TEST(kwvConvUtilsTest, ReplaceAllTextNoCase) {
  const struct {
    const char16_t* Text;
    const char16_t* Old;
    const char16_t* New;
    const char16_t* Result;
  } cases[] = {
      {u"Hello hello HELLO", u"hello", u"x", u"x x x"},
      {u"aaa", u"aa", u"b", u"ba"},              // left to right, not overlapping
      {u"ab", u"a", u"aa", u"aab"},              // the replacement is not searched again
      {u"", u"a", u"b", u""},
      {u"abc", u"", u"x", u"abc"},
      {u"Stra\u00dfe \u00c4RGER", u"\u00e4rger", u"Wut", u"Stra\u00dfe Wut"},
      {u"\u0394\u03b4", u"\u03b4", u"d", u"dd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Text));
    EXPECT_EQ(ReplaceAllTextNoCase(c.Text, c.Old, c.New), c.Result);
  }
}

TEST(kwvConvUtilsTest, BytesToHex) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x0F, 0xAB, 0xFF};
  EXPECT_EQ(BytesToHex(bytes), "000FABFF");
  EXPECT_EQ(BytesToHex({}), "");
}

TEST(kwvConvUtilsTest, UnitToPixelFactor) {
  EXPECT_DOUBLE_EQ(UnitToPixelFactor(TkwUnitType::muInches), 96);
  EXPECT_DOUBLE_EQ(UnitToPixelFactor(TkwUnitType::muPoints), 96 / 72.0);
  EXPECT_DOUBLE_EQ(UnitToPixelFactor(TkwUnitType::muMM), 96 / 72.0 * 2.83464);
  EXPECT_DOUBLE_EQ(UnitToPixelFactor(TkwUnitType::muTwips), 96 / 72.0 / 20);
  EXPECT_DOUBLE_EQ(UnitToPixelFactor(TkwUnitType::muPixels), 1);
}

}  // namespace
}  // namespace kw
