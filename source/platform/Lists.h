#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "Exceptions.h"

namespace kw {

// List of objects it owns. Indexes are zero-based; an index outside the list raises
// EArgumentOutOfRangeException. Entries may be null.
template <typename T>
class ObjectList {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const noexcept { return FItems.empty(); }
  T* GetItem(int index) const { return FItems[Check(index)].get(); }
  T* operator[](int index) const { return GetItem(index); }

  T* Add(std::unique_ptr<T> item) {
    FItems.push_back(std::move(item));
    return FItems.back().get();
  }
  T* Insert(int index, std::unique_ptr<T> item) {
    if (index < 0 || index > GetCount()) throw EArgumentOutOfRangeException();
    return FItems.insert(FItems.begin() + index, std::move(item))->get();
  }
  // Frees the entry at index.
  void Delete(int index) { FItems.erase(FItems.begin() + Check(index)); }
  // Hands the entry at index to the caller.
  std::unique_ptr<T> Extract(int index) {
    auto item = std::move(FItems[Check(index)]);
    FItems.erase(FItems.begin() + index);
    return item;
  }
  // Frees the first entry equal to item; answers its former index or -1.
  int Remove(const T* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  int IndexOf(const T* item) const noexcept {
    for (std::size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  void Clear() noexcept { FItems.clear(); }

  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

 private:
  std::size_t Check(int index) const {
    if (index < 0 || index >= GetCount()) throw EArgumentOutOfRangeException();
    return static_cast<std::size_t>(index);
  }
  std::vector<std::unique_ptr<T>> FItems;
};

// List of objects it does not own. Same indexing rules as ObjectList.
template <typename T>
class RefList {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const noexcept { return FItems.empty(); }
  T* GetItem(int index) const { return FItems[Check(index)]; }
  T* operator[](int index) const { return GetItem(index); }
  void SetItem(int index, T* item) { FItems[Check(index)] = item; }

  int Add(T* item) {
    FItems.push_back(item);
    return GetCount() - 1;
  }
  void Insert(int index, T* item) {
    if (index < 0 || index > GetCount()) throw EArgumentOutOfRangeException();
    FItems.insert(FItems.begin() + index, item);
  }
  void Delete(int index) { FItems.erase(FItems.begin() + Check(index)); }
  T* Extract(int index) {
    T* item = FItems[Check(index)];
    FItems.erase(FItems.begin() + index);
    return item;
  }
  int Remove(const T* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  int IndexOf(const T* item) const noexcept {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
  }
  void Clear() noexcept { FItems.clear(); }

  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

 private:
  std::size_t Check(int index) const {
    if (index < 0 || index >= GetCount()) throw EArgumentOutOfRangeException();
    return static_cast<std::size_t>(index);
  }
  std::vector<T*> FItems;
};

}  // namespace kw
