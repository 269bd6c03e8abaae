#include "kwvPDBoolean.h"

#include "kwvPDSaveContext.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDBoolean::Clone() const {
  return std::make_unique<TkwPDBoolean>(FValue, GetObjNumber(), GetGenNumber());
}

void TkwPDBoolean::Assign(const TkwPDBaseObject& sourceObj) { FValue = SameClass<TkwPDBoolean>(sourceObj).FValue; }

std::uint32_t TkwPDBoolean::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveScalar(*this, stream, onlyChanged, xRef,
                    [this](TkwStream& out, TkwPDSaveContext&, std::uint32_t) { out.Write(FValue ? "true" : "false"); });
}

}  // namespace kw
