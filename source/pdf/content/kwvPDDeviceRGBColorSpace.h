/*
 * Declares the three-component device space, a stateless set of conversions whose initial colour
 * is black.
 */
#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// Red, green and blue components.
class TkwPDDeviceRGBColorSpace : public TkwPDColorSpace {
 public:
  TkwPDDeviceRGBColorSpace() : TkwPDColorSpace(nullptr) {}

  void GetDefaultColor(TkwColorComp& color) const override;
  int GetNoOfComps() const override { return 3; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csDeviceRGB; }
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  // A new default object is enough, as there are no parameters; a BaseObject set by a derived
  // class is not passed on.
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDDeviceRGBColorSpace>();
  }

 protected:
  // Gives derived spaces a way to keep their source array while inheriting these conversions.
  explicit TkwPDDeviceRGBColorSpace(TkwPDBaseObject* baseObject) : TkwPDColorSpace(baseObject) {}
};

}  // namespace kw
