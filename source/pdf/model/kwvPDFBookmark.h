#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Strings.h"
#include "kwvPDElement.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDAction;
class TkwPDDictionary;
class TkwPDFBookmark;
class TkwvPDFDestination;

struct TkwPDOutlineFlag {
  bool Italic = false;
  bool Bold = false;
  bool Underline = false;
  bool StrikeOut = false;
};

enum class TkwOutlineTaversalType : std::uint8_t { ottDepthFirst };
enum class TkwOutlineTraversalDepth : std::uint8_t { otdSiblingsOnly, otdChildrenOnly, otdFullSubtree };

// The children of an outline item made so far, in sibling order. Owns them: an item deleted from the list
// is freed, and so is every item when the list goes.
class TkwBookmarkList {
 public:
  TkwBookmarkList();
  TkwBookmarkList(const TkwBookmarkList&) = delete;
  TkwBookmarkList& operator=(const TkwBookmarkList&) = delete;
  ~TkwBookmarkList();

  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  // nullptr outside 0..count-1.
  TkwPDFBookmark* GetItem(int index) const noexcept;
  TkwPDFBookmark* Add(std::unique_ptr<TkwPDFBookmark> item);
  // index is clamped to 0..count.
  TkwPDFBookmark* Insert(int index, std::unique_ptr<TkwPDFBookmark> item);
  // Frees the item; nothing outside the range.
  void Delete(int index);
  // -1 when the item is not in the list.
  int IndexOf(const TkwPDFBookmark* item) const noexcept;

 private:
  std::vector<std::unique_ptr<TkwPDFBookmark>> FItems;
};

// One item of the document outline over its dictionary: children and siblings made on demand and owned by
// the parent's child list, title, style, colour, count, action and destination, searched by title and
// edited in place (the dictionaries are written at once; a later save carries the changes).
// Each dictionary is made into at most one item of an outline, and items nest at most kMaxOutlineDepth
// levels, so /Next and /First loops and hostile depths end the walk. Titles are UTF-16; search names UTF-8.
// Owns its children, action and destination; the dictionaries belong to the object store, the parent
// document (the facade) outlives every item. An item handed out stays valid until it is deleted from its
// parent's list or the root is freed. Raises nothing. Not thread-safe.
class TkwPDFBookmark : public TkwPDElement {
 public:
  static constexpr int kMaxOutlineDepth = 128;

  // Level 0 when parentElement is not an outline item (the outline root), else the parent's level + 1.
  TkwPDFBookmark(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  // No dictionary: getters answer the cached values and setters only store them.
  TkwPDFBookmark();
  TkwPDFBookmark(const TkwPDFBookmark&) = delete;
  TkwPDFBookmark& operator=(const TkwPDFBookmark&) = delete;
  ~TkwPDFBookmark() override;

  TkwPDFBookmark* GetFirstChild();
  TkwPDFBookmark* GetLastChild();
  // nullptr for a negative index or past the end of the chain.
  TkwPDFBookmark* GetChild(int index);
  bool HasChildren() { return GetFirstChild() != nullptr; }
  TkwPDFBookmark* GetParent();
  // Siblings in the parent's child list; nullptr for the root and for an item outside that list.
  TkwPDFBookmark* GetNext();
  TkwPDFBookmark* GetPrev();
  int GetIndent() const noexcept { return FLevel; }
  int GetLevel() const noexcept { return FLevel; }
  void SetLevel(int value) noexcept { FLevel = value; }
  int GetBookmarkIndex() const noexcept { return FIndex; }
  void SetBookmarkIndex(int value) noexcept { FIndex = value; }

  // /Title from PDFDocEncoding or UTF-16BE, cached once it is not empty.
  UnicodeString GetTitle();
  // Written as PDFDocEncoding when every character fits, else UTF-16BE; a literal /Title stays literal,
  // any other is written as a hexadecimal string.
  void SetTitle(const UnicodeString& value);
  // Italic and Bold from /F; Underline and StrikeOut are only kept.
  TkwPDOutlineFlag GetFlags();
  void SetFlags(const TkwPDOutlineFlag& value);
  // True when /C is an array (its numbers fill the components, DeviceRGB); color receives the stored colour.
  bool GetColor(TkwPDColorValue& color);
  // /C becomes the first three components, whatever the colour space.
  void SetColor(const TkwPDColorValue& color);
  int GetCount();
  // Made once from /A; nullptr without one.
  TkwPDAction* GetAction();
  // Made once from /Dest, else /D: an array, a view name, or a named destination resolved through the
  // catalog (a name missing from the document's destinations gives nullptr).
  TkwvPDFDestination* GetDestination();
  // With a dictionary, writes /Dest [page kind numbers] and removes /A; a destination without a page (or
  // whose page has no indirect dictionary) changes nothing and is freed.
  void SetDestination(std::unique_ptr<TkwvPDFDestination> destination);
  void RemoveAction();
  // The same dictionary (object and generation number for indirect ones).
  bool IsSame(const TkwPDFBookmark* bookmark) const;
  // Sets an existing /Next and /Prev to null; the parent's child list stays as it is.
  void UnLink();

  // Link the item over newNext's dictionary after (before) this one: the neighbours' /Prev and /Next, the
  // new item's /Parent, the parent's /First or /Last at an end and the open ancestors' /Count; the parent's
  // child list gets an item over that dictionary. newNext stays the caller's. Nothing happens when either
  // item has no dictionary or newNext's dictionary is already an item of this outline.
  void AddNext(TkwPDFBookmark& newNext);
  void AddPrev(TkwPDFBookmark& newPrev);
  // Take the item (with its subtree) out of the chain and the parent's list, which frees it; the open
  // ancestors' /Count lose what it showed. False when there is no such item.
  bool DeleteChild(int index);
  bool DeleteNext();
  bool DeletePrev();
  // Copying an outline subtree is not supported: does nothing.
  void AddSubTree(const TkwPDFBookmark* source, const AnsiString& sourceTitle) {}

  // Depth first from this item and its following siblings: the first whose title equals name ignoring
  // case. otdSiblingsOnly stays on this level, otdChildrenOnly goes one level down, otdFullSubtree to
  // every depth.
  TkwPDFBookmark* GetByTitle(const AnsiString& name, TkwOutlineTaversalType traversalType,
                             TkwOutlineTraversalDepth maxDepth);

  TkwPDDictionary* GetDictionary() const noexcept;

 private:
  TkwPDFBookmark* GetRoot();
  TkwPDFBookmark* MakeItem(TkwPDBaseObject* value, TkwPDElement* parentElement, int index, int level,
                           TkwBookmarkList& list, int position);
  void Forget(TkwPDFBookmark& item);
  TkwPDFBookmark* Search(TkwPDFBookmark* item, const UnicodeString& name, TkwOutlineTraversalDepth maxDepth);
  void RemoveItem(TkwBookmarkList& list, TkwPDFBookmark* item);
  bool CanAdd(const TkwPDFBookmark& item);
  void AddSibling(TkwPDFBookmark& item, bool after);
  bool DeleteSibling(bool after);
  void AdjustCounts(int delta);

  TkwPDFBookmark* FParent = nullptr;
  std::unique_ptr<TkwPDAction> FAction;
  int FCount = 0;
  TkwPDOutlineFlag FOutlineFlags;
  TkwPDColorValue FColor;
  UnicodeString FTitle;
  std::unique_ptr<TkwvPDFDestination> FDestination;
  int FLevel = 0;
  int FIndex = 0;
  std::unique_ptr<TkwBookmarkList> FBookmarkList;
  bool FTitleFound = false;
  // Root only: a key for the dictionary of every item made in this outline.
  std::unordered_set<std::uint64_t> FMadeKeys;
};

}  // namespace kw
