/*
 * Checks how TkwSpaceWidths turns a font into the width of a blank. It is first measured on a real
 * canvas, then through TFixedSpaceWidths, whose plain numbers make defaults, limits and caching
 * exact.
 */
#include "kwvSpaceWidth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ReflowTestUtil.h"

namespace kw {
namespace {

TkwFont MakeFont(const char16_t* name, int size, bool bold = false) {
  TkwFont font;
  font.Name = name;
  font.Size = size;
  if (bold) font.Style.Include(TkwFontStyle::fsBold);
  return font;
}

TEST(TkwSpaceWidthsTest, MeasuresWholePixelsOnTheCanvas) {
  TkwSpaceWidths widths;
  struct TCase {
    const char16_t* Name;
    int Size;
    int Expected;  // Liberation Sans and Serif: 0.25 to 0.28 em, hinted
  };
  const TCase cases[] = {{u"Arial", 10, 4}, {u"Arial", 72, 27}, {u"Times New Roman", 12, 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    const TkwFont font = MakeFont(c.Name, c.Size);
    const double w = widths.Measure(&font);
    EXPECT_EQ(w, std::floor(w));
    // At 96 dpi a size of 72 is 96 pixels, and 0.28 of that is 26.9, hence 27; one pixel either
    // way allows for hinting.
    EXPECT_NEAR(w, c.Expected, 1);
  }
}

TEST(TkwSpaceWidthsTest, DefaultsAndClamping) {
  // With 1.0 passed here the width equals the size used, so the results read as clamped sizes: 0
  // and -40 both give 1.
  test::TFixedSpaceWidths widths(1.0);
  const TkwFont tiny = MakeFont(u"Arial", 0);
  const TkwFont negative = MakeFont(u"Arial", -40);
  const TkwFont huge = MakeFont(u"Arial", 2000000000);
  EXPECT_EQ(widths.Measure(nullptr), 10);  // Arial 10
  EXPECT_EQ(widths.Measure(&tiny), 1);
  EXPECT_EQ(widths.Measure(&negative), 1);
  EXPECT_EQ(widths.Measure(&huge), TkwSpaceWidths::kMaxSpaceFontSize);
}

TEST(TkwSpaceWidthsTest, CachesPerNameSizeAndStyle) {
  test::TFixedSpaceWidths widths;
  const TkwFont a = MakeFont(u"Arial", 10);
  const TkwFont b = MakeFont(u"Arial", 10, true);
  const TkwFont c = MakeFont(u"Arial", 11);
  TkwFont underlinedFont = MakeFont(u"Arial", 10);
  underlinedFont.Style.Include(TkwFontStyle::fsUnderline);
  for (int pass = 0; pass < 3; ++pass)
    for (const TkwFont* font : {&a, &b, &c, static_cast<const TkwFont*>(&underlinedFont)}) widths.Measure(font);
  // Twelve requests lead to three measurements: plain, bold and size 11. The underlined font
  // shares the plain one's entry.
  EXPECT_EQ(widths.Calls, 3);
  EXPECT_EQ(widths.GetMeasureCount(), 3);
}

}  // namespace
}  // namespace kw
