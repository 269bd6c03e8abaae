#include "kwvPDNull.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDNull::Clone() const { return std::make_unique<TkwPDNull>(); }

void TkwPDNull::Assign(const TkwPDBaseObject& sourceObj) { CopyNumbers(SameClass<TkwPDNull>(sourceObj)); }

}  // namespace kw
