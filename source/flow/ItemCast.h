#pragma once

#include "Exceptions.h"
#include "Lists.h"
#include "kwClasses.h"

namespace kw {

// The item as a T; EInvalidCast when it is of another class.
template <typename T>
T& CastItem(TkwDocItem& item) {
  auto* result = dynamic_cast<T*>(&item);
  if (result == nullptr) throw EInvalidCast();
  return *result;
}

template <typename T>
const T& CastItem(const TkwDocItem& item) {
  const auto* result = dynamic_cast<const T*>(&item);
  if (result == nullptr) throw EInvalidCast();
  return *result;
}

// A copy of an item made by its class's Assign.
template <typename T>
std::unique_ptr<T> CloneItem(const T& item) {
  auto copy = std::make_unique<T>();
  item.Assign(item, *copy);
  return copy;
}

// A copy of a pen, brush or font.
template <typename T>
std::unique_ptr<T> CopyAttribute(const T& source) {
  auto copy = std::make_unique<T>();
  copy->Assign(&source);
  return copy;
}

// A copy made by the class's static Assign.
template <typename T>
std::unique_ptr<T> CloneByAssign(const T& source) {
  auto copy = std::make_unique<T>();
  T::Assign(source, *copy);
  return copy;
}

// Copies of the items of source that make one, in order, into list (which refers to them) and owned (which
// owns them).
inline void CloneItemsInto(const TkwDocItemList& source, TkwDocItemList& list, ObjectList<TkwDocItem>& owned) {
  for (TkwDocItem* item : source) {
    if (item == nullptr) continue;
    if (auto copy = item->Clone()) list.Add(owned.Add(std::move(copy)));
  }
}

// dest gets a copy of source's tag, which refers to dest; a source without a tag leaves dest's.
inline void CopyTag(const TkwDocItem& source, TkwDocItem& dest) {
  if (source.GetTag() == nullptr) return;
  auto tag = source.GetTag()->Clone();
  if (tag) tag->SetAssociatedItem(&dest);
  dest.SetTag(std::move(tag));
}

}  // namespace kw
