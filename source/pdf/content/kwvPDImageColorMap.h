#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kwvObject.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDColorSpace;

// A 16.16 component as 0..255, rounded.
constexpr int ColorCompToByte(int v) noexcept {
  return static_cast<int>((static_cast<std::int64_t>(v) * 255 + 0x8000) >> 16);
}

// Turns an image's sample values (one byte per value, as TkwPDImageStream gives them) into colours: per
// component a table of the 16.16 component of every sample value, made once from the depth, the decode
// array and the colour space. Indexed and Separation spaces get tables of their base or alternate space,
// so a pixel costs one look-up per component. Depths 1, 2, 4 and 8 are kept; 16 is read as 8 (the sample
// stream hands out high bytes); any other depth, or a decode array that does not fit the space, leaves
// the map not OK and without tables. Images with one sample per pixel have every sample value converted
// once, at creation. The spaces are not owned and must outlive the map. Raises nothing.
class TkwPDImageColorMap : public TkwObject {
 public:
  TkwPDImageColorMap(int bits, TkwPDBaseObject* decodeArray, const TkwPDColorSpace* colorSpace);

  // Pixel conversions of the pixel whose first value is x[currentIndex]; zeros when the map is not OK.
  void GetGray(std::span<const std::uint8_t> x, int currentIndex, int& gray) const;
  void GetRGB(std::span<const std::uint8_t> x, int currentIndex, TkwRGB& rgb) const;
  void GetCMYK(std::span<const std::uint8_t> x, int currentIndex, TkwCMYK& cmyk) const;

  double GetDecodeLow(int i) const noexcept;
  double GetDecodeHigh(int i) const noexcept;
  int GetNumberOfBits() const noexcept { return FBits; }
  int GetNumberOfPixelComps() const noexcept { return FNComps; }
  const TkwPDColorSpace* GetColorSpace() const noexcept { return FColorSpace; }
  bool IsOk() const noexcept { return FOk; }
  // Whether the three components pass through to red, green and blue each on its own (RGB, or an ICC space
  // drawn as RGB), so that a pixel's colour is three look-ups of its component values.
  bool IsDirectRGB() const noexcept { return FDirectRGB; }

 private:
  // The components of the pixel in the space that converts it (the second space when there is one).
  TkwColorComp Components(std::span<const std::uint8_t> x, int currentIndex) const;
  void BuildTables();
  void BuildPixelCache();
  // The value at x[currentIndex + offset] within the tables; 0 outside x.
  std::size_t SampleAt(std::span<const std::uint8_t> x, int currentIndex, int offset) const noexcept;
  void ConvertGray(std::span<const std::uint8_t> x, int currentIndex, int& gray) const;
  void ConvertRGB(std::span<const std::uint8_t> x, int currentIndex, TkwRGB& rgb) const;
  void ConvertCMYK(std::span<const std::uint8_t> x, int currentIndex, TkwCMYK& cmyk) const;
  // The space whose components the tables hold.
  const TkwPDColorSpace* Converter() const noexcept { return FColorSpace2 != nullptr ? FColorSpace2 : FColorSpace; }

  int FBits = 1;
  const TkwPDColorSpace* FColorSpace;
  const TkwPDColorSpace* FColorSpace2 = nullptr;
  std::array<std::vector<int>, 32> FLookUp;
  int FNComps = 0;
  int FNComps2 = 0;
  TkwImageDecodeArray FDecodeLow{};
  TkwImageDecodeArray FDecodeRange{};
  bool FOk = false;
  bool FDirectRGB = false;
  std::vector<int> FGrayBySample;
  std::vector<TkwRGB> FRGBBySample;
  std::vector<TkwCMYK> FCMYKBySample;
};

}  // namespace kw
