#include "kwvPDDictionary.h"

#include <algorithm>

#include "kwvPDArray.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDSaveContext.h"

namespace kw {

namespace {

const AnsiString kNoKey;

bool KeyLess(const TkwDictEntry& entry, std::string_view key) noexcept { return std::string_view(entry.Key) < key; }

}  // namespace

void TkwDict::Add(std::string_view key, std::unique_ptr<TkwPDBaseObject> value) {
  if (value == nullptr) value = std::make_unique<TkwPDNull>();
  if (FSorted && !FEntries.empty() && key < std::string_view(FEntries.back().Key)) FSorted = false;
  FEntries.push_back({AnsiString(key), std::move(value)});
}

void TkwDict::Add(const TkwPDBaseObject* key, std::unique_ptr<TkwPDBaseObject> value) {
  if (const auto* name = dynamic_cast<const TkwPDName*>(key)) Add(name->GetValue(), std::move(value));
}

int TkwDict::Find(std::string_view key) {
  if (!FSorted) {
    // Stable, so that of two equal keys the one added first is found.
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TkwDictEntry& a, const TkwDictEntry& b) { return a.Key < b.Key; });
    FSorted = true;
  }
  const auto it = std::lower_bound(FEntries.begin(), FEntries.end(), key, KeyLess);
  if (it == FEntries.end() || it->Key != key) return -1;
  return static_cast<int>(it - FEntries.begin());
}

TkwPDBaseObject* TkwDict::Follow(TkwPDBaseObject* value) const {
  if (value != nullptr && FParentDoc != nullptr && value->IsIndirectRef())
    return FParentDoc->GetObject(value->GetObjNumber());
  return value;
}

TkwPDBaseObject* TkwDict::LookUp(std::string_view key) { return Follow(LookupRefObj(key)); }

TkwPDBaseObject* TkwDict::LookupRefObj(std::string_view key) {
  const int index = Find(key);
  return index < 0 ? nullptr : FEntries[static_cast<std::size_t>(index)].Value.get();
}

TkwPDBaseObject* TkwDict::GetValue(int index) const { return Follow(GetValueRefObj(index)); }

TkwPDBaseObject* TkwDict::GetValueRefObj(int index) const {
  if (index < 0 || index >= GetLength()) return nullptr;
  return FEntries[static_cast<std::size_t>(index)].Value.get();
}

const AnsiString& TkwDict::GetKey(int index) const noexcept {
  if (index < 0 || index >= GetLength()) return kNoKey;
  return FEntries[static_cast<std::size_t>(index)].Key;
}

void TkwDict::SetKey(int index, std::string_view key) {
  if (index < 0 || index >= GetLength()) return;
  FEntries[static_cast<std::size_t>(index)].Key = key;
  FSorted = false;
}

std::unique_ptr<TkwPDBaseObject> TkwDict::SetValue(int index, std::unique_ptr<TkwPDBaseObject> value) {
  if (index < 0 || index >= GetLength()) return value;
  if (value == nullptr) value = std::make_unique<TkwPDNull>();
  auto& slot = FEntries[static_cast<std::size_t>(index)].Value;
  if (slot == value) {
    // The entry's own value handed back in: keep it, and do not let the second owner free it.
    (void)value.release();
    return nullptr;
  }
  std::swap(slot, value);
  return value;
}

void TkwDict::Remove(std::string_view key) {
  const int index = Find(key);
  if (index >= 0) FEntries.erase(FEntries.begin() + index);
}

bool TkwDict::Isof(std::string_view type) {
  const TkwPDBaseObject* value = LookupRefObj("Type");
  return value != nullptr && value->IsName(type);
}

std::unique_ptr<TkwDict> TkwDict::Clone() const {
  auto copy = std::make_unique<TkwDict>(FParentDoc);
  copy->FEntries.reserve(FEntries.size());
  for (const TkwDictEntry& entry : FEntries)
    copy->FEntries.push_back({entry.Key, entry.Value->Clone()});
  copy->FSorted = false;
  copy->Find(std::string_view());
  return copy;
}

TkwPDDictionary::TkwPDDictionary(TkwPDParentDoc* parentDoc) : FDict(new TkwDict(parentDoc)) { SetIsChanged(true); }

TkwPDDictionary::TkwPDDictionary(std::uint32_t objNumber, std::uint32_t genNumber, TkwPDParentDoc* parentDoc)
    : TkwPDBaseObject(objNumber, genNumber), FDict(new TkwDict(parentDoc)) {
  SetIsChanged(true);
}

TkwPDDictionary::TkwPDDictionary(std::unique_ptr<TkwDict> dict)
    : FDict(dict ? dict.release() : new TkwDict(nullptr)) {
  SetIsChanged(true);
}

TkwPDDictionary::TkwPDDictionary(std::uint32_t objNumber, std::uint32_t genNumber, std::unique_ptr<TkwDict> dict)
    : TkwPDBaseObject(objNumber, genNumber), FDict(dict ? dict.release() : new TkwDict(nullptr)) {
  SetIsChanged(true);
}

TkwPDDictionary::~TkwPDDictionary() {
  if (FDict->DecRef() == 0) delete FDict;
}

std::unique_ptr<TkwPDBaseObject> TkwPDDictionary::Clone() const {
  return std::make_unique<TkwPDDictionary>(GetObjNumber(), GetGenNumber(), FDict->Clone());
}

void TkwPDDictionary::Assign(const TkwPDBaseObject& sourceObj) {
  const auto& source = SameClass<TkwPDDictionary>(sourceObj);
  CopyNumbers(source);
  // Counted first: assigning a dictionary to itself must not copy what it appends.
  const int count = source.GetLength();
  for (int i = 0; i < count; ++i) {
    const TkwPDBaseObject* value = source.GetValueRefObj(i);
    FDict->Add(source.GetKey(i), AssignCopy(*value));
  }
}

void TkwPDDictionary::Add(std::string_view key, std::unique_ptr<TkwPDBaseObject> value) {
  FDict->Add(key, std::move(value));
  SetIsChanged(true);
}

void TkwPDDictionary::Add(const TkwPDBaseObject* key, std::unique_ptr<TkwPDBaseObject> value) {
  FDict->Add(key, std::move(value));
  SetIsChanged(true);
}

void TkwPDDictionary::Remove(std::string_view key) {
  if (FDict->LookupRefObj(key) == nullptr) return;
  FDict->Remove(key);
  SetIsChanged(true);
}

void TkwPDDictionary::SetKeyValue(std::string_view key, std::unique_ptr<TkwPDBaseObject> value) {
  // The key may point into the entry that Remove frees.
  const AnsiString ownKey(key);
  FDict->Remove(ownKey);
  FDict->Add(ownKey, std::move(value));
  SetIsChanged(true);
}

std::unique_ptr<TkwPDBaseObject> TkwPDDictionary::LookUpClone(std::string_view key) {
  const TkwPDBaseObject* value = LookUp(key);
  return value != nullptr ? value->Clone() : std::make_unique<TkwPDNull>();
}

std::unique_ptr<TkwPDBaseObject> TkwPDDictionary::LookupRefObjClone(std::string_view key) {
  const TkwPDBaseObject* value = LookupRefObj(key);
  return value != nullptr ? value->Clone() : std::make_unique<TkwPDNull>();
}

void TkwPDDictionary::GetIndirectRefs(RefList<TkwPDBaseObject>& list) const {
  for (int i = 0; i < GetLength(); ++i) CollectIndirectRefs(*GetValueRefObj(i), list, 1);
}

void TkwPDDictionary::SaveEntries(TkwStream& stream, TkwPDSaveContext& context) {
  stream.Write("<<");
  const bool changed = GetIsChanged();
  for (int i = 0; i < GetLength(); ++i) {
    const AnsiString& key = GetKey(i);
    stream.Write(EscapeName(key));
    stream.Write(" ");
    TkwPDBaseObject& value = *GetValueRefObj(i);
    // The file identifier is what keys are derived from; it is never encrypted.
    const bool plain = key == "ID" && value.IsArray();
    if (plain) context.SuspendEncryption();
    SaveContainerValue(value, key, changed, stream, context);
    if (plain) context.ResumeEncryption();
    stream.Write(" ");
  }
  stream.Write(">>");
}

std::uint32_t TkwPDDictionary::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  std::unique_ptr<TkwPDSaveContext> local;
  TkwPDSaveContext& context = SaveContextOf(xRef, local, GetParentDoc());
  const bool indirect = IsIndirect();
  const std::uint32_t out = indirect ? context.TakeNumber(*this) : 0;
  SetIsWritten(true);
  RefList<TkwPDBaseObject> refs;
  GetIndirectRefs(refs);
  if (SaveReferencedObjects(refs, stream, onlyChanged, context)) SetIsChanged(true);
  if (onlyChanged && !GetIsChanged()) {
    if (indirect) context.TakeBack(*this);
    return 0;
  }
  const std::int64_t start = stream.GetPosition();
  if (indirect) {
    WriteObjectHeader(stream, out, context);
    context.PushObject(out);
  }
  SaveEntries(stream, context);
  if (indirect) {
    stream.Write(kEndObj);
    context.PopObject();
  }
  return static_cast<std::uint32_t>(stream.GetPosition() - start);
}

}  // namespace kw
