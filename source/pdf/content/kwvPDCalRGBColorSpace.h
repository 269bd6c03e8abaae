#pragma once

#include <array>

#include "kwvPDDeviceRGBColorSpace.h"

namespace kw {

using TkwMatrix = std::array<double, 9>;

// A CalRGB space: the components, each raised to its gamma, go through the matrix to XYZ relative to the
// white point, which is drawn as the sRGB colour of that XYZ under D65 white.
class TkwPDCalRGBColorSpace : public TkwPDDeviceRGBColorSpace, public TkwPDWhiteBlackPoints {
 public:
  explicit TkwPDCalRGBColorSpace(TkwPDBaseObject* baseObject);

  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csCalRGB; }
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDCalRGBColorSpace>(GetBaseObject());
  }
  double GetGammaR() const noexcept { return FGammaR; }
  double GetGammaG() const noexcept { return FGammaG; }
  double GetGammaB() const noexcept { return FGammaB; }
  const TkwMatrix& GetMatrix() const noexcept { return FMatrix; }

  // The nearest integer to 0.299 R + 0.587 G + 0.114 B + 0.5, clamped.
  static int WeightedGray(int r, int g, int b) noexcept { return RoundClamp(0.299 * r + 0.587 * g + 0.114 * b + 0.5); }

 private:
  double FGammaR = 0;
  double FGammaG = 0;
  double FGammaB = 0;
  TkwMatrix FMatrix{};
};

}  // namespace kw
