#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

class TkwPDBoolean : public TkwPDBaseObject {
 public:
  TkwPDBoolean(bool value, std::uint32_t objNumber, std::uint32_t genNumber)
      : TkwPDBaseObject(objNumber, genNumber), FValue(value) {}
  explicit TkwPDBoolean(bool value) : FValue(value) {}

  bool IsBoolean() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  // Copies the value only; the numbers stay.
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  bool GetValue() const noexcept { return FValue; }
  void SetBool(bool boolValue) noexcept { FValue = boolValue; }
  void SetValue(bool value) noexcept { FValue = value; }

 private:
  bool FValue;
};

}  // namespace kw
