#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwvBuiltins.h"
#include "kwvRTFDocument.h"
#include "kwWordDOMSections.h"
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

// The header's first line stands where the section's header distance puts it: half an inch from the page's
// top unless "\headery" says otherwise, and the footer's line as far above the bottom ("\footery").
TEST_F(RTFSectionsDocumentTest, HeaderAndFooterDistancesFromThePageEdges) {
  const struct {
    const char* Words;
    double Header;
    double Footer;
  } cases[] = {{"", 48, 48}, {"\\headery1440\\footery360", 96, 24}, {"\\sectd\\headery360\\footery1440", 24, 96}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Words);
    TkwRTFDocument document;
    document.LoadFromStream(StreamOf(std::string("{\\rtf1\\paperh15840") + c.Words +
                                     "{\\header\\pard Head\\par}{\\footer\\pard Foot\\par}\\pard A\\par}"),
                            u"", true);
    ASSERT_EQ(document.GetPageCount(), 1);
    auto* page = dynamic_cast<TkwRTFPage*>(document.GetPage(1));
    ASSERT_NE(page, nullptr);
    std::vector<const TkwTextLine*> lines;
    const std::function<void(const TkwDocItem*)> visit = [&](const TkwDocItem* item) {
      if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
        lines.push_back(line);
      } else if (const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item)) {
        for (const TkwDocItem* child : element->GetlayoutedElements()) visit(child);
      } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
        for (const TkwDocItem* child : composite->GetItems()) visit(child);
      }
    };
    for (const TkwDocItem* item : page->GetDrawables()) visit(item);
    ASSERT_EQ(test::DrawableLines(page->GetDrawables()), (std::vector<std::string>{"Head", "A", "Foot"}));
    EXPECT_NEAR(lines.front()->GetY(), c.Header, 1);
    EXPECT_NEAR(1056 - lines.back()->GetY(), c.Footer, 1);
  }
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

// A table wider than its column (a two-column page, the grid as wide as the page) keeps its grid: the cells
// past the column's edge hold their words whole, and the page holds everything.
TEST_F(RTFSectionsDocumentTest, TableWiderThanItsColumnKeepsItsGrid) {
  TkwRTFDocument document;
  document.LoadFromStream(StreamOf("{\\rtf1\\paperw12240\\margl720\\margr720\\sectd\\cols2\\colsx720 "
                                   "\\trowd\\cellx4800\\cellx9600\\cellx10800\\pard\\intbl Embroidery\\cell "
                                   "Weighting\\cell Printing\\cell\\row\\pard after\\par}"),
                          u"", true);
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(Lines(document, 1), (std::vector<std::string>{"Embroidery", "Weighting", "Printing", "after"}));
}

// A paragraph with a page break before it starts a page, and is saved with it.
TEST_F(RTFSectionsDocumentTest, PageBreakBeforeStartsAPage) {
  const struct {
    const char* Word;
    std::vector<std::vector<std::string>> Pages;
  } cases[] = {{"\\pagebb", {{"A"}, {"B"}}}, {"\\pagebb0", {{"A", "B"}}}, {"", {{"A", "B"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    TkwRTFDocument document;
    const std::string input = std::string("{\\rtf1\\pard A\\par\\pard") + c.Word + " B\\par\\pard C\\par}";
    document.LoadFromStream(StreamOf(input), u"", true);
    std::vector<std::vector<std::string>> pages;
    for (int page = 1; page <= document.GetPageCount(); ++page) pages.push_back(Lines(document, page));
    pages.back().pop_back();  // C, after B on its page
    EXPECT_EQ(pages, c.Pages);
    TkwRTFDocument saved;
    saved.Assign(document, u"");
    MemoryStream stream;
    saved.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&stream); });
    ASSERT_TRUE(saved.Save());
    const auto bytes = stream.GetBytes();
    const std::string rtf(bytes.begin(), bytes.end());
    const std::size_t written = rtf.find("\\pagebb");
    EXPECT_EQ(written != std::string::npos, c.Pages.size() == 2);
    if (written != std::string::npos) EXPECT_LT(written, rtf.find(" B\\par"));
  }
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Saved as RTF, a document of a title-page section over three pages with a hard page break, then a continuous
// section in two columns, keeps its two sections: the break between them where the source has it, each with
// its break kind, page, margins, header distances, columns, and headers and footers ahead of its text; the
// pages of a section flow, the hard page break stays.
TEST_F(RTFSectionsDocumentTest, SavedSectionsAreTheSourcesSections) {
  TkwRTFDocument source;
  source.LoadFromFile(UTF8ToUnicode((kWordData / "sections_title_continuous.rtf").string()), u"");
  ASSERT_GE(source.GetPageCount(), 3);
  TkwRTFDocument document;
  document.Assign(source, u"");
  MemoryStream stream;
  document.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&stream); });
  ASSERT_TRUE(document.Save());
  const auto bytes = stream.GetBytes();
  const std::string rtf(bytes.begin(), bytes.end());

  ASSERT_EQ(Count(rtf, "\\sect\r\n}"), 2) << rtf;
  const std::size_t second = rtf.find("\\sectd", rtf.find("\\sect\r\n}"));
  ASSERT_NE(second, std::string::npos);
  const std::string first = rtf.substr(0, second);
  const std::string next = rtf.substr(second);
  const std::string page =
      "\\dntblnsbdb\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margrsxn1440\\margtsxn1440\\margbsxn1440"
      "\\headery720\\footery720";
  const struct {
    const std::string* Part;
    std::vector<std::string> InOrder;
  } sections[] = {
      {&first,
       {"\\sectd{" + page + "\\titlepg\\sectdefaultcl", "{\\header", "Running head", "{\\headerf", "First page head",
        "{\\footer", "Running foot", "{\\footerf", "First page foot", "paragraph 1.", "Before the hard break\\page ",
        "After the hard break", "paragraph 60.", "\\sect\r\n}"}},
      {&next,
       {"\\sectd\\sbknone{" + page + "\\cols2\\colsx720\\sectdefaultcl", "{\\header", "Running head", "{\\footer",
        "Running foot", "Continuous section paragraph 1,", "Continuous section paragraph 8,", "\\sect\r\n}"}},
  };
  for (const auto& section : sections) {
    std::size_t at = 0;
    for (const std::string& fragment : section.InOrder) {
      at = section.Part->find(fragment, at);
      ASSERT_NE(at, std::string::npos) << fragment << "\n" << *section.Part;
    }
  }
  for (const char* once : {"paragraph 30.", "\\page ", "Running head", "First page head", "\\titlepg"})
    EXPECT_EQ(Count(first, once), 1) << once;
  EXPECT_EQ(Count(next, "First page head"), 0);
  EXPECT_EQ(rtf.find("\\facingp"), std::string::npos);

  // Read back: the same two sections.
  TkwRTFDocument readBack;
  readBack.LoadFromStream(StreamOf(rtf), u"", true);
  ASSERT_EQ(readBack.GetSections().GetCount(), 2);
  EXPECT_TRUE(readBack.GetSections()[0]->GetIsTitlePage());
  EXPECT_EQ(readBack.GetSections()[1]->GetSectionType(), TkwSectionType::stContinuous);
  EXPECT_EQ(readBack.GetSections()[1]->GetColumnsCount(), 2);
}

}  // namespace
}  // namespace kw
