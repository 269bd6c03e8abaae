#pragma once

// The annotation plug-in of the PDF viewer: one widget over each annotation of a page panel (links, pop-ups,
// form fields and replies excepted) that paints the annotation's normal appearance and lets the user move
// it, or resize it with Shift held; the new rectangle is written into the annotation. User-interface
// thread only.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "kwvViewerPlugin.h"

namespace kw {

class RecordedGraphics;
class TkwPDAnnot;
class TkwvPDFAnotViewerPlugin;
class TkwvPDFPage;

// A widget over one annotation, a child of the page panel that owns it. The annotation belongs to its model
// page, which outlives the panel's widgets: the plug-in frees the widgets it made when it goes.
class TkwvViewerAnnotWidget : public QWidget {
  Q_OBJECT

 public:
  TkwvViewerAnnotWidget(QWidget* owner, TkwPDAnnot* annot);
  ~TkwvViewerAnnotWidget() override;

  TkwPDAnnot* GetPageElement() const noexcept { return FAnnotObj; }
  const TRect& GetBoundingRect() const noexcept { return FRect; }
  // Panel pixels.
  void SetRect(const TRect& value);
  TkwBaseDocumentViewer* GetViewer() const noexcept { return FViewer; }
  void SetViewer(TkwBaseDocumentViewer* value) noexcept { FViewer = value; }
  TkwvPDFPage* GetPage() const noexcept { return FPage; }
  void SetPage(TkwvPDFPage* value) noexcept { FPage = value; }
  TkwvPDFAnotViewerPlugin* GetPlugin() const noexcept { return FPlugin.data(); }
  void SetPlugin(TkwvPDFAnotViewerPlugin* value) noexcept { FPlugin = value; }
  // The appearance recorded on the first paint; null before it or without an appearance.
  const RecordedGraphics* GetRecording() const noexcept { return FRecording.get(); }
  bool IsHovered() const noexcept { return FHovered; }
  bool IsDragging() const noexcept { return FMouseDown; }
  // Highlight, underline, squiggly and strike-out stay where the text is.
  bool CanDrag();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Record();
  void EndDrag();
  // Writes the widget's bounds back to the annotation's rectangle in page points.
  void StoreBounds();

  TkwPDAnnot* FAnnotObj;
  QPoint FDeltaPoint;  // global cursor position of the last drag event
  std::unique_ptr<RecordedGraphics> FRecording;
  bool FRecorded = false;
  TRect FRect{};
  bool FMouseDown = false;
  bool FHovered = false;
  TkwBaseDocumentViewer* FViewer = nullptr;
  TkwvPDFPage* FPage = nullptr;
  QPointer<TkwvPDFAnotViewerPlugin> FPlugin;
};

// A file attachment's widget; opening the attachment is not built here.
class TkwvFileAttachmentAnnotWidget : public TkwvViewerAnnotWidget {
  Q_OBJECT

 public:
  using TkwvViewerAnnotWidget::TkwvViewerAnnotWidget;
};

class TkwvPDFAnotViewerPlugin : public TkwvViewerPlugin {
  Q_OBJECT

 public:
  TkwvPDFAnotViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer);
  // Frees the widgets still alive; those freed with their panels are only forgotten.
  ~TkwvPDFAnotViewerPlugin() override;

  // The live widgets in creation order.
  std::vector<TkwvViewerAnnotWidget*> GetControls() const;
  // The widget of an annotation; null when it has none (or its panel is gone).
  TkwvViewerAnnotWidget* GetWidget(const TkwPDAnnot* annot) const;
  // Builds the widgets of a page panel's annotations that have none yet.
  void BuildWidgets(TkwBaseViewerPage& panel);
  // Places every widget over its annotation again.
  void PlaceWidgets();

 protected:
  void WndProc(TkwViewerMessage& message) override;

 private:
  // Drops the entries of widgets freed with their panels.
  void Forget();

  std::vector<QPointer<TkwvViewerAnnotWidget>> FControls;
  std::map<const TkwPDAnnot*, QPointer<TkwvViewerAnnotWidget>> FAnnotsMap;
};

}  // namespace kw
