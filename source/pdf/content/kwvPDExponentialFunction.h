#pragma once

#include "kwvPDFunction.h"

namespace kw {

// A type 2 function: C0 + x^N × (C1 - C0) for one input.
class TkwPDExponentialFunction : public TkwPDFunction {
 public:
  // An empty function that is not OK.
  TkwPDExponentialFunction() = default;
  TkwPDExponentialFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict);

  [[nodiscard]] std::unique_ptr<TkwPDFunction> Copy() const override;
  TkwFunctionType GetType() const override { return TkwFunctionType::ftExponential; }
  // An output that is not finite (a negative x with a fractional N, 0 with a negative N) becomes the
  // range minimum, or 0 without a /Range.
  void Transform(TkwDoubleArray input, TkwDoubleArray& output) const override;
  bool IsOk() const override { return FOk; }

  const TkwExpArray& GetC0() const noexcept { return FC0; }
  const TkwExpArray& GetC1() const noexcept { return FC1; }
  double GetE() const noexcept { return FE; }

 private:
  bool Build(TkwPDDictionary& dict);

  TkwExpArray FC0{};
  TkwExpArray FC1{};
  double FE = 0;
  bool FOk = false;
};

}  // namespace kw
