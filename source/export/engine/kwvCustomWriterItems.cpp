/*
 * Implements the recorded items' less trivial operations: normalising rectangles, sizing arrays
 * and building tables row by row. Sizing calls clear what the arrays held, so callers size first
 * and fill afterwards. Negative counts are treated as zero.
 */
#include "kwvCustomWriterItems.h"

#include <algorithm>
#include <cmath>

namespace kw::writer {

void TkwTextItem::SetIsClipRect(bool value) noexcept {
  FIsClipRect = value;
  if (!value) FClipRect = TkwRect{};
}

// Corners (50, 80) and (10, 20) give X 10, Y 20, width 40 and height 60. FDisplayRect reads those
// four members, so it must stay declared after them.
TkwImageItem::TkwImageItem(const TkwRect& imageRect)
    : FX(std::min(imageRect.Left, imageRect.Right)),
      FY(std::min(imageRect.Top, imageRect.Bottom)),
      FWidth(std::fabs(imageRect.Right - imageRect.Left)),
      FHeight(std::fabs(imageRect.Bottom - imageRect.Top)),
      FDisplayRect{FX, FY, FX + FWidth, FY + FHeight} {}

TkwShapeItem::TkwShapeItem(bool isFill, TkwShapeType shapeType) : FShapeType(shapeType) {
  if (isFill) FBrush.emplace();
}

void TkwShapeItem::SetBrush(const EngineBrush& value) {
  if (FBrush) *FBrush = value;
}

void TkwShapeItem::SetPoints(std::span<const TkwPoint> points) {
  FPoints.assign(points.begin(), points.end());
  FNoPoints = int(FPoints.size());
}

void TkwPolyPolygonItem::SetNoPoints() { FNoPoints.assign(std::size_t(std::max(FNoPoly, 0)) + 1, 0); }

// Entry 0 is not summed here: for polygons of 4 and 3 points the caller must store 7 there as
// well.
void TkwPolyPolygonItem::SetPoints() {
  const int total = FNoPoints.empty() ? 0 : std::max(FNoPoints[0], 0);
  FPoints.assign(std::size_t(total), TkwPoint{});
}

bool TkwPolyPolygonItem::GetPoints(int position, TkwPoint& point) const noexcept {
  const int total = FNoPoints.empty() ? 0 : FNoPoints[0];
  // Checks the vector too, because the total stays writable through GetNoPoints after the points
  // were sized.
  if (position < 0 || position >= total || std::size_t(position) >= FPoints.size()) return false;
  point = FPoints[std::size_t(position)];
  return true;
}

void TkwPolyDrawItem::SetPoints() {
  const std::size_t count = std::size_t(std::max(FNoPoints, 0));
  FOperations.assign(count, 0);
  FPoints.assign(count, TkwPoint{});
}

void TkwClipItem::SetRects(int count) {
  FNoRects = std::max(count, 0);
  FClipRects.assign(std::size_t(FNoRects), TRect{});
}

TRect TkwClipItem::GetRects(int position) const noexcept {
  if (position < 0 || std::size_t(position) >= FClipRects.size()) return TRect{};
  return FClipRects[std::size_t(position)];
}

void TkwClipItem::SetRect(int position, const TRect& rect) noexcept {
  if (position < 0 || std::size_t(position) >= FClipRects.size()) return;
  FClipRects[std::size_t(position)] = rect;
}

void TkwColumn::SetWidth(double value) {
  FWidth = value;
  // The handler receives the field itself, so its adjustment is kept without calling this setter
  // again.
  if (FOnchange) FOnchange(FWidth);
}

TkwTableItem::TkwTableItem(int noColumns, TkwCustomDocumentEngine* parent)
    : FParent(parent), FColCount(std::max(noColumns, 0)) {
  FColumns.reserve(std::size_t(FColCount));
  for (int i = 0; i < FColCount; ++i) FColumns.push_back(std::make_unique<TkwColumn>());
}

// Heights and item lists grow together so that one index serves both. Growth can move the lists,
// so fetch a GetRowItems pointer again after adding a row.
void TkwTableItem::AddRow(int height) {
  FRowHeights.push_back(height);
  FRowItemsList.emplace_back();
  ++FRowCount;
}

const std::vector<std::unique_ptr<TkwColumn>>& TkwTableItem::GetColumnsList() {
  // Runs on each call, replacing widths set through GetColumn and firing any change handlers.
  for (const auto& column : FColumns) column->SetWidth(FSettings.GetStoredColumnWidth());
  return FColumns;
}

TkwColumn* TkwTableItem::GetColumn(int index) const noexcept {
  if (index < 0 || index >= FColCount) return nullptr;
  return FColumns[std::size_t(index)].get();
}

TkwTableItem::TkwItemList* TkwTableItem::GetRowItems(int index) noexcept {
  if (index < 0 || std::size_t(index) >= FRowItemsList.size()) return nullptr;
  return &FRowItemsList[std::size_t(index)];
}

double TkwTableItem::CalculateRowHeight() const noexcept {
  // An enabled title of 20 with two rows of 15 gives 50.
  double height = FSettings.GetEnableTitle() ? FSettings.GetTitleHeight() : 0;
  for (const int rowHeight : FRowHeights) height += rowHeight;
  return height;
}

}  // namespace kw::writer
