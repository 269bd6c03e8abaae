#pragma once

// Actions that drive a TkwDocumentViewer from tool buttons and edit boxes: loading a file, paging, zooming,
// rotating, and two edit-box actions for typing a page number or a zoom percent. An action bound to a viewer
// (DocumentViewer) acts on that one; an unbound action acts on the viewer that the target search finds.
// Neither the viewer nor the edit box is owned; both may be destroyed first, and the action forgets them.
// User-interface thread only.

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "TargetAction.h"
#include "kwvDocumentViewer.h"

class QFileDialog;
class QKeyEvent;

namespace kw {

class TkwDocumentViewerBasicAction : public TargetAction {
  Q_OBJECT

 public:
  explicit TkwDocumentViewerBasicAction(QObject* parent = nullptr);

  bool HandlesTarget(QObject* target) override;
  void UpdateTarget(QObject* target) override;

  TkwDocumentViewer* GetDocumentViewer() const noexcept { return FDocumentViewer.data(); }
  virtual void SetDocumentViewer(TkwDocumentViewer* value);

 protected:
  QObject* FindTarget() override;
  // The target as a viewer control; raises EInvalidCast for anything else.
  TkwDocumentViewer& GetTargetViewer(QObject* target) const;
  // Called by UpdateTarget with a viewer that holds a document; sets the enabled state (disabled unless
  // replaced).
  virtual void UpdateLoaded(TkwDocumentViewer& viewer) { setEnabled(false); }

 private:
  QPointer<TkwDocumentViewer> FDocumentViewer;
};

// An action that owns a file dialog.
class TkwDocumentViewerFileAction : public TargetAction {
  Q_OBJECT

 public:
  explicit TkwDocumentViewerFileAction(QObject* parent = nullptr);
  ~TkwDocumentViewerFileAction() override;

  bool HandlesTarget(QObject* target) override;
  void UpdateTarget(QObject* target) override;

  TkwDocumentViewer* GetDocumentViewer() const noexcept { return FDocumentViewer.data(); }
  void SetDocumentViewer(TkwDocumentViewer* value) { FDocumentViewer = value; }
  QFileDialog& GetDialog() const noexcept { return *FDialog; }

 protected:
  QObject* FindTarget() override;
  TkwDocumentViewer& GetTargetViewer(QObject* target) const;

 private:
  QPointer<TkwDocumentViewer> FDocumentViewer;
  std::unique_ptr<QFileDialog> FDialog;
};

class TkwDocumentViewerLoadDocument : public TkwDocumentViewerFileAction {
  Q_OBJECT

 public:
  explicit TkwDocumentViewerLoadDocument(QObject* parent = nullptr);
  // Runs the open dialog with the registry's filter and loads the chosen file.
  void ExecuteTarget(QObject* target) override;
};

// The registry's dialog filter ("Text|*.a;*.b|...") in the form of QFileDialog's name filters.
QStringList DialogFilterToNameFilters(const UnicodeString& filter);

#define KW_VIEWER_ACTION(Name)                                  \
  class Name : public TkwDocumentViewerBasicAction {            \
   public:                                                      \
    using TkwDocumentViewerBasicAction::TkwDocumentViewerBasicAction; \
    void ExecuteTarget(QObject* target) override;               \
                                                                \
   protected:                                                   \
    void UpdateLoaded(TkwDocumentViewer& viewer) override;      \
  }

KW_VIEWER_ACTION(TkwDocumentViewerFirstPage);
KW_VIEWER_ACTION(TkwDocumentViewerPreviousPage);
KW_VIEWER_ACTION(TkwDocumentViewerNextPage);
KW_VIEWER_ACTION(TkwDocumentViewerLastPage);
KW_VIEWER_ACTION(TkwDocumentViewerZoomOut);
KW_VIEWER_ACTION(TkwDocumentViewerZoomIn);
KW_VIEWER_ACTION(TkwDocumentViewerRotateClockwise);

#undef KW_VIEWER_ACTION

// Switches the viewer to one zoom mode and shows a tick while the zoom equals that mode's percent.
class TkwDocumentViewerStdZoomAction : public TkwDocumentViewerBasicAction {
  Q_OBJECT

 public:
  // With a parent, GroupIndex becomes one more than the largest among the parent's actions of the same
  // category, so a new zoom action starts a group of its own.
  explicit TkwDocumentViewerStdZoomAction(QObject* parent = nullptr);
  void ExecuteTarget(QObject* target) override;
  virtual TkwZoomMode GetZoomType() const = 0;

 protected:
  void UpdateLoaded(TkwDocumentViewer& viewer) override;
};

#define KW_ZOOM_ACTION(Name, Mode)                                                          \
  class Name : public TkwDocumentViewerStdZoomAction {                                      \
   public:                                                                                  \
    using TkwDocumentViewerStdZoomAction::TkwDocumentViewerStdZoomAction;                   \
    TkwZoomMode GetZoomType() const override { return TkwZoomMode::Mode; }                  \
  }

KW_ZOOM_ACTION(TkwDocumentViewerActualSize, zmActualSize);
KW_ZOOM_ACTION(TkwDocumentViewerFitPage, zmFitPage);
KW_ZOOM_ACTION(TkwDocumentViewerFitWidth, zmFitWidth);

#undef KW_ZOOM_ACTION

// Base of the two edit-box actions: keeps the edit box enabled with the action and lets only digits,
// Enter, Backspace and the box's select-all, copy, undo and redo shortcuts through; Enter hands the number
// to EnterNumber. The action takes over the viewer's
// event that refreshes the box, calls the handler it replaced after its own, and gives that handler back
// when it lets go of the viewer (another viewer, none, or the action's end).
class TkwDocumentViewerEditAction : public TkwDocumentViewerBasicAction {
  Q_OBJECT

 public:
  explicit TkwDocumentViewerEditAction(QObject* parent = nullptr);
  ~TkwDocumentViewerEditAction() override;

  QLineEdit* GetEditControl() const noexcept { return FEditControl.data(); }
  void SetEditControl(QLineEdit* value);
  void SetDocumentViewer(TkwDocumentViewer* value) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Raises EConvertError when the text is not a number.
  virtual void EnterNumber(TkwDocumentViewer& viewer, int number) = 0;
  virtual void Refresh() {}
  virtual bool RefreshesOnFocus() const { return false; }
  virtual void TakeOverViewer(TkwDocumentViewer& viewer) = 0;
  virtual void GiveBackViewer(TkwDocumentViewer& viewer) = 0;
  void UpdateLoaded(TkwDocumentViewer& viewer) override;

 private:
  bool KeyPress(QKeyEvent& event);

  QPointer<QLineEdit> FEditControl;
};

class TkwDocumentViewerGoToPage : public TkwDocumentViewerEditAction {
  Q_OBJECT

 public:
  using TkwDocumentViewerEditAction::TkwDocumentViewerEditAction;
  ~TkwDocumentViewerGoToPage() override;

 protected:
  void EnterNumber(TkwDocumentViewer& viewer, int number) override;
  // With the focus the box shows the page number alone, without it "page / count".
  void Refresh() override;
  bool RefreshesOnFocus() const override { return true; }
  void TakeOverViewer(TkwDocumentViewer& viewer) override;
  void GiveBackViewer(TkwDocumentViewer& viewer) override;

 private:
  TkwPageChangedEvent FOldPageChanged;
};

// The zoom box: a number within the viewer's zoom list (its first to its last step, which may stop short of
// the table's last where the pages would grow too large) zooms to it; one beyond it is refused, the box
// showing the zoom again.
class TkwDocumentViewerZoomTo : public TkwDocumentViewerEditAction {
  Q_OBJECT

 public:
  using TkwDocumentViewerEditAction::TkwDocumentViewerEditAction;
  ~TkwDocumentViewerZoomTo() override;

 protected:
  void EnterNumber(TkwDocumentViewer& viewer, int number) override;
  void TakeOverViewer(TkwDocumentViewer& viewer) override;
  void GiveBackViewer(TkwDocumentViewer& viewer) override;

 private:
  TkwZoomChangedEvent FOldZoomChanged;
};

}  // namespace kw
