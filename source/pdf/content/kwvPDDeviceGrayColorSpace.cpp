/*
 * Converts a single gray component by clamping it first and then spreading it over the target
 * channels.
 */
#include "kwvPDDeviceGrayColorSpace.h"

namespace kw {

void TkwPDDeviceGrayColorSpace::GetDefaultColor(TkwColorComp& color) const { color.Comps[0] = 0; }

void TkwPDDeviceGrayColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  grayColor = Clamp(color.Comps[0]);
}

void TkwPDDeviceGrayColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  const int gray = Clamp(color.Comps[0]);
  rgbColor = {gray, gray, gray};
}

// Gray counts light and K counts ink, hence the complement: gray 16384 becomes K 49152 with no
// CMY.
void TkwPDDeviceGrayColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  cmykColor = {0, 0, 0, 65536 - Clamp(color.Comps[0])};
}

}  // namespace kw
