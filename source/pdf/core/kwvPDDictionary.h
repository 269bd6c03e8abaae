#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Lists.h"
#include "kwvPDBaseObject.h"

namespace kw {

class TkwPDSaveContext;

struct TkwDictEntry {
  AnsiString Key;  // name text without the slash
  std::unique_ptr<TkwPDBaseObject> Value;
};

// Core of dictionaries: keys with their values (owned) in insertion order until the first key look-up,
// which sorts the entries by key bytes; later additions append until the next look-up sorts again. The
// sort is stable and is redone only after a change, so a look-up is a binary search. A key may occur twice;
// look-ups find the first in sorted order. A nullptr value is stored as a direct null. Index access (GetKey, GetValue) reads the current order, which
// is also the order written to a file. Reference counted: a new core holds one reference.
class TkwDict : public TkwObject {
 public:
  explicit TkwDict(TkwPDParentDoc* parentDoc) : FParentDoc(parentDoc) {}

  // Appends without checking for an existing key.
  void Add(std::string_view key, std::unique_ptr<TkwPDBaseObject> value);
  // Adds under the text of key when it is a name; otherwise value is dropped (freed).
  void Add(const TkwPDBaseObject* key, std::unique_ptr<TkwPDBaseObject> value);
  // The value; a reference is followed through the store (generation not compared) when there is one.
  // nullptr when the key is absent or the store cannot resolve the reference.
  TkwPDBaseObject* LookUp(std::string_view key);
  // The value as stored.
  TkwPDBaseObject* LookupRefObj(std::string_view key);
  // By index in the current order; nullptr (or an empty key) outside 0..length-1.
  TkwPDBaseObject* GetValue(int index) const;
  TkwPDBaseObject* GetValueRefObj(int index) const;
  const AnsiString& GetKey(int index) const noexcept;
  // Both do nothing outside the range.
  void SetKey(int index, std::string_view key);
  // Puts value at index and hands back the value it replaces (freed unless the caller keeps it).
  std::unique_ptr<TkwPDBaseObject> SetValue(int index, std::unique_ptr<TkwPDBaseObject> value);
  // Removes the first entry with the key and frees its value.
  void Remove(std::string_view key);
  void Remove(const TkwPDBaseObject* key) {}
  // The /Type entry, as stored, is the name type.
  bool Isof(std::string_view type);
  int GetLength() const noexcept { return static_cast<int>(FEntries.size()); }
  const std::vector<TkwDictEntry>& GetEntries() const noexcept { return FEntries; }
  TkwPDParentDoc* GetParentDoc() const noexcept { return FParentDoc; }
  void SetParentDoc(TkwPDParentDoc* value) noexcept { FParentDoc = value; }
  int IncRef() noexcept { return ++FRef; }
  int DecRef() noexcept { return --FRef; }
  // Deep copy: keys copied, values cloned, entries sorted.
  [[nodiscard]] std::unique_ptr<TkwDict> Clone() const;

 private:
  // Index of the first entry with key, or -1; sorts first when the order changed.
  int Find(std::string_view key);
  TkwPDBaseObject* Follow(TkwPDBaseObject* value) const;

  TkwPDParentDoc* FParentDoc;
  std::vector<TkwDictEntry> FEntries;
  int FRef = 1;
  bool FSorted = true;
};

// A dictionary value over a core. New dictionaries start changed; Add, Remove and SetKeyValue mark them
// changed. Look-ups answer objects the caller must not free; LookUpClone and LookupRefObjClone answer new
// objects the caller owns. Clones are independent deep copies.
class TkwPDDictionary : public TkwPDBaseObject {
 public:
  explicit TkwPDDictionary(TkwPDParentDoc* parentDoc);
  TkwPDDictionary(std::uint32_t objNumber, std::uint32_t genNumber, TkwPDParentDoc* parentDoc);
  // Over an existing core, taking over its reference.
  explicit TkwPDDictionary(std::unique_ptr<TkwDict> dict);
  TkwPDDictionary(std::uint32_t objNumber, std::uint32_t genNumber, std::unique_ptr<TkwDict> dict);
  ~TkwPDDictionary() override;

  bool IsDict() const override { return true; }
  bool IsDict(std::string_view dictType) override { return FDict->Isof(dictType); }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  void Add(std::string_view key, std::unique_ptr<TkwPDBaseObject> value);
  void Add(const TkwPDBaseObject* key, std::unique_ptr<TkwPDBaseObject> value);
  void Remove(std::string_view key);
  // Only marks the dictionary changed.
  void Remove(const TkwPDBaseObject* key) { SetIsChanged(true); }
  // Replaces the entry for key (first occurrence) by a new entry.
  void SetKeyValue(std::string_view key, std::unique_ptr<TkwPDBaseObject> value);
  TkwPDBaseObject* LookUp(std::string_view key) { return FDict->LookUp(key); }
  TkwPDBaseObject* LookupRefObj(std::string_view key) { return FDict->LookupRefObj(key); }
  // A clone of LookUp or LookupRefObj, or a new direct null when the key is absent.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> LookUpClone(std::string_view key);
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> LookupRefObjClone(std::string_view key);
  void SetKey(int index, std::string_view key) { FDict->SetKey(index, key); }
  std::unique_ptr<TkwPDBaseObject> SetValue(int index, std::unique_ptr<TkwPDBaseObject> value) {
    return FDict->SetValue(index, std::move(value));
  }
  TkwPDBaseObject* GetValue(int index) const { return FDict->GetValue(index); }
  TkwPDBaseObject* GetValueRefObj(int index) const { return FDict->GetValueRefObj(index); }
  const AnsiString& GetKey(int index) const noexcept { return FDict->GetKey(index); }
  int GetLength() const noexcept { return FDict->GetLength(); }
  TkwPDParentDoc* GetParentDoc() const noexcept { return FDict->GetParentDoc(); }
  void SetParentDoc(TkwPDParentDoc* value) noexcept { FDict->SetParentDoc(value); }
  // Appends every indirect reference among the values, descending into arrays and dictionaries but not
  // streams. list does not own them.
  void GetIndirectRefs(RefList<TkwPDBaseObject>& list) const;
  // "<<", each entry as "/key value ", ">>": the body of the dictionary in a file being written.
  void SaveEntries(TkwStream& stream, TkwPDSaveContext& context);

 private:
  TkwDict* FDict;  // one reference held
};

}  // namespace kw
