// Pictures, fields and document information of corpus RTF files, through the RTF document type.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CorpusTestUtil.h"
#include "documents/DocumentTestUtil.h"
#include "kwvBuiltins.h"
#include "kwvRTFDocument.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMImages.h"
#include "readers/WordPageText.h"

namespace kw {
namespace {

using TSizes = std::vector<std::pair<int, int>>;

// GoogleTest builds a new fixture object for each test, so no test sees pages or information
// loaded by another. Load fills the shared document, and the picture helpers read its laid-out
// pages afterwards.
class RTFDocumentObjectsTest : public testing::Test {
 protected:
  void SetUp() override {
    KW_SKIP_WITHOUT_CORPUS();
    RegisterBuiltins();
  }

  void Load(const std::string& name) {
    FDocument.LoadFromFile(UTF8ToUnicode(std::string(KW_CORPUS_DIR) + "/rtf/" + name), u"");
  }

  // The rectangle of every picture drawn on each page.
  std::vector<std::vector<TRect>> PicturesByPage() {
    std::vector<std::vector<TRect>> pages;
    // Page numbers start at 1 while the result is indexed from 0, so page 1 ends up in pages[0].
    for (int index = 1; index <= FDocument.GetPageCount(); ++index) {
      // The entry is added before the cast, so a page of another type still leaves an empty list
      // and the result keeps one entry per page.
      std::vector<TRect>& rectangles = pages.emplace_back();
      auto* page = dynamic_cast<TkwRTFPage*>(FDocument.GetPage(index));
      if (page == nullptr) continue;
      for (const TkwDocItem* item : page->GetDrawables()) AddPictures(item, rectangles);
    }
    return pages;
  }

  // Walks depth first, so rectangles come out in item order. A picture ends the descent, and items
  // that are neither picture nor composite add nothing.
  static void AddPictures(const TkwDocItem* item, std::vector<TRect>& rectangles) {
    if (const auto* picture = dynamic_cast<const TkwWordImage*>(item)) {
      rectangles.push_back(picture->GetBoundingRect());
    } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
      for (const TkwDocItem* child : composite->GetItems()) AddPictures(child, rectangles);
    }
  }

  static std::vector<std::pair<int, int>> Sizes(const std::vector<TRect>& rectangles) {
    std::vector<std::pair<int, int>> sizes;
    for (const TRect& rectangle : rectangles) sizes.emplace_back(rectangle.Width(), rectangle.Height());
    return sizes;
  }

  TkwRTFDocument FDocument;
};

TEST_F(RTFDocumentObjectsTest, PicturesOfSimplePict) {
  // The office suite's PDF of the file shows three 134 x 62 pictures at 96 pixels per inch on its one page.
  Load("simplepict.rtf");
  const std::vector<std::vector<TRect>> pages = PicturesByPage();
  // Must stop the test on failure, because pages[0] is read next.
  ASSERT_EQ(pages.size(), 1U);
  EXPECT_EQ(Sizes(pages[0]), (TSizes{{134, 62}, {134, 62}, {134, 62}}));
  // Each is a metafile holding a bitmap, drawn into its rectangle.
  const TkwPageSize size = FDocument.GetPage(1)->GetPageSize();
  // The bitmap takes the page's own size, so picture rectangles serve directly as pixel
  // coordinates.
  const Bitmap drawn = test::DrawPage(FDocument.GetPage(1), static_cast<int>(size.Width), static_cast<int>(size.Height), 0);
  for (const TRect& picture : pages[0]) {
    int inked = 0;
    // Right and Bottom are exclusive, so a 134 x 62 picture gives 8308 samples. The integer
    // threshold is then 830, and at least 831 of them must differ from opaque white.
    for (int y = picture.Top; y < picture.Bottom; ++y)
      for (int x = picture.Left; x < picture.Right; ++x) inked += drawn.GetPixel(x, y) != MakeArgb(255, 255, 255, 255);
    EXPECT_GT(inked, picture.Width() * picture.Height() / 10) << picture.Left << "," << picture.Top;
  }
}

TEST_F(RTFDocumentObjectsTest, PicturesOfWmf) {
  Load("wmf.rtf");
  TSizes all;
  for (const std::vector<TRect>& page : PicturesByPage()) {
    // Kept in a local because begin and end must come from the same vector.
    const TSizes sizes = Sizes(page);
    all.insert(all.end(), sizes.begin(), sizes.end());
  }
  EXPECT_EQ(all.size(), 40U);
  // Two of the pictures the office suite's PDF holds as images, 371 x 265 and 335 x 292 points.
  for (const auto& size : {std::pair{495, 353}, std::pair{447, 389}})
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [size](const auto& found) {
      // At 96 pixels per inch, 371 x 265 points become 494.7 x 353.3, hence 495 x 353. Each side
      // may be 2 pixels off.
      return std::abs(found.first - size.first) <= 2 && std::abs(found.second - size.second) <= 2;
    })) << size.first << " x " << size.second;
}

TEST_F(RTFDocumentObjectsTest, HyperlinksShowTheirResults) {
  Load("hyperlink.rtf");
  ASSERT_EQ(FDocument.GetPageCount(), 1);
  auto* page = dynamic_cast<TkwRTFPage*>(FDocument.GetPage(1));
  ASSERT_NE(page, nullptr);
  std::string text;
  // The newline after each line means a phrase is found only if it lies within one laid-out line.
  for (const std::string& line : test::DrawableLines(page->GetDrawables())) text += line + "\n";
  EXPECT_NE(text.find("this project."), std::string::npos) << text;
  EXPECT_NE(text.find("an unsafe link link"), std::string::npos) << text;
  // A link's address belongs to the field's instruction, which must not appear among the drawn
  // text.
  EXPECT_EQ(text.find("github"), std::string::npos) << text;
}

TEST_F(RTFDocumentObjectsTest, InformationOfColors) {
  Load("colors.rtf");
  const auto* info = dynamic_cast<const TkwWordDocumentInfo*>(FDocument.GetDocumentInfo());
  // Null covers both missing information and information of another type.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetTitle(), u"This is a test RTF");
  EXPECT_EQ(info->GetAuthor(), u"Mirco");
  EXPECT_EQ(info->GetLastModifiedBy(), u"Mirco");
}

}  // namespace
}  // namespace kw
