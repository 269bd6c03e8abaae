#pragma once

#include <memory>
#include <vector>

#include "Lists.h"
#include "kwvPDBaseObject.h"

namespace kw {

// Core of arrays: the elements, owned, and the store that resolves references. A nullptr element is
// stored as a direct null, so elements are never nullptr. Reference counted (a new
// core holds one reference) because array clones share their core.
class TkwArray : public TkwObject {
 public:
  explicit TkwArray(TkwPDParentDoc* parentDoc) : FParentDoc(parentDoc) {}

  void Add(std::unique_ptr<TkwPDBaseObject> element);
  // Inserts before index; an index outside 0..length raises EArgumentOutOfRangeException.
  void Insert(std::unique_ptr<TkwPDBaseObject> object, int index);
  // Frees the element at index; nothing outside the range.
  void Remove(int index);
  // The element, a reference followed through the store when there is one; nullptr outside the range or
  // when the store cannot resolve the reference.
  TkwPDBaseObject* Get(int index) const;
  TkwPDBaseObject* GetRefObj(int index) const;
  int Length() const noexcept { return static_cast<int>(FElements.size()); }
  const std::vector<std::unique_ptr<TkwPDBaseObject>>& GetElements() const noexcept { return FElements; }
  TkwPDParentDoc* GetParentDoc() const noexcept { return FParentDoc; }
  void SetParentDoc(TkwPDParentDoc* value) noexcept { FParentDoc = value; }
  int IncRef() noexcept { return ++FRef; }
  int DecRef() noexcept { return --FRef; }

 private:
  TkwPDParentDoc* FParentDoc;
  std::vector<std::unique_ptr<TkwPDBaseObject>> FElements;
  int FRef = 1;
};

// An array value. Clones share the core, so an element added through a clone is seen through the array it
// was cloned from (a clone of a document's array edits the document); Assign makes a deep copy instead.
// The array owns every element added or inserted; look-ups answer objects the caller must not free, the
// *Clone look-ups new objects the caller owns.
class TkwPDArray : public TkwPDBaseObject {
 public:
  explicit TkwPDArray(TkwPDParentDoc* parentDoc);
  TkwPDArray(TkwPDParentDoc* parentDoc, std::uint32_t objNumber, std::uint32_t genNumber);
  // Over an existing core, taking over its reference.
  explicit TkwPDArray(std::unique_ptr<TkwArray> array);
  TkwPDArray(std::unique_ptr<TkwArray> array, std::uint32_t objNumber, std::uint32_t genNumber);
  ~TkwPDArray() override;

  bool IsArray() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  void Add(std::unique_ptr<TkwPDBaseObject> element);
  void Insert(std::unique_ptr<TkwPDBaseObject> object, int index);
  void Remove(int index);
  // Frees the element at index and puts object there (appends at index = length); does not mark the array
  // changed. An index outside 0..length raises EArgumentOutOfRangeException.
  void SetValue(std::unique_ptr<TkwPDBaseObject> object, int index);
  TkwPDBaseObject* Get(int index) const { return FArray->Get(index); }
  TkwPDBaseObject* GetRefObj(int index) const { return FArray->GetRefObj(index); }
  int GetLength() const noexcept { return FArray->Length(); }
  // A clone of Get or GetRefObj, or a new direct null when there is nothing.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> GetClone(int index) const;
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> GetRefObjClone(int index) const;
  // Appends every indirect reference among the elements, descending into arrays and dictionaries but not
  // streams. list does not own them.
  void GetIndirectRefs(RefList<TkwPDBaseObject>& list) const;
  // As SaveToStream, with every element written unencrypted: the trailer's file identifier.
  std::uint32_t WriteIDWithoutEncrypting(TkwStream& stream, bool onlyChanged, TkwObject* xRef);
  TkwPDParentDoc* GetParentDoc() const noexcept { return FArray->GetParentDoc(); }
  void SetParentDoc(TkwPDParentDoc* value) noexcept { FArray->SetParentDoc(value); }

 private:
  struct SharedCore {};
  TkwPDArray(SharedCore, TkwArray* array);
  std::uint32_t SaveElements(TkwStream& stream, bool onlyChanged, TkwObject* xRef, bool plain);

  TkwArray* FArray;  // one reference held
};

// A copy of source for the containers' Assign: booleans, numbers, strings, names, references, arrays,
// dictionaries and streams become a new object of their class filled by Assign (containers then copy in
// depth, new containers taking source's store); other kinds are cloned.
[[nodiscard]] std::unique_ptr<TkwPDBaseObject> AssignCopy(const TkwPDBaseObject& source);

// Walks container values for GetIndirectRefs; depth guards against an array that holds a clone of itself.
void CollectIndirectRefs(const TkwPDBaseObject& value, RefList<TkwPDBaseObject>& list, int depth);

}  // namespace kw
