#include "kwvPDFFormChoiceWidgets.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "Numbers.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDFFormFillingViewerPlugin.h"
#include "kwvPDFormField.h"
#include "kwvPDTextString.h"

namespace kw {

namespace {

QString OptionText(const AnsiString& text) { return QString::fromStdU16String(UTF8ToUnicode(text)); }

// The field's selected values: every entry of a /V array (a list of several selections), else the value.
std::vector<AnsiString> SelectedValues(TkwPDFormChoiceBox& field) {
  TkwPDDictionary* dict = field.GetDictionary();
  if (const auto* values = dict != nullptr ? dynamic_cast<const TkwPDArray*>(InheritedFieldEntry(dict, "V")) : nullptr) {
    std::vector<AnsiString> out;
    for (int i = 0; i < values->GetLength(); ++i) out.push_back(PDFStringToUTF8(values->Get(i)));
    return out;
  }
  return {field.GetValue()};
}

// The rows of the field's value, in the value's order: each value names the option whose export value it is,
// else the one whose display text it is. A value that names no option falls back to the /I indices. Rows at
// count or beyond are left out; a field of one selection takes the first row only.
std::vector<int> SelectedRows(TkwPDFormChoiceBox& field, int count, bool several) {
  std::vector<int> rows;
  const auto take = [&rows, count](int row) {
    if (row >= 0 && row < count && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  };
  for (const AnsiString& value : SelectedValues(field)) take(field.FindOption(value));
  TkwPDDictionary* dict = field.GetDictionary();
  const auto* indices = dict != nullptr ? dynamic_cast<const TkwPDArray*>(dict->LookUp("I")) : nullptr;
  if (rows.empty() && indices != nullptr)
    for (int i = 0; i < indices->GetLength(); ++i)
      if (const auto* index = dynamic_cast<const TkwPDInteger*>(indices->Get(i))) take(index->GetValue());
  if (!several && rows.size() > 1) rows.resize(1);
  return rows;
}

// Selects the rows of the field's value in list, every other row unselected; the first becomes current.
void SelectValues(TkwPDFormChoiceBox& field, QListWidget& list) {
  list.clearSelection();
  const std::vector<int> rows =
      SelectedRows(field, list.count(), list.selectionMode() != QAbstractItemView::SingleSelection);
  for (const int row : rows) list.item(row)->setSelected(true);
  if (!rows.empty()) list.setCurrentRow(rows.front(), QItemSelectionModel::NoUpdate);
}

// Makes the combo's current row the one of the field's value; the first for a value that names no option.
void ShowValue(TkwPDFormChoiceBox& field, QComboBox& combo) {
  const std::vector<int> rows = SelectedRows(field, combo.count(), false);
  combo.setCurrentIndex(rows.empty() ? 0 : rows.front());
}

void FillOptions(TkwPDFormChoiceBox& field, const std::function<void(const QString&)>& add) {
  for (int i = 0; i < field.OptionCount(); ++i) add(OptionText(field.GetOption(i)));
}

// The input controls' shared key and focus handling: Tab and Shift+Tab move through the plug-in, taking
// the focus makes the widget the plug-in's current one, losing it to another control leaves the field.
bool RouteTab(TkwViewerFormWidget* widget, QKeyEvent* event) {
  if (!IsTabKey(*event)) return false;
  if (widget != nullptr) widget->InputKeyDown(event->key(), event->modifiers());
  return true;
}

void EnterInput(TkwViewerFormWidget* widget) {
  if (widget != nullptr && widget->GetWidgetManager() != nullptr) widget->GetWidgetManager()->SetCurrentWidget(widget);
}

void LeaveInput(TkwViewerFormWidget* widget, const QFocusEvent* event) {
  // Another window or the input's own popup taking the focus does not leave the field.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  if (widget != nullptr) widget->SetFormValue();
}

// Rows as high as the combo's widget.
class TkwComboItemDelegate : public QStyledItemDelegate {
 public:
  TkwComboItemDelegate(const TkwComboInput& combo, QObject* parent) : QStyledItemDelegate(parent), FCombo(combo) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (FCombo.GetItemHeight() > 0) size.setHeight(FCombo.GetItemHeight());
    return size;
  }

 private:
  const TkwComboInput& FCombo;
};

// Pixels above and below a combo box's line of automatic size.
constexpr int kComboInset = 1;

// Flat in the widget colour, without bevels; the keyboard focus shows as a dashed frame `mark` pixels wide,
// the text staying where it was.
QString ComboStyle(int mark) {
  return QStringLiteral("QComboBox { background: %1; border: %2px solid %1; padding: 0px 2px; }"
                        "QComboBox:focus { border: %2px dashed black; }")
      .arg(kFormWidgetColor.name())
      .arg(mark);
}

// The widget colour behind the options in a black outline; the keyboard focus shows as a dashed frame
// `mark` pixels wide, the rows staying where they were.
QString ListStyle(int mark) {
  return QStringLiteral("QListWidget { background: %1; border: 1px solid black; padding: %2px; }"
                        "QListWidget:focus { border: %3px dashed black; padding: 0px; }")
      .arg(kFormWidgetColor.name())
      .arg(mark - 1)
      .arg(mark);
}

void SetStyle(QWidget& input, const QString& style) {
  if (input.styleSheet() != style) input.setStyleSheet(style);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwListInput

TkwListInput::TkwListInput(TkwViewerFormWidget& widget, QWidget* panel) : QListWidget(panel), FWidget(&widget) {}

void TkwListInput::keyPressEvent(QKeyEvent* event) {
  if (!RouteTab(FWidget, event)) QListWidget::keyPressEvent(event);
}

void TkwListInput::keyReleaseEvent(QKeyEvent* event) {
  if (IsTabKey(*event))
    event->accept();
  else
    QListWidget::keyReleaseEvent(event);
}

void TkwListInput::wheelEvent(QWheelEvent* event) {
  // Passing over the list the wheel scrolls the page; a focused list scrolls its rows, and the page once
  // they end.
  if (hasFocus())
    QListWidget::wheelEvent(event);
  else
    event->ignore();
}

void TkwListInput::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  EnterInput(FWidget);
}

void TkwListInput::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  LeaveInput(FWidget, event);
}

// ---------------------------------------------------------------------------------------------------------
// TkwComboInput

TkwComboInput::TkwComboInput(TkwViewerFormWidget& widget, QWidget* panel) : QComboBox(panel), FWidget(&widget) {
  setItemDelegate(new TkwComboItemDelegate(*this, this));
}

void TkwComboInput::SetItemHeight(int value) { FItemHeight = std::max(0, value); }

void TkwComboInput::keyPressEvent(QKeyEvent* event) {
  if (!RouteTab(FWidget, event)) QComboBox::keyPressEvent(event);
}

void TkwComboInput::keyReleaseEvent(QKeyEvent* event) {
  if (IsTabKey(*event))
    event->accept();
  else
    QComboBox::keyReleaseEvent(event);
}

void TkwComboInput::wheelEvent(QWheelEvent* event) {
  // The wheel never changes the choice: it scrolls the page, and the open drop-down list scrolls itself.
  event->ignore();
}

void TkwComboInput::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  EnterInput(FWidget);
}

void TkwComboInput::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  LeaveInput(FWidget, event);
}

// ---------------------------------------------------------------------------------------------------------
// TkwChoiceFormWidget

TkwChoiceFormWidget::TkwChoiceFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : TkwViewerFormWidget(field, panel, viewer) {
  ReadAppearance();
}

void TkwChoiceFormWidget::ReadAppearance() {
  ReadDA();
  FAppearanceSize = FUsesDA && FDASize > 0 ? 0 : StoredAppearanceSize();
}

void TkwChoiceFormWidget::SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget) {
  TkwViewerFormWidget::SetWidgetAnnot(std::move(widget));
  ReadAppearance();
  ApplyItemFont();
}

QFont TkwChoiceFormWidget::ItemFont() const {
  QFont face = FUsesDA ? FDAFace : font();
  const double points = FUsesDA && FDASize > 0 ? FDASize : FAppearanceSize;
  const double scale = PageScale();
  if (points > 0) {
    face.setPixelSize(std::max(1, RoundInt(points * scale)));
  } else if (AutoSize() > 0) {
    face.setPixelSize(std::max(1, RoundInt(AutoSize() * scale)));
  } else {
    face.setPixelSize(FittingPixelSize(face, height() - 2 * kComboInset));
  }
  return face;
}

void TkwChoiceFormWidget::ApplyItemFont() {
  if (FInputControl == nullptr) return;
  const QFont face = ItemFont();
  FInputControl->setFont(face);
  // The drop-down list of a combo (a window of its own) keeps its own font.
  if (auto* combo = qobject_cast<QComboBox*>(FInputControl.data())) combo->view()->setFont(face);
}

TkwChoiceFormWidget::~TkwChoiceFormWidget() {
  QWidget* input = FInputControl.data();
  FInputControl = nullptr;
  delete input;
}

TkwPDFormChoiceBox* TkwChoiceFormWidget::ChoiceBox() const {
  return dynamic_cast<TkwPDFormChoiceBox*>(GetPageElement());
}

bool TkwChoiceFormWidget::CanFocus() const {
  return FInputControl != nullptr && FInputControl->isEnabled() && FInputControl->isVisible() &&
         FInputControl->focusPolicy() != Qt::NoFocus;
}

void TkwChoiceFormWidget::SetFocus() {
  if (CanFocus()) FInputControl->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------------------------------------------------
// TkwListBoxFormWidget

TkwListBoxFormWidget::TkwListBoxFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : TkwChoiceFormWidget(field, panel, viewer) {
  FPenWidth = 1;
  ActivateInput();
}

void TkwListBoxFormWidget::ActivateInput() {
  TkwPDFormChoiceBox* field = ChoiceBox();
  if (FInput != nullptr || field == nullptr) return;
  FInput = new TkwListInput(*this, parentWidget());
  SetInputControl(FInput);
  FInput->setGeometry(geometry());
  FillOptions(*field, [this](const QString& text) { FInput->addItem(text); });
  QPalette palette = FInput->palette();
  palette.setColor(QPalette::Base, kFormWidgetColor);
  FInput->setPalette(palette);
  SetStyle(*FInput, ListStyle(FocusMarkWidth()));
  ApplyItemFont();
  FInput->setFocusPolicy(Qt::StrongFocus);
  // Several selections as list boxes take them: a click selects its row alone, Ctrl+click adds or removes
  // one, Shift+click a run.
  FInput->setSelectionMode(field->GetIsMultiSelect() ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
  SelectValues(*field, *FInput);
  FInput->setEnabled(!field->GetIsReadOnly());
  connect(FInput, &QListWidget::itemSelectionChanged, this, [this] { FChanged = true; });
  FInput->show();
}

int TkwListBoxFormWidget::ChosenRow() const {
  if (FInput == nullptr) return -1;
  const int current = FInput->currentRow();
  if (current >= 0 && FInput->item(current)->isSelected()) return current;
  for (int row = 0; row < FInput->count(); ++row)
    if (FInput->item(row)->isSelected()) return row;
  return -1;
}

void TkwListBoxFormWidget::SetFormValue() {
  TkwPDFormChoiceBox* field = ChoiceBox();
  // Passing through the list without changing it keeps the value (all of a list's several selections).
  if (!FChanged || field == nullptr) return;
  if (field->GetIsMultiSelect()) {
    std::vector<AnsiString> chosen;
    for (int row = 0; row < FInput->count(); ++row)
      if (FInput->item(row)->isSelected()) chosen.push_back(field->GetExportValue(row));
    if (chosen.empty()) return;
    FChanged = false;
    field->SetValues(chosen);
    ValueWritten();
    return;
  }
  const int row = ChosenRow();
  if (row < 0) return;
  FChanged = false;
  field->SetValue(field->GetExportValue(row));
  ValueWritten();
}

void TkwListBoxFormWidget::ShowFieldValue() {
  TkwPDFormChoiceBox* field = ChoiceBox();
  if (FInput == nullptr || field == nullptr) return;
  // Not the user's choice: the selection changes without marking the input changed.
  const QSignalBlocker quiet(FInput.data());
  SelectValues(*field, *FInput);
  FInput->viewport()->update();
}

void TkwListBoxFormWidget::UpdateWidget() {
  if (FInput == nullptr) return;
  FInput->setGeometry(geometry());
  SetStyle(*FInput, ListStyle(FocusMarkWidth()));
  ApplyItemFont();
}

// ---------------------------------------------------------------------------------------------------------
// TkwComboBoxFormWidget

TkwComboBoxFormWidget::TkwComboBoxFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : TkwChoiceFormWidget(field, panel, viewer) {
  ActivateInput();
}

void TkwComboBoxFormWidget::ActivateInput() {
  TkwPDFormChoiceBox* field = ChoiceBox();
  if (FInput != nullptr || field == nullptr) return;
  FInput = new TkwComboInput(*this, parentWidget());
  SetInputControl(FInput);
  FInput->setGeometry(geometry());
  FInput->SetItemHeight(height());
  FillOptions(*field, [this](const QString& text) { FInput->addItem(text); });
  SetStyle(*FInput, ComboStyle(FocusMarkWidth()));
  ApplyItemFont();
  FInput->setFrame(false);
  FInput->setFocusPolicy(Qt::StrongFocus);
  ShowValue(*field, *FInput);
  FInput->setEnabled(!field->GetIsReadOnly());
  connect(FInput, &QComboBox::activated, this, [this] { FChosen = true; });
  FInput->show();
}

void TkwComboBoxFormWidget::SetFormValue() {
  TkwPDFormChoiceBox* field = ChoiceBox();
  // The first item shown for a value that is no option is not a choice of the user's.
  if (!FChosen || field == nullptr || FInput == nullptr || FInput->currentIndex() < 0) return;
  FChosen = false;
  // The option the value already names is no change, whichever of its texts the value is.
  const int row = FInput->currentIndex();
  if (field->FindOption(field->GetValue()) == row) return;
  field->SetValue(field->GetExportValue(row));
  ValueWritten();
}

void TkwComboBoxFormWidget::ShowFieldValue() {
  TkwPDFormChoiceBox* field = ChoiceBox();
  if (FInput == nullptr || field == nullptr) return;
  ShowValue(*field, *FInput);
}

void TkwComboBoxFormWidget::UpdateWidget() {
  if (FInput == nullptr) return;
  FInput->setGeometry(geometry());
  FInput->SetItemHeight(height());
  SetStyle(*FInput, ComboStyle(FocusMarkWidth()));
  ApplyItemFont();
}

}  // namespace kw
