/*
 * Builds small documents in code, paginates them with TkwWordLayoutEngine and checks which lines
 * land on which page and at what height. A test fills a FlowDocumentBuilder, wraps it in a
 * TestWordParser and passes that to the fixture's Paginate, which gathers FPages and FSections;
 * PageLines and PageTexts then flatten a page into lines to compare. The fixture first swaps the
 * default canvas for a fixed-width one, so positions are plain arithmetic. Pages point at items
 * the sections hold, so both are kept until the checks are over. The last test reads its cases and
 * the expected page summaries from two text files.
 */
#include "kwWordLayoutEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "TestWordParser.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutManager.h"
#include "kwWordLayoutTables.h"

namespace kw {
namespace {

using flowtest::FixedWidthCanvas;
using flowtest::FlowDocumentBuilder;
using flowtest::TestWordParser;

// 10 points on the fixed-width canvas: 6 pixels a character, lines 16 high. A default section's body is
// 864 high: 54 lines.
constexpr int kLineHeight = 16;
// The body height is the page's 1056 less a margin of 96 above and below: 864 / 16 = 54. Tests add
// 1 to a multiple of this to force one more page.
constexpr int kLinesPerPage = 54;

// Joins the text items in the line's own order. Other items, such as a text box anchored in the
// line, add nothing here; CollectLines reports their lines separately.
std::u16string LineText(const TkwTextLine& line) {
  std::u16string text;
  for (TkwDocItem* item : line.GetItems())
    if (auto* piece = dynamic_cast<TkwTextitem*>(item)) text += piece->GetText();
  return text;
}

// The text lines an item paints: itself, a column's or a header's lines.
void CollectLines(TkwDocItem* item, std::vector<const TkwTextLine*>& lines) {
  // Depth first, in painting order: a line is listed before the lines nested in its items. An item
  // of none of the four kinds, such as a border line or a bare text item, is passed over, which
  // also ends the recursion.
  if (auto* line = dynamic_cast<TkwTextLine*>(item)) {
    lines.push_back(line);
    for (TkwDocItem* child : line->GetItems()) CollectLines(child, lines);
  } else if (auto* box = dynamic_cast<TkwTextBox*>(item)) {
    // A box is read through its laid-out items, not its source paragraphs, so a box whose content
    // was not laid out gives no lines.
    for (TkwDocItem* child : box->GetLayoutedDocItems()) CollectLines(child, lines);
  } else if (auto* column = dynamic_cast<TkwColumn*>(item)) {
    for (TkwDocItem* child : column->GetItems()) CollectLines(child, lines);
  } else if (auto* element = dynamic_cast<TkwHeaderFooterElement*>(item)) {
    for (TkwDocItem* child : element->GetlayoutedElements()) CollectLines(child, lines);
  }
}

// The pointers are borrowed and last no longer than the page and the document items behind it. The
// order is that of the page's elements: tests count on a header's lines coming first and a
// footer's last.
std::vector<const TkwTextLine*> PageLines(TkwWordPage& page) {
  std::vector<const TkwTextLine*> lines;
  for (TkwDocItem* item : page.GetPageElements()) CollectLines(item, lines);
  return lines;
}

// A line without text gives an empty string, so the indexes match those of PageLines.
std::vector<std::u16string> PageTexts(TkwWordPage& page) {
  std::vector<std::u16string> texts;
  for (const TkwTextLine* line : PageLines(page)) texts.push_back(LineText(*line));
  return texts;
}

// Common ground of the engine tests: a mediator, a builder for the document, and the results of
// the last pagination. Tests that run several cases make a local mediator and builder for each, so
// that no content is carried from one case to the next.
class WordLayoutEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default canvas class is global to the process, so the former one is put back in
    // TearDown. Both factories are replaced, the one without an argument and the one taking an
    // object, so that no real font is measured by either way.
    FSavedCanvasClass = GetDefaultCanvasClass();
    SetDefaultCanvasClass(TkwCanvasClass{
        []() -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<FixedWidthCanvas>(); },
        [](TObject*) -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<FixedWidthCanvas>(); }});
  }
  void TearDown() override {
    // Pages go before the sections, since their raw elements point at items the sections own. Left
    // to the destructors the order would be the reverse: FSections is declared after FPages and
    // would be destroyed first.
    FPages.clear();
    FSections.Clear();
    SetDefaultCanvasClass(FSavedCanvasClass);
  }

  // Adds one body paragraph holding a single run. The reference stays useful for comparing against
  // a page's raw elements, which are the same objects.
  TkwParagraph& Line(const std::u16string& text) {
    TkwParagraph& paragraph = FBuilder.Paragraph();
    FBuilder.Run(paragraph, text);
    return paragraph;
  }
  // Numbers from 0, so a line's number tells its page: with 54 lines a page, "p-54" opens the
  // second page and "p-108" the third.
  void Lines(const std::u16string& prefix, int count) {
    for (int i = 0; i < count; ++i) Line(prefix + std::u16string(u"-") + UTF8ToUnicode(std::to_string(i)));
  }

  // Paginates what the builder holds (or sections / body given) until the engine says it is done.
  void Paginate() { Paginate(TestWordParser(FMediator, FBuilder)); }
  // Appends to FPages, so a test that paginates more than once clears it first; otherwise old
  // pages would shift the indexes. The parser must outlive the engine, which works from a
  // reference to it, and does so as the caller's temporary lasts for the whole call.
  void Paginate(TestWordParser&& parser) {
    TkwWordLayoutEngine engine(parser);
    // The limit turns a pagination that never ends into a failed page count instead of a hanging
    // test.
    while (FPages.size() < 1000) {
      std::unique_ptr<TkwWordPage> page = engine.GetNextPage();
      if (!page) break;
      FPages.push_back(std::move(page));
    }
    // The sections are taken over before the engine goes out of scope, because the pages in FPages
    // still point at their items.
    FSections = engine.GetElementExtractor()->TakeSections();
    // Flattens the sections' items in document order. This is the list that the pages' raw
    // elements, put end to end, are compared with.
    FElements.clear();
    for (const auto& section : FSections)
      for (TkwDocItem* item : section->GetItems()) FElements.push_back(item);
  }
  // A page without text lines gives an empty string, and a page that does not exist makes at()
  // throw. Where a header shows, this is the header's line and not the body's.
  std::u16string FirstLine(std::size_t page) {
    const auto texts = PageTexts(*FPages.at(page));
    return texts.empty() ? std::u16string() : texts.front();
  }

  // Declared before the builder, which is constructed with a reference to it.
  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  std::vector<std::unique_ptr<TkwWordPage>> FPages;
  ObjectList<TkwSection> FSections;
  // Borrowed pointers into FSections, renewed by each Paginate; they dangle once FSections is
  // cleared.
  std::vector<TkwDocItem*> FElements;
  TkwCanvasClass FSavedCanvasClass;
};

TEST_F(WordLayoutEngineTest, WithoutACanvasClassCreationFails) {
  // An empty class has no factory to make a canvas with. TearDown still restores the saved class,
  // so the tests that follow are not affected.
  SetDefaultCanvasClass(TkwCanvasClass{});
  Line(u"a");
  // Made outside the expectation, so that only the engine's constructor can satisfy it.
  TestWordParser parser(FMediator, FBuilder);
  EXPECT_THROW(TkwWordLayoutEngine engine(parser), EAbstractError);
}

// A document without body content still has its first page (where its headers and footers show).
TEST_F(WordLayoutEngineTest, EmptyBodyGivesOnePage) {
  FBuilder.Section();
  Paginate();
  EXPECT_EQ(FPages.size(), 1u);
}

TEST_F(WordLayoutEngineTest, TextFlowsOverPagesAndRawElementsPartitionTheBody) {
  // 160 lines: two full pages and 52 lines on the third, which leaves room there for just two
  // lines of the long paragraph.
  Lines(u"p", 2 * kLinesPerPage + 52);
  // The body is 816 - 2 * 96 = 624 wide and a letter 6, hence 104 letters a line. The 309 letters
  // split into 104, 104 and 101.
  TkwParagraph& longOne = Line(std::u16string(103 * 3, u'x'));  // three lines: 104 letters fill one
  Lines(u"q", 5);
  Paginate();
  ASSERT_EQ(FPages.size(), 4u);
  EXPECT_EQ(FirstLine(0), u"p-0");
  EXPECT_EQ(FirstLine(1), u"p-54");
  EXPECT_EQ(FirstLine(2), u"p-108");
  // The top margin: a page reached by overflow starts at the same height as the first.
  EXPECT_EQ(PageLines(*FPages[2])[0]->GetY(), 96);
  // The long paragraph starts on page 3 with two lines and ends on page 4 with one.
  EXPECT_EQ(PageTexts(*FPages[2]).size(), static_cast<std::size_t>(kLinesPerPage));
  EXPECT_EQ(FirstLine(3), std::u16string(103 * 3 - 2 * 104, u'x'));
  // The last 101 letters of the long paragraph and the five q lines.
  EXPECT_EQ(PageTexts(*FPages[3]).size(), 6u);
  EXPECT_EQ(PageTexts(*FPages[3]).back(), u"q-4");
  // A split paragraph counts as a raw element of the page it starts on. Page 4 therefore opens
  // with q-0, the fifth element from the end, although the first line it paints belongs to the
  // long paragraph.
  EXPECT_EQ(FPages[3]->GetPageRawElements().GetItem(0), FElements.at(FElements.size() - 5));

  // Put end to end, the pages' raw elements must equal the body: no element missing, none listed
  // twice, none out of order.
  std::vector<TkwDocItem*> raw;
  for (const auto& page : FPages)
    for (TkwDocItem* item : page->GetPageRawElements()) raw.push_back(item);
  EXPECT_EQ(raw, FElements);
  EXPECT_EQ(FPages[2]->GetPageRawElements().GetItem(FPages[2]->GetPageRawElements().GetCount() - 1), &longOne);
  // Items carry the page index from 0.
  for (std::size_t i = 0; i < FPages.size(); ++i)
    for (const TkwTextLine* line : PageLines(*FPages[i])) {
      // The number is checked on the line and on its first item, as both carry one and both must
      // follow when a paragraph is split over two pages.
      EXPECT_EQ(line->GetPageNumber(), static_cast<int>(i));
      EXPECT_EQ(line->GetItem(0)->GetPageNumber(), static_cast<int>(i));
    }
}

TEST_F(WordLayoutEngineTest, BreaksAndSectionChanges) {
  struct Case {
    const char* Name;
    TkwSectionType SecondSection;
    bool PageBreak;
    // The expected texts, one inner list for each page. Comparing the whole structure checks the
    // page count as well.
    std::vector<std::vector<std::u16string>> Pages;
  };
  // The first section holds a, b and c, the second d. In the page break case the second section is
  // continuous, so d joins c on page 2 instead of opening a third page.
  const Case cases[] = {
      {"page break", TkwSectionType::stContinuous, true, {{u"a", u"b"}, {u"c", u"d"}}},
      {"next page", TkwSectionType::stNextPage, false, {{u"a", u"b", u"c"}, {u"d"}}},
      // An odd-page section starting on page 2 starts there: no blank page is put in.
      {"odd page", TkwSectionType::stOddPageSection, false, {{u"a", u"b", u"c"}, {u"d"}}},
      {"continuous", TkwSectionType::stContinuous, false, {{u"a", u"b", u"c", u"d"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new document for each case; the fixture's own builder would still hold the paragraphs of
    // the case before.
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    builder.Section();
    builder.Run(builder.Paragraph(), u"a");
    TkwParagraph& b = builder.Paragraph();
    builder.Run(b, u"b");
    // The break comes after the text in the same paragraph, so b stays on page 1. Nothing of it is
    // left over that would show as an extra line above c.
    if (c.PageBreak) builder.Break(b, TkwBreakType::btPage);
    builder.Run(builder.Paragraph(), u"c");
    builder.Section().SetSectionType(c.SecondSection);
    builder.Run(builder.Paragraph(), u"d");
    FPages.clear();
    Paginate(TestWordParser(mediator, builder));
    std::vector<std::vector<std::u16string>> pages;
    for (const auto& page : FPages) pages.push_back(PageTexts(*page));
    EXPECT_EQ(pages, c.Pages);
    // Only in the plain continuous case do all four lines share page 1. In the others lines[3]
    // would not exist.
    if (c.SecondSection == TkwSectionType::stContinuous && !c.PageBreak) {
      // The continuous section goes on right below.
      const auto lines = PageLines(*FPages[0]);
      EXPECT_EQ(lines[3]->GetY(), lines[2]->GetY() + kLineHeight);
    }
  }
}

// A paragraph that breaks the page before it stays only at the top of a page: a continuous section goes
// on below text, even when its first paragraph is empty; a new page's section starts at the top.
TEST_F(WordLayoutEngineTest, PageBreakBeforeInASectionBelowText) {
  struct Case {
    const char* Name;
    TkwSectionType SecondSection;
    bool EmptyFirst;  // the second section opens with an empty paragraph
    std::vector<std::vector<std::u16string>> Pages;
  };
  // All three expect two pages. In the next page case the heading already stands at the top of a
  // new page, so its own break must not add a blank one. In the first case the empty paragraph
  // gives no text line, so page 1 still lists just "a".
  const Case cases[] = {
      {"continuous, empty paragraph first", TkwSectionType::stContinuous, true, {{u"a"}, {u"b"}}},
      {"continuous", TkwSectionType::stContinuous, false, {{u"a"}, {u"b"}}},
      {"next page", TkwSectionType::stNextPage, false, {{u"a"}, {u"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    builder.Section();
    builder.Run(builder.Paragraph(), u"a");
    builder.Section().SetSectionType(c.SecondSection);
    // Puts an empty paragraph between the section's start and the heading: the heading is then not
    // the section's first paragraph, yet its break must still take effect.
    if (c.EmptyFirst) builder.Paragraph();
    TkwParagraph& heading = builder.Paragraph();
    // Set on the final properties, those the layout reads, before the engine sees the paragraph.
    heading.GetFinalParagraphProperties()->SetPageBreakBefore(true);
    builder.Run(heading, u"b");
    FPages.clear();
    Paginate(TestWordParser(mediator, builder));
    std::vector<std::vector<std::u16string>> pages;
    for (const auto& page : FPages) pages.push_back(PageTexts(*page));
    EXPECT_EQ(pages, c.Pages);
  }
}

TEST_F(WordLayoutEngineTest, SectionsWithoutASectionListGetADefaultSection) {
  // No section list with a plain body, and an empty list: one default section holds the body.
  for (bool emptyList : {false, true}) {
    SCOPED_TRACE(emptyList);
    ObjectList<TkwDocItem> body;
    // Built by hand, since the builder would supply a section of its own.
    auto paragraph = flowtest::NewFinalParagraph();
    auto run = flowtest::NewFinalRun();
    run->Add(flowtest::NewTaggedTextItem(u"alone", run->GetFinalRunProperties()));
    // The paragraph takes over the run from the raw pointer, so release() leaves a single owner.
    paragraph->Add(run.release());
    body.Add(std::move(paragraph));
    // Without a value the parser reports no section list at all; after emplace() it reports a list
    // with nothing in it. Both have to lead to the same default section.
    std::optional<ObjectList<TkwSection>> sections;
    if (emptyList) sections.emplace();
    FPages.clear();
    Paginate(TestWordParser(FMediator, std::move(sections), std::move(body)));
    ASSERT_EQ(FPages.size(), 1u);
    EXPECT_EQ(FirstLine(0), u"alone");
    // 816 wide and a top margin of 96 are the default section's measures, which show that one was
    // made.
    EXPECT_EQ(FPages[0]->GetPageSize().Width, 816);
    EXPECT_EQ(PageLines(*FPages[0])[0]->GetY(), 96);
  }
}

TEST_F(WordLayoutEngineTest, FooterShowsPageNumberAndPageCount) {
  TkwSection& section = FBuilder.Section();
  // The distance of the footer from the page's bottom edge: its line starts at 1056 - 48 = 1008,
  // below the body's end at 960, so a page keeps its 54 lines.
  section.GetPageMargin().SetFooter(48);
  TkwParagraph& footer = FBuilder.Paragraph(section.GetDefaultPageFooter());
  FBuilder.Run(footer, u"Page ");
  // The "1" is the field's stored result. It must be replaced on each page, and for NUMPAGES on
  // page 1 too, where it would otherwise read "of 1".
  FBuilder.Field(footer, u"PAGE", u"1");
  FBuilder.Run(footer, u" of ");
  FBuilder.Field(footer, u"NUMPAGES", u"1");
  Lines(u"p", 2 * kLinesPerPage + 1);
  Paginate();
  ASSERT_EQ(FPages.size(), 3u);
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    SCOPED_TRACE(i);
    // Read after all pages exist. The total is not known while page 1 is laid out, so "of 3" there
    // shows that the count is filled in afterwards.
    const auto texts = PageTexts(*FPages[i]);
    EXPECT_EQ(texts.back(), u"Page " + UTF8ToUnicode(std::to_string(i + 1)) + u" of 3");
    EXPECT_EQ(PageLines(*FPages[i]).back()->GetY(), 1056 - 48);
  }
  // The page's search text has the footer of this page.
  EXPECT_NE(FPages[1]->GetWordPageSearchItems().GetTextBuilder().find(u"Page 2"), std::u16string::npos);
}

// A footer whose page number measures as the last page's keeps its layout with the new number in place; it is
// laid out again where the number grows a digit (page 10 on the fixed-width canvas). The footer's first line
// is marked after each page: a page that finds the mark kept the layout.
TEST_F(WordLayoutEngineTest, FooterLaidOutAgainOnlyWhereItsNumberChangesWidth) {
  TkwSection& section = FBuilder.Section();
  section.GetPageMargin().SetFooter(48);
  TkwParagraph& footer = FBuilder.Paragraph(section.GetDefaultPageFooter());
  FBuilder.Run(footer, u"Page ");
  FBuilder.Field(footer, u"PAGE", u"1");
  FBuilder.Run(footer, u" of ");
  FBuilder.Field(footer, u"NUMPAGES", u"1");
  // 595 lines make 12 pages: enough to go from 9 to 10 and then to see the two-digit layout kept
  // on pages 11 and 12.
  Lines(u"p", 11 * kLinesPerPage + 1);
  // A negative number cannot be a page index, so finding it on an item means that nothing has laid
  // that item out since.
  constexpr int kMark = -77;
  std::vector<bool> kept;
  {
    TestWordParser parser(FMediator, FBuilder);
    TkwWordLayoutEngine engine(parser);
    // The loop is written out here instead of calling Paginate, because the section's footer has
    // to be looked at between one page and the next.
    while (auto page = engine.GetNextPage()) {
      FPages.push_back(std::move(page));
      ASSERT_FALSE(section.GetDefaultPageFooter().GetlayoutedElements().IsEmpty());
      TkwDocItem* first = *section.GetDefaultPageFooter().GetlayoutedElements().begin();
      // Read before the mark is set again: it tells whether laying out this page left the footer's
      // first line as the previous turn marked it.
      kept.push_back(first->GetPageNumber() == kMark);
      first->SetPageNumber(kMark);
    }
    FSections = engine.GetElementExtractor()->TakeSections();
  }
  ASSERT_EQ(FPages.size(), 12u);
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    SCOPED_TRACE(i);
    // Checked after the last page, when each page must still show its own number. A kept layout
    // therefore may not mean that pages share one number text.
    EXPECT_EQ(PageTexts(*FPages[i]).back(), u"Page " + UTF8ToUnicode(std::to_string(i + 1)) + u" of 12");
    // Page 1 has no former layout to keep, and page 10 (index 9) needs a second digit; all others
    // keep theirs.
    EXPECT_EQ(kept[i], i != 0 && i != 9);
  }
}

// A footer's page fields in a table, a nested table and a text box show each page's numbers, as those of its
// paragraphs do; a header without such fields is laid out once.
TEST_F(WordLayoutEngineTest, PageFieldsInFooterTablesAndTextBoxes) {
  TkwSection& section = FBuilder.Section();
  // A distance of 96 starts the footer higher than in the tests before, as it has to hold a table
  // and a box.
  section.GetPageMargin().SetFooter(96);
  TkwHeaderFooterElement& footer = section.GetDefaultPageFooter();
  flow::TkwTable& table = FBuilder.Table(footer, 1, 2, 200);
  TkwTableCell& left = *table.GetRows()[0]->GetCells()[0];
  // A cell from the builder already has a paragraph as its first item, and the fields are added to
  // that one.
  TkwParagraph& cell = static_cast<TkwParagraph&>(*left.GetDocItems()[0]);
  FBuilder.Run(cell, u"T");
  FBuilder.Field(cell, u"PAGE", u"1");
  FBuilder.Run(cell, u"/");
  FBuilder.Field(cell, u"NUMPAGES", u"1");
  // The nested table goes into the second cell, two levels below the footer, so finding its PAGE
  // field takes a descent through both tables.
  flow::TkwTable& nested = FBuilder.Table(*table.GetRows()[0]->GetCells()[1], 1, 1, 150);
  TkwParagraph& inner = static_cast<TkwParagraph&>(*nested.GetRows()[0]->GetCells()[0]->GetDocItems()[0]);
  FBuilder.Run(inner, u"N");
  FBuilder.Field(inner, u"PAGE", u"1");
  TkwParagraph& holder = FBuilder.Paragraph(footer);
  TkwTextBox& box = FBuilder.TextBox(holder, TSize{200, 40});
  TkwParagraph& boxed = FBuilder.Paragraph(box);
  FBuilder.Run(boxed, u"B");
  FBuilder.Field(boxed, u"PAGE", u"1");
  FBuilder.Run(boxed, u"/");
  FBuilder.Field(boxed, u"NUMPAGES", u"1");
  FBuilder.Run(FBuilder.Paragraph(section.GetDefaultPageHeader()), u"Plain header");
  Lines(u"p", 2 * kLinesPerPage + 20);
  Paginate();
  // A lower bound is enough: the tall footer takes lines from the body, so the page count depends
  // on its height. The expected total is taken from the pages actually made.
  ASSERT_GE(FPages.size(), 3u);
  const std::u16string count = UTF8ToUnicode(std::to_string(FPages.size()));
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    SCOPED_TRACE(i);
    const std::u16string number = UTF8ToUnicode(std::to_string(i + 1));
    const auto texts = PageTexts(*FPages[i]);
    // On page 1 of 3 these are "T1/3", "N1" and "B1/3". They are searched for anywhere on the
    // page, so the order of cells and boxes does not matter.
    for (const std::u16string& wanted : {u"T" + number + u"/" + count, u"N" + number, u"B" + number + u"/" + count})
      EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << UnicodeToUTF8(wanted);
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Plain header"), texts.end());
  }
  // A header without page fields is shared by its pages, not copied for each.
  const auto element = [](TkwWordPage& page) -> const TkwDocItem* {
    for (TkwDocItem* item : page.GetPageElements())
      if (dynamic_cast<TkwHeaderFooterElement*>(item) != nullptr) return item;
    return nullptr;
  };
  // Needed before the comparison below, since two missing elements would compare equal as null
  // pointers. The same address on two pages means that one laid-out header serves both.
  EXPECT_NE(element(*FPages[0]), nullptr);
  EXPECT_EQ(element(*FPages[0]), element(*FPages[1]));
}

// A text box laid out again frees the items of its former layout: a page-count field that the new layout
// does not reach (here a box nested too deep to show its content) no longer names the freed text.
TEST_F(WordLayoutEngineTest, TextBoxLaidOutAgainForgetsItsFormerPageCountText) {
  TkwSection& section = FBuilder.Section();
  TkwParagraph& holder = FBuilder.Paragraph(section.GetDefaultPageHeader());
  TkwTextBox& box = FBuilder.TextBox(holder, TSize{200, 40});
  TkwParagraph& boxed = FBuilder.Paragraph(box);
  FBuilder.Run(boxed, u"of ");
  // The cast to a reference throws if the builder made another kind of field, so the checks below
  // cannot run on a null pointer.
  auto& field = dynamic_cast<TkwNumPages&>(FBuilder.Field(boxed, u"NUMPAGES", u"1"));
  FixedWidthCanvas canvas;
  std::vector<TkwNumPages*> fields;
  // The same paragraph is laid out twice, each time by a new engine. The first pass shows the
  // box's content, and the second starts at the deepest level, where the content is left out.
  for (const int depth : {0, kMaxTableNesting}) {
    SCOPED_TRACE(depth);
    TkwPageLayoutEngine engine(&section, TRect{96, 48, 720, 1000}, 1, 0, canvas);
    engine.SetNestingDepth(depth);
    // Filled in by ProcessParagraph; the value given here is just a start.
    TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
    engine.ProcessParagraph(holder, cause, &fields);
    engine.FinalizeLayout();
    // The list is shared by both passes, so one entry after the second means that the field was
    // not recorded twice.
    ASSERT_EQ(fields.size(), 1u);
    if (depth == 0) {
      ASSERT_NE(field.GetTextItem(), nullptr);
      // The text that stands in for the page count until the total is known.
      EXPECT_EQ(field.GetTextItem()->GetText(), u"***");
    } else {
      EXPECT_EQ(field.GetTextItem(), nullptr);
    }
  }
}

TEST_F(WordLayoutEngineTest, TitlePageAndEvenOddHeaders) {
  struct Case {
    bool TitlePage;
    bool EvenOdd;
    std::vector<std::u16string> Headers;
  };
  // Each expected list follows from two choices: page 1 takes the first header if there is a title
  // page, and the other pages alternate only if even and odd headers are on. With both on, page 1
  // is "first" and page 2 still "even".
  const Case cases[] = {
      {true, false, {u"first", u"odd", u"odd", u"odd"}},
      {false, true, {u"odd", u"even", u"odd", u"even"}},
      {true, true, {u"first", u"even", u"odd", u"even"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.TitlePage << c.EvenOdd);
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    TkwSection& section = builder.Section();
    section.SetIsTitlePage(c.TitlePage);
    section.SetIsEvenOddHeaders(c.EvenOdd);
    section.GetPageMargin().SetHeader(48);
    // All three headers are filled in every case, so the flags alone decide which one shows.
    builder.Run(builder.Paragraph(section.GetFirstPageHeader()), u"first");
    builder.Run(builder.Paragraph(section.GetEvenPageHeader()), u"even");
    builder.Run(builder.Paragraph(section.GetDefaultPageHeader()), u"odd");
    // 163 lines give four pages. The header's line, from 48 to 64, ends above the body's top at 96
    // and takes no line away.
    for (int i = 0; i < 3 * kLinesPerPage + 1; ++i) builder.Run(builder.Paragraph(), u"x");
    FPages.clear();
    Paginate(TestWordParser(mediator, builder));
    ASSERT_EQ(FPages.size(), 4u);
    for (std::size_t i = 0; i < FPages.size(); ++i) {
      EXPECT_EQ(FirstLine(i), c.Headers[i]) << i;
      EXPECT_EQ(PageLines(*FPages[i])[0]->GetY(), 48);
    }
  }
}

// Odd and even headers go by the number a page shows: a section that starts on page 2 opens with its even
// header, though the page is the first of its section.
TEST_F(WordLayoutEngineTest, EvenOddHeadersGoByThePageNumber) {
  for (const char16_t* name : {u"one", u"two"}) {
    TkwSection& section = FBuilder.Section();
    section.SetIsEvenOddHeaders(true);
    FBuilder.Run(FBuilder.Paragraph(section.GetEvenPageHeader()), std::u16string(u"even ") + name);
    FBuilder.Run(FBuilder.Paragraph(section.GetDefaultPageHeader()), std::u16string(u"odd ") + name);
    // One line keeps section one on page 1; 55 lines spread section two over pages 2 and 3.
    // Counted within its section, page 2 would be the first and show the odd header.
    Lines(name, name == std::u16string(u"one") ? 1 : kLinesPerPage + 1);
  }
  Paginate();
  ASSERT_EQ(FPages.size(), 3u);
  const std::u16string expected[] = {u"odd one", u"even two", u"odd two"};
  for (std::size_t i = 0; i < FPages.size(); ++i) EXPECT_EQ(FirstLine(i), expected[i]) << i;
}

TEST_F(WordLayoutEngineTest, PageBorderOnTheFirstPageOfEverySection) {
  // Sets only the top side, so a bordered page has exactly one border line. The border is handed
  // over to the section.
  auto borderedSection = [&]() {
    TkwSection& section = FBuilder.Section();
    auto border = std::make_unique<TkwPageBorder>();
    auto top = std::make_unique<TkwBorder>(2);
    top->Setspace(24);
    border->SetTop(std::move(top));
    border->SetPageBorderDisplay(TkwPageBorderDisplay::pbdFirstPage);
    section.SetPageBorder(std::move(border));
  };
  borderedSection();
  // One line more than a page holds gives the first section a second page, on which the border
  // must not show.
  Lines(u"a", kLinesPerPage + 1);
  borderedSection();
  Line(u"b");
  Paginate();
  ASSERT_EQ(FPages.size(), 3u);
  auto borderLines = [](TkwWordPage& page) {
    std::vector<TkwLine*> lines;
    for (TkwDocItem* item : page.GetPageElements())
      if (auto* line = dynamic_cast<TkwLine*>(item)) lines.push_back(line);
    return lines;
  };
  // Asserted first, as the two checks below index into the list. The line lies at 24, the border's
  // space counted from the page's edge, and is as thick as the border is wide.
  ASSERT_EQ(borderLines(*FPages[0]).size(), 1u);
  EXPECT_EQ(borderLines(*FPages[0])[0]->GetstartY(), 24);
  EXPECT_EQ(borderLines(*FPages[0])[0]->GetWidth(), 2);
  EXPECT_TRUE(borderLines(*FPages[1]).empty());
  EXPECT_EQ(borderLines(*FPages[2]).size(), 1u);
}

TEST_F(WordLayoutEngineTest, TallFooterMovesUpOnEveryPage) {
  // Five footer lines from 1056 - 48 would end 32 below the page: the footer moves up to end at 1008, also
  // when it is laid out again for each page's number.
  TkwSection& section = FBuilder.Section();
  section.GetPageMargin().SetFooter(48);
  // Four plain lines and one with the PAGE field make the five; the field forces a new look at the
  // footer on each page.
  for (int i = 0; i < 4; ++i) FBuilder.Run(FBuilder.Paragraph(section.GetDefaultPageFooter()), u"f");
  FBuilder.Field(FBuilder.Paragraph(section.GetDefaultPageFooter()), u"PAGE", u"1");
  Lines(u"p", kLinesPerPage + 1);
  Paginate();
  ASSERT_GE(FPages.size(), 2u);
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    SCOPED_TRACE(i);
    const auto lines = PageLines(*FPages[i]);
    EXPECT_EQ(LineText(*lines.back()), UTF8ToUnicode(std::to_string(i + 1)));
    EXPECT_EQ(lines.back()->GetY() + kLineHeight, 1008);
    // The body keeps clear of the footer.
    EXPECT_LE(lines[lines.size() - 6]->GetY() + kLineHeight, 1008 - 5 * kLineHeight);
  }
}

TEST_F(WordLayoutEngineTest, HeaderOrFooterTallerThanThePageIsCut) {
  // 200 lines of header or footer, a PAGE field among them: cut where the body keeps a fifth of the 912
  // between the header's top (48) and the bottom margin (1056 - 96), or between the top margin (96) and the
  // footer's bottom (1056 - 48). Every body line is placed, beside the cut header or footer on every page.
  for (bool footer : {false, true}) {
    SCOPED_TRACE(footer);
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    TkwSection& section = builder.Section();
    section.GetPageMargin().SetHeader(48);
    section.GetPageMargin().SetFooter(48);
    // The casts give both branches of the conditional one common type, so the same code can fill
    // either element.
    TkwHeaderFooterElement& element = footer ? static_cast<TkwHeaderFooterElement&>(section.GetDefaultPageFooter())
                                             : static_cast<TkwHeaderFooterElement&>(section.GetDefaultPageHeader());
    builder.Field(builder.Paragraph(element), u"PAGE", u"1");
    for (int i = 0; i < 200; ++i) builder.Run(builder.Paragraph(element), u"h");
    for (int i = 0; i < 2 * kLinesPerPage; ++i)
      builder.Run(builder.Paragraph(), u"p-" + UTF8ToUnicode(std::to_string(i)));
    FPages.clear();
    Paginate(TestWordParser(mediator, builder));
    ASSERT_FALSE(FPages.empty());
    // 912 / 5 is 182 in whole numbers. A cut footer may reach from 278 to 1008 and a cut header
    // from 48 to 778, which leaves the body 182, or 11 lines, on a page.
    const int bandTop = footer ? 96 + 912 / 5 : 48;
    const int bandBottom = footer ? 1008 : 48 + 912 - 912 / 5;
    int bodyLines = 0;
    for (std::size_t i = 0; i < FPages.size(); ++i) {
      SCOPED_TRACE(i);
      int pageBodyLines = 0;
      // The tops start at the page's height and the bottoms at 0, so the first line found replaces
      // them. If no header or footer line were found, the height below would be negative and the
      // check would fail.
      int bodyTop = 1056, bodyBottom = 0, shownTop = 1056, shownBottom = 0;
      for (const TkwTextLine* line : PageLines(*FPages[i])) {
        if (LineText(*line).empty()) continue;
        // Body lines are told apart by the prefix "p-"; the others are "h" or a page number.
        const bool body = LineText(*line).rfind(u"p-", 0) == 0;
        pageBodyLines += body ? 1 : 0;
        (body ? bodyTop : shownTop) = std::min(body ? bodyTop : shownTop, line->GetY());
        (body ? bodyBottom : shownBottom) = std::max(body ? bodyBottom : shownBottom, line->GetY() + kLineHeight);
      }
      EXPECT_GT(pageBodyLines, 0);
      EXPECT_GE(shownTop, bandTop);
      EXPECT_LE(shownBottom, bandBottom);
      // Guards against the opposite mistake, an element cut away almost entirely: the band is 730
      // high.
      EXPECT_GT(shownBottom - shownTop, 500);
      if (footer) EXPECT_LE(bodyBottom, shownTop);
      else EXPECT_GE(bodyTop, shownBottom);
      bodyLines += pageBodyLines;
    }
    // The sum over all pages shows that no body line was lost or painted twice where the pages
    // were cut short.
    EXPECT_EQ(bodyLines, 2 * kLinesPerPage);
  }
}

TEST_F(WordLayoutEngineTest, ContentTallerThanThePageEnds) {
  // A line taller than the body: with a header the pages are never empty, yet pagination ends with every
  // line placed.
  for (bool header : {false, true}) {
    SCOPED_TRACE(header);
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    TkwSection& section = builder.Section();
    if (header) builder.Run(builder.Paragraph(section.GetDefaultPageHeader()), u"h");
    // The last argument is the run's font size, large enough that the line cannot fit in the 864
    // of the body.
    builder.Run(builder.Paragraph(), u"B", 1000);
    builder.Run(builder.Paragraph(), u"after");
    FPages.clear();
    Paginate(TestWordParser(mediator, builder));
    ASSERT_FALSE(FPages.empty());
    // Far below the limit in Paginate, so an engine that keeps producing pages for the same line
    // is caught.
    ASSERT_LT(FPages.size(), 10u);
    std::vector<std::u16string> all;
    for (const auto& page : FPages)
      for (const auto& text : PageTexts(*page)) all.push_back(text);
    // Searched for instead of compared as a list, because the header's "h" lines are among the
    // texts in the second case.
    EXPECT_NE(std::find(all.begin(), all.end(), u"B"), all.end());
    EXPECT_EQ(all.back(), u"after");
  }
}

TEST_F(WordLayoutEngineTest, BlankPagesOfEmptyParagraphsDoNotEndTheDocument) {
  // Four pages of empty paragraphs come out blank; the text after them still gets its page. A page holds
  // 54 paragraph marks; the 55th, reaching past the bottom, ends it.
  for (int i = 0; i < 4 * (kLinesPerPage + 1); ++i) FBuilder.Paragraph();
  Line(u"text");
  Paginate();
  ASSERT_EQ(FPages.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(FPages[i]->GetPageElements().IsEmpty()) << i;
  EXPECT_EQ(FirstLine(4), u"text");
  EXPECT_EQ(PageLines(*FPages[4])[0]->GetY(), 96);
}

TEST_F(WordLayoutEngineTest, TablesAreTakenInReadingOrder) {
  Line(u"before");
  flow::TkwTable& table = FBuilder.Table(2, 2, 100);
  Line(u"after");
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  // The table's cells are empty and give no text, so its place is checked through the raw elements
  // below.
  EXPECT_EQ(PageTexts(*FPages[0]), (std::vector<std::u16string>{u"before", u"after"}));
  ASSERT_EQ(FPages[0]->GetPageRawElements().GetCount(), 3);
  // The same object as in the document, not a copy, and between the two paragraphs.
  EXPECT_EQ(FPages[0]->GetPageRawElements().GetItem(1), &table);
}

TEST_F(WordLayoutEngineTest, ColumnsFillInTurn) {
  TkwSection& section = FBuilder.Section();
  for (int i = 0; i < 2; ++i) {
    auto column = std::make_unique<TkwWordColumn>();
    column->SetWidth(300);
    column->Setspace(24);
    section.GetColumns().Add(std::move(column));
  }
  // 57 lines: 54 fill the first column and three go on in the second, so the page count stays at
  // one.
  Lines(u"c", kLinesPerPage + 3);
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  const auto lines = PageLines(*FPages[0]);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLinesPerPage + 3));
  EXPECT_EQ(lines[0]->GetItem(0)->GetX(), 96);
  EXPECT_EQ(LineText(*lines[kLinesPerPage]), u"c-54");
  // The second column starts after the first one's width and space, at 420, and its first line is
  // back at the top margin.
  EXPECT_EQ(lines[kLinesPerPage]->GetItem(0)->GetX(), 96 + 300 + 24);
  EXPECT_EQ(lines[kLinesPerPage]->GetY(), 96);
}

TEST_F(WordLayoutEngineTest, ContinuousBreakBalancesTheColumnsAbove) {
  TkwSection& section = FBuilder.Section();
  for (int i = 0; i < 2; ++i) {
    auto column = std::make_unique<TkwWordColumn>();
    column->SetWidth(300);
    column->Setspace(24);
    section.GetColumns().Add(std::move(column));
  }
  Lines(u"c", 10);
  // The new section sets no columns of its own, so "below" runs across the body under the balanced
  // pair.
  FBuilder.Section().SetSectionType(TkwSectionType::stContinuous);
  Line(u"below");
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  const auto lines = PageLines(*FPages[0]);
  ASSERT_EQ(lines.size(), 11u);
  // 10 lines of 16: h = round((160 + 16 * 1.5) / 2) = 92, so five lines a column.
  std::vector<int> xs;
  // Only the column lines; the eleventh, "below", also starts at 96 and would spoil the count.
  for (int i = 0; i < 10; ++i) xs.push_back(lines[i]->GetItem(0)->GetX());
  EXPECT_EQ(std::count(xs.begin(), xs.end(), 96), 5);
  EXPECT_EQ(LineText(*lines[5]), u"c-5");
  EXPECT_EQ(lines[5]->GetY(), 96);
  EXPECT_EQ(LineText(*lines[10]), u"below");
  // The section goes on under the balanced height of 92, at 188, and not directly under the fifth
  // line, which ends at 176.
  EXPECT_EQ(lines[10]->GetY(), 96 + 92);
}

TEST(TkwPageStatusTest, FreesOnlyTheTableCopyItOwns) {
  // A document table left over stays the document's; a copy made for the page state goes with it (the
  // sanitizers report a double free or a leak otherwise).
  flow::TkwTable table(1, 1, 0);
  { TkwPageStatus(0).SetLeftOverTable(&table); }
  {
    TkwPageStatus status(0);
    std::unique_ptr<TkwDocItem> copy = table.Clone();
    // The typed pointer is fetched before the copy is moved from, as both are passed to the same
    // call.
    auto* copied = static_cast<flow::TkwTable*>(copy.get());
    status.SetLeftOverTable(copied, std::move(copy));
    EXPECT_EQ(status.GetLeftOverTable(), copied);
  }
  // Reads the original after both statuses are gone, to show that it is still whole.
  EXPECT_EQ(table.GetRows().GetCount(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Pages against a reference word processor (pagination_pages.txt, made by scripts/flow_oracle.py from
// pagination_cases.txt).

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The case files write a blank inside a value as an underscore, because Words would split the
// value there.
std::string Spaced(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// Header text with {PAGE} and {NUMPAGES} as fields.
void AddTextWithFields(FlowDocumentBuilder& builder, TkwParagraph& paragraph, const std::string& text) {
  std::string rest = Spaced(text);
  while (!rest.empty()) {
    const std::size_t open = rest.find('{');
    // Looked for from the opening brace on, so a stray closing brace before it counts as text.
    // Without a complete pair the rest becomes one plain run.
    const std::size_t close = rest.find('}', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) {
      builder.Run(paragraph, UTF8ToUnicode(rest), 12);
      break;
    }
    if (open > 0) builder.Run(paragraph, UTF8ToUnicode(rest.substr(0, open)), 12);
    builder.Field(paragraph, UTF8ToUnicode(rest.substr(open + 1, close - open - 1)), u"1");
    rest = rest.substr(close + 1);
  }
}

// With the exact rule the line height comes from this setting and not from the font, so page
// breaks do not depend on how the canvas measures letters.
void ExactLines(TkwParagraph& paragraph) {
  paragraph.GetFinalParagraphProperties()->SetLineSpacingRule(TkwSpacingRule::srExact);
  paragraph.GetFinalParagraphProperties()->SetLineSpacing(300);
}

// Turns the steps of one case into a document: "evenodd", "section TYPE options", "paras COUNT
// PREFIX" and "break". A step with another first word is ignored.
void BuildPaginationCase(FlowDocumentBuilder& builder, const std::vector<std::string>& steps) {
  bool evenOdd = false;
  for (const std::string& step : steps) {
    const std::vector<std::string> words = Words(step);
    if (words[0] == "evenodd") {
      // Remembered for the sections that follow; those already built keep their setting.
      evenOdd = true;
    } else if (words[0] == "section") {
      TkwSection& section = builder.Section();
      section.SetSectionType(words[1] == "continuous" ? TkwSectionType::stContinuous : TkwSectionType::stNextPage);
      section.SetIsEvenOddHeaders(evenOdd);
      section.GetPageMargin().SetHeader(48);
      section.GetPageMargin().SetFooter(48);
      for (std::size_t i = 2; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        // An option without "=" still works: find gives npos, so the key is the whole word, and
        // npos + 1 wraps to 0, which makes the value the whole word too. "title" is therefore read
        // as the key "title".
        const std::string key = words[i].substr(0, eq);
        const std::string value = words[i].substr(eq + 1);
        // Stays null for keys that name no header or footer, which are then handled by the
        // branches below.
        TkwHeaderFooterElement* element = nullptr;
        if (key == "header") element = &section.GetDefaultPageHeader();
        if (key == "firstheader") element = &section.GetFirstPageHeader();
        if (key == "evenheader") element = &section.GetEvenPageHeader();
        if (key == "footer") element = &section.GetDefaultPageFooter();
        if (element != nullptr) {
          TkwParagraph& paragraph = builder.Paragraph(*element);
          ExactLines(paragraph);
          AddTextWithFields(builder, paragraph, value);
        } else if (key == "title") {
          section.SetIsTitlePage(true);
        } else if (key == "cols") {
          // Two columns of 288 with 48 between them fill the body's 624.
          for (int c = 0; c < 2; ++c) {
            auto column = std::make_unique<TkwWordColumn>();
            column->SetWidth(288);
            column->Setspace(48);
            section.GetColumns().Add(std::move(column));
          }
        } else if (key == "border") {
          auto border = std::make_unique<TkwPageBorder>();
          // Makes a new border at each call, since each side takes ownership of the one it is
          // given.
          auto side = [] {
            auto b = std::make_unique<TkwBorder>(3);
            b->Setspace(32);
            return b;
          };
          border->SetTop(side());
          border->SetLeft(side());
          border->SetBottom(side());
          border->SetRight(side());
          // Another value leaves the display setting as the border was created.
          if (value == "first") border->SetPageBorderDisplay(TkwPageBorderDisplay::pbdFirstPage);
          section.SetPageBorder(std::move(border));
        }
      }
    } else if (words[0] == "paras") {
      // Counts from 1: "paras 3 a" gives "a1 line", "a2 line" and "a3 line".
      for (int i = 1; i <= std::stoi(words[1]); ++i) {
        TkwParagraph& paragraph = builder.Paragraph();
        ExactLines(paragraph);
        builder.Run(paragraph, UTF8ToUnicode(words[2] + std::to_string(i) + " line"), 12);
      }
    } else if (words[0] == "break") {
      builder.Break(builder.Paragraph(), TkwBreakType::btPage);
    }
  }
}

// "page K|HEADER|FOOTER|FIRST|LAST|COUNT" as the reference summary reads a page.
std::string PageSummary(TkwWordPage& page, int number) {
  struct Placed {
    int X, Y;
    std::string Text;
  };
  std::vector<Placed> lines;
  for (const TkwTextLine* line : PageLines(page)) {
    std::string text = UnicodeToUTF8(LineText(*line));
    // For a text of blanks only, find_first_not_of gives npos and the whole string is erased. The
    // next line then finds nothing either, and npos + 1 wraps to 0, which is valid on an empty
    // string.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    // A line with text has at least one item, so asking for the first one's X is allowed only
    // after this check.
    if (!text.empty()) lines.push_back({line->GetItem(0)->GetX(), line->GetY(), text});
  }
  std::string header;
  std::string footer;
  std::vector<Placed> body;
  for (const Placed& line : lines) {
    std::string& band = line.Y < 88 ? header : footer;
    if (line.Y >= 88 && line.Y < 960) body.push_back(line);
    else band += (band.empty() ? "" : " ") + line.Text;
  }
  // By height, then from left to right. With two columns FIRST is the top line on the left, while
  // LAST is the lowest line of either column and the right one if both end level.
  std::stable_sort(body.begin(), body.end(),
                   [](const Placed& a, const Placed& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  auto orDash = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
  return "page " + std::to_string(number) + "|" + orDash(header) + "|" + orDash(footer) + "|" +
         (body.empty() ? "-" : body.front().Text) + "|" + (body.empty() ? "-" : body.back().Text) + "|" +
         std::to_string(body.size());
}

TEST_F(WordLayoutEngineTest, PagesAgreeWithTheReference) {
  std::map<std::string, std::vector<std::string>> cases;
  // Keeps the cases in the order of the file; the map would run them sorted by name.
  std::vector<std::string> order;
  {
    std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/pagination_cases.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("case ", 0) == 0) order.push_back(Words(line)[1]);
      else if (!order.empty()) cases[order.back()].push_back(line);
    }
  }
  std::map<std::string, std::vector<std::string>> reference;
  {
    std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/pagination_pages.txt");
    std::string current;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("case ", 0) == 0) current = Words(line)[1];
      else if (!line.empty()) reference[current].push_back(line);
    }
  }
  // A file that could not be opened gives no cases, and without this check the loop below would
  // pass with nothing compared.
  ASSERT_FALSE(order.empty());
  for (const std::string& name : order) {
    SCOPED_TRACE(name);
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    BuildPaginationCase(builder, cases[name]);
    FPages.clear();
    FSections.Clear();
    Paginate(TestWordParser(mediator, builder));
    // The page count comes first, so even an empty result has one line. A case absent from the
    // reference yields an empty list there and fails instead of passing unnoticed.
    std::vector<std::string> ours{"pages " + std::to_string(FPages.size())};
    for (std::size_t i = 0; i < FPages.size(); ++i) ours.push_back(PageSummary(*FPages[i], static_cast<int>(i + 1)));
    EXPECT_EQ(ours, reference[name]);
  }
}

}  // namespace
}  // namespace kw
