/*
 * Builds the underlying space from the array's second element, handing MakeNested the caller's
 * budget or a local one; other objects leave FUnder null.
 */
#include "kwvPDPatternColorSpace.h"

#include "kwvPDArray.h"

namespace kw {

TkwPDPatternColorSpace::TkwPDPatternColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget)
    : TkwPDColorSpace(baseObject) {
  const auto* array = dynamic_cast<const TkwPDArray*>(baseObject);
  if (array == nullptr || array->GetLength() < 2) return;
  TkwPDMakeBudget own;
  FUnder = MakeNested(array->Get(1), budget != nullptr ? *budget : own);
}

}  // namespace kw
