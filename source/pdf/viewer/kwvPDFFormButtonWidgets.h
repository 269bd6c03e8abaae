#pragma once

// The button widgets of the form-filling plug-in: the push button, which shows its caption, and the radio
// group, a hidden widget whose items stand on the group's widget rectangles and select one option of the
// field by a click. The items are children of the page panel like every widget; the group holds them only
// while they live. User-interface thread only.

#include <QPointer>
#include <vector>

#include "kwvPDFFormWidgets.h"

namespace kw {

class TkwPDFormPushButton;
class TkwPDFormRadioButton;
class TkwRadioGroupFormWidget;

// A push button: the widget colour inside a thick outline, with the field's normal caption centred.
class TkwPushButtonFormWidget : public TkwViewerFormWidget {
  Q_OBJECT

 public:
  TkwPushButtonFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);

  int GetPenWidth() const noexcept { return FPenWidth; }
  // The caption shown: the field's /MK /CA.
  QString GetCaption() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Taken, so that a click on the button does not reach the page below.
  void mousePressEvent(QMouseEvent*) override {}
};

// One option of a radio group, on its own widget rectangle: a click or Space selects it in the field.
class TkwRadioItemFormWidget : public TkwViewerFormWidget {
  Q_OBJECT

 public:
  // item is the option's widget annotation, index its place in radio's items.
  TkwRadioItemFormWidget(TkwPDFormField* item, QWidget* panel, TkwBaseDocumentViewer* viewer, int index,
                         TkwPDFormRadioButton* radio);

  bool GetChecked() const noexcept { return FChecked; }
  void SetChecked(bool value);
  int GetIndex() const noexcept { return FIndex; }
  TkwPDFormRadioButton* GetParent() const noexcept { return FParent; }
  TkwRadioGroupFormWidget* GetRadioGroup() const noexcept { return FRadioGroup; }
  void SetRadioGroup(TkwRadioGroupFormWidget* value) noexcept { FRadioGroup = value; }
  // The character shown in the item's present state; empty when it shows none.
  UnicodeString GetSymbolText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent*) override {}
  void leaveEvent(QEvent*) override {}

 private:
  // A click or Space: selects the item in the field.
  void Choose();

  bool FChecked = false;
  int FIndex;
  TkwPDFormRadioButton* FParent;
  TkwSelectionSymbol FSymbol;
  QPointer<TkwRadioGroupFormWidget> FRadioGroup;
};

// A radio field: hidden itself, it makes one item widget per option and unchecks the others when one is
// selected.
class TkwRadioGroupFormWidget : public TkwViewerFormWidget {
  Q_OBJECT

 public:
  TkwRadioGroupFormWidget(TkwPDFormField* field, QWidget* panel, TkwBaseDocumentViewer* viewer);

  // The live items, in the field's order.
  std::vector<TkwRadioItemFormWidget*> GetInput() const;
  std::vector<TkwViewerFormWidget*> GetSubWidgets() const override;
  bool GetShownOnPanel() const override { return false; }
  // Unchecks every item but the field's selected one.
  void SetFormValue() override;
  void UpdateWidget() override;
  // Checks the item of the field's value, every other one unchecked.
  void ShowFieldValue() override;

 protected:
  void enterEvent(QEnterEvent*) override {}
  void leaveEvent(QEvent*) override {}

 private:
  std::vector<QPointer<TkwRadioItemFormWidget>> FInput;
};

}  // namespace kw
