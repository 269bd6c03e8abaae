#include "kwvPDFFormWidgets.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextOption>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>

#include "Numbers.h"
#include "kwvFont.h"
#include "kwvPDAnnot.h"
#include "kwvPDDictionary.h"
#include "kwvPDFFormFillingViewerPlugin.h"
#include "kwvPDFormField.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDRect.h"
#include "kwvPDStream.h"

namespace kw {

namespace {

QString ToQString(const UnicodeString& text) { return QString::fromStdU16String(text); }
UnicodeString ToUnicode(const QString& text) { return text.toStdU16String(); }

// A field's value as shown and edited: CR LF, CR and LF each end a line, shown as one line feed.
QString ShownLines(const UnicodeString& value) {
  QString text = ToQString(value);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

Qt::Alignment InputAlignment(TkwFieldJustification justification) {
  switch (justification) {
    case TkwFieldJustification::fjCentered: return Qt::AlignHCenter;
    case TkwFieldJustification::fjRightJustified: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

// Border and padding of a field, in pixels on each side, inside which an automatic size fits its line.
constexpr int kAutoSizeInset = 2;
// Points: the size a multi-line field of automatic size shows its value in.
constexpr double kMultiLineAutoSize = 12;
// Points: the thickness of the focus mark at the page's scale.
constexpr double kFocusMarkPoints = 1.5;

// The face a /DA's font names: the family of its base font, the standard resource names of forms read as the
// faces they stand for.
QFont DAFace(const pdf::TkwFont& font) {
  QString family = QString::fromStdString(font.GetName()).trimmed();
  if (family == QStringLiteral("Helv")) family = QStringLiteral("Helvetica");
  if (family == QStringLiteral("TiRo") || family == QStringLiteral("TiBo")) family = QStringLiteral("Times");
  if (family == QStringLiteral("Cour")) family = QStringLiteral("Courier");
  QFont face(family);
  face.setBold(font.GetStyle().Contains(TkwFontStyle::fsBold));
  face.setItalic(font.GetStyle().Contains(TkwFontStyle::fsItalic));
  return face;
}

// White inside a frame `mark` pixels wide, dashed black while the input has the focus, white without it
// (another window active), the text staying where it was.
QString EditStyle(int mark) {
  return QStringLiteral("QPlainTextEdit { background: white; border: %1px solid white; }"
                        "QPlainTextEdit:focus { border: %1px dashed black; }")
      .arg(mark);
}

}  // namespace

int FittingPixelSize(QFont face, int room) {
  // The line height grows about in proportion to the pixel size: one measurement at the room's size comes
  // close, and steps of a pixel settle on the largest size whose line fits.
  room = std::max(1, room);
  const auto lineAt = [&face](int pixels) {
    face.setPixelSize(pixels);
    return QFontMetrics(face).height();
  };
  int pixels = std::max(1, room * room / std::max(1, lineAt(room)));
  while (pixels > 1 && lineAt(pixels) > room) --pixels;
  while (pixels < 2 * room && lineAt(pixels + 1) <= room) ++pixels;
  return pixels;
}

bool IsTabKey(const QKeyEvent& event) noexcept {
  return event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
}

UnicodeString CheckBoxSymbol(TkwSelectionSymbol symbol) {
  switch (symbol) {
    case TkwSelectionSymbol::csCheck: return u"\u2714";
    case TkwSelectionSymbol::csCircle: return u"\u25CF";
    case TkwSelectionSymbol::csCross: return u"\u2718";
    case TkwSelectionSymbol::csDiamond: return u"\u25C6";
    case TkwSelectionSymbol::csSquare: return u"\u25A0";
    case TkwSelectionSymbol::csStar: return u"\u2605";
  }
  return u"\u2714";
}

// ---------------------------------------------------------------------------------------------------------
// TkwViewerFormWidget

TkwViewerFormWidget::TkwViewerFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : QWidget(panel), FViewer(viewer), FPageElement(field) {
  setCursor(Qt::IBeamCursor);
  setMouseTracking(true);
  // A click on a widget leaves the input that had the focus, which writes what was typed there.
  setFocusPolicy(Qt::ClickFocus);
}

TkwViewerFormWidget::~TkwViewerFormWidget() = default;

TkwPDAnnot& TkwViewerFormWidget::GetWidgetAnnot() const noexcept {
  if (FWidgetAnnot != nullptr) return *FWidgetAnnot;
  return *FPageElement;
}

void TkwViewerFormWidget::SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget) { FWidgetAnnot = std::move(widget); }

void TkwViewerFormWidget::ValueWritten() {
  if (FWidgetManager != nullptr) FWidgetManager->FieldValueWritten(*this);
}

void TkwViewerFormWidget::keyPressEvent(QKeyEvent* event) {
  if (!IsTabKey(*event)) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  InputKeyDown(event->key(), event->modifiers());
}

void TkwViewerFormWidget::keyReleaseEvent(QKeyEvent* event) {
  if (IsTabKey(*event))
    event->accept();
  else
    QWidget::keyReleaseEvent(event);
}

void TkwViewerFormWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (FWidgetManager != nullptr) FWidgetManager->SetCurrentWidget(this);
  update();
}

void TkwViewerFormWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

int TkwViewerFormWidget::FocusMarkWidth() const { return std::max(2, RoundInt(kFocusMarkPoints * PageScale())); }

void TkwViewerFormWidget::PaintFocusMark(QPainter& painter, const QRect& rect, int outline) const {
  if (!hasFocus() || rect.isEmpty()) return;
  // A dashed line as thick as the page's scale makes 1.5 points, never thinner than 2 pixels: seen at a
  // glance at every zoom. It needs a clear middle as wide as the band it takes on each side; a smaller
  // widget (a check box at a low zoom) would show a few dots lost in its symbol.
  const int width = FocusMarkWidth();
  const int inset = 2 + width / 2;
  const int band = inset + width;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  if (rect.width() >= 4 * band && rect.height() >= 4 * band) {
    QPen pen(Qt::black, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({2, 1});
    painter.setPen(pen);
    // Inside the outline, clear of a two-pixel one.
    const int odd = width % 2 == 0 ? 0 : 1;
    painter.drawRect(rect.adjusted(inset, inset, -inset - odd, -inset - odd));
  } else {
    // Clear of the outline, with a pixel between where the middle keeps room; in a box of a few pixels
    // next to the outline even where nothing of the middle is left, since on it the line would not show.
    const int side = std::min(rect.width(), rect.height());
    const auto middle = [side](int at) { return side - 2 * at - 2; };
    const int at = middle(outline + 1) >= 3 ? outline + 1 : middle(outline) >= 0 ? outline : 0;
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(rect.adjusted(at, at, -at - 1, -at - 1));
  }
  painter.restore();
}

void TkwViewerFormWidget::ReadDA() {
  TkwPDFormField* field = GetPageElement();
  const AnsiString& da = field->GetFieldRec().DAValue;
  // The value shows as the page shows the field, at the page's scale: in the face, size and colour of a /DA
  // that sets a font. A field without one keeps the widget font.
  FUsesDA = field->GetFont() != nullptr && DAFontSize(da) >= 0;
  if (!FUsesDA) return;
  FDAFace = DAFace(*field->GetFont());
  FDASize = std::max(0.0, DAFontSize(da));
  if (std::uint8_t r = 0, g = 0, b = 0; DAFillColor(da, r, g, b)) FDAColor = QColor(r, g, b);
}

double TkwViewerFormWidget::StoredAppearanceSize() const {
  try {
    if (GetPageElement()->GetNeedAppearances()) return 0;
    TkwPDDictionary* dict = GetWidgetAnnot().GetDictionary();
    auto* ap = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("AP")) : nullptr;
    auto* normal = ap != nullptr ? dynamic_cast<TkwPDStream*>(ap->LookUp("N")) : nullptr;
    if (normal == nullptr) return 0;
    constexpr std::size_t kMaxAppearanceBytes = 1 << 16;
    const std::vector<std::uint8_t> data = ReadDecodedData(*normal, kMaxAppearanceBytes);
    return std::max(0.0, DAFontSize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
  } catch (const std::exception&) {
    // An appearance that cannot be read names no size.
    return 0;
  }
}

double TkwViewerFormWidget::PageScale() const {
  TkwPDRect* rect = GetWidgetAnnot().GetRect();
  const double points =
      rect != nullptr ? std::abs((rect->GetRight() - rect->GetLeft()) * (rect->GetTop() - rect->GetBottom())) : 0;
  return points > 0 ? std::sqrt(double(width()) * height() / points) : 96.0 / 72.0;
}

QFont TkwViewerFormWidget::DAFont(double points) const {
  QFont face = FDAFace;
  face.setPixelSize(std::max(1, RoundInt(points * PageScale())));
  return face;
}

void TkwViewerFormWidget::SetRect(const TRect& value) {
  FRect = value;
  setGeometry(value.Left, value.Top, std::max(0, value.Right - value.Left), std::max(0, value.Bottom - value.Top));
}

void TkwViewerFormWidget::RaiseActivity(TkwDocItemActivity activity) {
  if (FViewer == nullptr || !FViewer->GetOnDocItemActivity()) return;
  TkwDocItemActivityEventArgs args(activity, FPageElement);
  FViewer->GetOnDocItemActivity()(*FViewer, args);
}

void TkwViewerFormWidget::InputKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  TkwFormFillingViewerPlugin* manager = GetWidgetManager();
  if (manager == nullptr) return;
  if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)))
    manager->FocusPrevious();
  else if (key == Qt::Key_Tab)
    manager->FocusNext();
}

void TkwViewerFormWidget::DrawCentred(QPainter& painter, const QString& text) const {
  const QFontMetrics metrics(painter.font());
  const int left = RoundInt(width() / 2.0 - metrics.horizontalAdvance(text) / 2.0);
  const int top = RoundInt(height() / 2.0 - metrics.height() / 2.0);
  painter.drawText(left, top + metrics.ascent(), text);
}

void TkwViewerFormWidget::PaintShape(QPainter& painter) {
  painter.fillRect(rect(), FBrushColor);
  if (FPenWidth <= 0) return;
  QPen pen(Qt::black);
  pen.setWidth(FPenWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const int inset = FPenWidth / 2;
  painter.drawRect(rect().adjusted(inset, inset, -inset - (FPenWidth % 2), -inset - (FPenWidth % 2)));
}

void TkwViewerFormWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintShape(painter);
  PaintFocusMark(painter, rect(), FPenWidth);
}

void TkwViewerFormWidget::enterEvent(QEnterEvent*) { RaiseActivity(TkwDocItemActivity::ffaMouseEnter); }

void TkwViewerFormWidget::leaveEvent(QEvent*) { RaiseActivity(TkwDocItemActivity::ffaMouseExit); }

// ---------------------------------------------------------------------------------------------------------
// TkwEditInput

TkwEditInput::TkwEditInput(TkwEditFormWidget& widget, QWidget* panel) : QPlainTextEdit(panel), FWidget(widget) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] { ClipToMaxLength(); });
}

void TkwEditInput::SetMaxLength(int value) {
  FMaxLength = std::max(0, value);
  ClipToMaxLength();
}

void TkwEditInput::ClipToMaxLength() {
  if (FClipping || FMaxLength <= 0) return;
  const QList<uint> characters = toPlainText().toUcs4();
  if (characters.size() <= FMaxLength) return;
  FClipping = true;
  setPlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), FMaxLength));
  moveCursor(QTextCursor::End);
  FClipping = false;
}

void TkwEditInput::CentreOneLine(int padding) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  document()->setDocumentMargin(0);
  // Inside the frame a style sheet may draw.
  const int frame = frameWidth();
  const int room = height() - 2 * frame;
  const int line = QFontMetrics(font()).height();
  const int top = std::max(0, (room - line) / 2);
  const int side = std::max(0, padding - frame);
  setViewportMargins(side, top, side, std::max(0, room - top - line));
}

void TkwEditInput::keyPressEvent(QKeyEvent* event) {
  if (IsTabKey(*event)) {
    // Written before the focus moves: the next widget may be another of the same field.
    FWidget.InputCommit();
    FWidget.InputKeyDown(event->key(), event->modifiers());
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    // Put back before the focus leaves: leaving writes what the input holds.
    FWidget.InputCancel();
    FWidget.setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!FMultiLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    FWidget.setFocus(Qt::OtherFocusReason);
    FWidget.InputExit();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TkwEditInput::keyReleaseEvent(QKeyEvent* event) {
  if (IsTabKey(*event))
    event->accept();
  else
    QPlainTextEdit::keyReleaseEvent(event);
}

void TkwEditInput::insertFromMimeData(const QMimeData* source) {
  if (FMultiLine || source == nullptr || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  QString text = source->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (const QChar lineBreak : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) text.replace(lineBreak, u' ');
  insertPlainText(text);
}

void TkwEditInput::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // Another window or a popup taking the focus does not leave the field.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  FWidget.InputExit();
}

void TkwEditInput::wheelEvent(QWheelEvent* event) {
  if (hasFocus())
    QPlainTextEdit::wheelEvent(event);
  else
    event->ignore();
}

void TkwEditInput::mousePressEvent(QMouseEvent* event) {
  FWidget.InputMouseDown();
  QPlainTextEdit::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// TkwEditFormWidget

TkwEditFormWidget::TkwEditFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : TkwViewerFormWidget(field, panel, viewer) {
  QFont face(QStringLiteral("Arial"));
  setFont(face);
  FBrushColor = kFormFieldBackground;
  FValue = UTF8ToUnicode(field->GetValue());
  const AnsiString& da = field->GetFieldRec().DAValue;
  if (auto* text = dynamic_cast<TkwPDFormTextField*>(field)) {
    FIsCombed = text->GetIsComb();
    FIsAutoSized = !text->GetIsMultiLine() && DAFontSize(da) == 0;
  }
  ReadAppearance();
  setToolTip(QString::fromStdString(field->GetFieldName()));
}

void TkwEditFormWidget::ReadAppearance() {
  // An automatic size in a form that keeps the widgets' own appearances: the size that appearance was made
  // in, where it names one; else a multi-line field starts at the size whose lines made appearances start
  // from.
  ReadDA();
  if (!FUsesDA || FDASize > 0) return;
  if (!FIsAutoSized) FDASize = kMultiLineAutoSize;
  if (const double size = StoredAppearanceSize(); size > 0) {
    FDASize = size;
    FIsAutoSized = false;
  }
}

void TkwEditFormWidget::SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget) {
  TkwViewerFormWidget::SetWidgetAnnot(std::move(widget));
  ReadAppearance();
}

void TkwEditFormWidget::ShowFieldValue() {
  FValue = UTF8ToUnicode(GetPageElement()->GetValue());
  update();
}

TkwEditFormWidget::~TkwEditFormWidget() {
  // Widgets go with their panel, possibly after the document: the input must not leave into the field now.
  TkwEditInput* input = FInput.data();
  FInput = nullptr;
  delete input;
}

QColor TkwEditFormWidget::TextColor() const {
  return FUsesDA && FDAColor.isValid() ? FDAColor : palette().color(QPalette::WindowText);
}

QFont TkwEditFormWidget::TextFont() const {
  QFont bold = font();
  bold.setBold(true);
  if (FUsesDA) bold = FDASize > 0 && !FIsAutoSized ? DAFont(FDASize) : FDAFace;
  if (!FIsAutoSized) return bold;
  bold.setPixelSize(FittingPixelSize(bold, height() - 2 * kAutoSizeInset));
  return bold;
}

bool TkwEditFormWidget::CentresOneLine() const {
  if (FIsAutoSized) return true;
  auto* text = dynamic_cast<TkwPDFormTextField*>(GetPageElement());
  return FUsesDA && text != nullptr && !text->GetIsMultiLine();
}

int TkwEditFormWidget::CombCellWidth() const {
  auto* text = dynamic_cast<TkwPDFormTextField*>(GetPageElement());
  const int maxLength = text != nullptr ? text->GetMaxLength() : 0;
  return maxLength > 0 ? RoundInt(static_cast<double>(width()) / maxLength) : 0;
}

void TkwEditFormWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // One background whatever part is repainted; the input covers the widget while it edits the value.
  const bool editing = FInput != nullptr && !FInput->isHidden();
  if (editing) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  PaintShape(painter);
  PaintFocusMark(painter, rect(), FPenWidth);
  painter.setFont(TextFont());
  painter.setPen(TextColor());
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(FBrushColor);
  const QString value = ShownLines(FValue);
  const int cell = FIsCombed ? CombCellWidth() : 0;
  if (cell > 0) {
    const QList<uint> characters = value.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
      const char32_t character = characters[i];
      const QRect box(cell * static_cast<int>(i), 1, cell, height() - 1);
      painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextHideMnemonic,
                       QString::fromUcs4(&character, 1));
    }
    return;
  }
  if (CentresOneLine()) {
    // One line, centred in the height, as a single-line field's appearance sets it.
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    switch (GetPageElement()->GetJustification()) {
      case TkwFieldJustification::fjCentered: flags |= Qt::AlignHCenter; break;
      case TkwFieldJustification::fjRightJustified: flags |= Qt::AlignRight; break;
      default: flags |= Qt::AlignLeft; break;
    }
    painter.drawText(rect().adjusted(kAutoSizeInset, 0, -kAutoSizeInset, 0), flags, value);
    return;
  }
  int flags = Qt::AlignTop;
  switch (GetPageElement()->GetJustification()) {
    case TkwFieldJustification::fjCentered: flags |= Qt::AlignHCenter; break;
    case TkwFieldJustification::fjRightJustified: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft | Qt::TextWordWrap; break;
  }
  painter.drawText(QRect(1, 1, width() - 1, height() - 1), flags, value);
}

void TkwEditFormWidget::mousePressEvent(QMouseEvent*) {
  if (GetWidgetManager() != nullptr) GetWidgetManager()->SetCurrentWidget(this);
  ActivateInput();
}

void TkwEditFormWidget::ActivateInput() {
  TkwPDFormField* field = GetPageElement();
  if (FInput == nullptr) {
    FInput = new TkwEditInput(*this, parentWidget());
    FInput->hide();
    auto* text = dynamic_cast<TkwPDFormTextField*>(field);
    FInput->SetMaxLength(text != nullptr ? text->GetMaxLength() : 0);
    FInput->setFocusPolicy(Qt::ClickFocus);
    QTextOption option = FInput->document()->defaultTextOption();
    option.setAlignment(InputAlignment(field->GetJustification()));
    FInput->document()->setDefaultTextOption(option);
    FInput->setEnabled(!field->GetIsReadOnly());
    FInput->SetMultiLine(text == nullptr || text->GetIsMultiLine());
    if (FUsesDA && FDAColor.isValid()) {
      QPalette colours = FInput->palette();
      colours.setColor(QPalette::Text, FDAColor);
      FInput->setPalette(colours);
    }
  }
  ApplyInputStyle();
  const AnsiString value = field->GetValue();
  FShown = ToUnicode(ShownLines(value.empty() ? UTF8ToUnicode(field->GetDefaultValue()) : FValue));
  FInput->setGeometry(geometry());
  FInput->setFont(TextFont());
  if (CentresOneLine()) FInput->CentreOneLine(kAutoSizeInset);
  FInput->setPlainText(ToQString(FShown));
  FInput->moveCursor(QTextCursor::End);
  FInput->show();
  FInput->raise();
  FInput->setFocus(Qt::OtherFocusReason);
}

void TkwEditFormWidget::InputCommit() {
  if (FInput == nullptr || FInput->isHidden()) return;
  const UnicodeString text = ToUnicode(FInput->toPlainText());
  TkwPDFormField* field = GetPageElement();
  // Leaving the text as it was shown (the default of an empty field included) writes nothing.
  if (text != FShown && UnicodeToUTF8(text) != field->GetValue()) {
    field->SetValue(UnicodeToUTF8(text));
    FValue = text;
    ValueChanged();
  }
}

void TkwEditFormWidget::InputExit() {
  if (FInput == nullptr || FInput->isHidden()) return;
  InputCommit();
  FInput->hide();
  update();
}

void TkwEditFormWidget::InputCancel() {
  if (FInput == nullptr || FInput->isHidden()) return;
  // The text the input was given at its activation writes nothing when the input is left.
  FInput->setPlainText(ToQString(FShown));
  InputExit();
}

void TkwEditFormWidget::InputMouseDown() {
  if (GetWidgetManager() != nullptr) GetWidgetManager()->SetCurrentWidget(this);
}

void TkwEditFormWidget::ValueChanged() {
  TkwFieldDataLink* link = GetDataLink();
  if (link != nullptr && link->GetField() != nullptr && link->Edit() && link->GetField()->GetCanModify())
    link->GetField()->SetValue(QVariant(ToQString(FValue)));
  RaiseActivity(TkwDocItemActivity::ffaValueChange);
  ValueWritten();
}

void TkwEditFormWidget::SetDataLink(TkwFieldDataLink* link) {
  TkwViewerFormWidget::SetDataLink(link);
  if (link == nullptr) return;
  if (link->GetField() != nullptr) FValue = ToUnicode(link->GetField()->GetValue().toString());
  // The link outlives widgets of freed panels.
  QPointer<TkwEditFormWidget> self(this);
  link->SetOnDataChange([self](TkwFieldDataLink& sender) {
    if (self != nullptr) self->DataChange(sender);
  });
}

void TkwEditFormWidget::DataChange(TkwFieldDataLink& link) {
  if (link.GetField() == nullptr) return;
  FValue = ToUnicode(link.GetField()->GetValue().toString());
  const AnsiString value = UnicodeToUTF8(FValue);
  if (value != GetPageElement()->GetValue()) {
    GetPageElement()->SetValue(value);
    ValueWritten();
  }
  update();
}

void TkwEditFormWidget::ApplyInputStyle() {
  const QString style = EditStyle(FocusMarkWidth());
  if (FInput != nullptr && FInput->styleSheet() != style) FInput->setStyleSheet(style);
}

void TkwEditFormWidget::UpdateWidget() {
  if (FInput != nullptr) {
    ApplyInputStyle();
    FInput->setGeometry(geometry());
    FInput->setFont(TextFont());
    if (CentresOneLine()) FInput->CentreOneLine(kAutoSizeInset);
    FInput->update();
  }
}

// ---------------------------------------------------------------------------------------------------------
// TkwCheckBoxFormWidget

TkwCheckBoxFormWidget::TkwCheckBoxFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer)
    : TkwViewerFormWidget(field, panel, viewer) {
  FBrushColor = kFormFieldBackground;
  FPenWidth = 1;
  setCursor(Qt::ArrowCursor);
  if (TkwPDFormCheckBox* box = CheckBox()) {
    FCheckSymbol = CheckBoxSymbol(box->GetSymbol());
    FChecked = FieldShowsOn();
  } else {
    FCheckSymbol = CheckBoxSymbol(TkwSelectionSymbol::csCheck);
  }
  // A read-only box cannot be toggled.
  setEnabled(!field->GetIsReadOnly());
}

TkwPDFormCheckBox* TkwCheckBoxFormWidget::CheckBox() const { return dynamic_cast<TkwPDFormCheckBox*>(GetPageElement()); }

void TkwCheckBoxFormWidget::SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget) {
  TkwViewerFormWidget::SetWidgetAnnot(std::move(widget));
  if (CheckBox() != nullptr) FChecked = FieldShowsOn();
}

AnsiString TkwCheckBoxFormWidget::GetOnState() const {
  try {
    TkwPDDictionary* dict = GetWidgetAnnot().GetDictionary();
    auto* ap = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("AP")) : nullptr;
    auto* normal = ap != nullptr ? dynamic_cast<TkwPDDictionary*>(ap->LookUp("N")) : nullptr;
    for (int i = 0; normal != nullptr && i < normal->GetLength(); ++i)
      if (normal->GetKey(i) != "Off") return normal->GetKey(i);
  } catch (const std::exception&) {
  }
  return {};
}

bool TkwCheckBoxFormWidget::FieldShowsOn() const {
  TkwPDFormCheckBox* box = CheckBox();
  if (box == nullptr) return FChecked;
  const AnsiString on = GetOnState();
  TkwPDDictionary* field = box->GetDictionary();
  // A widget without states of its own, or an unbound field, follows the field's first "on" state.
  if (on.empty() || field == nullptr) return box->GetIsChecked();
  AnsiString value;
  if (InheritedFieldEntry(field, "V") != nullptr) {
    value = box->GetValue();
  } else if (TkwPDDictionary* widget = GetWidgetAnnot().GetDictionary()) {
    // Without a value the widget shows what its appearance state says.
    if (const auto* as = dynamic_cast<const TkwPDName*>(widget->LookUp("AS"))) value = as->GetValue();
  }
  return value == on;
}

void TkwCheckBoxFormWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A square shape, centred in the bounds.
  const int side = std::min(width(), height());
  painter.translate((width() - side) / 2, (height() - side) / 2);
  painter.setClipRect(0, 0, side, side);
  painter.fillRect(0, 0, side, side, FBrushColor);
  QPen pen(Qt::black);
  pen.setWidth(FPenWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  const int inset = FPenWidth / 2;
  painter.drawRect(QRect(0, 0, side, side).adjusted(inset, inset, -inset - (FPenWidth % 2), -inset - (FPenWidth % 2)));
  painter.resetTransform();
  painter.setClipping(false);
  if (FChecked) {
    QFont face(QStringLiteral("DejaVu Sans"));
    face.setBold(true);
    // The size is in points at the screen's 96 pixels per inch.
    const int points = RoundInt(width() * 0.7);
    face.setPixelSize(std::max(1, RoundInt(points * 96.0 / 72.0)));
    painter.setFont(face);
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                               : palette().color(QPalette::Disabled, QPalette::Text));
    DrawCentred(painter, ToQString(FCheckSymbol));
  }
  // Over the symbol, which fills much of a small box.
  PaintFocusMark(painter, QRect((width() - side) / 2, (height() - side) / 2, side, side), FPenWidth);
}

void TkwCheckBoxFormWidget::mousePressEvent(QMouseEvent*) { Toggle(); }

void TkwCheckBoxFormWidget::keyPressEvent(QKeyEvent* event) {
  // Space ticks or clears a box the Tab order or a click focused, instead of scrolling the page.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (!event->isAutoRepeat()) Toggle();
    return;
  }
  TkwViewerFormWidget::keyPressEvent(event);
}

void TkwCheckBoxFormWidget::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space)
    event->accept();
  else
    TkwViewerFormWidget::keyReleaseEvent(event);
}

void TkwCheckBoxFormWidget::Toggle() {
  FChecked = !FChecked;
  WriteChecked();
  ValueChanged();
  ValueWritten();
  update();
}

void TkwCheckBoxFormWidget::WriteChecked() {
  TkwPDFormCheckBox* box = CheckBox();
  if (box == nullptr) return;
  // The field takes this widget's "on" state, which ticks the widgets that share it and clears the others;
  // clearing a ticked box clears the field.
  const AnsiString on = GetOnState();
  if (on.empty())
    box->SetIsChecked(FChecked);
  else
    box->SetValue(FChecked ? on : AnsiString("Off"));
}

void TkwCheckBoxFormWidget::ShowFieldValue() {
  if (CheckBox() != nullptr) FChecked = FieldShowsOn();
  update();
}

void TkwCheckBoxFormWidget::enterEvent(QEnterEvent* event) {
  FPenWidth = 2;
  update();
  TkwViewerFormWidget::enterEvent(event);
}

void TkwCheckBoxFormWidget::leaveEvent(QEvent*) {
  FPenWidth = 1;
  update();
}

void TkwCheckBoxFormWidget::ValueChanged() {
  TkwFieldDataLink* link = GetDataLink();
  if (link == nullptr || link->GetField() == nullptr || !link->Edit() || !link->GetField()->GetCanModify()) return;
  const QVariant key(QString(FChecked ? QStringLiteral("True") : QStringLiteral("False")));
  QVariant value;
  if (!link->GetValueMappings().TryGetValue(key, value)) value = key;
  link->GetField()->SetValue(value);
}

void TkwCheckBoxFormWidget::SetDataLink(TkwFieldDataLink* link) {
  TkwViewerFormWidget::SetDataLink(link);
  if (link == nullptr) return;
  QPointer<TkwCheckBoxFormWidget> self(this);
  link->SetOnDataChange([self](TkwFieldDataLink& sender) {
    if (self != nullptr) self->DataChange(sender);
  });
  DataChange(*link);
}

void TkwCheckBoxFormWidget::DataChange(TkwFieldDataLink& link) {
  if (link.GetField() == nullptr) return;
  const QVariant stored = link.GetField()->GetValue();
  QVariant mapped;
  if (link.GetValueMappings().TryGetValue(QVariant(QStringLiteral("True")), mapped))
    FChecked = stored == mapped;
  else
    FChecked = stored.toString().toLower() == QStringLiteral("true");
  if (CheckBox() != nullptr && FieldShowsOn() != FChecked) {
    WriteChecked();
    ValueWritten();
  }
  update();
}

}  // namespace kw
