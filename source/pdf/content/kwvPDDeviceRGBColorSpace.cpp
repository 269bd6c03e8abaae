/*
 * Converts red, green and blue components directly: RGB is a clamp, gray a weighted sum, and CMYK
 * goes through the shared complement rule.
 */
#include "kwvPDDeviceRGBColorSpace.h"

namespace kw {

void TkwPDDeviceRGBColorSpace::GetDefaultColor(TkwColorComp& color) const {
  color.Comps[0] = color.Comps[1] = color.Comps[2] = 0;
}

void TkwPDDeviceRGBColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  // The weights add up to 1, so white stays 65536; full red alone gives 19660.8 + 0.5, stored as
  // 19661.
  grayColor = RoundClamp(0.3 * color.Comps[0] + 0.59 * color.Comps[1] + 0.11 * color.Comps[2] + 0.5);
}

void TkwPDDeviceRGBColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  rgbColor = {Clamp(color.Comps[0]), Clamp(color.Comps[1]), Clamp(color.Comps[2])};
}

void TkwPDDeviceRGBColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  RGBToCMYK({color.Comps[0], color.Comps[1], color.Comps[2]}, cmykColor);
}

}  // namespace kw
