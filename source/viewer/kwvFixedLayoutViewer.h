#pragma once

// TkwFixedLayoutDocumentViewer: the inner viewer that shows every page of one document in a single centred
// column. It loads the document through the registry, creates the viewer plug-ins registered for its class
// and posts them its notifications, zooms by steps, percent or fit mode, turns all pages together, pans with
// the mouse, zooms with Ctrl and the wheel, pages and zooms with the keys of document viewers, and draws
// each page's edge. It owns the document, the plug-ins and the page manager (freed in that order, plug-ins
// first); the registry must outlive it. Document loads may raise; everything else runs inside Qt handlers
// and raises nothing. User-interface thread only.

#include <QCursor>
#include <memory>
#include <vector>

#include "kwDocumentManager.h"
#include "kwvPageManager.h"
#include "kwvScrollingPanel.h"
#include "kwvViewerPage.h"
#include "kwvViewerPlugin.h"

namespace kw {

// The 14 zoom steps, in percent.
inline constexpr float kZoomSteps[] = {1, 5, 10, 25, 50, 75, 100, 150, 200, 400, 800, 1600, 2400, 3200};

class TkwFixedLayoutDocumentViewer : public TkwScrollingPanel, public IkwViewerPageHost {
  Q_OBJECT

 public:
  using inherited = TkwScrollingPanel;

  explicit TkwFixedLayoutDocumentViewer(QWidget* owner = nullptr,
                                        const TkwBrevoFramework& framework = BrevoFramework());
  ~TkwFixedLayoutDocumentViewer() override;

  // Loading. A file whose extension names no document class leaves the viewer empty and inactive; a load
  // that raises creates no plug-ins; a document that ends up not loaded keeps the viewer inactive.
  void LoadFromFile(const UnicodeString& fileName) override;
  void LoadFromStream(Stream* stream) override;
  // Tells the plug-ins; frees nothing.
  void CloseDocument() override;
  bool GetActive() const noexcept { return FActive; }
  void SetActive(bool value) override;
  bool SaveToFile(const UnicodeString& fileName) override;
  bool SaveToStream(Stream& stream) override;

  // Paging; page numbers are clamped into the document.
  void FirstPage() override;
  void LastPage() override;
  void NextPage() override;
  void PreviousPage() override;
  // top and left: a point of the page (unrotated, zoom 100) to bring near the view's top edge.
  void GoToPage(int pageNumber, int top, int left) override;
  int GetPageNumber() override;
  void SetPageNumber(int value) override;
  // The document's page count once loaded; 1 otherwise.
  int GetPageCount() override;
  int GetCurrentPageIndex() const noexcept { return FPageManager->GetCurrenInteger(); }
  void SetCurrentPageIndex(int value) { FPageManager->SetCurrenInteger(value); }
  bool GetIsFirst() const noexcept { return GetCurrentPageIndex() == 1; }
  bool GetIsLast();

  // Scrolling; the page window follows every position change.
  void GotoHScrollPos(int position) override;
  void GotoVScrollPos(int position) override;
  void ScrollHBy(int delta) override;
  void ScrollVBy(int delta) override;
  void ScrollDown(int scrollValue);
  void ScrollUp(int scrollValue);
  void ScrollLeft(int scrollValue);
  void ScrollRight(int scrollValue);
  int GetHScrollPos() noexcept { return GetHorzScrollBar().GetPosition(); }
  int GetVScrollPos() noexcept { return GetVertScrollBar().GetPosition(); }
  void SetVScrollPos(int value) { FPageManager->ScrollViewer(value, kPageCacheCount); }
  int GetScrollPosFromPageIndex(int pageIndex) const { return FPageManager->GetPageScrollPos(pageIndex); }
  UnicodeString GetScrollHintText() override;

  // Rotation.
  void Rotate(TkwRotationAngle angle) override;
  void RotateClockwise() override;
  void RotateCounterClockwise() override;
  TkwRotationAngle GetRotationAngle() const noexcept { return FPageManager->GetRotationAngle(); }

  // Zoom.
  int GetZoomPercent() override;
  TkwZoomMode GetStdZoomType() override { return FPageManager->GetZoomType(); }
  double GetZoomPercentForZoomMode(TkwZoomMode zoomMode) override;
  double GetStandardZoomValue(TkwZoomMode zoomType) const { return FPageManager->GetStandardZoom(zoomType); }
  void ZoomTo(int percentage) override;
  void ZoomTo(TkwZoomMode zoomType) override;
  void ZoomIn(int step) override;
  void ZoomOut(int step) override;
  // The rectangle is in page coordinates (unrotated, zoom 100). ZoomIn makes its width fill the viewer;
  // ZoomOut shrinks the present zoom by the same ratio. Both then bring its top-left corner into view.
  void ZoomIn(const TRect& rect) override;
  void ZoomOut(const TRect& rect) override;
  // The zoom steps that the present pages allow, with the standard zooms that are not steps, ascending.
  std::vector<double> GetZoomSteps() override;

  // Point transforms between page coordinates (unrotated, zoom 100) and a page panel's pixels.
  TPoint GetTransformedPoint(TPoint point, int connectedPage) override;
  TRect GetOriginalRect(const TRect& transformedRect, int pageNum);

  int GetBorderWidth() const noexcept { return FPageManager->GetBorderWidth(); }
  void SetBorderWidth(int value) { FPageManager->SetBorderWidth(value); }
  TkwViewerMode GetViewerMode() const noexcept { return FViewerMode; }
  void SetViewerMode(TkwViewerMode value) noexcept { FViewerMode = value; }
  TkwViewerMouseActivity GetMouseActivity() const noexcept { return FMouseActivity; }
  TkwPageManager& GetPageManager() noexcept { return *FPageManager; }
  std::span<const std::unique_ptr<TkwvViewerPlugin>> GetPlugins() const noexcept { return FPlugins; }

  // Wheel turns over the viewer and its panels; mousePos in global coordinates. Always handled.
  bool DoMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos) override;
  void DoOnHScroll(TScrollCode code, int pos) override;
  // Each page panel's edge: a thin frame and a shadow below and to the right, in the gap between pages.
  void PaintViewport(QPainter& painter, const QRect& rect) override;
  void DoOnVScroll(TScrollCode code, int pos) override;
  void ProcessKeyInput(int& key, Qt::KeyboardModifiers shift) {}

  // IkwViewerPageHost
  TkwBaseDocument* GetPageDocument() override;
  std::span<const std::unique_ptr<TkwvViewerPlugin>> GetPagePlugins() override { return FPlugins; }
  void PageMouseDown(TkwViewerPage& sender, QMouseEvent& event) override;
  void PageMouseMove(TkwViewerPage& sender, QMouseEvent& event) override;
  void PageMouseUp(TkwViewerPage& sender, QMouseEvent& event) override;
  void PageKeyPress(TkwViewerPage& sender, QKeyEvent& event) override;
  // The viewer's keys: Page Up/Down and Space (Shift+Space up) scroll by a screen, the arrows by a line (left
  // and right turn the page while nothing is wider than the view), Home/End go to the first/last page, and
  // Ctrl with Plus, Minus or 0 zooms in, out or to actual size. Answers whether the key was one of them.
  bool ViewerKeyPress(int key, Qt::KeyboardModifiers shift);
  void PageKeyUp(TkwViewerPage& sender, QKeyEvent& event) override;
  bool PageMouseWheel(TkwViewerPage& sender, QWheelEvent& event) override;
  // Tells the user once per document, after the paint, that pages could not be read
  // (HandleApplicationException with ExkwPagesNotRead).
  void PageDrawFailed(TkwViewerPage& sender, const std::exception& error) override;

  // Scrolls as the scroll bars do (plug-ins hear of it, the page window follows) until control shows.
  void AutoScrollInView(QWidget* control) override;

  // Cursors of the hand mode: over a page, and while a page is held.
  static QCursor PageCursor() { return QCursor(Qt::OpenHandCursor); }
  static QCursor GrabCursor() { return QCursor(Qt::ClosedHandCursor); }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  friend class TkwPageManager;

  void DoPageChanged();
  void DoZoomChanged();
  void ReleaseDocument();
  void CreatePlugins();
  void ZoomInStep();
  void ZoomOutStep();
  // Zooms by a tenth per whole wheel notch, keeping the page point under the pointer where it is.
  void WheelZoom(int notches, QPoint mousePos);
  // Scrolls as the scroll bars do, so that plug-ins hear of it.
  void KeyScrollV(int position);
  void KeyScrollH(int position);

  const TkwBrevoFramework& FFramework;
  std::unique_ptr<TkwDocumentManager> FDocumentManager;
  std::unique_ptr<TkwBaseDocument> FOwnedDocument;
  TkwViewerPlugins FPlugins;
  std::unique_ptr<TkwPageManager> FPageManager;
  bool FActive = false;
  TkwViewerMode FViewerMode = TkwViewerMode::vmHand;
  TkwViewerMouseActivity FMouseActivity = TkwViewerMouseActivity::vmaButtonUp;
  QPoint FMouseOrigin;
  QPoint FMouseDest;
  Qt::KeyboardModifiers FPrevShift;
  Qt::MouseButtons FPrevButtons;
  // Wheel delta not yet worth a whole notch; high-resolution wheels send fractions of 120.
  int FWheelRemainder = 0;
  // The document's unreadable pages have been reported.
  bool FPageFailureReported = false;
  UnicodeString FFileName;  // of the last load; empty for a stream
};

}  // namespace kw
