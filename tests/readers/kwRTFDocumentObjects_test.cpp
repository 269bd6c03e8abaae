// Pictures, fields and document information of corpus RTF files, through the RTF document type.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwvBuiltins.h"
#include "kwvRTFDocument.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMImages.h"
#include "utils/ooxml/WordPageText.h"

namespace kw {
namespace {

class RTFDocumentObjectsTest : public testing::Test {
 protected:
  void SetUp() override {
    KW_SKIP_WITHOUT_CORPUS();
    RegisterBuiltins();
  }

  void Load(const std::string& name) {
    FDocument.LoadFromFile(UTF8ToUnicode(std::string(KW_CORPUS_DIR) + "/rtf/" + name), u"");
  }

  // The size of every picture drawn on each page.
  std::vector<std::vector<std::pair<int, int>>> PicturesByPage() {
    std::vector<std::vector<std::pair<int, int>>> pages;
    for (int index = 1; index <= FDocument.GetPageCount(); ++index) {
      std::vector<std::pair<int, int>>& sizes = pages.emplace_back();
      auto* page = dynamic_cast<TkwRTFPage*>(FDocument.GetPage(index));
      if (page == nullptr) continue;
      for (const TkwDocItem* item : page->GetDrawables()) AddPictures(item, sizes);
    }
    return pages;
  }

  static void AddPictures(const TkwDocItem* item, std::vector<std::pair<int, int>>& sizes) {
    if (const auto* picture = dynamic_cast<const TkwWordImage*>(item)) {
      sizes.emplace_back(picture->GetWidth(), picture->GetHeight());
    } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
      for (const TkwDocItem* child : composite->GetItems()) AddPictures(child, sizes);
    }
  }

  TkwRTFDocument FDocument;
};

using TSizes = std::vector<std::pair<int, int>>;

TEST_F(RTFDocumentObjectsTest, PicturesOfSimplePict) {
  // The office suite's PDF of the file shows three 134 x 62 pictures at 96 pixels per inch on its one page.
  Load("simplepict.rtf");
  EXPECT_EQ(PicturesByPage(), (std::vector<TSizes>{{{134, 62}, {134, 62}, {134, 62}}}));
}

TEST_F(RTFDocumentObjectsTest, PicturesOfWmf) {
  Load("wmf.rtf");
  TSizes all;
  for (const TSizes& page : PicturesByPage()) all.insert(all.end(), page.begin(), page.end());
  EXPECT_EQ(all.size(), 40U);
  // Two of the pictures the office suite's PDF holds as images, 371 x 265 and 335 x 292 points.
  for (const auto& size : {std::pair{495, 353}, std::pair{447, 389}})
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [size](const auto& found) {
      return std::abs(found.first - size.first) <= 2 && std::abs(found.second - size.second) <= 2;
    })) << size.first << " x " << size.second;
}

TEST_F(RTFDocumentObjectsTest, HyperlinksShowTheirResults) {
  Load("hyperlink.rtf");
  ASSERT_EQ(FDocument.GetPageCount(), 1);
  auto* page = dynamic_cast<TkwRTFPage*>(FDocument.GetPage(1));
  ASSERT_NE(page, nullptr);
  std::string text;
  for (const std::string& line : test::DrawableLines(page->GetDrawables())) text += line + "\n";
  EXPECT_NE(text.find("this project."), std::string::npos) << text;
  EXPECT_NE(text.find("an unsafe link link"), std::string::npos) << text;
  EXPECT_EQ(text.find("github"), std::string::npos) << text;
}

TEST_F(RTFDocumentObjectsTest, InformationOfColors) {
  Load("colors.rtf");
  const auto* info = dynamic_cast<const TkwWordDocumentInfo*>(FDocument.GetDocumentInfo());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetTitle(), u"This is a test RTF");
  EXPECT_EQ(info->GetAuthor(), u"Mirco");
  EXPECT_EQ(info->GetLastModifiedBy(), u"Mirco");
}

}  // namespace
}  // namespace kw
