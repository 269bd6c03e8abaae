#pragma once

// The "Comments" page of the navigation pane for PDF documents: one panel per annotation of every page, with
// its author, page, date and contents; replies nested under the annotation they answer; a search box that
// filters the list; editing a panel's contents writes them into the annotation, and its menu replies to it.
// A companion plug-in refreshes the page whenever the viewer announces that annotations changed.
// User-interface thread only.

#include <QFrame>
#include <QMargins>
#include <QPointer>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kwvBaseDocumentViewer.h"
#include "kwvPDAnnot.h"
#include "kwvViewerPlugin.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;

namespace kw {

class TkwvPDFAnnotViewerPanePage;
class TkwvPDFDocument;

// The name of an annotation's element class ("TkwPDTextAnnot", "TkwPDFormTextField", ...), which the search
// matches as well.
[[nodiscard]] std::string_view AnnotClassName(const TkwPDAnnot& annot);

// One annotation in the list. Owned by its owner widget: the list, or the item it replies to, which also lists
// it in ChildAnnots without owning it. The annotation belongs to its model page (or, for a reply target that
// no page lists, to the item), and the pages outlive the navigation pane.
class TkwPDFAnnotListItem : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 80;
  // An item whose annotation has no contents is this much lower.
  static constexpr int kEmptyContentsShrink = 5;

  explicit TkwPDFAnnotListItem(QWidget* owner);
  ~TkwPDFAnnotListItem() override;

  TkwPDAnnot* GetAnnot() const noexcept { return FAnnot; }
  // Shows the annotation's author, page, date and contents.
  void SetAnnot(TkwPDAnnot* value);
  // SetAnnot with an annotation the item keeps and frees.
  void TakeAnnot(TkwPDAnnotPtr value);
  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }
  TkwBaseDocumentViewer* GetViewer() const noexcept { return FViewer; }
  void SetViewer(TkwBaseDocumentViewer* value) noexcept { FViewer = value; }
  TkwPDFAnnotListItem* GetParentAnnotItem() const noexcept { return FParent; }
  // Also appends the item to the parent's ChildAnnots.
  void SetParentAnnotItem(TkwPDFAnnotListItem* value);
  const std::vector<TkwPDFAnnotListItem*>& GetChildAnnots() const noexcept { return FChildAnnots; }
  TkwvPDFAnnotViewerPanePage* GetPanePage() const noexcept { return FPanePage; }
  void SetPanePage(TkwvPDFAnnotViewerPanePage* value) noexcept { FPanePage = value; }
  bool GetSelected() const noexcept { return FSelected; }
  // The space kept around the item inside its owner.
  const QMargins& GetMargins() const noexcept { return FMargins; }
  void SetMargins(const QMargins& value) noexcept { FMargins = value; }

  QLabel& GetTitle() const noexcept { return *FTitle; }
  QLabel& GetDateAndPage() const noexcept { return *FDateAndPage; }
  QPlainTextEdit& GetContents() const noexcept { return *FContents; }
  QAction& GetReplyAction() const noexcept { return *FReplyAction; }

  // Deselects the item selected before and highlights this one with its ancestors and descendants.
  void Select();
  // Changes the height of the item and of every item above it.
  void Grow(int delta);
  // Places the labels, the memo and the reply items.
  void Realign();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ContentsChanged();
  void SetColours(bool selected);
  // Colours the item, its ancestors and its descendants and sets their selection.
  void Highlight(bool selected);

  bool FSelected = false;
  TkwPDAnnot* FAnnot = nullptr;
  TkwPDAnnotPtr FOwnedAnnot;
  QLabel* FTitle;
  QLabel* FDateAndPage;
  QPlainTextEdit* FContents;
  int FPageNumber = 0;
  TkwBaseDocumentViewer* FViewer = nullptr;
  TkwPDFAnnotListItem* FParent = nullptr;
  bool FIsResizeHandled = false;
  std::vector<TkwPDFAnnotListItem*> FChildAnnots;
  TkwvPDFAnnotViewerPanePage* FPanePage = nullptr;
  QMargins FMargins;
  QAction* FReplyAction;
};

// The selected list item; null when none is or it is gone.
TkwPDFAnnotListItem* GetSelectedAnnotItem();

class TkwvPDFAnnotViewerPanePage : public TkwBaseNavigationPanePage {
  Q_OBJECT

 public:
  using inherited = TkwBaseNavigationPanePage;

  static constexpr int kTitleBarHeight = 30;
  // The search box's placeholder, shown while it is empty.
  static constexpr const char16_t* kSearchPlaceholder = u"Search Comments..";
  // Room left above an annotation brought into view, in pixels.
  static constexpr int kShowMargin = 20;

  // documentViewer: the viewer control (its inner viewer receives the change notices) or a page viewer.
  TkwvPDFAnnotViewerPanePage(QWidget* navigationPane, TkwBaseDocumentViewer* documentViewer,
                             TkwBaseDocument* document);
  ~TkwvPDFAnnotViewerPanePage() override;

  // True without a document or when no page has an annotation other than a form-field widget.
  bool GetisEmpty() const override;
  // Lists every annotation of every page that has not been listed yet; listed ones show their present state.
  void Activate() override;
  // Shows the page (and the pane) when it has something to show, then lists.
  void Refresh() override;
  // Shows the items that match text, with their ancestors, and hides the others.
  void Search(const QString& text);
  // Tells the viewer's plug-ins that annotations changed, unless a refresh is under way.
  void AnnounceChange();
  // Inserts a new note as a reply to the item's annotation on the item's page.
  void ReplyTo(TkwPDFAnnotListItem& item);
  // Shows the item's page in the viewer with its annotation in view.
  void ShowInViewer(TkwPDFAnnotListItem& item);

  // The item of an annotation; null when it is not listed.
  TkwPDFAnnotListItem* FindItem(TkwPDAnnot& annot) const;
  // The top-level items from the top of the list down.
  const std::vector<TkwPDFAnnotListItem*>& GetTopItems() const noexcept { return FTopItems; }
  std::size_t GetItemCount() const noexcept { return FControls.size(); }
  QScrollArea& GetInnerContainer() const noexcept { return *FInnerContainer; }
  QWidget& GetTitleBar() const noexcept { return *FTitleBar; }
  QLineEdit& GetSearchEdit() const noexcept { return *FSearchEdit; }
  TkwvPDFDocument* GetPDFDocument() const noexcept { return FPDFDocument; }
  TkwBaseDocumentViewer* GetViewer() const noexcept { return FViewer; }
  TkwBaseDocumentViewer* GetActualViewer() const noexcept { return FActualViewer.data(); }
  bool GetLockMessageProcessing() const noexcept { return FLockMessageProcessing; }
  void SetLockMessageProcessing(bool value) noexcept { FLockMessageProcessing = value; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lists annot (found on page pageNumber) under the item of the annotation it answers, listing that one
  // first when it is not listed yet. annot is not owned.
  void AddAnnotation(TkwPDAnnot& annot, int pageNumber);
  // Places the top-level items.
  void RealignList();

  QScrollArea* FInnerContainer;
  QWidget* FListPanel;  // the scroll area's widget, holding the top-level items
  QWidget* FTitleBar;
  QLineEdit* FSearchEdit;
  std::map<std::string, TkwPDFAnnotListItem*> FControls;  // not owning
  std::vector<TkwPDFAnnotListItem*> FTopItems;
  TkwvPDFDocument* FPDFDocument;
  TkwBaseDocumentViewer* FViewer;
  QPointer<TkwBaseDocumentViewer> FActualViewer;
  bool FLockMessageProcessing = false;

  friend class TkwPDFAnnotListItem;
};

// Refreshes the comments page of the same viewer control on every announced change of annotations.
class TkwvPDFAnnotPanePageViewerPlugin : public TkwvViewerPlugin {
  Q_OBJECT

 public:
  TkwvPDFAnnotPanePageViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer);

  // The first comments page among the navigation pane's pages of the viewer control around the viewer;
  // null when the viewer has no such control or the pane no such page.
  TkwvPDFAnnotViewerPanePage* GetAnnotsPanePage();

 protected:
  void WndProc(TkwViewerMessage& message) override;

 private:
  QPointer<TkwvPDFAnnotViewerPanePage> FAnnotPanePage;
};

}  // namespace kw
