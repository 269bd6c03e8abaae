#pragma once

// The choice widgets of the form-filling plug-in: list boxes and combo boxes, each editing its field in a
// real input control made with the widget and laid on it, in the field's font at the page's scale. The inputs
// are children of the page panel; the value is written into the field when the input loses the focus, and
// only after the user chose something. User-interface thread only.

#include <QComboBox>
#include <QListWidget>
#include <QPointer>

#include "kwvPDFFormWidgets.h"

namespace kw {

class TkwPDFormChoiceBox;

// The list of a list-box widget: Tab and Shift+Tab go to the plug-in (their release stays here), leaving
// writes the selection. The wheel scrolls the page unless the list has the focus.
class TkwListInput : public QListWidget {
  Q_OBJECT

 public:
  TkwListInput(TkwViewerFormWidget& widget, QWidget* panel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  QPointer<TkwViewerFormWidget> FWidget;
};

// The drop-down list of a combo-box widget, without a frame; its rows are as high as the widget. Tab and
// Shift+Tab go to the plug-in as in the list; the wheel over the closed box scrolls the page.
class TkwComboInput : public QComboBox {
  Q_OBJECT

 public:
  TkwComboInput(TkwViewerFormWidget& widget, QWidget* panel);
  int GetItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(int value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  QPointer<TkwViewerFormWidget> FWidget;
  int FItemHeight = 0;
};

// The part list and combo widgets share: the input made with the widget, focus through it, the field.
class TkwChoiceFormWidget : public TkwViewerFormWidget {
  Q_OBJECT

 public:
  TkwChoiceFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);
  // The input lives on the panel but writes into the field: it goes first.
  ~TkwChoiceFormWidget() override;

  bool CanFocus() const;
  void SetFocus();
  void FocusWidget() override { SetFocus(); }
  void SetWidgetAnnot(std::unique_ptr<TkwPDAnnot> widget) override;
  // The font the value and the options show in, as the page shows the field at the page's scale: the /DA's
  // face (the widget font for a field whose /DA sets none) in the /DA's size; for an automatic size the size
  // the widget's own appearance was made in, where the form keeps the widgets' appearances and that names
  // one, else the largest whose line fits the widget's height (a combo box) or 12 points (a list box).
  QFont ItemFont() const;

 protected:
  TkwPDFormChoiceBox* ChoiceBox() const;
  // Takes input (a child of the panel) as the widget's input control.
  void SetInputControl(QWidget* input) { FInputControl = input; }
  // Gives the input control the item font.
  void ApplyItemFont();
  // Points for an automatic size; 0: the largest whose line fits the widget's height.
  virtual double AutoSize() const { return 0; }

 private:
  // Whether the field's size and face come from the /DA, and the size of the stored appearance.
  void ReadAppearance();

  QPointer<QWidget> FInputControl;
  double FAppearanceSize = 0;
};

// A list-box field: its options in a TkwListInput, several selectable when the field allows it.
class TkwListBoxFormWidget : public TkwChoiceFormWidget {
  Q_OBJECT

 public:
  TkwListBoxFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);

  TkwListInput* GetInput() const noexcept { return FInput.data(); }
  // Makes the input (once).
  void ActivateInput();
  // The field's value := the selected options (each one of a list of several selections), when the user
  // changed the selection.
  void SetFormValue() override;
  void UpdateWidget() override;
  void ShowFieldValue() override;

 protected:
  // A list of automatic size shows its options in 12 points.
  double AutoSize() const override { return 12; }

 private:
  // The row written: the current one when selected, else the first selected; -1 for none.
  int ChosenRow() const;

  QPointer<TkwListInput> FInput;
  bool FChanged = false;
};

// A combo-box field: its options in a TkwComboInput.
class TkwComboBoxFormWidget : public TkwChoiceFormWidget {
  Q_OBJECT

 public:
  TkwComboBoxFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);

  TkwComboInput* GetInput() const noexcept { return FInput.data(); }
  // Makes the input (once).
  void ActivateInput();
  // The field's value := the chosen item's text, when the user chose one and it differs from the value.
  void SetFormValue() override;
  void UpdateWidget() override;
  void ShowFieldValue() override;

 private:
  QPointer<TkwComboInput> FInput;
  bool FChosen = false;
};

}  // namespace kw
