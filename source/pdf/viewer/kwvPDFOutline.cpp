#include "kwvPDFOutline.h"

#include <algorithm>

#include "Numbers.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvPDAction.h"
#include "kwvPDDestination.h"
#include "kwvPDFBookmark.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw {

namespace {

// The point a destination names in default user space. A null or missing number reads 0 in the model, so
// a side of 0 counts as not given: the view stays at the page's edge rather than at the user-space origin.
struct TViewPoint {
  double Left = 0;
  double Top = 0;
  bool HasLeft = false;
  bool HasTop = false;
};

TViewPoint ViewPointOf(TkwvPDFDestination& destination) {
  using enum TkwPageDisplayOptions;
  const TkwPDRect& rect = *destination.GetRect();
  TViewPoint point;
  switch (destination.GetDisplayOptions()) {
    case FitZoom:
      point.Left = rect.GetLeft();
      point.Top = rect.GetTop();
      break;
    case FitHeight:
    case FitBoundingBoxHeight:
      point.Top = rect.GetTop();
      break;
    case FitWidth:
    case FitBoundingBoxWidth:
      point.Left = rect.GetLeft();
      break;
    case FitRect:
      // The model keeps the array order, whichever corner the writer gave first.
      point.Left = std::min(rect.GetLeft(), rect.GetRight());
      point.Top = std::max(rect.GetTop(), rect.GetBottom());
      break;
    case None:
    case FitAll:
    case FitBoundingBox:
      break;
  }
  point.HasLeft = point.Left != 0;
  point.HasTop = point.Top != 0;
  return point;
}

bool IsGoTo(TkwPDAction& action) {
  try {
    return action.GetActionType() == TkwPDActionType::actionGoTo;
  } catch (const ExBadPDFAction&) {
    // An action whose type is no name leads nowhere.
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwOutlineList

TkwPDFOutline* TkwOutlineList::Get(int index) const noexcept {
  return index >= 0 && index < GetCount() ? FItems[static_cast<std::size_t>(index)].get() : nullptr;
}

TkwPDFOutline* TkwOutlineList::Add(std::unique_ptr<TkwPDFOutline> node) {
  return FItems.emplace_back(std::move(node)).get();
}

// ---------------------------------------------------------------------------------------------------------
// TkwPDFOutline

TkwPDFOutline::TkwPDFOutline(TkwPDFOutline* parent, TkwPDFBookmark* bookmark)
    : FPDBookmark(bookmark), FParent(parent), FRoot(parent != nullptr ? parent->FRoot : this) {
  if (parent == nullptr && bookmark != nullptr) FShown.insert(bookmark);
}

TkwPDFOutline::~TkwPDFOutline() = default;

int TkwPDFOutline::GetBookmarkIndex() const noexcept {
  return FPDBookmark != nullptr ? FPDBookmark->GetBookmarkIndex() : 0;
}

TkwPDFOutline* TkwPDFOutline::AddChild(TkwPDFBookmark* item) {
  if (item == nullptr || !FRoot->FShown.insert(item).second) return nullptr;
  if (FBookmarkList == nullptr) FBookmarkList = std::make_unique<TkwOutlineList>();
  auto node = std::make_unique<TkwPDFOutline>(this, item);
  node->FPosition = FBookmarkList->GetCount();
  return FBookmarkList->Add(std::move(node));
}

TkwPDFOutline* TkwPDFOutline::GetChild() {
  if (FBookmarkList != nullptr && FBookmarkList->GetCount() > 0) return FBookmarkList->Get(0);
  return FPDBookmark != nullptr ? AddChild(FPDBookmark->GetFirstChild()) : nullptr;
}

TkwPDFOutline* TkwPDFOutline::GetNext() {
  if (FParent == nullptr || FParent->FBookmarkList == nullptr) return nullptr;
  const TkwOutlineList& list = *FParent->FBookmarkList;
  if (TkwPDFOutline* next = list.Get(FPosition + 1)) return next;
  // Siblings are made in order, so the node after the last one is made from the last one's model item.
  if (FPDBookmark == nullptr || FPosition + 1 != list.GetCount()) return nullptr;
  return FParent->AddChild(FPDBookmark->GetNext());
}

TkwPDFOutline* TkwPDFOutline::GetPrev() {
  // The nodes before this one were all made on the way to it.
  if (FParent == nullptr || FParent->FBookmarkList == nullptr) return nullptr;
  return FParent->FBookmarkList->Get(FPosition - 1);
}

UnicodeString TkwPDFOutline::GetTitle() {
  UnicodeString title = FPDBookmark != nullptr ? FPDBookmark->GetTitle() : UnicodeString();
  // Some writers end titles with a line break, which a tree row would show as an empty second line.
  while (!title.empty() && (title.back() == u'\r' || title.back() == u'\n')) title.pop_back();
  return title;
}

const TkwPageDestination* TkwPDFOutline::GetDestination() {
  if (FDestination == nullptr) FDestination = MakeDestination();
  return FDestination.get();
}

std::unique_ptr<TkwPageDestination> TkwPDFOutline::MakeDestination() {
  if (FPDBookmark == nullptr) return nullptr;
  TkwvPDFDestination* destination = FPDBookmark->GetDestination();
  // A GoTo action's destination leads where the same /Dest would.
  if (destination == nullptr) {
    TkwPDAction* action = FPDBookmark->GetAction();
    if (action == nullptr || !IsGoTo(*action)) return nullptr;
    destination = action->GetDestination();
  }
  TkwPDPage* page = destination != nullptr ? destination->GetPage() : nullptr;
  if (page == nullptr) return nullptr;
  const TViewPoint point = ViewPointOf(*destination);
  return std::make_unique<TkwPageDestination>(
      PagePointDestination(*page, point.Left, point.HasLeft, point.Top, point.HasTop));
}

TkwPageDestination PagePointDestination(TkwPDPage& page, double left, bool hasLeft, double top, bool hasTop) {
  const TkwPDRect* box = page.GetCropbox();
  if (box == nullptr) box = page.GetMediabox();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (box != nullptr) {
    x0 = std::min(box->GetLeft(), box->GetRight());
    x1 = std::max(box->GetLeft(), box->GetRight());
    y0 = std::min(box->GetTop(), box->GetBottom());
    y1 = std::max(box->GetTop(), box->GetBottom());
  }
  // Distances in points from the shown page's top left; a side not given stays 0. /Rotate turns the page
  // clockwise, so at 90 the box's bottom edge becomes the shown left edge and its left edge the top.
  double x = 0, y = 0;
  switch ((page.GetRotate() % 360 + 360) % 360) {
    case 90:
      if (hasTop) x = top - y0;
      if (hasLeft) y = left - x0;
      break;
    case 180:
      if (hasLeft) x = x1 - left;
      if (hasTop) y = top - y0;
      break;
    case 270:
      if (hasTop) x = y1 - top;
      if (hasLeft) y = x1 - left;
      break;
    default:
      if (hasLeft) x = left - x0;
      if (hasTop) y = y1 - top;
      break;
  }
  return {page.GetPageNum(), RoundInt(PointsToUnit(TkwMeasurementUnit::muPixels, x)),
          RoundInt(PointsToUnit(TkwMeasurementUnit::muPixels, y))};
}

}  // namespace kw
