// Floating drawings in the page layout engine: placing floating pictures and text boxes, finding the text
// they cover, and keeping text clear of their wrap regions.

#include "kwWordLayoutManager.h"

#include <algorithm>
#include <cstdint>

#include "kwWordDOMImages.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"

namespace kw {

namespace {

// Past this many moves for one item the item goes below the drawing in its way at once.
constexpr int kMaxAvoidSteps = 4096;
// How far text steps right past a drawing it may not flow beside.
constexpr int kAvoidStep = 5;

// The wrap region of a floating drawing and the right end of what text keeps clear of beside a square wrap.
struct TkwObstacle {
  TRect Box{};
  bool Square = false;
  int SquareEnd = 0;  // right of the drawing and its right distance, + 1
};

template <typename T>
bool ObstacleOf(const T& drawing, const TRect& region, TkwObstacle& obstacle) {
  // A drawing taller than the region cannot be avoided: text runs over it. One wider than the region leaves
  // no room beside it, and text goes below it.
  if (drawing.GetHeight() > region.Bottom - region.Top) return false;
  if (drawing.GetWrap() == nullptr || !GetRegionBox(drawing.GetRegion(), obstacle.Box)) return false;
  obstacle.Square = dynamic_cast<const TkwWrapSquare*>(drawing.GetWrap()) != nullptr;
  obstacle.SquareEnd = AddLengths(AddLengths(drawing.GetX(), LayoutLength(drawing.GetWidth())),
                                  AddLengths(LayoutLength(drawing.GetRightDistFromText()), 1));
  return true;
}

bool ObstacleOf(const TkwDocItem* item, const TRect& region, TkwObstacle& obstacle) {
  if (const auto* picture = dynamic_cast<const TkwWordImage*>(item)) return ObstacleOf(*picture, region, obstacle);
  if (const auto* box = dynamic_cast<const TkwTextBox*>(item)) return ObstacleOf(*box, region, obstacle);
  return false;
}

}  // namespace

bool MovesWithText(const TkwDocItem& drawing) noexcept {
  TkwVRelativePosition relative = TkwVRelativePosition::vrpPage;
  if (const auto* picture = dynamic_cast<const TkwWordImage*>(&drawing)) relative = picture->GetVRelativePosition();
  else if (const auto* box = dynamic_cast<const TkwTextBox*>(&drawing)) relative = box->GetVRelativePosition();
  else return false;
  return relative == TkwVRelativePosition::vrpParagraph || relative == TkwVRelativePosition::vrpLine;
}

void TkwPageLayoutEngine::LayoutFloatingDrawing(TkwLineWalk& walk, TkwDocItem& drawing) {
  if (FVisitedImagesMap.count(&drawing) != 0) return;
  auto* picture = dynamic_cast<TkwWordImage*>(&drawing);
  auto* box = dynamic_cast<TkwTextBox*>(&drawing);
  if (picture == nullptr && box == nullptr) return;
  TkwDrawingLayoutEngine& layouter = picture != nullptr ? FImLayouter : FTbLayouter;
  layouter.SetCurrentRunTop(FcurrentRunTop);
  layouter.SetCurrentParaTop(FcurrentParaTop);
  layouter.SetCurrentRunRight(FcurrentRunRight);
  layouter.SetPageNumber(FpageNumber);
  bool wraps = false;
  bool behind = false;
  if (picture != nullptr) {
    layouter.PositionDrawing(*picture, FCurrentSection, FDisplayRegion);
    wraps = picture->GetWrap() != nullptr;
    behind = picture->GetBehindDoc();
  } else {
    layouter.PositionDrawing(*box, FCurrentSection, FDisplayRegion);
    wraps = box->GetWrap() != nullptr;
    behind = box->GetBehindDoc();
  }
  // A drawing of a cell placed by its text starts inside the cell: the row grows to hold the rest.
  if (FKeepDrawingsInside && MovesWithText(drawing) && drawing.GetY() < FDisplayRegion.Top)
    drawing.TkwDocItem::SetY(FDisplayRegion.Top);
  if (wraps) {
    if (picture != nullptr) layouter.InitializeDrawingRegion(*picture, FCurrentSection, FDisplayRegion);
    else layouter.InitializeDrawingRegion(*box, FCurrentSection, FDisplayRegion);
  }
  if (!wraps) {
    TkwDocItemList& list = behind ? FBackgroundItems : FForegroundItems;
    if (list.IndexOf(&drawing) < 0) list.Add(&drawing);
    return;
  }
  if (FDrawingItems.IndexOf(&drawing) < 0) FDrawingItems.Add(&drawing);
  FVisitedImagesMap[&drawing] = true;
  if (FStopOnObstacles && TextAvoidsDrawings() &&
      !GetIntersectedParagraphs(walk, drawing.GetBoundingRect()).empty()) {
    walk.Cause = TkwCauseForCompletion::cfcObstacleObject;
    FRegionFull = true;
  }
}

std::vector<TkwDocItem*> TkwPageLayoutEngine::GetIntersectedParagraphs(const TkwLineWalk& walk,
                                                                       const TRect& rect) const {
  std::vector<TkwDocItem*> chain;
  // The paragraph being laid out counts by the lines it has so far.
  bool currentTouched = false;
  for (const TkwTextLine* line : walk.Lines) {
    if (line->GetCount() == 0) continue;
    const TRect box{line->GetItem(0)->GetBoundingRect().Left, line->GetY(),
                    line->GetItem(line->GetCount() - 1)->GetBoundingRect().Right,
                    AddLengths(line->GetY(), std::max(line->GetLineHeight(), 1))};
    if (RectanglesOverlap(box, rect)) currentTouched = true;
  }
  if (walk.Para != nullptr) chain.push_back(walk.Para);
  // Earlier elements of the region, back along their links; the links of a page never loop, the bound is
  // a guard.
  std::size_t steps = 0;
  for (TkwDocItem* element = walk.Para != nullptr ? walk.Para->GetPrevElement() : nullptr;
       element != nullptr && steps < (std::size_t{1} << 20); element = element->GetPrevElement(), ++steps)
    chain.push_back(element);
  // From the far end, drop what the rectangle does not touch.
  while (!chain.empty()) {
    TkwDocItem* element = chain.back();
    bool touched = false;
    if (element == walk.Para) {
      touched = currentTouched;
    } else if (dynamic_cast<TkwParagraph*>(element) != nullptr || dynamic_cast<flow::TkwTable*>(element) != nullptr) {
      const TRect box = element->GetBoundingRect();
      // A paragraph that laid out no line has an empty box and touches nothing.
      touched = box.Right > box.Left && box.Bottom > box.Top && RectanglesOverlap(box, rect);
    }
    if (touched) break;
    chain.pop_back();
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

bool TkwPageLayoutEngine::AvoidObstacles(const TkwLineWalk& walk, int& x, int& y, int w, int h, int spacing,
                                         int lineStart, bool& newLine) const {
  const int bottom = FDisplayRegion.Bottom;
  const int rightEdge = AddLengths(FDisplayRegion.Right, -RightIndentOf(*walk.Props));
  for (int steps = 0;; ++steps) {
    if (AddLengths(y, spacing) >= bottom) return true;
    const TRect item{x, y, AddLengths(x, w), AddLengths(y, h)};
    TkwObstacle obstacle;
    bool hit = false;
    for (const TkwDocItem* drawing : FDrawingItems) {
      if (ObstacleOf(drawing, FDisplayRegion, obstacle) && RectanglesOverlap(obstacle.Box, item)) {
        hit = true;
        break;
      }
    }
    if (!hit) return true;
    // Beside a square wrap text goes on right of the drawing; beside others it moves right step by step.
    const int moved = obstacle.Square ? std::max(AddLengths(x, kAvoidStep), obstacle.SquareEnd)
                                      : AddLengths(x, kAvoidStep);
    if (steps < kMaxAvoidSteps && moved <= rightEdge && AddLengths(moved, w) <= rightEdge) {
      x = moved;
      continue;
    }
    // The next line; at least one pixel down, or below the drawing when a line has no height.
    int step = spacing;
    if (step < 1 || steps >= kMaxAvoidSteps) step = std::max(AddLengths(obstacle.Box.Bottom, 1) - y, 1);
    y = AddLengths(y, step);
    x = lineStart;
    newLine = true;
    if (AddLengths(y, spacing) > bottom) return false;
  }
}

int TkwPageLayoutEngine::BelowDrawings(int left, int right, int y) const {
  if (!TextAvoidsDrawings()) return y;
  TkwObstacle obstacle;
  // Each step passes one drawing, so there are no more steps than drawings.
  for (int steps = 0; steps <= FDrawingItems.GetCount(); ++steps) {
    const TRect band{left, y, right, AddLengths(y, 1)};
    bool hit = false;
    for (const TkwDocItem* drawing : FDrawingItems)
      if (ObstacleOf(drawing, FDisplayRegion, obstacle) && RectanglesOverlap(obstacle.Box, band) &&
          obstacle.Box.Bottom >= y) {
        hit = true;
        break;
      }
    if (!hit) break;
    y = AddLengths(obstacle.Box.Bottom, 1);
  }
  return y;
}

}  // namespace kw
