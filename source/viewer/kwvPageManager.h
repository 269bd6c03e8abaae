#pragma once

// TkwPageManager: the fixed-layout viewer's geometry and zoom state at work. It lays the document's pages
// out (through TkwPageLayout), keeps page panels for the window of pages around the view, tracks the
// current page, applies zoom, fit-mode and rotation changes while keeping the view steady, and tells the
// viewer's events and plug-ins about them. Owned by its viewer, which outlives it; the panels it keeps are
// children of the viewer's viewport and are owned here. User-interface thread only.

#include <QObject>

#include <vector>

#include "kwvPageLayout.h"
#include "kwvViewerPage.h"

namespace kw {

class TkwFixedLayoutDocumentViewer;

// Pages on either side of the view that keep their panels.
inline constexpr int kPageCacheCount = 2;

class TkwPageManager : public QObject {
  Q_OBJECT

 public:
  explicit TkwPageManager(TkwFixedLayoutDocumentViewer& owner);
  ~TkwPageManager() override;

  // The viewer became active: builds the column from the document, shows the current page, refits a fit
  // mode, and raises the zoom and page events.
  void Activate();
  // Raises EImageTooLarge when a page of the viewer's document has a size the column cannot lay out.
  void CheckPageSizes();
  // Frees the panels and empties both scroll ranges.
  void Deactivate();
  // Lays out again at the same zoom (a fit mode refits), keeping the current page in view.
  void Relayout();

  // Clamps the page into the document; returns the current page. Going to a point of a page (top or left
  // not 0) makes that page current, however little of it the view shows below the point.
  int GoToPage(int pageIndex, int top, int left);
  // Makes the page at `scrollPos` current (or shownPage, when given) and refreshes the page window for it.
  void ScrollViewer(int scrollPos, int pageCacheCount, int shownPage = 0);

  double GetZoom() const noexcept { return FLayout.GetZoom(); }
  // Any request becomes zmCustom unless a fit mode is being applied.
  void SetZoom(double value);
  TkwZoomMode GetZoomType() const noexcept { return FZoomType; }
  void SetZoomType(TkwZoomMode value);
  TkwRotationAngle GetRotationAngle() const noexcept { return FLayout.GetRotationAngle(); }
  void SetRotationAngle(TkwRotationAngle value);
  void SetBorderWidth(int value);
  int GetBorderWidth() const noexcept { return FLayout.GetBorderWidth(); }

  int GetCurrenInteger() const noexcept { return FCurrentPage; }
  void SetCurrenInteger(int value) { GoToPage(value, 0, 0); }
  bool GetSizingLocked() const noexcept { return FSizingLocked; }

  double GetStandardZoom(TkwZoomMode mode) const;
  int GetPageScrollPos(int page) const { return FLayout.GetPageScrollPos(page); }
  int GetPageAtScrollPos(int position) const;
  TPoint GetTransformedPoint(TPoint point, int page) const;
  TPoint GetOriginalPoint(TPoint point, int page) const;
  // The page's panel rectangle in viewport coordinates at the present scroll positions.
  TRect GetPanelBounds(int page) const;

  const TkwPageLayout& GetLayout() const noexcept { return FLayout; }
  TkwViewerPageList& GetCachedPages() noexcept { return FCachedPages; }
  TkwPageWindow GetPageWindow() const noexcept { return {FFirstPageIndex, FLastPageIndex}; }

 private:
  // The document's page sizes in pixels at zoom 100 (96 per inch); takes the viewer's resolution.
  std::vector<TkwPageSize> ReadPageSizes();
  // Where the view stood before a change of the column: the current page's scroll position, the vertical
  // position, and the horizontal position in percent of its range.
  struct TViewAnchor {
    int PageScrollPos = 0;
    int VScrollPos = 0;
    int HPercent = 0;
  };

  bool IsLaidOut() const;
  TViewAnchor CaptureView() const;
  void ApplyZoom(double value, const TViewAnchor& anchor);
  void ApplyZoomType(TkwZoomMode value, const TViewAnchor& anchor);
  void RelayoutFrom(const TViewAnchor& anchor);
  void SetRanges();
  void UpdatePageWindow(int scrollPos, int pageCacheCount);
  void KeepFocusInView(const TkwPageWindow& window);
  void PlacePanel(TkwViewerPage& panel);
  void PostLayoutChanged();

  TkwFixedLayoutDocumentViewer& FViewer;
  TkwPageLayout FLayout;
  TkwViewerPageList FCachedPages;
  int FCurrentPage = 1;
  int FFirstPageIndex = 1;
  int FLastPageIndex = 0;
  TkwZoomMode FZoomType = TkwZoomMode::zmFitWidth;
  bool FSizingLocked = false;
  bool FZoomTypeLocked = false;
};

}  // namespace kw
