#include "kwvDocumentViewerActions.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaObject>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ApplicationExceptions.h"
#include "Exceptions.h"
#include "Numbers.h"

namespace kw {

namespace {

bool HandlesViewer(QObject* target, const TkwDocumentViewer* bound) {
  auto* viewer = qobject_cast<TkwDocumentViewer*>(target);
  return viewer != nullptr && (bound == nullptr || viewer == bound);
}

TkwDocumentViewer& CastViewer(QObject* target) {
  auto* viewer = qobject_cast<TkwDocumentViewer*>(target);
  if (viewer == nullptr) throw EInvalidCast();
  return *viewer;
}

QString PatternList(const QString& patterns) {
  QStringList list = patterns.split(u';', Qt::SkipEmptyParts);
  for (QString& pattern : list) pattern = pattern.trimmed();
  list.removeAll(QString());
  return list.join(u' ');
}

}  // namespace

QStringList DialogFilterToNameFilters(const UnicodeString& filter) {
  const QStringList parts = QString::fromStdU16String(filter).split(u'|');
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = PatternList(parts[i + 1]);
    if (patterns.isEmpty()) continue;
    QString description = parts[i].trimmed();
    if (!description.isEmpty()) description += u' ';
    result.append(description + u'(' + patterns + u')');
  }
  return result;
}

// TkwDocumentViewerBasicAction

TkwDocumentViewerBasicAction::TkwDocumentViewerBasicAction(QObject* parent) : TargetAction(parent) {}

bool TkwDocumentViewerBasicAction::HandlesTarget(QObject* target) {
  return HandlesViewer(target, FDocumentViewer.data());
}

void TkwDocumentViewerBasicAction::SetDocumentViewer(TkwDocumentViewer* value) { FDocumentViewer = value; }

QObject* TkwDocumentViewerBasicAction::FindTarget() {
  if (FDocumentViewer) return FDocumentViewer.data();
  return TargetAction::FindTarget();
}

TkwDocumentViewer& TkwDocumentViewerBasicAction::GetTargetViewer(QObject* target) const { return CastViewer(target); }

// Each state is set once, to its final value: switching an action off and on again on every idle update
// would take the focus from an edit box bound to it while the user types.
void TkwDocumentViewerBasicAction::UpdateTarget(QObject* target) {
  TkwDocumentViewer& viewer = GetTargetViewer(target);
  if (viewer.GetIsLoaded())
    UpdateLoaded(viewer);
  else
    setEnabled(false);
}

// TkwDocumentViewerFileAction

TkwDocumentViewerFileAction::TkwDocumentViewerFileAction(QObject* parent)
    : TargetAction(parent), FDialog(std::make_unique<QFileDialog>()) {
  FDialog->setAcceptMode(QFileDialog::AcceptOpen);
  FDialog->setFileMode(QFileDialog::ExistingFile);
}

TkwDocumentViewerFileAction::~TkwDocumentViewerFileAction() = default;

bool TkwDocumentViewerFileAction::HandlesTarget(QObject* target) {
  return HandlesViewer(target, FDocumentViewer.data());
}

QObject* TkwDocumentViewerFileAction::FindTarget() {
  if (FDocumentViewer) return FDocumentViewer.data();
  return TargetAction::FindTarget();
}

TkwDocumentViewer& TkwDocumentViewerFileAction::GetTargetViewer(QObject* target) const { return CastViewer(target); }

void TkwDocumentViewerFileAction::UpdateTarget(QObject* target) {
  setEnabled(dynamic_cast<TkwDocumentViewerLoadDocument*>(this) != nullptr || GetTargetViewer(target).GetIsLoaded());
}

TkwDocumentViewerLoadDocument::TkwDocumentViewerLoadDocument(QObject* parent) : TkwDocumentViewerFileAction(parent) {
  GetDialog().setObjectName(QStringLiteral("LoadDialog"));
}

void TkwDocumentViewerLoadDocument::ExecuteTarget(QObject* target) {
  TkwDocumentViewer& viewer = GetTargetViewer(target);
  QFileDialog& dialog = GetDialog();
  dialog.setNameFilters(DialogFilterToNameFilters(viewer.GetFramework().GetOpenDialogFilterString()));
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (!files.isEmpty()) viewer.LoadFromFile(files.first().toStdU16String());
}

// Paging, zoom steps and rotation

void TkwDocumentViewerFirstPage::UpdateLoaded(TkwDocumentViewer& viewer) { setEnabled(viewer.GetPageNumber() > 1); }
void TkwDocumentViewerFirstPage::ExecuteTarget(QObject* target) { GetTargetViewer(target).FirstPage(); }

void TkwDocumentViewerPreviousPage::UpdateLoaded(TkwDocumentViewer& viewer) { setEnabled(viewer.GetPageNumber() > 1); }
void TkwDocumentViewerPreviousPage::ExecuteTarget(QObject* target) { GetTargetViewer(target).PreviousPage(); }

void TkwDocumentViewerNextPage::UpdateLoaded(TkwDocumentViewer& viewer) {
  setEnabled(viewer.GetPageNumber() < viewer.GetPageCount());
}
void TkwDocumentViewerNextPage::ExecuteTarget(QObject* target) { GetTargetViewer(target).NextPage(); }

void TkwDocumentViewerLastPage::UpdateLoaded(TkwDocumentViewer& viewer) {
  setEnabled(viewer.GetPageNumber() < viewer.GetPageCount());
}
void TkwDocumentViewerLastPage::ExecuteTarget(QObject* target) { GetTargetViewer(target).LastPage(); }

void TkwDocumentViewerZoomOut::UpdateLoaded(TkwDocumentViewer& viewer) {
  const std::vector<double> steps = viewer.GetZoomSteps();
  setEnabled(!steps.empty() && steps.front() < viewer.GetZoom()->GetPercent());
}
void TkwDocumentViewerZoomOut::ExecuteTarget(QObject* target) { GetTargetViewer(target).ZoomOut(1); }

void TkwDocumentViewerZoomIn::UpdateLoaded(TkwDocumentViewer& viewer) {
  const std::vector<double> steps = viewer.GetZoomSteps();
  setEnabled(!steps.empty() && steps.back() > viewer.GetZoomPercent());
}
void TkwDocumentViewerZoomIn::ExecuteTarget(QObject* target) { GetTargetViewer(target).ZoomIn(1); }

void TkwDocumentViewerRotateClockwise::UpdateLoaded(TkwDocumentViewer&) { setEnabled(true); }
void TkwDocumentViewerRotateClockwise::ExecuteTarget(QObject* target) { GetTargetViewer(target).RotateClockwise(); }

// TkwDocumentViewerStdZoomAction

TkwDocumentViewerStdZoomAction::TkwDocumentViewerStdZoomAction(QObject* parent) : TkwDocumentViewerBasicAction(parent) {
  SetAutoCheck(true);
  if (parent == nullptr) return;
  int largest = 0;
  for (QObject* sibling : parent->children()) {
    const auto* action = qobject_cast<TargetAction*>(sibling);
    if (action != nullptr && action != this && action->GetCategory() == GetCategory())
      largest = std::max(largest, action->GetGroupIndex());
  }
  SetGroupIndex(largest + 1);
}

void TkwDocumentViewerStdZoomAction::UpdateLoaded(TkwDocumentViewer& viewer) {
  setEnabled(true);
  const int percent = int(std::nearbyint(viewer.GetZoomPercentForZoomMode(GetZoomType())));
  bool checked = percent == viewer.GetZoom()->GetPercent();
  // Where two modes give the same percent (fit page and fit width of a wide page), the one chosen keeps it.
  const TkwZoomMode chosen = viewer.GetStdZoomType();
  if (checked && chosen != GetZoomType() && chosen != TkwZoomMode::zmCustom &&
      int(std::nearbyint(viewer.GetZoomPercentForZoomMode(chosen))) == percent)
    checked = false;
  SetChecked(checked);
}

void TkwDocumentViewerStdZoomAction::ExecuteTarget(QObject* target) {
  GetTargetViewer(target).GetZoom()->SetZoomMode(GetZoomType());
}

// TkwDocumentViewerEditAction

TkwDocumentViewerEditAction::TkwDocumentViewerEditAction(QObject* parent) : TkwDocumentViewerBasicAction(parent) {
  connect(this, &QAction::enabledChanged, this, [this](bool enabled) {
    if (FEditControl) FEditControl->setEnabled(enabled);
  });
}

TkwDocumentViewerEditAction::~TkwDocumentViewerEditAction() = default;

void TkwDocumentViewerEditAction::SetDocumentViewer(TkwDocumentViewer* value) {
  // Taking over the same viewer twice would chain the action's handler to itself.
  if (value == GetDocumentViewer()) return;
  if (TkwDocumentViewer* old = GetDocumentViewer()) GiveBackViewer(*old);
  TkwDocumentViewerBasicAction::SetDocumentViewer(value);
  if (value != nullptr) TakeOverViewer(*value);
}

void TkwDocumentViewerEditAction::SetEditControl(QLineEdit* value) {
  if (FEditControl) FEditControl->removeEventFilter(this);
  FEditControl = value;
  if (value == nullptr) return;
  value->setEnabled(isEnabled());
  value->installEventFilter(this);
}

void TkwDocumentViewerEditAction::UpdateLoaded(TkwDocumentViewer&) { setEnabled(true); }

bool TkwDocumentViewerEditAction::eventFilter(QObject* watched, QEvent* event) {
  // A box being destroyed is no longer a QLineEdit and must not be cast to one.
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr || edit != FEditControl.data()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      return KeyPress(static_cast<QKeyEvent&>(*event));
    case QEvent::FocusIn:
      if (RefreshesOnFocus()) Refresh();
      // Selecting now would be undone by the click that brought the focus.
      QMetaObject::invokeMethod(FEditControl.data(), &QLineEdit::selectAll, Qt::QueuedConnection);
      return false;
    case QEvent::FocusOut:
      if (RefreshesOnFocus()) Refresh();
      return false;
    default:
      return false;
  }
}

// Answers true for a key that the box must not see.
bool TkwDocumentViewerEditAction::KeyPress(QKeyEvent& event) {
  const int key = event.key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    GuardEventHandler([this] {
      const int number = StrToInt(FEditControl->text().trimmed().toStdString());
      TkwDocumentViewer* viewer = qobject_cast<TkwDocumentViewer*>(FindTarget());
      if (viewer != nullptr) EnterNumber(*viewer, number);
    });
    return true;
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) return false;
  // The box's own shortcuts that type nothing into it: Ctrl+A selects its text, so that a new number
  // replaces it.
  for (const QKeySequence::StandardKey shortcut :
       {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Undo, QKeySequence::Redo})
    if (event.matches(shortcut)) return false;
  const QString text = event.text();
  if (text.isEmpty()) return false;  // cursor and function keys type nothing
  return !(text.size() == 1 && text[0] >= u'0' && text[0] <= u'9');
}

// TkwDocumentViewerGoToPage

TkwDocumentViewerGoToPage::~TkwDocumentViewerGoToPage() { SetDocumentViewer(nullptr); }

void TkwDocumentViewerGoToPage::EnterNumber(TkwDocumentViewer& viewer, int number) {
  viewer.GoToPage(number, 0, 0);
  Refresh();
}

void TkwDocumentViewerGoToPage::Refresh() {
  QLineEdit* edit = GetEditControl();
  TkwDocumentViewer* viewer = qobject_cast<TkwDocumentViewer*>(FindTarget());
  if (edit == nullptr || viewer == nullptr) return;
  if (edit->hasFocus())
    edit->setText(QString::number(viewer->GetPageNumber()));
  else
    edit->setText(QStringLiteral("%1 / %2").arg(viewer->GetPageNumber()).arg(viewer->GetPageCount()));
}

void TkwDocumentViewerGoToPage::TakeOverViewer(TkwDocumentViewer& viewer) {
  FOldPageChanged = viewer.GetOnPageChanged();
  viewer.SetOnPageChanged([this](QObject& sender, TkwPageChangedEventArgs& args) {
    Refresh();
    if (FOldPageChanged) FOldPageChanged(sender, args);
  });
}

void TkwDocumentViewerGoToPage::GiveBackViewer(TkwDocumentViewer& viewer) {
  viewer.SetOnPageChanged(std::move(FOldPageChanged));
  FOldPageChanged = nullptr;
}

// TkwDocumentViewerZoomTo

TkwDocumentViewerZoomTo::~TkwDocumentViewerZoomTo() { SetDocumentViewer(nullptr); }

void TkwDocumentViewerZoomTo::EnterNumber(TkwDocumentViewer& viewer, int number) {
  const std::vector<double> steps = viewer.GetZoomSteps();
  const auto [least, most] = std::minmax_element(steps.begin(), steps.end());
  if (least == steps.end() || (number >= *least && number <= *most)) {
    viewer.ZoomTo(number);
    return;
  }
  // A zoom beyond the zoom list (which ends where the pages would grow too large) is refused: the box shows
  // the zoom again, selected, and says why.
  QLineEdit* edit = GetEditControl();
  if (edit == nullptr) return;
  edit->setText(QString::number(viewer.GetZoomPercent()));
  edit->selectAll();
  QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                     tr("The zoom can be from %1 % to %2 %.")
                         .arg(int(std::ceil(*least)))
                         .arg(int(std::floor(*most))),
                     edit);
}

void TkwDocumentViewerZoomTo::TakeOverViewer(TkwDocumentViewer& viewer) {
  FOldZoomChanged = viewer.GetOnZoomChanged();
  viewer.SetOnZoomChanged([this](QObject& sender, TkwZoomChangedEventArgs& args) {
    if (QLineEdit* edit = GetEditControl(); edit != nullptr && args.GetZoom() != nullptr)
      edit->setText(QString::number(args.GetZoom()->GetPercent()));
    if (FOldZoomChanged) FOldZoomChanged(sender, args);
  });
}

void TkwDocumentViewerZoomTo::GiveBackViewer(TkwDocumentViewer& viewer) {
  viewer.SetOnZoomChanged(std::move(FOldZoomChanged));
  FOldZoomChanged = nullptr;
}

}  // namespace kw
