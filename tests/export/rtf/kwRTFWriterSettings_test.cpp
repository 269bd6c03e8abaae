/*
 * Checks that page, paragraph and border settings keep stored values and hand them out through a
 * factor. For scaled lengths a setter multiplies by the object's factor and a getter divides by
 * it, so one object reads back what was put in. Assign passes on the stored value, which the
 * target then reads with its own factor. Paper size and orientation both act on the stored width
 * and height, so the results depend on the order of these calls.
 */
#include "kwRTFWriterSettings.h"

#include <gtest/gtest.h>

namespace kw::rtf {
namespace {

TEST(TkwPageSettings, StartsAsA4PortraitInScreenPixels) {
  const TkwPageSettings page;
  EXPECT_DOUBLE_EQ(page.GetWidth(), 8.2677 * 96);
  EXPECT_DOUBLE_EQ(page.GetHeight(), 11.6929 * 96);
  EXPECT_EQ(page.GetPaperSize(), TkwPaperSize::A4);
  EXPECT_EQ(page.GetOrientation(), TPrinterOrientation::poPortrait);
  EXPECT_EQ(page.GetLeftMargin() + page.GetTopMargin() + page.GetRightMargin() + page.GetBottomMargin(), 0);
}

TEST(TkwPageSettings, PaperSizesAndOrientation) {
  struct Case {
    TkwPaperSize Paper;
    TPrinterOrientation Orientation;
    double Width;  // inches
    double Height;
  };
  // EnvB6 is wider than high in portrait, so landscape is checked as an exchange of the two
  // numbers, not as the longer side lying across.
  const Case cases[] = {
      {TkwPaperSize::Letter, TPrinterOrientation::poLandscape, 11, 8.5},
      {TkwPaperSize::Letter, TPrinterOrientation::poPortrait, 8.5, 11},
      {TkwPaperSize::ps11X17, TPrinterOrientation::poPortrait, 10, 17},
      {TkwPaperSize::EnvC4, TPrinterOrientation::poPortrait, 9.1057, 12.7559},
      {TkwPaperSize::EnvB6, TPrinterOrientation::poPortrait, 6.9291, 4.9212},
      {TkwPaperSize::EnvB6, TPrinterOrientation::poLandscape, 4.9212, 6.9291},
      {TkwPaperSize::ISOB4, TPrinterOrientation::poLandscape, 13.8976, 9.8425},
  };
  for (const Case& c : cases) {
    TkwPageSettings page;
    page.SetOrientation(c.Orientation);  // before the paper: the size then comes already turned
    page.SetPaperSize(c.Paper);
    EXPECT_DOUBLE_EQ(page.GetWidth(), c.Width * 96) << static_cast<int>(c.Paper);
    EXPECT_DOUBLE_EQ(page.GetHeight(), c.Height * 96) << static_cast<int>(c.Paper);
  }
  TkwPageSettings page;
  page.SetOrientation(TPrinterOrientation::poLandscape);
  page.SetPaperSize(TkwPaperSize::Letter);
  // Turning exchanges the two lengths: Letter was 11 x 8.5 inches in landscape, so the width is
  // now 8.5 * 96 = 816.
  page.SetOrientation(TPrinterOrientation::poPortrait);
  EXPECT_DOUBLE_EQ(page.GetWidth(), 8.5 * 96);
  page.SetOrientation(TPrinterOrientation::poPortrait);  // no change, no exchange
  EXPECT_DOUBLE_EQ(page.GetWidth(), 8.5 * 96);
  page.SetWidth(123);
  // Custom leaves both lengths alone: the width stays 123 and the height 1056, as Letter set it.
  page.SetPaperSize(TkwPaperSize::Custom);
  EXPECT_DOUBLE_EQ(page.GetWidth(), 123);
  EXPECT_DOUBLE_EQ(page.GetHeight(), 11 * 96);
  EXPECT_EQ(kPaperSizes.back().Width, 0);
}

TEST(TkwPageSettings, AssignCopiesStoredValuesNotTheFactor) {
  TkwPageSettings source;
  // Set before the lengths, since a setter uses the factor of the moment: 100 is stored as 200 and
  // 5 as 10.
  source.SetNativeFactor(2);
  source.SetWidth(100);
  source.SetLeftMargin(5);
  source.SetOrientation(TPrinterOrientation::poLandscape);
  source.SetBinNumber(3);
  TkwPageSettings target;
  target.Assign(source);
  EXPECT_DOUBLE_EQ(target.GetNativeFactor(), 1);
  EXPECT_DOUBLE_EQ(target.GetHeight(), 200);  // turned: the stored 200 moved to the height
  EXPECT_DOUBLE_EQ(target.GetLeftMargin(), 10);
  EXPECT_EQ(target.GetOrientation(), TPrinterOrientation::poLandscape);
  EXPECT_EQ(target.GetBinNumber(), 3);
}

TEST(TkwTextFormatting, NativeFactorScalesAllLengthsButAfterSpace) {
  TkwTextFormatting format;
  EXPECT_DOUBLE_EQ(format.GetLineSpacing(), 0.1);
  EXPECT_EQ(format.GetLineSpacingOption(), TkwLineSpacing::lsExact);
  format.SetConversionFactor(2);
  format.SetLeftIndent(10);
  // Stored as it is: the copy, whose factor is 1, reads 10 here but 20 for the indent.
  format.SetAfterSpace(10);
  EXPECT_DOUBLE_EQ(format.GetLeftIndent(), 10);
  EXPECT_DOUBLE_EQ(format.GetAfterSpace(), 10);

  format.SetAlignment(TkwHAlignment::haGeneral);
  format.SetUseLineSpacing(false);
  format.SetLineSpacingOption(TkwLineSpacing::lsMultiple);
  format.GetBorder().SetSpaceFromText(4);
  format.GetBorder().SetDrawTop(true);
  TkwTextFormatting copy;
  copy.Assign(format);
  EXPECT_DOUBLE_EQ(copy.GetLeftIndent(), 20);  // the stored value, read with factor 1
  EXPECT_DOUBLE_EQ(copy.GetAfterSpace(), 10);
  EXPECT_EQ(copy.GetAlignment(), TkwHAlignment::haGeneral);
  EXPECT_FALSE(copy.GetUseLineSpacing());
  EXPECT_EQ(copy.GetLineSpacingOption(), TkwLineSpacing::lsMultiple);
  EXPECT_EQ(copy.GetBorder().GetSpaceFromText(), 4);
  EXPECT_TRUE(copy.GetBorder().GetDrawTop());
}

TEST(TkwParaBorder, TakesSpaceFromTextOnlyFromAParagraphBorder) {
  TkwParaBorder border;
  border.SetSpaceFromText(7);
  TkwBorder plain;
  plain.SetWidth(3);
  // A plain border brings no space from text, so the 7 has to survive while the width of 3 comes
  // over; the paragraph border further down does bring its 0.
  border.Assign(plain);
  EXPECT_EQ(border.GetSpaceFromText(), 7);
  EXPECT_EQ(border.GetWidth(), 3);
  TkwParaBorder other;
  border.Assign(other);
  EXPECT_EQ(border.GetSpaceFromText(), 0);
}

}  // namespace
}  // namespace kw::rtf
