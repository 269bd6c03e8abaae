#pragma once

#include "kwvPDDeviceGrayColorSpace.h"

namespace kw {

// A CalGray space: its parameters are read but take no part in a conversion, which is DeviceGray's.
class TkwPDCalGrayColorSpace : public TkwPDDeviceGrayColorSpace, public TkwPDWhiteBlackPoints {
 public:
  explicit TkwPDCalGrayColorSpace(TkwPDBaseObject* baseObject);

  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csCalGray; }
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDCalGrayColorSpace>(GetBaseObject());
  }
  double GetGamma() const noexcept { return FGamma; }

 private:
  double FGamma = 0;
};

}  // namespace kw
