#pragma once

#include "kwvPDDeviceGrayColorSpace.h"

namespace kw {

// A CalGray space: the component, raised to the gamma, is the luminance relative to the white point, drawn
// as the sRGB gray of that luminance.
class TkwPDCalGrayColorSpace : public TkwPDDeviceGrayColorSpace, public TkwPDWhiteBlackPoints {
 public:
  explicit TkwPDCalGrayColorSpace(TkwPDBaseObject* baseObject);

  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csCalGray; }
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDCalGrayColorSpace>(GetBaseObject());
  }
  double GetGamma() const noexcept { return FGamma; }

 private:
  double FGamma = 0;
};

}  // namespace kw
