#include "kwvPDBoolean.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDBoolean::Clone() const {
  return std::make_unique<TkwPDBoolean>(FValue, GetObjNumber(), GetGenNumber());
}

void TkwPDBoolean::Assign(const TkwPDBaseObject& sourceObj) { FValue = SameClass<TkwPDBoolean>(sourceObj).FValue; }

}  // namespace kw
