#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

class TkwPDInteger : public TkwPDBaseObject {
 public:
  TkwPDInteger(int value, std::uint32_t objNumber, std::uint32_t genNumber)
      : TkwPDBaseObject(objNumber, genNumber), FValue(value) {}
  explicit TkwPDInteger(int value) : FValue(value) {}

  bool IsInteger() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  int GetValue() const noexcept { return FValue; }
  void SetValue(int value) noexcept { FValue = value; }

 private:
  int FValue;
};

}  // namespace kw
