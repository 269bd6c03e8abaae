#pragma once

// TkwFormFillingViewerPlugin: lets the user fill in a PDF document's form fields in the page viewer. For each
// page panel the viewer makes it lays a widget over each field of the page but signatures and hidden ones
// (Hidden or NoView), keeps the widgets on their fields when the layout changes and moves the focus between
// them with Tab and Shift+Tab, in page order and then in the page's field order, across every panel. The
// panels own their widgets; the plug-in only watches them, and forgets a panel's widgets when the viewer
// frees the panel. Does nothing while the viewer's preferences do not allow form filling. User-interface
// thread only.

#include <QPointer>
#include <vector>

#include "kwvViewerPlugin.h"

namespace kw {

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
  // A widget took the focus by a click.
  void SetCurrentWidget(TkwViewerFormWidget* widget);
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
  void PlaceWidgets();
  // Puts widget and its sub-widgets on their fields' rectangles of page.
  void Place(TkwViewerFormWidget& widget, int page);
  void Show(TkwViewerFormWidget& widget);
  void Renumber();
  void PanelDestroyed(QObject* panel);
  void FocusAt(int index);

  std::vector<TEntry> FControls;
  std::vector<QObject*> FPanels;  // panels whose widgets are built; entries go with the panel
  QPointer<TkwViewerFormWidget> FCurrent;
};

}  // namespace kw
