#include "kwvPDIndirectRef.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDIndirectRef::Clone() const {
  return std::make_unique<TkwPDIndirectRef>(GetObjNumber(), GetGenNumber());
}

void TkwPDIndirectRef::Assign(const TkwPDBaseObject& sourceObj) {
  CopyNumbers(SameClass<TkwPDIndirectRef>(sourceObj));
}

}  // namespace kw
