#include "kwvPDInteger.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDInteger::Clone() const {
  return std::make_unique<TkwPDInteger>(FValue, GetObjNumber(), GetGenNumber());
}

void TkwPDInteger::Assign(const TkwPDBaseObject& sourceObj) {
  FValue = SameClass<TkwPDInteger>(sourceObj).FValue;
  CopyNumbers(sourceObj);
}

}  // namespace kw
