/*
 * Checks the item classes that carry drawing data from the engine's callers to its renderers,
 * mostly without running a document. The common theme is ownership: setters copy what they are
 * given, optional tools are null when absent, and a table spanning pages is shared between them.
 * Reads by index are tried below, at and beyond the limits, where they must report a failure or an
 * empty value and not touch memory outside the arrays. Sizes and counts are also tried with
 * negative values, which act as zero.
 */
#include "kwvCustomWriterItems.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "kwvCustomWriterHelper.h"

namespace kw::writer {
namespace {

// The constructor flag decides for good whether a shape has a brush. Without it GetBrush returns
// null and SetBrush is ignored, so renderers can take null to mean no fill.
TEST(TkwShapeItemTest, ShapeWithoutFillHasNoBrush) {
  TkwShapeItem outline(false, TkwShapeType::stRectangle);
  EXPECT_EQ(outline.GetBrush(), nullptr);
  EngineBrush red;
  red.Color = clRed;
  outline.SetBrush(red);
  EXPECT_EQ(outline.GetBrush(), nullptr);

  TkwShapeItem filled(true, TkwShapeType::stEllipse);
  ASSERT_NE(filled.GetBrush(), nullptr);
  EXPECT_EQ(*filled.GetBrush(), EngineBrush{});
  filled.SetBrush(red);
  // Changing the caller's brush after the call shows that the item kept a copy: its colour stays
  // red.
  red.Color = clBlack;
  EXPECT_EQ(filled.GetBrush()->Color, clRed);
  EXPECT_EQ(filled.GetPenJoinStyle(), TkwPenJoinStyle::pjsNone);
  EXPECT_EQ(filled.GetPenCapStyle(), TkwPenCapStyle::pcsNone);
}

TEST(TkwShapeItemTest, PointsAreCopied) {
  TkwPoints points = {MakePoint(1, 2), MakePoint(3, 4), MakePoint(5, 6)};
  TkwShapeItem shape(false, TkwShapeType::stPolyLine);
  shape.SetPoints(points);
  // Changes the source after the call; the shape must still start with (1, 2).
  points[0] = MakePoint(9, 9);
  EXPECT_EQ(shape.GetNoPoints(), 3);
  TkwPoints read = shape.GetPoints();
  EXPECT_EQ(read[0], MakePoint(1, 2));
  read[1] = MakePoint(0, 0);
  EXPECT_EQ(shape.GetPoints()[1], MakePoint(3, 4));
  // An empty list replaces the three points, so the count follows the latest call and does not
  // keep its old value.
  shape.SetPoints({});
  EXPECT_EQ(shape.GetNoPoints(), 0);
}

TEST(TkwTextItemTest, ClearingTheClipFlagClearsTheRectangle) {
  TkwTextItem item;
  EXPECT_EQ(item.GetAlignment(), TkwHAlignment::haLeft);
  EXPECT_EQ(item.GetBiDiMode(), TBiDiMode::bdLeftToRight);
  item.SetClipRect(MakeRect(5, 6, -7, 8));  // kept as given, not normalised
  // Setting the flag leaves the rectangle stored before it alone, so rectangle and flag may be set
  // in this order. Only clearing the flag resets the rectangle.
  item.SetIsClipRect(true);
  EXPECT_EQ(item.GetClipRect(), MakeRect(5, 6, -7, 8));
  item.SetIsClipRect(false);
  EXPECT_FALSE(item.GetIsClipRect());
  EXPECT_EQ(item.GetClipRect(), TkwRect{});
}

TEST(TkwTextItemTest, ToolSettersCopyValues) {
  TkwTextBoxItem item;
  Font font;
  font.SetHeight(-16);  // em height: the sign survives
  TkwTextEffects effects;
  effects.SetTextRise(TkwTextRise::trSuperscript);
  effects.SetOpacity(30);
  TkwFrame frame;
  frame.SetIsTop(false);
  item.SetFont(font);
  item.SetTextEffects(effects);
  item.SetFrame(frame);
  // The three sources are changed after they were handed over. The item must still show -16, 30
  // and the missing top line.
  font.SetHeight(20);
  effects.SetOpacity(90);
  frame.SetIsTop(true);
  EXPECT_EQ(item.GetFont().GetHeight(), -16);
  EXPECT_EQ(item.GetTextEffects().GetTextRise(), TkwTextRise::trSuperscript);
  EXPECT_EQ(item.GetTextEffects().GetOpacity(), 30);
  EXPECT_FALSE(item.GetFrame().GetIsTop());
  // The stored frame has no parent, so it does not point back to an object that the caller may
  // destroy.
  EXPECT_EQ(item.GetFrame().GetParent(), nullptr);
}

// Whatever corners are given, the position is the smaller coordinate of each axis and the size is
// not negative: 110,70 to 10,20 gives position 10,20 and size 100 by 50. Equal corners give a size
// of zero.
TEST(TkwImageItemTest, RectangleIsNormalised) {
  struct TCase {
    TkwRect given;
    double x, y, width, height;
  };
  const TCase cases[] = {
      {MakeRect(10, 20, 110, 70), 10, 20, 100, 50},
      {MakeRect(110, 70, 10, 20), 10, 20, 100, 50},
      {MakeRect(110, 20, 10, 70), 10, 20, 100, 50},
      {MakeRect(-5, 8, -5, 8), -5, 8, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.given.Left);
    TkwImageItem item(c.given);
    TkwImageStream stream(c.given);
    const TkwImageItem& asItem = stream;
    // The image stream is checked through its base class, so both kinds must normalise alike. The
    // cast gives both list entries the same pointer type, which the loop needs to deduce its list.
    for (const TkwImageItem* i : {&static_cast<const TkwImageItem&>(item), &asItem}) {
      EXPECT_DOUBLE_EQ(i->GetX(), c.x);
      EXPECT_DOUBLE_EQ(i->GetY(), c.y);
      EXPECT_DOUBLE_EQ(i->GetWidth(), c.width);
      EXPECT_DOUBLE_EQ(i->GetHeight(), c.height);
      EXPECT_EQ(i->GetDisplayRect(), MakeRect(c.x, c.y, c.x + c.width, c.y + c.height));
      // The settings point back to the very item that holds them.
      EXPECT_EQ(i->GetSettings().GetParent(), i);
    }
  }
}

TEST(TkwPolyPolygonItemTest, PointReadsStayInsideThePoints) {
  TkwPolyPolygonItem item;
  item.SetNoPoly(2);
  // Makes one count more than there are polygons: slot 0 holds the total and the slots after it
  // the size of each polygon. Here that is 7 = 3 + 4, and SetPoints sizes the point array from
  // slot 0, so the counts must be filled in before it.
  item.SetNoPoints();
  ASSERT_EQ(item.GetNoPoints().size(), 3u);
  item.GetNoPoints()[0] = 7;
  item.GetNoPoints()[1] = 3;
  item.GetNoPoints()[2] = 4;
  item.SetPoints();
  ASSERT_EQ(item.GetPointArray().size(), 7u);
  for (int i = 0; i < 7; ++i) item.GetPointArray()[std::size_t(i)] = MakePoint(i, -i);

  struct TCase {
    int position;
    bool found;
  };
  const TCase cases[] = {{0, true}, {6, true}, {7, false}, {-1, false}, {INT_MIN, false}, {INT_MAX, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.position);
    // The value 42,42 is a marker: a refused read must leave the caller's point as it was.
    TkwPoint point = MakePoint(42, 42);
    EXPECT_EQ(item.GetPoints(c.position, point), c.found);
    EXPECT_EQ(point, c.found ? MakePoint(c.position, -c.position) : MakePoint(42, 42));
  }

  // A total set larger than the points held does not open reads past them.
  item.GetNoPoints()[0] = 100;
  TkwPoint point;
  EXPECT_FALSE(item.GetPoints(50, point));

  TkwPolyPolygonItem unsized;
  EXPECT_FALSE(unsized.GetPoints(0, point));
  unsized.SetPoints();  // no counts yet: no points
  EXPECT_TRUE(unsized.GetPointArray().empty());
  // A negative number of polygons counts as none, which still leaves the one slot for the total.
  unsized.SetNoPoly(-3);
  unsized.SetNoPoints();
  EXPECT_EQ(unsized.GetNoPoints().size(), 1u);
}

TEST(TkwClipItemTest, RectangleReadsStayInsideTheRectangles) {
  TkwClipItem clip;
  EXPECT_FALSE(clip.GetRestore());
  // Makes room for two rectangles. Positions 0 and 1 can then be written and read, while other
  // positions are ignored on writing and give an empty rectangle on reading.
  clip.SetRects(2);
  clip.SetRect(0, TRect{0, 0, 10, 10});
  clip.SetRect(1, TRect{1, 2, 3, 4});
  clip.SetRect(2, TRect{9, 9, 9, 9});  // outside: ignored
  EXPECT_EQ(clip.GetNoRects(), 2);
  struct TCase {
    int position;
    TRect expected;
  };
  const TCase cases[] = {
      {0, {0, 0, 10, 10}}, {1, {1, 2, 3, 4}}, {2, {}}, {-1, {}}, {INT_MIN, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(clip.GetRects(c.position), c.expected);
  }
  clip.SetRects(-4);
  EXPECT_EQ(clip.GetNoRects(), 0);
  EXPECT_EQ(clip.GetRects(0), TRect{});

  TkwPolyDrawItem draw;
  draw.SetNoPoints(-1);
  draw.SetPoints();
  EXPECT_TRUE(draw.GetPoints().empty());
  draw.SetNoPoints(3);
  draw.SetPoints();
  EXPECT_EQ(draw.GetPoints().size(), 3u);
  // Operations run parallel to the points, one for each, so SetPoints must size both arrays.
  EXPECT_EQ(draw.GetOperations().size(), 3u);
}

TEST(TkwPathItemTest, ToolsAbsentUntilSet) {
  TkwPathItem path;
  EXPECT_EQ(path.GetBrush(), nullptr);
  EXPECT_EQ(path.GetPen(), nullptr);
  CanvasPen pen;
  pen.Width = 3;
  // Setting the pen creates only the pen. The brush stays null, which a renderer can tell apart
  // from a brush that is present but clear.
  path.SetPen(pen);
  pen.Width = 9;
  ASSERT_NE(path.GetPen(), nullptr);
  EXPECT_EQ(path.GetPen()->Width, 3);
  EXPECT_EQ(path.GetBrush(), nullptr);
}

TEST(TkwTableItemTest, RowHeightAndColumns) {
  struct TCase {
    bool enableTitle;
    std::vector<int> rows;
    double expected;
  };
  const TCase cases[] = {
      {false, {}, 0}, {true, {}, 15}, {false, {10, 20}, 30}, {true, {10, 20}, 45},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.expected);
    TkwTableItem table(3, nullptr);
    // GetRowCount gives the index of the last row, not the number of rows: -1 for an empty table
    // and 1 after two rows.
    EXPECT_EQ(table.GetRowCount(), -1);
    table.GetSettings().SetTitleHeight(15);
    table.GetSettings().SetEnableTitle(c.enableTitle);
    for (const int height : c.rows) table.AddRow(height);
    EXPECT_EQ(table.GetRowCount(), int(c.rows.size()) - 1);
    // The title height counts only while the title is enabled, and even without rows: 15 + 10 + 20
    // = 45 with it, 30 without.
    EXPECT_DOUBLE_EQ(table.CalculateRowHeight(), c.expected);
    EXPECT_EQ(table.GetRowItems(table.GetRowCount() + 1), nullptr);
    EXPECT_EQ(table.GetRowItems(-1), nullptr);
  }

  TkwTableItem table(2, nullptr);
  EXPECT_NE(table.GetColumn(1), nullptr);
  EXPECT_EQ(table.GetColumn(2), nullptr);
  EXPECT_EQ(table.GetColumn(-1), nullptr);
  // The factor has to be set before the width, since the width is converted as it is stored: 1.5 *
  // 96 = 144.
  table.GetSettings().SetNativeFactor(96);
  table.GetSettings().SetColumnWidth(1.5);  // 144 engine pixels
  double seen = 0;
  table.GetColumn(0)->SetOnchange([&seen](double& value) { seen = value; });
  // The width from the table settings wins over the 3 asked for here. The handler sits on the
  // other column and must also have seen 144.
  table.GetColumn(1)->SetWidth(3);
  for (const auto& column : table.GetColumnsList()) EXPECT_DOUBLE_EQ(column->GetWidth(), 144);
  EXPECT_DOUBLE_EQ(seen, 144);
  EXPECT_EQ(TkwTableItem(-2, nullptr).GetColCount(), 0);
}

// Counts the items of this kind alive, so ownership can be watched.
int gAliveTables = 0;
// Construction and destruction move the global counter by one, so it shows when the shared table
// is really destroyed, something a pointer held by the test could not show without keeping the
// table alive.
class TCountedTable : public TkwTableItem {
 public:
  TCountedTable() : TkwTableItem(1, nullptr) { ++gAliveTables; }
  ~TCountedTable() override { --gAliveTables; }
};

TEST(TkwPageItemTest, SpanningTableGoesWithTheLastPage) {
  gAliveTables = 0;
  TkwCustomDocumentEngine engine;
  auto first = std::make_unique<TkwPageItem>(&engine);
  auto second = std::make_unique<TkwPageItem>(&engine);
  auto table = std::make_shared<TCountedTable>();
  table->AddRow(10);
  table->GetRowItems(0)->push_back(std::make_unique<TkwTextItem>());
  first->GetDocumentItems().push_back(table);
  second->GetDocumentItems().push_back(table);
  second->GetTextItems().push_back(std::make_shared<TkwTextItem>());
  // Drops the test's own reference, so from here on only the two pages keep the table alive.
  table.reset();
  ASSERT_EQ(gAliveTables, 1);

  // Either page may be released first; the table stays until neither holds it.
  second.reset();
  EXPECT_EQ(gAliveTables, 1);
  EXPECT_EQ(first->GetDocumentItems().size(), 1u);
  first.reset();
  EXPECT_EQ(gAliveTables, 0);
}

TEST(TkwPageItemTest, PageKeepsItsOwnSettingsCopy) {
  SetEngineScreenResolution(96);
  TkwCustomDocumentEngine engine;
  TkwPageSettings enginePage(&engine);
  enginePage.SetNativeFactor(engine.GetNativeConversionFactor());
  enginePage.SetLeftMargin(1);  // 96 engine pixels
  TkwPageItem page(&engine);
  page.SetSettings(enginePage);
  // Comes after SetSettings, so the page must still report the first margin. That reads 96 and not
  // 1, because the page's copy holds converted values.
  enginePage.SetLeftMargin(2);
  EXPECT_EQ(page.GetParent(), &engine);
  EXPECT_EQ(page.GetSettings().GetParent(), nullptr);
  EXPECT_DOUBLE_EQ(page.GetSettings().GetLeftMargin(), 96);  // engine pixels, factor 1
  EXPECT_DOUBLE_EQ(page.GetOffsetY(), 0);
}

TEST(TkwEngineStateTest, StateHoldsCopiesAndAcceptsAnyImageFormat) {
  TkwEngineState state;
  // The image settings belong to the state, while its page settings have no parent, so a saved
  // state does not depend on the engine's own page object.
  EXPECT_EQ(state.GetImageSettings().GetParent(), &state);
  state.GetImageSettings().SetOutputImageFormat(TkwOutputImageFormat::ifPNG);
  EXPECT_EQ(state.GetImageSettings().GetOutputImageFormat(), TkwOutputImageFormat::ifPNG);
  EXPECT_EQ(state.GetPage().GetParent(), nullptr);

  // Pattern brushes share their tile between copies.
  EngineBrush pattern;
  pattern.Pattern = std::make_shared<const Bitmap>(8, 8, PixelFormat::Rgb24);
  state.GetBrush() = pattern;
  // Compares addresses: copying a brush shares the one immutable bitmap and does not duplicate its
  // pixels.
  EXPECT_EQ(state.GetBrush().Pattern.get(), pattern.Pattern.get());
  EXPECT_EQ(state.GetBrush(), pattern);
}

// A parent of -1 means that the entry hangs under no other entry, so a real index such as 0 must
// not be the default.
TEST(TkwTOCItemTest, NewEntryIsATopEntry) {
  const TkwTOCItem entry;
  EXPECT_EQ(entry.GetParentNode(), -1);
  TkwHashValue hash;
  EXPECT_EQ(hash.GetHashValue(), MD5Digest{});
}

}  // namespace
}  // namespace kw::writer
