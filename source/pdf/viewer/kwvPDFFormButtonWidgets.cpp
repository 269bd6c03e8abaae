/*
 * Paints push buttons and radio items and carries a radio choice between the screen and the field.
 * The group widget makes the items, and all of them work on one field object. On a click or Space
 * an item writes its index to that object, then has the group read the index back, uncheck its
 * other items and report the change. ShowFieldValue runs the other way, from field to items, and
 * reports nothing.
 */
#include "kwvPDFFormButtonWidgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "kwvPDFormField.h"
#include "kwvPDPage.h"

namespace kw {

namespace {

// The character a checked radio item shows; the circle has an empty form for the unchecked state.
UnicodeString RadioSymbol(TkwSelectionSymbol symbol, bool checked) {
  // The circle is settled first because it shows a character in both states; the other symbols
  // give an empty text when unchecked, at which paintEvent stops.
  if (symbol == TkwSelectionSymbol::csCircle) return checked ? u"\u25C9" : u"\u25CB";
  if (!checked) return {};
  return symbol == TkwSelectionSymbol::csStar ? u"\u272A" : CheckBoxSymbol(symbol);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwPushButtonFormWidget

TkwPushButtonFormWidget::TkwPushButtonFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : TkwViewerFormWidget(field, panel, viewer) {
  // The width at rest, which leaveEvent restores; keep the two equal.
  FPenWidth = 3;
  setCursor(Qt::PointingHandCursor);
}

QString TkwPushButtonFormWidget::GetCaption() const {
  // An element of another type, or none, gives an empty caption instead of a failed cast.
  auto* button = dynamic_cast<TkwPDFormPushButton*>(GetPageElement());
  return button != nullptr ? QString::fromStdU16String(UTF8ToUnicode(button->GetNormalCaption())) : QString();
}

void TkwPushButtonFormWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The shape goes first, since what follows is drawn over it. The focus mark thickens with the
  // outline: 3 - 2 = 1 at rest, 4 - 2 = 2 under the pointer.
  PaintShape(painter);
  // Inside the thick outline.
  PaintFocusMark(painter, rect().adjusted(2, 2, -2, -2), std::max(0, FPenWidth - 2));
  painter.setPen(palette().color(QPalette::WindowText));
  DrawCentred(painter, GetCaption());
}

void TkwPushButtonFormWidget::enterEvent(QEnterEvent*) {
  FPenWidth = 4;
  update();
}

void TkwPushButtonFormWidget::leaveEvent(QEvent*) {
  FPenWidth = 3;
  update();
}

// ---------------------------------------------------------------------------------------------------------
// TkwRadioItemFormWidget

TkwRadioItemFormWidget::TkwRadioItemFormWidget(TkwPDFormField* item, QWidget* panel, TkwBaseDocumentViewer* viewer,
                                               int index, TkwPDFormRadioButton* radio)
    : TkwViewerFormWidget(item, panel, viewer), FIndex(index), FParent(radio), FSymbol(radio->GetSymbol()) {
  setCursor(Qt::ArrowCursor);
  // A field whose value names no option (/Off) shows every item unchecked.
  FChecked = index == radio->GetSelectedItemIndex() && radio->GetItemOption(index) == radio->GetValue();
  // Qt sends no mouse or key input to a disabled widget, so a read-only field never reaches
  // Choose; paintEvent also picks the disabled colour by this state.
  setEnabled(!radio->GetIsReadOnly());
}

// Changes only what is shown; the field is not written.
void TkwRadioItemFormWidget::SetChecked(bool value) {
  if (FChecked == value) return;
  FChecked = value;
  update();
}

UnicodeString TkwRadioItemFormWidget::GetSymbolText() const { return RadioSymbol(FSymbol, FChecked); }

void TkwRadioItemFormWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The page is drawn without its widget annotations: the item shows where it stands in the widget colour.
  painter.setPen(Qt::NoPen);
  painter.setBrush(FBrushColor);
  if (FSymbol == TkwSelectionSymbol::csCircle)
    painter.drawEllipse(rect());
  else
    painter.drawRect(rect());
  PaintFocusMark(painter, rect());
  const QString symbol = QString::fromStdU16String(GetSymbolText());
  if (symbol.isEmpty()) return;
  QFont face(QStringLiteral("DejaVu Sans"));
  face.setBold(true);
  // Qt needs a pixel size above zero, hence the lower bound for a collapsed widget.
  face.setPixelSize(std::max(1, std::min(width(), height())));
  // The glyph's outline, centred and fitted: the symbols differ much in their side bearings and heights.
  QPainterPath glyph;
  glyph.addText(0, 0, face, symbol);
  const QRectF ink = glyph.boundingRect();
  // An empty outline has nothing to fill and could make the division below one by zero.
  if (ink.isEmpty()) return;
  // Only shrinks. In a 20 by 20 widget, ink 24 wide gives 0.9 * 20 / 24 = 0.75, while ink 15 wide
  // gives 1.2, held at 1.0.
  const double scale = std::min(1.0, 0.9 * std::min(width(), height()) / std::max(ink.width(), ink.height()));
  // The last transform meets the glyph first: its ink centre moves to the origin, is scaled there,
  // then lands in the widget's middle.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.scale(scale, scale);
  painter.translate(-ink.center());
  painter.fillPath(glyph, isEnabled() ? palette().color(QPalette::WindowText)
                                      : palette().color(QPalette::Disabled, QPalette::Text));
}

void TkwRadioItemFormWidget::mousePressEvent(QMouseEvent*) { Choose(); }

void TkwRadioItemFormWidget::keyPressEvent(QKeyEvent* event) {
  // Space selects an item the Tab order or a click focused, instead of scrolling the page.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    event->accept();
    // A held key chooses once; its repeats are still accepted, so they do not scroll either.
    if (!event->isAutoRepeat()) Choose();
    return;
  }
  TkwViewerFormWidget::keyPressEvent(event);
}

void TkwRadioItemFormWidget::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space)
    event->accept();
  else
    TkwViewerFormWidget::keyReleaseEvent(event);
}

// The item checks itself because the group only ever unchecks. The index must be in the field
// before SetFormValue, which reads it from there: with item 0 checked, a click on item 2 stores 2,
// and the group then clears item 0.
void TkwRadioItemFormWidget::Choose() {
  if (!FChecked) {
    FChecked = true;
    FParent->SetSelectedItemIndex(FIndex);
    if (FRadioGroup != nullptr) FRadioGroup->SetFormValue();
  } else if (!FParent->GetAtleastOneSelectedItem() && FParent->GetSelectedItemIndex() != FIndex) {
    FChecked = false;
  }
  update();
}

// ---------------------------------------------------------------------------------------------------------
// TkwRadioGroupFormWidget

TkwRadioGroupFormWidget::TkwRadioGroupFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : TkwViewerFormWidget(field, panel, viewer) {
  FBrushColor = Qt::transparent;
  setCursor(Qt::ArrowCursor);
  auto* radio = dynamic_cast<TkwPDFormRadioButton*>(field);
  if (radio == nullptr) return;
  auto* viewerPage = qobject_cast<TkwBaseViewerPage*>(panel);
  // Page 0 stands for an unknown page and turns the filter below off.
  const int pageNumber = viewerPage != nullptr ? viewerPage->GetConnectedPage() : 0;
  for (int i = 0; i < radio->GetItemCount(); ++i) {
    TkwPDRadioItem* item = radio->GetRadioItem(i);
    if (item == nullptr) continue;
    // A group spread over pages shows on each panel the items of that page (items naming no page on all).
    const TkwPDPage* itemPage = item->GetPage();
    if (itemPage != nullptr && pageNumber > 0 && itemPage->GetPageNum() != pageNumber) continue;
    // The item gets its index in the field, not its place in FInput: if only option 2 is on this
    // page, FInput holds one item with index 2.
    auto* widget = new TkwRadioItemFormWidget(item, panel, viewer, i, radio);
    widget->SetRadioGroup(this);
    FInput.emplace_back(widget);
  }
}

// Items already destroyed are skipped, so a position in the result is no option index; use
// GetIndex.
std::vector<TkwRadioItemFormWidget*> TkwRadioGroupFormWidget::GetInput() const {
  std::vector<TkwRadioItemFormWidget*> out;
  for (const QPointer<TkwRadioItemFormWidget>& item : FInput)
    if (item != nullptr) out.push_back(item.data());
  return out;
}

std::vector<TkwViewerFormWidget*> TkwRadioGroupFormWidget::GetSubWidgets() const {
  const std::vector<TkwRadioItemFormWidget*> items = GetInput();
  return {items.begin(), items.end()};
}

void TkwRadioGroupFormWidget::SetFormValue() {
  auto* radio = dynamic_cast<TkwPDFormRadioButton*>(GetPageElement());
  if (radio == nullptr) return;
  const int selected = radio->GetSelectedItemIndex();
  for (TkwRadioItemFormWidget* item : GetInput())
    if (item->GetIndex() != selected) item->SetChecked(false);
  // Comes last, when the items already agree with the field.
  ValueWritten();
}

// The value must match as well as the index, as in the item's constructor: index 0 with the value
// /Off checks nothing. The index test comes first, so GetItemOption is asked only for an index
// some item has.
void TkwRadioGroupFormWidget::ShowFieldValue() {
  auto* radio = dynamic_cast<TkwPDFormRadioButton*>(GetPageElement());
  if (radio == nullptr) return;
  const int selected = radio->GetSelectedItemIndex();
  const AnsiString value = radio->GetValue();
  for (TkwRadioItemFormWidget* item : GetInput())
    item->SetChecked(item->GetIndex() == selected && radio->GetItemOption(selected) == value);
}

void TkwRadioGroupFormWidget::UpdateWidget() {
  for (TkwRadioItemFormWidget* item : GetInput()) item->UpdateWidget();
}

}  // namespace kw
