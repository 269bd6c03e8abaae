#pragma once

// The annotation plug-in of the PDF viewer: one widget over each annotation of a page panel (links, pop-ups,
// form fields, replies and hidden ones excepted) that paints the annotation's normal appearance and lets the user move
// it, or resize it with Shift held; the new rectangle is written into the annotation. A click opens the
// annotation's note window, a double click saves (and may open) a file attachment; where the viewer allows
// commenting, a widget's context menu replies to its annotation and a page panel's adds a note. Every
// change is announced to the viewer's plug-ins. User-interface thread only.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "kwvPDFAnnotPrompts.h"
#include "kwvPDFPopupWindow.h"
#include "kwvViewerPlugin.h"

class QAction;
class QContextMenuEvent;
class QMenu;

namespace kw {

class RecordedGraphics;
class TkwPDAnnot;
class TkwvPDFAnotViewerPlugin;
class TkwvPDFPage;

// Shows actions as a context menu at a global position, in the larger menu font of the comment menus, and
// returns when it closes.
void ExecCommentMenu(QWidget& owner, const QList<QAction*>& actions, QPoint globalPos);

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
  // Where the viewer allows commenting, the widget's context menu offers "Reply".
  void SetViewer(TkwBaseDocumentViewer* value);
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
  // The note window, made on the first ShowPopup; null before.
  TkwPopupWindow* GetPopup() const noexcept { return FPopup.data(); }
  // Opens the note window below the widget and hides the note window shown before.
  virtual void ShowPopup();
  // Asks for the text of a reply and inserts it into the page as a reply to the annotation; a cancelled
  // question inserts nothing.
  void Reply();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // A press and release that neither moved nor resized the widget.
  virtual void MouseClick();
  void EndDrag();

 private:
  void Record();
  // Writes the widget's bounds back to the annotation's rectangle in page points.
  void StoreBounds();

  TkwPDAnnot* FAnnotObj;
  QPoint FDeltaPoint;  // global cursor position of the last drag event
  std::unique_ptr<RecordedGraphics> FRecording;
  bool FRecorded = false;
  TRect FRect{};
  bool FMouseDown = false;
  bool FMoved = false;  // the drag under way moved or resized the widget
  bool FHovered = false;
  TkwBaseDocumentViewer* FViewer = nullptr;
  TkwvPDFPage* FPage = nullptr;
  QPointer<TkwvPDFAnotViewerPlugin> FPlugin;
  QPointer<TkwPopupWindow> FPopup;
  QAction* FReplyAction = nullptr;
};

// A file attachment's widget: a double click saves the attached file where the user chooses and, after
// asking, opens it unless it could run code.
class TkwvFileAttachmentAnnotWidget : public TkwvViewerAnnotWidget {
  Q_OBJECT

 public:
  using TkwvViewerAnnotWidget::TkwvViewerAnnotWidget;

  // Asks for the path and every confirmation through the plug-in's prompts and saves with
  // SaveAttachmentFile; a failure is told through the prompts' warning.
  void OpenAttachment();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TkwvPDFAnotViewerPlugin : public TkwvViewerPlugin {
  Q_OBJECT

 public:
  TkwvPDFAnotViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer);
  // Frees the widgets still alive (those freed with their panels are only forgotten) and the note menu.
  ~TkwvPDFAnotViewerPlugin() override;

  // The live widgets in creation order.
  std::vector<TkwvViewerAnnotWidget*> GetControls() const;
  // The widget of an annotation; null when it has none (or its panel is gone).
  TkwvViewerAnnotWidget* GetWidget(const TkwPDAnnot* annot) const;
  // Builds the widgets of a page panel's annotations that have none yet.
  void BuildWidgets(TkwBaseViewerPage& panel);
  // Places every widget over its annotation again.
  void PlaceWidgets();
  // Adds a note at a point of a page panel (its pixels) and builds its widget.
  void AddNote(TkwBaseViewerPage& panel, QPoint at);
  // Tells the viewer's plug-ins (this one included) that annotations changed, unless such a notice is
  // being handled.
  void AnnounceChange();
  bool GetLockMessageProcessing() const noexcept { return FLockMessageProcessing; }
  TkwAnnotPrompts& GetPrompts() noexcept { return FPrompts; }
  // The panel that holds the "Add a note" menu; null before the first panel is built or once it is gone.
  TkwBaseViewerPage* GetNoteMenuPanel() const noexcept { return FNoteMenuPanel.data(); }

 protected:
  void WndProc(TkwViewerMessage& message) override;

 private:
  // Drops the entries of widgets freed with their panels.
  void Forget();
  void AddNoteMenu(TkwBaseViewerPage& panel);

  std::vector<QPointer<TkwvViewerAnnotWidget>> FControls;
  bool FLockMessageProcessing = false;
  std::map<const TkwPDAnnot*, QPointer<TkwvViewerAnnotWidget>> FAnnotsMap;
  // The panel given the "Add a note" menu; a panel built after it went gets the menu.
  QPointer<TkwBaseViewerPage> FNoteMenuPanel;
  QPointer<QMenu> FNoteMenu;
  TkwAnnotPrompts FPrompts = TkwAnnotPrompts::Dialogs();
};

}  // namespace kw
