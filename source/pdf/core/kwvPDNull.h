#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

class TkwPDNull : public TkwPDBaseObject {
 public:
  TkwPDNull(std::uint32_t objNumber, std::uint32_t genNumber) : TkwPDBaseObject(objNumber, genNumber) {}
  TkwPDNull() = default;

  bool IsNull() const override { return true; }
  // A new direct null.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;
};

}  // namespace kw
