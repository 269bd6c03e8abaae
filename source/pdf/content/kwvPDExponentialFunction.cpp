/*
 * Reads the two end-point arrays and the exponent at construction, then interpolates between the
 * end points by the input raised to that exponent. FOk records whether every step succeeded, and
 * evaluation writes nothing without it.
 */
#include "kwvPDExponentialFunction.h"

#include <cmath>

#include "kwvPDArray.h"
#include "kwvPDDictionary.h"

namespace kw {

TkwPDExponentialFunction::TkwPDExponentialFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict) {
  // The order matters: Init has to succeed before its input count is tested and before Build
  // receives dict as a dictionary.
  FOk = Init(dict) && FM == 1 && Build(*static_cast<TkwPDDictionary*>(dict));
}

std::unique_ptr<TkwPDFunction> TkwPDExponentialFunction::Copy() const {
  return std::make_unique<TkwPDExponentialFunction>();
}

bool TkwPDExponentialFunction::Build(TkwPDDictionary& dict) {
  TkwPDBaseObject* c0 = dict.LookUp("C0");
  if (c0 != nullptr && c0->IsArray()) {
    const int length = static_cast<TkwPDArray*>(c0)->GetLength();
    // C0 fixes the output count when there is no range; with one, both must agree. The limit of 32
    // is checked before any number is stored.
    if ((FHasRange && FN != length) || length > 32) return false;
    FN = length;
    if (!PDReadNumbers(c0, FN, FC0.data())) return false;
  } else {
    if (FHasRange && FN != 1) return false;
    FN = 1;
    FC0[0] = 0.0;
  }
  TkwPDBaseObject* c1 = dict.LookUp("C1");
  if (c1 != nullptr && c1->IsArray()) {
    if (static_cast<TkwPDArray*>(c1)->GetLength() != FN || !PDReadNumbers(c1, FN, FC1.data())) return false;
  } else {
    // The default end point 1.0 serves a single output only, so a three-number C0 without a C1
    // array fails.
    if (FN != 1) return false;
    FC1[0] = 1.0;
  }
  const TkwPDBaseObject* n = dict.LookUp("N");
  if (n == nullptr || !n->IsNumber()) return false;
  FE = PDNumberValue(n);
  return true;
}

void TkwPDExponentialFunction::Transform(TkwDoubleArray input, TkwDoubleArray& output) const {
  if (!FOk) return;
  // With C0 0.2, C1 0.8, exponent 2 and input 0.5, power is 0.25 and the output 0.2 + 0.25 × 0.6 =
  // 0.35.
  const double power = std::pow(Clip(input[0], FDomain[0].first, FDomain[0].second), FE);
  for (int i = 0; i < FN; ++i) {
    double value = FC0[i] + power * (FC1[i] - FC0[i]);
    // Tested before clipping because NaN compares false with any bound.
    if (!std::isfinite(value)) value = FHasRange ? FRange[i].first : 0.0;
    output[i] = FHasRange ? Clip(value, FRange[i].first, FRange[i].second) : value;
  }
}

}  // namespace kw
