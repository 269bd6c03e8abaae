// Tables of the export engine: recorded row by row into one table item, split over pages when the table
// ends (each page it spans holds the item), and drawn page by page through the simple render hooks.

#include <algorithm>
#include <cmath>

#include "Numbers.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {

namespace {

// The table's cell margins in engine pixels, each side rounded.
TkwRect CellMargins(const TkwTableItem& table) {
  // Recording in TextOut and DrawImage and drawing in RenderTable take these same rounded margins,
  // so a row height worked out while recording matches the space the cell has when it is drawn.
  const TkwRect& m = table.GetSettings().GetStoredInternalMargin();
  return {double(Round(m.Left)), double(Round(m.Top)), double(Round(m.Right)), double(Round(m.Bottom))};
}

// Zero when titles are off, so callers add or subtract it without testing the setting again.
double TitleHeightOf(const TkwTableItem& table) {
  return table.GetSettings().GetEnableTitle() ? table.GetSettings().GetStoredTitleHeight() : 0;
}

// The height between the top and bottom margins, header and footer included, in engine pixels.
double UsableHeight(const TkwPageSettings& page) {
  // With a page height of 1000, margins of 50 and 50, a header of 30 and a footer of 20, 850 is
  // left for rows.
  return page.GetStoredHeight() - (page.GetStoredTopMargin() + page.GetStoredHeaderHeight() +
                                   page.GetStoredBottomMargin() + page.GetStoredFooterHeight());
}

}  // namespace

// The two per-table vectors are indexed by table number and must be cleared together. EndTable
// numbers a table by the size of FRowsOnPage, so numbering restarts at 0 after this.
void TkwCustomDocumentEngine::ClearTables() noexcept {
  FTableItem.reset();
  FIsTableStarted = false;
  FRowsOnPage.clear();
  FTableOnLastpage.clear();
}

// Returns null, with nothing changed, when no document is open, a table is already open or the
// start point lies outside the band. The returned list belongs to the table item, so the pointer
// must not outlive that item.
const std::vector<std::unique_ptr<TkwColumn>>* TkwCustomDocumentEngine::BeginTable(double x, double y,
                                                                                   int noColumns) {
  if (!FIsDocumentStarted || FIsTableStarted) return nullptr;
  // The caller's position is relative to the band and in its own units; from here on the table
  // holds native page coordinates.
  x = XToNative(x) + FBandRect.Left;
  y = YToNative(y) + FBandRect.Top;
  if (!IsPointInBand(x, y)) return nullptr;
  auto table = std::make_shared<TkwTableItem>(noColumns, this);
  table->SetSettings(FTableSettings);
  table->SetX(x);
  table->SetY(y);
  // With a band ending at 600 and a table starting at 100 this is 500. RenderTable stops adding
  // columns once their offset from the table's left edge reaches it.
  table->SetMaxWidth(FBandRect.Right - x);
  table->SetMaxHeight(FBandRect.Bottom - y);
  table->SetFont(FFont);
  table->SetPen(FPen);
  table->SetBrush(FBrush);
  table->SetTextEffects(FTextEffects);
  FTableItem = std::move(table);
  FIsTableStarted = true;
  return &FTableItem->GetColumnsList();
}

// Adds a row of the given height and returns the room left in the band below it, in the caller's
// units. The result is negative when no table is open, and also when the rows run past the band.
double TkwCustomDocumentEngine::NewRow(double height) {
  if (!FIsTableStarted) return -1 / FNativeConversionFactor;
  TkwTableItem& table = *FTableItem;
  const double title = TitleHeightOf(table);
  const double room = UsableHeight(FPage) - title;
  // Must be read before AddRow, because the new row's height is subtracted separately in the
  // result.
  const double above = table.CalculateRowHeight();
  // A row may not be taller than a page can hold next to the title: with a room of 850.6 a request
  // for 900 becomes 850.
  int rowHeight = height * FNativeConversionFactor > room ? int(std::floor(room)) : RoundInt(YToNative(height));
  // A negative request, or a page whose margins leave no room, gives a row of height 0.
  rowHeight = std::max(rowHeight, 0);
  table.AddRow(rowHeight);
  // With a band bottom of 800, a table at 100, 200 above, a row of 50 and a factor of 2, this
  // gives 450 / 2 = 225.
  return (FBandRect.Bottom - table.GetY() - above - rowHeight) / FNativeConversionFactor;
}

// Works like the overload with a height, but takes the height from the table's settings.
double TkwCustomDocumentEngine::NewRow() {
  if (!FIsTableStarted) return -1 / FNativeConversionFactor;
  TkwTableItem& table = *FTableItem;
  TkwTableSettings& settings = table.GetSettings();
  const double room = UsableHeight(FPage) - TitleHeightOf(table);
  // Later rows keep the reduced height.
  if (settings.GetStoredRowHeight() > room) settings.SetRowHeight((room - 1) / settings.GetNativeFactor());
  const double above = table.CalculateRowHeight();
  // The stored height is read again here because the check above may just have lowered it.
  const int rowHeight = std::max(RoundInt(settings.GetStoredRowHeight()), 0);
  table.AddRow(rowHeight);
  return (FBandRect.Bottom - table.GetY() - above - rowHeight) / FNativeConversionFactor;
}

// Records text in a cell of the newest row and draws nothing; RenderTable does that later.
// Wrapping happens here, since the number of lines decides the row height that EndTable needs for
// the page split.
void TkwCustomDocumentEngine::TextOut(int columnNo, const WideString& text) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckText) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irText) || !FIsTableStarted) {
    return;
  }
  TkwTableItem& table = *FTableItem;
  TkwColumn* column = table.GetColumn(columnNo);
  TkwTableItem::TkwItemList* cells = table.GetRowItems(table.GetRowCount());
  // An unknown column or a missing row drops the text silently.
  if (!column || !cells) return;
  auto item = std::make_unique<TkwTextItem>();
  // X and Y hold the column and row index, not a position. RenderTable finds a cell's item by
  // comparing X with the column index.
  item->SetX(columnNo);
  item->SetY(table.GetRowCount());
  item->SetFont(FFont);
  item->SetBrush(FBrush);
  item->SetBiDiMode(FBiDiMode);
  const TkwRect m = CellMargins(table);
  const bool autoAdjust = table.GetSettings().GetAutoAdjustColumnWidth();
  // A column of 100 with margins of 2 on both sides leaves 96 for text. If nothing is left,
  // WrapWideText adds no lines and the row keeps its height.
  const double width = double(Round(column->GetWidth())) - m.Left - m.Right;
  // Page variables stay in the text for now, because the page the row lands on is not known until
  // EndTable splits the table. With auto adjust the result is the width the single line needs,
  // otherwise just the given width.
  const int needed =
      WrapWideText(CalculateVariables(text, false), item->GetLines(), item->GetFont(), autoAdjust, width, width);
  // Text needing 90 with margins of 3 and 3 widens a column of 80 to 96. The width belongs to the
  // column, so rows recorded earlier get wider too.
  if (autoAdjust && needed + m.Left + m.Right > column->GetWidth()) column->SetWidth(needed + m.Left + m.Right);
  // Three lines of height 14 with margins of 2 and 2 need 46.
  const int rowHeight =
      RoundInt(double(GetLineHeight(item->GetFont())) * item->GetLines().Count()) + RoundInt(m.Top + m.Bottom);
  const int row = table.GetRowCount();
  // The row grows but does not shrink here, so its tallest cell sets the height.
  if (rowHeight > table.GetRowHeights()[std::size_t(row)]) table.SetRowHeight(row, rowHeight);
  cells->push_back(std::move(item));
}

// Records a picture in a cell of the newest row, fitted to the column or widening it. As with
// text, drawing waits for RenderTable.
void TkwCustomDocumentEngine::DrawImage(int columnNo, double width, double height, const TkwGraphic& graphic) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckImage) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irImage) || !FIsTableStarted) {
    return;
  }
  TkwTableItem& table = *FTableItem;
  TkwColumn* column = table.GetColumn(columnNo);
  if (!column || !table.GetRowItems(table.GetRowCount())) return;
  // The item keeps just the index of the stored graphic. The graphic is read back through that
  // index, and without it no item is recorded.
  const int index = AddGraphicAsResource(graphic, FPreferences->GetUseImagesAsResources());
  const TkwGraphic* resource = GetImageResource(index);
  if (!resource) return;
  auto item = std::make_unique<TkwImageItem>();
  item->SetSettings(FImageSettings);
  if (FImageSettings.GetIsFrame()) {
    item->SetFrame(FFrame);
    item->SetPen(FPen);
  }
  item->SetBrush(FBrush);
  item->SetIndexNo(index);
  item->SetX(columnNo);
  item->SetY(table.GetRowCount());
  // Auto size takes the stored graphic's own dimensions; otherwise the caller's sizes are
  // converted to native units.
  const bool autoSize = FImageSettings.GetAutoSize();
  const double c = autoSize ? resource->GetWidth() : XToNative(width);
  const double d = autoSize ? resource->GetHeight() : YToNative(height);
  const TkwRect m = CellMargins(table);
  const double across = m.Left + m.Right;
  const double down = m.Top + m.Bottom;
  int cellWidth = RoundInt(across + c);
  int cellHeight;
  if (table.GetSettings().GetAutoAdjustColumnWidth()) {
    if (cellWidth > column->GetWidth()) column->SetWidth(cellWidth);
    cellHeight = RoundInt(d + down);
  } else {
    // A 200 by 100 picture in a column of 110, with margins of 10 across and 4 down, gets a cell
    // width of 110 and a height of 100 * 100 / 200 + 4 = 54.
    cellWidth = std::min(cellWidth, RoundInt(column->GetWidth()));
    // The height follows the width in proportion; a picture without width has no height either.
    cellHeight = c > 0 ? RoundInt((cellWidth - across) * d / c + down) : RoundInt(down);
  }
  const int row = table.GetRowCount();
  if (cellHeight > table.GetRowHeights()[std::size_t(row)]) table.SetRowHeight(row, cellHeight);
  // The fitted size set below replaces auto sizing for this item, whatever the engine's image
  // settings say.
  item->GetSettings().SetAutoSize(false);
  // Margins wider than the column would give a negative size, so it stops at 0.
  item->SetWidth(std::max(cellWidth - across, 0.0));
  item->SetHeight(std::max(cellHeight - down, 0.0));
  // Starts at the origin because the cell's place on the page is not known yet; RenderTable sets
  // the real rectangle.
  item->SetDisplayRect({0, 0, item->GetWidth(), item->GetHeight()});
  table.GetRowItems(row)->push_back(std::move(item));
}

// Splits the recorded rows over pages and adds the same table item to the pages it spans. The
// split goes into FRowsOnPage as first page, rows per page and a closing 0: ten rows from page 3,
// split six and four, give 3, 6, 4, 0. RenderTable reads that list to find its rows.
void TkwCustomDocumentEngine::EndTable() {
  if (!FIsTableStarted) return;
  std::shared_ptr<TkwTableItem> table = FTableItem;
  // Numbered by the tables ended so far: rendering moves FTablenumber while pages are processed as they end.
  const int t = int(FRowsOnPage.size());
  FTablenumber = t;
  table->SetTableNumber(t);
  FRowsOnPage.push_back({FCurrentPage});
  // Grows in step with FRowsOnPage, since RenderTable uses one table number for both.
  FTableOnLastpage.push_back(false);
  // The title takes room on the first page; continuation pages start without one.
  double y = table->GetY() + TitleHeightOf(*table);
  int placed = 0;
  bool freshPage = false;
  bool dropped = false;
  // Asked again for each row, because NewPage can move the split to a page with other dimensions.
  const auto currentSettings = [this]() -> const TkwPageSettings& {
    const TkwPageItem* page = GetPageItem(FCurrentPage - 1);
    return page ? page->GetSettings() : FPage;
  };
  for (int r = 0; r <= table->GetRowCount(); ++r) {
    const TkwPageSettings& s = currentSettings();
    const double usable = UsableHeight(s);
    int height = table->GetRowHeights()[std::size_t(r)];
    if (height > usable) {
      height = std::max(int(std::floor(usable)), 0);
      // Written back so that RenderTable draws the row with the height used for the split.
      table->SetRowHeight(r, height);
    }
    y += height;
    // A row always goes on a page the table has just started, so the split ends.
    if (y <= s.GetStoredHeight() - s.GetStoredBottomMargin() - s.GetStoredFooterHeight() ||
        (freshPage && placed == 0)) {
      ++placed;
      continue;
    }
    // Row r does not fit, so this page is closed with the rows before it. The count may be 0, when
    // even the first row has to move on.
    FRowsOnPage[std::size_t(t)].push_back(placed);
    // Without pagination the table goes on this page once; the rows beyond the band are not drawn.
    if (!FIsAutoPaginate) {
      dropped = true;
      break;
    }
    // FTableItem stays set while NewPage runs, which is how RenderTable can tell that the closing
    // 0 has not been written yet.
    AddItem(table);
    // The page may be rendered now: the table counts as closed, its rows so far as placed.
    FIsTableStarted = false;
    NewPage();
    // If the document is no longer open after NewPage, the table is not reopened and the split
    // ends here.
    if (!FIsDocumentStarted) return;
    FTableItem = table;
    FIsTableStarted = true;
    const TkwPageSettings& next = currentSettings();
    // Must match the start that RenderTable uses for continuation pages.
    y = next.GetStoredTopMargin() + next.GetStoredHeaderHeight();
    placed = 0;
    freshPage = true;
    // Cancels the loop's increment, so the row that did not fit is tried again on the new page.
    --r;
  }
  // A table that dropped rows has already recorded its page before leaving the loop.
  if (!dropped) FRowsOnPage[std::size_t(t)].push_back(placed);
  FRowsOnPage[std::size_t(t)].push_back(0);
  AddItem(table);
  // From here the pages hold the item, and RenderTable treats the table as closed.
  FTableItem.reset();
  FIsTableStarted = false;
}

// Draws the part of the table that belongs to FCurrentPage. The same item comes here for the pages
// it spans, so changes made to a cell for drawing are undone where a later lookup depends on them.
void TkwCustomDocumentEngine::RenderTable(TkwTableItem& item) {
  const int t = item.GetTableNumber();
  if (t < 0 || std::size_t(t) >= FRowsOnPage.size()) return;
  const std::vector<int>& rowsOnPage = FRowsOnPage[std::size_t(t)];
  // Slots 1 .. size - 2 hold the rows per page, the closing 0 follows; while EndTable is still splitting
  // the table (pages processed as they end) every slot so far is one.
  const bool closed = FTableItem.get() != &item;
  // For 3, 6, 4, 0 this gives two slots; during the split 3, 6 gives one.
  const std::size_t slots = rowsOnPage.size() - (closed ? std::min<std::size_t>(rowsOnPage.size(), 2) : 1);
  // Counts the table's pages from 1: on page 4, a table that began on page 3 has k = 2. The wider
  // type keeps the subtraction from overflowing.
  const long long k = (long long)FCurrentPage - rowsOnPage[0] + 1;
  if (k < 1 || std::size_t(k) > slots) return;
  FTablenumber = t;
  int first = 0;
  // In the same example the second page skips 6 rows and draws 4.
  for (long long i = 1; i < k; ++i) first += rowsOnPage[std::size_t(i)];
  const int count = rowsOnPage[std::size_t(k)];
  // GetRowCount is the index of the last row, so the number of rows is one more.
  const int totalRows = item.GetRowCount() + 1;
  // The last page is the one that places the last row, or the last slot of a table that dropped rows.
  FTableOnLastpage[std::size_t(t)] = first + count >= totalRows || (closed && std::size_t(k) == slots);

  const TkwTableSettings& settings = item.GetSettings();
  const TkwRect m = CellMargins(item);
  const bool autoAdjust = settings.GetAutoAdjustColumnWidth();
  const bool withTitle = k == 1 && settings.GetEnableTitle();
  double y = item.GetY();
  if (k > 1) {
    const TkwPageItem* page = GetPageItem(FCurrentPage - 1);
    const TkwPageSettings& s = page ? page->GetSettings() : FPage;
    y = s.GetStoredTopMargin() + s.GetStoredHeaderHeight();
  }

  // The title item and the height its titles need.
  TkwTextItem title;
  double titleHeight = settings.GetStoredTitleHeight();
  // Fills the shared title item with one column's wrapped title and returns the cell height it
  // needs. The lines are overwritten by the next column, so this runs once for measuring and again
  // before drawing.
  const auto wrapTitle = [&](const TkwColumn& column, const Font& font) {
    title.GetLines().Clear();
    const double width = column.GetWidth() - m.Left - m.Right;
    WrapWideText(CalculateVariables(column.GetTitle(), true), title.GetLines(), font, autoAdjust, 0, width);
    // With auto adjust an empty title leaves one empty line, which would otherwise count as a line
    // of height.
    if (title.GetLines().Count() > 0 && title.GetLines().Get(0).empty()) title.GetLines().Delete(0);
    return double(GetLineHeight(font)) * title.GetLines().Count() + m.Top + m.Bottom;
  };
  if (withTitle) {
    title.SetFont(item.GetFont());
    title.SetTextEffects(item.GetTextEffects());
    // The tallest title is found before drawing, so the title cells start from one common height.
    for (int q = 0; q < item.GetColCount(); ++q) {
      titleHeight = std::max(titleHeight, wrapTitle(*item.GetColumn(q), item.GetFont()));
    }
  }

  const int lastRow = std::min(first + count, totalRows);
  // Row -1 stands for the title row, and FOnCellDraw gets that number too.
  for (int r = withTitle ? -1 : first; r < lastRow; ++r) {
    const bool isTitle = r < 0;
    double h = isTitle ? titleHeight : item.GetRowHeights()[std::size_t(r)];
    double x = item.GetX();
    for (int q = 0; q < item.GetColCount(); ++q) {
      if (q > 0) {
        x += item.GetColumn(q - 1)->GetWidth();
        // With columns of 200 and a maximum of 400 the third column is left out. A column that
        // starts before the limit is drawn at its full width.
        if (x - item.GetX() >= item.GetMaxWidth()) break;
      }
      const TkwColumn& column = *item.GetColumn(q);
      // Copies for this cell alone, so what the handler changes does not carry over to the next
      // cell.
      CanvasPen pen = item.GetPen();
      EngineBrush brush = item.GetBrush();
      Font font = item.GetFont();
      TkwFrame frame;
      frame.SetIsLeft(true);
      frame.SetIsTop(true);
      frame.SetIsRight(true);
      frame.SetIsBottom(true);
      TkwHAlignment align = column.GetAlignment();
      if (FOnCellDraw) FOnCellDraw(*this, r, q, pen, brush, font, frame, align);
      CanvasPen clearPen = pen;
      // The background goes without an outline, because the frame may want just some of the sides;
      // those are drawn as single lines afterwards.
      clearPen.Style = CanvasPenStyle::Clear;
      const double w = column.GetWidth();
      if (isTitle) {
        title.SetFont(font);
        h = std::max(h, wrapTitle(column, font));
      }
      RenderRectangle(x, y, x + w, y + h, clearPen, &brush);
      if (frame.GetIsLeft()) RenderLine(x, y, x, y + h, pen);
      if (frame.GetIsTop()) RenderLine(x, y, x + w, y, pen);
      if (frame.GetIsRight()) RenderLine(x + w, y, x + w, y + h, pen);
      if (frame.GetIsBottom()) RenderLine(x, y + h, x + w, y + h, pen);
      if (isTitle) {
        title.SetBrush(brush);
        title.SetX(x);
        title.SetY(y);
        DrawTextInBox(title, align, m, h, w, TkwVAlignment::vaTop);
        continue;
      }
      // Margins that use up the cell leave no room for content, so it shows just background and
      // frame.
      if (m.Left + m.Right >= w || m.Top + m.Bottom >= h) continue;
      TkwTableItem::TkwItemList* cells = item.GetRowItems(r);
      if (!cells) continue;
      for (const auto& cell : *cells) {
        if (auto* text = dynamic_cast<TkwTextItem*>(cell.get())) {
          if (text->GetX() != q) continue;
          text->SetFont(font);
          text->SetBrush(brush);
          const double cellX = text->GetX();
          const double cellY = text->GetY();
          const bool hasLine = text->GetLines().Count() > 0;
          const WideString line = hasLine ? text->GetLines().Get(0) : WideString();
          // The page is known now, so page variables can be filled in. The line with its variables
          // is put back after drawing.
          if (hasLine) text->GetLines().Put(0, CalculateVariables(line, true));
          text->SetX(x);
          text->SetY(y);
          DrawTextInBox(*text, align, m, h, w, TkwVAlignment::vaTop);
          // X has to become the column index again, or the next search for this cell's item would
          // fail.
          text->SetX(cellX);
          text->SetY(cellY);
          if (hasLine) text->GetLines().Put(0, line);
          // Drawing stops at the first text or image found for the column.
          break;
        }
        if (auto* image = dynamic_cast<TkwImageItem*>(cell.get())) {
          if (image->GetX() != q) continue;
          image->SetPen(pen);
          image->SetBrush(brush);
          const double cellX = image->GetX();
          const double cellY = image->GetY();
          image->SetX(x + m.Left);
          image->SetY(y + m.Top);
          // The column or row may be smaller than when the picture was recorded, so its size is
          // limited to the space inside the margins.
          image->SetWidth(std::min(image->GetWidth(), w - m.Left - m.Right));
          image->SetHeight(std::min(image->GetHeight(), h - m.Top - m.Bottom));
          image->SetDisplayRect({image->GetX(), image->GetY(), image->GetX() + image->GetWidth(),
                                 image->GetY() + image->GetHeight()});
          RenderImage(*image);
          image->SetX(cellX);
          image->SetY(cellY);
          break;
        }
      }
    }
    y += h;
  }
}

}  // namespace kw::writer
