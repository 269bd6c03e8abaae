#pragma once

// The controls the form-filling plug-in lays over the form fields of a page panel: a base that paints like a
// filled, outlined shape, reports mouse entry and exit and marks the keyboard focus, the edit widget of text fields with its memo
// input, and the check-box widget (the other kinds are in kwvPDFFormButtonWidgets and
// kwvPDFFormChoiceWidgets). Widgets are children of their page panel, which frees them; the field
// belongs to the document's catalog and outlives the panel. Values are the model's UTF-8 text, shown and
// edited as UTF-16. User-interface thread only.

#include <QColor>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "Strings.h"
#include "kwvBaseDocumentViewer.h"

namespace kw {

class TkwFormFillingViewerPlugin;
class TkwPDAnnot;
class TkwPDFormCheckBox;
class TkwPDFormField;
class TkwPDFormTextField;
enum class TkwSelectionSymbol : std::uint8_t;

// Tab or Shift+Tab: the keys form inputs hand to the plug-in.
bool IsTabKey(const QKeyEvent& event) noexcept;

// The largest pixel size of face whose line fits room pixels.
int FittingPixelSize(QFont face, int room);

// Widget colour, and the background of edit fields without the focus and of check boxes.
inline const QColor kFormWidgetColor{166, 202, 240};
inline const QColor kFormFieldBackground{212, 198, 255};

// The character a checked box shows for symbol, in a face every machine here has.
UnicodeString CheckBoxSymbol(TkwSelectionSymbol symbol);

class TkwViewerFormWidget : public QWidget {
  Q_OBJECT

 public:
  // A widget over field on panel (its parent), reporting to viewer's activity event.
  TkwViewerFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);
  ~TkwViewerFormWidget() override;

  TkwFormFillingViewerPlugin* GetWidgetManager() const noexcept { return FWidgetManager; }
  void SetWidgetManager(TkwFormFillingViewerPlugin* value) noexcept { FWidgetManager = value; }
  TkwFieldDataLink* GetDataLink() const noexcept { return FDataLink; }
  virtual void SetDataLink(TkwFieldDataLink* link) { FDataLink = link; }
  int GetTabIndex() const noexcept { return FTabIndex; }
  void SetTabIndex(int value) noexcept { FTabIndex = value; }
  TkwPDFormField* GetPageElement() const noexcept { return FPageElement; }
  // The widget annotation the widget stands on: one of the kids of a field shown through several widgets,
  // else the field itself.
  TkwPDAnnot& GetWidgetAnnot() const noexcept;
  // Takes the kid annotation the widget stands on (bound to its page, so that its rectangle is that page's).
  virtual void SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget);
  // The widget's rectangle on the panel.
  const TRect& GetRect() const noexcept { return FRect; }
  void SetRect(const TRect& value);

  // The focus step of the Tab order.
  virtual void FocusWidget() {}
  // The layout changed: follow the widget's bounds.
  virtual void UpdateWidget() {}
  // Writes the input's value into the field (the kinds with an input list or items).
  virtual void SetFormValue() {}
  // Another widget of the same field wrote its value: show the field's value.
  virtual void ShowFieldValue() {}
  // Widgets of their own that stand on other rectangles of the field (the items of a radio group); the
  // plug-in places them as it places this one.
  virtual std::vector<TkwViewerFormWidget*> GetSubWidgets() const { return {}; }
  // False for a widget that stays hidden on the panel.
  virtual bool GetShownOnPanel() const { return true; }
  // Tab and Shift+Tab in an input move the focus through the plug-in; other keys do nothing.
  void InputKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Where the /DA sets a font: the value takes the /DA's face, size and colour.
  bool GetUsesDA() const noexcept { return FUsesDA; }

 protected:
  // Reads whether the value takes the /DA's face, size and colour, and those, from the field; a /DA size of 0
  // (automatic) stays 0.
  void ReadDA();
  // The font size (points) the widget's own normal appearance was made in, where the form keeps the widgets'
  // appearances and that names one; else 0.
  double StoredAppearanceSize() const;
  // Widget pixels per point: the field's rectangle against the widget, whatever the page's turn.
  double PageScale() const;
  // The /DA's face at `points` on the page's scale.
  QFont DAFont(double points) const;
  // Pixels: the thickness of the focus mark at the page's scale.
  int FocusMarkWidth() const;
  // While the widget has the keyboard focus: a dashed frame inside rect, its thickness following the page's
  // scale, or where that frame would fill much of rect, a one-pixel line round it, inside an outline
  // `outline` pixels wide along rect's edge where there is room for one.
  void PaintFocusMark(QPainter& painter, const QRect& rect, int outline = 0) const;
  void RaiseActivity(TkwDocItemActivity activity);
  // Tells the plug-in that this widget wrote the field's value, so that the field's other widgets show it.
  void ValueWritten();
  // Draws text in the painter's font centred on the widget, the box from the font's advance and height.
  void DrawCentred(QPainter& painter, const QString& text) const;
  // Fills the rectangle with the brush and outlines it with the pen (a pen width of 0 draws no outline).
  void PaintShape(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // A widget the Tab order focused hands Tab and Shift+Tab on, and takes their release, which must not reach
  // the page (there it starts the Tab order anew); other keys go to the page.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // Taking the focus, by a click or the Tab order, makes the widget the plug-in's current one; the focus
  // mark follows the focus.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

  QColor FBrushColor = kFormWidgetColor;
  int FPenWidth = 0;
  bool FUsesDA = false;
  QFont FDAFace;
  double FDASize = 0;  // points; 0 for an automatic size
  QColor FDAColor;     // invalid where the /DA sets none

 private:
  TkwFormFillingViewerPlugin* FWidgetManager = nullptr;
  TkwFieldDataLink* FDataLink = nullptr;
  int FTabIndex = 0;
  QPointer<TkwBaseDocumentViewer> FViewer;
  TkwPDFormField* FPageElement;
  std::unique_ptr<TkwPDAnnot> FWidgetAnnot;  // null: the field is its own widget
  TRect FRect{};
};

class TkwEditFormWidget;

// The memo of an edit widget: keeps at most MaxLength characters (0: no limit), hands Tab and Shift+Tab to
// the widget instead of typing them, and tells the widget when it loses the focus. Escape leaves it with the
// value it had when the edit began. A single-line input takes no line break: Return leaves it with its text
// written, and pasted lines are joined with spaces.
class TkwEditInput : public QPlainTextEdit {
  Q_OBJECT

 public:
  TkwEditInput(TkwEditFormWidget& widget, QWidget* panel);
  int GetMaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int value);
  bool GetMultiLine() const noexcept { return FMultiLine; }
  void SetMultiLine(bool value) noexcept { FMultiLine = value; }
  // One line without wrapping, frame or scroll bars, centred in the input's height with `padding` pixels
  // left and right (less the width of a frame a style sheet draws): the text of an automatically sized
  // field sits where the widget paints it.
  void CentreOneLine(int padding);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The focused input scrolls its lines, and the page once they end; without the focus the page scrolls.
  void wheelEvent(QWheelEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void ClipToMaxLength();

  TkwEditFormWidget& FWidget;
  int FMaxLength = 0;
  bool FMultiLine = true;
  bool FClipping = false;
};

// A text field: paints its value (cell by cell for a comb field) and edits it in a TkwEditInput made on the
// first activation. Leaving the input, Tab and Return in a single-line field write a changed text into the
// field.
class TkwEditFormWidget : public TkwViewerFormWidget {
  Q_OBJECT

 public:
  TkwEditFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);
  // The input lives on the panel but refers to the widget: it goes first.
  ~TkwEditFormWidget() override;

  const UnicodeString& GetValue() const noexcept { return FValue; }
  bool GetIsCombed() const noexcept { return FIsCombed; }
  // A single-line field whose default appearance asks for an automatic font size.
  bool GetIsAutoSized() const noexcept { return FIsAutoSized; }
  // The font the value is painted and edited in: the face and size of the field's /DA at the page's scale
  // (bold for a field whose /DA sets no font); for an automatic size the size the widget's own appearance
  // was made in, where the form keeps the widgets' appearances and that names one, else the largest whose
  // line fits the widget's height inside the field's border and padding.
  QFont TextFont() const;
  // The colour the value is painted and edited in.
  QColor TextColor() const;
  // Null before the first activation.
  TkwEditInput* GetInput() const noexcept { return FInput.data(); }
  // Shows the input on the widget with the value (the field's default while its value is empty) and
  // focuses it.
  void ActivateInput();
  void FocusWidget() override { ActivateInput(); }
  void UpdateWidget() override;
  void SetDataLink(TkwFieldDataLink* link) override;
  void SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget) override;
  void ShowFieldValue() override;

  // Input handlers. InputCommit writes a changed text and keeps the input; InputExit also hides it;
  // InputCancel (Escape) hides it with the value it had at the activation, writing nothing.
  void InputCommit();
  void InputExit();
  void InputCancel();
  void InputMouseDown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ValueChanged();
  void DataChange(TkwFieldDataLink& link);
  // Whether the value takes the /DA's face, size and colour, and those, from the field and the widget.
  void ReadAppearance();
  // Whether the value shows on one line centred in the height: an automatic size, or a single-line field in
  // its /DA's face.
  bool CentresOneLine() const;
  // The comb cell width; 0 when the field has no maximum length.
  int CombCellWidth() const;
  // The input shows the keyboard focus as the other widgets do: a dashed frame as thick as the focus mark.
  void ApplyInputStyle();

  UnicodeString FValue;
  UnicodeString FShown;  // the text the input was given at its activation
  bool FIsCombed = false;
  bool FIsAutoSized = false;
  QPointer<TkwEditInput> FInput;
};

// A check box: toggled by a click or Space (a click also gives it the focus), drawn with its field's symbol
// when checked. A field may show
// through several widgets with different "on" states (a check box used as "check only one"): a widget is
// ticked when the field's value is its own "on" state, and ticking it gives the field that value.
class TkwCheckBoxFormWidget : public TkwViewerFormWidget {
  Q_OBJECT

 public:
  TkwCheckBoxFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);

  bool GetChecked() const noexcept { return FChecked; }
  const UnicodeString& GetCheckSymbol() const noexcept { return FCheckSymbol; }
  int GetPenWidth() const noexcept { return FPenWidth; }
  // The first name of the widget's normal appearances other than Off; empty for a widget without them.
  AnsiString GetOnState() const;
  void SetDataLink(TkwFieldDataLink* link) override;
  void SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget) override;
  void ShowFieldValue() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TkwPDFormCheckBox* CheckBox() const;
  // Whether the field's value is the widget's "on" state (the field's first one for a widget without
  // states; without a value, whether the widget's /AS is).
  bool FieldShowsOn() const;
  void Toggle();
  // Writes FChecked into the field: the widget's "on" state, or Off.
  void WriteChecked();
  void ValueChanged();
  void DataChange(TkwFieldDataLink& link);

  bool FChecked = false;
  UnicodeString FCheckSymbol;
};

}  // namespace kw
