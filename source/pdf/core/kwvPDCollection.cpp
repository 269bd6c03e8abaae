#include "kwvPDCollection.h"

#include <iterator>

#include "kwvPDBaseExceptions.h"
#include "kwvPDBaseObject.h"

namespace kw {

TkwPDCollection::~TkwPDCollection() = default;

TkwPDBaseObject* TkwPDCollection::Add(std::unique_ptr<TkwPDBaseObject> value) {
  if (value == nullptr) throw kiln::ExInvalidObject();
  const auto [it, added] = FCollection.try_emplace(value->GetObjNumber(), nullptr);
  if (!added) throw EDuplicateObject();
  it->second = std::move(value);
  return it->second.get();
}

TkwPDBaseObject* TkwPDCollection::GetObject(std::uint32_t objectNumber) const {
  const auto it = FCollection.find(objectNumber);
  return it != FCollection.end() ? it->second.get() : nullptr;
}

void TkwPDCollection::ClearExcept(std::uint32_t keep) {
  std::erase_if(FCollection, [keep](const auto& item) { return item.first != keep; });
}

}  // namespace kw
