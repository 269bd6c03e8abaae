#include "kwvPDCalRGBColorSpace.h"

#include <algorithm>
#include <cmath>

#include "kwvPDDictionary.h"

namespace kw {

TkwPDCalRGBColorSpace::TkwPDCalRGBColorSpace(TkwPDBaseObject* baseObject) : TkwPDDeviceRGBColorSpace(baseObject) {
  TkwPDDictionary* params = GetParams();
  ReadPoints(params);
  if (params == nullptr) return;
  double gamma[3];
  TkwPDBaseObject* gammaObj = params->LookUp("Gamma");
  if (gammaObj == nullptr) {
    FGammaR = FGammaG = FGammaB = 1.0;
  } else if (PDReadExactNumbers(gammaObj, 3, gamma)) {
    FGammaR = gamma[0];
    FGammaG = gamma[1];
    FGammaB = gamma[2];
  }
  if (!PDReadExactNumbers(params->LookUp("Matrix"), 9, FMatrix.data())) FMatrix.fill(0.0);
}

void TkwPDCalRGBColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  // An absent or malformed matrix is the identity.
  const bool hasMatrix = std::any_of(FMatrix.begin(), FMatrix.end(), [](double v) { return v != 0; });
  constexpr TkwMatrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const TkwMatrix& m = hasMatrix ? FMatrix : kIdentity;
  const double gammas[3] = {FGammaR > 0 ? FGammaR : 1.0, FGammaG > 0 ? FGammaG : 1.0, FGammaB > 0 ? FGammaB : 1.0};
  double abc[3];
  for (int i = 0; i < 3; ++i) abc[i] = std::pow(std::clamp(RealValue(color.Comps[i]), 0.0, 1.0), gammas[i]);
  double xyz[3];
  for (int j = 0; j < 3; ++j) xyz[j] = m[j] * abc[0] + m[3 + j] * abc[1] + m[6 + j] * abc[2];
  // The white point becomes D65 white, component by component.
  const double white[3] = {FWhiteX > 0 ? FWhiteX : 1.0, FWhiteY > 0 ? FWhiteY : 1.0, FWhiteZ > 0 ? FWhiteZ : 1.0};
  constexpr double kD65[3] = {0.9505, 1.0, 1.089};
  for (int j = 0; j < 3; ++j) xyz[j] *= kD65[j] / white[j];
  const double r = 3.2406 * xyz[0] - 1.5372 * xyz[1] - 0.4986 * xyz[2];
  const double g = -0.9689 * xyz[0] + 1.8758 * xyz[1] + 0.0415 * xyz[2];
  const double b = 0.0557 * xyz[0] - 0.2040 * xyz[1] + 1.0570 * xyz[2];
  rgbColor = {RoundClamp(EncodeSRGB(r) * 65536), RoundClamp(EncodeSRGB(g) * 65536), RoundClamp(EncodeSRGB(b) * 65536)};
}

void TkwPDCalRGBColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  TkwRGB rgb;
  GetRGB(color, rgb);
  grayColor = WeightedGray(rgb.R, rgb.G, rgb.B);
}

void TkwPDCalRGBColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  TkwRGB rgb;
  GetRGB(color, rgb);
  RGBToCMYK({rgb.R, rgb.G, rgb.B}, cmykColor);
}

}  // namespace kw
