#include "kwvPDEOF.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDEOF::Clone() const { return std::make_unique<TkwPDEOF>(); }

void TkwPDEOF::Assign(const TkwPDBaseObject& sourceObj) { CopyNumbers(SameClass<TkwPDEOF>(sourceObj)); }

}  // namespace kw
