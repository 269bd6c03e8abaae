#pragma once

// TkwPDFBookMarkPage: the "Bookmarks" page of the navigation pane for PDF documents. It shows the
// document's bookmark tree and, on a click, moves the viewer to the clicked bookmark's destination.

#include "kwvBaseDocumentViewer.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kw {

class TkwPDFOutline;
class TkwvPDFDocument;

// Each tree item carries the bookmark node it shows; the nodes belong to the document, which outlives the
// page (the pane frees its pages before the viewer frees the document). The tree view is a child widget.
// A document of another type leaves the page empty. User-interface thread only.
class TkwPDFBookMarkPage : public TkwBaseNavigationPanePage {
  Q_OBJECT

 public:
  using inherited = TkwBaseNavigationPanePage;

  TkwPDFBookMarkPage(QWidget* navigationPane, TkwBaseDocumentViewer* documentViewer, TkwBaseDocument* document);
  ~TkwPDFBookMarkPage() override;

  // True when the document has no bookmark.
  bool GetisEmpty() const override;
  // Rebuilds the tree.
  void Activate() override;
  // Clears the tree and adds one item per bookmark, in document order; the walk keeps no frame per sibling.
  void LoadBookmarks();

  QTreeWidget& GetTreeView() const noexcept { return *FTreeView; }
  // The bookmark node an item of the tree shows.
  [[nodiscard]] static TkwPDFOutline* OutlineOf(const QTreeWidgetItem& item);

 private:
  // Goes to the selected bookmark's destination; a bookmark without one does nothing.
  void TreeViewClick();

  TkwvPDFDocument* FPDFDocument;
  TkwBaseDocumentViewer* FDocumentViewer;
  QTreeWidget* FTreeView;
};

}  // namespace kw
