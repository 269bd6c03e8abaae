/*
 * Converts four 16.16 ink components to gray, RGB and CMYK without any profile or parameter. Gray
 * is a weighted subtraction from white and CMYK a plain clamp, while RGB interpolates between
 * sixteen fixed corner colours, so the three results are computed independently of one another.
 */
#include "kwvPDDeviceCMYKColorSpace.h"

namespace kw {

namespace {

// RGB of the corners of the CMYK cube, indexed by C × 8 + M × 4 + Y × 2 + K.
constexpr double kCorners[16][3] = {
    {1, 1, 1},
    {0.1373, 0.1216, 0.1255},
    {1, 0.949, 0},
    {0.1098, 0.102, 0},
    {0.9255, 0, 0.549},
    {0.1412, 0, 0},
    {0.9294, 0.1098, 0.1412},
    {0.1333, 0, 0},
    {0, 0.6784, 0.9373},
    {0, 0.0588, 0.1412},
    {0, 0.651, 0.3137},
    {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725},
    {0, 0, 0.0078},
    {0.2118, 0.2119, 0.2235},
    {0, 0, 0},
};

}  // namespace

void TkwPDDeviceCMYKColorSpace::GetDefaultColor(TkwColorComp& color) const {
  color.Comps[0] = color.Comps[1] = color.Comps[2] = 0;
  color.Comps[3] = 65536;
}

// Full K alone takes gray to 0. Half cyan alone (32768) gives 65536 - 9830.4 + 0.5 = 55706.1,
// stored as 55706. Heavy ink mixtures go below zero and are clamped.
void TkwPDDeviceCMYKColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  const auto& c = color.Comps;
  grayColor = RoundClamp(65536.0 - c[3] - 0.3 * c[0] - 0.59 * c[1] - 0.11 * c[2] + 0.5);
}

void TkwPDDeviceCMYKColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  double values[4];
  for (int i = 0; i < 4; ++i) values[i] = RealValue(color.Comps[i]);
  double sums[3] = {0, 0, 0};
  // Each corner weighs in by the product of its inks' amounts and the other inks' complements, so
  // the sixteen weights add up to 1. With only K at 65536, corner 1 has weight 1 and the result is
  // (8998, 7969, 8224), not pure black.
  for (int corner = 0; corner < 16; ++corner) {
    double weight = 1.0;
    // Cyan is tested on bit 3 and black on bit 0, which must match the row order of kCorners:
    // corner 10 (binary 1010) is cyan with yellow.
    for (int i = 0; i < 4; ++i) weight *= (corner >> (3 - i) & 1) != 0 ? values[i] : 1.0 - values[i];
    for (int j = 0; j < 3; ++j) sums[j] += weight * kCorners[corner][j];
  }
  rgbColor = {Clamp(FixedValue(sums[0])), Clamp(FixedValue(sums[1])), Clamp(FixedValue(sums[2]))};
}

void TkwPDDeviceCMYKColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  cmykColor = {Clamp(color.Comps[0]), Clamp(color.Comps[1]), Clamp(color.Comps[2]), Clamp(color.Comps[3])};
}

}  // namespace kw
