/*
 * Shows a PDF document's annotations as a scrolling list of editable items, with replies nested
 * inside the item they answer. Activate walks the pages and passes annotations to AddAnnotation,
 * which files the items by key in FControls; RealignList then places them. Typing in an item
 * writes to its annotation and announces the change to the viewer, and the plug-in at the end
 * answers that message by calling Refresh, under a lock that stops a further announcement. The
 * selected item is held in one static pointer that all pages share.
 */
#include "kwvPDFAnnotViewerPanePage.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDate>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "ApplicationExceptions.h"
#include "DocumentViewerNavPane.h"
#include "Strings.h"
#include "kwvDocumentViewer.h"
#include "kwvPDAnnotTypes.h"
#include "kwvPDBaseObject.h"
#include "kwvPDDate.h"
#include "kwvPDFAnnotViewerPlugin.h"
#include "kwvPDFDocument.h"
#include "kwvPDFOutline.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDPage.h"
#include "kwvPDReal.h"
#include "kwvPDFormField.h"
#include "kwvPDRect.h"
#include "kwvPDSignatureField.h"

namespace kw {

namespace {

// A number of a rectangle array; 0 for anything else.
double NumberAt(const TkwPDArray& array, int index) {
  // PDF files may write the same coordinate as an integer or a real, so both types are tried. A
  // missing or non-numeric entry fails both casts and gives 0.
  const TkwPDBaseObject* value = array.Get(index);
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value)) return static_cast<double>(real->GetValue());
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) return integer->GetValue();
  return 0;
}

// The system's inactive-border and tooltip-background colours.
const QColor kItemColour(244, 247, 252);
const QColor kSelectedColour(255, 255, 225);
const QColor kListColour(0xC0, 0xC0, 0xC0);
// Space around the labels and the memo inside an item.
constexpr int kInnerMargin = 3;
// Reply items sit this much further right than the item they answer.
constexpr int kReplyIndent = 2;

// A QPointer turns null when its widget is destroyed, so a deleted item is never left behind as
// the selection.
QPointer<TkwPDFAnnotListItem>& SelectedItem() {
  static QPointer<TkwPDFAnnotListItem> selected;
  return selected;
}

QString ToQString(std::string_view utf8) { return QString::fromStdU16String(UTF8ToUnicode(utf8)); }

// Plain widgets paint their background with the Window colour and text editors with Base, so both
// are set. Without autoFillBackground a child widget would let its parent's colour show through.
void Fill(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

// An annotation's key in the list: its /NM, then its object number. Direct dictionaries all carry the same
// (no) number and are told apart by the object itself.
std::string KeyOf(TkwPDAnnot& annot) {
  const TkwPDBaseObject* object = annot.GetBaseObject();
  std::string key = annot.GetName();
  key += '\n';
  // An annotation named "n1" with object number 12 gets the key "n1", a line feed and "12". An
  // address is marked with "@" so that it cannot equal an object number.
  if (object == nullptr || !object->IsIndirect())
    key += "@" + std::to_string(reinterpret_cast<std::uintptr_t>(object));
  else
    key += std::to_string(object->GetObjNumber());
  return key;
}

TkwPDFAnnotListItem* FindListItem(const std::map<std::string, TkwPDFAnnotListItem*>& controls, TkwPDAnnot& annot) {
  const auto found = controls.find(KeyOf(annot));
  return found != controls.end() ? found->second : nullptr;
}

bool IsListed(TkwPDAnnotType type) noexcept {
  return type != TkwPDAnnotType::annotLink && type != TkwPDAnnotType::annotPopup;
}

}  // namespace

// Search matches against these names, so they act as search words: "highlight" finds
// "TkwPDHighlightAnnot" once both are in lower case. The lookup is by exact dynamic type; a class
// missing from the table falls back to the form field name if it derives from that class, else to
// the base name.
std::string_view AnnotClassName(const TkwPDAnnot& annot) {
  static const std::unordered_map<std::type_index, std::string_view> names{
      {typeid(TkwPDAnnot), "TkwPDAnnot"},
      {typeid(TkwPDTextAnnot), "TkwPDTextAnnot"},
      {typeid(TkwPDSquareAnnot), "TkwPDSquareAnnot"},
      {typeid(TkwPDCircleAnnot), "TkwPDCircleAnnot"},
      {typeid(TkwPDLineAnnot), "TkwPDLineAnnot"},
      {typeid(TkwPDPolygonAnnot), "TkwPDPolygonAnnot"},
      {typeid(TkwPDPolyLineAnnot), "TkwPDPolyLineAnnot"},
      {typeid(TkwPDHighlightAnnot), "TkwPDHighlightAnnot"},
      {typeid(TkwPDUnderlineAnnot), "TkwPDUnderlineAnnot"},
      {typeid(TkwPDSquigglyAnnot), "TkwPDSquigglyAnnot"},
      {typeid(TkwPDStrikeOutAnnot), "TkwPDStrikeOutAnnot"},
      {typeid(TkwPDCaretAnnot), "TkwPDCaretAnnot"},
      {typeid(TkwPDScreenAnnot), "TkwPDScreenAnnot"},
      {typeid(TkwPDInkAnnot), "TkwPDInkAnnot"},
      {typeid(TkwPDPopUpAnnot), "TkwPDPopUpAnnot"},
      {typeid(TkwPDFileAttachmentAnnot), "TkwPDFileAttachmentAnnot"},
      {typeid(TkwPDMovieAnnot), "TkwPDMovieAnnot"},
      {typeid(TkwPDLinkAnnot), "TkwPDLinkAnnot"},
      {typeid(TkwPDFreeTextAnnot), "TkwPDFreeTextAnnot"},
      {typeid(TkwPDSoundAnnot), "TkwPDSoundAnnot"},
      {typeid(TkwPDRubberStampAnnot), "TkwPDRubberStampAnnot"},
      {typeid(TkwPDFormField), "TkwPDFormField"},
      {typeid(TkwPDFormTextField), "TkwPDFormTextField"},
      {typeid(TkwPDFormCheckBox), "TkwPDFormCheckBox"},
      {typeid(TkwPDRadioItem), "TkwPDRadioItem"},
      {typeid(TkwPDFormRadioButton), "TkwPDFormRadioButton"},
      {typeid(TkwPDFormPushButton), "TkwPDFormPushButton"},
      {typeid(TkwPDFormChoiceBox), "TkwPDFormChoiceBox"},
      {typeid(TkwPDFormListBox), "TkwPDFormListBox"},
      {typeid(TkwPDFormComboBox), "TkwPDFormComboBox"},
      {typeid(TkwPDSignatureField), "TkwPDSignatureField"},
  };
  const auto found = names.find(typeid(annot));
  if (found != names.end()) return found->second;
  return dynamic_cast<const TkwPDFormField*>(&annot) != nullptr ? "TkwPDFormField" : "TkwPDAnnot";
}

TkwPDFAnnotListItem* GetSelectedAnnotItem() { return SelectedItem().data(); }

// ---------------------------------------------------------------------------------------------------------
// TkwPDFAnnotListItem

TkwPDFAnnotListItem::TkwPDFAnnotListItem(QWidget* owner)
    : QFrame(owner),
      FTitle(new QLabel(this)),
      FDateAndPage(new QLabel(this)),
      FContents(new QPlainTextEdit(this)),
      FReplyAction(new QAction(QStringLiteral("Reply"), this)) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(1);
  Fill(*this, kItemColour);
  QFont bold = FTitle->font();
  bold.setBold(true);
  FTitle->setFont(bold);
  QFont small = FContents->font();
  small.setPointSize(7);
  FContents->setFont(small);
  FContents->setFrameShape(QFrame::NoFrame);
  Fill(*FContents, kItemColour);
  FContents->viewport()->setAutoFillBackground(true);
  // Mouse presses reach the labels and the memo's viewport rather than the item, so the filter
  // watches them there. The viewport is used because a scroll area receives its mouse events
  // through it.
  for (QWidget* child : {static_cast<QWidget*>(FTitle), static_cast<QWidget*>(FDateAndPage),
                         static_cast<QWidget*>(FContents->viewport())})
    child->installEventFilter(this);
  connect(FContents, &QPlainTextEdit::textChanged, this, [this] { GuardEventHandler([this] { ContentsChanged(); }); });
  connect(FReplyAction, &QAction::triggered, this, [this] {
    GuardEventHandler([this] {
      if (FPanePage != nullptr) FPanePage->ReplyTo(*this);
    });
  });
  addAction(FReplyAction);
  // With this policy Qt hands the context menu request to the parent widget, so a right click in
  // the memo opens the item's own menu instead of the text editor's.
  FContents->setContextMenuPolicy(Qt::NoContextMenu);
  resize(width(), kItemHeight);
}

// An item destroyed on its own takes itself out of its owner's list. When an owner goes, the
// replies' back pointers are cleared here first, because Qt deletes the child widgets only after
// this body has run.
TkwPDFAnnotListItem::~TkwPDFAnnotListItem() {
  if (FParent != nullptr) std::erase(FParent->FChildAnnots, this);
  // Replies go with their owner; none may point back at it afterwards.
  for (TkwPDFAnnotListItem* child : FChildAnnots) child->FParent = nullptr;
}

// Call this once per item and before its annotation is set: SetAnnot decides on the frame, the ">
// " prefix and the colours by looking at FParent.
void TkwPDFAnnotListItem::SetParentAnnotItem(TkwPDFAnnotListItem* value) {
  FParent = value;
  if (value != nullptr) value->FChildAnnots.push_back(this);
}

void TkwPDFAnnotListItem::TakeAnnot(TkwPDAnnotPtr value) {
  // The plain pointer is fetched first because the move leaves value empty.
  TkwPDAnnot* annot = value.get();
  FOwnedAnnot = std::move(value);
  SetAnnot(annot);
}

// Also serves to refresh an item: AddAnnotation calls it again with the annotation the item
// already holds. The page number must be set beforehand, since it is written into the date line.
void TkwPDFAnnotListItem::SetAnnot(TkwPDAnnot* value) {
  FAnnot = value;
  if (value == nullptr) return;
  QString author;
  try {
    author = ToQString(value->GetAuthor()).trimmed();
  } catch (const std::exception&) {
    // An author that cannot be read shows none.
  }
  if (FParent != nullptr) {
    setFrameShape(QFrame::NoFrame);
    FTitle->setText(QStringLiteral("> ") + author);
    // A reply added below a highlighted item takes the highlight colours at once.
    if (FParent->FSelected) SetColours(true);
  } else if (!author.isEmpty()) {
    FTitle->setText(author);
  }
  // A year of 0 is treated as no date. The page number is part of this text, so an annotation
  // without a date leaves the label as it was.
  if (const TkwPDDate* date = value->GetDate(); date != nullptr && date->GetYear() != 0) {
    const QLocale locale = QLocale::system();
    const QDate day(date->GetYear(), date->GetMonth(), date->GetDay());
    const QTime time(date->GetHour(), date->GetMinutes(), date->GetSeconds());
    FDateAndPage->setText(QStringLiteral("Page %1  %2 %3")
                              .arg(FPageNumber)
                              .arg(locale.toString(day, QLocale::ShortFormat), locale.toString(time, QLocale::ShortFormat)));
  }
  const QString contents = ToQString(value->GetContents());
  // Only a different text replaces the memo's, so the cursor stays where the user is typing.
  if (contents != FContents->toPlainText()) {
    // Setting the text emits textChanged, which would run ContentsChanged, write the same text
    // back to the annotation and announce a change nobody made.
    const QSignalBlocker quiet(FContents);
    FContents->setPlainText(contents);
  }
  // The flag limits the shrink to once per item. Every refresh comes through here again, and an
  // item with an empty memo would otherwise lose kEmptyContentsShrink each time.
  if (contents.trimmed().isEmpty() && !FIsResizeHandled) {
    // Only the item itself: the items above keep their height.
    FIsResizeHandled = true;
    resize(width(), height() - kEmptyContentsShrink);
  }
}

// Runs on each edit of the memo. The announcement leads back to SetAnnot through the plug-in's
// Refresh; by then the annotation and the memo hold the same text, so the memo is left alone.
void TkwPDFAnnotListItem::ContentsChanged() {
  if (FAnnot == nullptr) return;
  FAnnot->SetContents(UnicodeToUTF8(FContents->toPlainText().toStdU16String()));
  if (FPanePage != nullptr) FPanePage->AnnounceChange();
}

void TkwPDFAnnotListItem::SetColours(bool selected) {
  Fill(*this, selected ? kSelectedColour : kItemColour);
  Fill(*FContents, selected ? QColor(Qt::white) : kItemColour);
}

// Colours the ancestors up to the top item and everything below this item, but not the ancestors'
// other replies. If A has the replies B and C, highlighting B colours A, B and the replies to B,
// while C keeps its colours.
void TkwPDFAnnotListItem::Highlight(bool selected) {
  TkwPDFAnnotListItem* top = this;
  while (top->FParent != nullptr) {
    top = top->FParent;
    top->SetColours(selected);
    top->FSelected = selected;
  }
  std::vector<TkwPDFAnnotListItem*> pending{this};
  while (!pending.empty()) {
    TkwPDFAnnotListItem* item = pending.back();
    pending.pop_back();
    item->SetColours(selected);
    item->FSelected = selected;
    pending.insert(pending.end(), item->FChildAnnots.begin(), item->FChildAnnots.end());
  }
}

void TkwPDFAnnotListItem::Select() {
  QPointer<TkwPDFAnnotListItem>& selected = SelectedItem();
  // The old highlight has to go first. Two replies in one thread share their ancestors, and
  // clearing afterwards would take the colour off the ones just highlighted.
  if (selected != nullptr && selected->FSelected) selected->Highlight(false);
  Highlight(true);
  selected = this;
}

// Replies lie inside the rectangle of the item they answer, so room for a new one is needed at
// each level. A reply to B, where B answers A, makes both B and A taller by delta.
void TkwPDFAnnotListItem::Grow(int delta) {
  for (TkwPDFAnnotListItem* item = this; item != nullptr; item = item->FParent)
    item->resize(item->width(), item->height() + delta);
}

// Places the labels at the top, the visible replies at the bottom, and gives the memo what is left
// between them. It uses the current size and never changes it, so heights must be settled before,
// by Grow or by SetAnnot.
void TkwPDFAnnotListItem::Realign() {
  const int w = width();
  int top = kInnerMargin;
  for (QLabel* label : {FTitle, FDateAndPage}) {
    const int h = label->sizeHint().height();
    label->setGeometry(kInnerMargin, top, std::max(w - 2 * kInnerMargin, 0), h);
    top += h;
  }
  // Replies stack from the bottom edge up, the one added last nearest to the memo.
  int bottom = height();
  // With a height of 300 and two replies 80 high with margins of 1 above and 0 below, the first
  // goes to y 220 and leaves bottom at 219; the second goes to 139 and leaves 138. Hidden replies
  // are skipped, so during a search their room goes to the memo.
  for (TkwPDFAnnotListItem* child : FChildAnnots) {
    if (child->isHidden()) continue;
    const QMargins& m = child->FMargins;
    bottom -= m.bottom() + child->height();
    child->setGeometry(m.left(), bottom, std::max(w - m.left() - m.right(), 0), child->height());
    // A hidden widget hears of its new size only once shown: its replies are placed now.
    child->Realign();
    bottom -= m.top();
  }
  FContents->setGeometry(kInnerMargin, top + kInnerMargin, std::max(w - 2 * kInnerMargin, 0),
                         std::max(bottom - top - 2 * kInnerMargin, 0));
}

void TkwPDFAnnotListItem::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Realign();
}

void TkwPDFAnnotListItem::mousePressEvent(QMouseEvent* event) {
  // Taken here: the item this one replies to must not select itself as well.
  event->accept();
  Select();
  if (event->button() == Qt::LeftButton && FPanePage != nullptr) FPanePage->ShowInViewer(*this);
}

// The right-clicked item is selected first, so the menu visibly belongs to it. The menu is made
// from the item's action list, which holds Reply from the constructor on.
void TkwPDFAnnotListItem::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  Select();
  ExecCommentMenu(*this, actions(), event->globalPos());
}

// The press is passed on rather than swallowed, so a click in the memo selects the item and still
// places the text cursor.
bool TkwPDFAnnotListItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    Select();
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && FPanePage != nullptr)
      FPanePage->ShowInViewer(*this);
  }
  return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------
// TkwvPDFAnnotViewerPanePage

TkwvPDFAnnotViewerPanePage::TkwvPDFAnnotViewerPanePage(QWidget* navigationPane, TkwBaseDocumentViewer* documentViewer,
                                                       TkwBaseDocument* document)
    : TkwBaseNavigationPanePage(navigationPane, documentViewer, document),
      FInnerContainer(new QScrollArea(this)),
      FListPanel(new QWidget()),
      FTitleBar(new QWidget(this)),
      FSearchEdit(new QLineEdit(FTitleBar)),
      FPDFDocument(dynamic_cast<TkwvPDFDocument*>(document)),
      FViewer(documentViewer) {
  // When the given viewer is the outer control, messages have to go to the viewer inside it;
  // AnnounceChange uses this pointer, while page jumps go through FViewer.
  if (auto* control = dynamic_cast<TkwDocumentViewer*>(documentViewer))
    FActualViewer = control->GetViewer();
  else
    FActualViewer = documentViewer;
  SetCaption(u"Comments");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(3);
  layout->addWidget(FTitleBar);
  layout->addWidget(FInnerContainer, 1);

  FTitleBar->setFixedHeight(kTitleBarHeight);
  auto* barLayout = new QVBoxLayout(FTitleBar);
  barLayout->setContentsMargins(2, 2, 5, 2);
  barLayout->addWidget(FSearchEdit);
  QFont searchFont = FSearchEdit->font();
  searchFont.setPointSize(9);
  FSearchEdit->setFont(searchFont);
  QPalette searchPalette = FSearchEdit->palette();
  searchPalette.setColor(QPalette::PlaceholderText, QColor(Qt::gray));
  FSearchEdit->setPalette(searchPalette);
  // A placeholder, not text: what the user types is all the box holds.
  FSearchEdit->setPlaceholderText(QString::fromUtf16(kSearchPlaceholder));
  FSearchEdit->installEventFilter(this);

  FInnerContainer->setFrameShape(QFrame::NoFrame);
  // The list panel follows the viewport's width, and the minimum height set by RealignList is what
  // makes the area scroll. setWidget below also takes ownership of the panel, which was created
  // without a parent.
  FInnerContainer->setWidgetResizable(true);
  FInnerContainer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Fill(*FInnerContainer->viewport(), kListColour);
  Fill(*FListPanel, kListColour);
  FListPanel->installEventFilter(this);
  FInnerContainer->setWidget(FListPanel);
}

TkwvPDFAnnotViewerPanePage::~TkwvPDFAnnotViewerPanePage() {
  SelectedItem() = nullptr;
  // The items go with the list panel; nothing may reach them through the map meanwhile.
  FControls.clear();
  FTopItems.clear();
}

// Stops at the first annotation that is not a form widget. A document that is of another type or
// not loaded counts as empty.
bool TkwvPDFAnnotViewerPanePage::GetisEmpty() const {
  if (FPDFDocument == nullptr || !FPDFDocument->GetIsLoaded()) return true;
  const int count = FPDFDocument->GetPageCount();
  for (int i = 1; i <= count; ++i) {
    auto* page = dynamic_cast<TkwvPDFPage*>(FPDFDocument->GetPage(i));
    std::vector<TkwPDAnnotPtr>* annots = page != nullptr ? page->GetAnnots() : nullptr;
    if (annots == nullptr) continue;
    for (const TkwPDAnnotPtr& annot : *annots)
      if (annot != nullptr && annot->GetAnnotType() != TkwPDAnnotType::annotWidget) return false;
  }
  return true;
}

// Can be called repeatedly: annotations already listed are updated in place and new ones are
// added. No item is removed here.
void TkwvPDFAnnotViewerPanePage::Activate() {
  if (FPDFDocument == nullptr || !FPDFDocument->GetIsLoaded()) return;
  // AddAnnotation puts each new top-level item at the front of the list, so pages are visited from
  // last to first. With three pages, 3, 2 and 1 are added in turn and the first fill shows page 1
  // at the top.
  for (int i = FPDFDocument->GetPageCount(); i >= 1; --i) {
    auto* page = dynamic_cast<TkwvPDFPage*>(FPDFDocument->GetPage(i));
    std::vector<TkwPDAnnotPtr>* annots = page != nullptr ? page->GetAnnots() : nullptr;
    if (annots == nullptr) continue;
    for (const TkwPDAnnotPtr& annot : *annots) {
      if (annot == nullptr) continue;
      try {
        if (!IsListed(annot->GetAnnotType()) || !annot->IsValid()) continue;
        AddAnnotation(*annot, i);
      } catch (const std::exception&) {
        // A malformed annotation is left out of the list.
      }
    }
  }
  RealignList();
}

// Works in two passes: it follows the reply links upwards to collect what is not listed yet, then
// creates the items from the top down, because an item needs its owner's widget to exist. An
// annotation created early as someone's target is found by key when the page walk reaches it.
void TkwvPDFAnnotViewerPanePage::AddAnnotation(TkwPDAnnot& annot, int pageNumber) {
  if (TkwPDFAnnotListItem* listed = FindListItem(FControls, annot)) {
    // The item re-reads the annotation it already holds, not the one passed in, which may be a
    // different object with the same key.
    listed->SetAnnot(listed->GetAnnot());
    return;
  }
  // The reply chain up to the first annotation that is listed already (it owns the chain's top) or that
  // answers nothing. An annotation met twice on the chain closes a cycle and ends it as a top-level item.
  struct TLink {
    TkwPDAnnot* Annot;
    // Set only for targets fetched through a reply link, and later moved into their item. It is
    // null for the first link, whose annotation stays with the caller.
    TkwPDAnnotPtr Owned;
    int PageNumber;
  };
  std::vector<TLink> chain;
  chain.push_back({&annot, nullptr, pageNumber});
  std::set<std::string> onChain{KeyOf(annot)};
  TkwPDFAnnotListItem* owner = nullptr;
  while (true) {
    TkwPDAnnotPtr target = chain.back().Annot->GetInReplyToAnnot();
    if (target == nullptr) break;
    if (TkwPDFAnnotListItem* listed = FindListItem(FControls, *target)) {
      owner = listed;
      break;
    }
    std::string key = KeyOf(*target);
    // If A answers B and B answers A, adding A collects A and B and then meets A's key again. The
    // walk stops, B becomes a top-level item and A its reply.
    if (!onChain.insert(std::move(key)).second) break;
    // A target without /P has no page of its own: it is shown with the page of its reply.
    const int targetPage = target->GetPage() != nullptr ? target->GetPageNumber() : chain.back().PageNumber;
    // Read before the move empties target; the page number above must also be taken first.
    TkwPDAnnot* raw = target.get();
    chain.push_back({raw, std::move(target), targetPage});
  }
  // If C answers B and B answers A, with none listed, the chain is C, B, A. Going backwards
  // creates A in the list panel, B inside A and C inside B, and A grows twice. Page number and
  // owner are set before the annotation because SetAnnot reads both.
  for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
    auto* item = new TkwPDFAnnotListItem(owner != nullptr ? static_cast<QWidget*>(owner) : FListPanel);
    item->SetViewer(FViewer);
    item->SetPageNumber(link->PageNumber);
    item->SetPanePage(this);
    if (owner != nullptr) {
      item->SetParentAnnotItem(owner);
      // Left margins run 1, 3, 5 with the reply depth, each measured inside the owner's own
      // rectangle.
      item->SetMargins(QMargins(owner->GetMargins().left() + kReplyIndent, 1, 1, 0));
      owner->Grow(TkwPDFAnnotListItem::kItemHeight);
    } else {
      item->SetMargins(QMargins(1, 1, 1, 0));
      FTopItems.insert(FTopItems.begin(), item);
    }
    const std::string key = KeyOf(*link->Annot);
    if (link->Owned != nullptr)
      item->TakeAnnot(std::move(link->Owned));
    else
      item->SetAnnot(link->Annot);
    FControls[key] = item;
    // A new child widget counts as hidden until it is shown, and both layout methods skip hidden
    // items.
    item->show();
    owner = item;
  }
}

// Two items of heights 80 and 50 with margins of 1 above and 0 below land at y 1 and y 82, and the
// panel's minimum height becomes 132. Hidden items take no room.
void TkwvPDFAnnotViewerPanePage::RealignList() {
  const int w = FListPanel->width();
  int top = 0;
  for (TkwPDFAnnotListItem* item : FTopItems) {
    if (item->isHidden()) continue;
    const QMargins& m = item->GetMargins();
    top += m.top();
    item->setGeometry(m.left(), top, std::max(w - m.left() - m.right(), 0), item->height());
    // Called explicitly because setGeometry sends no resize event when the size is unchanged, yet
    // replies may have been added, shown or hidden since the last layout.
    item->Realign();
    top += item->height() + m.bottom();
  }
  FListPanel->setMinimumHeight(top);
}

// Brings the page's tab into view if there is something to list, unless the pane is set never to
// show, and then updates the list in either case.
void TkwvPDFAnnotViewerPanePage::Refresh() {
  if (!GetisEmpty()) {
    TkwDocumentViewerNavigationPane* pane = nullptr;
    for (QWidget* up = parentWidget(); up != nullptr && pane == nullptr; up = up->parentWidget())
      pane = qobject_cast<TkwDocumentViewerNavigationPane*>(up);
    if (pane != nullptr && pane->GetVisiblity() != TkwNavPaneVisiblity::npvNever) {
      QTabWidget& tabs = pane->GetContainer();
      // The tab widget holds this page's parent, not the page itself, so the parent is what it is
      // asked for.
      const int index = tabs.indexOf(parentWidget());
      if (index >= 0) {
        tabs.setTabVisible(index, true);
        // A page that was empty when the pane was built may be the only one to show now.
        if (!tabs.isTabVisible(tabs.currentIndex())) tabs.setCurrentIndex(index);
      }
      show();
      pane->show();
    }
  }
  Activate();
}

// Ignores case and compares the title, memo, date line, annotation name and class name. Empty text
// matches everything and so restores the full list.
void TkwvPDFAnnotViewerPanePage::Search(const QString& text) {
  const QString wanted = text.toLower();
  // All items are hidden before any is shown. From then on a visible item always has visible
  // ancestors, which is why the climb below may stop at the first one that is not hidden.
  for (const auto& entry : FControls) entry.second->hide();
  for (const auto& entry : FControls) {
    TkwPDFAnnotListItem* item = entry.second;
    bool matches = wanted.isEmpty();
    if (!matches) {
      TkwPDAnnot* annot = item->GetAnnot();
      matches = item->GetTitle().text().toLower().contains(wanted) ||
                item->GetContents().toPlainText().toLower().contains(wanted) ||
                item->GetDateAndPage().text().toLower().contains(wanted) ||
                (annot != nullptr && (ToQString(annot->GetName()).toLower().contains(wanted) ||
                                      ToQString(AnnotClassName(*annot)).toLower().contains(wanted)));
    }
    if (!matches) continue;
    for (TkwPDFAnnotListItem* shown = item; shown != nullptr && shown->isHidden(); shown = shown->GetParentAnnotItem())
      shown->show();
  }
  RealignList();
}

void TkwvPDFAnnotViewerPanePage::ShowInViewer(TkwPDFAnnotListItem& item) {
  if (FViewer == nullptr || item.GetPageNumber() < 1) return;
  int top = 0, left = 0;
  // Only an annotation placed on the item's page has a place there; others show the page's top.
  TkwPDAnnot* annot = item.GetAnnot();
  TkwPDPage* page = annot != nullptr ? annot->GetPage() : nullptr;
  TkwPDDictionary* dict = annot != nullptr ? annot->GetDictionary() : nullptr;
  const auto* rect = dict != nullptr ? dynamic_cast<const TkwPDArray*>(dict->LookUp("Rect")) : nullptr;
  if (page != nullptr && page->GetPageNum() == item.GetPageNumber() && rect != nullptr && rect->GetLength() >= 4) {
    // The rectangle's top left corner in default user space, shown where a destination to it would be.
    const double x = std::min(NumberAt(*rect, 0), NumberAt(*rect, 2));
    const double y = std::max(NumberAt(*rect, 1), NumberAt(*rect, 3));
    const TkwPageDestination corner = PagePointDestination(*page, x, true, y, true);
    // Leaves kShowMargin of space above the annotation; near the page's upper edge the result is
    // held at 0.
    top = std::max(0, corner.Y - kShowMargin);
    left = std::max(0, corner.X);
  }
  GuardEventHandler([&] { FViewer->GoToPage(item.GetPageNumber(), top, left); });
}

void TkwvPDFAnnotViewerPanePage::AnnounceChange() {
  // While the plug-in is refreshing this page the lock is set; a message sent then would start
  // another refresh from within the first.
  if (!FLockMessageProcessing) SendViewerMessage(FActualViewer.data(), kPluginMsgAnnotationsChanged, nullptr, 0);
}

// The reply gets the target's rectangle and the viewer's user as its title before it is inserted
// on the item's page. Nothing happens without a PDF document, an annotation or a page.
void TkwvPDFAnnotViewerPanePage::ReplyTo(TkwPDFAnnotListItem& item) {
  TkwPDAnnot* target = item.GetAnnot();
  if (FPDFDocument == nullptr || target == nullptr) return;
  // The item's page from the document: the viewer keeps panels only for the pages near the one shown.
  auto* page = dynamic_cast<TkwvPDFPage*>(FPDFDocument->GetPage(item.GetPageNumber()));
  if (page == nullptr) return;
  TkwPDTextAnnot reply;
  if (const TkwPDRect* r = target->GetRect()) reply.SetRect(r->GetLeft(), r->GetTop(), r->GetRight(), r->GetBottom());
  reply.SetTitle(FViewer != nullptr ? UnicodeToUTF8(FViewer->GetUser()) : AnsiString());
  try {
    page->InsertAnnotation(reply, target);
  } catch (const std::exception&) {
    // The page is left as the failed insertion left it; announce what may have changed.
  }
  AnnounceChange();
  // The list is also refreshed directly, so the reply appears even if no plug-in answers the
  // message. Doing it twice adds no duplicates, since listed annotations are found by key.
  Refresh();
}

TkwPDFAnnotListItem* TkwvPDFAnnotViewerPanePage::FindItem(TkwPDAnnot& annot) const {
  return FindListItem(FControls, annot);
}

bool TkwvPDFAnnotViewerPanePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FListPanel) {
    // A new panel width changes the width of every visible item, so they are all placed again.
    if (event->type() == QEvent::Resize) RealignList();
  } else if (watched == FSearchEdit && event->type() == QEvent::KeyRelease) {
    // On key release the edit already contains the typed character; on key press the search would
    // run one character behind.
    GuardEventHandler([this] { Search(FSearchEdit->text()); });
  }
  return inherited::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------
// TkwvPDFAnnotPanePageViewerPlugin

TkwvPDFAnnotPanePageViewerPlugin::TkwvPDFAnnotPanePageViewerPlugin(TkwBaseDocument* document,
                                                                   TkwBaseDocumentViewer* viewer)
    : TkwvViewerPlugin(document, viewer) {
  if (dynamic_cast<TkwvPDFDocument*>(document) != nullptr) AllocateHandle();
}

// A page once found is remembered, while a failed search is repeated at the next call, so a page
// that becomes available later is still picked up.
TkwvPDFAnnotViewerPanePage* TkwvPDFAnnotPanePageViewerPlugin::GetAnnotsPanePage() {
  if (FAnnotPanePage != nullptr || FViewer == nullptr) return FAnnotPanePage.data();
  // The viewer control holds the inner viewer in its splitter.
  TkwDocumentViewer* control = nullptr;
  for (QWidget* up = FViewer->parentWidget(); up != nullptr && control == nullptr; up = up->parentWidget())
    control = qobject_cast<TkwDocumentViewer*>(up);
  // The nearest control above must hold exactly this viewer; otherwise its pane belongs to another
  // one and its page must not be refreshed.
  if (control == nullptr || control->GetViewer() != FViewer) return nullptr;
  for (TkwBaseNavigationPanePage* page : control->GetNavigationPane().GetEnabledPages())
    if (auto* comments = qobject_cast<TkwvPDFAnnotViewerPanePage*>(page)) {
      FAnnotPanePage = comments;
      break;
    }
  return FAnnotPanePage.data();
}

void TkwvPDFAnnotPanePageViewerPlugin::WndProc(TkwViewerMessage& message) {
  if (message.GetMsg() != kPluginMsgAnnotationsChanged) return;
  TkwvPDFAnnotViewerPanePage* page = GetAnnotsPanePage();
  if (page == nullptr) return;
  // The lock spans the whole refresh, so that AnnounceChange stays silent if the update touches an
  // annotation. It has to be released afterwards, or later edits by the user would no longer be
  // announced.
  page->SetLockMessageProcessing(true);
  GuardEventHandler([page] { page->Refresh(); });
  page->SetLockMessageProcessing(false);
}

}  // namespace kw
