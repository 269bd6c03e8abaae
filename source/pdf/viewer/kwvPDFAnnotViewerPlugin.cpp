#include "kwvPDFAnnotViewerPlugin.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "Bitmap.h"
#include "Canvas.h"
#include "Matrix.h"
#include "RasterCanvas.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDAnnot.h"
#include "kwvPDFDocument.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"

namespace kw {

namespace {

constexpr double kHighlightAlpha = 100.0 / 255.0;
// A resize keeps a side only when it is larger than this, in pixels.
constexpr int kMinResizeSide = 20;

// Half to even, as the rectangle's sides are rounded everywhere.
double RoundEven(double value) noexcept { return std::nearbyint(value); }

bool IsTextMarkup(TkwPDAnnotType type) noexcept {
  return type == TkwPDAnnotType::annotHighlight || type == TkwPDAnnotType::annotUnderline ||
         type == TkwPDAnnotType::annotSquiggly || type == TkwPDAnnotType::annotStrikeOut;
}

TRect Normalised(const TRect& r) noexcept {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

int PanelPage(const QWidget& widget) {
  const auto* panel = qobject_cast<const TkwBaseViewerPage*>(widget.parentWidget());
  return panel != nullptr ? panel->GetConnectedPage() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwvViewerAnnotWidget

TkwvViewerAnnotWidget::TkwvViewerAnnotWidget(QWidget* owner, TkwPDAnnot* annot) : QWidget(owner), FAnnotObj(annot) {
  setCursor(Qt::PointingHandCursor);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

TkwvViewerAnnotWidget::~TkwvViewerAnnotWidget() = default;

void TkwvViewerAnnotWidget::SetRect(const TRect& value) {
  setGeometry(value.Left, value.Top, value.Right - value.Left, value.Bottom - value.Top);
  FRect = value;
}

bool TkwvViewerAnnotWidget::CanDrag() { return FAnnotObj != nullptr && !IsTextMarkup(FAnnotObj->GetAnnotType()); }

// The normal appearance at screen resolution, recorded once.
void TkwvViewerAnnotWidget::Record() {
  if (FAnnotObj == nullptr || FAnnotObj->GetNormalAP() == nullptr) return;
  MemoryStream stream;
  {
    TkwPDImageDevice device(&stream, true, false, true);
    device.SetTransparantBackground(true);
    FAnnotObj->Display(device, kViewerScreenPixelsPerInch, kViewerScreenPixelsPerInch);
  }
  if (stream.GetSize() == 0) return;
  auto recording = std::make_unique<RecordedGraphics>();
  recording->LoadFromBytes(stream.GetBytes());
  FRecording = std::move(recording);
}

void TkwvViewerAnnotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!FRecorded) {
    FRecorded = true;
    try {
      Record();
    } catch (const std::exception&) {
      // An appearance that cannot be drawn leaves the widget clear; nothing may leave a Qt handler.
      FRecording.reset();
    }
  }
  const int w = width();
  const int h = height();
  if (FRecording != nullptr && !FRecording->IsEmpty() && w > 1 && h > 1) {
    const TRectF& bounds = FRecording->GetBounds();
    if (bounds.Width() > 0 && bounds.Height() > 0) {
      try {
        Bitmap bitmap(w, h, PixelFormat::PArgb32);
        std::memset(bitmap.GetBits(), 0, static_cast<std::size_t>(bitmap.GetStride()) * static_cast<std::size_t>(h));
        {
          Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
          const double sx = w / bounds.Width();
          const double sy = h / bounds.Height();
          FRecording->Replay(canvas, Matrix(sx, 0, 0, sy, -bounds.Left * sx, -bounds.Top * sy));
        }
        const QImage image(bitmap.GetBits(), w, h, bitmap.GetStride(), QImage::Format_ARGB32_Premultiplied);
        painter.setOpacity(FAnnotObj->GetAnnotType() == TkwPDAnnotType::annotHighlight ? kHighlightAlpha : 1.0);
        painter.drawImage(0, 0, image);
        painter.setOpacity(1.0);
      } catch (const std::exception&) {
        // Leaves the widget clear.
      }
    }
  }
  if (FHovered) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TkwvViewerAnnotWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  FHovered = true;
  update();
}

void TkwvViewerAnnotWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (FMouseDown) EndDrag();
  FHovered = false;
  update();
}

void TkwvViewerAnnotWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !CanDrag()) {
    event->ignore();
    return;
  }
  FMouseDown = true;
  FDeltaPoint = event->globalPosition().toPoint();
  event->accept();
}

void TkwvViewerAnnotWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!FMouseDown) {
    event->ignore();
    return;
  }
  if (event->modifiers().testFlag(Qt::ShiftModifier)) {
    setCursor(Qt::SizeFDiagCursor);
    const QPoint p = event->position().toPoint();
    resize(p.x() > kMinResizeSide ? p.x() : width(), p.y() > kMinResizeSide ? p.y() : height());
  } else {
    setCursor(Qt::SizeAllCursor);
    const QPoint global = event->globalPosition().toPoint();
    move(pos() + (global - FDeltaPoint));
    FDeltaPoint = global;
  }
  event->accept();
}

void TkwvViewerAnnotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!FMouseDown) {
    event->ignore();
    return;
  }
  try {
    StoreBounds();
  } catch (const std::exception&) {
    // The widget stays where it was dropped; the annotation keeps its rectangle.
  }
  EndDrag();
  event->accept();
}

void TkwvViewerAnnotWidget::EndDrag() {
  FMouseDown = false;
  setCursor(Qt::PointingHandCursor);
}

void TkwvViewerAnnotWidget::StoreBounds() {
  const QRect g = geometry();
  FRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  auto* viewer = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer);
  if (viewer == nullptr || FAnnotObj == nullptr) return;
  const TRect original = Normalised(viewer->GetOriginalRect(FRect, PanelPage(*this)));
  const auto toPoints = [](int pixels) { return RoundEven(pixels * 72.0 / kViewerScreenPixelsPerInch); };
  FAnnotObj->SetRect(toPoints(original.Left), toPoints(original.Top), toPoints(original.Right),
                     toPoints(original.Bottom));
}

// ---------------------------------------------------------------------------------------------------------
// TkwvPDFAnotViewerPlugin

TkwvPDFAnotViewerPlugin::TkwvPDFAnotViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer)
    : TkwvViewerPlugin(document, viewer) {
  if (dynamic_cast<TkwvPDFDocument*>(document) != nullptr) AllocateHandle();
}

TkwvPDFAnotViewerPlugin::~TkwvPDFAnotViewerPlugin() {
  // Widgets point into the document's pages, which may go before the panels do.
  for (QPointer<TkwvViewerAnnotWidget>& widget : FControls) delete widget.data();
}

std::vector<TkwvViewerAnnotWidget*> TkwvPDFAnotViewerPlugin::GetControls() const {
  std::vector<TkwvViewerAnnotWidget*> out;
  for (const QPointer<TkwvViewerAnnotWidget>& widget : FControls)
    if (widget != nullptr) out.push_back(widget.data());
  return out;
}

TkwvViewerAnnotWidget* TkwvPDFAnotViewerPlugin::GetWidget(const TkwPDAnnot* annot) const {
  const auto found = FAnnotsMap.find(annot);
  return found != FAnnotsMap.end() ? found->second.data() : nullptr;
}

void TkwvPDFAnotViewerPlugin::Forget() {
  std::erase_if(FControls, [](const QPointer<TkwvViewerAnnotWidget>& widget) { return widget == nullptr; });
  std::erase_if(FAnnotsMap, [](const auto& entry) { return entry.second == nullptr; });
}

void TkwvPDFAnotViewerPlugin::BuildWidgets(TkwBaseViewerPage& panel) {
  Forget();
  auto* document = dynamic_cast<TkwvPDFDocument*>(FDocument);
  if (document == nullptr) return;
  const int pageNumber = panel.GetConnectedPage();
  auto* page = dynamic_cast<TkwvPDFPage*>(document->GetPage(pageNumber));
  TkwPDPage* modelPage = page != nullptr ? page->GetPDFPage() : nullptr;
  if (modelPage == nullptr) return;
  std::vector<TkwPDAnnotPtr>* annots = modelPage->GetAnnots();
  if (annots == nullptr) return;
  for (const TkwPDAnnotPtr& owned : *annots) {
    TkwPDAnnot* annot = owned.get();
    if (annot == nullptr || GetWidget(annot) != nullptr) continue;
    try {
      const TkwPDAnnotType type = annot->GetAnnotType();
      if (type == TkwPDAnnotType::annotLink || type == TkwPDAnnotType::annotPopup ||
          type == TkwPDAnnotType::annotWidget)
        continue;
      if (!annot->IsValid() || annot->IsReply()) continue;
      const TRect bounds = GetTransferedRect(annot->GetBounds(), pageNumber);
      TkwvViewerAnnotWidget* widget = type == TkwPDAnnotType::annotFileAttachment
                                          ? new TkwvFileAttachmentAnnotWidget(&panel, annot)
                                          : new TkwvViewerAnnotWidget(&panel, annot);
      widget->SetRect(bounds);
      widget->SetViewer(FViewer);
      widget->SetPlugin(this);
      widget->SetPage(page);
      widget->show();
      FControls.emplace_back(widget);
      FAnnotsMap[annot] = widget;
    } catch (const std::exception&) {
      // A malformed annotation gets no widget.
    }
  }
}

void TkwvPDFAnotViewerPlugin::PlaceWidgets() {
  Forget();
  for (QPointer<TkwvViewerAnnotWidget>& widget : FControls) {
    if (widget->IsDragging()) continue;
    try {
      widget->SetRect(GetTransferedRect(widget->GetPageElement()->GetBounds(), PanelPage(*widget)));
    } catch (const std::exception&) {
      continue;
    }
    widget->update();
  }
}

void TkwvPDFAnotViewerPlugin::WndProc(TkwViewerMessage& message) {
  switch (message.GetMsg()) {
    case kPluginMsgLayoutChanged:
    case kPluginMsgVScrolled:
    // A turn of the pages lays the panels out again without a layout notice; their new bounds tell.
    case kPluginMsgBoundsChanging:
      PlaceWidgets();
      break;
    case kPluginMsgPageCreated:
      if (auto* panel = qobject_cast<TkwBaseViewerPage*>(message.GetWParam())) BuildWidgets(*panel);
      break;
    default:
      break;
  }
}

}  // namespace kw
