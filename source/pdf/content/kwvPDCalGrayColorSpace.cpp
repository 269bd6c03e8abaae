#include "kwvPDCalGrayColorSpace.h"

#include <algorithm>
#include <cmath>

#include "kwvPDDictionary.h"

namespace kw {

TkwPDCalGrayColorSpace::TkwPDCalGrayColorSpace(TkwPDBaseObject* baseObject) : TkwPDDeviceGrayColorSpace(baseObject) {
  TkwPDDictionary* params = GetParams();
  ReadPoints(params);
  if (params == nullptr) return;
  if (const TkwPDBaseObject* gamma = params->LookUp("Gamma"); gamma != nullptr && gamma->IsNumber())
    FGamma = PDNumberValue(gamma);
}

void TkwPDCalGrayColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  const double gamma = FGamma > 0 ? FGamma : 1.0;
  const double luminance = std::pow(std::clamp(RealValue(color.Comps[0]), 0.0, 1.0), gamma);
  grayColor = RoundClamp(EncodeSRGB(luminance) * 65536);
}

void TkwPDCalGrayColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  int gray = 0;
  GetGray(color, gray);
  rgbColor = {gray, gray, gray};
}

void TkwPDCalGrayColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  int gray = 0;
  GetGray(color, gray);
  cmykColor = {0, 0, 0, 65536 - gray};
}

}  // namespace kw
