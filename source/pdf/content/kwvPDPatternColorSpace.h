#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// A Pattern space: no components of its own; gray 0, RGB (0, 0, 0), CMYK (0, 0, 0, 65536). An array
// with a second element names the underlying space of uncoloured patterns, which the space owns.
class TkwPDPatternColorSpace : public TkwPDColorSpace {
 public:
  explicit TkwPDPatternColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget = nullptr);

  int GetNoOfComps() const override { return 0; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csPattern; }
  void GetGray(const TkwColorComp& color, int& grayColor) const override { GrayThrough(nullptr, color, grayColor); }
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override { RGBThrough(nullptr, color, rgbColor); }
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override { CMYKThrough(nullptr, color, cmykColor); }
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDPatternColorSpace>(GetBaseObject());
  }

  // The underlying space, or nullptr.
  TkwPDColorSpace* GetUnder() const noexcept { return FUnder.get(); }

 private:
  std::unique_ptr<TkwPDColorSpace> FUnder;
};

}  // namespace kw
