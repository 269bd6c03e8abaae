#include "kwvPDCalRGBColorSpace.h"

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

void TkwPDCalRGBColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  grayColor = WeightedGray(color.Comps[0], color.Comps[1], color.Comps[2]);
}

}  // namespace kw
