#include "kwvPDCalGrayColorSpace.h"

#include "kwvPDDictionary.h"

namespace kw {

TkwPDCalGrayColorSpace::TkwPDCalGrayColorSpace(TkwPDBaseObject* baseObject) : TkwPDDeviceGrayColorSpace(baseObject) {
  TkwPDDictionary* params = GetParams();
  ReadPoints(params);
  if (params == nullptr) return;
  if (const TkwPDBaseObject* gamma = params->LookUp("Gamma"); gamma != nullptr && gamma->IsNumber())
    FGamma = PDNumberValue(gamma);
}

}  // namespace kw
