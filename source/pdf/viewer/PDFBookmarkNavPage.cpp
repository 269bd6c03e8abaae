/*
 * Builds a tree view from the document's linked bookmark nodes and sends the viewer to a
 * destination when an item is clicked. Activate calls LoadBookmarks, which stores each node's
 * address in the item that shows it. TreeViewClick reads that address back through OutlineOf, so
 * the tree must be rebuilt before use if the nodes have changed.
 */
#include "PDFBookmarkNavPage.h"

#include <QFont>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "ApplicationExceptions.h"
#include "kwvPDFDocument.h"
#include "kwvPDFOutline.h"

namespace kw {

namespace {

constexpr int kOutlineRole = Qt::UserRole;

// The caller must add the returned item to the tree, which then owns it. The address is stored as
// a void pointer, so OutlineOf has to cast it back to exactly this node type.
QTreeWidgetItem* NewItem(TkwPDFOutline& node) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, QString::fromStdU16String(node.GetTitle()));
  item->setData(0, kOutlineRole, QVariant::fromValue(static_cast<void*>(&node)));
  return item;
}

}  // namespace

TkwPDFBookMarkPage::TkwPDFBookMarkPage(QWidget* navigationPane, TkwBaseDocumentViewer* documentViewer,
                                       TkwBaseDocument* document)
    : TkwBaseNavigationPanePage(navigationPane, documentViewer, document),
      FPDFDocument(dynamic_cast<TkwvPDFDocument*>(document)),
      FDocumentViewer(documentViewer),
      FTreeView(new QTreeWidget(this)) {
  SetCaption(u"Bookmarks");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FTreeView);
  FTreeView->setFont(QFont(QStringLiteral("Arial"), 10));
  FTreeView->setFrameShape(QFrame::NoFrame);
  FTreeView->setHeaderHidden(true);
  FTreeView->setColumnCount(1);
  FTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Hot tracking: the item under the mouse is highlighted.
  FTreeView->setMouseTracking(true);
  FTreeView->viewport()->setAttribute(Qt::WA_Hover);
  // The press has already made the item current when itemClicked arrives, so TreeViewClick can
  // read currentItem. A second click on the same bookmark jumps there again, which a selection
  // change would not report.
  connect(FTreeView, &QTreeWidget::itemClicked, this, [this] { GuardEventHandler([this] { TreeViewClick(); }); });
}

TkwPDFBookMarkPage::~TkwPDFBookMarkPage() = default;

// The root is only a container: a root without a child counts as no bookmarks, and so does a
// document of another type.
bool TkwPDFBookMarkPage::GetisEmpty() const {
  TkwPDFOutline* root = FPDFDocument != nullptr ? FPDFDocument->GetBookmarkRoot() : nullptr;
  return root == nullptr || root->GetChild() == nullptr;
}

void TkwPDFBookMarkPage::Activate() { LoadBookmarks(); }

void TkwPDFBookMarkPage::LoadBookmarks() {
  FTreeView->clear();
  if (FPDFDocument == nullptr || !FPDFDocument->GetIsLoaded()) return;
  TkwPDFOutline* root = FPDFDocument->GetBookmarkRoot();
  TkwPDFOutline* node = root != nullptr ? root->GetChild() : nullptr;
  if (node == nullptr) return;
  // Pre-order: down to a node's first child, else on to its next sibling, else back up to the nearest
  // ancestor that has one. The stack holds one entry per level, never one per sibling.
  struct TFrame {
    TkwPDFOutline* Node;
    QTreeWidgetItem* Item;
  };
  std::vector<TFrame> ancestors;
  QTreeWidgetItem* item = NewItem(*node);
  FTreeView->addTopLevelItem(item);
  // For A with children A1 and A2, followed by B: A is pushed and A1 goes under it; A2 takes its
  // parent from A1's item; after A2 the stack gives back A, whose next sibling B becomes a
  // top-level item. B has no successor and the stack is empty, so the walk ends.
  while (true) {
    if (TkwPDFOutline* child = node->GetChild()) {
      ancestors.push_back({node, item});
      node = child;
      QTreeWidgetItem* parent = item;
      item = NewItem(*node);
      parent->addChild(item);
      continue;
    }
    TkwPDFOutline* next = node->GetNext();
    while (next == nullptr && !ancestors.empty()) {
      node = ancestors.back().Node;
      item = ancestors.back().Item;
      ancestors.pop_back();
      next = node->GetNext();
    }
    if (next == nullptr) return;
    node = next;
    // Here item shows the new node's previous sibling, also after climbing, so its parent is the
    // right one. It must be read before item is replaced; null means top level.
    QTreeWidgetItem* parent = item->parent();
    item = NewItem(*node);
    if (parent != nullptr)
      parent->addChild(item);
    else
      FTreeView->addTopLevelItem(item);
  }
}

TkwPDFOutline* TkwPDFBookMarkPage::OutlineOf(const QTreeWidgetItem& item) {
  return static_cast<TkwPDFOutline*>(item.data(0, kOutlineRole).value<void*>());
}

void TkwPDFBookMarkPage::TreeViewClick() {
  if (FDocumentViewer == nullptr || FPDFDocument == nullptr || !FPDFDocument->GetIsLoaded()) return;
  const QTreeWidgetItem* item = FTreeView->currentItem();
  TkwPDFOutline* node = item != nullptr ? OutlineOf(*item) : nullptr;
  const TkwPageDestination* destination = node != nullptr ? node->GetDestination() : nullptr;
  if (destination != nullptr) FDocumentViewer->GoToPage(destination->PageNumber, destination->Y, destination->X);
}

}  // namespace kw
