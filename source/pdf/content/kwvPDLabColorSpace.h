#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// A CIE L*a*b* space: components are L* (0..100), a* and b* as fixed-point values, converted through
// CIE XYZ to RGB with fixed constants.
class TkwPDLabColorSpace : public TkwPDColorSpace, public TkwPDWhiteBlackPoints {
 public:
  explicit TkwPDLabColorSpace(TkwPDBaseObject* baseObject);

  void GetDefaultColor(TkwColorComp& color) const override;
  int GetNoOfComps() const override { return 3; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csLab; }
  void GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                        double maxImgPixel) const override;
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDLabColorSpace>(GetBaseObject());
  }

  double GetAMin() const noexcept { return FAMin; }
  double GetAMax() const noexcept { return FAMax; }
  double GetBMin() const noexcept { return FBMin; }
  double GetBMax() const noexcept { return FBMax; }

 private:
  double FAMin = -100;
  double FAMax = 100;
  double FBMin = -100;
  double FBMax = 100;
  // The white point's linear RGB, by which each linear value is scaled (1 where it is 0). Dividing rather
  // than multiplying by a reciprocal keeps L* 100 exactly white.
  double FKR = 1;
  double FKG = 1;
  double FKB = 1;
};

}  // namespace kw
