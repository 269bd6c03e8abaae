#include "kwvPDIndirectRef.h"

#include "kwvPDSaveContext.h"

namespace kw {

std::unique_ptr<TkwPDBaseObject> TkwPDIndirectRef::Clone() const {
  return std::make_unique<TkwPDIndirectRef>(GetObjNumber(), GetGenNumber());
}

void TkwPDIndirectRef::Assign(const TkwPDBaseObject& sourceObj) {
  CopyNumbers(SameClass<TkwPDIndirectRef>(sourceObj));
}

std::uint32_t TkwPDIndirectRef::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  if (onlyChanged && !GetIsChanged()) return 0;
  std::unique_ptr<TkwPDSaveContext> local;
  TkwPDSaveContext& context = SaveContextOf(xRef, local, nullptr);
  const std::int64_t start = stream.GetPosition();
  WriteReference(stream, *this, context);
  return static_cast<std::uint32_t>(stream.GetPosition() - start);
}

}  // namespace kw
