#include "kwvPDReal.h"

#include "kwvPDSaveContext.h"
#include "kwvPDUtils.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDReal::Clone() const {
  return std::make_unique<TkwPDReal>(FValue, GetObjNumber(), GetGenNumber());
}

void TkwPDReal::Assign(const TkwPDBaseObject& sourceObj) {
  FValue = SameClass<TkwPDReal>(sourceObj).FValue;
  CopyNumbers(sourceObj);
}

std::uint32_t TkwPDReal::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveScalar(*this, stream, onlyChanged, xRef,
                    [this](TkwStream& out, TkwPDSaveContext&, std::uint32_t) { out.Write(PDFFloatToStr(static_cast<double>(FValue))); });
}

}  // namespace kw
