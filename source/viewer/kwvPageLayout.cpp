/*
 * Lays a document's pages out as one column and turns scroll positions, zooms and points into each
 * other by arithmetic on that column. The unrotated sizes stored by SetActualSizes are the source,
 * and RecalcPageProps derives every on-screen size and page top from them and from zoom, rotation,
 * resolution and border. The setters run it themselves, so the queries can read the derived values
 * without refreshing them. Requested zooms should pass LimitZoom and CapZoom before SetZoom, which
 * takes its value as it stands.
 */
#include "kwvPageLayout.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"

namespace kw {

namespace {

double RoundTo2Decimals(double value) { return std::round(value * 100) / 100; }

}  // namespace

// The two maxima are taken separately and may come from different pages: 816 x 1056 followed by
// 1056 x 816 gives 1056 x 1056, and the fit modes then fit that square.
void TkwPageLayout::SetActualSizes(std::span<const TkwPageSize> sizes) {
  FPageProps.Clear();
  FActualMaxPageHeight = 0;
  FActualMaxPageWidth = 0;
  for (const TkwPageSize& size : sizes) {
    TkwPageProperties& props = FPageProps.Add();
    props.ActualWidth = size.Width;
    props.ActualHeight = size.Height;
    FActualMaxPageWidth = std::max(FActualMaxPageWidth, size.Width);
    FActualMaxPageHeight = std::max(FActualMaxPageHeight, size.Height);
  }
  RecalcPageProps();
}

void TkwPageLayout::Clear() { SetActualSizes({}); }

void TkwPageLayout::SetZoom(double value) {
  if (value == FZoom) return;
  FZoom = value;
  RecalcPageProps();
}

void TkwPageLayout::SetRotationAngle(TkwRotationAngle value) {
  if (value == FRotation) return;
  FRotation = value;
  RecalcPageProps();
}

void TkwPageLayout::SetResolution(int dpiX, int dpiY) {
  if (dpiX == FDpiX && dpiY == FDpiY) return;
  FDpiX = dpiX;
  FDpiY = dpiY;
  RecalcPageProps();
}

void TkwPageLayout::SetBorderWidth(int value) {
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  RecalcPageProps();
}

// Adding up rounded heights keeps the tops on whole pixels, so the gap between panels stays
// exactly one border. With border 6, zoom 100 and 96 dpi, two pages 1056 high get tops 6 and 1068,
// and the total height is 2130.
void TkwPageLayout::RecalcPageProps() {
  const double k = FDpiX / double(kViewerScreenPixelsPerInch) / 100 * FZoom;
  const bool swap = IsQuarterTurn(FRotation);
  FMaxPageHeight = 0;
  FMaxPageWidth = 0;
  double top = FBorderWidth;
  for (int i = 0; i < FPageProps.GetCount(); ++i) {
    TkwPageProperties& props = FPageProps.GetItem(i);
    props.Width = (swap ? props.ActualHeight : props.ActualWidth) * k;
    props.Height = (swap ? props.ActualWidth : props.ActualHeight) * k;
    props.Top = top;
    top += double(Round(props.Height)) + FBorderWidth;
    FMaxPageWidth = std::max(FMaxPageWidth, props.Width);
    FMaxPageHeight = std::max(FMaxPageHeight, props.Height);
  }
}

const TkwPageProperties& TkwPageLayout::GetPageProps(int page) const { return FPageProps.GetItem(page - 1); }

int TkwPageLayout::GetTotalHeight() const noexcept {
  if (FPageProps.GetCount() == 0) return 0;
  const TkwPageProperties& last = FPageProps.GetItem(FPageProps.GetCount() - 1);
  return RoundInt(last.Top + last.Height) + FBorderWidth;
}

int TkwPageLayout::GetTotalWidth() const noexcept {
  if (FPageProps.GetCount() == 0) return 0;
  return RoundInt(FMaxPageWidth) + 2 * FBorderWidth;
}

// Stops one border above the page so that its upper gap shows: a page with top 1068 and border 6
// answers 1062.
int TkwPageLayout::GetPageScrollPos(int page) const {
  const int count = GetPageCount();
  if (count == 0) return 0;
  return RoundInt(GetPageProps(std::clamp(page, 1, count)).Top - FBorderWidth);
}

int TkwPageLayout::GetPageAtScrollPos(int scrollPos, int clientHeight) const {
  const int count = GetPageCount();
  if (count == 0) return 1;
  // A position below the last page's bottom finds no owner in the loop and keeps the last page.
  int f = count;
  for (int page = 1; page <= count; ++page) {
    const TkwPageProperties& props = GetPageProps(page);
    if (scrollPos < props.Top + props.Height) {
      f = page;
      break;
    }
  }
  const TkwPageProperties& props = GetPageProps(f);
  if (scrollPos <= props.Top || f == count) return f;
  // Compares what is left of this page with the room the next one gets. With a page from 6 to
  // 1062, position 700 and a client height of 800, 362 pixels remain against 800 - 362 - 6 = 432,
  // so the next page is current.
  const int inView = RoundInt(props.Top + props.Height - scrollPos);
  return inView < clientHeight - inView - FBorderWidth ? f + 1 : f;
}

TkwPageWindow TkwPageLayout::GetPageWindow(int scrollPos, int current, int cache, int clientHeight) const {
  const int count = GetPageCount();
  if (count == 0) return {};
  current = std::clamp(current, 1, count);
  TkwPageWindow window;
  window.First = std::max(1, current - cache - 1);
  // Once the view has passed the current page's top, counting starts at the page after it, even if
  // that one is still below the view; the window may thus be a page larger than strictly needed.
  int page = scrollPos <= GetPageProps(current).Top ? current : current + 1;
  if (page > count) {
    window.Last = count;
    return window;
  }
  double x = GetPageProps(page).Top - scrollPos;
  while (true) {
    // x becomes the top of the following page relative to the view; beyond clientHeight that page
    // is out of sight and the present one is the last visible.
    x += GetPageProps(page).Height + FBorderWidth;
    if (x > clientHeight || page == count) break;
    ++page;
  }
  window.Last = std::min(page + std::max(cache, 0), count);
  return window;
}

TRect TkwPageLayout::GetPanelBounds(int page, int clientWidth, int hScrollPos, int vScrollPos) const {
  const TkwPageProperties& props = GetPageProps(page);
  const int width = RoundInt(props.Width);
  const int height = RoundInt(props.Height);
  // A column narrower than the view is centred in the view, a wider one in its own scroll range. A
  // page 816 wide in a view of 1000 starts at (1000 - 816) / 2 = 92.
  const int area = std::max(clientWidth, GetTotalWidth());
  const int left = (area - width) / 2 - hScrollPos;
  const int top = RoundInt(props.Top) - vScrollPos;
  return {left, top, left + width, top + height};
}

double TkwPageLayout::GetStandardZoom(TkwZoomMode mode, int viewerWidth, int viewerHeight) const {
  const double c = FDpiX / double(kViewerScreenPixelsPerInch);
  const bool swap = IsQuarterTurn(FRotation);
  // A document without pages (or with empty ones) has nothing to fit; keep the zoom rather than divide by 0.
  const auto fit = [&](double extent, double actual) { return actual * c > 0 ? extent / (actual * c) * 100 : FZoom; };
  // A quarter turn lays the page's height along the viewer's width, hence the swap. A viewer 1000
  // wide with border 6 and a page 816 wide gives 988 / 816 * 100, about 121.08.
  const double fitWidth =
      fit(viewerWidth - 2.0 * FBorderWidth, swap ? FActualMaxPageHeight : FActualMaxPageWidth);
  const double fitHeight =
      fit(viewerHeight - 2.0 * FBorderWidth, swap ? FActualMaxPageWidth : FActualMaxPageHeight);
  switch (mode) {
    case TkwZoomMode::zmActualSize: return 100;
    case TkwZoomMode::zmFitWidth: return fitWidth;
    case TkwZoomMode::zmFitHeight: return fitHeight;
    case TkwZoomMode::zmFitPage: return std::min(fitWidth, fitHeight);
    case TkwZoomMode::zmCustom: return FZoom;
  }
  return FZoom;
}

bool TkwPageLayout::CanLayOut(const TkwPageSize& size) const noexcept {
  const double limit = kMaxPanelSide / (FDpiX / double(kViewerScreenPixelsPerInch) * kMinZoom / 100);
  const auto inRange = [&](double side) { return std::isfinite(side) && side >= 0 && side <= limit; };
  return inRange(size.Width) && inRange(size.Height);
}

double TkwPageLayout::LimitZoom(double value) {
  // std::clamp would let a NaN through, because its comparisons with both limits are false.
  if (std::isnan(value)) value = kMinZoom;
  return RoundTo2Decimals(std::clamp(value, kMinZoom, kMaxZoom));
}

// Zooming out passes unchanged, so an oversized page can still be made smaller. A page 1056 high
// at 96 dpi caps a request for 3200 at 3102.94.
double TkwPageLayout::CapZoom(double newZoom, double oldZoom) const {
  if (newZoom <= oldZoom) return newZoom;
  // The largest side at zoom 100; the maxima are taken over both sides, so rotation does not matter.
  const double side100 =
      std::max(FActualMaxPageHeight, FActualMaxPageWidth) * FDpiX / double(kViewerScreenPixelsPerInch);
  if (side100 <= 0 || newZoom * side100 / 100 <= kMaxPanelSide) return newZoom;
  return std::max(oldZoom, RoundTo2Decimals(kMaxPanelSide / side100 * 100));
}

TPoint TkwPageLayout::GetTransformedPoint(TPoint point, int page) const {
  const TkwPageProperties& props = GetPageProps(page);
  return TransformPagePoint(point, {RoundInt(props.ActualWidth), RoundInt(props.ActualHeight)}, FRotation, FZoom,
                            FDpiX, FDpiY);
}

// Undoes the rotation first, in panel pixels with the on-screen width and height, and only then
// the scale. For a page turned by 90 degrees the panel's top right corner (w, 0) comes back as (0,
// 0), the page's top left.
TPoint TkwPageLayout::GetOriginalPoint(TPoint point, int page) const {
  const TkwPageProperties& props = GetPageProps(page);
  const int w = RoundInt(props.Width);
  const int h = RoundInt(props.Height);
  int x = point.X;
  int y = point.Y;
  switch (RotationDegrees(FRotation)) {
    case 90:
    case -270: x = point.Y, y = w - point.X; break;
    case 180:
    case -180: x = w - point.X, y = h - point.Y; break;
    case 270:
    case -90: x = h - point.Y, y = point.X; break;
    default: break;
  }
  // Both axes scale by the horizontal resolution; the two differ only when the preferences set them apart.
  const auto back = [&](int v) { return RoundInt(v / FZoom * 100 / FDpiX * kViewerScreenPixelsPerInch); };
  return {back(x), back(y)};
}

}  // namespace kw
