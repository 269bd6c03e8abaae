#pragma once

#include "kwvPDFunction.h"

namespace kw {

// A type 3 function: one input split by bounds among k sub-functions, each fed the input re-encoded to
// its own interval. Owns its sub-functions.
class TkwPDStitchingFunction : public TkwPDFunction {
 public:
  // An empty function that is not OK.
  TkwPDStitchingFunction() = default;
  // budget bounds the nesting and the number of sub-functions (nullptr: a budget of its own).
  TkwPDStitchingFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict, TkwPDMakeBudget* budget = nullptr);

  [[nodiscard]] std::unique_ptr<TkwPDFunction> Copy() const override;
  TkwFunctionType GetType() const override { return TkwFunctionType::ftStitching; }
  void Transform(TkwDoubleArray input, TkwDoubleArray& output) const override;
  bool IsOk() const override { return FOk; }

  int GetNoOfFunctions() const noexcept { return FK; }
  // The sub-function itself, not a copy; nullptr outside 0..k-1.
  TkwPDFunction* GetFunc(int index) const noexcept {
    return index >= 0 && index < FK ? FFuncs[static_cast<std::size_t>(index)].get() : nullptr;
  }
  const TkwArrayOfDouble& GetBounds() const noexcept { return FBounds; }
  const TkwArrayOfDouble& GetEncode() const noexcept { return FEncode; }
  const TkwArrayOfDouble& GetScale() const noexcept { return FScale; }

 private:
  bool Build(TkwPDDictionary& dict, TkwPDMakeBudget& budget);
  bool MakeFunctions(TkwPDBaseObject* functions, TkwPDMakeBudget& budget);

  std::vector<std::unique_ptr<TkwPDFunction>> FFuncs;
  int FK = 0;
  TkwArrayOfDouble FBounds;
  TkwArrayOfDouble FEncode;
  TkwArrayOfDouble FScale;
  bool FOk = false;
};

}  // namespace kw
