#include "kwvPDError.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDError::Clone() const { return std::make_unique<TkwPDError>(); }

void TkwPDError::Assign(const TkwPDBaseObject& sourceObj) { CopyNumbers(SameClass<TkwPDError>(sourceObj)); }

}  // namespace kw
