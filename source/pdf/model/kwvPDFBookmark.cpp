/*
 * Reads and edits a document outline directly on its PDF dictionaries. Navigation is lazy:
 * GetFirstChild and GetNext read /First and /Next, and MakeItem wraps the dictionary found in an
 * item that the parent's child list owns and later calls reuse. The root item holds the keys of
 * the dictionaries already wrapped; MakeItem enters them, Forget takes them out and CanAdd tests
 * against them. An edit finds its neighbours first, then rewrites the links, then corrects /Count
 * up the parents, and changes the child list last.
 */
#include "kwvPDFBookmark.h"

#include <algorithm>
#include <climits>

#include "kwvPDAction.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDPage.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDTextString.h"

namespace kw {
namespace {

// Indirect dictionaries by object number, direct ones (which no reference can reach twice) by address.
std::uint64_t KeyOf(const TkwPDBaseObject& dict) noexcept {
  // The top bit keeps the two kinds of key apart: object 12 gives key 12, a direct dictionary at
  // address 0x5000 gives 0x8000000000005000. The generation number is not part of the key,
  // although IsSame compares it.
  if (dict.IsIndirect()) return dict.GetObjNumber();
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&dict)) | (std::uint64_t{1} << 63);
}

// A reference to dict; a direct dictionary cannot be referred to, so the link is cut (null) instead.
std::unique_ptr<TkwPDBaseObject> RefTo(const TkwPDDictionary* dict) {
  if (dict == nullptr || !dict->IsIndirect()) return std::make_unique<TkwPDNull>();
  return std::make_unique<TkwPDIndirectRef>(dict->GetObjNumber(), dict->GetGenNumber());
}

// Repeats until a lookup no longer finds the key, so that duplicates of it in one dictionary go as
// well.
void RemoveEntry(TkwPDDictionary& dict, std::string_view key) {
  while (dict.LookupRefObj(key) != nullptr) dict.Remove(key);
}

// Anything that is not a number counts as 0, null included, because a dynamic_cast of null stays
// null.
double NumberOf(const TkwPDBaseObject* value) {
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) return integer->GetValue();
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value)) return static_cast<double>(real->GetValue());
  return 0.0;
}

TkwPDBaseDoc* StoreOf(TkwObject* parentDoc) {
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(parentDoc);
  return doc != nullptr ? doc->GetBaseDoc() : nullptr;
}

// /Count comes from the file and can lie near the limits of int; sums are formed in long long and
// saturate here instead of overflowing.
int ClampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Items shown under an open parent: the item itself and, when it is open, its shown descendants.
int ShownItems(TkwPDFBookmark& item) { return 1 + std::max(item.GetCount(), 0); }

}  // namespace

TkwBookmarkList::TkwBookmarkList() = default;

TkwBookmarkList::~TkwBookmarkList() = default;

TkwPDFBookmark* TkwBookmarkList::GetItem(int index) const noexcept {
  return index >= 0 && index < GetCount() ? FItems[static_cast<std::size_t>(index)].get() : nullptr;
}

TkwPDFBookmark* TkwBookmarkList::Add(std::unique_ptr<TkwPDFBookmark> item) { return Insert(GetCount(), std::move(item)); }

TkwPDFBookmark* TkwBookmarkList::Insert(int index, std::unique_ptr<TkwPDFBookmark> item) {
  index = std::clamp(index, 0, GetCount());
  // Taken before the move, which leaves item empty.
  TkwPDFBookmark* inserted = item.get();
  FItems.insert(FItems.begin() + index, std::move(item));
  // The followers move up by one: inserting at 1 among indexes 0, 1, 2 turns the last two into 2
  // and 3. The new item's own index is the caller's business; MakeItem sets it beforehand.
  for (std::size_t i = static_cast<std::size_t>(index) + 1; i < FItems.size(); ++i)
    FItems[i]->SetBookmarkIndex(FItems[i]->GetBookmarkIndex() + 1);
  return inserted;
}

void TkwBookmarkList::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  // Frees the item with its whole made subtree, so a caller must have read what it needs from it
  // by now.
  FItems.erase(FItems.begin() + index);
  // The follower has already slid into the freed place, so the loop starts at index itself.
  for (std::size_t i = static_cast<std::size_t>(index); i < FItems.size(); ++i)
    FItems[i]->SetBookmarkIndex(FItems[i]->GetBookmarkIndex() - 1);
}

int TkwBookmarkList::IndexOf(const TkwPDFBookmark* item) const noexcept {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item) return static_cast<int>(i);
  return -1;
}

TkwPDFBookmark::TkwPDFBookmark(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {
  if (const auto* parent = dynamic_cast<const TkwPDFBookmark*>(parentElement)) {
    FLevel = parent->FLevel + 1;
  } else if (baseObject != nullptr) {
    // The root enters its own key, so a /First or /Next leading back to it is refused like any
    // other repeat.
    FMadeKeys.insert(KeyOf(*baseObject));
  }
}

TkwPDFBookmark::TkwPDFBookmark() = default;

TkwPDFBookmark::~TkwPDFBookmark() = default;

TkwPDDictionary* TkwPDFBookmark::GetDictionary() const noexcept {
  // A base object of another type gives null too, and the callers then treat the item as one
  // without a dictionary.
  return dynamic_cast<TkwPDDictionary*>(GetBaseObject());
}

TkwPDFBookmark* TkwPDFBookmark::GetParent() {
  if (FParent == nullptr) FParent = dynamic_cast<TkwPDFBookmark*>(GetParentElement());
  return FParent;
}

TkwPDFBookmark* TkwPDFBookmark::GetRoot() {
  // The key set that counts is the one in the topmost item, so it has to be reached by climbing
  // from wherever the call came in.
  TkwPDFBookmark* item = this;
  while (TkwPDFBookmark* parent = item->GetParent()) item = parent;
  return item;
}

TkwPDFBookmark* TkwPDFBookmark::MakeItem(TkwPDBaseObject* value, TkwPDElement* parentElement, int index, int level,
                                         TkwBookmarkList& list, int position) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(value);
  // Level 128 is still made, 129 is not. Both tests come before the key is entered, so a value
  // refused here leaves nothing in the set.
  if (dict == nullptr || level > kMaxOutlineDepth) return nullptr;
  // A dictionary met again is a /Next or /First loop (or a shared subtree): the chain ends there.
  if (!GetRoot()->FMadeKeys.insert(KeyOf(*dict)).second) return nullptr;
  auto item = std::make_unique<TkwPDFBookmark>(GetParentDoc(), parentElement, dict);
  item->FIndex = index;
  // Replaces the level the constructor took from the parent, so that siblings agree even after
  // SetLevel changed one of them.
  item->FLevel = level;
  return list.Insert(position, std::move(item));
}

// Removes the keys of the item and of its made descendants; those not made yet never had one. A
// key left behind would make MakeItem and CanAdd refuse that dictionary for good.
void TkwPDFBookmark::Forget(TkwPDFBookmark& item) {
  if (const TkwPDBaseObject* dict = item.GetBaseObject()) GetRoot()->FMadeKeys.erase(KeyOf(*dict));
  if (item.FBookmarkList != nullptr)
    for (int i = 0; i < item.FBookmarkList->GetCount(); ++i) Forget(*item.FBookmarkList->GetItem(i));
}

void TkwPDFBookmark::RemoveItem(TkwBookmarkList& list, TkwPDFBookmark* item) {
  // Must come before Delete, which frees the item and the children that Forget walks through.
  Forget(*item);
  list.Delete(list.IndexOf(item));
}

TkwPDFBookmark* TkwPDFBookmark::GetFirstChild() {
  if (FBookmarkList != nullptr && FBookmarkList->GetCount() > 0) return FBookmarkList->GetItem(0);
  // An empty list is treated like none: /First is read again on every call, so a childless item
  // shows a child as soon as one is linked. The list has to exist before MakeItem inserts into it,
  // and stays empty when /First is refused.
  FBookmarkList = std::make_unique<TkwBookmarkList>();
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return nullptr;
  return MakeItem(dict->LookUp("First"), this, 0, FLevel + 1, *FBookmarkList, 0);
}

TkwPDFBookmark* TkwPDFBookmark::GetNext() {
  TkwPDFBookmark* parent = GetParent();
  if (parent == nullptr || parent->FBookmarkList == nullptr) return nullptr;
  TkwBookmarkList& list = *parent->FBookmarkList;
  // An item outside its parent's list has no place in the chain to continue from.
  if (list.GetItem(FIndex) != this) return nullptr;
  if (TkwPDFBookmark* next = list.GetItem(FIndex + 1)) return next;
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return nullptr;
  // Only the last item made gets this far, so the new one belongs at the end of the list. A /Next
  // that is missing, no dictionary or already made yields null and ends the chain.
  return MakeItem(dict->LookUp("Next"), parent, FIndex + 1, FLevel, list, list.GetCount());
}

TkwPDFBookmark* TkwPDFBookmark::GetPrev() {
  TkwPDFBookmark* parent = GetParent();
  if (parent == nullptr || parent->FBookmarkList == nullptr) return nullptr;
  const TkwBookmarkList& list = *parent->FBookmarkList;
  // Items before this one were made on the way here, so /Prev is never followed.
  if (list.GetItem(FIndex) != this) return nullptr;
  // For the first item this asks for place -1, which GetItem answers with null.
  return list.GetItem(FIndex - 1);
}

TkwPDFBookmark* TkwPDFBookmark::GetLastChild() {
  // Walks the chain instead of reading /Last, so every sibling on the way is made and the list
  // stays a gapless run from the first child.
  TkwPDFBookmark* last = GetFirstChild();
  if (last == nullptr) return nullptr;
  while (TkwPDFBookmark* next = last->GetNext()) last = next;
  return last;
}

TkwPDFBookmark* TkwPDFBookmark::GetChild(int index) {
  // GetFirstChild also creates FBookmarkList, which is dereferenced next.
  if (index < 0 || GetFirstChild() == nullptr) return nullptr;
  TkwBookmarkList& list = *FBookmarkList;
  if (index < list.GetCount()) return list.GetItem(index);
  // Extends the list from its last made item. With 2 items made and index 4 wanted, GetNext runs
  // three times and the count reaches 5; if the chain ends earlier, item becomes null and the
  // final GetItem finds nothing.
  for (TkwPDFBookmark* item = list.GetItem(list.GetCount() - 1); item != nullptr && list.GetCount() <= index;)
    item = item->GetNext();
  return list.GetItem(index);
}

UnicodeString TkwPDFBookmark::GetTitle() {
  if (FTitle.empty())
    if (TkwPDDictionary* dict = GetDictionary())
      if (const TkwPDBaseObject* title = dict->LookUp("Title"); title != nullptr && title->IsString())
        FTitle = UTF8ToUnicode(PDFStringToUTF8(title));
  return FTitle;
}

void TkwPDFBookmark::SetTitle(const UnicodeString& value) {
  if (TkwPDDictionary* dict = GetDictionary()) WriteTextString(*dict, "Title", UnicodeToUTF8(value));
  FTitle = value;
}

TkwPDOutlineFlag TkwPDFBookmark::GetFlags() {
  if (TkwPDDictionary* dict = GetDictionary()) {
    const TkwPDBaseObject* flags = dict->LookUp("F");
    // A missing /F clears both styles, while an /F that is no integer leaves the kept values as
    // they are.
    if (flags == nullptr) {
      FOutlineFlags.Italic = false;
      FOutlineFlags.Bold = false;
    } else if (const auto* bits = dynamic_cast<const TkwPDInteger*>(flags)) {
      // Bit value 1 is italic and 2 is bold, so /F 3 sets both.
      FOutlineFlags.Italic = (bits->GetValue() & 1) != 0;
      FOutlineFlags.Bold = (bits->GetValue() & 2) != 0;
    }
  }
  return FOutlineFlags;
}

void TkwPDFBookmark::SetFlags(const TkwPDOutlineFlag& value) {
  // The entry is rebuilt from the two styles alone: other bits of an existing /F are lost, and
  // with neither style set a 0 is written.
  if (TkwPDDictionary* dict = GetDictionary())
    ReplaceEntry(*dict, "F", std::make_unique<TkwPDInteger>((value.Italic ? 1 : 0) + (value.Bold ? 2 : 0)));
  FOutlineFlags = value;
}

bool TkwPDFBookmark::GetColor(TkwPDColorValue& color) {
  TkwPDDictionary* dict = GetDictionary();
  const auto* array = dict != nullptr ? dynamic_cast<const TkwPDArray*>(dict->LookUp("C")) : nullptr;
  if (array != nullptr) {
    // Takes at most four numbers. A shorter array changes only the leading components: [1 0]
    // leaves the third and fourth as they were.
    const int count = std::min(array->GetLength(), 4);
    for (int i = 0; i < count; ++i) FColor.Value[static_cast<std::size_t>(i)] = NumberOf(array->Get(i));
    if (count > 0) FColor.ColorSpace = TkwPDColorSpaceType::DeviceRGB;
  }
  color = FColor;
  return array != nullptr;
}

void TkwPDFBookmark::SetColor(const TkwPDColorValue& color) {
  if (TkwPDDictionary* dict = GetDictionary()) {
    auto array = std::make_unique<TkwPDArray>(StoreOf(GetParentDoc()));
    for (std::size_t i = 0; i < 3; ++i) array->Add(std::make_unique<TkwPDReal>(color.Value[i]));
    ReplaceEntry(*dict, "C", std::move(array));
  }
  FColor = color;
}

int TkwPDFBookmark::GetCount() {
  // The sign is kept because ShownItems depends on it: 3 is an open item that shows 1 + 3 = 4
  // lines, -3 a closed one that shows 1. Without an integer /Count the last value read is
  // answered.
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* count = dynamic_cast<const TkwPDInteger*>(dict->LookUp("Count"))) FCount = count->GetValue();
  return FCount;
}

TkwPDAction* TkwPDFBookmark::GetAction() {
  if (FAction == nullptr)
    if (TkwPDDictionary* dict = GetDictionary())
      if (TkwPDBaseObject* action = dict->LookUp("A"))
        FAction = std::make_unique<TkwPDAction>(GetParentDoc(), this, action);
  return FAction.get();
}

void TkwPDFBookmark::RemoveAction() {
  if (TkwPDDictionary* dict = GetDictionary()) RemoveEntry(*dict, "A");
  // Pointers handed out by GetAction end here.
  FAction.reset();
}

TkwvPDFDestination* TkwPDFBookmark::GetDestination() {
  TkwPDDictionary* dict = GetDictionary();
  if (FDestination != nullptr || dict == nullptr) return FDestination.get();
  TkwPDBaseObject* dest = dict->LookUp("Dest");
  if (dest == nullptr) dest = dict->LookUp("D");
  if (dest != nullptr && (dest->IsString() || dest->IsName())) {
    const auto* name = dynamic_cast<const TkwPDName*>(dest);
    auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
    bool hasNameTree = false;
    TkwPDBaseObject* found = FindNamedDestination(doc != nullptr ? doc->GetCatalog() : nullptr,
                                                  name != nullptr ? name->GetValue() : PDFStringBytes(dest), hasNameTree);
    // A document that lists its destinations and lacks this one gives none; otherwise a bare name is a view.
    if (found != nullptr || hasNameTree) dest = found;
  }
  // A destination not found is null by now and fails both branches; since nothing is cached, the
  // next call looks it up again.
  if (dest != nullptr && dest->IsArray()) {
    FDestination = std::make_unique<TkwvPDFDestination>(GetParentDoc(), this, dest);
  } else if (const auto* name = dynamic_cast<const TkwPDName*>(dest)) {
    // A bare view name brings neither page nor numbers, so only the display option is set and the
    // rectangle is zeroed.
    FDestination = std::make_unique<TkwvPDFDestination>();
    FDestination->SetDisplayOptions(DisplayOptionFromName(name->GetValue()));
    FDestination->GetRect()->SetValues(0, 0, 0, 0);
  }
  return FDestination.get();
}

void TkwPDFBookmark::SetDestination(std::unique_ptr<TkwvPDFDestination> destination) {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) {
    FDestination = std::move(destination);
    return;
  }
  TkwPDPage* page = destination != nullptr ? destination->GetPage() : nullptr;
  const TkwPDDictionary* pageDict = page != nullptr ? page->GetDictionary() : nullptr;
  // Tested before anything is written, so a refused destination leaves /A, /Dest and the cached
  // object untouched. A null destination also ends here and therefore does not clear /Dest.
  if (pageDict == nullptr || !pageDict->IsIndirect()) return;
  auto array = std::make_unique<TkwPDArray>(StoreOf(GetParentDoc()));
  array->Add(RefTo(pageDict));
  const TkwPDRect& r = *destination->GetRect();
  // Appends the view name and its operands behind the page reference that is already the first
  // element.
  const auto view = [&array](std::string_view kind, std::initializer_list<double> numbers) {
    array->Add(std::make_unique<TkwPDName>(kind));
    for (const double n : numbers) array->Add(std::make_unique<TkwPDReal>(n));
  };
  using enum TkwPageDisplayOptions;
  switch (destination->GetDisplayOptions()) {
    // Leaves an array that holds the page reference alone.
    case None: break;
    // The operands of XYZ are left, top and zoom, so the rectangle's right field carries the zoom.
    case FitZoom: view("XYZ", {r.GetLeft(), r.GetTop(), r.GetRight()}); break;
    case FitAll: view("Fit", {}); break;
    // Mind the names: FitHeight is written as FitH with the top coordinate, FitWidth as FitV with
    // the left one.
    case FitHeight: view("FitH", {r.GetTop()}); break;
    case FitWidth: view("FitV", {r.GetLeft()}); break;
    case FitRect: view("FitR", {r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom()}); break;
    case FitBoundingBox: view("FitB", {}); break;
    case FitBoundingBoxHeight: view("FitBH", {r.GetTop()}); break;
    case FitBoundingBoxWidth: view("FitBV", {r.GetLeft()}); break;
  }
  // PDF does not permit /Dest next to /A in an outline item, so the action goes first.
  RemoveAction();
  ReplaceEntry(*dict, "Dest", std::move(array));
  FDestination = std::move(destination);
}

bool TkwPDFBookmark::IsSame(const TkwPDFBookmark* bookmark) const {
  const TkwPDBaseObject* mine = GetBaseObject();
  const TkwPDBaseObject* theirs = bookmark != nullptr ? bookmark->GetBaseObject() : nullptr;
  if (mine == nullptr || theirs == nullptr) return false;
  // Numbers are compared only when both are indirect; a direct object has none and is recognised
  // by its address below.
  if (mine->IsIndirect() && theirs->IsIndirect())
    return mine->GetObjNumber() == theirs->GetObjNumber() && mine->GetGenNumber() == theirs->GetGenNumber();
  return mine == theirs;
}

void TkwPDFBookmark::UnLink() {
  // An absent key is not created. MakeItem finds no dictionary behind a null /Next, so the walk
  // ends at this item unless its next sibling was already made.
  if (TkwPDDictionary* dict = GetDictionary())
    for (const char* key : {"Next", "Prev"})
      if (dict->LookupRefObj(key) != nullptr) ReplaceEntry(*dict, key, std::make_unique<TkwPDNull>());
}

bool TkwPDFBookmark::CanAdd(const TkwPDFBookmark& item) {
  const TkwPDDictionary* dict = item.GetDictionary();
  // Forget takes out the keys of deleted items, so a dictionary removed from this outline can be
  // linked in again.
  return GetDictionary() != nullptr && dict != nullptr && !IsSame(&item) && !GetRoot()->FMadeKeys.contains(KeyOf(*dict));
}

// Called on the parent of the added or removed item, with the number of lines gained or lost. It
// climbs through open items and stops at the first closed one or at the root. Adding 3 lines under
// an open item with /Count 2, below a root with /Count 5, gives 5 and 8. A closed parent with -4
// becomes -7, and the climb ends there.
void TkwPDFBookmark::AdjustCounts(int delta) {
  for (TkwPDFBookmark* item = this; item != nullptr; item = item->GetParent()) {
    TkwPDDictionary* dict = item->GetDictionary();
    const auto* count = dict != nullptr ? dynamic_cast<const TkwPDInteger*>(dict->LookUp("Count")) : nullptr;
    // Without /Count the item's open state is unknown; the counts above it are left alone.
    if (count == nullptr) return;
    const long long value = count->GetValue();
    const bool isRoot = item->GetParent() == nullptr;
    // The root has no closed state, so its count changes whatever its sign and is never written
    // below 0.
    if (value > 0 || isRoot) {
      ReplaceEntry(*dict, "Count", std::make_unique<TkwPDInteger>(ClampToInt(std::max(value + delta, 0LL))));
      if (isRoot) return;
      continue;
    }
    // A closed item counts, negated, what it would show when opened; nothing above it shows the change.
    if (value < 0) ReplaceEntry(*dict, "Count", std::make_unique<TkwPDInteger>(ClampToInt(std::min(value - delta, 0LL))));
    return;
  }
}

// Toward is the link from this item to the new one ("Next" when it goes after), back the link the other way.
void TkwPDFBookmark::AddSibling(TkwPDFBookmark& item, bool after) {
  if (!CanAdd(item)) return;
  const char* toward = after ? "Next" : "Prev";
  const char* back = after ? "Prev" : "Next";
  TkwPDDictionary* dict = GetDictionary();
  TkwPDDictionary* newDict = item.GetDictionary();
  // Must be found before any link changes: GetNext may still have to read this item's /Next, which
  // would otherwise lead to the new dictionary already. For A, C and a new B after A, this is C;
  // then C gets /Prev B, B gets /Next C and /Prev A, and A gets /Next B.
  TkwPDFBookmark* neighbour = after ? GetNext() : GetPrev();
  if (neighbour != nullptr) {
    ReplaceEntry(*neighbour->GetDictionary(), back, RefTo(newDict));
    ReplaceEntry(*newDict, toward, RefTo(neighbour->GetDictionary()));
  } else {
    // At an end of the chain this clears a link the new item may bring along from an earlier
    // place.
    ReplaceEntry(*newDict, toward, std::make_unique<TkwPDNull>());
  }
  ReplaceEntry(*dict, toward, RefTo(newDict));
  ReplaceEntry(*newDict, back, RefTo(dict));
  TkwPDFBookmark* parent = GetParent();
  TkwPDDictionary* parentDict = parent != nullptr ? parent->GetDictionary() : nullptr;
  // Without a parent dictionary only the links between the two items are written; there is no
  // count or list to maintain.
  if (parentDict == nullptr) return;
  ReplaceEntry(*newDict, "Parent", RefTo(parentDict));
  if (neighbour == nullptr) ReplaceEntry(*parentDict, after ? "Last" : "First", RefTo(newDict));
  // Counts the new item and, if it is open, what it shows: a /Count of 2 adds 3 lines.
  parent->AdjustCounts(ShownItems(item));
  // The list gets its own item over the same dictionary at once. GetNext and GetPrev prefer the
  // list to the dictionaries, so without this they would go on answering the old neighbour.
  if (parent->FBookmarkList != nullptr)
    if (const int position = parent->FBookmarkList->IndexOf(this); position >= 0)
      MakeItem(newDict, parent, after ? FIndex + 1 : FIndex, FLevel, *parent->FBookmarkList,
               after ? position + 1 : position);
}

void TkwPDFBookmark::AddNext(TkwPDFBookmark& newNext) { AddSibling(newNext, true); }

void TkwPDFBookmark::AddPrev(TkwPDFBookmark& newPrev) { AddSibling(newPrev, false); }

bool TkwPDFBookmark::DeleteChild(int index) {
  TkwPDFBookmark* item = GetChild(index);
  if (item == nullptr) return false;
  // Never null here, since a child can only have been made from this dictionary's /First.
  TkwPDDictionary& dict = *GetDictionary();
  // Both neighbours are fetched while the links are intact, because GetNext may have to read the
  // doomed item's own /Next.
  TkwPDFBookmark* next = item->GetNext();
  TkwPDFBookmark* prev = index > 0 ? item->GetPrev() : nullptr;
  // GetPrev fails when the stored index no longer matches the item's place. The gap could not be
  // closed then, so the call ends before any entry is touched.
  if (index > 0 && prev == nullptr) return false;
  if (prev != nullptr) {
    if (next != nullptr) {
      // Deleting B from A, B, C gives C /Prev A and A /Next C; the parent's /First and /Last stay
      // valid.
      ReplaceEntry(*next->GetDictionary(), "Prev", RefTo(prev->GetDictionary()));
      ReplaceEntry(*prev->GetDictionary(), "Next", RefTo(next->GetDictionary()));
    } else {
      RemoveEntry(*prev->GetDictionary(), "Next");
      ReplaceEntry(dict, "Last", RefTo(prev->GetDictionary()));
    }
  } else if (next != nullptr) {
    ReplaceEntry(dict, "First", RefTo(next->GetDictionary()));
    // A sole remaining child is both first and last; with more behind it, /Last is left alone.
    if (next->GetNext() == nullptr) ReplaceEntry(dict, "Last", RefTo(next->GetDictionary()));
    RemoveEntry(*next->GetDictionary(), "Prev");
  } else {
    RemoveEntry(dict, "First");
    RemoveEntry(dict, "Last");
  }
  // Has to precede RemoveItem, which frees the item whose /Count is read here.
  AdjustCounts(-ShownItems(*item));
  RemoveItem(*FBookmarkList, item);
  return true;
}

bool TkwPDFBookmark::DeleteSibling(bool after) {
  TkwPDFBookmark* gone = after ? GetNext() : GetPrev();
  if (gone == nullptr) return false;
  const char* toward = after ? "Next" : "Prev";
  // Since a sibling was found, this item stands in its parent's list, so neither the parent nor
  // this item's dictionary can be null.
  TkwPDFBookmark* parent = GetParent();
  TkwPDDictionary& dict = *GetDictionary();
  // Looked up through the item to be deleted, so it has to happen before that item is freed.
  if (TkwPDFBookmark* beyond = after ? gone->GetNext() : gone->GetPrev()) {
    ReplaceEntry(*beyond->GetDictionary(), after ? "Prev" : "Next", RefTo(&dict));
    ReplaceEntry(dict, toward, RefTo(beyond->GetDictionary()));
  } else {
    // The deleted sibling was at the end, so this item takes over its role as the parent's /Last
    // or /First.
    RemoveEntry(dict, toward);
    if (TkwPDDictionary* parentDict = parent->GetDictionary())
      ReplaceEntry(*parentDict, after ? "Last" : "First", RefTo(&dict));
  }
  parent->AdjustCounts(-ShownItems(*gone));
  RemoveItem(*parent->FBookmarkList, gone);
  return true;
}

bool TkwPDFBookmark::DeleteNext() { return DeleteSibling(true); }

bool TkwPDFBookmark::DeletePrev() { return DeleteSibling(false); }

TkwPDFBookmark* TkwPDFBookmark::GetByTitle(const AnsiString& name, TkwOutlineTaversalType traversalType,
                                           TkwOutlineTraversalDepth maxDepth) {
  // Cleared for each search, because Search leaves its loops on this flag and an old hit would end
  // the new search early.
  FTitleFound = false;
  if (traversalType != TkwOutlineTaversalType::ottDepthFirst) return nullptr;
  // The name is upper-cased once here; Search converts each title the same way before comparing.
  return Search(this, UpperCaseUnicode(UTF8ToUnicode(name)), maxDepth);
}

// Siblings in a loop, children by recursion, which the depth limit bounds.
TkwPDFBookmark* TkwPDFBookmark::Search(TkwPDFBookmark* item, const UnicodeString& name,
                                       TkwOutlineTraversalDepth maxDepth) {
  for (; item != nullptr; item = item->GetNext()) {
    if (UpperCaseUnicode(item->GetTitle()) == name) {
      // The recursion stays on the item GetByTitle was called on, so flag and FLevel are always
      // that item's, whichever item is being looked at.
      FTitleFound = true;
      return item;
    }
    if (maxDepth == TkwOutlineTraversalDepth::otdSiblingsOnly) continue;
    // Makes the children as it goes, so a full search without a hit leaves the items it walked
    // through in memory.
    TkwPDFBookmark* child = item->GetFirstChild();
    if (child == nullptr) continue;
    // Measured from the starting item: from level 1, children at level 2 are searched and those at
    // level 3 are skipped.
    if (maxDepth == TkwOutlineTraversalDepth::otdChildrenOnly && child->FLevel > FLevel + 1) continue;
    TkwPDFBookmark* found = Search(child, name, maxDepth);
    if (FTitleFound) return found;
  }
  return nullptr;
}

}  // namespace kw
