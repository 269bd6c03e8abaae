/*
 * Declares the one-component device space; it holds no data, so its results depend only on the
 * colour handed in.
 */
#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// One gray component, 0 black to 65536 white.
class TkwPDDeviceGrayColorSpace : public TkwPDColorSpace {
 public:
  TkwPDDeviceGrayColorSpace() : TkwPDColorSpace(nullptr) {}

  void GetDefaultColor(TkwColorComp& color) const override;
  int GetNoOfComps() const override { return 1; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csDeviceGray; }
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  // Builds a default object because there are no parameters to copy; the copy's BaseObject is
  // nullptr even if this space had one.
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDDeviceGrayColorSpace>();
  }

 protected:
  // For derived spaces that come from an array but convert as plain gray.
  explicit TkwPDDeviceGrayColorSpace(TkwPDBaseObject* baseObject) : TkwPDColorSpace(baseObject) {}
};

}  // namespace kw
