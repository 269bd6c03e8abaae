/*
 * Maps a palette index to a colour of a base space and lets that space do the conversion. Build
 * makes the base, checks the highest index and sizes the palette, then ReadLookup fills it from a
 * stream or a string. MapColorToBase relies on the palette having its full size, which holds
 * whenever FBase is set. The gray, RGB and CMYK methods all go through it before calling the base
 * class helpers.
 */
#include "kwvPDIndexedColorSpace.h"

#include "kwvPDArray.h"
#include "kwvPDInteger.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDUtils.h"

namespace kw {

TkwPDIndexedColorSpace::TkwPDIndexedColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget)
    : TkwPDColorSpace(baseObject) {
  // Used when the caller has no budget; it lasts for this build only. A given budget is shared
  // with the spaces being made around this one.
  TkwPDMakeBudget own;
  Build(budget != nullptr ? *budget : own);
}

void TkwPDIndexedColorSpace::Build(TkwPDMakeBudget& budget) {
  const auto* array = dynamic_cast<const TkwPDArray*>(GetBaseObject());
  // The array is the name, the base space, the highest index and the lookup data, and must have
  // exactly these four elements.
  if (array == nullptr || array->GetLength() != 4) return;
  std::unique_ptr<TkwPDColorSpace> base = MakeNested(array->Get(1), budget);
  const TkwPDBaseObject* hival = array->Get(2);
  if (base == nullptr || hival == nullptr || !hival->IsInteger()) return;
  const int high = static_cast<const TkwPDInteger*>(hival)->GetValue();
  // Limits the palette to 256 entries.
  if (high < 0 || high > 255) return;
  // The fields are set only after all checks have passed, so a rejected array leaves no base
  // behind.
  FBase = std::move(base);
  FIndexHigh = high;
  // Zero-filled to full size before reading, so missing data gives zero bytes instead of a short
  // table. An RGB base with highest index 3 takes 3 * 4 = 12 bytes.
  FLookup.assign(static_cast<std::size_t>(FBase->GetNoOfComps()) * static_cast<std::size_t>(high + 1), '\0');
  ReadLookup(array->Get(3));
}

void TkwPDIndexedColorSpace::ReadLookup(TkwPDBaseObject* lookup) {
  if (lookup == nullptr || FLookup.empty()) return;
  const std::size_t size = FLookup.size();
  if (lookup->IsStream()) {
    auto& stream = *static_cast<TkwPDStream*>(lookup);
    stream.Reset();
    for (std::size_t i = 0; i < size; ++i) {
      const int c = stream.GetChar();
      // A short stream keeps the bytes read so far and zeros for the rest; a short string, below,
      // leaves the whole palette zero.
      if (c < 0) break;
      FLookup[i] = static_cast<char>(c);
    }
    stream.Close();
    return;
  }
  if (!lookup->IsString()) return;
  const auto* text = static_cast<const TkwPDString*>(lookup);
  FIndexArray = text->GetValue();
  if (text->IsHexString()) {
    // Hex text has two digits per byte, so a palette of 12 bytes needs at least 24 digits. Extra
    // digits are ignored.
    if (FIndexArray.size() / 2 < size) return;
    for (std::size_t i = 0; i < size; ++i) {
      std::uint8_t value = 0;
      HexPairToByte(std::string_view(FIndexArray).substr(2 * i, 2), value);
      FLookup[i] = static_cast<char>(value);
    }
  } else if (FIndexArray.size() >= size) {
    FLookup.assign(FIndexArray, 0, size);
  }
}

// The range runs to the largest sample value, so a sample decodes to itself and is used directly
// as the index.
void TkwPDIndexedColorSpace::GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                                              double maxImgPixel) const {
  decodeLow[0] = 0.0;
  decodeRange[0] = maxImgPixel;
}

TkwColorComp TkwPDIndexedColorSpace::MapColorToBase(const TkwColorComp& color, TkwColorComp baseColor) const {
  if (FBase == nullptr) return baseColor;
  // Adding one half makes the cut to int round to the nearest index: 1.6 becomes 2.1 and then 2.
  // Values outside the palette go to its first or last entry, which keeps the read below in
  // bounds.
  const double position = RealValue(color.Comps[0]) + 0.5;
  const int index = position < 0.0 ? 0 : position > FIndexHigh ? FIndexHigh : static_cast<int>(position);
  TkwImageDecodeArray low{};
  TkwImageDecodeArray range{};
  FBase->GetDefaultRanges(low, range, FIndexHigh);
  const int n = FBase->GetNoOfComps();
  for (int c = 0; c < n; ++c) {
    // The cast to unsigned is needed where char is signed, as a byte of 255 would otherwise count
    // as -1.
    const auto entry = static_cast<std::uint8_t>(FLookup[static_cast<std::size_t>(index * n + c)]);
    const auto k = static_cast<std::size_t>(c);
    // Spreads the byte over the range of its component: 0 gives low, 255 gives low plus range.
    baseColor.Comps[k] = FixedValue(low[k] + entry / 255.0 * range[k]);
  }
  return baseColor;
}

void TkwPDIndexedColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  GrayThrough(FBase.get(), MapColorToBase(color, {}), grayColor);
}

void TkwPDIndexedColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  RGBThrough(FBase.get(), MapColorToBase(color, {}), rgbColor);
}

void TkwPDIndexedColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  CMYKThrough(FBase.get(), MapColorToBase(color, {}), cmykColor);
}

}  // namespace kw
