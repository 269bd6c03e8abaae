/*
 * Converts L*, a*, b* colours to RGB by way of CIE XYZ and derives gray and CMYK from that RGB.
 * The constructor reads the white point first and then stores its linear RGB, by which GetRGB
 * later divides, so a change to the white point must be followed by recomputing those three
 * divisors. The a* and b* limits feed the default colour and the image decode ranges; GetRGB
 * itself does not clamp to them.
 */
#include "kwvPDLabColorSpace.h"

#include <cmath>

#include "kwvPDCalRGBColorSpace.h"
#include "kwvPDDictionary.h"

namespace kw {

namespace {

// CIE XYZ to linear RGB, rows R, G, B.
constexpr double kXYZToRGB[3][3] = {
    {3.240449, -1.537136, -0.498531},
    {-0.969265, 1.876011, 0.041556},
    {0.055643, -0.204026, 1.057229},
};

double Row(int row, double x, double y, double z) {
  return kXYZToRGB[row][0] * x + kXYZToRGB[row][1] * y + kXYZToRGB[row][2] * z;
}

double NonZero(double value) { return value != 0.0 ? value : 1.0; }

// Undoes the L*a*b* compression: a cube from 6/29 up, a straight line below. The two meet at 6/29,
// where both give 216/24389, about 0.00886.
double Inverse(double t) { return t >= 6.0 / 29.0 ? t * t * t : 108.0 / 841.0 * (t - 4.0 / 29.0); }

// A linear RGB value divided by the white's, limited to 0..1, then gamma-encoded by a square root.
int Encode(double white, double linear) {
  double scaled = linear / white;
  // Written as a negated test so that NaN also becomes 0 instead of reaching the square root.
  if (!(scaled > 0.0)) scaled = 0.0;
  if (scaled > 1.0) scaled = 1.0;
  return TkwPDColorSpace::FixedValue(std::sqrt(scaled));
}

}  // namespace

TkwPDLabColorSpace::TkwPDLabColorSpace(TkwPDBaseObject* baseObject) : TkwPDColorSpace(baseObject) {
  TkwPDDictionary* params = GetParams();
  ReadPoints(params);
  double range[4];
  // When the read fails, the member defaults of -100 to 100 stay.
  if (params != nullptr && PDReadExactNumbers(params->LookUp("Range"), 4, range)) {
    FAMin = range[0];
    FAMax = range[1];
    FBMin = range[2];
    FBMax = range[3];
  }
  // A white point whose linear RGB is 0 would divide by zero: that value is taken as 1.
  FKR = NonZero(Row(0, FWhiteX, FWhiteY, FWhiteZ));
  FKG = NonZero(Row(1, FWhiteX, FWhiteY, FWhiteZ));
  FKB = NonZero(Row(2, FWhiteX, FWhiteY, FWhiteZ));
}

void TkwPDLabColorSpace::GetDefaultColor(TkwColorComp& color) const {
  color.Comps[0] = 0;
  color.Comps[1] = FixedValue(ZeroInRange(FAMin, FAMax));
  color.Comps[2] = FixedValue(ZeroInRange(FBMin, FBMax));
}

void TkwPDLabColorSpace::GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                                          double maxImgPixel) const {
  decodeLow[0] = 0.0;
  decodeRange[0] = 100.0;
  decodeLow[1] = FAMin;
  // The range is a width, not an upper limit: limits of -100 and 100 give low -100 and range 200.
  decodeRange[1] = FAMax - FAMin;
  decodeLow[2] = FBMin;
  decodeRange[2] = FBMax - FBMin;
}

void TkwPDLabColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  // L* 100 with a* and b* 0 makes fy, fx and fz all 1, so x, y and z are the white point itself.
  // L* 0 gives fy = 16/116 = 4/29, which Inverse maps to 0.
  const double fy = (RealValue(color.Comps[0]) + 16.0) / 116.0;
  const double fx = fy + RealValue(color.Comps[1]) / 500.0;
  const double fz = fy - RealValue(color.Comps[2]) / 200.0;
  const double x = FWhiteX * Inverse(fx);
  const double y = FWhiteY * Inverse(fy);
  const double z = FWhiteZ * Inverse(fz);
  rgbColor = {Encode(FKR, Row(0, x, y, z)), Encode(FKG, Row(1, x, y, z)), Encode(FKB, Row(2, x, y, z))};
}

void TkwPDLabColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  TkwRGB rgb;
  GetRGB(color, rgb);
  grayColor = TkwPDCalRGBColorSpace::WeightedGray(rgb.R, rgb.G, rgb.B);
}

void TkwPDLabColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  TkwRGB rgb;
  GetRGB(color, rgb);
  RGBToCMYK(rgb, cmykColor);
}

}  // namespace kw
