/*
 * Lays child widgets over the annotations of PDF page panels, so that they can be seen, clicked,
 * dragged, answered and, for attachments, saved to disk. The plug-in is driven by viewer messages:
 * a new panel gets its widgets built, a layout, scroll or bounds notice places them again, and an
 * announced change refreshes the current note window. A widget's place comes from its annotation's
 * bounds, and a finished drag writes it back in whole points. Panels own the widgets; the plug-in
 * holds guarded pointers and purges dead ones before it builds or places. Replies and new notes
 * end in an announcement, which a lock suppresses while one is being handled.
 */
#include "kwvPDFAnnotViewerPlugin.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "Bitmap.h"
#include "Canvas.h"
#include "Matrix.h"
#include "RasterCanvas.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDAnnot.h"
#include "kwvPDAnnotTypes.h"
#include "kwvPDFAttachmentFile.h"
#include "kwvPDFDocument.h"
#include "kwvPDFPopupWindow.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDRect.h"
#include "kwvPDPage.h"

namespace kw {

namespace {

// About 0.39, applied when the finished picture is painted, so that the page text shows through a
// highlight.
constexpr double kHighlightAlpha = 100.0 / 255.0;
// A new note's side, in pixels and in points.
constexpr int kNoteSide = 18;
// The note window keeps this distance from its widget, in pixels.
constexpr int kPopupOffset = 25;

// Half to even, as the rectangle's sides are rounded everywhere.
double RoundEven(double value) noexcept { return std::nearbyint(value); }

// These types belong to the text under them: CanDrag refuses to move them and OpensNoPopup gives
// them no note window.
bool IsTextMarkup(TkwPDAnnotType type) noexcept {
  return type == TkwPDAnnotType::annotHighlight || type == TkwPDAnnotType::annotUnderline ||
         type == TkwPDAnnotType::annotSquiggly || type == TkwPDAnnotType::annotStrikeOut;
}

// Puts the corners in order, since a mapped rectangle may arrive with its sides swapped: {30, 10,
// 12, 28} becomes {12, 10, 30, 28}.
TRect Normalised(const TRect& r) noexcept {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

// The page is taken from the parent panel at each call rather than stored; a widget whose parent
// is no viewer page yields 0.
int PanelPage(const QWidget& widget) {
  const auto* panel = qobject_cast<const TkwBaseViewerPage*>(widget.parentWidget());
  return panel != nullptr ? panel->GetConnectedPage() : 0;
}

// Pixels at 96 per inch to whole points.
double ToPoints(int pixels) { return RoundEven(pixels * 72.0 / kViewerScreenPixelsPerInch); }

// Opening these shows nothing more than the widget does already.
bool OpensNoPopup(TkwPDAnnotType type) noexcept {
  // An attachment is listed here because it answers to a double click instead, and the first click
  // of that pair must not open a window.
  return IsTextMarkup(type) || type == TkwPDAnnotType::annotLink || type == TkwPDAnnotType::annotFreeText ||
         type == TkwPDAnnotType::annotFileAttachment;
}

// Without a viewer or without preferences, the operations that default-constructed preferences
// allow decide.
bool AllowsCommenting(const TkwBaseDocumentViewer* viewer) {
  const TkwViewerPreferences* preferences = viewer != nullptr ? viewer->GetPreferences() : nullptr;
  const TkwViewerOperations allowed =
      preferences != nullptr ? preferences->GetAllowedOperations() : TkwViewerPreferences().GetAllowedOperations();
  return allowed.Contains(TkwViewerOperation::voCommenting);
}

AnsiString UserName(const TkwBaseDocumentViewer* viewer) {
  return viewer != nullptr ? UnicodeToUTF8(viewer->GetUser()) : AnsiString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwvViewerAnnotWidget

TkwvViewerAnnotWidget::TkwvViewerAnnotWidget(QWidget* owner, TkwPDAnnot* annot) : QWidget(owner), FAnnotObj(annot) {
  setCursor(Qt::PointingHandCursor);
  // There is nothing to offer until SetViewer adds the reply action; until then a right click is
  // not passed on to the panel's own menu either.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

TkwvViewerAnnotWidget::~TkwvViewerAnnotWidget() {
  // The note window is the panel's child but goes with the widget that opened it.
  delete FPopup.data();
}

// Right and Bottom are exclusive: {10, 20, 28, 38} makes a widget 18 pixels wide and high.
// StoreBounds builds FRect the same way.
void TkwvViewerAnnotWidget::SetRect(const TRect& value) {
  setGeometry(value.Left, value.Top, value.Right - value.Left, value.Bottom - value.Top);
  FRect = value;
}

bool TkwvViewerAnnotWidget::CanDrag() { return FAnnotObj != nullptr && !IsTextMarkup(FAnnotObj->GetAnnotType()); }

void TkwvViewerAnnotWidget::SetViewer(TkwBaseDocumentViewer* value) {
  FViewer = value;
  // The test for an existing action keeps a second call from adding another "Reply" entry.
  if (!AllowsCommenting(value) || FReplyAction != nullptr) return;
  FReplyAction = new QAction(QStringLiteral("Reply"), this);
  connect(FReplyAction, &QAction::triggered, this, &TkwvViewerAnnotWidget::Reply);
  addAction(FReplyAction);
  // Lifts the constructor's block, so that contextMenuEvent is called from now on.
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Runs the menu until it closes. The menu lives on the stack and does not own the actions, so they
// survive for the next time.
void ExecCommentMenu(QWidget& owner, const QList<QAction*>& actions, QPoint globalPos) {
  QMenu menu(&owner);
  QFont font = menu.font();
  font.setPointSize(12);
  menu.setFont(font);
  menu.addActions(actions);
  menu.exec(globalPos);
}

void TkwvViewerAnnotWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (actions().isEmpty()) return;
  ExecCommentMenu(*this, actions(), event->globalPos());
}

// Creates the note window at the first call and keeps it for later ones, so its place is worked
// out once. Another note window that is still visible is hidden first, which leaves one open at a
// time.
void TkwvViewerAnnotWidget::ShowPopup() {
  auto* panel = parentWidget();
  if (panel == nullptr) return;
  if (FPopup == nullptr) {
    FPopup = new TkwPopupWindow(*this, panel);
    // The window is the panel's child, so these are panel coordinates. For an 18 by 18 widget at
    // (100, 50) the window goes to left 100 + 9 + 25 = 134 and top 50 + 18 + 25 = 93.
    const int halfWidth = static_cast<int>(RoundEven(width() / 2.0));
    int top = y() + height() + kPopupOffset;
    int left = x() + halfWidth + kPopupOffset;
    if (top + FPopup->height() > panel->height()) top = y() - height() + kPopupOffset;
    if (left + FPopup->width() > panel->width()) left = x() - halfWidth + kPopupOffset;
    FPopup->move(left, top);
  }
  TkwPopupWindow* shown = GetCurrentPopupWindow();
  if (shown != nullptr && shown != FPopup && shown->isVisible()) shown->Hide();
  FPopup->Show();
  FPopup->SetPlugin(FPlugin.data());
  // WndProc finds the window to refresh through this, and the next ShowPopup finds the one to
  // hide.
  SetCurrentPopupWindow(FPopup.data());
}

void TkwvViewerAnnotWidget::MouseClick() {
  if (FAnnotObj == nullptr || OpensNoPopup(FAnnotObj->GetAnnotType())) return;
  ShowPopup();
}

// Asks for the text and inserts a text annotation that answers this one. Without a plug-in, page,
// annotation or prompt nothing is asked, and a cancelled prompt changes nothing.
void TkwvViewerAnnotWidget::Reply() {
  TkwvPDFAnotViewerPlugin* plugin = FPlugin.data();
  if (plugin == nullptr || FPage == nullptr || FAnnotObj == nullptr || !plugin->GetPrompts().AskReply) return;
  const std::optional<QString> answer = plugin->GetPrompts().AskReply(this);
  if (!answer) return;
  try {
    TkwPDTextAnnot reply;
    // The reply takes the rectangle of the annotation it answers; if that has none, the reply's is
    // left unset.
    if (const TkwPDRect* r = FAnnotObj->GetRect())
      reply.SetRect(r->GetLeft(), r->GetTop(), r->GetRight(), r->GetBottom());
    reply.SetTitle(UserName(FViewer));
    reply.SetContents(UnicodeToUTF8(answer->toStdU16String()));
    // The second argument makes this a reply; AddNote passes null there for a note that answers
    // nothing.
    FPage->InsertAnnotation(reply, FAnnotObj);
  } catch (const std::exception&) {
    // The page is left as the failed insertion left it; announce what may have changed.
  }
  plugin->AnnounceChange();
}

// The normal appearance at screen resolution, recorded once.
void TkwvViewerAnnotWidget::Record() {
  // Without a normal appearance FRecording stays null, and paintEvent then draws at most the hover
  // frame.
  if (FAnnotObj == nullptr || FAnnotObj->GetNormalAP() == nullptr) return;
  MemoryStream stream;
  {
    // The inner scope destroys the device before the stream is read, so anything it writes on
    // closing is included.
    TkwPDImageDevice device(&stream, true, false, true);
    device.SetTransparantBackground(true);
    FAnnotObj->Display(device, kViewerScreenPixelsPerInch, kViewerScreenPixelsPerInch);
  }
  if (stream.GetSize() == 0) return;
  auto recording = std::make_unique<RecordedGraphics>();
  recording->LoadFromBytes(stream.GetBytes());
  // Stored only after loading succeeded, so a half-loaded recording never reaches the member.
  FRecording = std::move(recording);
}

void TkwvViewerAnnotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!FRecorded) {
    // Set before the attempt, so an appearance that throws is not tried again at every repaint.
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
        // Starts from fully transparent pixels, so the page stays visible where the appearance
        // draws nothing. The factors are widened first because their product could overflow an
        // int.
        std::memset(bitmap.GetBits(), 0, static_cast<std::size_t>(bitmap.GetStride()) * static_cast<std::size_t>(h));
        {
          // The canvas is destroyed at the end of this scope, before the image below reads the
          // bitmap's pixels.
          Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
          const double sx = w / bounds.Width();
          const double sy = h / bounds.Height();
          // Stretches the recorded bounds over the whole widget. With bounds from 10 to 50 and a
          // width of 80, sx is 2 and the offset -20, so 10 lands on 0 and 50 on 80.
          FRecording->Replay(canvas, Matrix(sx, 0, 0, sy, -bounds.Left * sx, -bounds.Top * sy));
        }
        // The image uses the bitmap's memory without copying it, so it must be drawn while the
        // bitmap exists. Both sides use premultiplied alpha.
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
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle; without the
    // adjustment they would fall outside the widget.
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
  // Ignoring the event hands it to the panel. Text markup takes this path too, so the panel
  // receives clicks on it and the release handler never sees a press.
  if (event->button() != Qt::LeftButton || !CanDrag()) {
    event->ignore();
    return;
  }
  FMouseDown = true;
  FMoved = false;
  // Global coordinates are needed because the widget moves under the pointer, which would shift
  // its local ones.
  FDeltaPoint = event->globalPosition().toPoint();
  event->accept();
}

void TkwvViewerAnnotWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!FMouseDown) {
    event->ignore();
    return;
  }
  const QRect before = geometry();
  DragOrResize(*this, *event, FDeltaPoint);
  // Once set, this stays set until the drag ends: a widget dragged away and back still counts as
  // moved, not clicked.
  FMoved = FMoved || geometry() != before;
  event->accept();
}

void TkwvViewerAnnotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!FMouseDown) {
    event->ignore();
    return;
  }
  // A click leaves the rectangle as the file has it: only a move or resize rounds it to whole points.
  const bool clicked = !FMoved && rect().contains(event->position().toPoint());
  // Must come before EndDrag, which clears FMoved. A plain click skips it and does not touch the
  // annotation.
  if (FMoved) {
    try {
      StoreBounds();
    } catch (const std::exception&) {
      // The widget stays where it was dropped; the annotation keeps its rectangle.
    }
  }
  // The press is over before MouseClick runs, so a note window never opens while the widget counts
  // as being dragged.
  EndDrag();
  event->accept();
  if (clicked) MouseClick();
}

void TkwvViewerAnnotWidget::EndDrag() {
  FMouseDown = false;
  FMoved = false;
  setCursor(Qt::PointingHandCursor);
}

void TkwvViewerAnnotWidget::StoreBounds() {
  const QRect g = geometry();
  // Uses left plus width because QRect::right() is one less: left 10 and width 18 give 28, where
  // right() gives 27.
  FRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  auto* viewer = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer);
  if (viewer == nullptr || FAnnotObj == nullptr) return;
  // Maps panel pixels back to the unscaled page. The corners are ordered afterwards because the
  // mapping may swap them.
  const TRect original = Normalised(viewer->GetOriginalRect(FRect, PanelPage(*this)));
  // Each side is rounded by itself, so the size can change slightly: sides at 100 and 118 pixels
  // become 75 and 88 points, since 88.5 goes to the even number.
  FAnnotObj->SetRect(ToPoints(original.Left), ToPoints(original.Top), ToPoints(original.Right),
                     ToPoints(original.Bottom));
}

// ---------------------------------------------------------------------------------------------------------
// TkwvFileAttachmentAnnotWidget

void TkwvFileAttachmentAnnotWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base handler is not called, as it would treat the second press as the start of a drag.
  // EndDrag follows the dialogs so that no press is left pending.
  event->accept();
  OpenAttachment();
  EndDrag();
}

// Asks for a path, saves, and then offers to open the file. Every prompt may be unset: without
// ChooseSavePath or ConfirmOverwrite the step counts as cancelled, and without Warn the failure
// stays silent.
void TkwvFileAttachmentAnnotWidget::OpenAttachment() {
  auto* attachment = dynamic_cast<TkwPDFileAttachmentAnnot*>(GetPageElement());
  TkwvPDFAnotViewerPlugin* plugin = GetPlugin();
  if (attachment == nullptr || plugin == nullptr) return;
  const TkwAnnotPrompts& prompts = plugin->GetPrompts();
  QString suggested;
  try {
    suggested = AttachmentSaveName(attachment->GetFileName());
  } catch (const std::exception&) {
    // A file name that cannot be read still leaves a suggestion, made from an empty name.
    suggested = AttachmentSaveName({});
  }
  const QString path = prompts.ChooseSavePath ? prompts.ChooseSavePath(this, suggested) : QString();
  if (path.isEmpty()) return;
  const QString shownName = QFileInfo(path).fileName();
  // The first attempt refuses to overwrite and reports an existing file; only then is the user
  // asked and the save repeated with overwriting allowed.
  TkwAttachmentSaveResult saved = SaveAttachmentFile(*attachment, path, false);
  if (saved == TkwAttachmentSaveResult::asExists) {
    if (!prompts.ConfirmOverwrite || !prompts.ConfirmOverwrite(this, path)) return;
    saved = SaveAttachmentFile(*attachment, path, true);
  }
  if (saved != TkwAttachmentSaveResult::asSaved) {
    if (prompts.Warn) prompts.Warn(this, QStringLiteral("The attachment could not be saved as \"%1\".").arg(path));
    return;
  }
  // Checked on the chosen path, whose extension may differ from the suggested one. The saved file
  // stays on disk, but opening it is not offered.
  if (IsLaunchableFile(path)) {
    if (prompts.Warn)
      prompts.Warn(this, QStringLiteral("The attachment was saved as \"%1\". It is not opened: it could run a "
                                        "program.")
                             .arg(path));
    return;
  }
  if (prompts.ConfirmOpen && prompts.ConfirmOpen(this, shownName) && prompts.OpenFile) {
    if (!prompts.OpenFile(path) && prompts.Warn)
      prompts.Warn(this, QStringLiteral("No program could open \"%1\".").arg(shownName));
  }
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
  // The menu is the panel's child and could outlive the plug-in. Deleting it also drops the
  // connection that pops it up, after which the panel returns to its default menu handling.
  delete FNoteMenu.data();
  if (FNoteMenuPanel != nullptr) FNoteMenuPanel->setContextMenuPolicy(Qt::DefaultContextMenu);
}

std::vector<TkwvViewerAnnotWidget*> TkwvPDFAnotViewerPlugin::GetControls() const {
  std::vector<TkwvViewerAnnotWidget*> out;
  for (const QPointer<TkwvViewerAnnotWidget>& widget : FControls)
    if (widget != nullptr) out.push_back(widget.data());
  return out;
}

// Null stands both for an annotation never given a widget and for one whose widget was destroyed
// with its panel, so BuildWidgets creates a new one in either case.
TkwvViewerAnnotWidget* TkwvPDFAnotViewerPlugin::GetWidget(const TkwPDAnnot* annot) const {
  const auto found = FAnnotsMap.find(annot);
  return found != FAnnotsMap.end() ? found->second.data() : nullptr;
}

// A destroyed panel takes its widgets along, which turns the guarded pointers here into null;
// those entries are dropped.
void TkwvPDFAnotViewerPlugin::Forget() {
  std::erase_if(FControls, [](const QPointer<TkwvViewerAnnotWidget>& widget) { return widget == nullptr; });
  std::erase_if(FAnnotsMap, [](const auto& entry) { return entry.second == nullptr; });
}

void TkwvPDFAnotViewerPlugin::AnnounceChange() {
  // While WndProc handles an announcement the lock is set, so a refresh that reports a change does
  // not start another round.
  if (!FLockMessageProcessing) SendViewerMessage(FViewer, kPluginMsgAnnotationsChanged, nullptr, 0);
}

void TkwvPDFAnotViewerPlugin::AddNoteMenu(TkwBaseViewerPage& panel) {
  if (FNoteMenuPanel != nullptr || !AllowsCommenting(FViewer)) return;
  FNoteMenuPanel = &panel;
  auto* menu = new QMenu(&panel);
  FNoteMenu = menu;
  QAction* add = menu->addAction(QStringLiteral("Add a note"));
  // The point the menu popped up at travels with the action.
  connect(add, &QAction::triggered, this, [this, add, target = QPointer<TkwBaseViewerPage>(&panel)] {
    if (target != nullptr) AddNote(*target, add->data().toPoint());
  });
  panel.setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is the context object, so deleting it ends this connection. The raw panel pointer is
  // valid because the panel itself sends the signal.
  connect(&panel, &QWidget::customContextMenuRequested, menu, [menu, add, target = &panel](const QPoint& at) {
    // Kept in panel coordinates, as AddNote expects; only the popup needs the global position.
    add->setData(at);
    menu->popup(target->mapToGlobal(at));
  });
}

// Inserts an empty note whose top left corner is at the given panel point, then builds its widget
// and announces the change, both even when the insertion failed.
void TkwvPDFAnotViewerPlugin::AddNote(TkwBaseViewerPage& panel, QPoint at) {
  auto* viewer = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer);
  auto* document = dynamic_cast<TkwvPDFDocument*>(FDocument);
  if (viewer == nullptr || document == nullptr) return;
  const int pageNumber = panel.GetConnectedPage();
  auto* page = dynamic_cast<TkwvPDFPage*>(document->GetPage(pageNumber));
  if (page == nullptr) return;
  try {
    const TRect r =
        Normalised(viewer->GetOriginalRect({at.x(), at.y(), at.x() + kNoteSide, at.y() + kNoteSide}, pageNumber));
    const double left = ToPoints(r.Left);
    const double top = ToPoints(r.Top);
    TkwPDTextAnnot note;
    // Only the corner comes from the mapped square; the side is set in points, so a note has the
    // same size at any zoom. A corner at pixel (100, 40) gives {75, 30, 93, 48}.
    note.SetRect(left, top, left + kNoteSide, top + kNoteSide);
    note.SetTitle(UserName(FViewer));
    page->InsertAnnotation(note, nullptr);
  } catch (const std::exception&) {
    // Nothing was added; the widgets are built again for what the page holds.
  }
  BuildWidgets(panel);
  AnnounceChange();
}

// Can be called again for the same panel: annotations that still have a widget are skipped, so
// AddNote gets just the missing ones. A page without a model page or annotation list ends with the
// menu alone.
void TkwvPDFAnotViewerPlugin::BuildWidgets(TkwBaseViewerPage& panel) {
  Forget();
  AddNoteMenu(panel);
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
      // A reply made here shares the rectangle of the annotation it answers, so a widget of its
      // own would cover that one.
      if (!annot->IsValid() || annot->IsReply() || IsHiddenOnScreen(annot->GetFlags())) continue;
      // Worked out before the widget is created, so bounds that throw leave no stray widget on the
      // panel.
      const TRect bounds = GetTransferedRect(annot->GetBounds(), pageNumber);
      TkwvViewerAnnotWidget* widget = type == TkwPDAnnotType::annotFileAttachment
                                          ? new TkwvFileAttachmentAnnotWidget(&panel, annot)
                                          : new TkwvViewerAnnotWidget(&panel, annot);
      widget->SetRect(bounds);
      widget->SetViewer(FViewer);
      widget->SetPlugin(this);
      widget->SetPage(page);
      // A child added to a panel that is already visible stays hidden until it is shown
      // explicitly.
      widget->show();
      FControls.emplace_back(widget);
      FAnnotsMap[annot] = widget;
    } catch (const std::exception&) {
      // A malformed annotation gets no widget.
    }
  }
}

void TkwvPDFAnotViewerPlugin::PlaceWidgets() {
  // Removes the null pointers first; the loop relies on this and dereferences without a check.
  Forget();
  for (QPointer<TkwvViewerAnnotWidget>& widget : FControls) {
    // A dragged widget stays under the pointer; its annotation still holds the old rectangle and
    // would pull it back.
    if (widget->IsDragging()) continue;
    try {
      // Starts from the annotation's bounds each time instead of scaling FRect, so rounding does
      // not build up over repeated zooming.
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
      // A parameter that is not a viewer page is ignored.
      if (auto* panel = qobject_cast<TkwBaseViewerPage*>(message.GetWParam())) BuildWidgets(*panel);
      break;
    case kPluginMsgAnnotationsChanged:
      // Held during the refresh, so that AnnounceChange stays quiet if the note window calls it
      // from there.
      FLockMessageProcessing = true;
      if (TkwPopupWindow* shown = GetCurrentPopupWindow()) shown->Refresh();
      FLockMessageProcessing = false;
      break;
    default:
      break;
  }
}

}  // namespace kw
