#pragma once

// TfraViewer: the viewer control under a two-row tool bar of page, zoom and rotation buttons with the page
// and zoom boxes, all bound to that control through ActionList1. The frame owns every widget and action
// it shows; the registry must outlive it.

#include <QLineEdit>
#include <QWidget>

#include "kwvDocumentViewerActions.h"

class QToolBar;

namespace kw {

class TfraViewer : public QWidget {
  Q_OBJECT

 public:
  explicit TfraViewer(QWidget* parent = nullptr, const TkwBrevoFramework& framework = BrevoFramework());

  TkwDocumentViewer& GetDocumentViewer() const noexcept { return *kwDocumentViewer1; }
  QLineEdit& GetGotoPageEdit() const noexcept { return *edtGotoPage; }
  QLineEdit& GetZoomToEdit() const noexcept { return *edtZoomTo; }
  // The frame's actions in image-index order, then go to page and zoom to.
  QList<TkwDocumentViewerBasicAction*> GetActions() const;

 private:
  QToolBar* AddToolBarRow(QWidget* bar);
  QLineEdit* MakeEditBox(int width, const QString& hint);
  template <typename TAction>
  TAction* AddAction(QToolBar* row, int imageIndex, const QString& caption);

  QObject* ActionList1;  // children of the frame
  TkwDocumentViewer* kwDocumentViewer1;
  QLineEdit* edtGotoPage;
  QLineEdit* edtZoomTo;
};

}  // namespace kw
