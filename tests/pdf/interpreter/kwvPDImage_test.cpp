/*
 * Checks how an image answers from its dictionary: size, depth, colour space, decode values and
 * the two kinds of mask. An ObjectFile numbers its objects from 1 in list order, and references
 * such as 3 0 R inside the strings rely on that order. Most images are built with neither document
 * nor parent element, so that the dictionary alone decides; the test of named spaces adds
 * resources and then a whole page. The mask expectations depend on call order, as the getters
 * change what later calls answer.
 */
#include "kwvPDImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InterpreterTestUtil.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDColorSpace.h"
#include "kwvPDImageColorMap.h"
#include "kwvPDResource.h"

namespace kw::test {
namespace {

std::string Image(const std::string& entries, const std::string& data = "") {
  // A plain literal given as data ends at its first NUL byte; data holding zeros has to come as a
  // std::string of known length.
  return StreamObject("/Subtype /Image " + entries, data);
}

TEST(TkwPDImageTest, EntriesByFullKeyThenAbbreviation) {
  ObjectFile file({Image("/Width 4 /W 9 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceRGB /Decode [0 1 0 1 0 1]"),
                   Image("/W 3 /H 5 /BPC 2 /CS /G /D [1 0] /IM false"),
                   Image("/Width 4.5 /Height /H /ColorSpace 7"), Image("/ImageMask true /Width 1"),
                   Image("/IM true /BPC 4")});
  TkwPDImage full(nullptr, file.Get(1), nullptr);
  // Object 1 holds /Width 4 and /W 9 together; 4 shows that the full key wins over the
  // abbreviation.
  EXPECT_EQ(full.GetWidth(), 4);
  EXPECT_EQ(full.GetHeight(), 2);
  EXPECT_EQ(full.GetBitsPerComponent(), 4);
  EXPECT_FALSE(full.GetImageMask());
  ASSERT_NE(full.GetColorSpace(), nullptr);
  EXPECT_EQ(full.GetColorSpace()->GetMode(), TkwColorSpaceMode::csDeviceRGB);
  ASSERT_NE(full.GetColorMap(), nullptr);
  EXPECT_TRUE(full.GetColorMap()->IsOk());
  EXPECT_EQ(full.GetColorMap()->GetNumberOfBits(), 4);
  EXPECT_EQ(full.GetImageType(), TkwStreamType::stFile);
  EXPECT_FALSE(full.GetIsInlineImage());
  EXPECT_FALSE(full.GetInterpolate());

  TkwPDImage abbreviated(nullptr, file.Get(2), nullptr);
  EXPECT_EQ(abbreviated.GetWidth(), 3);
  EXPECT_EQ(abbreviated.GetHeight(), 5);
  EXPECT_EQ(abbreviated.GetBitsPerComponent(), 2);
  ASSERT_NE(abbreviated.GetColorSpace(), nullptr);
  EXPECT_EQ(abbreviated.GetColorSpace()->GetMode(), TkwColorSpaceMode::csDeviceGray);
  // /D [1 0] is a reversed decode, so the low end of component 0 is 1, where the usual gray range
  // starts at 0.
  EXPECT_DOUBLE_EQ(abbreviated.GetColorMap()->GetDecodeLow(0), 1.0);

  // Mistyped entries: width 0, height and depth -1, no space; none is cached, so a setter's value shows.
  TkwPDImage odd(nullptr, file.Get(3), nullptr);
  // The real 4.5 gives 0, not a rounded 4, while the name given as /Height gives -1, the same
  // answer as for the depth, which has no entry at all.
  EXPECT_EQ(odd.GetWidth(), 0);
  EXPECT_EQ(odd.GetHeight(), -1);
  EXPECT_EQ(odd.GetBitsPerComponent(), -1);
  EXPECT_EQ(odd.GetColorSpace(), nullptr);
  odd.SetWidth(7);
  EXPECT_EQ(odd.GetWidth(), 7);

  // A stencil mask without a depth is 1 bit; with one it keeps it.
  TkwPDImage mask(nullptr, file.Get(4), nullptr);
  EXPECT_TRUE(mask.GetImageMask());
  EXPECT_EQ(mask.GetBitsPerComponent(), 1);
  EXPECT_EQ(mask.GetHeight(), -1);
  TkwPDImage deepMask(nullptr, file.Get(5), nullptr);
  EXPECT_TRUE(deepMask.GetImageMask());
  EXPECT_EQ(deepMask.GetBitsPerComponent(), 4);
}

TEST(TkwPDImageTest, NamedSpacesComeFromTheResources) {
  ObjectFile file({Image("/ColorSpace /CS0"), "<< /ColorSpace << /CS0 [/Indexed /DeviceGray 1 <00FF>] >> >>",
                   Image("/ColorSpace /Missing")});
  TkwPDResource resources(nullptr, nullptr, file.Get(2));
  TkwPDImage named(nullptr, file.Get(1), &resources);
  ASSERT_NE(named.GetColorSpace(), nullptr);
  // Compares pointers: the image must answer the very object the resources hold, not a second one
  // made from the same array.
  EXPECT_EQ(named.GetColorSpace(), resources.LookUpColorSpace("CS0").get());
  EXPECT_EQ(named.GetColorSpace()->GetMode(), TkwColorSpaceMode::csIndexed);
  TkwPDImage missing(nullptr, file.Get(3), &resources);
  EXPECT_EQ(missing.GetColorSpace(), nullptr);
  TkwPDImage noResources(nullptr, file.Get(1), nullptr);
  EXPECT_EQ(noResources.GetColorSpace(), nullptr);

  // The page's resources, for an image whose parent element is the page.
  TModelDoc m(OnePage({""}, "/ColorSpace << /CS0 /DeviceCMYK >>", {}, {Image("/ColorSpace /CS0")}));
  TkwPDPage* page = m.Doc.GetPage(1);
  ASSERT_NE(page, nullptr);
  // The extra objects of OnePage are numbered from 5, after the content stream, so the image is
  // object 5.
  TkwPDImage onPage(&m.Doc, m.Doc.GetBaseDoc()->GetObject(5), page);
  ASSERT_NE(onPage.GetColorSpace(), nullptr);
  EXPECT_EQ(onPage.GetColorSpace()->GetMode(), TkwColorSpaceMode::csDeviceCMYK);
}

TEST(TkwPDImageTest, MasksAndSoftMasks) {
  ObjectFile file({Image("/Mask [0 0 255 255 1 2 3 4 5 6]"), Image("/Mask 3 0 R /SMask 4 0 R"),
                   Image("/ImageMask true /Width 2 /Height 1", "\x80"),
                   Image("/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x10\x20\x30"),
                   Image("/Mask /M /SMask 5")});
  TkwPDImage keyed(nullptr, file.Get(1), nullptr);
  // The flag is false until GetMask has read /Mask. GetMask itself answers null for an array, so a
  // caller has to call it first and ask for the flag afterwards.
  EXPECT_FALSE(keyed.GetHasColorKeyMask());
  EXPECT_EQ(keyed.GetMask(), nullptr);
  EXPECT_TRUE(keyed.GetHasColorKeyMask());
  const TkwColorKeyRange& ranges = keyed.GetColorKeyRange();
  // The array holds minimum and maximum in turn: 0 0, 255 255, 1 2 and 3 4 fill the four slots,
  // and the fifth pair, 5 6, finds no slot and is dropped.
  EXPECT_EQ(ranges.MinRange, (std::array<double, 4>{0, 255, 1, 3}));
  EXPECT_EQ(ranges.MaxRange, (std::array<double, 4>{0, 255, 2, 4}));
  EXPECT_EQ(keyed.GetAlphaComp(), -1);
  EXPECT_EQ(keyed.GetSoftMask(), nullptr);

  TkwPDImage masked(nullptr, file.Get(2), nullptr);
  TkwPDImage* stencil = masked.GetMask();
  ASSERT_NE(stencil, nullptr);
  EXPECT_EQ(masked.GetMask(), stencil);
  EXPECT_TRUE(stencil->GetImageMask());
  EXPECT_EQ(stencil->GetWidth(), 2);
  ASSERT_NE(stencil->GetMaskImage(), nullptr);
  EXPECT_EQ(stencil->GetMaskImage()->GetChar(), -1);
  EXPECT_FALSE(masked.GetHasColorKeyMask());
  TkwPDImage* soft = masked.GetSoftMask();
  ASSERT_NE(soft, nullptr);
  // Each call takes the next sample of the soft mask, so the three data bytes come in order and
  // the fourth call answers -1 for the end.
  EXPECT_EQ(soft->GetAlphaComp(), 0x10);
  EXPECT_EQ(soft->GetAlphaComp(), 0x20);
  EXPECT_EQ(soft->GetAlphaComp(), 0x30);
  EXPECT_EQ(soft->GetAlphaComp(), -1);
  EXPECT_EQ(masked.GetAlphaComp(), -1);

  // A name as /Mask and a number as /SMask give no mask, and the colour key flag stays false even
  // after GetMask has run.
  TkwPDImage wrong(nullptr, file.Get(5), nullptr);
  EXPECT_EQ(wrong.GetMask(), nullptr);
  EXPECT_FALSE(wrong.GetHasColorKeyMask());
  EXPECT_EQ(wrong.GetSoftMask(), nullptr);
}

}  // namespace
}  // namespace kw::test
