/*
 * Declares the four-ink device space, which carries no state of its own: conversions depend only
 * on the colour passed in.
 */
#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// Cyan, magenta, yellow and black components; RGB blends the corners of the CMYK cube.
class TkwPDDeviceCMYKColorSpace : public TkwPDColorSpace {
 public:
  TkwPDDeviceCMYKColorSpace() : TkwPDColorSpace(nullptr) {}

  void GetDefaultColor(TkwColorComp& color) const override;
  int GetNoOfComps() const override { return 4; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csDeviceCMYK; }
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  // With no parameters to read again, a fresh default object is an equal space; any BaseObject
  // given through the protected constructor is not carried over.
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDDeviceCMYKColorSpace>();
  }

 protected:
  // Lets a derived space record the array it was made from while it keeps these conversions.
  explicit TkwPDDeviceCMYKColorSpace(TkwPDBaseObject* baseObject) : TkwPDColorSpace(baseObject) {}
};

}  // namespace kw
