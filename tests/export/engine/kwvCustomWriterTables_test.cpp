/*
 * Runs tables through a real sheet engine whose drawing callbacks are replaced by ones that write
 * short strings, then compares those strings and the recorded page split with expected values. A
 * test opens a document, begins a table, adds rows and fills cells, and ends the table, which is
 * when its rows are divided over pages. Drawing follows when the document ends, or page by page if
 * the preference for that is set. The callbacks share a running log and a list of texts per page,
 * and a page's start must be reported before its texts arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Numbers.h"
#include "kwvCustomPlainSheetEngine.h"

namespace kw::writer {
namespace {

// Rounds to at most two decimals and drops trailing zeros, so a whole coordinate reads "50" in the
// expected strings.
std::string Num(double value) { return FormatFixedTrim(value, 2); }

// Replaces each UTF-16 unit outside ASCII by a question mark, so a surrogate pair gives two of
// them.
std::string Ascii(const UnicodeString& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

// Widens char by char without decoding, so it is right for ASCII input only.
UnicodeString Wide(const std::string& text) { return UnicodeString(text.begin(), text.end()); }

// Logs what a table draws: cell rectangles, frame lines, text lines and images, page by page. Pages are
// 800 x 700 pixels with margins of 50 above and below, so the content band is 600 pixels high.
class TTableLog : public TkwCustomPlainSheetEngine {
 public:
  // The sizes are given while the unit is pixels, and a test that changes the unit later still
  // gets the same 600 pixel band. With a left margin of 40 and a top margin of 50, a table at (0,
  // 0) has its corner at (40, 50).
  TTableLog() {
    SetMeasurementUnit(TkwUnitType::muPixels);
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    GetPreferences().SetOutputToUserStream(true);
    // Output goes to a stream in memory, so a run needs no file name and leaves no file behind.
    SetUserStream(&FStream);
    GetPage().SetPaperSize(TkwPaperSize::Custom);
    GetPage().SetWidth(800);
    GetPage().SetHeight(700);
    GetPage().SetLeftMargin(40);
    GetPage().SetRightMargin(40);
    GetPage().SetTopMargin(50);
    GetPage().SetBottomMargin(50);
    GetPage().SetHeaderHeight(0);
    GetPage().SetFooterHeight(0);
    GetFont().SetName(u"DejaVu Sans");
    GetFont().SetHeight(-11);
    GetTableSettings().SetColumnWidth(100);
    // Two pixels at the sides and one above and below: text in a cell at (40, 50) starts at (42,
    // 51).
    GetTableSettings().SetInternalMargin({2, 1, 2, 1});
  }

  // One string per callback, in the order of the calls, so comparing it also checks the drawing
  // order.
  std::vector<std::string> Log;
  // The text lines drawn on each page, in order.
  std::vector<std::vector<std::string>> PageTexts;
  // Read at the moment of drawing, so a test may still switch it on after ending the table, as
  // long as the pages are drawn at the end of the document.
  bool LogShapes = false;

 protected:
  // Growing to the page number leaves empty entries for pages that were passed over: if pages 2
  // and 4 are started, entries 1 and 3 exist and stay empty. RenderText indexes the list without a
  // check and depends on this call.
  void StartPageOutput() override {
    Log.push_back("Page " + std::to_string(GetCurrentPage()));
    PageTexts.resize(std::size_t(GetCurrentPage()));
  }
  // Logs the first line of the item and nothing more. Wrapped cell text arrives as one item per
  // line, so no cell line is lost by this.
  void RenderText(TkwTextItem& item) override {
    const std::string line = item.GetLines().Count() ? Ascii(item.GetLines().Get(0)) : "";
    PageTexts[std::size_t(GetCurrentPage() - 1)].push_back(line);
    Log.push_back("Text " + Num(item.GetX()) + "," + Num(item.GetY()) + " '" + line + "'");
  }
  void RenderImage(TkwImageItem& item) override {
    Log.push_back("Image " + Num(item.GetX()) + "," + Num(item.GetY()) + " " + Num(item.GetWidth()) + "x" +
                  Num(item.GetHeight()));
  }
  void RenderLine(double x1, double y1, double x2, double y2, const CanvasPen&) override {
    if (LogShapes) Log.push_back("Line " + Num(x1) + "," + Num(y1) + " " + Num(x2) + "," + Num(y2));
  }
  // The suffix tells a cell background from an outlined rectangle: cells are filled with a clear
  // pen and their frame comes as separate lines.
  void RenderRectangle(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                       const EngineBrush*) override {
    if (LogShapes) {
      Log.push_back("Rect " + Num(x1) + "," + Num(y1) + " " + Num(x2) + "," + Num(y2) +
                    (pen.Style == CanvasPenStyle::Clear ? " clear" : " pen"));
    }
  }

 private:
  MemoryStream FStream;
};

// Rows of the given height with one text cell "r<row>c<column>" per column.
void AddRows(TTableLog& engine, int from, int count, int columns, double height) {
  for (int r = from; r < from + count; ++r) {
    engine.NewRow(height);
    for (int c = 0; c < columns; ++c) engine.TextOut(c, Wide("r" + std::to_string(r) + "c" + std::to_string(c)));
  }
}

// The end row is exclusive and the order is row by row, as the table draws: rows 0 to 2 with two
// columns give r0c0, r0c1, r1c0, r1c1.
std::vector<std::string> CellTexts(int fromRow, int toRow, int columns, const char* prefix = "r") {
  std::vector<std::string> out;
  for (int r = fromRow; r < toRow; ++r) {
    for (int c = 0; c < columns; ++c) out.push_back(prefix + std::to_string(r) + "c" + std::to_string(c));
  }
  return out;
}

// Takes the first list by value, so the caller's own list is not changed.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- Pagination ---

TEST(TkwCustomWriterTablesTest, RowsAreSplitOverPagesAndEachPageDrawsItsOwn) {
  // RowsOnPage has the engine's own layout: the page the table starts on, then the rows on each
  // page from there, then a closing 0. Indexing it by page number works here because these tables
  // start on page 1.
  struct Case {
    const char* Name;
    bool Title;
    bool ProcessEachPage;
    const char* PagesToRender;
    std::vector<int> RowsOnPage;
    std::vector<int> RenderedPages;
  } cases[] = {
      // 600 pixels hold 30 rows of 20; a title of 40 leaves room for 28 on the first page.
      {"plain", false, false, "", {1, 30, 30, 30, 10, 0}, {1, 2, 3, 4}},
      {"title", true, false, "", {1, 28, 30, 30, 12, 0}, {1, 2, 3, 4}},
      {"title, pages as they end", true, true, "", {1, 28, 30, 30, 12, 0}, {1, 2, 3, 4}},
      {"pages 2 and 4", true, false, "2,4", {1, 28, 30, 30, 12, 0}, {2, 4}},
      {"pages 3-4 as they end", false, true, "3-4", {1, 30, 30, 30, 10, 0}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableLog engine;
    // The mode and the page selection are set before the document begins, so they hold from its
    // first page on.
    engine.GetPreferences().SetProcessAfterEachPage(c.ProcessEachPage);
    engine.SetPagesToRender(Wide(c.PagesToRender));
    engine.GetTableSettings().SetEnableTitle(c.Title);
    // Set in every case but counted only with the title enabled: (600 - 40) / 20 gives 28 rows on
    // page 1, and 100 - 28 - 30 - 30 leaves 12 for page 4.
    engine.GetTableSettings().SetTitleHeight(40);
    engine.BeginDoc();
    const auto* columns = engine.BeginTable(0, 0, 2);
    ASSERT_NE(columns, nullptr);
    (*columns)[0]->SetTitle(u"First");
    (*columns)[1]->SetTitle(u"Second");
    AddRows(engine, 0, 100, 2, 20);
    engine.EndTable();
    // A second table below the first one's last rows, on the last page.
    engine.BeginTable(0, 400, 1);
    engine.NewRow(20);
    engine.TextOut(0, u"after");
    engine.EndTable();
    ASSERT_EQ(engine.GetRowsOnPage().size(), 2u);
    EXPECT_EQ(engine.GetRowsOnPage()[0], c.RowsOnPage);
    EXPECT_EQ(engine.GetRowsOnPage()[1], (std::vector<int>{4, 1, 0}));
    // Pages left out of the rendering still count, since the selection affects drawing and not the
    // split.
    EXPECT_EQ(engine.GetPageCount(), 4);
    engine.EndDoc();

    std::vector<std::vector<std::string>> expected(4);
    // Index of the first row on the page being built; it moves on by that page's count, so the
    // expected texts follow the same split as the engine.
    int row = 0;
    for (int page = 1; page <= 4; ++page) {
      std::vector<std::string>& texts = expected[std::size_t(page - 1)];
      // The title row is drawn on the first page only, which is why pages 2 and 3 hold a full 30
      // rows.
      if (page == 1 && c.Title) texts = {"First", "Second"};
      const int count = c.RowsOnPage[std::size_t(page)];
      texts = Concat(texts, CellTexts(row, row + count, 2));
      if (page == 4) texts.push_back("after");
      row += count;
    }
    for (int page = 1; page <= 4; ++page) {
      const bool rendered =
          std::find(c.RenderedPages.begin(), c.RenderedPages.end(), page) != c.RenderedPages.end();
      const std::vector<std::string> none;
      // A page that was never started may have no entry, and that counts as having no text.
      const auto& got = std::size_t(page) <= engine.PageTexts.size() ? engine.PageTexts[std::size_t(page - 1)] : none;
      EXPECT_EQ(got, rendered ? expected[std::size_t(page - 1)] : none) << "page " << page;
    }
  }
}

TEST(TkwCustomWriterTablesTest, RowsStartAtTheBandTopOnLaterPages) {
  TTableLog engine;
  // Without cell margins the text position is the row's own corner: 40 + 10 across and 50 + 500
  // down.
  engine.GetTableSettings().SetInternalMargin({0, 0, 0, 0});
  engine.BeginDoc();
  engine.BeginTable(10, 500, 1);
  AddRows(engine, 0, 7, 1, 20);
  engine.EndTable();
  engine.EndDoc();
  // The band starts at 50: rows of 20 from 550 fit down to 650, five of them; the rest go on from 50.
  EXPECT_EQ(engine.GetRowsOnPage()[0], (std::vector<int>{1, 5, 2, 0}));
  std::vector<std::string> texts;
  for (const std::string& line : engine.Log) {
    // Keeps the page marks among the texts, so the comparison shows where the break falls as well
    // as the positions.
    if (line.rfind("Text", 0) == 0 || line.rfind("Page", 0) == 0) texts.push_back(line);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Page 1", "Text 50,550 'r0c0'", "Text 50,570 'r1c0'",
                                             "Text 50,590 'r2c0'", "Text 50,610 'r3c0'", "Text 50,630 'r4c0'",
                                             "Page 2", "Text 50,50 'r5c0'", "Text 50,70 'r6c0'"}));
}

// A row is never split. One that does not fit below the rows before it moves to the next page, and
// its height is limited to the band so that it can fit there.
TEST(TkwCustomWriterTablesTest, RowsTallerThanThePage) {
  TTableLog engine;
  engine.BeginDoc();
  engine.BeginTable(0, 0, 1);
  engine.NewRow(20);
  engine.TextOut(0, u"small");
  // Cut to the 600 usable pixels, so it takes a page of its own.
  engine.NewRow(5000);
  engine.TextOut(0, u"tall");
  engine.NewRow(20);
  engine.TextOut(0, u"next");
  // The split is worked out when the table ends, so nothing is recorded while rows are still being
  // added.
  EXPECT_EQ(engine.GetRowsOnPage().size(), 0u);
  engine.EndTable();
  // The first row leaves 580 pixels, too few for the cut row of 600, and that row leaves none for
  // the last one: three pages of one row.
  EXPECT_EQ(engine.GetRowsOnPage()[0], (std::vector<int>{1, 1, 1, 1, 0}));
  engine.EndDoc();
  ASSERT_EQ(engine.PageTexts.size(), 3u);
  EXPECT_EQ(engine.PageTexts[0], (std::vector<std::string>{"small"}));
  EXPECT_EQ(engine.PageTexts[1], (std::vector<std::string>{"tall"}));
  EXPECT_EQ(engine.PageTexts[2], (std::vector<std::string>{"next"}));

  // Later pages shorter than their margins still take one row each, so the split ends.
  TTableLog flat;
  flat.BeginDoc();
  flat.BeginTable(0, 560, 1);
  AddRows(flat, 0, 4, 1, 20);
  // Changed while the table is open, so page 1 keeps its 600 pixel band and takes the rows at 560
  // and 580. The new pages have margins of 800 on a height of 700, and the remaining two rows get
  // one page each.
  flat.GetPage().SetTopMargin(400);
  flat.GetPage().SetBottomMargin(400);
  flat.EndTable();
  EXPECT_EQ(flat.GetRowsOnPage()[0], (std::vector<int>{1, 2, 1, 1, 0}));
  flat.EndDoc();
  ASSERT_EQ(flat.PageTexts.size(), 3u);
  EXPECT_EQ(flat.PageTexts[0], CellTexts(0, 2, 1));

  // No band at all: no table.
  TTableLog none;
  // Set before the document begins, so here even the first page has no band.
  none.GetPage().SetTopMargin(400);
  none.GetPage().SetBottomMargin(400);
  none.BeginDoc();
  EXPECT_EQ(none.BeginTable(0, 0, 1), nullptr);
  none.EndDoc();
}

TEST(TkwCustomWriterTablesTest, WithoutAutoPaginateTheTableStaysOnItsPageOnce) {
  TTableLog engine;
  // Rows past the bottom are dropped rather than moved: 30 of the 40 fit, and the other 10 appear
  // neither in the split nor in the drawing.
  engine.SetAutoPaginate(false);
  engine.BeginDoc();
  engine.BeginTable(0, 0, 1);
  AddRows(engine, 0, 40, 1, 20);
  engine.EndTable();
  engine.BeginTable(400, 0, 1);
  engine.NewRow(20);
  engine.TextOut(0, u"other");
  engine.EndTable();
  EXPECT_EQ(engine.GetPageCount(), 1);
  EXPECT_EQ(engine.GetRowsOnPage()[0], (std::vector<int>{1, 30, 0}));
  EXPECT_EQ(engine.GetRowsOnPage()[1], (std::vector<int>{1, 1, 0}));
  ASSERT_NE(engine.GetPageItem(0), nullptr);
  // A table is one item on its page however many rows it has, so two tables make two items.
  EXPECT_EQ(engine.GetPageItem(0)->GetDocumentItems().size(), 2u);
  engine.EndDoc();
  ASSERT_EQ(engine.PageTexts.size(), 1u);
  EXPECT_EQ(engine.PageTexts[0], Concat(CellTexts(0, 30, 1), {"other"}));
  EXPECT_EQ(engine.GetTableOnLastpage(), (std::vector<bool>{true, true}));
}

// Two tables on one page that end on different pages: each item draws its own rows.
TEST(TkwCustomWriterTablesTest, TablesKeepTheirOwnRowsWhenTheyFinishOutOfOrder) {
  TTableLog engine;
  engine.BeginDoc();
  engine.BeginTable(0, 0, 1);
  AddRows(engine, 0, 40, 1, 20);
  engine.EndTable();  // pages 1 and 2
  // Goes back to page 1 after the first table has moved on to page 2, so the second table is
  // recorded later but ends on an earlier page.
  engine.SetWorkingPage(1);
  engine.BeginTable(400, 0, 1);
  for (int r = 0; r < 3; ++r) {
    engine.NewRow(20);
    engine.TextOut(0, Wide("b" + std::to_string(r) + "c0"));
  }
  engine.EndTable();  // page 1 only
  EXPECT_EQ(engine.GetRowsOnPage()[1], (std::vector<int>{1, 3, 0}));
  engine.EndDoc();
  ASSERT_EQ(engine.PageTexts.size(), 2u);
  // Tables on a page are drawn in the order they were recorded, with rows 0 to 29 of the first
  // before the three of the second.
  EXPECT_EQ(engine.PageTexts[0], Concat(CellTexts(0, 30, 1), CellTexts(0, 3, 1, "b")));
  EXPECT_EQ(engine.PageTexts[1], CellTexts(30, 40, 1));
  EXPECT_EQ(engine.GetTableOnLastpage(), (std::vector<bool>{true, true}));
}

TEST(TkwCustomWriterTablesTest, LastPageIsKnownWhilePagesAreProcessedAsTheyEnd) {
  TTableLog engine;
  engine.GetPreferences().SetProcessAfterEachPage(true);
  std::vector<std::vector<bool>> seen;
  // Takes a copy of the flags as each page ends. The cast is valid because the handler is set on a
  // TTableLog.
  engine.SetOnAfterEndPage([&](TkwCustomDocumentEngine& sender) {
    seen.push_back(static_cast<TTableLog&>(sender).GetTableOnLastpage());
  });
  engine.BeginDoc();
  engine.BeginTable(0, 0, 1);
  AddRows(engine, 0, 70, 1, 20);
  engine.EndTable();
  engine.EndDoc();
  // 70 rows make pages of 30, 30 and 10, and the table's flag turns true with the third, before
  // the document has ended.
  EXPECT_EQ(seen, (std::vector<std::vector<bool>>{{false}, {false}, {true}}));
  ASSERT_EQ(engine.PageTexts.size(), 3u);
  EXPECT_EQ(engine.PageTexts[2], CellTexts(60, 70, 1));
}

// --- Recording ---

TEST(TkwCustomWriterTablesTest, NewRowAnswersTheHeightLeftBelowIt) {
  struct Case {
    TkwUnitType Unit;
    double Y;
    double Row;
    double Left;
  } cases[] = {
      // The band is 600 pixels (6.25 inches) high.
      {TkwUnitType::muPixels, 0, 20, 580},
      {TkwUnitType::muPixels, 100, 50, 450},
      {TkwUnitType::muInches, 1, 0.5, 4.75},
  };
  for (const Case& c : cases) {
    TTableLog engine;
    // Changes the caller's unit after the page was sized in pixels. One inch down with a row of
    // half an inch leaves 6.25 - 1 - 0.5 = 4.75, and a second row leaves 4.25.
    engine.SetMeasurementUnit(c.Unit);
    // With no table open the answer is minus one pixel expressed in the caller's unit, so it is a
    // small fraction and not -1 when measuring in inches.
    EXPECT_DOUBLE_EQ(engine.NewRow(c.Row), -1 / engine.GetNativeConversionFactor());
    engine.BeginDoc();
    engine.BeginTable(0, c.Y, 1);
    EXPECT_NEAR(engine.NewRow(c.Row), c.Left, 1e-9);
    EXPECT_NEAR(engine.NewRow(c.Row), c.Left - c.Row, 1e-9);
    engine.EndTable();
    EXPECT_DOUBLE_EQ(engine.NewRow(c.Row), -1 / engine.GetNativeConversionFactor());
    engine.EndDoc();
  }
}

// Calls that cannot be placed are ignored without harm to the open table: a cell before the first
// row, or a column outside 0 to 1 when there are two.
TEST(TkwCustomWriterTablesTest, CellsNeedARowAndAColumn) {
  TTableLog engine;
  engine.BeginDoc();
  engine.BeginTable(0, 0, 2);
  engine.TextOut(0, u"no row yet");
  engine.NewRow(20);
  engine.TextOut(-1, u"left");
  engine.TextOut(2, u"right");
  engine.DrawImage(2, 10, 10, TkwGraphic(Bitmap(4, 4, PixelFormat::Rgb24)));
  engine.TextOut(1, u"kept");
  // Refused with null, and the table already open goes on unharmed.
  EXPECT_EQ(engine.BeginTable(0, 0, 1), nullptr);  // one table at a time
  engine.EndTable();
  // A second end adds no further entry to the split.
  engine.EndTable();  // nothing open
  EXPECT_EQ(engine.GetRowsOnPage().size(), 1u);
  engine.EndDoc();
  EXPECT_EQ(engine.PageTexts, (std::vector<std::vector<std::string>>{{"kept"}}));
}

TEST(TkwCustomWriterTablesTest, CellTextWrapsOrWidensTheColumn) {
  const UnicodeString text = u"a rather long text for one column";
  for (const bool autoAdjust : {false, true}) {
    SCOPED_TRACE(autoAdjust);
    TTableLog engine;
    engine.GetTableSettings().SetAutoAdjustColumnWidth(autoAdjust);
    engine.BeginDoc();
    const auto* columns = engine.BeginTable(0, 0, 2);
    (*columns)[0]->SetWidth(60);
    // Lower than any line of text, so the final height has to come from the cell contents.
    engine.NewRow(5);
    engine.TextOut(0, text);
    engine.TextOut(1, u"x");
    const int lineHeight = engine.GetLineHeight(engine.GetFont());
    // The width the engine asks for covers one extra space and the pen on both sides. The side
    // margins, 2 + 2, are added in the comparison below.
    const int textWidth = engine.GetTextExtent(text + u" ", engine.GetFont()).cx + 2 * engine.GetPen().Width;
    if (autoAdjust) {
      EXPECT_EQ((*columns)[0]->GetWidth(), textWidth + 4);
    } else {
      EXPECT_EQ((*columns)[0]->GetWidth(), 60);
    }
    // Copied while the table is open, because the expected rectangle is built after the document
    // has ended.
    const double firstWidth = (*columns)[0]->GetWidth();
    engine.EndTable();
    engine.LogShapes = true;
    engine.EndDoc();
    std::vector<std::string> lines = engine.PageTexts[0];
    ASSERT_FALSE(lines.empty());
    // Cells are drawn from left to right, so the last text is the "x" and what remains belongs to
    // the first column.
    lines.pop_back();  // the second column's
    if (autoAdjust) {
      EXPECT_EQ(lines, (std::vector<std::string>{Ascii(text)}));
    } else {
      EXPECT_GT(lines.size(), 2u);
      std::string joined;
      for (const std::string& line : lines) joined += line;
      // Lines keep the space they were broken at, so joining them without a separator gives the
      // text back.
      EXPECT_EQ(joined, Ascii(text));
    }
    // The row grows to its lines; the second cell starts where the first column ends.
    const int rowHeight = lineHeight * int(lines.size()) + 2;
    const double secondX = 40 + firstWidth;
    EXPECT_NE(std::find(engine.Log.begin(), engine.Log.end(),
                        "Rect " + Num(secondX) + ",50 " + Num(secondX + 100) + "," + Num(50 + rowHeight) + " clear"),
              engine.Log.end());
  }
}

// The handler may change the frame and alignment it is handed, and the change holds for that cell
// only: the cell at row 0, column 0 loses its top line while its neighbour still has one.
TEST(TkwCustomWriterTablesTest, CellDrawHandlerChangesAlignmentAndFrame) {
  TTableLog engine;
  engine.SetOnCellDraw([](TkwCustomDocumentEngine&, int row, int column, CanvasPen&, EngineBrush&, Font&,
                          TkwFrame& frame, TkwHAlignment& align) {
    if (column == 1) align = TkwHAlignment::haRight;
    if (row == 0 && column == 0) frame.SetIsTop(false);
  });
  engine.LogShapes = true;
  engine.BeginDoc();
  engine.BeginTable(0, 0, 2);
  engine.NewRow(30);
  engine.TextOut(0, u"left");
  // A cell draws its first item; this one does not show up in the expected log.
  engine.TextOut(0, u"second item of the cell");
  engine.TextOut(1, u"right");
  engine.EndTable();
  engine.EndDoc();
  // The band's corner is (40, 50); columns of 100, margins 2 and 1.
  const int width = engine.GetTextExtent(u"right", engine.GetFont()).cx;
  // A cell is drawn as background, then its left, top, right and bottom lines, then its text.
  // Neighbours each draw the edge they share, so the line at 140 appears twice.
  const std::vector<std::string> expected = {
      "Page 1",
      "Rect 40,50 140,80 clear",
      "Line 40,50 40,80",
      "Line 140,50 140,80",
      "Line 40,80 140,80",
      "Text 42,51 'left'",
      "Rect 140,50 240,80 clear",
      "Line 140,50 140,80",
      "Line 140,50 240,50",
      "Line 240,50 240,80",
      "Line 140,80 240,80",
      "Text " + Num(240 - 2 - width) + ",51 'right'",
  };
  EXPECT_EQ(engine.Log, expected);
}

TEST(TkwCustomWriterTablesTest, ImageCells) {
  // Twice as wide as high, the ratio the drawn sizes keep.
  const TkwGraphic picture(Bitmap(50, 25, PixelFormat::Rgb24));
  // A column of 100 leaves 96 for the image, so 200 x 100 becomes 96 x 48 and the row 48 + 2 = 50.
  // Adjusting widens the column to 200 + 4 instead, but never narrows it: the 50 pixel picture
  // leaves it at 100. Rows grow the same way, from 20 to 27 there.
  struct Case {
    const char* Name;
    bool AutoAdjust;
    bool AutoSize;
    double Width;
    double Height;
    const char* Image;   // as drawn
    double ColumnWidth;  // afterwards
    int RowHeight;
  } cases[] = {
      // The height follows the width cut to the column: 96 x 48 inside margins of 2 and 1.
      {"cut to the column", false, false, 200, 100, "Image 42,51 96x48", 100, 50},
      {"widened column", true, false, 200, 100, "Image 42,51 200x100", 204, 102},
      {"picture size", true, true, 0, 0, "Image 42,51 50x25", 100, 27},
      // No width, so no height either.
      {"no width", false, false, 0, 100, "Image 42,51 0x0", 100, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableLog engine;
    engine.GetTableSettings().SetAutoAdjustColumnWidth(c.AutoAdjust);
    engine.GetImageSettings().SetAutoSize(c.AutoSize);
    engine.BeginDoc();
    const auto* columns = engine.BeginTable(0, 0, 1);
    engine.NewRow(20);
    engine.DrawImage(0, c.Width, c.Height, picture);
    EXPECT_EQ((*columns)[0]->GetWidth(), c.ColumnWidth);
    engine.EndTable();
    engine.LogShapes = true;
    engine.EndDoc();
    std::vector<std::string> drawn;
    for (const std::string& line : engine.Log) {
      // Frame lines are left out, since this test is about the cell's size and the image inside
      // it.
      if (line.rfind("Image", 0) == 0 || line.rfind("Rect", 0) == 0) drawn.push_back(line);
    }
    const std::string cell = "Rect 40,50 " + Num(40 + c.ColumnWidth) + "," + Num(50 + c.RowHeight) + " clear";
    EXPECT_EQ(drawn, (std::vector<std::string>{cell, c.Image}));
  }
}

}  // namespace
}  // namespace kw::writer
