#include "kwvPDNull.h"

#include "kwvPDSaveContext.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDNull::Clone() const { return std::make_unique<TkwPDNull>(); }

void TkwPDNull::Assign(const TkwPDBaseObject& sourceObj) { CopyNumbers(SameClass<TkwPDNull>(sourceObj)); }

std::uint32_t TkwPDNull::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveScalar(*this, stream, onlyChanged, xRef,
                    [](TkwStream& out, TkwPDSaveContext&, std::uint32_t) { out.Write("null"); });
}

}  // namespace kw
