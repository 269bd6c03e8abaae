#include "kwvViewerPage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstring>
#include <exception>
#include <vector>

#include "Canvas.h"
#include "DrawingDevice.h"
#include "Matrix.h"
#include "RasterCanvas.h"
#include "kwvClasses.h"

namespace kw {

namespace {

// Draws into a bitmap that holds only part of the page: every coordinate is shifted by the part's origin,
// so the page draws as if onto the whole panel.
class TOffsetCanvasBackend : public CanvasBackend {
 public:
  TOffsetCanvasBackend(Bitmap& target, TPoint origin) : FInner(target), FOrigin(origin) {}

  void Line(TPoint from, TPoint to, const CanvasPen& pen) override { FInner.Line(Shift(from), Shift(to), pen); }
  void Polyline(std::span<const TPoint> points, const CanvasPen& pen) override {
    FInner.Polyline(Shift(points), pen);
  }
  void FillRect(const TRect& rect, const CanvasBrush& brush) override { FInner.FillRect(Shift(rect), brush); }
  void FrameRect(const TRect& rect, const CanvasBrush& brush) override { FInner.FrameRect(Shift(rect), brush); }
  void Rectangle(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) override {
    FInner.Rectangle(Shift(rect), pen, brush);
  }
  void Ellipse(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) override {
    FInner.Ellipse(Shift(rect), pen, brush);
  }
  void Polygon(std::span<const TPoint> points, const CanvasPen& pen, const CanvasBrush& brush) override {
    FInner.Polygon(Shift(points), pen, brush);
  }
  void TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
               const CanvasBrush& brush) override {
    FInner.TextOut(Shift(at), text, font, face, brush);
  }
  void TextOutSpaced(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                     const CanvasBrush& brush, std::span<const int> advances) override {
    FInner.TextOutSpaced(Shift(at), text, font, face, brush, advances);
  }
  void StretchDraw(const TRect& rect, const Bitmap& image) override { FInner.StretchDraw(Shift(rect), image); }
  void WithDevice(const std::function<void(DrawingDevice&)>& draw) override {
    FInner.WithDevice([&](DrawingDevice& device) {
      // Pages that draw through a device (images, metafiles) land on the right part of the panel too.
      TransformedDevice shifted(device, Matrix(1, 0, 0, 1, -FOrigin.X, -FOrigin.Y));
      draw(shifted);
    });
  }
  void SetClipRect(const TRect* rect) override {
    if (rect == nullptr) {
      FInner.SetClipRect(nullptr);
      return;
    }
    const TRect shifted = Shift(*rect);
    FInner.SetClipRect(&shifted);
  }

 private:
  TPoint Shift(TPoint p) const noexcept { return {p.X - FOrigin.X, p.Y - FOrigin.Y}; }
  TRect Shift(const TRect& r) const noexcept {
    return {r.Left - FOrigin.X, r.Top - FOrigin.Y, r.Right - FOrigin.X, r.Bottom - FOrigin.Y};
  }
  std::vector<TPoint> Shift(std::span<const TPoint> points) const {
    std::vector<TPoint> out;
    out.reserve(points.size());
    for (TPoint p : points) out.push_back(Shift(p));
    return out;
  }

  RasterCanvasBackend FInner;
  TPoint FOrigin;
};

std::unique_ptr<Bitmap> MakeWhiteBitmap(int width, int height) {
  auto bitmap = std::make_unique<Bitmap>(width, height, PixelFormat::PArgb32);
  std::memset(bitmap->GetBits(), 0xFF, static_cast<std::size_t>(bitmap->GetStride()) * static_cast<std::size_t>(height));
  return bitmap;
}

QImage WrapBitmap(Bitmap& bitmap) {
  return QImage(bitmap.GetBits(), bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetStride(),
                QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TkwViewerPage::TkwViewerPage(IkwViewerPageHost& viewer, int connectedPage, QWidget* parent)
    : TkwBaseViewerPage(parent), FViewer(viewer) {
  SetConnectedPage(connectedPage);
  // The paint covers every pixel, so Qt need not erase first; scrolling then does not flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  PostToPlugins(FViewer.GetPagePlugins(), kPluginMsgPageCreated, this);
}

TkwViewerPage::~TkwViewerPage() { DropImage(); }

TkwBasePage* TkwViewerPage::GetPage() const {
  TkwBaseDocument* document = FViewer.GetPageDocument();
  if (document == nullptr) return nullptr;
  return dynamic_cast<TkwBasePage*>(document->GetPage(GetConnectedPage()));
}

void TkwViewerPage::SetBounds(int left, int top, int width, int height) {
  const QRect old = geometry();
  if (old == QRect(left, top, width, height)) return;
  FRedraw = true;
  PostToPlugins(FViewer.GetPagePlugins(), kPluginMsgBoundsChanging, this);
  setGeometry(left, top, width, height);
  // The parent paints the page's edge around the panel: both where it was and where it is now.
  if (QWidget* parent = parentWidget()) {
    parent->update(old.adjusted(-kPageEdgeMargin, -kPageEdgeMargin, kPageEdgeMargin, kPageEdgeMargin));
    parent->update(geometry().adjusted(-kPageEdgeMargin, -kPageEdgeMargin, kPageEdgeMargin, kPageEdgeMargin));
  }
}

void TkwViewerPage::SetRotationAngle(TkwRotationAngle value) {
  if (value == FRotationAngle) return;
  FRotationAngle = value;
  FRedraw = true;
  update();
}

void TkwViewerPage::Draw() { repaint(); }

void TkwViewerPage::DropImage() noexcept {
  FImage = QImage();
  FBitmap.reset();
}

void TkwViewerPage::paintEvent(QPaintEvent* event) {
  const auto plugins = FViewer.GetPagePlugins();
  PostToPlugins(plugins, kPluginMsgPaintBegin, this);
  QPainter painter(this);
  const QRect rect = event->rect();
  painter.fillRect(rect, Qt::white);
  try {
    PaintPage(painter, rect);
  } catch (const std::exception& error) {
    // A page that cannot draw stays white; the next paint tries again. Nothing may leave a Qt handler.
    DropImage();
    FRedraw = true;
    FViewer.PageDrawFailed(*this, error);
  }
  PostToPlugins(plugins, kPluginMsgPaintEnd, this);
}

void TkwViewerPage::PaintPage(QPainter& painter, const QRect& rect) {
  TkwBaseDocument* document = FViewer.GetPageDocument();
  if (document == nullptr || rect.isEmpty()) return;
  document->SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  TkwBasePage* page = GetPage();
  if (page == nullptr) return;
  const int angle = RotationDegrees(FRotationAngle);
  const int w = width();
  const int h = height();
  // A resize that did not come through SetBounds must not show an image of the old size.
  if (!FImage.isNull() && FImage.size() != size()) FRedraw = true;
  if (FRedraw) {
    DropImage();
    FRedraw = false;
    if (std::int64_t{w} * h <= kMaxCachedPanelPixels) {
      // The whole panel is rendered once, whatever part is exposed now, so later paints of any part copy
      // valid pixels.
      FBitmap = MakeWhiteBitmap(w, h);
      Canvas canvas(std::make_unique<RasterCanvasBackend>(*FBitmap));
      page->Draw(canvas, w, h, kPageDrawResolution, kPageDrawResolution, angle);
      FImage = WrapBitmap(*FBitmap);
    }
  }
  if (!FImage.isNull()) {
    painter.drawImage(rect.topLeft(), FImage, rect);
    return;
  }
  std::unique_ptr<Bitmap> part = MakeWhiteBitmap(rect.width(), rect.height());
  Canvas canvas(std::make_unique<TOffsetCanvasBackend>(*part, TPoint{rect.left(), rect.top()}));
  // The clip tells the page which part is wanted, so pages that can skip what lies outside it do.
  canvas.SetClipRect({rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
  page->Draw(canvas, w, h, kPageDrawResolution, kPageDrawResolution, angle);
  painter.drawImage(rect.topLeft(), WrapBitmap(*part));
}

void TkwViewerPage::mousePressEvent(QMouseEvent* event) {
  ForwardMouseEvent(FViewer.GetPagePlugins(), this, *event);
  TkwBaseViewerPage::mousePressEvent(event);
  FViewer.PageMouseDown(*this, *event);
  event->accept();
}

void TkwViewerPage::mouseMoveEvent(QMouseEvent* event) {
  ForwardMouseEvent(FViewer.GetPagePlugins(), this, *event);
  FViewer.PageMouseMove(*this, *event);
  event->accept();
}

void TkwViewerPage::mouseReleaseEvent(QMouseEvent* event) {
  FViewer.PageMouseUp(*this, *event);
  event->accept();
}

void TkwViewerPage::keyPressEvent(QKeyEvent* event) {
  ForwardKeyEvent(FViewer.GetPagePlugins(), this, *event);
  event->accept();
  // A paging key may free this panel: nothing of it is used afterwards.
  IkwViewerPageHost& viewer = FViewer;
  viewer.PageKeyPress(*this, *event);
}

void TkwViewerPage::keyReleaseEvent(QKeyEvent* event) {
  FViewer.PageKeyUp(*this, *event);
  ForwardKeyEvent(FViewer.GetPagePlugins(), this, *event);
  event->accept();
}

void TkwViewerPage::wheelEvent(QWheelEvent* event) {
  if (FViewer.PageMouseWheel(*this, *event))
    event->accept();
  else
    event->ignore();
}

}  // namespace kw
