/*
 * Keeps the page panels, scroll bars and current page of the viewer in step with the page layout.
 * Activate reads the page sizes and builds the column; later changes of zoom, rotation or border
 * capture the view, alter the layout, set the scroll ranges and then scroll. Those scrolls go
 * through ScrollViewer, which picks the current page, and UpdatePageWindow, which creates and
 * places the panels around it. The view must be captured before the layout changes, since the old
 * page tops are gone afterwards.
 */
#include "kwvPageManager.h"

#include <algorithm>
#include <vector>

#include "GraphicsExceptions.h"
#include "Numbers.h"
#include "kwvFixedLayoutViewer.h"

namespace kw {

namespace {

// These modes derive their zoom from the viewer's size and the rotation, so it has to be computed
// again when either changes.
bool IsFitMode(TkwZoomMode mode) noexcept {
  return mode == TkwZoomMode::zmFitPage || mode == TkwZoomMode::zmFitWidth || mode == TkwZoomMode::zmFitHeight;
}

// Sets a flag for a scope and puts back what it held, so nested layout changes keep the outer lock.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) noexcept : FFlag(flag), FSaved(flag) { flag = true; }
  ~TFlagGuard() { FFlag = FSaved; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
  bool FSaved;
};

}  // namespace

TkwPageManager::TkwPageManager(TkwFixedLayoutDocumentViewer& owner) : FViewer(owner) {}

TkwPageManager::~TkwPageManager() { FCachedPages.Clear(); }

bool TkwPageManager::IsLaidOut() const {
  const TkwBaseDocument* document = FViewer.GetDocument();
  return FViewer.GetActive() && document != nullptr && document->GetIsLoaded();
}

std::vector<TkwPageSize> TkwPageManager::ReadPageSizes() {
  TkwBaseDocument& document = *FViewer.GetDocument();
  // The unit must be set before the sizes are read, because they are scaled as inches below: 8.5 x
  // 11 becomes 816 x 1056.
  document.SetMeasurementUnit(TkwMeasurementUnit::muInches);
  std::vector<TkwPageSize> sizes;
  const int count = std::max(document.GetPageCount(), 0);
  sizes.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    TkwPage* page = document.GetPage(n);
    // A page that cannot be had still takes an entry, so that the list index keeps matching the
    // page number.
    const TkwPageSize size = page != nullptr ? page->GetPageSize() : TkwPageSize{};
    sizes.push_back({size.Height * kViewerScreenPixelsPerInch, size.Width * kViewerScreenPixelsPerInch});
  }
  // Both callers use the layout right after this, so it must already have the preferred
  // resolution.
  if (const TkwViewerPreferences* preferences = FViewer.GetPreferences())
    FLayout.SetResolution(preferences->GetRendering().DPIX, preferences->GetRendering().DPIY);
  return sizes;
}

// Raises at the first page that is too large, before the column's page list is replaced.
void TkwPageManager::CheckPageSizes() {
  for (const TkwPageSize& size : ReadPageSizes())
    if (!FLayout.CanLayOut(size)) throw EImageTooLarge();
}

void TkwPageManager::Activate() {
  if (const TkwZoom* zoom = FViewer.GetZoom()) FZoomType = zoom->GetZoomMode();
  FCachedPages.Clear();
  FLayout.SetActualSizes(ReadPageSizes());

  // GoToPage stores any number while nothing is laid out, so it is brought into range here: page
  // 12 of an 8-page document becomes 8, and an empty document gets 1.
  FCurrentPage = std::clamp(FCurrentPage, 1, std::max(FLayout.GetPageCount(), 1));
  {
    const TFlagGuard sizing(FSizingLocked);
    // The ranges must precede the position, which the bar limits to its range.
    SetRanges();
    FViewer.GetVertScrollBar().SetPosition(GetPageScrollPos(FCurrentPage));
    const double zoom = GetZoom();
    if (IsFitMode(FZoomType)) SetZoomType(FZoomType);
    // An unchanged zoom can mean that no fit ran or that ApplyZoom returned early, so the panels
    // are made and the zoom is announced here. After a real change ApplyZoom has done both.
    if (GetZoom() == zoom) {
      UpdatePageWindow(GetPageScrollPos(FCurrentPage), kPageCacheCount);
      FViewer.DoZoomChanged();
    }
  }
  FViewer.DoPageChanged();
}

void TkwPageManager::Deactivate() {
  FCachedPages.Clear();
  FFirstPageIndex = 1;
  // Last below First marks the window as empty. The current page and the zoom are kept.
  FLastPageIndex = 0;
  FViewer.GetHorzScrollBar().SetRange(0);
  FViewer.GetVertScrollBar().SetRange(0);
}

void TkwPageManager::SetRanges() {
  FViewer.GetHorzScrollBar().SetRange(FLayout.GetTotalWidth());
  FViewer.GetVertScrollBar().SetRange(FLayout.GetTotalHeight());
}

// The vertical place is kept as pixels from the current page's scroll position, the horizontal one
// as a percentage of the range: position 500 of 2000 is 25, which becomes 1000 when the range
// grows to 4000.
TkwPageManager::TViewAnchor TkwPageManager::CaptureView() const {
  TViewAnchor anchor;
  anchor.PageScrollPos = GetPageScrollPos(FCurrentPage);
  anchor.VScrollPos = FViewer.GetVertScrollBar().GetPosition();
  // An empty range has no relative position to keep.
  const int hRange = FViewer.GetHorzScrollBar().GetRange();
  anchor.HPercent = hRange > 0 ? RoundInt(FViewer.GetHorzScrollBar().GetPosition() / double(hRange) * 100) : 0;
  return anchor;
}

double TkwPageManager::GetStandardZoom(TkwZoomMode mode) const {
  if (!IsLaidOut()) return GetZoom();
  // Uses the widget's whole size rather than its client area, as the layout expects the outer
  // size.
  return FLayout.GetStandardZoom(mode, FViewer.width(), FViewer.height());
}

void TkwPageManager::SetZoom(double value) { ApplyZoom(value, CaptureView()); }

void TkwPageManager::ApplyZoom(double value, const TViewAnchor& anchor) {
  // Comes before the comparison below, so that asking for the present zoom as a number still ends
  // a fit mode. ApplyZoomType holds the lock to keep its mode.
  if (!FZoomTypeLocked) FZoomType = TkwZoomMode::zmCustom;
  if (value == GetZoom()) return;
  const TFlagGuard sizing(FSizingLocked);
  const double oldZoom = GetZoom();
  double newZoom = TkwPageLayout::LimitZoom(value);
  // Without a laid-out document the zoom is only limited and stored; the next activation lays its
  // column out with it.
  if (!IsLaidOut()) {
    FLayout.SetZoom(newZoom);
    PostLayoutChanged();
    return;
  }
  newZoom = FLayout.CapZoom(newZoom, oldZoom);
  FLayout.SetZoom(newZoom);
  // SetZoom does nothing when limiting or capping lands on the old zoom; this call lays the column
  // out in either case.
  FLayout.RecalcPageProps();
  SetRanges();
  const int vScrollPos =
      GetPageScrollPos(FCurrentPage) + anchor.VScrollPos - anchor.PageScrollPos - FLayout.GetBorderWidth();
  // Set before ScrollViewer, because the panels are placed from the horizontal bar's position.
  FViewer.GetHorzScrollBar().SetPosition(RoundInt(FViewer.GetHorzScrollBar().GetRange() / 100.0 * anchor.HPercent));
  ScrollViewer(vScrollPos, kPageCacheCount);
  FViewer.DoZoomChanged();
  PostLayoutChanged();
}

void TkwPageManager::SetZoomType(TkwZoomMode value) { ApplyZoomType(value, CaptureView()); }

// Takes the anchor from the caller because RelayoutFrom arrives here with the layout already
// altered, too late to capture the old view. While the viewer is inactive only the mode is
// remembered.
void TkwPageManager::ApplyZoomType(TkwZoomMode value, const TViewAnchor& anchor) {
  FZoomType = value;
  if (!FViewer.GetActive()) return;
  const TFlagGuard typeLock(FZoomTypeLocked);
  ApplyZoom(GetStandardZoom(value), anchor);
}

void TkwPageManager::SetRotationAngle(TkwRotationAngle value) {
  if (value == GetRotationAngle()) return;
  // Captured first, since the next call moves the page tops at once.
  const TViewAnchor anchor = CaptureView();
  FLayout.SetRotationAngle(value);
  RelayoutFrom(anchor);
}

void TkwPageManager::SetBorderWidth(int value) {
  if (value == GetBorderWidth()) return;
  const TViewAnchor anchor = CaptureView();
  FLayout.SetBorderWidth(value);
  RelayoutFrom(anchor);
}

void TkwPageManager::Relayout() {
  const TViewAnchor anchor = CaptureView();
  if (const TkwViewerPreferences* preferences = FViewer.GetPreferences())
    FLayout.SetResolution(preferences->GetRendering().DPIX, preferences->GetRendering().DPIY);
  RelayoutFrom(anchor);
}

void TkwPageManager::RelayoutFrom(const TViewAnchor& anchor) {
  if (!IsLaidOut()) return;
  if (IsFitMode(FZoomType)) {
    const double zoom = GetZoom();
    ApplyZoomType(FZoomType, anchor);
    // A refit that lands on the same zoom (a square page turned a quarter) still needs the new column.
    if (GetZoom() != zoom) return;
  }
  const TFlagGuard sizing(FSizingLocked);
  FLayout.RecalcPageProps();
  SetRanges();
  // Keeps the pixel distance into the current page. If page 2 moves from scroll position 1062 to
  // 822 while the view is at 1100, the new position is 822 + 1100 - 1062 = 860.
  ScrollViewer(GetPageScrollPos(FCurrentPage) + anchor.VScrollPos - anchor.PageScrollPos, kPageCacheCount);
  // Turning the pages moves what plug-ins placed on them.
  PostLayoutChanged();
}

int TkwPageManager::GoToPage(int pageIndex, int top, int left) {
  if (!IsLaidOut()) {
    FCurrentPage = pageIndex;
    return FCurrentPage;
  }
  const int page = std::clamp(pageIndex, 1, std::max(FLayout.GetPageCount(), 1));
  int position = GetPageScrollPos(page);
  // A point of (0, 0) means the page itself, which is shown from its upper gap.
  const bool toPoint = (top != 0 || left != 0) && page <= FLayout.GetPageCount();
  // With border 6, zoom 100 and no rotation, top 100 on a page at scroll position 1062 gives 1156,
  // which leaves the point 12 pixels below the view's top edge.
  if (toPoint) position += GetTransformedPoint({left, top}, page).Y - FLayout.GetBorderWidth();
  // The page is named for a point because near a page's foot the position alone could make the
  // next page current.
  ScrollViewer(position, kPageCacheCount, toPoint ? page : 0);
  return FCurrentPage;
}

int TkwPageManager::GetPageAtScrollPos(int position) const {
  return FLayout.GetPageAtScrollPos(position, FViewer.GetClientHeight());
}

void TkwPageManager::ScrollViewer(int scrollPos, int pageCacheCount, int shownPage) {
  if (!IsLaidOut()) return;
  // The current page follows the requested position, so that going to the last page makes it current even
  // when the column cannot scroll that far.
  const int page = shownPage > 0 ? shownPage : GetPageAtScrollPos(scrollPos);
  if (page != FCurrentPage) {
    // Stored before the notice, so that a handler asking for the current page gets the new one.
    FCurrentPage = page;
    FViewer.DoPageChanged();
  }
  UpdatePageWindow(scrollPos, pageCacheCount);
}

void TkwPageManager::UpdatePageWindow(int scrollPos, int pageCacheCount) {
  TControlScrollBar& vBar = FViewer.GetVertScrollBar();
  // Panels go where the view really is: near the end of the column the bar stops short of a requested
  // position, and the pages shown there must still get panels.
  const int shown = std::clamp(scrollPos, 0, vBar.GetCalcRange());
  // The current page can lie below what the bar can reach, so the window starts from whichever
  // page comes first.
  const int from = std::min(FCurrentPage, GetPageAtScrollPos(shown));
  const TkwPageWindow window = FLayout.GetPageWindow(shown, from, pageCacheCount, FViewer.GetClientHeight());
  FFirstPageIndex = window.First;
  FLastPageIndex = window.Last;
  // Must run before Synchronize, while the panels that are about to leave still exist.
  KeepFocusInView(window);
  FCachedPages.Synchronize(window.First, window.Last, [this](int page) {
    auto panel = std::make_unique<TkwViewerPage>(FViewer, page, FViewer.GetViewport());
    panel->setCursor(TkwFixedLayoutDocumentViewer::PageCursor());
    return panel;
  });
  // Panels that stay are placed again too, as a zoom or rotation changes their bounds.
  for (int i = 0; i < FCachedPages.GetCount(); ++i) PlacePanel(*FCachedPages.GetItem(i));
  // The panels were placed against the bar's old position and rely on this move to carry them
  // along.
  if (vBar.GetPosition() != scrollPos) vBar.SetPosition(scrollPos);
}

// A panel that goes takes the focus with it, and the keys would reach no viewer: the viewer takes over the
// focus of a panel (or of a widget on it) that leaves the window.
void TkwPageManager::KeepFocusInView(const TkwPageWindow& window) {
  QWidget* focus = FViewer.window()->focusWidget();
  if (focus == nullptr) return;
  for (int i = 0; i < FCachedPages.GetCount(); ++i) {
    TkwViewerPage& panel = *FCachedPages.GetItem(i);
    const int page = panel.GetConnectedPage();
    // isAncestorOf does not count the panel itself, hence the separate comparison.
    if ((page < window.First || page > window.Last) && (focus == &panel || panel.isAncestorOf(focus))) {
      FViewer.setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

TRect TkwPageManager::GetPanelBounds(int page) const {
  return FLayout.GetPanelBounds(page, FViewer.GetClientWidth(), FViewer.GetHorzScrollBar().GetPosition(),
                                FViewer.GetVertScrollBar().GetPosition());
}

void TkwPageManager::PlacePanel(TkwViewerPage& panel) {
  const TRect bounds = GetPanelBounds(panel.GetConnectedPage());
  panel.SetRotationAngle(GetRotationAngle());
  panel.SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
  // Qt keeps a child added to a visible parent hidden until it is shown. isHidden, unlike
  // isVisible, does not depend on the parent being visible.
  if (panel.isHidden()) panel.show();
}

// A page number outside the column has no size to turn the point in, so the point is only scaled.
TPoint TkwPageManager::GetTransformedPoint(TPoint point, int page) const {
  if (page >= 1 && page <= FLayout.GetPageCount()) return FLayout.GetTransformedPoint(point, page);
  return TransformPagePoint(point, {}, TkwRotationAngle::ra0, GetZoom(), FLayout.GetDpiX(), FLayout.GetDpiY());
}

TPoint TkwPageManager::GetOriginalPoint(TPoint point, int page) const {
  if (page >= 1 && page <= FLayout.GetPageCount()) return FLayout.GetOriginalPoint(point, page);
  // At zoom 200 and 96 dpi the point (300, 200) becomes (150, 100).
  const auto back = [&](int v) { return RoundInt(v / GetZoom() * 100 / FLayout.GetDpiX() * kViewerScreenPixelsPerInch); };
  return {back(point.X), back(point.Y)};
}

// Passes the manager itself with the message, so callers post it only after the layout holds its
// new values.
void TkwPageManager::PostLayoutChanged() { PostToPlugins(FViewer.GetPagePlugins(), kPluginMsgLayoutChanged, this); }

}  // namespace kw
