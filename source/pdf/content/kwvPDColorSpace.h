#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Strings.h"
#include "kwvPDElement.h"
#include "kwvPDFunction.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDDictionary;

enum class TkwColorSpaceMode : std::uint8_t {
  csDeviceGray,
  csCalGray,
  csDeviceRGB,
  csCalRGB,
  csDeviceCMYK,
  csLab,
  csICCBased,
  csIndexed,
  csSeparation,
  csDeviceN,
  csPattern
};

// Base of the colour spaces: each converts its own 16.16 components to gray, RGB and CMYK (0..65536),
// and knows its component count, initial colour and default image decode ranges. Made by MakeColorSpace
// from a name or an array; BaseObject is that array (nullptr for a name), never owned. A space owns its
// nested spaces and tint transform. Spaces never change once made; conversions allocate nothing and
// raise nothing for malformed input. The operations that every kind must give raise EAbstractError here.
class TkwPDColorSpace : public TkwPDElement {
 public:
  explicit TkwPDColorSpace(TkwPDBaseObject* baseObject) : TkwPDElement(baseObject, nullptr, nullptr) {}

  // A new space for a name or array, tagged tagName; nullptr for anything else (the bare name "Pattern"
  // included). Spaces nested deeper than the budget allows are nullptr.
  [[nodiscard]] static std::unique_ptr<TkwPDColorSpace> MakeColorSpace(TkwPDBaseObject* baseObject,
                                                                       std::string_view tagName);
  [[nodiscard]] static std::unique_ptr<TkwPDColorSpace> MakeColorSpace(TkwPDBaseObject* baseObject,
                                                                       std::string_view tagName,
                                                                       TkwPDMakeBudget& budget);

  // Colour spaces are read-only.
  void Update() override {}
  // Writes the initial colour; nothing here.
  virtual void GetDefaultColor(TkwColorComp& color) const {}
  virtual int GetNoOfComps() const;
  virtual TkwColorSpaceMode GetMode() const;
  // Low 0 and range 1 for each component.
  virtual void GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                                double maxImgPixel) const;
  virtual void GetGray(const TkwColorComp& color, int& grayColor) const;
  virtual void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const;
  virtual void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const;
  // A new space of the same kind made again from the same array, without the tag.
  [[nodiscard]] virtual std::unique_ptr<TkwPDColorSpace> Copy() const;

  const AnsiString& GetTagName() const noexcept { return FTagName; }
  bool IsName(std::string_view tagName) const noexcept { return FTagName == tagName; }

  // The real number a component stands for.
  static double RealValue(int comp) noexcept { return comp / 65536.0; }
  // x × 65536 with the fraction cut off, saturated to the integer range first (NaN gives 0).
  static int FixedValue(double x) noexcept;
  static int Clamp(std::int64_t value) noexcept {
    return value < 0 ? 0 : value > 65536 ? 65536 : static_cast<int>(value);
  }
  // The nearest integer (halves to even) to x, clamped to 0..65536.
  static int RoundClamp(double x) noexcept;
  // A linear-light value (0..1) as its sRGB-encoded value, clamped to 0..1.
  static double EncodeSRGB(double linear) noexcept;
  // 0 moved into min..max: min when min is above 0, max when max is below 0.
  static double ZeroInRange(double min, double max) noexcept { return min > 0.0 ? min : max < 0.0 ? max : 0.0; }
  // CMY as the complements of RGB with the common part moved to K.
  static void RGBToCMYK(const TkwRGB& rgb, TkwCMYK& cmyk) noexcept;

 protected:
  // A nested space (alternate, base, underlying): untagged, nullptr beyond the nesting bound.
  [[nodiscard]] static std::unique_ptr<TkwPDColorSpace> MakeNested(TkwPDBaseObject* baseObject,
                                                                   TkwPDMakeBudget& budget);
  // Conversions through another space; without one gray is 0, RGB (0, 0, 0) and CMYK (0, 0, 0, 65536).
  static void GrayThrough(const TkwPDColorSpace* space, const TkwColorComp& color, int& grayColor);
  static void RGBThrough(const TkwPDColorSpace* space, const TkwColorComp& color, TkwRGB& rgbColor);
  static void CMYKThrough(const TkwPDColorSpace* space, const TkwColorComp& color, TkwCMYK& cmykColor);
  // The colour of alt that the tint transform func makes of the first inputs components of color;
  // components the function does not write are 0.
  static TkwColorComp TintToAlt(const TkwPDFunction& func, const TkwPDColorSpace& alt, const TkwColorComp& color,
                                int inputs);
  // The second array element as a dictionary, else nullptr.
  TkwPDDictionary* GetParams() const;

 private:
  AnsiString FTagName;
};

// White and black point of the CIE-based spaces, read from their parameter dictionary.
class TkwPDWhiteBlackPoints {
 public:
  double GetWhiteX() const noexcept { return FWhiteX; }
  double GetWhiteY() const noexcept { return FWhiteY; }
  double GetWhiteZ() const noexcept { return FWhiteZ; }
  double GetBlackX() const noexcept { return FBlackX; }
  double GetBlackY() const noexcept { return FBlackY; }
  double GetBlackZ() const noexcept { return FBlackZ; }

 protected:
  // Without a dictionary every value stays 0; an absent /WhitePoint is (1, 1, 1), an absent /BlackPoint
  // (0, 0, 0); either of any other shape than 3 numbers leaves 0.
  void ReadPoints(TkwPDDictionary* params);

  double FWhiteX = 0;
  double FWhiteY = 0;
  double FWhiteZ = 0;
  double FBlackX = 0;
  double FBlackY = 0;
  double FBlackZ = 0;
};

// Reads exactly count numbers: false unless object is an array of count numbers.
bool PDReadExactNumbers(TkwPDBaseObject* object, int count, double* values);

}  // namespace kw
