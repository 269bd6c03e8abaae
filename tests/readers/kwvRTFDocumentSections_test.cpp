#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwvBuiltins.h"
#include "kwvRTFDocument.h"
#include "readers/WordPageText.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

const fs::path kWordData = fs::path(KW_TEST_DATA_DIR) / "word";

std::vector<std::string> Lines(TkwRTFDocument& document, int page) {
  auto* rtfPage = dynamic_cast<TkwRTFPage*>(document.GetPage(page));
  return rtfPage != nullptr ? test::DrawableLines(rtfPage->GetDrawables()) : std::vector<std::string>{};
}

// The office suite's pages of a fixture: each page's non-empty lines.
std::vector<std::vector<std::string>> ReferencePages(const std::string& name) {
  std::ifstream in(kWordData / "refs" / "corpus" / "fixtures" / (name + ".ref"));
  std::vector<std::vector<std::string>> pages;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--- page ", 0) == 0) {
      pages.emplace_back();
    } else if (!pages.empty() && !line.empty()) {
      pages.back().push_back(line);
    }
  }
  return pages;
}

class RTFSectionsDocumentTest : public testing::Test {
 protected:
  void SetUp() override { RegisterBuiltins(); }
};

// Pages, and the header and footer of each, as the office suite lays the fixtures out.
TEST_F(RTFSectionsDocumentTest, PagesHeadersAndFootersAsTheReference) {
  for (const std::string name : {"rtf_sections.rtf", "rtf_columns.rtf"}) {
    const auto reference = ReferencePages(name);
    ASSERT_FALSE(reference.empty()) << name;
    TkwRTFDocument document;
    document.LoadFromFile(UTF8ToUnicode((kWordData / name).string()), u"");
    ASSERT_EQ(document.GetPageCount(), static_cast<int>(reference.size())) << name;
    for (int page = 1; page <= document.GetPageCount(); ++page) {
      const std::vector<std::string> lines = Lines(document, page);
      const std::vector<std::string>& expected = reference[page - 1];
      ASSERT_GE(lines.size(), 2u) << name << " page " << page;
      EXPECT_EQ(lines.front(), expected.front()) << name << " page " << page;
      // The reference's text of a page of columns may give the footer before the last column.
      EXPECT_NE(std::find(expected.begin(), expected.end(), lines.back()), expected.end())
          << name << " page " << page << ": " << lines.back();
      EXPECT_NE(lines.back().find("ooter"), std::string::npos) << name << " page " << page;
    }
  }
}

MemoryStream* StreamOf(std::string_view text) {
  return new MemoryStream(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A section that goes on without "\sectd" shows the header of the one before, laid out from a copy.
TEST_F(RTFSectionsDocumentTest, HeadersCarryIntoTheNextSection) {
  TkwRTFDocument document;
  document.LoadFromStream(StreamOf("{\\rtf1 {\\header\\pard Running head\\par}\\pard A\\par\\sect B\\par}"), u"",
                          true);
  ASSERT_EQ(document.GetPageCount(), 2);
  EXPECT_EQ(Lines(document, 1), (std::vector<std::string>{"Running head", "A"}));
  EXPECT_EQ(Lines(document, 2), (std::vector<std::string>{"Running head", "B"}));
}

// Page geometry that leaves no room for text still shows the text.
TEST_F(RTFSectionsDocumentTest, TextSurvivesImpossiblePageGeometry) {
  for (const char* input : {"{\\rtf1\\paperw0\\paperh0 Hello\\par}", "{\\rtf1\\margl9000\\margr9000 Hello\\par}",
                            "{\\rtf1\\sectd\\margtsxn9000\\margbsxn9000 Hello\\par}",
                            "{\\rtf1\\sectd\\cols64\\colsx2000 Hello\\par}"}) {
    TkwRTFDocument document;
    document.LoadFromStream(StreamOf(input), u"", true);
    ASSERT_GE(document.GetPageCount(), 1) << input;
    std::string text;
    for (int page = 1; page <= document.GetPageCount(); ++page)
      for (const std::string& line : Lines(document, page)) text += line;
    EXPECT_EQ(text, "Hello") << input;
  }
}

}  // namespace
}  // namespace kw
