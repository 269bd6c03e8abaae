#include "kwvFixedLayoutViewer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ApplicationExceptions.h"
#include "Numbers.h"

namespace kw {

namespace {

constexpr int kWheelNotch = 120;
constexpr double kWheelZoomRatio = 1.1;
// The page edge: a one-pixel frame and a shadow this wide, within the default gap between pages.
constexpr int kPageShadow = 3;
const QColor kEdgeColour(0x6c, 0x6c, 0x6c);
const QColor kShadowColour(0x7c, 0x7c, 0x7c);
// Moves of the held pointer shorter than this do not pan, so a click does not jitter the view.
constexpr int kPanThreshold = 2;

TkwRotationAngle TurnClockwise(TkwRotationAngle angle) noexcept {
  switch (angle) {
    case TkwRotationAngle::ra0: return TkwRotationAngle::raCW90;
    case TkwRotationAngle::raCW90: return TkwRotationAngle::raCW180;
    case TkwRotationAngle::raCW180: return TkwRotationAngle::raCW270;
    case TkwRotationAngle::raCW270: return TkwRotationAngle::ra0;
    case TkwRotationAngle::raACW90: return TkwRotationAngle::ra0;
    case TkwRotationAngle::raACW180: return TkwRotationAngle::raACW90;
    case TkwRotationAngle::raACW270: return TkwRotationAngle::raACW180;
  }
  return TkwRotationAngle::ra0;
}

TkwRotationAngle TurnCounterClockwise(TkwRotationAngle angle) noexcept {
  switch (angle) {
    case TkwRotationAngle::ra0: return TkwRotationAngle::raACW90;
    case TkwRotationAngle::raACW90: return TkwRotationAngle::raACW180;
    case TkwRotationAngle::raACW180: return TkwRotationAngle::raACW270;
    case TkwRotationAngle::raACW270: return TkwRotationAngle::ra0;
    case TkwRotationAngle::raCW90: return TkwRotationAngle::ra0;
    case TkwRotationAngle::raCW180: return TkwRotationAngle::raCW90;
    case TkwRotationAngle::raCW270: return TkwRotationAngle::raCW180;
  }
  return TkwRotationAngle::ra0;
}

// The first step above zoom, or 0 when there is none.
double NextZoomStep(double zoom) noexcept {
  for (const float step : kZoomSteps)
    if (step > zoom) return step;
  return 0;
}

double PreviousZoomStep(double zoom) noexcept {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < zoom) return *it;
  return kMinZoom;
}

// How many times the rectangle's width fits into the viewer's; 1 for an empty rectangle.
int WidthRatio(int viewerWidth, const TRect& rect) noexcept {
  const int width = rect.Right - rect.Left;
  return width > 0 ? RoundInt(viewerWidth / double(width)) : 1;
}

}  // namespace

TkwFixedLayoutDocumentViewer::TkwFixedLayoutDocumentViewer(QWidget* owner, const TkwBrevoFramework& framework)
    : TkwScrollingPanel(owner),
      FFramework(framework),
      FDocumentManager(std::make_unique<TkwDocumentManager>(framework)),
      FPageManager(std::make_unique<TkwPageManager>(*this)) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::gray);
  setPalette(palette);
  GetViewport()->setPalette(palette);
  GetViewport()->setAutoFillBackground(true);
  SetAutoScroll(false);
  resize(450, 300);
  for (TControlScrollBar* bar : {&GetHorzScrollBar(), &GetVertScrollBar()}) {
    bar->SetSmooth(true);
    bar->SetTracking(true);
    bar->SetStyle(TScrollBarStyle::ssHotTrack);
    bar->SetVisible(true);
  }
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::ArrowCursor);
  FPageManager->SetZoomType(TkwZoomMode::zmFitWidth);
}

TkwFixedLayoutDocumentViewer::~TkwFixedLayoutDocumentViewer() {
  FPlugins.clear();
  FPageManager.reset();
  FDocument = nullptr;
  FOwnedDocument.reset();
  FDocumentManager.reset();
}

// Loading

void TkwFixedLayoutDocumentViewer::ReleaseDocument() {
  // Plug-ins hold the document: they go first.
  FPlugins.clear();
  FDocument = nullptr;
  FOwnedDocument.reset();
}

void TkwFixedLayoutDocumentViewer::CreatePlugins() {
  for (const TkwvViewerPluginClass* pluginClass : FFramework.LookpViewerPlugins(*FOwnedDocument))
    if (pluginClass->Create != nullptr) FPlugins.push_back(pluginClass->Create(FOwnedDocument.get(), this));
}

void TkwFixedLayoutDocumentViewer::LoadFromFile(const UnicodeString& fileName) {
  SetActive(false);
  CloseDocument();
  ReleaseDocument();
  FPageFailureReported = false;
  FFileName = fileName;
  const TkwDocumentClass* documentClass = FFramework.LookupDocument(fileName);
  if (documentClass != nullptr && documentClass->Create != nullptr) {
    FOwnedDocument = documentClass->Create();
    FDocument = FOwnedDocument.get();
    FOwnedDocument->SetOnNeedPassword([this](TObject& sender, TkwNeedPasswordEventArgs& args) {
      if (FOnNeedPassword) FOnNeedPassword(sender, args);
    });
    FOwnedDocument->LoadFromFile(fileName, UnicodeString());
    CreatePlugins();
  }
  if (FDocument != nullptr && FDocument->GetIsLoaded()) {
    FPageManager->CheckPageSizes();
    SetActive(true);
  }
}

void TkwFixedLayoutDocumentViewer::LoadFromStream(Stream* stream) {
  SetActive(false);
  CloseDocument();
  ReleaseDocument();
  FPageFailureReported = false;
  FFileName.clear();
  FOwnedDocument = FDocumentManager->LoadDocument(stream, false);
  FDocument = FOwnedDocument.get();
  if (FOwnedDocument) CreatePlugins();
  if (FDocument != nullptr && FDocument->GetIsLoaded()) FPageManager->CheckPageSizes();
  SetActive(true);
}

void TkwFixedLayoutDocumentViewer::CloseDocument() { PostToPlugins(FPlugins, kPluginMsgDocumentClosing, this); }

void TkwFixedLayoutDocumentViewer::SetActive(bool value) {
  if (value == FActive) return;
  if (value && (FDocument == nullptr || !FDocument->GetIsLoaded())) return;
  FActive = value;
  if (value)
    FPageManager->Activate();
  else
    FPageManager->Deactivate();
  update();
}

bool TkwFixedLayoutDocumentViewer::SaveToFile(const UnicodeString& fileName) {
  return FDocument != nullptr && FDocument->SaveToFile(fileName);
}

bool TkwFixedLayoutDocumentViewer::SaveToStream(Stream& stream) {
  return FDocument != nullptr && FDocument->SaveToStream(stream);
}

TkwBaseDocument* TkwFixedLayoutDocumentViewer::GetPageDocument() {
  return FDocument != nullptr && FDocument->GetIsLoaded() ? FDocument : nullptr;
}

// Paging

void TkwFixedLayoutDocumentViewer::FirstPage() { FPageManager->GoToPage(1, 0, 0); }
void TkwFixedLayoutDocumentViewer::LastPage() { FPageManager->GoToPage(GetPageCount(), 0, 0); }
void TkwFixedLayoutDocumentViewer::NextPage() { FPageManager->GoToPage(GetCurrentPageIndex() + 1, 0, 0); }
void TkwFixedLayoutDocumentViewer::PreviousPage() { FPageManager->GoToPage(GetCurrentPageIndex() - 1, 0, 0); }

void TkwFixedLayoutDocumentViewer::GoToPage(int pageNumber, int top, int left) {
  FPageManager->GoToPage(pageNumber, top, left);
}

int TkwFixedLayoutDocumentViewer::GetPageNumber() { return GetCurrentPageIndex(); }
void TkwFixedLayoutDocumentViewer::SetPageNumber(int value) { FPageManager->GoToPage(value, 0, 0); }

int TkwFixedLayoutDocumentViewer::GetPageCount() {
  return FDocument != nullptr && FDocument->GetIsLoaded() ? FDocument->GetPageCount() : 1;
}

bool TkwFixedLayoutDocumentViewer::GetIsLast() { return GetCurrentPageIndex() == GetPageCount(); }

void TkwFixedLayoutDocumentViewer::DoPageChanged() {
  if (!FOnPageChanged) return;
  TkwPageChangedEventArgs args(GetCurrentPageIndex(), GetPageCount());
  FOnPageChanged(*this, args);
}

void TkwFixedLayoutDocumentViewer::DoZoomChanged() {
  if (!FOnZoomChanged) return;
  TkwZoomChangedEventArgs args;
  FOnZoomChanged(*this, args);
}

// Scrolling

void TkwFixedLayoutDocumentViewer::GotoHScrollPos(int position) {
  GetHorzScrollBar().SetPosition(position);
  FPageManager->ScrollViewer(GetVScrollPos(), kPageCacheCount);
}

void TkwFixedLayoutDocumentViewer::GotoVScrollPos(int position) {
  GetVertScrollBar().SetPosition(position);
  FPageManager->ScrollViewer(GetVScrollPos(), kPageCacheCount);
}

void TkwFixedLayoutDocumentViewer::ScrollHBy(int delta) { GotoHScrollPos(GetHScrollPos() + delta); }
void TkwFixedLayoutDocumentViewer::ScrollVBy(int delta) { GotoVScrollPos(GetVScrollPos() + delta); }
void TkwFixedLayoutDocumentViewer::ScrollDown(int scrollValue) { SetVScrollPos(GetVScrollPos() + scrollValue); }
void TkwFixedLayoutDocumentViewer::ScrollUp(int scrollValue) { SetVScrollPos(GetVScrollPos() - scrollValue); }
void TkwFixedLayoutDocumentViewer::ScrollLeft(int scrollValue) { GotoHScrollPos(GetHScrollPos() - scrollValue); }
void TkwFixedLayoutDocumentViewer::ScrollRight(int scrollValue) { GotoHScrollPos(GetHScrollPos() + scrollValue); }

void TkwFixedLayoutDocumentViewer::AutoScrollInView(QWidget* control) {
  if (!FActive || control == nullptr) return;
  const QPoint to = InViewPositions(control);
  if (to.x() != GetHScrollPos()) KeyScrollH(to.x());
  if (to.y() != GetVScrollPos()) KeyScrollV(to.y());
}

void TkwFixedLayoutDocumentViewer::DoOnVScroll(TScrollCode code, int pos) {
  const int old = GetVScrollPos();
  TkwScrollingPanel::DoOnVScroll(code, pos);
  if (GetVScrollPos() == old) return;
  PostToPlugins(FPlugins, kPluginMsgVScrolled, this);
  FPageManager->ScrollViewer(GetVScrollPos(), kPageCacheCount);
  update();
}

void TkwFixedLayoutDocumentViewer::DoOnHScroll(TScrollCode code, int pos) {
  const int old = GetHScrollPos();
  TkwScrollingPanel::DoOnHScroll(code, pos);
  if (GetHScrollPos() == old) return;
  FPageManager->ScrollViewer(GetVScrollPos(), kPageCacheCount);
  update();
}

UnicodeString TkwFixedLayoutDocumentViewer::GetScrollHintText() {
  const std::string number = IntToStr(FPageManager->GetPageAtScrollPos(GetVertScrollBar().GetTrackingPos()));
  return u"Page: " + UnicodeString(number.begin(), number.end());
}

void TkwFixedLayoutDocumentViewer::PaintViewport(QPainter& painter, const QRect& rect) {
  TkwViewerPageList& panels = FPageManager->GetCachedPages();
  for (int i = 0; i < panels.GetCount(); ++i) {
    const QRect page = panels.GetItem(i)->geometry();
    if (!rect.intersects(page.adjusted(-1, -1, kPageShadow, kPageShadow))) continue;
    painter.fillRect(page.translated(kPageShadow, kPageShadow), kShadowColour);
    painter.setPen(kEdgeColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page.adjusted(-1, -1, 0, 0));
  }
}

// Rotation

void TkwFixedLayoutDocumentViewer::Rotate(TkwRotationAngle angle) { FPageManager->SetRotationAngle(angle); }
void TkwFixedLayoutDocumentViewer::RotateClockwise() { Rotate(TurnClockwise(GetRotationAngle())); }
void TkwFixedLayoutDocumentViewer::RotateCounterClockwise() { Rotate(TurnCounterClockwise(GetRotationAngle())); }

// Zoom

// A zoom below one percent shows as 1, never as 0.
int TkwFixedLayoutDocumentViewer::GetZoomPercent() { return std::max(1, RoundInt(FPageManager->GetZoom())); }

double TkwFixedLayoutDocumentViewer::GetZoomPercentForZoomMode(TkwZoomMode zoomMode) {
  return FPageManager->GetStandardZoom(zoomMode);
}

void TkwFixedLayoutDocumentViewer::ZoomTo(int percentage) { FPageManager->SetZoom(percentage); }
void TkwFixedLayoutDocumentViewer::ZoomTo(TkwZoomMode zoomType) { FPageManager->SetZoomType(zoomType); }

void TkwFixedLayoutDocumentViewer::ZoomIn(int step) {
  for (int i = 0; i < step; ++i) ZoomInStep();
}

void TkwFixedLayoutDocumentViewer::ZoomOut(int step) {
  for (int i = 0; i < step; ++i) ZoomOutStep();
}

// A step stops at a standard zoom that lies before the next table entry, so fit width and fit page are
// reached on the way.
void TkwFixedLayoutDocumentViewer::ZoomInStep() {
  TkwPageManager& manager = *FPageManager;
  const double zoom = manager.GetZoom();
  if (zoom >= kMaxZoom) return;
  const double next = NextZoomStep(zoom);
  const double actual = manager.GetStandardZoom(TkwZoomMode::zmActualSize);
  const double fitWidth = manager.GetStandardZoom(TkwZoomMode::zmFitWidth);
  const double fitPage = manager.GetStandardZoom(TkwZoomMode::zmFitPage);
  const auto r = [](double v) { return Round(v); };
  if (r(zoom) < r(actual) && actual < next)
    manager.SetZoomType(TkwZoomMode::zmActualSize);
  else if (r(zoom) < r(fitWidth) && r(fitWidth) < r(next))
    manager.SetZoomType(TkwZoomMode::zmFitWidth);
  else if (r(zoom) < r(fitPage) && fitPage < next)
    manager.SetZoomType(TkwZoomMode::zmFitPage);
  else
    manager.SetZoom(next);
}

void TkwFixedLayoutDocumentViewer::ZoomOutStep() {
  TkwPageManager& manager = *FPageManager;
  const double zoom = manager.GetZoom();
  if (zoom <= kMinZoom) return;
  const double previous = PreviousZoomStep(zoom);
  const double actual = manager.GetStandardZoom(TkwZoomMode::zmActualSize);
  const double fitWidth = manager.GetStandardZoom(TkwZoomMode::zmFitWidth);
  const double fitPage = manager.GetStandardZoom(TkwZoomMode::zmFitPage);
  const auto r = [](double v) { return Round(v); };
  if (r(zoom) > r(actual) && actual > previous)
    manager.SetZoomType(TkwZoomMode::zmActualSize);
  else if (r(zoom) > r(fitWidth) && fitWidth > previous)
    manager.SetZoomType(TkwZoomMode::zmFitWidth);
  else if (r(zoom) > r(fitPage) && r(previous) < r(fitPage))
    manager.SetZoomType(TkwZoomMode::zmFitPage);
  else
    manager.SetZoom(previous);
}

void TkwFixedLayoutDocumentViewer::ZoomIn(const TRect& rect) {
  FPageManager->SetZoom(TkwPageLayout::LimitZoom(WidthRatio(width(), rect) * 100.0));
  GoToPage(GetCurrentPageIndex(), rect.Top, rect.Left);
}

void TkwFixedLayoutDocumentViewer::ZoomOut(const TRect& rect) {
  const int ratio = std::max(WidthRatio(width(), rect), 1);
  FPageManager->SetZoom(TkwPageLayout::LimitZoom(FPageManager->GetZoom() / ratio));
  GoToPage(GetCurrentPageIndex(), rect.Top, rect.Left);
}

std::vector<double> TkwFixedLayoutDocumentViewer::GetZoomSteps() {
  std::vector<double> steps;
  const TkwPageLayout& layout = FPageManager->GetLayout();
  for (const float step : kZoomSteps) {
    const double capped = layout.CapZoom(step, FPageManager->GetZoom());
    steps.push_back(capped);
    if (capped < step) break;
  }
  for (const TkwZoomMode mode : {TkwZoomMode::zmActualSize, TkwZoomMode::zmFitWidth, TkwZoomMode::zmFitHeight,
                                 TkwZoomMode::zmFitPage}) {
    const auto standard = double(Round(FPageManager->GetStandardZoom(mode)));
    const bool isStep = std::any_of(std::begin(kZoomSteps), std::end(kZoomSteps),
                                    [&](float step) { return double(Round(step)) == standard; });
    // Fit page often equals fit width or fit height; the list names each zoom once.
    if (!isStep && std::find(steps.begin(), steps.end(), standard) == steps.end()) steps.push_back(standard);
  }
  std::sort(steps.begin(), steps.end());
  return steps;
}

// Point transforms

TPoint TkwFixedLayoutDocumentViewer::GetTransformedPoint(TPoint point, int connectedPage) {
  return FPageManager->GetTransformedPoint(point, connectedPage);
}

TRect TkwFixedLayoutDocumentViewer::GetOriginalRect(const TRect& transformedRect, int pageNum) {
  const TPoint topLeft = FPageManager->GetOriginalPoint({transformedRect.Left, transformedRect.Top}, pageNum);
  const TPoint bottomRight =
      FPageManager->GetOriginalPoint({transformedRect.Right, transformedRect.Bottom}, pageNum);
  return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

// Mouse and keys

void TkwFixedLayoutDocumentViewer::PageMouseDown(TkwViewerPage& sender, QMouseEvent& event) {
  FMouseActivity = TkwViewerMouseActivity::vmaButtonDown;
  FMouseOrigin = event.position().toPoint();
  FMouseDest = FMouseOrigin;
  FPrevShift = event.modifiers();
  FPrevButtons = event.button();
  if (FViewerMode == TkwViewerMode::vmHand) {
    setCursor(GrabCursor());
    sender.setCursor(GrabCursor());
  }
}

// Panning follows the pointer one move behind: each move scrolls by how far the previous one strayed from
// the press, and panels move under the pointer as the view scrolls.
void TkwFixedLayoutDocumentViewer::PageMouseMove(TkwViewerPage& sender, QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  if (!(event.buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
    FMouseOrigin = at;
    return;
  }
  if (FViewerMode == TkwViewerMode::vmHand) {
    const QPoint d = FMouseDest;
    const QPoint o = FMouseOrigin;
    if ((d.y() < o.y() && d.y() - at.y() > kPanThreshold) || at.y() - d.y() > kPanThreshold) {
      GetVertScrollBar().SetPosition(GetVScrollPos() + o.y() - d.y());
      FPageManager->ScrollViewer(GetVScrollPos(), kPageCacheCount);
    }
    if ((d.x() < o.x() && d.x() - at.x() > kPanThreshold) || at.x() - d.x() > kPanThreshold) {
      GetHorzScrollBar().SetPosition(GetHScrollPos() + o.x() - d.x());
      FPageManager->ScrollViewer(GetVScrollPos(), kPageCacheCount);
    }
  }
  FMouseActivity = TkwViewerMouseActivity::vmaSelecting;
  FMouseDest = at;
}

void TkwFixedLayoutDocumentViewer::PageMouseUp(TkwViewerPage& sender, QMouseEvent& event) {
  if (FViewerMode != TkwViewerMode::vmHand) return;
  setCursor(GrabCursor());
  sender.setCursor(PageCursor());
}

void TkwFixedLayoutDocumentViewer::PageKeyPress(TkwViewerPage&, QKeyEvent& event) {
  if (ViewerKeyPress(event.key(), event.modifiers())) event.accept();
}

void TkwFixedLayoutDocumentViewer::keyPressEvent(QKeyEvent* event) {
  if (ViewerKeyPress(event->key(), event->modifiers()))
    event->accept();
  else
    TkwScrollingPanel::keyPressEvent(event);
}

void TkwFixedLayoutDocumentViewer::KeyScrollV(int position) {
  DoOnVScroll(TScrollCode::scPosition, std::clamp(position, 0, GetVertScrollBar().GetCalcRange()));
}

void TkwFixedLayoutDocumentViewer::KeyScrollH(int position) {
  DoOnHScroll(TScrollCode::scPosition, std::clamp(position, 0, GetHorzScrollBar().GetCalcRange()));
}

bool TkwFixedLayoutDocumentViewer::ViewerKeyPress(int key, Qt::KeyboardModifiers shift) {
  if (!FActive) return false;
  const bool control = shift.testFlag(Qt::ControlModifier);
  const TControlScrollBar& vBar = GetVertScrollBar();
  const TControlScrollBar& hBar = GetHorzScrollBar();
  const int screen = vBar.GetPageIncrement();
  if (control) {
    switch (key) {
      case Qt::Key_Plus:
      case Qt::Key_Equal: ZoomIn(1); return true;
      case Qt::Key_Minus: ZoomOut(1); return true;
      case Qt::Key_0: ZoomTo(TkwZoomMode::zmActualSize); return true;
      case Qt::Key_Home: FirstPage(); return true;
      case Qt::Key_End: LastPage(); return true;
      default: return false;
    }
  }
  switch (key) {
    case Qt::Key_PageDown: KeyScrollV(vBar.GetPosition() + screen); return true;
    case Qt::Key_PageUp: KeyScrollV(vBar.GetPosition() - screen); return true;
    case Qt::Key_Space:
      KeyScrollV(vBar.GetPosition() + (shift.testFlag(Qt::ShiftModifier) ? -screen : screen));
      return true;
    case Qt::Key_Down: KeyScrollV(vBar.GetPosition() + vBar.GetIncrement()); return true;
    case Qt::Key_Up: KeyScrollV(vBar.GetPosition() - vBar.GetIncrement()); return true;
    case Qt::Key_Right:
      if (hBar.GetCalcRange() > 0)
        KeyScrollH(hBar.GetPosition() + hBar.GetIncrement());
      else
        NextPage();
      return true;
    case Qt::Key_Left:
      if (hBar.GetCalcRange() > 0)
        KeyScrollH(hBar.GetPosition() - hBar.GetIncrement());
      else
        PreviousPage();
      return true;
    case Qt::Key_Home: FirstPage(); return true;
    case Qt::Key_End: LastPage(); return true;
    default: return false;
  }
}

void TkwFixedLayoutDocumentViewer::PageKeyUp(TkwViewerPage& sender, QKeyEvent& event) {
  if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab)
    PostToPlugins(FPlugins, kPluginMsgTabReleased, &sender);
}

bool TkwFixedLayoutDocumentViewer::PageMouseWheel(TkwViewerPage& sender, QWheelEvent& event) {
  return DoMouseWheel(event.modifiers(), event.angleDelta().y(), event.globalPosition().toPoint());
}

void TkwFixedLayoutDocumentViewer::PageDrawFailed(TkwViewerPage& sender, const std::exception& error) {
  if (FPageFailureReported) return;
  FPageFailureReported = true;
  // A message box would run its event loop inside the paint: it is shown once the paint is over.
  ExkwPagesNotRead report(FFileName, sender.GetConnectedPage(), error.what());
  QMetaObject::invokeMethod(
      this, [report = std::move(report)] { HandleApplicationException(report); }, Qt::QueuedConnection);
}

bool TkwFixedLayoutDocumentViewer::DoMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos) {
  if (shift.testFlag(Qt::ControlModifier) && !FPageManager->GetSizingLocked()) {
    // A turn against the remainder's direction starts a new notch.
    if ((FWheelRemainder > 0 && wheelDelta < 0) || (FWheelRemainder < 0 && wheelDelta > 0)) FWheelRemainder = 0;
    FWheelRemainder += wheelDelta;
    const int notches = FWheelRemainder / kWheelNotch;
    FWheelRemainder -= notches * kWheelNotch;
    if (notches != 0) WheelZoom(notches, mousePos);
    return true;
  }
  GetVertScrollBar().SetPosition(GetVScrollPos() - wheelDelta);
  FPageManager->ScrollViewer(GetVScrollPos(), kPageCacheCount);
  return true;
}

void TkwFixedLayoutDocumentViewer::WheelZoom(int notches, QPoint mousePos) {
  TkwPageManager& manager = *FPageManager;
  const int page = manager.GetCurrenInteger();
  if (!FActive || page < 1 || page > manager.GetLayout().GetPageCount()) {
    notches > 0 ? ZoomIn(notches) : ZoomOut(-notches);
    return;
  }
  // The pointer in viewport pixels, then in the current page's coordinates at zoom 100; both are taken
  // again after zooming, and the view scrolls by how far that page point moved.
  const QPoint pointer = GetViewport()->mapFromGlobal(mousePos);
  const TRect before = manager.GetPanelBounds(page);
  const TPoint pagePoint = manager.GetOriginalPoint({pointer.x() - before.Left, pointer.y() - before.Top}, page);
  // Every notch changes the zoom by the same ratio; the zoom steps of the buttons lie too far apart above
  // 100 % for a wheel.
  manager.SetZoom(TkwPageLayout::LimitZoom(manager.GetZoom() * std::pow(kWheelZoomRatio, notches)));
  const TRect after = manager.GetPanelBounds(page);
  const TPoint moved = manager.GetTransformedPoint(pagePoint, page);
  GetHorzScrollBar().SetPosition(GetHScrollPos() + after.Left + moved.X - pointer.x());
  GetVertScrollBar().SetPosition(GetVScrollPos() + after.Top + moved.Y - pointer.y());
  manager.ScrollViewer(GetVScrollPos(), kPageCacheCount);
}

void TkwFixedLayoutDocumentViewer::mousePressEvent(QMouseEvent* event) {
  TkwScrollingPanel::mousePressEvent(event);
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
}

// Window messages

bool TkwFixedLayoutDocumentViewer::event(QEvent* event) {
  if (event->type() == TkwViewerMessage::EventType() &&
      static_cast<TkwViewerMessage*>(event)->GetMsg() == kPluginMsgAnnotationsChanged) {
    PostToPlugins(FPlugins, kPluginMsgAnnotationsChanged, this);
    return true;
  }
  return TkwScrollingPanel::event(event);
}

void TkwFixedLayoutDocumentViewer::resizeEvent(QResizeEvent* event) {
  TkwPageManager& manager = *FPageManager;
  const bool laidOut = FActive && manager.GetLayout().GetPageCount() > 0;
  const int pageScrollPos = laidOut ? manager.GetPageScrollPos(manager.GetCurrenInteger()) : 0;
  const int vScrollPos = GetVScrollPos();
  // The scroll area follows the widget's size even with nothing laid out, so that a later load sees the
  // right client size.
  TkwScrollingPanel::resizeEvent(event);
  if (!laidOut || manager.GetSizingLocked()) return;
  const TkwZoomMode zoomType = manager.GetZoomType();
  if (zoomType == TkwZoomMode::zmFitPage || zoomType == TkwZoomMode::zmFitWidth ||
      zoomType == TkwZoomMode::zmFitHeight)
    manager.SetZoomType(zoomType);
  manager.ScrollViewer(vScrollPos + manager.GetPageScrollPos(manager.GetCurrenInteger()) - pageScrollPos,
                       kPageCacheCount);
  update();
  PostToPlugins(FPlugins, kPluginMsgLayoutChanged, this);
}

}  // namespace kw
