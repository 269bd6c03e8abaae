#include "kwvBaseDocumentViewer.h"

namespace kw {

// TkwZoom

int TkwZoom::GetPercent() {
  if (FViewer != nullptr) FPercent = FViewer->GetZoomPercent();
  return FPercent;
}

void TkwZoom::SetPercent(int value) {
  if (FViewer != nullptr) FViewer->ZoomTo(value);
  FPercent = value;
  FZoomMode = TkwZoomMode::zmCustom;
}

void TkwZoom::SetZoomMode(TkwZoomMode value) {
  if (FViewer != nullptr) FViewer->ZoomTo(value);
  FZoomMode = value;
}

// TkwBaseDocumentViewer

TkwBaseDocumentViewer::TkwBaseDocumentViewer(QWidget* owner) : QWidget(owner) {}

TkwBaseDocumentViewer::~TkwBaseDocumentViewer() = default;

void TkwBaseDocumentViewer::SetUser(const UnicodeString& value) { FUser = value; }
void TkwBaseDocumentViewer::SetOnPageChanged(TkwPageChangedEvent handler) { FOnPageChanged = std::move(handler); }
void TkwBaseDocumentViewer::SetOnDocumentClosed(TkwDocumentClosedEvent handler) {
  FOnDocumentClosed = std::move(handler);
}
void TkwBaseDocumentViewer::SetOnDocumentClosing(TkwDocumentClosingEvent handler) {
  FOnDocumentClosing = std::move(handler);
}
void TkwBaseDocumentViewer::SetOnDocumentLoaded(TkwDocumentLoadedEvent handler) {
  FOnDocumentLoaded = std::move(handler);
}
void TkwBaseDocumentViewer::SetOnDocumentLoading(TkwDocumentLoadingEvent handler) {
  FOnDocumentLoading = std::move(handler);
}
void TkwBaseDocumentViewer::SetOnZoomChanged(TkwZoomChangedEvent handler) { FOnZoomChanged = std::move(handler); }

int TkwBaseDocumentViewer::GetPageNumber() { return 1; }
int TkwBaseDocumentViewer::GetPageCount() { return 1; }
void TkwBaseDocumentViewer::SetPageNumber(int value) { FCurrentPage = value; }
void TkwBaseDocumentViewer::SetActive(bool) {}
double TkwBaseDocumentViewer::GetZoomPercentForZoomMode(TkwZoomMode) { return 100; }
std::vector<double> TkwBaseDocumentViewer::GetZoomSteps() { return {}; }
void TkwBaseDocumentViewer::LoadFromDocumentObject(TkwBaseDocumentHandler*) {}

void TkwBaseDocumentViewer::FirstPage() { throw EAbstractError(); }
void TkwBaseDocumentViewer::GoToPage(int, int, int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::GotoHScrollPos(int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::GotoVScrollPos(int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::LastPage() { throw EAbstractError(); }
void TkwBaseDocumentViewer::NextPage() { throw EAbstractError(); }
void TkwBaseDocumentViewer::PreviousPage() { throw EAbstractError(); }
void TkwBaseDocumentViewer::Rotate(TkwRotationAngle) { throw EAbstractError(); }
void TkwBaseDocumentViewer::RotateCounterClockwise() { throw EAbstractError(); }
void TkwBaseDocumentViewer::RotateClockwise() { throw EAbstractError(); }
void TkwBaseDocumentViewer::ScrollHBy(int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::ScrollVBy(int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::ZoomIn(int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::ZoomIn(const TRect&) { throw EAbstractError(); }
void TkwBaseDocumentViewer::ZoomOut(int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::ZoomOut(const TRect&) { throw EAbstractError(); }
void TkwBaseDocumentViewer::LoadFromFile(const UnicodeString&) { throw EAbstractError(); }
void TkwBaseDocumentViewer::LoadFromStream(Stream*) { throw EAbstractError(); }
void TkwBaseDocumentViewer::CloseDocument() { throw EAbstractError(); }
TkwZoomMode TkwBaseDocumentViewer::GetStdZoomType() { throw EAbstractError(); }
int TkwBaseDocumentViewer::GetZoomPercent() { throw EAbstractError(); }
void TkwBaseDocumentViewer::ZoomTo(int) { throw EAbstractError(); }
void TkwBaseDocumentViewer::ZoomTo(TkwZoomMode) { throw EAbstractError(); }
bool TkwBaseDocumentViewer::SaveToFile(const UnicodeString&) { throw EAbstractError(); }
bool TkwBaseDocumentViewer::SaveToStream(Stream&) { throw EAbstractError(); }

TkwFieldDataLink& TkwBaseDocumentViewer::FieldMapping(const UnicodeString& fieldName) {
  TkwFieldDataLinks* links = FFieldDataLinks;
  if (links == nullptr) {
    if (!FOwnFieldDataLinks) FOwnFieldDataLinks = std::make_unique<TkwFieldDataLinks>();
    links = FOwnFieldDataLinks.get();
  }
  std::unique_ptr<TkwFieldDataLink>& slot = (*links)[fieldName];
  if (!slot) {
    slot = std::make_unique<TkwFieldDataLink>();
    slot->SetDataSource(FFieldDataSource);
  }
  return *slot;
}

TPoint TkwBaseDocumentViewer::GetTransformedPoint(TPoint point, int) {
  const double zoom = FZoom != nullptr ? FZoom->GetPercent() : 100;
  const int dpiX = FPreferences != nullptr ? FPreferences->GetRendering().DPIX : kViewerScreenPixelsPerInch;
  const int dpiY = FPreferences != nullptr ? FPreferences->GetRendering().DPIY : kViewerScreenPixelsPerInch;
  return TransformPagePoint(point, {}, TkwRotationAngle::ra0, zoom, dpiX, dpiY);
}

// TkwBaseNavigationPanePage

TkwBaseNavigationPanePage::TkwBaseNavigationPanePage(QWidget* navigationPane, TkwBaseDocumentViewer*,
                                                     TkwBaseDocument*)
    : QWidget(navigationPane) {}

void TkwBaseNavigationPanePage::Activate() { throw EAbstractError(); }

}  // namespace kw
