#pragma once

// TkwViewerPage: the panel that shows one document page in the fixed-layout viewer, painting through an
// offscreen image of the whole panel that it keeps until its bounds or rotation change; and
// TkwViewerPageList, the owned, ordered panels of the page window.

#include <QImage>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "Bitmap.h"
#include "kwvBaseDocumentViewer.h"
#include "kwvViewerPlugin.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace kw {

class TkwBasePage;
class TkwViewerPage;

// What a page panel needs of the viewer that holds it: the document, the plug-ins to notify, and the
// handlers its input goes to (in panel coordinates). The viewer outlives its panels.
class IkwViewerPageHost {
 public:
  // Null while no document is loaded.
  virtual TkwBaseDocument* GetPageDocument() = 0;
  virtual std::span<const std::unique_ptr<TkwvViewerPlugin>> GetPagePlugins() = 0;
  virtual void PageMouseDown(TkwViewerPage& sender, QMouseEvent& event) {}
  virtual void PageMouseMove(TkwViewerPage& sender, QMouseEvent& event) {}
  virtual void PageMouseUp(TkwViewerPage& sender, QMouseEvent& event) {}
  virtual void PageKeyPress(TkwViewerPage& sender, QKeyEvent& event) {}
  virtual void PageKeyUp(TkwViewerPage& sender, QKeyEvent& event) {}
  // Answers whether the turn was handled; unhandled turns go on to the panel's parent.
  virtual bool PageMouseWheel(TkwViewerPage& sender, QWheelEvent& event) { return false; }
  // The page raised error while drawing; the panel stays white.
  virtual void PageDrawFailed(TkwViewerPage& sender, const std::exception& error) {}

 protected:
  ~IkwViewerPageHost() = default;
};

// How far around a panel its parent paints the page's edge.
inline constexpr int kPageEdgeMargin = 4;
// Pages draw at this resolution whatever the zoom; the panel size carries the zoom.
inline constexpr int kPageDrawResolution = 72;
// Largest panel, in pixels, whose image is kept (256 MiB). Larger panels render each exposed rectangle
// afresh, which a zoom near the 32767-pixel side limit needs.
inline constexpr std::int64_t kMaxCachedPanelPixels = std::int64_t{64} << 20;

class TkwViewerPage : public TkwBaseViewerPage {
  Q_OBJECT

 public:
  // A panel of page `connectedPage`, white until painted, a child of `parent` (the viewer's viewport).
  // Posts the panel-created message to the host's plug-ins.
  TkwViewerPage(IkwViewerPageHost& viewer, int connectedPage, QWidget* parent);
  ~TkwViewerPage() override;

  // The document's page; null without a document or when the page is not a drawable page.
  TkwBasePage* GetPage() const;
  // Moves and sizes the panel; a change tells the plug-ins first and makes the page render again.
  void SetBounds(int left, int top, int width, int height);
  TkwRotationAngle GetRotationAngle() const noexcept { return FRotationAngle; }
  void SetRotationAngle(TkwRotationAngle value);
  // Paints the page now.
  void Draw();
  // True when the next paint renders the page instead of copying the kept image.
  bool GetRedraw() const noexcept { return FRedraw; }
  bool IsImageCached() const noexcept { return !FImage.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Tab reaches keyPressEvent instead of moving the focus.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void PaintPage(QPainter& painter, const QRect& rect);
  void DropImage() noexcept;

  IkwViewerPageHost& FViewer;
  std::unique_ptr<Bitmap> FBitmap;  // the kept rendering; FImage shares its pixels
  QImage FImage;
  bool FRedraw = true;
  TkwRotationAngle FRotationAngle = TkwRotationAngle::ra0;
};

// The panels of the page window, in page order, owned. Changed is set by whoever synchronises the list.
class TkwViewerPageList {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  TkwViewerPage* GetItem(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
  bool GetChanged() const noexcept { return FChanged; }
  void SetChanged(bool value) noexcept { FChanged = value; }
  void Clear() noexcept { FItems.clear(); }

  // Keeps panels for pages first..last only: frees the others and makes the missing ones through
  // `create`, keeping page order. An empty window frees every panel. Sets Changed.
  template <typename TCreate>
  void Synchronize(int first, int last, TCreate&& create);

 private:
  std::vector<std::unique_ptr<TkwViewerPage>> FItems;
  bool FChanged = false;
};

template <typename TCreate>
void TkwViewerPageList::Synchronize(int first, int last, TCreate&& create) {
  std::erase_if(FItems, [&](const std::unique_ptr<TkwViewerPage>& page) {
    return page->GetConnectedPage() < first || page->GetConnectedPage() > last;
  });
  if (FItems.empty()) {
    for (int page = first; page <= last; ++page) FItems.push_back(create(page));
  } else {
    std::vector<std::unique_ptr<TkwViewerPage>> front;
    for (int page = first; page < FItems.front()->GetConnectedPage(); ++page) front.push_back(create(page));
    FItems.insert(FItems.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    for (int page = FItems.back()->GetConnectedPage() + 1; page <= last; ++page) FItems.push_back(create(page));
  }
  FChanged = true;
}

}  // namespace kw
