#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

// A reference "n g R": the referenced object's number and generation are this object's own numbers.
class TkwPDIndirectRef : public TkwPDBaseObject {
 public:
  TkwPDIndirectRef(std::uint32_t objNumber, std::uint32_t genNumber) : TkwPDBaseObject(objNumber, genNumber) {}

  bool IsIndirectRef() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;
};

}  // namespace kw
