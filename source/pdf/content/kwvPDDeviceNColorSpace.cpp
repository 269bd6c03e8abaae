/*
 * Reads the colorant names, alternate space and tint transform once at construction, then converts
 * each colour by running the transform and letting the alternate space convert its result. Build
 * stops at the first malformed element, and the conversions test only FAlt to learn whether it
 * succeeded.
 */
#include "kwvPDDeviceNColorSpace.h"

#include "kwvPDArray.h"
#include "kwvPDName.h"

namespace kw {

TkwPDDeviceNColorSpace::TkwPDDeviceNColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget)
    : TkwPDColorSpace(baseObject) {
  // Serves callers that pass no budget, such as Copy; nested makers otherwise share the caller's,
  // so the nesting bound covers the whole chain.
  TkwPDMakeBudget own;
  Build(budget != nullptr ? *budget : own);
}

TkwPDDeviceNColorSpace::~TkwPDDeviceNColorSpace() = default;

void TkwPDDeviceNColorSpace::Build(TkwPDMakeBudget& budget) {
  const auto* array = dynamic_cast<const TkwPDArray*>(GetBaseObject());
  // A fifth element is accepted but not read.
  if (array == nullptr || array->GetLength() < 4 || array->GetLength() > 5) return;
  const auto* names = dynamic_cast<const TkwPDArray*>(array->Get(1));
  if (names == nullptr) return;
  // Names past the 32nd are ignored, which keeps every index within FNames. The count stays set
  // even if a later step fails.
  FNoOfComps = std::min(names->GetLength(), 32);
  bool allNone = true;
  for (int i = 0; i < FNoOfComps; ++i) {
    const TkwPDBaseObject* name = names->Get(i);
    if (name == nullptr || !name->IsName()) return;
    FNames[static_cast<std::size_t>(i)] = static_cast<const TkwPDName*>(name)->GetValue();
    allNone = allNone && FNames[static_cast<std::size_t>(i)] == "None";
  }
  FAlt = MakeNested(array->Get(2), budget);
  if (FAlt == nullptr) return;
  // True only when every name is "None"; an empty name array also counts.
  FIsNonMarking = allNone;
  FFunc = TkwPDFunction::MakeFunction(array->Get(3), budget);
  // FAlt must not outlive a failed FFunc, since the conversions dereference FFunc whenever FAlt is
  // set.
  if (FFunc == nullptr) FAlt.reset();
}

void TkwPDDeviceNColorSpace::GetDefaultColor(TkwColorComp& color) const {
  for (int i = 0; i < FNoOfComps; ++i) color.Comps[static_cast<std::size_t>(i)] = 65536;
}

void TkwPDDeviceNColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  if (FAlt != nullptr) FAlt->GetGray(TintToAlt(*FFunc, *FAlt, color, FNoOfComps), grayColor);
}

void TkwPDDeviceNColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  if (FAlt != nullptr) FAlt->GetRGB(TintToAlt(*FFunc, *FAlt, color, FNoOfComps), rgbColor);
}

void TkwPDDeviceNColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  if (FAlt != nullptr) FAlt->GetCMYK(TintToAlt(*FFunc, *FAlt, color, FNoOfComps), cmykColor);
}

}  // namespace kw
