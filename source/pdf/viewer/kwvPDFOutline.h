#pragma once

// The bookmark tree of a PDF document as the viewer walks it: one node per outline item of the model,
// made on demand, with the item's title and the place it leads to.

#include <memory>
#include <unordered_set>
#include <vector>

#include "Strings.h"
#include "kwvClasses.h"

namespace kw {

class TkwPDFBookmark;
class TkwPDFOutline;
class TkwPDPage;

// The children of a node made so far, in sibling order. Owns them; nodes only ever join at the end, so a
// node's place in the list is its place among its siblings.
class TkwOutlineList {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  // nullptr outside 0..count-1.
  TkwPDFOutline* Get(int index) const noexcept;
  TkwPDFOutline* Add(std::unique_ptr<TkwPDFOutline> node);

 private:
  std::vector<std::unique_ptr<TkwPDFOutline>> FItems;
};

// One bookmark node over an outline item of the model. Children and following siblings are made when they
// are first asked for and kept in the parent's child list, so a node handed out stays valid until the root
// is freed. Every model item is shown by at most one node of a tree, so /First and /Next loops end the
// walk. The model items belong to the document facade, which outlives the tree. Raises nothing.
// Not thread-safe.
class TkwPDFOutline {
 public:
  // bookmark may be null: such a node has no children, siblings, title or destination.
  TkwPDFOutline(TkwPDFOutline* parent, TkwPDFBookmark* bookmark);
  TkwPDFOutline(const TkwPDFOutline&) = delete;
  TkwPDFOutline& operator=(const TkwPDFOutline&) = delete;
  ~TkwPDFOutline();

  // The first child, nullptr without one.
  TkwPDFOutline* GetChild();
  TkwPDFOutline* GetFirstChild() { return GetChild(); }
  // Siblings under the same parent; nullptr at either end and for the root.
  TkwPDFOutline* GetNext();
  TkwPDFOutline* GetPrev();
  UnicodeString GetTitle();
  // Where the bookmark leads, worked out once; nullptr when it leads to no page of this document (then it
  // is worked out again on the next call).
  const TkwPageDestination* GetDestination();
  // The model item's index among its siblings; 0 without a model item.
  int GetBookmarkIndex() const noexcept;
  TkwPDFOutline* GetParent() const noexcept { return FParent; }
  TkwPDFBookmark* GetPDBookmark() const noexcept { return FPDBookmark; }

 private:
  // Appends a child node for item; nullptr when item is null or already shown in this tree.
  TkwPDFOutline* AddChild(TkwPDFBookmark* item);
  [[nodiscard]] std::unique_ptr<TkwPageDestination> MakeDestination();

  TkwPDFBookmark* FPDBookmark;
  std::unique_ptr<TkwOutlineList> FBookmarkList;
  std::unique_ptr<TkwPageDestination> FDestination;
  TkwPDFOutline* FParent;
  TkwPDFOutline* FRoot;
  int FPosition = 0;  // in the parent's child list
  // Root only: the model items the tree shows.
  std::unordered_set<const TkwPDFBookmark*> FShown;
};

// The point (left, top) of page in default user space, in pixels at 96 per inch from the top left of the
// page as shown: within its crop box (else its media box) and turned by its /Rotate. A side that is not
// given (hasLeft, hasTop false) puts the point on the page's edge on that axis: 0.
[[nodiscard]] TkwPageDestination PagePointDestination(TkwPDPage& page, double left, bool hasLeft, double top,
                                                      bool hasTop);

}  // namespace kw
