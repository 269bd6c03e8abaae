// Corpus papers through the formatter, from the peer's word boxes (scripts/bbox_to_ptext.py) and from the
// content extractor's elements: every run the line analyser keeps lands in exactly one paragraph, each page
// starts with a new-page section, and multi-column sections carry their column layout.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "CorpusTestUtil.h"
#include "PText.h"
#include "kwFormatter.h"
#include "kwvPDFContentExtractor.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvSpaceWidth.h"

namespace kw {
namespace {

// Totals of one formatter run over all of its pages. Each run counted in Runs ends up in Placed,
// in Duplicated or, if it was lost, in neither.
struct TFigures {
  int Pages = 0;
  int Sections = 0;
  int NewPages = 0;
  int ColumnSections = 0;
  int Paragraphs = 0;
  int Tables = 0;
  int Runs = 0;        // text runs with a finite box
  int Placed = 0;      // of those, found in exactly one paragraph
  int Duplicated = 0;  // found in more than one
  double Ms = 0;
};

// Runs without a usable box are left out of the tally, so losing one of them does not fail the
// test.
bool Finite(const TkwTextElement& element) {
  const TkWRectF* box = element.GetBoundingRect();
  return box != nullptr && std::isfinite(box->GetX()) && std::isfinite(box->GetY()) &&
         std::isfinite(box->GetWidth()) && std::isfinite(box->GetHeight());
}

// Walks tables down to the paragraphs in their cells, nested tables included, and raises the tally
// of each run it meets. Only elements already in `seen` count, so the caller has to register the
// runs before formatting.
void Count(const TkwDocItemList& items, std::map<const TkwDocItem*, int>& seen, TFigures& f) {
  for (const TkwDocItem* item : items) {
    if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
      ++f.Tables;
      for (const TkwFormatterTableRow* row : table->GetRows())
        for (const TkwFormatterTableCell* cell : row->GetCells()) Count(cell->GetDocItems(), seen, f);
    } else if (const auto* p = dynamic_cast<const TkwFormatterParagraph*>(item)) {
      bool text = false;
      for (const TkwDocItem* element : p->GetDocItems()) {
        auto it = seen.find(element);
        if (it == seen.end()) continue;
        ++it->second;
        text = true;
      }
      // A paragraph counts only if it holds at least one registered run; empty ones do not inflate
      // the figure.
      f.Paragraphs += text;
    }
  }
}

// Formats the pages in turn; the pages' elements are changed in place.
TFigures Format(std::vector<TkwPageData*> pages, TkwSpaceWidths& widths) {
  TFigures f;
  std::map<const TkwDocItem*, int> seen;
  for (TkwPageData* page : pages)
    for (const TkwDocItem* item : page->GetDocItems())
      if (const auto* element = dynamic_cast<const TkwTextElement*>(item); element != nullptr && Finite(*element)) {
        // Registered with zero before the formatter starts, so that a run that never turns up in
        // the output still shows as missing.
        seen[element] = 0;
        ++f.Runs;
      }
  TkwFormatter formatter(nullptr, &widths);
  const auto start = std::chrono::steady_clock::now();
  // Adding a page is the only call made before the formatted data is read, so the time measured is
  // that of these adds.
  for (TkwPageData* page : pages) formatter.GetUnformattedData().GetCollection().Add(page);
  f.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  f.Pages = static_cast<int>(pages.size());
  for (const TkwDocItem* item : formatter.GetFormattedData().GetCollection()) {
    const auto& section = static_cast<const TkwFormatterSection&>(*item);
    ++f.Sections;
    f.NewPages += section.GetSectionType() == TkwSectionType::stNextPage;
    if (section.GetColumns().GetCount() > 1) {
      ++f.ColumnSections;
      for (const TkwFormatterWordColumns* column : section.GetColumns()) {
        // The bounds are loose on purpose of a sanity check: they catch values that are not finite
        // or far beyond a page, not small layout differences.
        EXPECT_TRUE(std::isfinite(column->GetWidth()) && column->GetWidth() >= 0 && column->GetWidth() < 2000)
            << column->GetWidth();
        EXPECT_TRUE(std::isfinite(column->GetSpace()) && std::abs(column->GetSpace()) < 2000);
      }
    }
    Count(section.GetDocItems(), seen, f);
  }
  // A tally of 0 means the run was lost, 1 that it was placed once, and 2 or more that it was
  // repeated, whether in several paragraphs or within one.
  for (const auto& [element, times] : seen) {
    f.Placed += times == 1;
    f.Duplicated += times > 1;
  }
  return f;
}

// Prints the figures for reading and then checks them. Placed equal to Runs already rules out both
// lost and repeated runs; the separate check on Duplicated tells the two failures apart.
void Report(const std::string& name, const char* what, const TFigures& f) {
  std::printf("%s, %s: %d pages, %d sections (%d new pages, %d with columns), %d paragraphs, %d tables; %d of %d "
              "runs in one paragraph, %d in several; %.1f ms (%.0f pages/s, debug build)\n",
              name.c_str(), what, f.Pages, f.Sections, f.NewPages, f.ColumnSections, f.Paragraphs, f.Tables,
              f.Placed, f.Runs, f.Duplicated, f.Ms, f.Pages / (f.Ms / 1000));
  EXPECT_EQ(f.Placed, f.Runs) << what;
  EXPECT_EQ(f.Duplicated, 0) << what;
  EXPECT_EQ(f.NewPages, f.Pages) << what;  // every page of these papers has text
}

class ReflowFormatterTest : public ::testing::TestWithParam<const char*> {};

// Formats each paper twice, from the peer's words and from our own extractor, so a failure in just
// the second pass points to the shape of the extracted elements. The space widths are shared by
// both passes.
TEST_P(ReflowFormatterTest, CorpusPagesReflowIntoSections) {
  KW_SKIP_WITHOUT_CORPUS();
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0 || std::system("python3 --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext or python3 is missing";
  const std::string name = GetParam();
  const std::string pdf = test::CorpusFile("pdf/" + name + ".pdf");
  std::string dir = (std::filesystem::temp_directory_path() / "kw_reflow_formatter_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the writable buffer of a string that
  // is not const.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string command = "python3 '" KW_SOURCE_DIR "/scripts/bbox_to_ptext.py' '" + pdf + "' '" + dir + "/peer.ptext'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto peerWords = test::LoadPText(dir + "/peer.ptext");
  // The words are in memory by now, so the directory can go before the checks that may end the
  // test.
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(peerWords.empty());

  TkwSpaceWidths widths;
  std::vector<TkwPageData*> pages;
  for (auto& page : peerWords) pages.push_back(&page->Page);
  Report(name, "peer words", Format(pages, widths));

  TkwPDFDocumentHandler doc;
  doc.LoadDocument(pdf);
  // Owns the extracted elements that the pages below point to, so it has to live through the
  // second Format call.
  std::vector<std::unique_ptr<TkwPDFPageText>> texts;
  std::vector<std::unique_ptr<TkwPageData>> extracted;
  pages.clear();
  for (int n = 1; n <= doc.GetPageCount(); ++n) {
    // A fresh extractor for each page keeps the elements of one page from mixing with those of the
    // next.
    TkwPDFContentExtractor extractor;
    doc.GetPage(n)->Display(extractor, 72, 72, 0, true, false, false, false);
    texts.push_back(extractor.TakePageText());
    extracted.push_back(std::make_unique<TkwPageData>());
    extracted.back()->SetPageWidth(612);
    extracted.back()->SetPageHeight(792);
    for (TkwDocItem* item : texts.back()->Items) extracted.back()->GetDocItems().Add(item);
    pages.push_back(extracted.back().get());
  }
  Report(name, "extracted elements", Format(pages, widths));
  // The elements came from `texts`, so the page lists let go of them before the pages are
  // destroyed.
  for (auto& page : extracted) page->GetDocItems().Clear();
}

// Each value is both the name in the report and the file name, without ".pdf", under the corpus
// directory "pdf".
INSTANTIATE_TEST_SUITE_P(Corpus, ReflowFormatterTest, ::testing::Values("tracemonkey", "standard_fonts"));

}  // namespace
}  // namespace kw
