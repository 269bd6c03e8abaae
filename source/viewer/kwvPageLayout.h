#pragma once

// TkwPageLayout: the geometry of the fixed-layout viewer's single centred column of pages, free of widgets
// so that it can be tested alone. It holds each page's unrotated size and the zoom, rotation, resolution and
// border it was laid out for, and answers every position the page manager needs: page tops, scroll ranges,
// the page at a scroll position, the window of pages that get panels, panel bounds, the fit zooms, the size
// cap and the point transforms. Positions are pixels; page numbers are 1-based. A value type; not
// thread-safe.

#include <span>

#include "Geometry.h"
#include "kwClasses.h"
#include "kwvViewerTypes.h"

namespace kw {

// The pages that get panels: First..Last inclusive; empty when Last < First.
struct TkwPageWindow {
  int First = 1;
  int Last = 0;
  bool IsEmpty() const noexcept { return Last < First; }
  friend bool operator==(const TkwPageWindow&, const TkwPageWindow&) = default;
};

inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 3200;
// Largest panel side the zoom may produce.
inline constexpr int kMaxPanelSide = 32767;
inline constexpr int kDefaultBorderWidth = 6;

class TkwPageLayout {
 public:
  // Replaces the column by pages of the given sizes (inches times 96, unrotated, zoom 100) and lays them
  // out with the current parameters.
  void SetActualSizes(std::span<const TkwPageSize> sizes);
  void Clear();

  // Each setter lays the column out again when the value changes.
  double GetZoom() const noexcept { return FZoom; }
  void SetZoom(double value);
  TkwRotationAngle GetRotationAngle() const noexcept { return FRotation; }
  void SetRotationAngle(TkwRotationAngle value);
  void SetResolution(int dpiX, int dpiY);
  int GetDpiX() const noexcept { return FDpiX; }
  int GetDpiY() const noexcept { return FDpiY; }
  int GetBorderWidth() const noexcept { return FBorderWidth; }
  void SetBorderWidth(int value);
  // Recomputes Width, Height, Top and the on-screen maxima from the actual sizes (RecalcPageProps).
  void RecalcPageProps();

  int GetPageCount() const noexcept { return FPageProps.GetCount(); }
  // page: 1 .. GetPageCount(); raises std::out_of_range otherwise.
  const TkwPageProperties& GetPageProps(int page) const;
  double GetActualMaxPageWidth() const noexcept { return FActualMaxPageWidth; }
  double GetActualMaxPageHeight() const noexcept { return FActualMaxPageHeight; }
  double GetMaxPageWidth() const noexcept { return FMaxPageWidth; }
  double GetMaxPageHeight() const noexcept { return FMaxPageHeight; }

  // Vertical scroll range: the bottom of the last page plus a border; 0 without pages.
  int GetTotalHeight() const noexcept;
  // Horizontal scroll range: the widest page plus a border on either side; 0 without pages.
  int GetTotalWidth() const noexcept;

  // The scroll position that shows the page's top edge; page 1 is at 0. The page is clamped into range.
  int GetPageScrollPos(int page) const;
  // The current page for a scroll position: the page that owns the top of the view, or the next one when
  // that shows more of itself. 1 without pages.
  int GetPageAtScrollPos(int scrollPos, int clientHeight) const;
  // From `cache` + 1 pages before `current` to `cache` pages after the last page visible from `scrollPos`.
  TkwPageWindow GetPageWindow(int scrollPos, int current, int cache, int clientHeight) const;
  // Where a page's panel goes in viewport coordinates: centred on the column, shifted by the scroll
  // positions.
  TRect GetPanelBounds(int page, int clientWidth, int hScrollPos, int vScrollPos) const;

  // The zoom percent of a mode for a viewer of the given outer size. The fit modes fit the largest page;
  // without a page of positive size they answer the current zoom.
  double GetStandardZoom(TkwZoomMode mode, int viewerWidth, int viewerHeight) const;
  // Whether a page of this size (as SetActualSizes takes it) fits the column: both sides finite and not
  // negative, and neither beyond kMaxPanelSide at kMinZoom.
  bool CanLayOut(const TkwPageSize& size) const noexcept;
  // A requested zoom limited to [kMinZoom, kMaxZoom] and rounded to two decimals.
  static double LimitZoom(double value);
  // newZoom lowered, when it grows from oldZoom, so that the largest page side stays within kMaxPanelSide;
  // never below oldZoom.
  double CapZoom(double newZoom, double oldZoom) const;

  // A point of page `page` (unrotated, zoom 100, 96 pixels per inch) in that page's panel pixels.
  TPoint GetTransformedPoint(TPoint point, int page) const;
  // The inverse: a point of the panel back to page coordinates at zoom 100, unrotated.
  TPoint GetOriginalPoint(TPoint point, int page) const;

 private:
  TkwPagePropsList FPageProps;
  double FActualMaxPageHeight = 0;
  double FActualMaxPageWidth = 0;
  double FMaxPageHeight = 0;
  double FMaxPageWidth = 0;
  double FZoom = 100;
  TkwRotationAngle FRotation = TkwRotationAngle::ra0;
  int FDpiX = kViewerScreenPixelsPerInch;
  int FDpiY = kViewerScreenPixelsPerInch;
  int FBorderWidth = kDefaultBorderWidth;
};

}  // namespace kw
