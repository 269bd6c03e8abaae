#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

// Keeps the full extended-precision value read from the file.
class TkwPDReal : public TkwPDBaseObject {
 public:
  TkwPDReal(long double value, std::uint32_t objNumber, std::uint32_t genNumber)
      : TkwPDBaseObject(objNumber, genNumber), FValue(value) {}
  explicit TkwPDReal(long double value) : FValue(value) {}

  bool IsReal() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  long double GetValue() const noexcept { return FValue; }
  void SetValue(long double value) noexcept { FValue = value; }

 private:
  long double FValue;
};

}  // namespace kw
