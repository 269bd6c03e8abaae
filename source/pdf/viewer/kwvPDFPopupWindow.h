#pragma once

// The note window of an annotation widget: a small frame over the page panel with the annotation's author
// and date in a yellow title bar and its contents in an editable text area. Typing writes the contents into
// the annotation and announces the change through the plug-in. The window can be dragged by its frame,
// title bar and labels, or resized with Shift held. User-interface thread only.

#include <QFrame>
#include <QPoint>
#include <QPointer>

class QLabel;
class QMouseEvent;
class QTextEdit;
class QToolButton;

namespace kw {

class TkwvPDFAnotViewerPlugin;
class TkwvViewerAnnotWidget;

// One step of a drag with the mouse: with Shift the cursor's position in target becomes its width and
// height (each only when larger than 20 pixels), else target moves by the cursor's movement since `last`,
// which then takes the cursor's global position.
void DragOrResize(QWidget& target, const QMouseEvent& event, QPoint& last);

// Parented to the page panel and owned by the annotation widget that opened it (which frees it); the
// widget's annotation outlives both.
class TkwPopupWindow : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 210;
  static constexpr int kHeight = 120;
  static constexpr int kTitleBarHeight = 40;

  // Hidden until Show.
  TkwPopupWindow(TkwvViewerAnnotWidget& owner, QWidget* panel);
  ~TkwPopupWindow() override;

  TkwvPDFAnotViewerPlugin* GetPlugin() const noexcept { return FPlugin.data(); }
  void SetPlugin(TkwvPDFAnotViewerPlugin* value) noexcept { FPlugin = value; }
  TkwvViewerAnnotWidget* GetOwnerWidget() const noexcept { return FOwner.data(); }

  // Shows the annotation's author (its title when it has none), date and contents, and takes the focus.
  void Show();
  void Hide();
  void DoHidePopup() { Hide(); }
  // After an announced change: takes the annotation's contents again, unless this window made the change.
  void Refresh();

  QString GetAuthorText() const;
  QString GetDateText() const;
  QTextEdit& GetNotes() const noexcept { return *FNotes; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildTitleBar();
  // Writes the typed text into the annotation.
  void NotesChanged();
  // Replaces the shown text without writing it back.
  void SetNotesText(const QString& text);
  bool DragEvent(QEvent& event);

  bool FLockContentChange = false;
  QToolButton* FCloseButton = nullptr;
  bool FMouseDown = false;
  QPoint FDeltaPoint;  // global cursor position of the last drag event
  QLabel* FTitle = nullptr;
  QLabel* FDate = nullptr;
  QFrame* FLine = nullptr;
  QWidget* FTitleBar = nullptr;
  QWidget* FTitleBarDetails = nullptr;
  QWidget* FInnerPanel = nullptr;
  QTextEdit* FNotes = nullptr;
  QPointer<TkwvPDFAnotViewerPlugin> FPlugin;
  QPointer<TkwvViewerAnnotWidget> FOwner;
};

// The note window shown last, of any widget; null when none is or it is gone.
TkwPopupWindow* GetCurrentPopupWindow();
void SetCurrentPopupWindow(TkwPopupWindow* value);

}  // namespace kw
