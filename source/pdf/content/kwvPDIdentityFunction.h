/*
 * Declares the function that copies its whole input array to its output, without clipping to the
 * domain; it needs no Init and is OK once constructed.
 */
#pragma once

#include "kwvPDFunction.h"

namespace kw {

// The function named "Identity": 32 inputs passed through unchanged.
class TkwPDIdentityFunction : public TkwPDFunction {
 public:
  TkwPDIdentityFunction();

  [[nodiscard]] std::unique_ptr<TkwPDFunction> Copy() const override {
    return std::make_unique<TkwPDIdentityFunction>();
  }
  TkwFunctionType GetType() const override { return TkwFunctionType::ftIdentity; }
  void Transform(TkwDoubleArray input, TkwDoubleArray& output) const override { output = input; }
  bool IsOk() const override { return true; }
};

}  // namespace kw
