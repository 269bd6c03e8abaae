#include "kwvPDReal.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDReal::Clone() const {
  return std::make_unique<TkwPDReal>(FValue, GetObjNumber(), GetGenNumber());
}

void TkwPDReal::Assign(const TkwPDBaseObject& sourceObj) {
  FValue = SameClass<TkwPDReal>(sourceObj).FValue;
  CopyNumbers(sourceObj);
}

}  // namespace kw
