#include "kwWordLayoutTables.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "Numbers.h"
#include "kwUtils.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutEngine.h"
#include "kwWordLayoutManager.h"

namespace kw {

namespace {

TkwTableTag& TableTagOf(flow::TkwTable& table) {
  if (auto* tag = dynamic_cast<TkwTableTag*>(table.GetTag())) return *tag;
  table.SetTag(std::make_unique<TkwTableTag>(&table));
  return static_cast<TkwTableTag&>(*table.GetTag());
}

TkwMergeCellsOption MergeOf(const TkwTableCell& cell) noexcept {
  const TkwTableCellProperties* properties = cell.GetTableCellProperties();
  return properties != nullptr ? properties->GetVMergeCells() : TkwMergeCellsOption::mcoNone;
}

TkwTableCell* CellAt(const TkwTableRow& row, int index) noexcept {
  return index >= 0 && index < row.GetCells().GetCount() ? row.GetCells().GetItem(index) : nullptr;
}

// Twips to pixels, halves to the even neighbour.
// Where a cell at x, width wide, stands: mirrored in a right-to-left table.
int MirroredX(bool rightToLeft, int axis, int x, int width) noexcept {
  return rightToLeft ? AddLengths(axis, -AddLengths(x, width)) : x;
}

int TwipsToPixels(int twips) noexcept {
  const long double pixels =
      ConvertUnit(TkwMeasurementUnit::muTwips, TkwMeasurementUnit::muPixels, static_cast<long double>(twips));
  return LayoutLength(RoundInt(static_cast<double>(pixels)));
}

bool MarginSet(int value) noexcept { return IsLengthSet(value) && value != 0; }

// Moves a laid-out item with whatever it draws.
void ShiftItem(TkwDocItem& item, int dx, int dy) {
  if (auto* line = dynamic_cast<TkwLine*>(&item)) {
    line->ShiftByOffset(dx, dy);
  } else if (auto* textLine = dynamic_cast<TkwTextLine*>(&item)) {
    textLine->TkwDocItem::ShiftByOffset(dx, dy);
    textLine->ShiftTextItems(dx, dy);
  } else {
    item.ShiftByOffset(dx, dy);
  }
}

void ShiftAll(const TkwDocItemList& items, int dx, int dy) {
  for (TkwDocItem* item : items) ShiftItem(*item, dx, dy);
}

// The width a table of a percentage width (in fiftieths) takes in a region width wide; nothing for other
// widths.
std::optional<long double> PercentageWidth(const flow::TkwTable& table, int width) {
  const TkwTableProperties& properties = table.GetTableProperties();
  const int fiftieths = LayoutLength(properties.GetTableWidth());
  if (properties.GetWidthType() != TkwWidthType::wtPercent || fiftieths <= 0 || width <= 0) return std::nullopt;
  return static_cast<long double>(width) * fiftieths / 5000;
}

// Columns are scaled by their edges, so that rounding each leaves the total exact.
int ScaledEdge(long double edge, long double scale) {
  return RoundInt(static_cast<double>(std::min<long double>(edge * scale, kMaxLayoutLength)));
}

// The grid's column widths as laid out in a region width wide. A table of a percentage width has its columns
// scaled to that share of the region in proportion, whatever the grid sums to: a full-width table stays within
// the margins in a narrower column or cell than it was written for.
std::vector<int> FittedGrid(const flow::TkwTable& table, int width) {
  std::vector<int> grid;
  grid.reserve(table.GetGridColumnWidths().size());
  long double total = 0;
  for (const int column : table.GetGridColumnWidths()) {
    grid.push_back(std::max(LayoutLength(column), 0));
    total += grid.back();
  }
  const std::optional<long double> target = PercentageWidth(table, width);
  if (!target || total <= 0) return grid;
  long double edge = 0;
  int placed = 0;
  for (int& column : grid) {
    edge += column;
    const int end = ScaledEdge(edge, *target / total);
    column = end - placed;
    placed = end;
  }
  return grid;
}

// For a table without grid, whose cells give their own widths: the scale that brings its widest row to its
// percentage width; 1 for other widths.
long double CellWidthScale(const flow::TkwTable& table, int width) {
  const std::optional<long double> target = PercentageWidth(table, width);
  if (!target) return 1;
  long double widest = 0;
  for (const auto& row : table.GetRows()) {
    long double sum = 0;
    for (const auto& cell : row->GetCells()) sum += std::max(LayoutLength(cell->GetWidth()), 0);
    widest = std::max(widest, sum);
  }
  return widest > 0 ? *target / widest : 1;
}

// A table laid out from its start begins from fresh cells.
void ResetCells(flow::TkwTable& table) {
  for (const auto& row : table.GetRows())
    for (const auto& cell : row->GetCells()) {
      cell->SetCompletelyRendered(false);
      cell->SetItemIndex(0);
      cell->SetRunIndex(0);
      cell->SetRunItemIndex(0);
      cell->SetRowIndex(-1);
    }
}

// The header rows as laid out again on later pages: the run of consecutive rows from the first listed.
std::vector<int> RepeatedHeaderRows(TkwTableTag& tag) {
  std::vector<int> rows;
  for (int index : tag.GetHeaderRowIndices()) {
    if (!rows.empty() && index != rows.back() + 1) break;
    rows.push_back(index);
  }
  return rows;
}

}  // namespace

TkwTableLayoutEngine::TkwTableLayoutEngine(TkwSection* section, TkwPageLayoutEngine& pl, TkwPageStatus& state,
                                           int pageTop, int depth)
    : FPageState(state), FPageTop(pageTop), FPl(pl), FSection(section), FDepth(depth) {}

TkwTableLayoutEngine::~TkwTableLayoutEngine() = default;

void TkwTableLayoutEngine::PrepareTable(flow::TkwTable& table) {
  TkwTableTag& tag = TableTagOf(table);
  const int rowCount = table.GetRows().GetCount();
  std::vector<int>& headers = tag.GetHeaderRowIndices();
  if (headers.empty()) headers = table.GetHeaderRowIndices();
  if (headers.empty())
    for (int i = 0; i < rowCount && table.GetRows().GetItem(i)->GetTableRowProperties().GetIsHeader(); ++i)
      headers.push_back(i);
  // Indices outside the table or repeated are the reader's noise.
  std::erase_if(headers, [rowCount](int index) { return index < 0 || index >= rowCount; });
  std::sort(headers.begin(), headers.end());
  headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
  if (!headers.empty() && static_cast<int>(headers.size()) == rowCount) {
    headers.clear();
    tag.SetRenderHeaderRows(false);
    for (const auto& row : table.GetRows()) row->GetTableRowProperties().SetIsHeader(false);
  }
  // Close vertical merges: the last continuing cell below a restart ends it.
  for (int i = 0; i < rowCount; ++i) {
    const TkwTableRow& row = *table.GetRows().GetItem(i);
    for (int j = 0; j < row.GetCells().GetCount(); ++j) {
      TkwTableCellProperties* start = row.GetCells().GetItem(j)->GetTableCellProperties();
      if (start == nullptr || start->GetVMergeCells() != TkwMergeCellsOption::mcoRestart) continue;
      TkwTableCellProperties* last = start;
      for (int k = i + 1; k < rowCount; ++k) {
        TkwTableCell* below = CellAt(*table.GetRows().GetItem(k), j);
        if (below == nullptr) continue;
        if (MergeOf(*below) != TkwMergeCellsOption::mcoContinue) break;
        last = below->GetTableCellProperties();
      }
      // A merge of one row is an ordinary cell, framed on all sides.
      last->SetVMergeCells(last == start ? TkwMergeCellsOption::mcoNone : TkwMergeCellsOption::mcoEnd);
    }
  }
  table.SetProcessed(true);
  tag.SetProcessed(true);
}

bool TkwTableLayoutEngine::ProcessTable(flow::TkwTable& table, bool leftOutTable, int pageNum,
                                        std::vector<TkwNumPages*>* numPagesFieldList, TkwDocItemList* destList,
                                        bool newSection) {
  FPageNum = pageNum;
  FNumPagesFieldList = numPagesFieldList;
  FLeftOverTable = leftOutTable;
  FOriginalDisplayRegion = FPl.GetdisplayRegion();
  FWindowHt = FOriginalDisplayRegion.Bottom - FOriginalDisplayRegion.Top;
  if (!table.GetProcessed()) PrepareTable(table);
  if (!leftOutTable) {
    table.SetPageNumber(pageNum);
    ResetCells(table);
  }
  TkwPass pass;
  pass.Table = &table;
  pass.Tag = &TableTagOf(table);
  pass.Continued = leftOutTable;
  const int startRow = leftOutTable ? std::max(FPageState.GetLeftOverRowIndex(), 0) : 0;
  int y = FPl.GetY();
  const bool full = LayoutTable(pass, startRow, newSection, y);
  AlignCellsVertically(pass);
  ClipCutRows(pass);
  AlignTableHorizontally(pass);
  Output(pass, destList);
  FPl.SetY(y);
  if (full) {
    FPageState.SetLeftOverTable(&table);
    FPageState.SetLeftOverRowIndex(pass.LeftOverRow);
  } else {
    FPageState.SetLeftOverTable(nullptr);
    FPageState.SetLeftOverRowIndex(-1);
  }
  return full;
}

bool TkwTableLayoutEngine::LayoutTable(TkwPass& pass, int startRow, bool newSection, int& y) {
  flow::TkwTable& table = *pass.Table;
  const TkwTableProperties& properties = table.GetTableProperties();
  const TRect region = FOriginalDisplayRegion;
  const int rowCount = table.GetRows().GetCount();
  switch (properties.GetHorizontalAnchor()) {
    case TkwTableAnchor::taMargin: pass.Left = AddLengths(region.Left, LayoutLength(properties.GetXPos())); break;
    case TkwTableAnchor::taPage: pass.Left = LayoutLength(properties.GetXPos()); break;
    case TkwTableAnchor::taText: pass.Left = region.Left; break;
  }
  pass.Left = AddLengths(pass.Left, LayoutLength(properties.GetIndent()));
  // A right-to-left table mirrors about the middle of its region; a floating one stays where it is placed.
  pass.RightToLeft = properties.GetRightToLeft();
  pass.Grid = FittedGrid(table, region.Right - region.Left);
  pass.CellScale = pass.Grid.empty() ? CellWidthScale(table, region.Right - region.Left) : 1;
  if (properties.GetIsFloatingTable()) {
    int extent = 0;
    for (const int column : pass.Grid) extent = AddLengths(extent, column);
    pass.Axis = AddLengths(AddLengths(pass.Left, pass.Left), extent);
  } else {
    pass.Axis = AddLengths(region.Left, region.Right);
  }
  if (!pass.Continued && properties.GetVerticalAnchor() == TkwTableAnchor::taText)
    y = AddLengths(y, LayoutLength(properties.GetYPos()));

  // Rows start clear of the floating drawings text keeps clear of.
  int tableRight = pass.Left;
  for (const int width : pass.Grid) tableRight = AddLengths(tableRight, width);
  const std::vector<int> headers = RepeatedHeaderRows(*pass.Tag);
  auto isHeader = [&headers](int index) { return std::find(headers.begin(), headers.end(), index) != headers.end(); };
  const int resumeRow = std::min(startRow, rowCount);
  bool repeating = pass.Continued && pass.Tag->GetRenderHeaderRows() && !headers.empty() && headers.back() < resumeRow;
  const int top = y;
  int i = repeating ? headers.front() : resumeRow;
  pass.FirstRowOnPage = i;
  bool firstRowOnPage = true;
  // The rows of this region placed so far, other than header rows laid out again.
  bool ownRowPlaced = false;
  while (i < rowCount) {
    TkwTableRow& row = *table.GetRows().GetItem(i);
    const bool repeatedHeader = repeating && i < resumeRow;
    if (i > 0 || !pass.Continued) row.SetPageNumber(FPageNum);
    const bool forced = firstRowOnPage && newSection;
    if (!FPl.GetDrawingItems().IsEmpty()) y = FPl.BelowDrawings(pass.Left, tableRight, y);
    pass.Rows.push_back(TkwRowOutput{&row, i, {}});
    const TkwRowResult result = LayoutRow(pass, i, y, firstRowOnPage, forced);
    if (!result.Placed) pass.Rows.pop_back();
    if (result.Full && !result.Placed) {
      if (isHeader(i) && !repeatedHeader && !pass.Continued && !newSection && !ownRowPlaced) {
        // A header row that does not fit below other content: the whole table moves to the next region.
        pass.Rows.clear();
        ResetCells(table);
        pass.LeftOverRow = 0;
        y = top;
        return true;
      }
      if (repeating && !ownRowPlaced) {
        // The repeated header rows leave no room for the table's own rows: give them up, and lay the rows
        // out from the top as the first thing of the region.
        pass.Rows.clear();
        pass.Tag->SetRenderHeaderRows(false);
        repeating = false;
        pass.LeftOverRow = -1;
        y = top;
        i = resumeRow;
        pass.FirstRowOnPage = i;
        firstRowOnPage = true;
        newSection = true;
        continue;
      }
      if (pass.LeftOverRow < 0) pass.LeftOverRow = i;
      return true;
    }
    y = AddLengths(y, result.Height);
    if (!repeatedHeader) ownRowPlaced = true;
    if (result.Height > 0) firstRowOnPage = false;
    if (result.Full) {
      if (pass.LeftOverRow < 0) pass.LeftOverRow = i + 1;
      return pass.LeftOverRow < rowCount;
    }
    if (y > region.Bottom && i + 1 < rowCount) {
      // A row placed whatever its height ran past the region: the rest goes on in the next.
      if (pass.LeftOverRow < 0) pass.LeftOverRow = i + 1;
      return true;
    }
    if (repeating && i == headers.back()) {
      i = resumeRow;
    } else {
      ++i;
    }
  }
  // A merged cell left incomplete goes on in the next region.
  return pass.LeftOverRow >= 0 && pass.LeftOverRow < rowCount;
}

TkwTableLayoutEngine::TkwRowResult TkwTableLayoutEngine::LayoutRow(TkwPass& pass, int rowIndex, int y,
                                                                   bool firstRowOnPage, bool forced) {
  flow::TkwTable& table = *pass.Table;
  TkwTableRow& row = *table.GetRows().GetItem(rowIndex);
  TkwRowOutput& rowOut = pass.Rows.back();
  const TRect region = FOriginalDisplayRegion;
  const TkwTableRowProperties& rowProperties = row.GetTableRowProperties();
  const int cellCount = row.GetCells().GetCount();
  row.SetstartY(y);
  rowOut.Cells.resize(static_cast<std::size_t>(cellCount));

  std::vector<TkwCellState> saved;
  saved.reserve(static_cast<std::size_t>(cellCount));
  for (const auto& cell : row.GetCells())
    saved.push_back({cell->GetCompletelyRendered(), cell->GetItemIndex(), cell->GetRunIndex(),
                     cell->GetRunItemIndex(), cell->GetRowIndex()});
  const int leftOverBefore = pass.LeftOverRow;
  // The row moves whole: cells as they were, nothing of the row on this page.
  auto moveWhole = [&]() {
    for (int j = 0; j < cellCount; ++j) {
      TkwTableCell& cell = *row.GetCells().GetItem(j);
      const TkwCellState& state = saved[static_cast<std::size_t>(j)];
      cell.SetCompletelyRendered(state.CompletelyRendered);
      cell.SetItemIndex(state.ItemIndex);
      cell.SetRunIndex(state.RunIndex);
      cell.SetRunItemIndex(state.RunItemIndex);
      cell.SetRowIndex(state.RowIndex);
    }
    pass.LeftOverRow = leftOverBefore >= 0 ? leftOverBefore : rowIndex;
    return TkwRowResult{0, true, false};
  };

  // Inside a row placed whatever its size, a nested row never moves on either: the next page would
  // place it no better.
  const bool keepHere = forced || FInForcedRow;
  const TkwSpacingRule rule = rowProperties.GetHeightSpacingRule();
  const int ruleHeight = std::max(TwipsToPixels(rowProperties.GetHeight()), 0);
  const bool exact = rule == TkwSpacingRule::srExact && ruleHeight > 0;
  const bool atLeast = rule == TkwSpacingRule::srAtleast && ruleHeight > 0;
  const int room = std::max(region.Bottom - y, 0);
  int available = room;
  if (exact) {
    if (AddLengths(y, ruleHeight) > region.Bottom && !keepHere) return moveWhole();
    // First in its region, an exact row taller than the region is cut to it.
    available = keepHere ? std::min(ruleHeight, std::max(room, 1)) : ruleHeight;
  }

  const std::vector<int>& grid = pass.Grid;
  const bool headerRow = rowProperties.GetIsHeader() ||
                         std::find(pass.Tag->GetHeaderRowIndices().begin(), pass.Tag->GetHeaderRowIndices().end(),
                                   rowIndex) != pass.Tag->GetHeaderRowIndices().end();
  std::size_t gridIndex = static_cast<std::size_t>(std::max(LayoutLength(rowProperties.GetGridBefore()), 0));
  // The row's first cell stands under the first grid column it does not skip.
  int x = pass.Left;
  for (std::size_t k = 0; k < gridIndex && k < grid.size(); ++k) x = AddLengths(x, grid[k]);
  // A row none of whose cells has a width (none stored, or zero) shares out the column's width among them.
  int sharedWidth = 0;
  if (gridIndex >= grid.size() && cellCount > 0 &&
      std::all_of(row.GetCells().begin(), row.GetCells().end(),
                  [](const auto& cell) { return LayoutLength(cell->GetWidth()) <= 0; }))
    sharedWidth = std::max((region.Right - x) / cellCount, 1);
  // The cells' own widths summed so far, where there is no grid.
  long double cellEdge = 0;
  int contentHeight = 0;
  bool anyLaid = false;
  bool unmergedLaid = false;
  bool split = false;
  bool anyIncomplete = false;
  bool anyContent = false;
  bool full = false;
  for (int j = 0; j < cellCount; ++j) {
    TkwTableCell& cell = *row.GetCells().GetItem(j);
    int width = 0;
    if (gridIndex < grid.size()) {
      const TkwTableCellProperties* cellProperties = cell.GetTableCellProperties();
      const int span = std::max(cellProperties != nullptr ? cellProperties->GetGridSpan() : 1, 1);
      for (int k = 0; k < span && gridIndex < grid.size(); ++k, ++gridIndex)
        width = AddLengths(width, grid[gridIndex]);
    } else if (sharedWidth > 0) {
      width = sharedWidth;
    } else {
      const int start = ScaledEdge(cellEdge, pass.CellScale);
      cellEdge += std::max(LayoutLength(cell.GetWidth()), 0);
      width = ScaledEdge(cellEdge, pass.CellScale) - start;
    }
    // A grid wider than its region runs past the region's right edge: cutting its cells there would leave
    // them a letter a line, or nothing.
    width = std::max(width, 1);
    cell.SetActCellWidth(width);
    const int cellX = MirroredX(pass.RightToLeft, pass.Axis, x, width);
    cell.SetStartX(cellX);
    if (!cell.GetCompletelyRendered() || headerRow) {
      TkwCellOutput& out = rowOut.Cells[static_cast<std::size_t>(j)];
      const TkwCellResult result = LayoutCell(pass, row, cell, out, available, cellX, width, y, forced);
      if (result.MoveWhole) {
        rowOut.Cells.clear();
        return moveWhole();
      }
      anyLaid = true;
      FEndX = std::max(FEndX, AddLengths(x, width));
      const TkwMergeCellsOption merge = MergeOf(cell);
      if (merge == TkwMergeCellsOption::mcoNone || merge == TkwMergeCellsOption::mcoEnd) {
        contentHeight = std::max(contentHeight, result.ContentHeight);
        unmergedLaid = true;
      }
      if (result.Incomplete) {
        split = true;
        anyIncomplete = true;
        if (pass.LeftOverRow < 0) pass.LeftOverRow = rowIndex;
      }
      full = full || result.Full;
      if (!out.Content.IsEmpty()) anyContent = true;
    }
    x = AddLengths(x, width);
  }

  int h = contentHeight;
  const int bottomMargin = table.GetTableProperties().GetMargins().GetBottom();
  if (MarginSet(bottomMargin)) h = AddLengths(h, LayoutLength(bottomMargin));
  // A row that ends a vertical merge reaches down to where the merged cell's content ends.
  for (int j = 0; j < cellCount; ++j) {
    if (MergeOf(*row.GetCells().GetItem(j)) != TkwMergeCellsOption::mcoEnd) continue;
    for (int k = rowIndex - 1; k >= pass.FirstRowOnPage; --k) {
      TkwTableCell* start = CellAt(*table.GetRows().GetItem(k), j);
      if (start == nullptr || MergeOf(*start) != TkwMergeCellsOption::mcoRestart) continue;
      if (!start->GetCompletelyRendered()) split = true;
      h = std::max(h, start->GetendY() - y);
      break;
    }
  }
  if ((exact || atLeast) && unmergedLaid) {
    h = exact ? ruleHeight : std::max(h, ruleHeight);
    h = std::min(h, std::max(region.Bottom - FPageTop, 0));
  }
  if (AddLengths(y, h) > region.Bottom) {
    if (!keepHere) {
      rowOut.Cells.clear();
      return moveWhole();
    }
    h = std::max(std::min(h, room), 1);
  }
  row.SetActRowHeight(h);
  rowOut.Cut = exact || h < contentHeight;
  FPl.SetY(AddLengths(y, h));
  if (!anyLaid) return TkwRowResult{h, false, true};
  if (split && anyIncomplete && !anyContent && !forced) {
    rowOut.Cells.clear();
    return moveWhole();
  }
  for (int j = 0; j < cellCount; ++j) BuildCellDecorations(pass, rowOut, j, split, firstRowOnPage);
  return TkwRowResult{h, full, true};
}

TkwTableLayoutEngine::TkwCellResult TkwTableLayoutEngine::LayoutCell(TkwPass& pass, TkwTableRow& row,
                                                                     TkwTableCell& cell, TkwCellOutput& out,
                                                                     int available, int x, int width, int rowTop,
                                                                     bool forced) {
  TkwCellResult result;
  // A nested table left over at its first row resumes too: RowIndex is -1 when no nested table is.
  const bool resuming = !cell.GetCompletelyRendered() &&
                        (cell.GetItemIndex() > 0 || cell.GetRunIndex() > 0 || cell.GetRunItemIndex() > 0 ||
                         cell.GetRowIndex() >= 0);
  if (cell.GetCompletelyRendered()) {
    // A header row laid out again starts from the beginning of its cells.
    cell.SetItemIndex(0);
    cell.SetRunIndex(0);
    cell.SetRunItemIndex(0);
    cell.SetRowIndex(-1);
  }
  cell.SetstartY(rowTop);
  cell.SetendY(rowTop);
  cell.SetPageNumber(FPageNum);
  cell.SetCompletelyRendered(true);

  // The content rectangle: the table's default cell margins, replaced by the cell's own where it has them.
  int left = x;
  int contentWidth = width;
  int top = rowTop;
  const TkwMargin& margins = pass.Table->GetTableProperties().GetMargins();
  if (MarginSet(margins.GetLeft())) {
    left = AddLengths(left, LayoutLength(margins.GetLeft()));
    contentWidth = AddLengths(contentWidth, -LayoutLength(margins.GetLeft()));
  }
  if (MarginSet(margins.GetRight())) contentWidth = AddLengths(contentWidth, -LayoutLength(margins.GetRight()));
  if (MarginSet(margins.GetTop())) top = AddLengths(top, LayoutLength(margins.GetTop()));
  const TkwTableCellProperties* cellProperties = cell.GetTableCellProperties();
  if (const TkwMargin* own = cellProperties != nullptr ? cellProperties->GetCellMargins() : nullptr) {
    if (IsLengthSet(own->GetLeft()) && own->GetLeft() > 0) {
      left = AddLengths(x, LayoutLength(own->GetLeft()));
      contentWidth = AddLengths(width, -LayoutLength(own->GetLeft()));
    }
    if (IsLengthSet(own->GetRight()) && own->GetRight() > 0)
      contentWidth = AddLengths(contentWidth, -LayoutLength(own->GetRight()));
    if (IsLengthSet(own->GetTop()) && own->GetTop() > 0) top = AddLengths(rowTop, LayoutLength(own->GetTop()));
  }
  contentWidth = std::max(contentWidth, 1);
  // The leading margin of a right-to-left cell is its right one.
  if (pass.RightToLeft) left = AddLengths(x, AddLengths(AddLengths(x, width), -AddLengths(left, contentWidth)));
  const int bottom = AddLengths(rowTop, available);
  const TRect box{left, top, AddLengths(left, contentWidth), std::max(bottom, top)};

  TkwPageLayoutEngine engine(FSection, box, FPageNum, FPl.GetCurrentSectionIndex(), FPl.GetCanvas());
  engine.SetShownPageNumber(FPl.GetShownPageNumber());
  engine.SetNestingDepth(FDepth + 1);
  engine.SetHeaderFooterTag(FPl.GetHeaderFooterTag());
  // A cell without a fill of its own shows the table's (a nested table takes the outer cell's as its own).
  const TkwTableProperties& tableProperties = pass.Table->GetTableProperties();
  if (cellProperties != nullptr && cellProperties->GetShadeApplied())
    engine.SetOnDarkFill(IsDarkFill(cellProperties->GetFillColor()));
  else if (tableProperties.GetShadeApplied())
    engine.SetOnDarkFill(IsDarkFill(tableProperties.GetFillColor()));
  else
    engine.SetOnDarkFill(FPl.GetOnDarkFill());
  engine.SetKeepDrawingsInside(true);
  const ObjectList<TkwDocItem>& items = cell.GetDocItems();
  const int count = items.GetCount();
  const int first = std::clamp(cell.GetItemIndex(), 0, count);
  bool overflow = false;
  bool pageBreakAtEnd = false;
  int resumeItem = count;
  int resumeRun = 0;
  int resumeRunItem = 0;
  int resumeRow = -1;
  TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
  for (int k = first; k < count && !overflow; ++k) {
    TkwDocItem* item = items.GetItem(k);
    const int itemTop = engine.GetY();
    // Set when a paragraph places nothing here and goes on whole in the next region.
    bool movedOn = false;
    const bool firstItem = k == first;
    const bool continued = firstItem && resuming;
    // The first item of a row placed whatever its size gets all the room it needs, also where the cell
    // resumes: otherwise a nested row that may not split could move on from page to page.
    const bool force = forced && firstItem;
    if (auto* paragraph = dynamic_cast<TkwParagraph*>(item)) {
      const int runIndex = continued ? cell.GetRunIndex() : 0;
      const int runItemIndex = continued ? cell.GetRunItemIndex() : 0;
      if (TkwParagraphProperties* properties = paragraph->GetFinalParagraphProperties())
        properties->SetPageBreakBefore(false);
      ParagraphTagOf(*paragraph).SetOverflowedParagraph(continued);
      bool full =
          engine.ProcessParagraph(*paragraph, cause, FNumPagesFieldList, nullptr, runIndex, -1, runItemIndex);
      if (full && force && engine.GetPageElements().IsEmpty()) {
        engine.Restart();
        engine.SetdisplayRegion(TRect{box.Left, box.Top, box.Right, kMaxLayoutLength});
        full = engine.ProcessParagraph(*paragraph, cause, FNumPagesFieldList, nullptr, runIndex, -1, runItemIndex);
        const int end = engine.GetY();
        engine.SetdisplayRegion(box);
        engine.SetY(end);
      }
      if (full) {
        overflow = true;
        TkwParagraph* leftOver = engine.GetPrevPara();
        if (leftOver == paragraph && engine.GetLeftOverRunIndex() < paragraph->GetCount()) {
          resumeItem = k;
          resumeRun = engine.GetLeftOverRunIndex();
          resumeRunItem = engine.GetLeftOverRunItemIndex();
          movedOn = resumeRun == runIndex && resumeRunItem == runItemIndex;
        } else {
          resumeItem = k + 1;
        }
        pageBreakAtEnd = engine.GetPageBreakEncountered() && k + 1 == count;
      }
    } else if (auto* nested = dynamic_cast<flow::TkwTable*>(item)) {
      const TkwTableProperties& outer = pass.Table->GetTableProperties();
      const bool cellShaded = cellProperties != nullptr && cellProperties->GetShadeApplied();
      const bool shaded = cellShaded || outer.GetShadeApplied();
      const TkwRGBColor fill = cellShaded ? cellProperties->GetFillColor() : outer.GetFillColor();
      if (LayoutNestedTable(*nested, cell, engine, continued, force, forced, shaded, fill)) {
        overflow = true;
        resumeItem = k;
        resumeRow = cell.GetRowIndex();
      }
    }
    // The spacing above a paragraph that moved on takes no room here.
    const int end = movedOn ? std::min(itemTop, engine.GetY()) : engine.GetY();
    result.ContentHeight = std::max(result.ContentHeight, end - rowTop);
    cell.SetendY(end);
  }
  if (!overflow || resumeItem >= count) {
    engine.SetY(AddLengths(engine.GetY(), engine.GetPrevParaAfterSpace()));
    result.ContentHeight = std::max(result.ContentHeight, engine.GetY() - rowTop);
    cell.SetItemIndex(0);
    cell.SetRunIndex(0);
    cell.SetRunItemIndex(0);
    cell.SetRowIndex(-1);
    if (overflow && pageBreakAtEnd) result.Full = true;
  } else {
    const TkwTableRowProperties& rowProperties = row.GetTableRowProperties();
    const bool exact = rowProperties.GetHeightSpacingRule() == TkwSpacingRule::srExact && rowProperties.GetHeight() > 0;
    if (exact) {
      // An exact row shows what fits; the rest of the cell is cut.
    } else if (rowProperties.GetCantSplit() && !forced && !FInForcedRow) {
      result.MoveWhole = true;
    } else {
      cell.SetCompletelyRendered(false);
      cell.SetItemIndex(resumeItem);
      cell.SetRunIndex(resumeRun);
      cell.SetRunItemIndex(resumeRunItem);
      cell.SetRowIndex(resumeRow);
      result.Incomplete = true;
      const TkwMergeCellsOption merge = MergeOf(cell);
      result.Full = merge != TkwMergeCellsOption::mcoRestart && merge != TkwMergeCellsOption::mcoContinue;
    }
  }
  engine.FinalizeLayout();
  // The row holds the drawings placed by the cell's text.
  for (const TkwDocItemList* list : {&engine.GetBackgroundItems(), &engine.GetDrawingItems(),
                                     &engine.GetForegroundItems()})
    for (const TkwDocItem* item : *list)
      if (MovesWithText(*item))
        result.ContentHeight = std::max(result.ContentHeight, item->GetBoundingRect().Bottom - rowTop);
  for (TkwDocItem* item : engine.GetPageElements()) out.Content.Add(item);
  // Floating drawings keep their place on the page whatever the cell's alignment.
  for (TkwDocItem* item : engine.GetBackgroundItems()) out.Behind.Add(item);
  for (TkwDocItem* item : engine.GetDrawingItems()) out.Behind.Add(item);
  for (TkwDocItem* item : engine.GetForegroundItems()) out.InFront.Add(item);
  ObjectList<TkwDocItem> made = engine.TakeOwnedElements();
  for (int i = made.GetCount() - 1; i >= 0; --i) out.Owned.Add(made.Extract(i));
  if (engine.GetRawPageSearchItems() != nullptr) out.Text.Insert(*engine.GetRawPageSearchItems());
  out.LaidOut = true;
  return result;
}

bool TkwTableLayoutEngine::LayoutNestedTable(flow::TkwTable& nested, TkwTableCell& cell, TkwPageLayoutEngine& engine,
                                             bool continued, bool forced, bool inForcedRow, bool shaded,
                                             TkwRGBColor fill) {
  if (FDepth + 1 >= kMaxTableNesting) {
    LayoutFlattened(nested, engine);
    return false;
  }
  TkwTableProperties& properties = nested.GetTableProperties();
  if (!properties.GetShadeApplied() && shaded) properties.SetFillColor(fill);
  TkwTableLayoutEngine inner(FSection, engine, FPageState, FPageTop, FDepth + 1);
  inner.FPageNum = FPageNum;
  inner.FNumPagesFieldList = FNumPagesFieldList;
  inner.FLeftOverTable = continued;
  inner.FInForcedRow = FInForcedRow || inForcedRow;
  inner.FOriginalDisplayRegion = engine.GetdisplayRegion();
  inner.FWindowHt = inner.FOriginalDisplayRegion.Bottom - inner.FOriginalDisplayRegion.Top;
  if (!nested.GetProcessed()) PrepareTable(nested);
  if (!continued) ResetCells(nested);
  TkwPass pass;
  pass.Table = &nested;
  pass.Tag = &TableTagOf(nested);
  pass.Continued = continued;
  int y = engine.GetY();
  const bool full = inner.LayoutTable(pass, continued ? std::max(cell.GetRowIndex(), 0) : 0, forced, y);
  inner.AlignCellsVertically(pass);
  inner.ClipCutRows(pass);
  inner.AlignTableHorizontally(pass);
  inner.Output(pass, nullptr);
  engine.SetY(y);
  cell.SetRowIndex(full ? pass.LeftOverRow : -1);
  return full;
}

void TkwTableLayoutEngine::LayoutFlattened(flow::TkwTable& nested, TkwPageLayoutEngine& engine) {
  // Too deep to lay out as a table: its paragraphs one below the other, without an explicit recursion.
  std::vector<flow::TkwTable*> pending{&nested};
  TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
  while (!pending.empty()) {
    flow::TkwTable* table = pending.back();
    pending.pop_back();
    std::vector<flow::TkwTable*> inner;
    for (const auto& row : table->GetRows())
      for (const auto& cell : row->GetCells())
        for (const auto& item : cell->GetDocItems()) {
          if (auto* paragraph = dynamic_cast<TkwParagraph*>(item.get())) {
            ParagraphTagOf(*paragraph).SetOverflowedParagraph(false);
            if (engine.ProcessParagraph(*paragraph, cause, FNumPagesFieldList)) return;
          } else if (auto* table2 = dynamic_cast<flow::TkwTable*>(item.get())) {
            inner.push_back(table2);
          }
        }
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
}

void TkwTableLayoutEngine::BuildCellDecorations(const TkwPass& pass, TkwRowOutput& rowOut, int cellIndex,
                                                bool rowSplit, bool firstOnPage) {
  const flow::TkwTable& table = *pass.Table;
  const TkwTableRow& row = *rowOut.Row;
  const TkwTableCell& cell = *row.GetCells().GetItem(cellIndex);
  TkwCellOutput& out = rowOut.Cells[static_cast<std::size_t>(cellIndex)];
  const int x = cell.GetStartX();
  const int y = row.GetstartY();
  const int w = cell.GetActCellWidth();
  const int h = row.GetActRowHeight();
  const TkwTableCellProperties* own = cell.GetTableCellProperties();
  const TkwTableProperties& tableProperties = table.GetTableProperties();

  bool filled = false;
  TkwRGBColor fill{};
  if (own != nullptr && own->GetShadeApplied()) {
    filled = true;
    fill = own->GetFillColor();
  } else if (tableProperties.GetShadeApplied()) {
    filled = true;
    fill = tableProperties.GetFillColor();
  }
  if (filled) {
    auto brush = std::make_unique<TkwBrush>();
    brush->Color = fill;
    auto rect = std::make_unique<TkwGraphicRect>(x, y, w, h, nullptr, std::move(brush));
    out.Shading.Add(out.Owned.Add(std::move(rect)));
  }

  const TkwTableProperties* exception = row.GetTablePropertiesException();
  const TkwTableProperties& sides =
      exception != nullptr && !exception->GetBorders().empty() ? *exception : tableProperties;
  auto pick = [&](std::initializer_list<const TkwBorder*> candidates) {
    const TkwBorder* chosen = nullptr;
    for (const TkwBorder* candidate : candidates)
      if (candidate != nullptr) chosen = candidate;
    return chosen;
  };
  auto ownSide = [own](TkwBorderType side) { return own != nullptr ? own->GetBorder(side) : nullptr; };
  auto line = [&](const TkwBorder* side, int x0, int y0, int x1, int y1) {
    if (side == nullptr || LayoutLength(side->GetBorderWidth()) <= 0) return;
    out.Borders.Add(out.Owned.Add(NewBorderLine(*side, x0, y0, x1, y1)));
  };
  const TkwMergeCellsOption merge = MergeOf(cell);
  const int lastRow = table.GetRows().GetCount() - 1;
  const int lastCell = row.GetCells().GetCount() - 1;
  const bool firstRow = rowOut.Index == 0;
  if (firstOnPage || (merge != TkwMergeCellsOption::mcoContinue && merge != TkwMergeCellsOption::mcoEnd)) {
    // The table's top side frames the top of the table; rows below it are divided by the inside line.
    line(pick({sides.GetBorder(TkwBorderType::Top), firstRow ? nullptr : sides.GetBorder(TkwBorderType::InsideH),
               ownSide(TkwBorderType::Top)}),
         x, y, x + w, y);
  }
  if (rowSplit || (merge != TkwMergeCellsOption::mcoRestart && merge != TkwMergeCellsOption::mcoContinue)) {
    line(pick({sides.GetBorder(TkwBorderType::Bottom),
               rowOut.Index < lastRow ? sides.GetBorder(TkwBorderType::InsideH) : nullptr,
               ownSide(TkwBorderType::Bottom)}),
         x, y + h, x + w, y + h);
  }
  // The leading side, left in a left-to-right table, right in a right-to-left one, and the trailing side.
  const TkwBorder* leading = pick({sides.GetBorder(TkwBorderType::Left),
                                   cellIndex > 0 ? sides.GetBorder(TkwBorderType::InsideV) : nullptr,
                                   ownSide(TkwBorderType::Left)});
  const TkwBorder* trailing = pick({sides.GetBorder(TkwBorderType::Right),
                                    cellIndex < lastCell ? sides.GetBorder(TkwBorderType::InsideV) : nullptr,
                                    ownSide(TkwBorderType::Right)});
  if (pass.RightToLeft) std::swap(leading, trailing);
  line(leading, x, y, x, y + h);
  line(trailing, x + w, y, x + w, y + h);
}

void TkwTableLayoutEngine::AlignCellsVertically(TkwPass& pass) {
  for (std::size_t r = 0; r < pass.Rows.size(); ++r) {
    TkwRowOutput& rowOut = pass.Rows[r];
    const TkwTableRow& row = *rowOut.Row;
    for (int j = 0; j < static_cast<int>(rowOut.Cells.size()); ++j) {
      TkwCellOutput& out = rowOut.Cells[static_cast<std::size_t>(j)];
      const TkwTableCell& cell = *row.GetCells().GetItem(j);
      const TkwTableCellProperties* properties = cell.GetTableCellProperties();
      if (!out.LaidOut || out.Content.IsEmpty() || properties == nullptr) continue;
      const TkwVAlignment alignment = properties->GetCellVerticalAlignment();
      if (alignment != TkwVAlignment::vaCenter && alignment != TkwVAlignment::vaBottom) continue;
      const TkwMergeCellsOption merge = MergeOf(cell);
      int space = 0;
      if (merge == TkwMergeCellsOption::mcoNone) {
        space = row.GetstartY() + row.GetActRowHeight() - cell.GetendY();
      } else if (merge == TkwMergeCellsOption::mcoRestart) {
        int height = 0;
        for (std::size_t k = r; k < pass.Rows.size(); ++k) {
          height = AddLengths(height, pass.Rows[k].Row->GetActRowHeight());
          const TkwTableCell* below = CellAt(*pass.Rows[k].Row, j);
          if (k > r && below != nullptr && MergeOf(*below) == TkwMergeCellsOption::mcoEnd) break;
        }
        space = height + cell.GetstartY() - cell.GetendY();
      } else {
        continue;
      }
      if (alignment == TkwVAlignment::vaCenter) space = RoundInt(space / 2.0);
      if (space > 0) ShiftAll(out.Content, 0, space);
    }
  }
}

void TkwTableLayoutEngine::ClipCutRows(TkwPass& pass) {
  for (TkwRowOutput& rowOut : pass.Rows) {
    if (!rowOut.Cut) continue;
    const TkwTableRow& row = *rowOut.Row;
    for (int j = 0; j < static_cast<int>(rowOut.Cells.size()); ++j) {
      TkwCellOutput& out = rowOut.Cells[static_cast<std::size_t>(j)];
      const TkwTableCell& cell = *row.GetCells().GetItem(j);
      // A merged cell reaches into other rows, which do not cut it.
      if (!out.LaidOut || MergeOf(cell) != TkwMergeCellsOption::mcoNone) continue;
      for (TkwDocItemList* list : {&out.Behind, &out.Content, &out.InFront}) {
        if (list->IsEmpty()) continue;
        list->Insert(0, out.Owned.Add(std::make_unique<TkwClipRect>(cell.GetStartX(), row.GetstartY(),
                                                                    cell.GetActCellWidth(), row.GetActRowHeight(),
                                                                    TkwCombineMode::cmIntersect)));
        list->Add(out.Owned.Add(std::make_unique<TkwResetClip>()));
      }
    }
  }
}

void TkwTableLayoutEngine::AlignTableHorizontally(TkwPass& pass) {
  const TkwHAlignment alignment = pass.Table->GetTableProperties().GetTableAlignment();
  if (alignment == TkwHAlignment::haLeft || pass.Rows.empty()) return;
  pass.Table->SetWidth(FEndX - pass.Left);
  int offset = FOriginalDisplayRegion.Right - FEndX;
  if (alignment == TkwHAlignment::haCenter) offset = RoundInt(offset / 2.0);
  if (offset <= 0) return;
  // A right-to-left table moves away from the right.
  if (pass.RightToLeft) offset = -offset;
  for (TkwRowOutput& rowOut : pass.Rows)
    for (TkwCellOutput& out : rowOut.Cells) {
      ShiftAll(out.Shading, offset, 0);
      ShiftAll(out.Content, offset, 0);
      ShiftAll(out.Borders, offset, 0);
    }
}

void TkwTableLayoutEngine::Output(TkwPass& pass, TkwDocItemList* destList) {
  TkwDocItemList& target = destList != nullptr ? *destList : FPl.GetPageElements();
  auto add = [&](TkwDocItemList TkwCellOutput::*list) {
    for (TkwRowOutput& rowOut : pass.Rows)
      for (TkwCellOutput& out : rowOut.Cells)
        for (TkwDocItem* item : out.*list) target.Add(item);
  };
  add(&TkwCellOutput::Behind);
  add(&TkwCellOutput::Shading);
  add(&TkwCellOutput::Content);
  add(&TkwCellOutput::Borders);
  add(&TkwCellOutput::InFront);
  TkwRawPageTextItems* text = FPl.GetRawPageSearchItems();
  for (TkwRowOutput& rowOut : pass.Rows)
    for (TkwCellOutput& out : rowOut.Cells) {
      if (text != nullptr) text->Insert(out.Text);
      FPl.AdoptElements(std::move(out.Owned));
    }
  pass.Rows.clear();
}

}  // namespace kw
