#pragma once

// TkwFormFillingViewerPlugin: lets the user fill in a PDF document's form fields in the page viewer. For each
// page panel the viewer makes it lays a widget over each widget annotation of the page's fields but
// signatures and hidden ones (Hidden or NoView), keeps the widgets on their rectangles when the layout
// changes, shows a value one widget wrote on every other widget of the field, and moves the focus between
// them with Tab and Shift+Tab, in page order and then in the page's field order, across every panel. The
// panels own their widgets; the plug-in only watches them, and forgets a panel's widgets when the viewer
// frees the panel. Does nothing while the viewer's preferences do not allow form filling. User-interface
// thread only.

#include <QPointer>
#include <memory>
#include <vector>

#include "kwvViewerPlugin.h"

namespace kw {

class TkwPDAnnot;
class TkwPDFormField;
class TkwPDFormRadioButton;
class TkwViewerFormWidget;

class TkwFormFillingViewerPlugin : public TkwvViewerPlugin {
  Q_OBJECT

 public:
  TkwFormFillingViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer);
  ~TkwFormFillingViewerPlugin() override;

  // The live widgets in Tab order; a widget's TabIndex is its place here, from 1.
  std::vector<TkwViewerFormWidget*> GetControls() const;
  // Index (from 1) of the widget the Tab order stands on; 0 before the first step.
  int GetCurrentTabIndex() const;
  // A widget took the focus (a radio item: its group); Tab goes on from there.
  void SetCurrentWidget(TkwViewerFormWidget* widget);
  // widget wrote its field's value: the field's other widgets show it. A radio button chosen clears the
  // radio fields of the same full name, which are buttons of one group however the file nests them.
  void FieldValueWritten(TkwViewerFormWidget& widget);
  void FocusFirst();
  void FocusNext();
  void FocusPrevious();

 protected:
  void WndProc(TkwViewerMessage& message) override;

 private:
  struct TEntry {
    QPointer<TkwViewerFormWidget> Widget;
    int Page = 0;
  };

  bool FormFillingAllowed() const;
  void BuildWidgets(QWidget* panel);
  // A widget of the field's kind on panel, standing on widgetAnnot when given (else on the field); null for
  // kinds without one.
  TkwViewerFormWidget* MakeWidget(TkwPDFormField& field, QWidget* panel, std::unique_ptr<TkwPDAnnot> widgetAnnot);
  void PlaceWidgets();
  // Puts widget and its sub-widgets on their fields' rectangles of page.
  void Place(TkwViewerFormWidget& widget, int page);
  void Show(TkwViewerFormWidget& widget);
  void Renumber();
  void PanelDestroyed(QObject* panel);
  void FocusAt(int index);
  // Turns off every other radio field named as chosen (value and buttons Off) once chosen has a value;
  // answers those fields.
  std::vector<TkwPDFormField*> ClearSameNamedRadios(TkwPDFormRadioButton& chosen);

  std::vector<TEntry> FControls;
  std::vector<QObject*> FPanels;  // panels whose widgets are built; entries go with the panel
  QPointer<TkwViewerFormWidget> FCurrent;
};

}  // namespace kw
