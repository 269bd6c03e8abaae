#include "kwvPDStitchingFunction.h"

#include "kwvPDArray.h"
#include "kwvPDDictionary.h"

namespace kw {

TkwPDStitchingFunction::TkwPDStitchingFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict,
                                               TkwPDMakeBudget* budget) {
  TkwPDMakeBudget own;
  FOk = Init(dict) && FM == 1 && Build(*static_cast<TkwPDDictionary*>(dict), budget != nullptr ? *budget : own);
}

std::unique_ptr<TkwPDFunction> TkwPDStitchingFunction::Copy() const {
  return std::make_unique<TkwPDStitchingFunction>();
}

// A /Functions entry may lead back to this function: the depth bound ends such a cycle with a failure.
bool TkwPDStitchingFunction::MakeFunctions(TkwPDBaseObject* functions, TkwPDMakeBudget& budget) {
  if (functions == nullptr || !functions->IsArray()) return false;
  auto* items = static_cast<TkwPDArray*>(functions);
  FK = items->GetLength();
  if (FK < 1 || FK > budget.Functions || budget.FunctionDepth >= TkwPDMakeBudget::kMaxFunctionDepth) return false;
  FFuncs.reserve(static_cast<std::size_t>(FK));
  ++budget.FunctionDepth;
  for (int i = 0; i < FK; ++i) {
    std::unique_ptr<TkwPDFunction> function = MakeFunction(items->Get(i), budget);
    if (function == nullptr ||
        (i > 0 && (function->GetInputSize() != 1 || function->GetOutputSize() != FFuncs[0]->GetOutputSize()))) {
      --budget.FunctionDepth;
      return false;
    }
    FFuncs.push_back(std::move(function));
  }
  --budget.FunctionDepth;
  return true;
}

bool TkwPDStitchingFunction::Build(TkwPDDictionary& dict, TkwPDMakeBudget& budget) {
  if (!MakeFunctions(dict.LookUp("Functions"), budget)) return false;
  const auto k = static_cast<std::size_t>(FK);
  FBounds.assign(k + 1, 0.0);
  FBounds[0] = FDomain[0].first;
  FBounds[k] = FDomain[0].second;
  TkwPDBaseObject* bounds = dict.LookUp("Bounds");
  if (bounds != nullptr || FK != 1) {
    if (bounds == nullptr || !bounds->IsArray() || static_cast<TkwPDArray*>(bounds)->GetLength() != FK - 1 ||
        !PDReadNumbers(bounds, FK - 1, FBounds.data() + 1))
      return false;
  }
  FEncode.assign(2 * k, 0.0);
  if (!PDReadNumbers(dict.LookUp("Encode"), 2 * FK, FEncode.data())) return false;
  FScale.assign(k, 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    const double width = FBounds[i + 1] - FBounds[i];
    FScale[i] = width != 0.0 ? (FEncode[2 * i + 1] - FEncode[2 * i]) / width : 0.0;
  }
  return true;
}

void TkwPDStitchingFunction::Transform(TkwDoubleArray input, TkwDoubleArray& output) const {
  if (!FOk) return;
  const double x = Clip(input[0], FDomain[0].first, FDomain[0].second);
  std::size_t i = 0;
  while (i + 1 < static_cast<std::size_t>(FK) && !(x < FBounds[i + 1])) ++i;
  TkwDoubleArray subInput{};
  subInput[0] = (x - FBounds[i]) * FScale[i] + FEncode[2 * i];
  FFuncs[i]->Transform(subInput, output);
}

}  // namespace kw
