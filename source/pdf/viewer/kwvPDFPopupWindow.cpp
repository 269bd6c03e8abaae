/*
 * Builds the note window as a title bar, a thin line and a text area stacked in one layout, and
 * keeps its text in step with an annotation. Show loads the author, contents and date from the
 * owner widget's annotation, and Refresh reloads only the contents. Typing takes the opposite
 * path: NotesChanged writes to the annotation, then announces it through the plug-in, with
 * FLockContentChange keeping the following Refresh from reloading that same edit. Mouse events on
 * the window and on its handle widgets meet in DragEvent, which moves or resizes the window
 * through DragOrResize.
 */
#include "kwvPDFPopupWindow.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "kwvPDAnnot.h"
#include "kwvPDDate.h"
#include "kwvPDFAnnotViewerPlugin.h"

namespace kw {

namespace {

// A drag or resize keeps a side only when it is larger than this, in pixels.
constexpr int kMinDragSide = 20;
const QColor kFrameColor(0x80, 0x80, 0x80);

// The QPointer turns null by itself when the window is deleted, so the stored value never dangles.
// It does not own the window.
QPointer<TkwPopupWindow>& CurrentPopup() {
  static QPointer<TkwPopupWindow> current;
  return current;
}

void Fill(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  // The page panel paints its children's backgrounds as Base otherwise.
  widget.setBackgroundRole(QPalette::Window);
  widget.setAutoFillBackground(true);
}

QString ToQString(const AnsiString& utf8) { return QString::fromStdU16String(UTF8ToUnicode(utf8)); }

}  // namespace

// A resize judges each side by itself: with the cursor at (150, 12) in target, the width becomes
// 150 and the height stays as it was.
void DragOrResize(QWidget& target, const QMouseEvent& event, QPoint& last) {
  const QPoint global = event.globalPosition().toPoint();
  if (event.modifiers().testFlag(Qt::ShiftModifier)) {
    target.setCursor(Qt::SizeFDiagCursor);
    const QPoint p = target.mapFromGlobal(global);
    target.resize(p.x() > kMinDragSide ? p.x() : target.width(), p.y() > kMinDragSide ? p.y() : target.height());
  } else {
    target.setCursor(Qt::SizeAllCursor);
    // The step is measured in global coordinates because the cursor's position within target
    // shifts as target itself moves.
    target.move(target.pos() + (global - last));
  }
  // Updated after a resize too, so letting go of Shift in mid-drag continues from the cursor's
  // present place instead of jumping.
  last = global;
}

TkwPopupWindow* GetCurrentPopupWindow() { return CurrentPopup().data(); }

void SetCurrentPopupWindow(TkwPopupWindow* value) { CurrentPopup() = value; }

TkwPopupWindow::TkwPopupWindow(TkwvViewerAnnotWidget& owner, QWidget* panel) : QFrame(panel), FOwner(&owner) {
  setFrameStyle(QFrame::NoFrame);
  Fill(*this, palette().color(QPalette::ToolTipBase));
  resize(kWidth, kHeight);

  auto* layout = new QVBoxLayout(this);
  // The one-pixel margin keeps the child widgets off the outline that paintEvent draws.
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  BuildTitleBar();
  layout->addWidget(FTitleBar);
  FLine = new QFrame(this);
  FLine->setFixedHeight(1);
  Fill(*FLine, kFrameColor);
  layout->addWidget(FLine);

  FInnerPanel = new QWidget(this);
  auto* inner = new QVBoxLayout(FInnerPanel);
  inner->setContentsMargins(0, 0, 0, 0);
  FNotes = new QTextEdit(FInnerPanel);
  FNotes->setAcceptRichText(false);
  FNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FNotes->setLineWrapMode(QTextEdit::NoWrap);
  inner->addWidget(FNotes);
  layout->addWidget(FInnerPanel, 1);
  // This fires on programmatic changes as well as typing, which is why loaded text has to go
  // through SetNotesText.
  connect(FNotes, &QTextEdit::textChanged, this, &TkwPopupWindow::NotesChanged);

  // The filter sees the mouse events of these children before they do, so a press on a label
  // starts a drag too. The text area and the close button are left out, as they need their own
  // clicks. All the handles must exist by now.
  for (QWidget* handle : {static_cast<QWidget*>(FTitleBar), FTitleBarDetails, static_cast<QWidget*>(FTitle),
                          static_cast<QWidget*>(FDate), static_cast<QWidget*>(FLine)})
    handle->installEventFilter(this);
  // A child widget that was not hidden explicitly would appear together with its parent.
  hide();
}

TkwPopupWindow::~TkwPopupWindow() = default;

void TkwPopupWindow::BuildTitleBar() {
  FTitleBar = new QWidget(this);
  FTitleBar->setFixedHeight(kTitleBarHeight);
  Fill(*FTitleBar, Qt::yellow);
  auto* bar = new QHBoxLayout(FTitleBar);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(0);

  FTitleBarDetails = new QWidget(FTitleBar);
  auto* details = new QVBoxLayout(FTitleBarDetails);
  details->setContentsMargins(4, 2, 2, 2);
  details->setSpacing(0);
  FTitle = new QLabel(FTitleBarDetails);
  FDate = new QLabel(FTitleBarDetails);
  // The bar is yellow whatever the palette, so the text colour is fixed as well; a light theme
  // colour would be hard to read on it.
  for (QLabel* label : {FTitle, FDate}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    details->addWidget(label);
  }
  QFont bold = FTitle->font();
  bold.setBold(true);
  FTitle->setFont(bold);
  bar->addWidget(FTitleBarDetails, 1);

  FCloseButton = new QToolButton(FTitleBar);
  FCloseButton->setText(QStringLiteral("_"));
  FCloseButton->setAutoRaise(true);
  FCloseButton->setFixedSize(25, 25);
  QFont small = FCloseButton->font();
  small.setBold(true);
  small.setPointSize(5);
  FCloseButton->setFont(small);
  // Clicking the button does not pull the keyboard focus out of the text area.
  FCloseButton->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(FCloseButton, 0, Qt::AlignTop);
  connect(FCloseButton, &QToolButton::clicked, this, &TkwPopupWindow::DoHidePopup);
}

// The window is made visible before the annotation is looked up. Without an owner or annotation it
// still appears, with the texts it held before, and does not take the focus.
void TkwPopupWindow::Show() {
  setVisible(true);
  // Lays the children out at once instead of waiting for the posted layout event.
  layout()->activate();
  raise();
  TkwvViewerAnnotWidget* owner = FOwner.data();
  TkwPDAnnot* annot = owner != nullptr ? owner->GetPageElement() : nullptr;
  if (annot == nullptr) return;
  try {
    AnsiString author = annot->GetAuthor();
    if (author.empty()) author = annot->GetTitle();
    FTitle->setText(ToQString(author));
  } catch (const std::exception&) {
    // A /T that is no text names nobody.
    FTitle->clear();
  }
  // Loaded without a textChanged signal, so opening a note neither rewrites the annotation nor
  // announces a change.
  SetNotesText(ToQString(annot->GetContents()));
  FDate->clear();
  if (const TkwPDDate* date = annot->GetDate()) {
    const QDate day(date->GetYear(), date->GetMonth(), date->GetDay());
    const QTime time(date->GetHour(), date->GetMinutes(), date->GetSeconds());
    const QLocale locale = QLocale::system();
    if (day.isValid())
      FDate->setText(locale.toString(day, QLocale::ShortFormat) + QLatin1Char(' ') +
                     locale.toString(time, QLocale::ShortFormat));
  }
  FNotes->setFocus(Qt::OtherFocusReason);
}

void TkwPopupWindow::Hide() { setVisible(false); }

void TkwPopupWindow::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // The grey frame around the window, inside the one-pixel margin the layout leaves.
  QPainter painter(this);
  painter.setPen(kFrameColor);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel past the rectangle's width and height. At 210 by 120 the
  // rectangle passed is 209 by 119, so the right and bottom lines fall on the last visible column
  // and row.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TkwPopupWindow::Refresh() {
  TkwvViewerAnnotWidget* owner = FOwner.data();
  if (!FLockContentChange && owner != nullptr && owner->GetPageElement() != nullptr) {
    // Only a different text replaces what is shown, so the cursor stays where the user left it.
    const QString contents = ToQString(owner->GetPageElement()->GetContents());
    if (contents != FNotes->toPlainText()) SetNotesText(contents);
  }
  // The lock serves for one call: the Refresh that skips its reload also releases it, and the next
  // one reads the annotation again.
  FLockContentChange = false;
}

QString TkwPopupWindow::GetAuthorText() const { return FTitle->text(); }

QString TkwPopupWindow::GetDateText() const { return FDate->text(); }

void TkwPopupWindow::SetNotesText(const QString& text) {
  // Without the blocker, setPlainText would reach NotesChanged, which would write the text back
  // and announce it.
  const QSignalBlocker quiet(FNotes);
  FNotes->setPlainText(text);
}

void TkwPopupWindow::NotesChanged() {
  TkwvPDFAnotViewerPlugin* plugin = FPlugin.data();
  TkwvViewerAnnotWidget* owner = FOwner.data();
  if (plugin == nullptr || plugin->GetLockMessageProcessing() || owner == nullptr ||
      owner->GetPageElement() == nullptr)
    return;
  // Set before the write and the announcement, so a Refresh that either of them causes already
  // finds the lock and leaves the cursor alone.
  FLockContentChange = true;
  try {
    owner->GetPageElement()->SetContents(UnicodeToUTF8(FNotes->toPlainText().toStdU16String()));
  } catch (const std::exception&) {
    // The annotation keeps its contents; nothing to announce.
    FLockContentChange = false;
    return;
  }
  plugin->AnnounceChange();
}

// Returns true when the event was used for dragging. Moves and releases count only after a left
// press has set FMouseDown; otherwise they are left to the normal handlers.
bool TkwPopupWindow::DragEvent(QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress: {
      auto& mouse = static_cast<QMouseEvent&>(event);
      if (mouse.button() != Qt::LeftButton) return false;
      FMouseDown = true;
      FDeltaPoint = mouse.globalPosition().toPoint();
      return true;
    }
    case QEvent::MouseMove:
      if (!FMouseDown) return false;
      DragOrResize(*this, static_cast<QMouseEvent&>(event), FDeltaPoint);
      return true;
    case QEvent::MouseButtonRelease:
      if (!FMouseDown) return false;
      FMouseDown = false;
      // Takes back the move or resize cursor that DragOrResize set.
      unsetCursor();
      return true;
    default:
      return false;
  }
}

// Returning true keeps the event from the watched child, so one mouse step is not handled twice.
bool TkwPopupWindow::eventFilter(QObject* watched, QEvent* event) {
  if (DragEvent(*event)) return true;
  return QFrame::eventFilter(watched, event);
}

void TkwPopupWindow::mousePressEvent(QMouseEvent* event) {
  if (!DragEvent(*event)) QFrame::mousePressEvent(event);
}

void TkwPopupWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!DragEvent(*event)) QFrame::mouseMoveEvent(event);
}

void TkwPopupWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!DragEvent(*event)) QFrame::mouseReleaseEvent(event);
}

}  // namespace kw
