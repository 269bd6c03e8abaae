#include "kwvPDPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ModelTestUtil.h"
#include "kwExceptions.h"
#include "kwvPDRect.h"

namespace kw::test {
namespace {

struct TSides { double Left, Top, Right, Bottom; };

void ExpectSides(const TkwPDRect* rect, TSides expected) {
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetLeft(), expected.Left);
  EXPECT_EQ(rect->GetTop(), expected.Top);
  EXPECT_EQ(rect->GetRight(), expected.Right);
  EXPECT_EQ(rect->GetBottom(), expected.Bottom);
}

// Root: MediaBox [0 0 100 100], Rotate 90; node 3: MediaBox [0 0 200 300]; pages 4 to 8.
const std::string kTree = BuildTree({
    "<< /Type /Pages /Kids [3 0 R 7 0 R 8 0 R] /MediaBox [0 0 100 100] /Rotate 90 >>",
    "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R] /MediaBox [0 0 200 300] /CropBox [10 20 110 220] >>",
    Page(3),
    Page(3, "/MediaBox [0 0 612 792] /CropBox [0 0 306 396] /Rotate -90 /BleedBox [1 2 3 4]"),
    Page(3, "/Rotate 90.5 /CropBox /None"),
    Page(2, "/Rotate 450 /MediaBox 9 0 R"),
    Page(2, "/MediaBox (bad) /TrimBox 5"),
    "[0 0 50 40]",
});

TEST(TkwPDPageTest, BoxesAreOwnOrInherited) {
  TModelDoc m(kTree);
  TkwPDPage* inherits = m.Doc.GetPage(1);
  ExpectSides(inherits->GetMediabox(), {0, 0, 200, 300});
  EXPECT_TRUE(inherits->GetIsInheritedMediaBox());
  ExpectSides(inherits->GetCropbox(), {10, 20, 110, 220});
  EXPECT_TRUE(inherits->GetIsInheritedCropBox());
  EXPECT_TRUE(inherits->GetMediabox()->GetIsValid());  // a copy, not linked

  TkwPDPage* own = m.Doc.GetPage(2);
  ExpectSides(own->GetMediabox(), {0, 0, 612, 792});
  EXPECT_FALSE(own->GetIsInheritedMediaBox());
  EXPECT_FALSE(own->GetMediabox()->GetIsValid());
  EXPECT_EQ(own->GetMediabox(), own->GetMediabox());
  ExpectSides(own->GetBleedbox(), {1, 2, 3, 4});
  ExpectSides(own->GetTrimBox(), {-1, -1, -1, -1});
  EXPECT_FALSE(own->GetTrimBox()->GetIsValid());

  ExpectSides(m.Doc.GetPage(4)->GetMediabox(), {0, 0, 50, 40});  // through a reference
  EXPECT_EQ(m.Doc.GetPage(4)->GetCropbox(), nullptr);
}

// A damaged box entry must not make the page (and with it the document) unreadable: it counts as absent.
TEST(TkwPDPageTest, BoxOfTheWrongKindCountsAsAbsent) {
  TModelDoc m(kTree);
  TkwPDPage* noneCrop = m.Doc.GetPage(3);
  ExpectSides(noneCrop->GetCropbox(), {10, 20, 110, 220});
  EXPECT_TRUE(noneCrop->GetIsInheritedCropBox());
  EXPECT_GT(noneCrop->GetPageSize().Width, 0);
  TkwPDPage* badMedia = m.Doc.GetPage(5);
  ExpectSides(badMedia->GetMediabox(), {0, 0, 100, 100});
  EXPECT_TRUE(badMedia->GetIsInheritedMediaBox());
  ExpectSides(badMedia->GetTrimBox(), {-1, -1, -1, -1});
  ExpectSides(badMedia->GetBleedbox(), {-1, -1, -1, -1});
  EXPECT_NO_THROW(badMedia->GetPageSize());
}

TEST(TkwPDPageTest, RotateAsStoredOrInherited) {
  TModelDoc m(kTree);
  const int expected[] = {90, -90, 0, 450, 90};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(m.Doc.GetPage(i)->GetRotate(), expected[i - 1]) << i;
}

TEST(TkwPDPageTest, SizeFromCropBoxInTheDocumentUnit) {
  TModelDoc m(kTree);
  struct TCase { int Page; TkwMeasurementUnit Unit; double Width, Height; };
  const TCase cases[] = {
      {1, TkwMeasurementUnit::muPoints, 100, 200}, {2, TkwMeasurementUnit::muPoints, 306, 396},
      {2, TkwMeasurementUnit::muPixels, 408, 528}, {2, TkwMeasurementUnit::muInches, 4.25, 5.5},
      {4, TkwMeasurementUnit::muPoints, 50, 40},
  };
  for (const TCase& c : cases) {
    m.Doc.SetMeasurementUnit(c.Unit);
    const TkwPageSize size = m.Doc.GetPage(c.Page)->GetPageSize();
    EXPECT_DOUBLE_EQ(size.Width, c.Width) << c.Page;
    EXPECT_DOUBLE_EQ(size.Height, c.Height) << c.Page;
  }
}

TEST(TkwPDPageTest, ReversedBoxHasPositiveSize) {
  const std::string bytes = BuildTree({"<< /Type /Pages /Kids [3 0 R] >>", Page(2, "/MediaBox [612 792 0 0]")});
  TModelDoc m(bytes);
  EXPECT_EQ(m.Doc.GetPage(1)->GetPageWidth(), 612);
  EXPECT_EQ(m.Doc.GetPage(1)->GetPageHeight(), 792);
}

// The crop box counts as its part within the media box; an empty crop box, or one outside the media box, as
// the media box; a missing or empty media box, or one beyond the format's numbers, as US Letter. Every reader
// of the boxes sees the same.
TEST(TkwPDPageTest, VisibleBoxIsTheCropBoxWithinTheMediaBox) {
  // A width of 400 digits, which once wrapped to a page 954 million points wide.
  const std::string longWidth = "/MediaBox [0 0 6" + std::string(399, '1') + " 792]";
  struct Case {
    const char* Boxes;
    double Left, Bottom, Right, Top;
  } const cases[] = {
      {"/MediaBox [0 0 200 150] /CropBox [-100 -60 400 300]", 0, 0, 200, 150},
      {"/MediaBox [0 0 200 150] /CropBox [50 -10 300 100]", 50, 0, 200, 100},
      {"/MediaBox [0 0 200 150] /CropBox [150 100 20 10]", 20, 10, 150, 100},
      {"/MediaBox [0 0 200 150]", 0, 0, 200, 150},
      {"/MediaBox [0 0 200 150] /CropBox [300 300 400 400]", 0, 0, 200, 150},
      {"/MediaBox [0 0 600 800] /CropBox [600 800 600 800]", 0, 0, 600, 800},
      {"/MediaBox [0 0 800 600] /CropBox [0 0 0 0]", 0, 0, 800, 600},
      {"/MediaBox [0 0 800 600] /CropBox [10 10 10 500]", 0, 0, 800, 600},
      {"/CropBox [10 10 50 50]", 10, 10, 50, 50},
      {"", 0, 0, 612, 792},
      {"/MediaBox [0 0 0 0]", 0, 0, 612, 792},
      {"/MediaBox [0 0 0 0] /CropBox [0 0 0 0]", 0, 0, 612, 792},
      {"/MediaBox [5 5 5 900] /CropBox [100 100 300 900]", 100, 100, 300, 792},
      // Sides past the format's largest integer are no page's, however they are written; the largest is one.
      {"/MediaBox [0 0 3000000000 792]", 0, 0, 612, 792},
      {"/MediaBox [-2147483649 0 200 150]", 0, 0, 612, 792},
      {"/MediaBox [0 0 200 150] /CropBox [0 0 100 4294967296]", 0, 0, 100, 150},
      {"/MediaBox [0 0 2147483647 100]", 0, 0, 2147483647, 100},
      {longWidth.c_str(), 0, 0, 612, 792},
  };
  for (const Case& c : cases) {
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2, c.Boxes)}));
    TkwPDPage* page = m.Doc.GetPage(1);
    TkwPDRect box;
    ASSERT_TRUE(page->GetVisibleBox(box)) << c.Boxes;
    EXPECT_EQ(box.GetLeft(), c.Left) << c.Boxes;
    EXPECT_EQ(box.GetTop(), c.Bottom) << c.Boxes;
    EXPECT_EQ(box.GetRight(), c.Right) << c.Boxes;
    EXPECT_EQ(box.GetBottom(), c.Top) << c.Boxes;
    EXPECT_DOUBLE_EQ(page->GetPageWidth(), c.Right - c.Left) << c.Boxes;
    EXPECT_DOUBLE_EQ(page->GetPageHeight(), c.Top - c.Bottom) << c.Boxes;
    const TkwPDRect* media = page->GetMediabox();
    ASSERT_NE(media, nullptr) << c.Boxes;
    EXPECT_GT(std::abs(media->GetRight() - media->GetLeft()), 0) << c.Boxes;
    EXPECT_GT(std::abs(media->GetBottom() - media->GetTop()), 0) << c.Boxes;
    const TkwPDRect* crop = page->GetCropbox() != nullptr ? page->GetCropbox() : media;
    EXPECT_EQ(std::min(crop->GetLeft(), crop->GetRight()), c.Left) << c.Boxes;
    EXPECT_EQ(std::min(crop->GetTop(), crop->GetBottom()), c.Bottom) << c.Boxes;
    EXPECT_EQ(std::max(crop->GetLeft(), crop->GetRight()), c.Right) << c.Boxes;
    EXPECT_EQ(std::max(crop->GetTop(), crop->GetBottom()), c.Top) << c.Boxes;
  }
}

TEST(TkwPDPageTest, FreeResourcesDropsCachedBoxes) {
  TModelDoc m(kTree);
  TkwPDPage* page = m.Doc.GetPage(2);
  page->GetMediabox()->SetRight(700);
  page->FreeResources();
  EXPECT_EQ(page->GetInheritedProp(), nullptr);
  ExpectSides(page->GetMediabox(), {0, 0, 700, 792});  // the linked array took the change
}

}  // namespace
}  // namespace kw::test
