/*
 * Converts a single tint to gray, RGB or CMYK by running it through the tint function and letting
 * the alternate space convert the result. Build reads the colorant name, the alternate and the
 * function from the four-element array and stops at the first unusable part, so the conversions
 * check for what is absent.
 */
#include "kwvPDSeparationColorSpace.h"

#include "kwvPDArray.h"
#include "kwvPDName.h"

namespace kw {

TkwPDSeparationColorSpace::TkwPDSeparationColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget)
    : TkwPDColorSpace(baseObject) {
  TkwPDMakeBudget own;
  Build(budget != nullptr ? *budget : own);
}

TkwPDSeparationColorSpace::~TkwPDSeparationColorSpace() = default;

void TkwPDSeparationColorSpace::Build(TkwPDMakeBudget& budget) {
  const auto* array = dynamic_cast<const TkwPDArray*>(GetBaseObject());
  if (array == nullptr || array->GetLength() != 4) return;
  const TkwPDBaseObject* name = array->Get(1);
  if (name == nullptr || !name->IsName()) return;
  FName = static_cast<const TkwPDName*>(name)->GetValue();
  // The alternate and the tint function draw on the same budget, so nesting cannot multiply the
  // allowance.
  FAlt = MakeNested(array->Get(2), budget);
  if (FAlt == nullptr) return;
  FIsNonMarking = FName == "None";
  FFunc = TkwPDFunction::MakeFunction(array->Get(3), budget);
}

void TkwPDSeparationColorSpace::GetDefaultColor(TkwColorComp& color) const {
  const bool process = FName == "Black" || FName == "Cyan" || FName == "Magenta" || FName == "Yellow";
  // Otherwise only the first component is written and the rest of color stays as the caller had
  // it.
  if (FFunc == nullptr && process && FAlt != nullptr && FAlt->GetMode() == TkwColorSpaceMode::csDeviceCMYK)
    FAlt->GetDefaultColor(color);
  else
    color.Comps[0] = 65536;
}

TkwColorComp TkwPDSeparationColorSpace::AltColor(const TkwColorComp& color) const {
  // FAlt can be dereferenced here because Build makes the function only after the alternate
  // exists; keep that order.
  return FFunc != nullptr ? TintToAlt(*FFunc, *FAlt, color, 1) : TkwColorComp{};
}

void TkwPDSeparationColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  if (FAlt != nullptr) FAlt->GetGray(AltColor(color), grayColor);
}

void TkwPDSeparationColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  if (FAlt == nullptr) {
    rgbColor = {0, 0, 0};
    return;
  }
  // Gray and CMYK have no such fallback: without a function they convert an alternate colour of
  // all zeros.
  if (FFunc != nullptr) return FAlt->GetRGB(AltColor(color), rgbColor);
  // Without a tint transform the alternate's initial colour stands in, with the tint as K for "Black".
  TkwColorComp altColor;
  FAlt->GetDefaultColor(altColor);
  if (FName == "Black") altColor.Comps[3] = color.Comps[0];
  FAlt->GetRGB(altColor, rgbColor);
}

void TkwPDSeparationColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  if (FAlt != nullptr) FAlt->GetCMYK(AltColor(color), cmykColor);
}

}  // namespace kw
