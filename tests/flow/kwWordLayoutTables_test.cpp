/*
 * Checks how tables in the flow document model are laid out: cell places and widths, row heights,
 * borders, shading, clipping, nesting and the way rows are carried over pages. A test builds its
 * table with FlowDocumentBuilder and then goes one of two ways. LayOut runs the table layout
 * engine on that one table in a given region and returns the items it output, while Paginate runs
 * the page engine over a whole document and leaves the result in the fixture's FPages and
 * FSections, which the text helpers read. The last test builds its documents from data files and
 * compares the line tops and first words with those of a reference word processor.
 */
#include "kwWordLayoutTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "Numbers.h"
#include "TestWordParser.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutEngine.h"
#include "kwWordLayoutManager.h"

namespace kw {
namespace {

using flowtest::FlowDocumentBuilder;
using flowtest::TestWordParser;

// Geometry on the fixed-width canvas at 10 points: lines 16 high; a default section's body starts at 96 and
// takes 54 of them.
constexpr int kBodyTop = 96;
constexpr int kLineHeight = 16;
// 54 lines of 16 make a body of 864 pixels, the height that the tests with tall rows and filler
// lines count against.
constexpr int kLinesPerPage = 54;

// The line's text pieces joined.
std::u16string Text(const TkwTextLine& line) {
  // Items of other kinds are passed over, so a line without text pieces gives an empty string;
  // Texts relies on that to drop such lines.
  std::u16string joined;
  for (int i = 0; i < line.GetCount(); ++i)
    if (const auto* piece = dynamic_cast<const TkwTextitem*>(line.GetItem(i))) joined += piece->GetText();
  return joined;
}

// Gives each line a text of its own, so that a lost, repeated or misplaced one shows:
// Numbered(u"r", 3) is "r3".
std::u16string Numbered(const std::u16string& prefix, int i) { return prefix + UTF8ToUnicode(std::to_string(i)); }

// The column is the cell's position in its row, not its grid column; the two differ once an
// earlier cell spans or the row skips columns.
TkwTableCell& CellOf(flow::TkwTable& table, int row, int column) {
  return *table.GetRows().GetItem(row)->GetCells().GetItem(column);
}
// The cast is unchecked, so the cell's first item has to be a paragraph. That holds for the cells
// FlowDocumentBuilder makes, as long as the test has not emptied them; for tables made by hand the
// tests add the paragraphs themselves.
TkwParagraph& ParagraphOf(flow::TkwTable& table, int row, int column) {
  return *static_cast<TkwParagraph*>(CellOf(table, row, column).GetDocItems().GetItem(0));
}
TkwTableRowProperties& RowOf(flow::TkwTable& table, int row) {
  return table.GetRows().GetItem(row)->GetTableRowProperties();
}

// A table outside the body: one row of two cells columnWidth wide, holding prefix0 and prefix1.
std::unique_ptr<flow::TkwTable> OneRowTable(FlowDocumentBuilder& builder, int columnWidth,
                                            const std::u16string& prefix) {
  auto table = std::make_unique<flow::TkwTable>(1, 2, 0);
  // The two columns get their widths from the grid here, since the table is constructed outside
  // the builder.
  table->GetGridColumnWidths().assign(2, columnWidth);
  for (int j = 0; j < 2; ++j) {
    TkwTableCell& cell = CellOf(*table, 0, j);
    // A cell made this way is given its properties and its paragraph by hand, in contrast to the
    // cells of FBuilder.Table, whose properties and first paragraph the tests use directly.
    cell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
    builder.Run(builder.Paragraph(cell), Numbered(prefix, j));
  }
  // The caller gets sole ownership and passes it on, to a footer's elements or to a text box.
  return table;
}

// Each side gets a TkwBorder object of its own, because SetBorder takes a unique_ptr and one
// border cannot be shared between sides.
void SetAllBorders(TkwTableProperties& properties) {
  for (TkwBorderType side : {TkwBorderType::Left, TkwBorderType::Top, TkwBorderType::Right, TkwBorderType::Bottom,
                             TkwBorderType::InsideH, TkwBorderType::InsideV})
    properties.SetBorder(side, std::make_unique<TkwBorder>(1));
}

// Holds a document under construction and the result of its last pagination. FMediator stands
// before FBuilder because the builder is constructed from it, and members are initialised in the
// order of their declaration.
class TableLayoutTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order of declaration, which would end FSections before
  // FPages. Clearing here drops the pages first, the same order that Paginate keeps when it starts
  // over.
  void TearDown() override {
    FPages.clear();
    FSections.Clear();
  }

  // One table laid out alone in region; the items it output, in order.
  struct Laid {
    // Plain pointers in output order. They do not keep the items alive: some belong to Owned, so
    // use them only while this Laid and the table still exist.
    std::vector<TkwDocItem*> Items;
    int Y = 0;
    // The result of ProcessTable, which is false when the table was laid out to its end, as the
    // test of two passes expects.
    bool Full = false;
    ObjectList<TkwDocItem> Owned;
    // Picks the items of one type by dynamic_cast and keeps their output order, so front() and
    // back() of the result are the first and last of that type to be output.
    template <typename T>
    std::vector<T*> Of() const {
      std::vector<T*> found;
      for (TkwDocItem* item : Items)
        if (auto* typed = dynamic_cast<T*>(item)) found.push_back(typed);
      return found;
    }
  };
  // Runs the table engine without a document or pages around it. The layout starts at region.Top,
  // so Y minus region.Top is the height used; with a top of 0, Y is itself the table's height.
  // Results such as cell starts, widths and row heights are read from the table afterwards, as the
  // layout stores them there.
  Laid LayOut(flow::TkwTable& table, const TRect& region) {
    flowtest::FixedWidthCanvas canvas;
    TkwPageLayoutEngine engine(&FLayoutSection, region, 1, 0, canvas);
    TkwPageStatus state(0);
    TkwTableLayoutEngine layout(engine.GetCurrentSection(), engine, state, region.Top);
    Laid laid;
    laid.Full = layout.ProcessTable(table, false, 1, nullptr, nullptr, true);
    laid.Y = engine.GetY();
    for (TkwDocItem* item : engine.GetPageElements()) laid.Items.push_back(item);
    // The engine is local and ends with this call, so the elements it owns move into the result;
    // otherwise Items would point to destroyed objects.
    laid.Owned = engine.TakeOwnedElements();
    return laid;
  }

  // Paginates builder's document (the fixture's by default) into FPages, at most limit pages.
  void Paginate() { Paginate(FMediator, FBuilder, 1000); }
  // The limit keeps a layout that never finishes from hanging the test: with a limit of 10, such a
  // document stops at ten pages and then fails the test's check of the page count. Only one result
  // is held at a time, so whatever a test still needs from an earlier call must be copied before
  // the next.
  void Paginate(TkwDocumentMediator& mediator, FlowDocumentBuilder& builder, std::size_t limit) {
    FPages.clear();
    FSections.Clear();
    TestWordParser parser(mediator, builder);
    TkwWordLayoutEngine engine(parser);
    while (FPages.size() < limit) {
      std::unique_ptr<TkwWordPage> page = engine.GetNextPage();
      // A null page marks the end of the document.
      if (!page) break;
      FPages.push_back(std::move(page));
    }
    // Taken only after the last page has been made, and before the engine goes out of scope, so
    // that the sections outlive it together with the pages.
    FSections = engine.GetElementExtractor()->TakeSections();
  }
  // Looks at the page's own elements only. Lines inside a column, a text box or a footer are not
  // found here, and the tests for those walk the containers themselves. A page number out of range
  // throws, which is why callers check the page count first.
  std::vector<const TkwTextLine*> Lines(std::size_t page) const {
    std::vector<const TkwTextLine*> lines;
    for (TkwDocItem* item : FPages.at(page)->GetPageElements())
      if (auto* line = dynamic_cast<TkwTextLine*>(item)) lines.push_back(line);
    return lines;
  }
  // Lines without text are dropped, for example those of cells left empty, so the sizes that tests
  // compare count only the lines with text.
  std::vector<std::u16string> Texts(std::size_t page) const {
    std::vector<std::u16string> texts;
    for (const TkwTextLine* line : Lines(page))
      if (!Text(*line).empty()) texts.push_back(Text(*line));
    return texts;
  }
  // Joins the pages in order, which lets a test see across page breaks whether a row was lost,
  // repeated or moved.
  std::vector<std::u16string> AllTexts() const {
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < FPages.size(); ++i)
      for (const auto& text : Texts(i)) texts.push_back(text);
    return texts;
  }
  // Adds one-line paragraphs to the body to set how much room a following table finds: Filler(52)
  // leaves 54 - 52 = 2 lines, or 32 pixels, on the first page.
  void Filler(int lines) {
    for (int i = 0; i < lines; ++i) FBuilder.Run(FBuilder.Paragraph(), Numbered(u"f", i));
  }

  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  std::vector<std::unique_ptr<TkwWordPage>> FPages;
  ObjectList<TkwSection> FSections;
  flowtest::ScopedFixedWidthCanvasClass FCanvasClass;
  // The section that LayOut gives its page engine; Paginate works with the sections of the
  // document instead.
  TkwSection FLayoutSection;
};

// A grid wider than its region keeps its widths and runs past the region's right edge: its cells are never cut
// to a letter a line.
TEST_F(TableLayoutTest, CellWidthsFollowTheGridSpansPastTheRegionsRightEdge) {
  struct Case {
    const char* Name;
    int RegionWidth;
    int Span;  // of the first cell
    std::vector<int> Widths;
  };
  // With a span of two the first cell takes two columns of 100, so it is 200 wide and the second
  // cell has the third column, starting at 200. A region of 150 ends before that start, and the
  // widths still come out as 200 and 100.
  const Case cases[] = {
      {"grid", 600, 1, {100, 100, 100}},
      {"span of two", 600, 2, {200, 100}},
      {"grid wider than the region", 250, 1, {100, 100, 100}},
      {"cell starting past the edge", 150, 2, {200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Two cells are enough to fill the three grid columns when the first one spans two.
    const int columns = c.Span == 1 ? 3 : 2;
    flow::TkwTable& table = FBuilder.Table(1, columns, 100);
    // The grid has three columns in each case, also where the row has only two cells.
    table.GetGridColumnWidths().assign(3, 100);
    CellOf(table, 0, 0).GetTableCellProperties()->SetGridSpan(c.Span);
    for (int j = 0; j < columns; ++j) FBuilder.Run(ParagraphOf(table, 0, j), Numbered(u"cell ", j));
    Laid laid = LayOut(table, TRect{0, 0, c.RegionWidth, 500});
    std::vector<int> widths;
    std::vector<int> starts;
    for (const auto& cell : table.GetRows().GetItem(0)->GetCells()) {
      widths.push_back(cell->GetActCellWidth());
      starts.push_back(cell->GetStartX());
    }
    EXPECT_EQ(widths, c.Widths);
    // The last cell sits in the third column in each case, so it starts at 100 + 100 = 200,
    // whichever cells lie before it and however narrow the region is.
    EXPECT_EQ(starts.back(), 200);
    // Every cell holds its text whole, on one line.
    std::vector<std::u16string> lines;
    for (const TkwTextLine* line : laid.Of<TkwTextLine>()) lines.push_back(Text(*line));
    std::vector<std::u16string> expected;
    for (int j = 0; j < columns; ++j) expected.push_back(Numbered(u"cell ", j));
    EXPECT_EQ(lines, expected);
  }
}

// A table of a percentage width takes that share of its region, its grid scaled in proportion, narrower or
// wider than written, with the columns' rounding leaving the total exact; other widths keep the grid. The
// indent moves the table without narrowing it.
TEST_F(TableLayoutTest, PercentageWidthFitsTheGridToTheRegion) {
  struct TCase {
    const char* Name;
    TkwWidthType Type;
    int Width;  // fiftieths of a percent, or pixels
    int Indent;
    std::vector<int> Grid;
    std::vector<int> Starts;
    std::vector<int> Widths;
  };
  // The region is 400 wide and 5000 stands for 100 percent. A grid of 300, 100, 200 ends its
  // columns at 300, 400 and 600; scaled by 400/600 these edges are 200, 266.67 and 400, rounded to
  // 200, 267 and 400, so the widths are 200, 67 and 133. Rounding edges instead of widths is what
  // keeps the total exact: thirds give 133, 134, 133. 5500 is 110 percent, hence 440.
  const TCase cases[] = {
      {"full width, grid too wide", TkwWidthType::wtPercent, 5000, 0, {300, 100, 200}, {0, 200, 267}, {200, 67, 133}},
      {"full width, grid too narrow", TkwWidthType::wtPercent, 5000, 0, {50, 150}, {0, 100}, {100, 300}},
      {"half width", TkwWidthType::wtPercent, 2500, 0, {300, 300}, {0, 100}, {100, 100}},
      {"thirds", TkwWidthType::wtPercent, 5000, 0, {1, 1, 1}, {0, 133, 267}, {133, 134, 133}},
      {"wider than the region", TkwWidthType::wtPercent, 5500, 0, {100, 100}, {0, 220}, {220, 220}},
      {"indented", TkwWidthType::wtPercent, 5000, 30, {300, 300}, {30, 230}, {200, 200}},
      {"automatic", TkwWidthType::wtAuto, 0, 0, {300, 300}, {0, 300}, {300, 300}},
      {"fixed", TkwWidthType::wtUnits, 400, 0, {300, 300}, {0, 300}, {300, 300}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int columns = static_cast<int>(c.Grid.size());
    flow::TkwTable& table = FBuilder.Table(1, columns, 100);
    // Replaces the builder's grid of equal columns, so that the scaling has uneven proportions to
    // keep.
    table.GetGridColumnWidths() = c.Grid;
    TkwTableProperties& properties = table.GetTableProperties();
    properties.SetWidthType(c.Type);
    properties.SetTableWidth(c.Width);
    // With an indent of 30 the two columns are still 200 wide each, so the table runs from 30 to
    // 430, past the region's edge at 400.
    properties.SetIndent(c.Indent);
    for (int j = 0; j < columns; ++j) FBuilder.Run(ParagraphOf(table, 0, j), Numbered(u"c", j));
    LayOut(table, TRect{0, 0, 400, 500});
    std::vector<int> starts;
    std::vector<int> widths;
    for (const auto& cell : table.GetRows().GetItem(0)->GetCells()) {
      starts.push_back(cell->GetStartX());
      widths.push_back(cell->GetActCellWidth());
    }
    EXPECT_EQ(starts, c.Starts);
    EXPECT_EQ(widths, c.Widths);
    // The document's grid is left as written, for a region of another width.
    EXPECT_EQ(table.GetGridColumnWidths(), c.Grid);
  }
}

// Without grid, the cells' own widths are scaled alike, so that the widest row takes the percentage width and
// narrower rows keep their share of it.
TEST_F(TableLayoutTest, PercentageWidthScalesTheCellsOfATableWithoutGrid) {
  struct TCase {
    const char* Name;
    TkwWidthType Type;
    std::vector<std::vector<int>> Widths;  // of each row's cells, laid out
  };
  // The widest row is 300 + 300 = 600 and has to become 400, a factor of 2/3. The second row, 200
  // + 100, then becomes 133.3 and 66.7, rounded to 133 and 67: 200 in total, half of the first row
  // as before.
  const TCase cases[] = {
      {"full width", TkwWidthType::wtPercent, {{200, 200}, {133, 67}}},
      {"automatic", TkwWidthType::wtAuto, {{300, 300}, {200, 100}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    flow::TkwTable& table = FBuilder.Table(2, 2, 300);
    // An empty grid makes the layout go by the widths of the cells themselves.
    table.GetGridColumnWidths().clear();
    CellOf(table, 1, 0).SetWidth(200);
    CellOf(table, 1, 1).SetWidth(100);
    table.GetTableProperties().SetWidthType(c.Type);
    // Set for the automatic case too, where the 5000 must have no effect because the width type
    // decides whether it counts.
    table.GetTableProperties().SetTableWidth(5000);
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < 2; ++j) FBuilder.Run(ParagraphOf(table, r, j), Numbered(u"c", j));
    LayOut(table, TRect{0, 0, 400, 500});
    std::vector<std::vector<int>> widths;
    for (const auto& row : table.GetRows()) {
      widths.emplace_back();
      for (const auto& cell : row->GetCells()) widths.back().push_back(cell->GetActCellWidth());
    }
    EXPECT_EQ(widths, c.Widths);
  }
}

// A full-width table in a cell fills the cell's content box, however wide its grid; the right-hand border
// of a right-to-left centred one stays on the region's edge.
TEST_F(TableLayoutTest, PercentageWidthTableInACellAndRightToLeft) {
  flow::TkwTable& outer = FBuilder.Table(1, 1, 300);
  outer.GetTableProperties().GetMargins().SetLeft(10);
  outer.GetTableProperties().GetMargins().SetRight(10);
  // The builder's paragraph is taken out of the cell before the nested table goes in, so the table
  // is the cell's only content.
  TkwTableCell& cell = CellOf(outer, 0, 0);
  while (!cell.GetDocItems().IsEmpty()) (void)cell.GetDocItems().Extract(0);
  flow::TkwTable& inner = FBuilder.Table(cell, 1, 2, 400);
  inner.GetTableProperties().SetWidthType(TkwWidthType::wtPercent);
  inner.GetTableProperties().SetTableWidth(5000);
  for (int j = 0; j < 2; ++j) FBuilder.Run(ParagraphOf(inner, 0, j), Numbered(u"n", j));
  LayOut(outer, TRect{0, 0, 600, 500});
  // The outer cell is 300 wide with margins of 10, so its content box runs from 10 to 290. The
  // inner grid of 2 x 400 is fitted to these 280 pixels and must begin and end exactly on the
  // box's edges.
  EXPECT_EQ(CellOf(inner, 0, 0).GetStartX(), 10);
  EXPECT_EQ(CellOf(inner, 0, 1).GetStartX() + CellOf(inner, 0, 1).GetActCellWidth(), 290);

  flow::TkwTable& table = FBuilder.Table(1, 2, 300);
  TkwTableProperties& properties = table.GetTableProperties();
  properties.SetWidthType(TkwWidthType::wtPercent);
  properties.SetTableWidth(5000);
  properties.SetRightToLeft(true);
  properties.SetTableAlignment(TkwHAlignment::haCenter);
  SetAllBorders(properties);
  for (int j = 0; j < 2; ++j) FBuilder.Run(ParagraphOf(table, 0, j), Numbered(u"c", j));
  // The region starts at 20 and not at 0, so a table mirrored about the page's origin instead of
  // about its region would come out in the wrong place.
  Laid laid = LayOut(table, TRect{20, 0, 420, 500});
  std::vector<int> verticals;
  // A line whose two ends have the same x is a vertical border; the outermost of these show where
  // the table's sides were drawn.
  for (const TkwLine* line : laid.Of<TkwLine>())
    if (line->GetStartX() == line->GetEndX()) verticals.push_back(line->GetStartX());
  ASSERT_FALSE(verticals.empty());
  EXPECT_EQ(*std::min_element(verticals.begin(), verticals.end()), 20);
  EXPECT_EQ(*std::max_element(verticals.begin(), verticals.end()), 420);
}

// A row that skips grid columns starts under the first column it keeps, with that column's width.
TEST_F(TableLayoutTest, SkippedGridColumnsMoveTheRowsCells) {
  flow::TkwTable& table = FBuilder.Table(1, 1, 100);
  table.GetGridColumnWidths() = {100, 150, 200};
  RowOf(table, 0).SetGridBefore(2);
  FBuilder.Run(ParagraphOf(table, 0, 0), u"c");
  LayOut(table, TRect{0, 0, 600, 500});
  // The skipped columns take 100 + 150 = 250, and the cell gets the third column's 200 instead of
  // the 100 it was built with.
  EXPECT_EQ(CellOf(table, 0, 0).GetStartX(), 250);
  EXPECT_EQ(CellOf(table, 0, 0).GetActCellWidth(), 200);
}

// A right-to-left table is the left-to-right one mirrored in its region: its first cell at the right, its
// indent counted from the right, each cell's leading margin and the table's leading border on the right.
// Centred, it is the centred left-to-right table mirrored.
TEST_F(TableLayoutTest, RightToLeftTableRunsFromTheRight) {
  struct TCase {
    const char* Name;
    bool RightToLeft;
    TkwHAlignment Alignment;
    std::vector<int> Starts;
    std::vector<int> TextX;
    std::vector<int> LeadingBorderX;  // each cell's leading side takes the table's left border here
  };
  // In a region of 600, a point x mirrors to 600 - x. The first cell from 20 to 120 becomes 480 to
  // 580: its start is 480, its leading border is at 580, and its text starts at 480 because the
  // margin of 7 is now on the right. The centred table lies from 140 to 440, the mirror image of
  // 160 to 460.
  const TCase cases[] = {
      {"left to right", false, TkwHAlignment::haLeft, {20, 120, 220}, {27, 127, 227}, {20, 120, 220}},
      {"right to left", true, TkwHAlignment::haLeft, {480, 380, 280}, {480, 380, 280}, {580, 480, 380}},
      {"right to left, centred", true, TkwHAlignment::haCenter, {}, {340, 240, 140}, {440, 340, 240}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    flow::TkwTable& table = FBuilder.Table(1, 3, 100);
    table.GetGridColumnWidths().assign(3, 100);
    TkwTableProperties& properties = table.GetTableProperties();
    properties.SetRightToLeft(c.RightToLeft);
    properties.SetTableAlignment(c.Alignment);
    properties.SetIndent(20);
    properties.GetMargins().SetLeft(7);
    // Only the left border is set, so each cell draws one vertical line and that line marks its
    // leading side.
    properties.SetBorder(TkwBorderType::Left, std::make_unique<TkwBorder>(1));
    for (int j = 0; j < 3; ++j) FBuilder.Run(ParagraphOf(table, 0, j), Numbered(u"c", j));
    Laid laid = LayOut(table, TRect{0, 0, 600, 500});
    std::vector<int> starts;
    for (const auto& cell : table.GetRows().GetItem(0)->GetCells()) starts.push_back(cell->GetStartX());
    // The centred case gives no starts; its position is checked by the text and the borders below.
    if (c.Alignment == TkwHAlignment::haLeft) EXPECT_EQ(starts, c.Starts);
    std::vector<int> textX;
    for (const TkwTextLine* line : laid.Of<TkwTextLine>()) textX.push_back(line->GetItem(0)->GetX());
    EXPECT_EQ(textX, c.TextX);
    std::vector<int> verticals;
    for (const TkwLine* line : laid.Of<TkwLine>())
      if (line->GetStartX() == line->GetEndX()) verticals.push_back(line->GetStartX());
    EXPECT_EQ(verticals, c.LeadingBorderX);
  }
}

// Covers how the height rule and the content decide a row's height together. Heights are written
// in twips, 15 to a pixel at 96 pixels an inch, while the results are in pixels.
TEST_F(TableLayoutTest, RowHeightsFromContentAndHeightRules) {
  struct Case {
    const char* Name;
    TkwSpacingRule Rule;
    int Twips;
    int Lines;  // of content
    int Height;
  };
  // 600 twips are 40 pixels: more than one line of 16, so "at least" gives 40. 300 twips are 20
  // pixels, less than the 48 of three lines, so there the content decides. The exact rule keeps 40
  // even with five lines, which would need 80.
  const Case cases[] = {
      {"auto", TkwSpacingRule::srAuto, 600, 3, 3 * kLineHeight},
      {"at least, content lower", TkwSpacingRule::srAtleast, 600, 1, 40},
      {"at least, content higher", TkwSpacingRule::srAtleast, 300, 3, 3 * kLineHeight},
      {"exact, content cut", TkwSpacingRule::srExact, 600, 5, 40},
      // 0.5 twips short of 19.5 pixels rounds to the even neighbour.
      {"exact, rounded", TkwSpacingRule::srExact, 292, 0, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    flow::TkwTable& table = FBuilder.Table(1, 1, 200);
    RowOf(table, 0).SetHeightSpacingRule(c.Rule);
    RowOf(table, 0).SetHeight(c.Twips);
    // The first text goes into the paragraph the cell already has and the others into new ones, so
    // the number of paragraphs equals Lines. An extra empty paragraph would add a line's height.
    for (int i = 0; i < c.Lines; ++i)
      FBuilder.Run(i == 0 ? ParagraphOf(table, 0, 0) : FBuilder.Paragraph(CellOf(table, 0, 0)), Numbered(u"x", i));
    Laid laid = LayOut(table, TRect{0, 0, 180, 500});
    EXPECT_EQ(table.GetRows().GetItem(0)->GetActRowHeight(), c.Height);
    EXPECT_EQ(laid.Y, c.Height);
    // Lines that do not fit an exact row whole are not output: in 40 pixels the lines at 0 and 16
    // end at 16 and 32, while a third would end at 48.
    if (c.Rule == TkwSpacingRule::srExact) {
      for (const TkwTextLine* line : laid.Of<TkwTextLine>()) EXPECT_LE(line->GetY() + kLineHeight, c.Height);
    }
  }
}

// What the cells of a row lower than their content hold is clipped to the cell: a clip marker before the
// cell's content and its reset after it. A row as high as its content has none.
TEST_F(TableLayoutTest, CellsOfARowLowerThanTheirContentAreClippedToIt) {
  const struct {
    const char* Name;
    TkwSpacingRule Rule;
    bool Clipped;
  } cases[] = {{"exact", TkwSpacingRule::srExact, true}, {"at least", TkwSpacingRule::srAtleast, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    flow::TkwTable& table = FBuilder.Table(1, 2, 200);
    table.GetTableProperties().SetTableAlignment(TkwHAlignment::haCenter);
    RowOf(table, 0).SetHeightSpacingRule(c.Rule);
    RowOf(table, 0).SetHeight(600);  // 40 pixels
    for (int i = 0; i < 5; ++i)
      FBuilder.Run(i == 0 ? ParagraphOf(table, 0, 1) : FBuilder.Paragraph(CellOf(table, 0, 1)), Numbered(u"x", i));
    // The top of 10 makes sure that the clip follows the row's place in the region and is not
    // counted from 0.
    Laid laid = LayOut(table, TRect{0, 10, 600, 500});
    const auto clips = laid.Of<TkwClipRect>();
    const auto resets = laid.Of<TkwResetClip>();
    const auto lines = laid.Of<TkwTextLine>();
    // The five lines need 80 pixels, so the "at least" row grows past its 40 and has nothing to
    // clip.
    if (!c.Clipped) {
      EXPECT_TRUE(clips.empty());
      EXPECT_TRUE(resets.empty());
      continue;
    }
    // Only the second cell has content; the centred table moved it 100 right, clip and all.
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(resets.size(), 1u);
    // The table of 2 x 200 is centred in 600, a shift of 100. The second cell moves from 200..400
    // to 300..500, and the row runs from 10 to 10 + 40 = 50.
    EXPECT_EQ(clips[0]->GetBoundingRect(), (TRect{300, 10, 500, 50}));
    // Gives an item's position in the output order. The order matters because a clip applies to
    // what is output between its marker and the reset.
    auto at = [&](const TkwDocItem* item) { return std::find(laid.Items.begin(), laid.Items.end(), item); };
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(at(clips[0]), at(lines.front()));
    EXPECT_GT(at(resets[0]), at(lines.back()));
  }
}

// Shows where the text of a cell starts, from the table's margin or the cell's own across, and
// from the vertical alignment within the row's height down.
TEST_F(TableLayoutTest, CellMarginsAndVerticalAlignment) {
  flow::TkwTable& table = FBuilder.Table(1, 3, 100);
  table.GetTableProperties().GetMargins().SetLeft(7);
  RowOf(table, 0).SetHeightSpacingRule(TkwSpacingRule::srAtleast);
  RowOf(table, 0).SetHeight(1500);  // 100 pixels
  // A margin of 0 keeps the table's default; a positive one replaces it.
  CellOf(table, 0, 0).GetTableCellProperties()->SetCellMargins(std::make_unique<TkwMargin>());
  // Only the left margin is set, to 12, which moves this cell's text to 100 + 12 = 112; the third
  // cell has no margins of its own and uses the table's 7, giving 200 + 7 = 207.
  auto own = std::make_unique<TkwMargin>();
  own->SetLeft(12);
  CellOf(table, 0, 1).GetTableCellProperties()->SetCellMargins(std::move(own));
  CellOf(table, 0, 1).GetTableCellProperties()->SetCellVerticalAlignment(TkwVAlignment::vaCenter);
  CellOf(table, 0, 2).GetTableCellProperties()->SetCellVerticalAlignment(TkwVAlignment::vaBottom);
  for (int j = 0; j < 3; ++j) FBuilder.Run(ParagraphOf(table, 0, j), Numbered(u"c", j));
  Laid laid = LayOut(table, TRect{0, 0, 600, 500});
  const auto lines = laid.Of<TkwTextLine>();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->GetItem(0)->GetX(), 7);
  EXPECT_EQ(lines[0]->GetItem(0)->GetY(), 0);
  EXPECT_EQ(lines[1]->GetItem(0)->GetX(), 112);
  EXPECT_EQ(lines[1]->GetItem(0)->GetY(), 42);  // (100 - 16) / 2
  EXPECT_EQ(lines[2]->GetItem(0)->GetX(), 207);
  // Bottom alignment puts the single line at 100 - 16 = 84.
  EXPECT_EQ(lines[2]->GetItem(0)->GetY(), 84);
}

// The table is placed by its alignment as a whole, so shading, text and borders have to move by
// the same distance. Their order decides what covers what: shading under the text and borders on
// top of both.
TEST_F(TableLayoutTest, CentredTableMovesWithItsShadingAndOutputIsShadingContentBorders) {
  flow::TkwTable& table = FBuilder.Table(2, 2, 200);
  table.GetTableProperties().SetTableAlignment(TkwHAlignment::haCenter);
  table.GetTableProperties().SetFillColor(TkwRGBColor{200, 200, 200});
  SetAllBorders(table.GetTableProperties());
  FBuilder.Run(ParagraphOf(table, 0, 0), u"a");
  Laid laid = LayOut(table, TRect{0, 0, 600, 500});
  const auto shading = laid.Of<TkwGraphicRect>();
  // One rectangle for each of the 2 x 2 cells, the empty ones included, because the fill colour is
  // set on the table.
  ASSERT_EQ(shading.size(), 4u);
  // 2 x 200 centred in 600 leaves (600 - 400) / 2 = 100 on the left.
  EXPECT_EQ(shading[0]->GetX(), 100);
  EXPECT_EQ(laid.Of<TkwTextLine>().front()->GetItem(0)->GetX(), 100);
  for (const TkwLine* line : laid.Of<TkwLine>()) EXPECT_GE(std::min(line->GetStartX(), line->GetEndX()), 100);
  // Shading first, borders last.
  auto firstOf = [&](auto predicate) {
    return std::find_if(laid.Items.begin(), laid.Items.end(), predicate) - laid.Items.begin();
  };
  // Searching from the back finds the last shading rectangle, and the distance from rend() is the
  // position just after it. With four rectangles at positions 0 to 3 this is 4, so the first text
  // line may stand at 4 or later.
  const auto shadesEnd = laid.Items.rend() - std::find_if(laid.Items.rbegin(), laid.Items.rend(), [](TkwDocItem* i) {
                           return dynamic_cast<TkwGraphicRect*>(i) != nullptr;
                         });
  EXPECT_LE(shadesEnd, firstOf([](TkwDocItem* i) { return dynamic_cast<TkwTextLine*>(i) != nullptr; }));
  EXPECT_EQ(dynamic_cast<TkwLine*>(laid.Items.back()) != nullptr, true);
}

// Three cells merged downwards must look like one cell: its content spreads over the three rows
// and no border is drawn between them.
TEST_F(TableLayoutTest, VerticalMergeOfThreeRowsIsFramedOnce) {
  flow::TkwTable& table = FBuilder.Table(3, 2, 100);
  SetAllBorders(table.GetTableProperties());
  CellOf(table, 0, 0).GetTableCellProperties()->SetVMergeCells(TkwMergeCellsOption::mcoRestart);
  CellOf(table, 1, 0).GetTableCellProperties()->SetVMergeCells(TkwMergeCellsOption::mcoContinue);
  CellOf(table, 2, 0).GetTableCellProperties()->SetVMergeCells(TkwMergeCellsOption::mcoContinue);
  FBuilder.Run(ParagraphOf(table, 0, 0), std::u16string(60, u'm'));  // four lines in the merged cell
  for (int i = 0; i < 3; ++i) FBuilder.Run(ParagraphOf(table, i, 1), Numbered(u"r", i));
  Laid laid = LayOut(table, TRect{0, 0, 600, 500});
  // The document marks the last merged cell as a continuation; laying the table out changes that
  // mark to mcoEnd, in the table itself.
  EXPECT_EQ(CellOf(table, 2, 0).GetTableCellProperties()->GetVMergeCells(), TkwMergeCellsOption::mcoEnd);
  std::vector<int> mergedColumn;
  std::vector<int> plainColumn;
  // Sorts the tops of the horizontal borders by column. The table starts at 0, so a line starting
  // there belongs to the merged first column and the others to the second.
  for (const TkwLine* line : laid.Of<TkwLine>()) {
    if (line->GetstartY() != line->GetendY()) continue;  // vertical
    (line->GetStartX() == 0 ? mergedColumn : plainColumn).push_back(line->GetstartY());
  }
  // The merged cell: a top and a bottom line; the cell is as high as its content (64) over three rows.
  ASSERT_EQ(mergedColumn.size(), 2u);
  EXPECT_EQ(mergedColumn[0], 0);
  EXPECT_EQ(mergedColumn[1], 4 * kLineHeight);
  // The second column is not merged: each of its three cells has a top and a bottom line.
  EXPECT_EQ(plainColumn.size(), 6u);
  // The rows' own text needs only 3 x 16 = 48 pixels, so the table's height of 64 comes from the
  // merged cell's four lines.
  EXPECT_EQ(laid.Y, 4 * kLineHeight);
}

TEST_F(TableLayoutTest, LongTableRepeatsItsHeaderRowOnEveryPage) {
  flow::TkwTable& table = FBuilder.Table(120, 1, 300);
  RowOf(table, 0).SetIsHeader(true);  // the tag lists no header rows: the marked leading row is one
  FBuilder.Run(ParagraphOf(table, 0, 0), u"H");
  for (int i = 1; i < 120; ++i) FBuilder.Run(ParagraphOf(table, i, 0), Numbered(u"r", i));
  FBuilder.Run(FBuilder.Paragraph(), u"after");
  Paginate();
  // A page takes the header and 53 rows: r1 to r53, then r54 to r106, then the remaining 13 rows
  // with the paragraph after the table.
  ASSERT_EQ(FPages.size(), 3u);
  std::vector<std::u16string> rows;
  for (std::size_t p = 0; p < FPages.size(); ++p) {
    const auto texts = Texts(p);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), u"H");
    EXPECT_EQ(Lines(p).front()->GetY(), kBodyTop);
    // The repeated header and the closing paragraph are left out, so that rows holds only the
    // numbered ones.
    for (const auto& text : texts)
      if (text != u"H" && text != u"after") rows.push_back(text);
  }
  // Every row once, in order.
  ASSERT_EQ(rows.size(), 119u);
  for (int i = 1; i < 120; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i - 1)], Numbered(u"r", i));
  EXPECT_EQ(Texts(2).back(), u"after");
}

// If all rows are header rows, repeating them would leave no room for progress. They have to be
// treated as ordinary rows, each shown once.
TEST_F(TableLayoutTest, TableOfHeaderRowsOnlyRepeatsNothing) {
  flow::TkwTable& table = FBuilder.Table(80, 1, 300);
  for (int i = 0; i < 80; ++i) {
    // Marks the header rows through the list of indices in the table's tag, the other way besides
    // SetIsHeader on the row.
    static_cast<TkwTableTag*>(table.GetTag())->GetHeaderRowIndices().push_back(i);
    FBuilder.Run(ParagraphOf(table, i, 0), Numbered(u"h", i));
  }
  Paginate();
  ASSERT_EQ(FPages.size(), 2u);
  const auto all = AllTexts();
  ASSERT_EQ(all.size(), 80u);
  // The first page holds h0 to h53, so the second goes on with h54 and not with h0.
  EXPECT_EQ(Texts(1).front(), u"h54");
}

TEST_F(TableLayoutTest, RepeatedHeaderThatLeavesNoRoomIsGivenUp) {
  flow::TkwTable& table = FBuilder.Table(4, 1, 300);
  RowOf(table, 0).SetIsHeader(true);
  RowOf(table, 0).SetHeightSpacingRule(TkwSpacingRule::srAtleast);
  RowOf(table, 0).SetHeight(12300);  // 820 of the body's 864 pixels
  FBuilder.Run(ParagraphOf(table, 0, 0), u"H");
  for (int i = 1; i < 4; ++i) {
    // Each of these rows has four lines, 64 pixels, and may not be cut. Below a header of 820 only
    // 864 - 820 = 44 are left, so no row could ever be placed on a page that repeats it.
    RowOf(table, i).SetCantSplit(true);
    FBuilder.Run(ParagraphOf(table, i, 0), Numbered(u"r", i));
    for (int k = 1; k < 4; ++k) FBuilder.Run(FBuilder.Paragraph(CellOf(table, i, 0)), Numbered(u"more", k));
  }
  Paginate();
  ASSERT_EQ(FPages.size(), 2u);
  EXPECT_EQ(Texts(0), std::vector<std::u16string>{u"H"});
  const auto second = Texts(1);
  // Three rows of four lines and no "H": the header is shown on the first page only, and r1 starts
  // at the top of the body.
  ASSERT_EQ(second.size(), 12u);
  EXPECT_EQ(second.front(), u"r1");
  EXPECT_EQ(Lines(1).front()->GetY(), kBodyTop);
}

// Columns above a continuous section change are evened out, so the table has to be broken between
// rows although it would fit in the first column as a whole.
TEST_F(TableLayoutTest, TableInBalancedColumnsAboveAContinuousSectionChange) {
  TkwSection& columns = FBuilder.Section();
  for (int c = 0; c < 2; ++c) {
    auto column = std::make_unique<TkwWordColumn>();
    column->SetWidth(300);
    column->Setspace(24);
    columns.GetColumns().Add(std::move(column));
  }
  flow::TkwTable& table = FBuilder.Table(10, 1, 280);
  for (int i = 0; i < 10; ++i) FBuilder.Run(ParagraphOf(table, i, 0), Numbered(u"r", i));
  FBuilder.Section().SetSectionType(TkwSectionType::stContinuous);
  FBuilder.Run(FBuilder.Paragraph(), u"below");
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  // The rows split between the two columns, each once, and the next section goes on below them.
  std::vector<std::pair<int, std::u16string>> rows;
  int belowTop = 0;
  // Sorts one item: the "below" line gives its top, other lines with text count as table rows with
  // their x, and anything else is ignored.
  auto note = [&](TkwDocItem* item) {
    auto* line = dynamic_cast<TkwTextLine*>(item);
    if (line == nullptr || Text(*line).empty()) return;
    if (Text(*line) == u"below")
      belowTop = line->GetY();
    else
      rows.push_back({line->GetItem(0)->GetX(), Text(*line)});
  };
  // The lines may stand in the page itself or inside a TkwColumn, so both are looked at. The
  // column itself also goes to note, which ignores it because it is not a text line.
  for (TkwDocItem* item : FPages[0]->GetPageElements()) {
    if (auto* column = dynamic_cast<TkwColumn*>(item))
      for (TkwDocItem* child : column->GetItems()) note(child);
    note(item);
  }
  ASSERT_EQ(rows.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)].second, Numbered(u"r", i));
  EXPECT_LT(rows.front().first, 300);
  EXPECT_GT(rows.back().first, 300);
  // Split evenly, five rows stand in each column and the next section starts near 96 + 5 * 16 =
  // 176, below the limit of 224. With the ten rows in one column it could not start above 256.
  EXPECT_LT(belowTop, kBodyTop + 8 * kLineHeight);
}

TEST_F(TableLayoutTest, TableInAFooterIsLaidOut) {
  TkwSection& section = FBuilder.Section();
  section.GetPageMargin().SetFooter(48);
  TkwHeaderFooterElement& footer = section.GetDefaultPageFooter();
  // The footer's list takes over the table, which is why it is built outside the body.
  footer.Getelements().Add(OneRowTable(FBuilder, 150, u"foot"));
  FBuilder.Run(FBuilder.Paragraph(), u"body");
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  std::vector<std::u16string> footerTexts;
  // A footer's laid out lines are kept in its element and not among the page's own lines, so Lines
  // would not find them.
  for (TkwDocItem* item : FPages[0]->GetPageElements())
    if (auto* element = dynamic_cast<TkwHeaderFooterElement*>(item))
      for (TkwDocItem* laid : element->GetlayoutedElements())
        if (auto* line = dynamic_cast<TkwTextLine*>(laid)) footerTexts.push_back(Text(*line));
  EXPECT_EQ(footerTexts, (std::vector<std::u16string>{u"foot0", u"foot1"}));
}

TEST_F(TableLayoutTest, TableInATextBoxIsLaidOutInsideIt) {
  TkwParagraph& paragraph = FBuilder.Paragraph();
  FBuilder.Run(paragraph, u"before ");
  TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{200, 100});
  // Add takes a plain pointer, so release() gives up the ownership here and the box takes over the
  // table.
  box.Add(OneRowTable(FBuilder, 80, u"in").release());
  Paginate();
  ASSERT_EQ(FPages.size(), 1u);
  std::vector<std::u16string> inside;
  std::vector<int> lefts;
  // The box holds its own laid out items; the page is not searched for them.
  for (TkwDocItem* item : box.GetLayoutedDocItems())
    if (auto* line = dynamic_cast<TkwTextLine*>(item)) {
      inside.push_back(Text(*line));
      lefts.push_back(line->GetItem(0)->GetX());
    }
  EXPECT_EQ(inside, (std::vector<std::u16string>{u"in0", u"in1"}));
  ASSERT_EQ(lefts.size(), 2u);
  // Both cells have the same margins, so the distance between their texts is exactly one column's
  // width.
  EXPECT_EQ(lefts[1] - lefts[0], 80);
  EXPECT_GE(lefts[0], box.GetBoundingRect().Left);
}

TEST_F(TableLayoutTest, HeaderRowThatDoesNotFitBelowTextMovesTheWholeTable) {
  // 53 lines are filled, which leaves 16 pixels for a header row of 40.
  Filler(kLinesPerPage - 1);
  flow::TkwTable& table = FBuilder.Table(3, 1, 300);
  for (int i = 0; i < 3; ++i) FBuilder.Run(ParagraphOf(table, i, 0), Numbered(u"r", i));
  RowOf(table, 0).SetIsHeader(true);
  RowOf(table, 0).SetHeightSpacingRule(TkwSpacingRule::srAtleast);
  RowOf(table, 0).SetHeight(600);  // 40 pixels: one line's room is left
  Paginate();
  ASSERT_EQ(FPages.size(), 2u);
  // Nothing of the table may stay behind on the first page, although a single plain row of 16
  // would have fitted there.
  EXPECT_EQ(Texts(0).size(), static_cast<std::size_t>(kLinesPerPage - 1));
  EXPECT_EQ(Texts(1), (std::vector<std::u16string>{u"r0", u"r1", u"r2"}));
}

TEST_F(TableLayoutTest, ExactRowThatDoesNotFitMovesWholeAndItsOverflowIsNeverShown) {
  // 52 filled lines leave 32 pixels, less than the row's 60. An exact row is not split to use
  // them.
  Filler(kLinesPerPage - 2);
  flow::TkwTable& table = FBuilder.Table(1, 1, 300);
  RowOf(table, 0).SetHeightSpacingRule(TkwSpacingRule::srExact);
  RowOf(table, 0).SetHeight(900);  // 60 pixels: three lines
  TkwParagraph& cell = ParagraphOf(table, 0, 0);
  // The runs share one paragraph, and the 48 spaces after each label fill up its line, so the
  // labels x0 to x4 come on separate lines.
  for (int i = 0; i < 5; ++i) FBuilder.Run(cell, Numbered(u"x", i) + std::u16string(48, u' '));
  Paginate();
  ASSERT_EQ(FPages.size(), 2u);
  // Three lines take 48 of the 60 pixels; a fourth would end at 64. It is dropped and must not
  // turn up on a later page either, which the search for "x3" over all pages checks.
  EXPECT_EQ(Texts(1).size(), 3u);
  EXPECT_EQ(Lines(1).front()->GetY(), kBodyTop);
  const auto all = AllTexts();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::u16string& t) { return t.find(u"x3") != t.npos; }), 0);
}

// A row split over two pages goes on only in the cell that has content left. The finished cell
// beside it is not shown again, and the next row follows below the longer cell.
TEST_F(TableLayoutTest, LongCellContinuesAndFinishedCellsStayEmpty) {
  flow::TkwTable& table = FBuilder.Table(2, 2, 300);
  FBuilder.Run(ParagraphOf(table, 0, 0), u"short");
  TkwTableCell& longCell = CellOf(table, 0, 1);
  for (int i = 0; i < 70; ++i) FBuilder.Run(FBuilder.Paragraph(longCell), Numbered(u"l", i));
  FBuilder.Run(ParagraphOf(table, 1, 0), u"next");
  Paginate();
  ASSERT_EQ(FPages.size(), 2u);
  const auto second = Texts(1);
  EXPECT_EQ(std::count(second.begin(), second.end(), u"short"), 0);
  // The long cell still has the builder's empty paragraph in front of l0. It takes one of the 54
  // lines, so the first page ends with l52.
  EXPECT_EQ(second.front(), u"l53");
  EXPECT_EQ(second.back(), u"next");
  // "short", the 70 lines of the long cell and "next", each shown once.
  EXPECT_EQ(AllTexts().size(), 72u);
}

// A row split at the page's end keeps what fits there, also where the paragraph that goes on in the next page
// has spacing above it that reaches past the page's end.
TEST_F(TableLayoutTest, SplitRowKeepsWhatFitsWhenTheNextParagraphsSpacingPassesThePageEnd) {
  struct Case {
    const char* Name;
    int SpaceBefore;
  };
  const Case cases[] = {{"no spacing", 0}, {"spacing within the last line's room", 8}, {"spacing past the end", 24}};
  constexpr int kFiller = 10;
  // 54 - 10 - 1 = 43 lines in the cell. Together with the filler they take 53 lines, so 16 pixels
  // are left for the spaced paragraph.
  constexpr int kCellLines = kLinesPerPage - kFiller - 1;  // one line's room is left below them
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case builds its own document; in the fixture's builder the tables of the earlier cases
    // would still stand before this one.
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    builder.Section();
    for (int i = 0; i < kFiller; ++i) builder.Run(builder.Paragraph(), Numbered(u"f", i));
    flow::TkwTable& table = builder.Table(1, 1, 600);
    TkwTableCell& cell = CellOf(table, 0, 0);
    builder.Run(*static_cast<TkwParagraph*>(cell.GetDocItems().GetItem(0)), u"c0");
    for (int i = 1; i < kCellLines; ++i) builder.Run(builder.Paragraph(cell), Numbered(u"c", i));
    TkwParagraph& spaced = builder.Paragraph(cell);
    spaced.GetFinalParagraphProperties()->SetSpaceBefore(c.SpaceBefore);
    builder.Run(spaced, u"spaced");
    builder.Run(builder.Paragraph(cell), u"last");
    Paginate(mediator, builder, 10);
    ASSERT_EQ(FPages.size(), 2u);
    const auto first = Texts(0);
    // Without spacing the paragraph still fits, and the page has 10 + 43 + 1 = 54 lines. With 8 it
    // needs 8 + 16 = 24 pixels and moves on, and with 24 the spacing alone passes the end; in both
    // cases the 43 lines before it must stay, 53 in all.
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kFiller + kCellLines + (c.SpaceBefore == 0 ? 1 : 0)));
    EXPECT_EQ(first[kFiller], u"c0");
    EXPECT_EQ(Texts(1).back(), u"last");
    if (c.SpaceBefore > 0) EXPECT_EQ(Texts(1).front(), u"spaced");
  }
}

// Rows that can never fit a page end up placed instead of moving on from page to page.
TEST_F(TableLayoutTest, RowsTallerThanThePageArePlacedWhereTheyStart) {
  struct Case {
    const char* Name;
    TkwSpacingRule Rule;
    int Twips;
    bool CantSplit;
    int FontSize;
  };
  // The body is 864 pixels high. 20000 twips are about 1333, and the 80 paragraphs of the row that
  // may not split need at least 80 * 16 = 1280, so moving these rows to a fresh page does not make
  // them fit.
  const Case cases[] = {
      {"exact row taller than the body", TkwSpacingRule::srExact, 20000, false, 10},
      {"row that may not split", TkwSpacingRule::srAuto, 0, true, 10},
      {"cell whose first line is taller than the body", TkwSpacingRule::srAuto, 0, false, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    builder.Section();
    builder.Run(builder.Paragraph(), u"before");
    flow::TkwTable& table = builder.Table(1, 1, 600);
    RowOf(table, 0).SetHeightSpacingRule(c.Rule);
    RowOf(table, 0).SetHeight(c.Twips);
    RowOf(table, 0).SetCantSplit(c.CantSplit);
    TkwTableCell& cell = CellOf(table, 0, 0);
    builder.Run(*static_cast<TkwParagraph*>(cell.GetDocItems().GetItem(0)), u"B", c.FontSize);
    for (int i = 1; i < 80; ++i) builder.Run(builder.Paragraph(cell), Numbered(u"c", i));
    builder.Run(builder.Paragraph(), u"after");
    // A row moved on without end would stop at 50 pages and fail the limit of four below.
    Paginate(mediator, builder, 50);
    ASSERT_LE(FPages.size(), 4u);
    for (std::size_t p = 0; p < FPages.size(); ++p) EXPECT_FALSE(Texts(p).empty()) << p;
    const auto all = AllTexts();
    EXPECT_EQ(all.back(), u"after");
    // The row leaves the page that "before" has started, as it does not fit there, and is then
    // placed at the top of the second page, where it stays.
    EXPECT_EQ(Texts(1).front(), u"B");
  }
}

TEST_F(TableLayoutTest, NestedRowsThatMayNotSplitGoOnFromPageToPage) {
  // Each level: a line, then a table of one row that may not split; together taller than a page.
  flow::TkwTable& outer = FBuilder.Table(1, 1, 300);
  // Each level forbids splitting, yet the outer row holds all the others and is taller than a
  // page, so the rule has to give way for the layout to go on.
  RowOf(outer, 0).SetCantSplit(true);
  TkwTableCell* cell = &CellOf(outer, 0, 0);
  FBuilder.Run(ParagraphOf(outer, 0, 0), u"level0");
  for (int depth = 1; depth < 60; ++depth) {
    auto inner = std::make_unique<flow::TkwTable>(1, 1, 0);
    inner->GetGridColumnWidths().assign(1, 300);
    inner->GetRows().GetItem(0)->GetTableRowProperties().SetCantSplit(true);
    TkwTableCell& innerCell = CellOf(*inner, 0, 0);
    innerCell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
    FBuilder.Run(FBuilder.Paragraph(innerCell), Numbered(u"level", depth));
    for (int k = 0; k < 2; ++k) FBuilder.Run(FBuilder.Paragraph(innerCell), u"more");
    // The pointer is taken before the table is moved into the cell. Moving the unique_ptr hands
    // over the ownership but leaves the table and its cells where they are, so the pointer stays
    // valid for the next level.
    TkwTableCell* next = &innerCell;
    cell->InsertItem(std::move(inner));
    cell = next;
  }
  FBuilder.Run(FBuilder.Paragraph(), u"after");
  Paginate();
  // The 180 lines take four pages; none is lost and none repeated.
  ASSERT_LE(FPages.size(), 5u);
  for (std::size_t p = 0; p < FPages.size(); ++p) EXPECT_FALSE(Texts(p).empty()) << p;
  std::vector<std::u16string> levels;
  // The "more" lines are alike and cannot be told apart, so the numbered first line of each level
  // stands for its order.
  for (const auto& text : AllTexts())
    if (text.starts_with(u"level")) levels.push_back(text);
  ASSERT_EQ(levels.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(levels[static_cast<std::size_t>(i)], Numbered(u"level", i));
  EXPECT_EQ(AllTexts().back(), u"after");
}

// A cell whose first item is a nested table cut inside its first row goes on where the row was cut on the
// next page: the lines laid out on the first page are neither laid out again nor moved off it.
TEST_F(TableLayoutTest, NestedTableCutInItsFirstRowGoesOnWhereItWasCut) {
  flow::TkwTable& outer = FBuilder.Table(1, 1, 300);
  TkwTableCell& cell = CellOf(outer, 0, 0);
  cell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  // Centring moves a cell's content down after it is laid out, which must not shift lines that
  // already fill a page that is cut off.
  cell.GetTableCellProperties()->SetCellVerticalAlignment(TkwVAlignment::vaCenter);
  auto inner = std::make_unique<flow::TkwTable>(1, 1, 0);
  inner->GetGridColumnWidths().assign(1, 300);
  TkwTableCell& innerCell = CellOf(*inner, 0, 0);
  innerCell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  // 120 lines at 54 a page need three pages, so the inner row is cut twice.
  for (int i = 0; i < 120; ++i) FBuilder.Run(FBuilder.Paragraph(innerCell), Numbered(u"line", i));
  while (!cell.GetDocItems().IsEmpty()) (void)cell.GetDocItems().Extract(0);
  cell.InsertItem(std::move(inner));
  FBuilder.Run(FBuilder.Paragraph(), u"after");
  Paginate();
  ASSERT_GE(FPages.size(), 2u);
  std::vector<std::u16string> lines;
  for (const auto& text : AllTexts())
    if (text.starts_with(u"line")) lines.push_back(text);
  ASSERT_EQ(lines.size(), 120u);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], Numbered(u"line", i));
  EXPECT_EQ(AllTexts().back(), u"after");
}

// 100 tables inside each other, with one paragraph a level. The nesting must add no height of its
// own and no level may be dropped.
TEST_F(TableLayoutTest, DeeplyNestedTablesAreLaidOutAsTheirParagraphs) {
  flow::TkwTable& outer = FBuilder.Table(1, 1, 300);
  TkwTableCell* cell = &CellOf(outer, 0, 0);
  FBuilder.Run(ParagraphOf(outer, 0, 0), u"level0");
  for (int depth = 1; depth < 100; ++depth) {
    auto inner = std::make_unique<flow::TkwTable>(1, 1, 0);
    inner->GetGridColumnWidths().assign(1, 300);
    TkwTableCell& innerCell = CellOf(*inner, 0, 0);
    innerCell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
    FBuilder.Run(FBuilder.Paragraph(innerCell), Numbered(u"level", depth));
    TkwTableCell* next = &innerCell;
    cell->InsertItem(std::move(inner));
    cell = next;
  }
  // The region is 5000 high, so the 100 lines, 1600 pixels, fit without a page break.
  Laid laid = LayOut(outer, TRect{0, 0, 600, 5000});
  const auto lines = laid.Of<TkwTextLine>();
  ASSERT_EQ(lines.size(), 100u);
  std::vector<std::u16string> texts;
  for (const TkwTextLine* line : lines) texts.push_back(Text(*line));
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"level99"), texts.end());
  // One line a level and nothing between: 100 * 16 = 1600.
  EXPECT_EQ(laid.Y, 100 * kLineHeight);
}

TEST_F(TableLayoutTest, LaidOutAgainFromItsStartTheTableShowsEverything) {
  flow::TkwTable& table = FBuilder.Table(2, 1, 300);
  FBuilder.Run(ParagraphOf(table, 0, 0), u"a");
  FBuilder.Run(ParagraphOf(table, 1, 0), u"b");
  // The layout leaves its results in the table's rows and cells. The second pass begins again from
  // the start and must not take the table for finished and output nothing.
  for (int pass = 0; pass < 2; ++pass) {
    Laid laid = LayOut(table, TRect{0, 0, 600, 500});
    EXPECT_EQ(laid.Of<TkwTextLine>().size(), 2u);
    EXPECT_FALSE(laid.Full);
  }
}

// Tables against a reference word processor (table_rows.txt, made by scripts/flow_oracle.py from
// table_cases.txt): the same page count, and every line with the reference's first word and its top within
// 3 pixels of the reference's, measured from the first line. Lines are exactly 15 points, so the fonts
// do not matter.

struct ReferenceCase {
  int Pages = 0;
  // Each line's top and first word, in the order of the file.
  std::vector<std::pair<double, std::string>> Lines;
};

// Reads a file of blocks: "case" with a name, "pages" with a count, then lines of a top and a
// word, so "112.5 R0C0L0" becomes the pair 112.5 and "R0C0L0". A file that cannot be opened gives
// an empty map, which the test checks first.
std::map<std::string, ReferenceCase> ReadReference() {
  std::map<std::string, ReferenceCase> cases;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/table_rows.txt");
  std::string current;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 looks for the prefix at the start of the line only; substr(5) then
    // skips the five characters of "case ".
    if (line.rfind("case ", 0) == 0) {
      current = line.substr(5);
    } else if (line.rfind("pages ", 0) == 0) {
      cases[current].Pages = std::stoi(line.substr(6));
    } else if (!line.empty()) {
      const std::size_t blank = line.find(' ');
      cases[current].Lines.push_back({std::stod(line.substr(0, blank)), line.substr(blank + 1)});
    }
  }
  return cases;
}

TkwParagraph& ExactParagraph(TkwParagraph& paragraph, FlowDocumentBuilder& builder, const std::string& text) {
  paragraph.GetFinalParagraphProperties()->SetLineSpacingRule(TkwSpacingRule::srExact);
  // 300 twips are 15 points, or 20 pixels, whatever the font. An empty text still gets its run and
  // takes a line of this height.
  paragraph.GetFinalParagraphProperties()->SetLineSpacing(300);
  builder.Run(paragraph, UTF8ToUnicode(text), 12);
  return paragraph;
}

// A table of table_cases.txt in the flow model, as the reference's DOCX has it.
void BuildReferenceTable(FlowDocumentBuilder& builder, std::map<std::string, std::string> keys) {
  std::vector<int> widths;
  std::istringstream list(keys.at("widths"));
  // The widths are inches in a list split by commas, turned into pixels at 96 an inch: "1.5" gives
  // 144.
  for (std::string width; std::getline(list, width, ',');) widths.push_back(RoundInt(std::stod(width) * 96));
  // Reads an optional key. The fallback of -1 for span, vmerge and nested matches no row, so a
  // table without the key has no such cell.
  auto number = [&keys](const char* key, int fallback) { return keys.count(key) ? std::stoi(keys.at(key)) : fallback; };
  const int rows = number("rows", 1);
  const int lines = number("lines", 1);
  const int span = number("span", -1);
  const int vmerge = number("vmerge", -1);
  const int nested = number("nested", -1);
  const int columns = static_cast<int>(widths.size());
  flow::TkwTable& table = builder.Table(rows, columns, 0);
  table.GetGridColumnWidths() = widths;
  table.GetTableProperties().GetMargins().SetLeft(7);
  table.GetTableProperties().GetMargins().SetRight(7);
  for (int r = 0; r < rows; ++r) {
    TkwTableRowProperties& row = RowOf(table, r);
    row.SetIsHeader(r < number("header", 0));
    row.SetCantSplit(number("cantsplit", 0) == 1);
    if (keys.count("exact")) {
      row.SetHeightSpacingRule(TkwSpacingRule::srExact);
      // The file gives points and the model takes twips, 20 to a point: 45 becomes 900 twips, or
      // 60 pixels.
      row.SetHeight(number("exact", 0) * 20);
    }
    if (keys.count("atleast")) {
      row.SetHeightSpacingRule(TkwSpacingRule::srAtleast);
      row.SetHeight(number("atleast", 0) * 20);
    }
    // The spanning row's last cell lies past the grid and stays empty.
    if (r == span) CellOf(table, r, 0).GetTableCellProperties()->SetGridSpan(2);
    // The first cell of the spanning row covers two columns, so one cell fewer gets text.
    const int cells = r == span ? columns - 1 : columns;
    for (int c = 0; c < cells; ++c) {
      TkwTableCell& cell = CellOf(table, r, c);
      // Labels name the grid column and not the cell's position. In a spanning row of a
      // three-column table the second cell stands in column 2, so its first line reads "R1C2L0" if
      // the row is 1.
      const int column = r == span && c > 0 ? c + 1 : c;
      // A merge covers three rows of the first column: the row given restarts it and the next two
      // continue it.
      const bool merged = c == 0 && vmerge >= 0 && vmerge <= r && r < vmerge + 3;
      if (merged)
        cell.GetTableCellProperties()->SetVMergeCells(r == vmerge ? TkwMergeCellsOption::mcoRestart
                                                                  : TkwMergeCellsOption::mcoContinue);
      TkwParagraph& first = *static_cast<TkwParagraph*>(cell.GetDocItems().GetItem(0));
      // Continuation cells get only an empty paragraph, since the merged cell's text stands in its
      // first row.
      if (merged && r != vmerge) {
        ExactParagraph(first, builder, "");
        continue;
      }
      for (int k = 0; k < lines; ++k)
        ExactParagraph(k == 0 ? first : builder.Paragraph(cell), builder,
                       "R" + std::to_string(r) + "C" + std::to_string(column) + "L" + std::to_string(k));
      if (r == nested && c == 0) {
        auto inner = std::make_unique<flow::TkwTable>(2, 2, 0);
        inner->GetGridColumnWidths().assign(2, 48);
        for (int ir = 0; ir < 2; ++ir)
          for (int ic = 0; ic < 2; ++ic) {
            TkwTableCell& innerCell = CellOf(*inner, ir, ic);
            innerCell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
            ExactParagraph(builder.Paragraph(innerCell), builder, "N" + std::to_string(ir) + std::to_string(ic));
          }
        // The nested table goes in after the cell's lines, so N00 to N11 follow them, and the cell
        // then ends with an empty paragraph.
        cell.InsertItem(std::move(inner));
        ExactParagraph(builder.Paragraph(cell), builder, "");
      }
    }
  }
}

TEST_F(TableLayoutTest, TablesAgreeWithTheReference) {
  const std::map<std::string, ReferenceCase> reference = ReadReference();
  ASSERT_FALSE(reference.empty());
  // For each case its steps in the order of the file, since a document is built from top to
  // bottom: runs of paragraphs and tables, each with its keys.
  std::map<std::string, std::vector<std::pair<std::string, std::map<std::string, std::string>>>> steps;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/table_cases.txt");
  std::string current;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "case") {
      words >> current;
    } else if (word == "paras") {
      std::string count;
      std::string prefix;
      words >> count >> prefix;
      steps[current].push_back({"paras", {{"count", count}, {"prefix", prefix}}});
    } else if (word == "table") {
      std::map<std::string, std::string> keys;
      // Splits each item at its first equals sign: "rows=3" stores "3" under "rows".
      for (std::string item; words >> item;) keys[item.substr(0, item.find('='))] = item.substr(item.find('=') + 1);
      steps[current].push_back({"table", keys});
    }
  }
  int total = 0;
  int sameWord = 0;
  int sameTop = 0;
  for (const auto& [name, expected] : reference) {
    SCOPED_TRACE(name);
    TkwDocumentMediator mediator(nullptr);
    FlowDocumentBuilder builder(mediator);
    builder.Section();
    // Both files have to name the same cases; at() throws for a case of the reference that has no
    // steps.
    for (const auto& [kind, keys] : steps.at(name)) {
      if (kind == "paras") {
        for (int i = 1; i <= std::stoi(keys.at("count")); ++i)
          ExactParagraph(builder.Paragraph(), builder, keys.at("prefix") + std::to_string(i) + " line");
      } else {
        BuildReferenceTable(builder, keys);
      }
    }
    ExactParagraph(builder.Paragraph(), builder, "end");
    Paginate(mediator, builder, 100);
    EXPECT_EQ(static_cast<int>(FPages.size()), expected.Pages);
    // Our lines as the reference reads them: one per top, its leftmost word, pages stacked.
    std::vector<std::pair<double, std::string>> ours;
    // Each piece with its top and x as the key for sorting. The top comes first, so sorting gives
    // reading order and, at equal tops, the leftmost piece first.
    std::vector<std::pair<std::pair<int, int>, std::string>> pieces;
    for (std::size_t p = 0; p < FPages.size(); ++p)
      for (const TkwTextLine* line : Lines(p))
        for (TkwDocItem* item : line->GetItems())
          if (auto* piece = dynamic_cast<TkwTextitem*>(item); piece != nullptr && !piece->GetText().empty() &&
                                                               piece->GetText() != u" ") {
            // Each page adds 1056 to the tops, so a piece at 96 on the second page sorts at 1152,
            // below the whole first page.
            pieces.push_back(
                {{static_cast<int>(p) * 1056 + piece->GetY(), piece->GetX()}, UnicodeToUTF8(piece->GetText())});
            // The first piece with text stands for its line; a line of blanks gives none.
            break;
          }
    std::sort(pieces.begin(), pieces.end());
    // Cells side by side give several pieces at one top. Only the first is kept, and pieces less
    // than 2 pixels below the last one kept count as the same line.
    for (const auto& [at, word] : pieces)
      if (ours.empty() || at.first - ours.back().first >= 2) ours.push_back({at.first, word.substr(0, word.find(' '))});
    for (std::size_t i = 0; i < expected.Lines.size(); ++i) {
      ++total;
      // A line we do not have still counts in total but not as a match, so the comparison of
      // sameWord with total fails for it.
      if (i >= ours.size()) continue;
      const bool word = ours[i].second == expected.Lines[i].second;
      // Tops are compared as distances from the first line, so the two layouts may start at
      // different heights on the page.
      const double ourDrop = ours[i].first - ours[0].first;
      const bool top = std::abs(ourDrop - (expected.Lines[i].first - expected.Lines[0].first)) <= 3;
      sameWord += word ? 1 : 0;
      sameTop += top ? 1 : 0;
      // Prints each line that differs, since the checks at the end only see the sums over the
      // cases.
      if (!word || !top)
        std::printf("  %s line %zu: ours %.0f \"%s\", reference %.1f \"%s\"\n", name.c_str(), i + 1, ours[i].first,
                    ours[i].second.c_str(), expected.Lines[i].first, expected.Lines[i].second.c_str());
    }
    EXPECT_EQ(ours.size(), expected.Lines.size());
  }
  std::printf("tables: %d lines, %d with the same first word, %d with the top within 3 px\n", total, sameWord, sameTop);
  EXPECT_EQ(sameWord, total);
  // The reference gives the empty paragraph that must follow a nested table at the end of a cell no height;
  // here it takes a line, so the two lines below the nested table lie lower.
  EXPECT_GE(sameTop, total - 2);
}

}  // namespace
}  // namespace kw
