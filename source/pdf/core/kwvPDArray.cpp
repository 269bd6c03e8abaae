#include "kwvPDArray.h"

#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDReal.h"
#include "kwvPDSaveContext.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"

namespace kw {

namespace {

// Deeper nesting than this only comes from an array holding a clone of itself (a shared core).
constexpr int kMaxRefWalkDepth = 256;

}  // namespace

void TkwArray::Add(std::unique_ptr<TkwPDBaseObject> element) {
  if (element == nullptr) element = std::make_unique<TkwPDNull>();
  FElements.push_back(std::move(element));
}

void TkwArray::Insert(std::unique_ptr<TkwPDBaseObject> object, int index) {
  if (index < 0 || index > Length()) throw EArgumentOutOfRangeException();
  if (object == nullptr) object = std::make_unique<TkwPDNull>();
  FElements.insert(FElements.begin() + index, std::move(object));
}

void TkwArray::Remove(int index) {
  if (index < 0 || index >= Length()) return;
  FElements.erase(FElements.begin() + index);
}

TkwPDBaseObject* TkwArray::Get(int index) const {
  TkwPDBaseObject* element = GetRefObj(index);
  if (element != nullptr && FParentDoc != nullptr && element->IsIndirectRef())
    return FParentDoc->GetObject(element->GetObjNumber());
  return element;
}

TkwPDBaseObject* TkwArray::GetRefObj(int index) const {
  if (index < 0 || index >= Length()) return nullptr;
  return FElements[static_cast<std::size_t>(index)].get();
}

TkwPDArray::TkwPDArray(TkwPDParentDoc* parentDoc) : FArray(new TkwArray(parentDoc)) {}

TkwPDArray::TkwPDArray(TkwPDParentDoc* parentDoc, std::uint32_t objNumber, std::uint32_t genNumber)
    : TkwPDBaseObject(objNumber, genNumber), FArray(new TkwArray(parentDoc)) {}

TkwPDArray::TkwPDArray(std::unique_ptr<TkwArray> array)
    : FArray(array ? array.release() : new TkwArray(nullptr)) {}

TkwPDArray::TkwPDArray(std::unique_ptr<TkwArray> array, std::uint32_t objNumber, std::uint32_t genNumber)
    : TkwPDBaseObject(objNumber, genNumber), FArray(array ? array.release() : new TkwArray(nullptr)) {}

TkwPDArray::TkwPDArray(SharedCore, TkwArray* array) : FArray(array) { FArray->IncRef(); }

TkwPDArray::~TkwPDArray() {
  if (FArray->DecRef() == 0) delete FArray;
}

std::unique_ptr<TkwPDBaseObject> TkwPDArray::Clone() const {
  std::unique_ptr<TkwPDArray> copy(new TkwPDArray(SharedCore{}, FArray));
  copy->CopyNumbers(*this);
  copy->SetIsChanged(GetIsChanged());
  return copy;
}

void TkwPDArray::Assign(const TkwPDBaseObject& sourceObj) {
  const auto& source = SameClass<TkwPDArray>(sourceObj);
  CopyNumbers(source);
  // Counted first: assigning an array to itself (or to a clone) must not copy what it appends.
  const int count = source.GetLength();
  for (int i = 0; i < count; ++i) FArray->Add(AssignCopy(*source.GetRefObj(i)));
}

void TkwPDArray::Add(std::unique_ptr<TkwPDBaseObject> element) {
  FArray->Add(std::move(element));
  SetIsChanged(true);
}

void TkwPDArray::Insert(std::unique_ptr<TkwPDBaseObject> object, int index) {
  FArray->Insert(std::move(object), index);
  SetIsChanged(true);
}

void TkwPDArray::Remove(int index) {
  FArray->Remove(index);
  SetIsChanged(true);
}

void TkwPDArray::SetValue(std::unique_ptr<TkwPDBaseObject> object, int index) {
  if (index < 0 || index > GetLength()) throw EArgumentOutOfRangeException();
  FArray->Remove(index);
  FArray->Insert(std::move(object), index);
}

std::unique_ptr<TkwPDBaseObject> TkwPDArray::GetClone(int index) const {
  const TkwPDBaseObject* element = Get(index);
  return element != nullptr ? element->Clone() : std::make_unique<TkwPDNull>();
}

std::unique_ptr<TkwPDBaseObject> TkwPDArray::GetRefObjClone(int index) const {
  const TkwPDBaseObject* element = GetRefObj(index);
  return element != nullptr ? element->Clone() : std::make_unique<TkwPDNull>();
}

void TkwPDArray::GetIndirectRefs(RefList<TkwPDBaseObject>& list) const {
  for (const auto& element : FArray->GetElements()) CollectIndirectRefs(*element, list, 1);
}

std::uint32_t TkwPDArray::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveElements(stream, onlyChanged, xRef, false);
}

std::uint32_t TkwPDArray::WriteIDWithoutEncrypting(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveElements(stream, onlyChanged, xRef, true);
}

std::uint32_t TkwPDArray::SaveElements(TkwStream& stream, bool onlyChanged, TkwObject* xRef, bool plain) {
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
  if (plain) context.SuspendEncryption();
  stream.Write("[ ");
  const bool changed = GetIsChanged();
  for (const auto& element : FArray->GetElements()) {
    SaveContainerValue(*element, {}, changed, stream, context);
    stream.Write(" ");
  }
  stream.Write("]");
  if (plain) context.ResumeEncryption();
  if (indirect) {
    stream.Write(kEndObj);
    context.PopObject();
  }
  return static_cast<std::uint32_t>(stream.GetPosition() - start);
}

void CollectIndirectRefs(const TkwPDBaseObject& value, RefList<TkwPDBaseObject>& list, int depth) {
  if (value.IsIndirectRef()) {
    list.Add(const_cast<TkwPDBaseObject*>(&value));
    return;
  }
  if (depth >= kMaxRefWalkDepth) return;
  if (const auto* array = dynamic_cast<const TkwPDArray*>(&value)) {
    for (int i = 0; i < array->GetLength(); ++i) CollectIndirectRefs(*array->GetRefObj(i), list, depth + 1);
  } else if (const auto* dict = dynamic_cast<const TkwPDDictionary*>(&value)) {
    for (int i = 0; i < dict->GetLength(); ++i) CollectIndirectRefs(*dict->GetValueRefObj(i), list, depth + 1);
  }
}

namespace {

template <typename T>
std::unique_ptr<TkwPDBaseObject> AssignInto(std::unique_ptr<T> target, const TkwPDBaseObject& source) {
  target->Assign(source);
  return target;
}

}  // namespace

std::unique_ptr<TkwPDBaseObject> AssignCopy(const TkwPDBaseObject& source) {
  switch (source.GetType()) {
    case TkwPDObjTypes::otBoolean:
      return AssignInto(std::make_unique<TkwPDBoolean>(false), source);
    case TkwPDObjTypes::otInteger:
      return AssignInto(std::make_unique<TkwPDInteger>(0), source);
    case TkwPDObjTypes::otReal:
      return AssignInto(std::make_unique<TkwPDReal>(0.0L), source);
    case TkwPDObjTypes::otString:
      return AssignInto(std::make_unique<TkwPDString>(AnsiString(), false), source);
    case TkwPDObjTypes::otName:
      return AssignInto(std::make_unique<TkwPDName>(std::string_view()), source);
    case TkwPDObjTypes::otIndirectRef:
      return AssignInto(std::make_unique<TkwPDIndirectRef>(0, 0), source);
    case TkwPDObjTypes::otArray:
      return AssignInto(std::make_unique<TkwPDArray>(static_cast<const TkwPDArray&>(source).GetParentDoc()), source);
    case TkwPDObjTypes::otDict:
      return AssignInto(
          std::make_unique<TkwPDDictionary>(static_cast<const TkwPDDictionary&>(source).GetParentDoc()), source);
    case TkwPDObjTypes::otStream:
      return AssignInto(std::make_unique<TkwPDStream>(static_cast<const TkwPDStream&>(source).GetParentDoc()),
                        source);
    default:
      return source.Clone();
  }
}

}  // namespace kw

