#include "kwvPDInteger.h"

#include "kwvPDSaveContext.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDInteger::Clone() const {
  return std::make_unique<TkwPDInteger>(FValue, GetObjNumber(), GetGenNumber());
}

void TkwPDInteger::Assign(const TkwPDBaseObject& sourceObj) {
  FValue = SameClass<TkwPDInteger>(sourceObj).FValue;
  CopyNumbers(sourceObj);
}

std::uint32_t TkwPDInteger::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveScalar(*this, stream, onlyChanged, xRef,
                    [this](TkwStream& out, TkwPDSaveContext&, std::uint32_t) { out.Write(std::to_string(FValue)); });
}

}  // namespace kw
