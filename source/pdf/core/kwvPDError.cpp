#include "kwvPDError.h"

#include "kwvStream.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDError::Clone() const { return std::make_unique<TkwPDError>(); }

void TkwPDError::Assign(const TkwPDBaseObject& sourceObj) { CopyNumbers(SameClass<TkwPDError>(sourceObj)); }

std::uint32_t TkwPDError::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  // An error token carries no object number of its own: it is always written in place.
  return static_cast<std::uint32_t>(stream.Write("null"));
}

}  // namespace kw
