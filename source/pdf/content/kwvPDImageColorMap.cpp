/*
 * Turns sample values of an image into gray, RGB or CMYK through tables made in the constructor.
 * BuildTables maps each sample value to components, already in the base or alternate space for
 * Indexed and Separation images. BuildPixelCache then runs those tables through the colour space
 * once per sample value when one sample makes a pixel. The Get methods try that cache first, then
 * the direct RGB path, then a full conversion. Nothing changes after construction, so the tables
 * fit the decode array and space given then.
 */
#include "kwvPDImageColorMap.h"

#include <algorithm>

#include "kwvPDArray.h"
#include "kwvPDColorSpace.h"
#include "kwvPDFunction.h"
#include "kwvPDICCBasedColorSpace.h"
#include "kwvPDIndexedColorSpace.h"
#include "kwvPDSeparationColorSpace.h"

namespace kw {

TkwPDImageColorMap::TkwPDImageColorMap(int bits, TkwPDBaseObject* decodeArray, const TkwPDColorSpace* colorSpace)
    : FColorSpace(colorSpace) {
  FBits = bits == -1 ? 1 : bits == 16 ? 8 : bits;
  // Returning here leaves FOk false and all tables empty, which the Get methods answer with zero
  // colours.
  if (FBits != 1 && FBits != 2 && FBits != 4 && FBits != 8) return;
  // The largest sample value, such as 15 for 4 bits; decoding divides by it so that the top sample
  // reaches the upper end of the range.
  const double max = static_cast<double>((1 << FBits) - 1);
  const int spaceComps = colorSpace != nullptr ? std::clamp(colorSpace->GetNoOfComps(), 0, 32) : 1;
  if (decodeArray == nullptr) {
    FNComps = spaceComps;
    if (colorSpace != nullptr) {
      colorSpace->GetDefaultRanges(FDecodeLow, FDecodeRange, max);
    } else {
      FDecodeLow[0] = 0.0;
      FDecodeRange[0] = 1.0;
    }
  } else {
    if (!decodeArray->IsArray()) return;
    const auto* decode = static_cast<const TkwPDArray*>(decodeArray);
    FNComps = decode->GetLength() / 2;
    // The decode array must have one pair for each component of the space, so an RGB image needs 6
    // numbers.
    if (FNComps != spaceComps) return;
    for (int i = 0; i < FNComps; ++i) {
      // Stored as a start and a signed width, so inverted arrays need no special case: [1 0] gives
      // low 1 and width -1, and a 1-bit sample 0 becomes 1 while sample 1 becomes 0.
      const double low = PDNumberValue(decode->Get(2 * i));
      FDecodeLow[static_cast<std::size_t>(i)] = low;
      FDecodeRange[static_cast<std::size_t>(i)] = PDNumberValue(decode->Get(2 * i + 1)) - low;
    }
  }
  FOk = true;
  // The order matters: BuildTables sets FLookUp, FColorSpace2 and FNComps2, which BuildPixelCache
  // reads through Components, and FDirectRGB below depends on FColorSpace2 too.
  BuildTables();
  BuildPixelCache();
  // An ICC space is drawn as its alternate: one whose alternate is RGB passes its components on as they are.
  const TkwPDColorSpace* drawn = FColorSpace;
  // The alternate may be null, hence the second null test below.
  if (drawn != nullptr && drawn->GetMode() == TkwColorSpaceMode::csICCBased)
    drawn = static_cast<const TkwPDICCBasedColorSpace*>(drawn)->GetAlt();
  // Indexed and Separation images are excluded because their tables are all indexed by the same
  // single sample. Three components guarantee that tables 0 to 2 exist.
  FDirectRGB = FColorSpace2 == nullptr && drawn != nullptr && drawn->GetMode() == TkwColorSpaceMode::csDeviceRGB &&
               FNComps == 3;
}

void TkwPDImageColorMap::BuildTables() {
  const int count = 1 << FBits;
  const double max = static_cast<double>(count - 1);
  // Gives component c a zeroed table with one entry per sample value and returns it for filling.
  const auto table = [&](int c) -> std::vector<int>& {
    auto& t = FLookUp[static_cast<std::size_t>(c)];
    t.assign(static_cast<std::size_t>(count), 0);
    return t;
  };
  const TkwColorSpaceMode mode = FColorSpace != nullptr ? FColorSpace->GetMode() : TkwColorSpaceMode::csDeviceGray;
  if (FColorSpace != nullptr && mode == TkwColorSpaceMode::csIndexed) {
    const auto& indexed = static_cast<const TkwPDIndexedColorSpace&>(*FColorSpace);
    FColorSpace2 = indexed.GetBase();
    // Without a base space no table is made, and Converter keeps answering the space itself.
    if (FColorSpace2 == nullptr) return;
    FNComps2 = std::clamp(FColorSpace2->GetNoOfComps(), 0, 32);
    const int hival = std::max(indexed.GetIndexHigh(), 0);
    const AnsiString& lookup = indexed.GetLookup();
    TkwImageDecodeArray low2{};
    TkwImageDecodeArray range2{};
    // Palette bytes run from 0 to 255, so the base space is asked for its ranges with 255 as the
    // largest value.
    FColorSpace2->GetDefaultRanges(low2, range2, 255.0);
    for (int c = 0; c < FNComps2; ++c) {
      auto& t = table(c);
      for (int s = 0; s < count; ++s) {
        // Decodes the sample to a palette index, rounds it and limits it to the palette. With 4
        // bits, low 0 and width 15, sample 5 gives 5.5 and so index 5; if hival is 3 it becomes 3.
        const int idx = std::clamp(static_cast<int>(s * FDecodeRange[0] / max + FDecodeLow[0] + 0.5), 0, hival);
        // The palette stores whole entries one after another: with 3 components, index 2 and
        // component 1 are at byte 2 * 3 + 1 = 7.
        const std::size_t at = static_cast<std::size_t>(FNComps2) * static_cast<std::size_t>(idx) + c;
        // The table is zero-filled to its full size; the bound only guards against a shorter one.
        const int byte = at < lookup.size() ? static_cast<std::uint8_t>(lookup[at]) : 0;
        // The byte is scaled to 0..1 and then stretched over the range of the base component,
        // before conversion to fixed point.
        t[static_cast<std::size_t>(s)] = TkwPDColorSpace::FixedValue(byte / 255.0 * range2[c] + low2[c]);
      }
    }
  } else if (FColorSpace != nullptr && mode == TkwColorSpaceMode::csSeparation) {
    const auto& separation = static_cast<const TkwPDSeparationColorSpace&>(*FColorSpace);
    FColorSpace2 = separation.GetAlt();
    if (FColorSpace2 == nullptr) return;
    FNComps2 = std::clamp(FColorSpace2->GetNoOfComps(), 0, 32);
    const TkwPDFunction* func = separation.GetFunction();
    // All tables are allocated first, because the loop below fills one sample across every
    // component rather than one component at a time.
    for (int c = 0; c < FNComps2; ++c) table(c);
    for (int s = 0; s < count; ++s) {
      TkwDoubleArray input{};
      TkwDoubleArray output{};  // outputs the function does not write stay 0
      // The decoded tint is the function's first input. Running the function here means at most
      // 256 evaluations, however many pixels the image has.
      input[0] = s * FDecodeRange[0] / max + FDecodeLow[0];
      if (func != nullptr) func->Transform(input, output);
      for (int c = 0; c < FNComps2; ++c)
        FLookUp[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] = TkwPDColorSpace::FixedValue(output[c]);
    }
  } else {
    // Each component is decoded with its own pair. A 2-bit gray sample 1 with low 0 and width 1
    // gives 1/3, about 21845 in 16.16.
    for (int c = 0; c < FNComps; ++c) {
      auto& t = table(c);
      for (int s = 0; s < count; ++s)
        t[static_cast<std::size_t>(s)] = TkwPDColorSpace::FixedValue(s * FDecodeRange[c] / max + FDecodeLow[c]);
    }
  }
}

TkwColorComp TkwPDImageColorMap::Components(std::span<const std::uint8_t> x, int currentIndex) const {
  TkwColorComp color;
  if (FColorSpace2 != nullptr) {
    // One sample selects the same entry in every table, since the tables already hold the
    // components of the second space.
    const std::size_t s = SampleAt(x, currentIndex, 0);
    for (int c = 0; c < FNComps2; ++c) color.Comps[c] = FLookUp[c][s];
  } else {
    // Here each component has its own sample, at consecutive positions. A component without a
    // table keeps the value it has in a new TkwColorComp.
    for (int c = 0; c < FNComps && c < 32; ++c)
      if (!FLookUp[c].empty()) color.Comps[c] = FLookUp[c][SampleAt(x, currentIndex, c)];
  }
  return color;
}

// Images with one sample per pixel convert each sample value once.
void TkwPDImageColorMap::BuildPixelCache() {
  // Pixels of several samples have too many combinations to store: three 8-bit samples would need
  // 16777216 entries.
  if (FColorSpace2 == nullptr && FNComps != 1) return;
  const int count = 1 << FBits;
  FGrayBySample.resize(static_cast<std::size_t>(count));
  FRGBBySample.resize(static_cast<std::size_t>(count));
  FCMYKBySample.resize(static_cast<std::size_t>(count));
  for (int s = 0; s < count; ++s) {
    // A one-byte image stands in for the pixel, so cached colours come from the same code as
    // uncached ones.
    const std::uint8_t sample[1] = {static_cast<std::uint8_t>(s)};
    const auto at = static_cast<std::size_t>(s);
    ConvertGray(sample, 0, FGrayBySample[at]);
    ConvertRGB(sample, 0, FRGBBySample[at]);
    ConvertCMYK(sample, 0, FCMYKBySample[at]);
  }
}

std::size_t TkwPDImageColorMap::SampleAt(std::span<const std::uint8_t> x, int currentIndex, int offset) const noexcept {
  // Added in 64 bits, so that a large index plus the offset cannot overflow before the bounds
  // test.
  const std::int64_t at = static_cast<std::int64_t>(currentIndex) + offset;
  if (at < 0 || at >= static_cast<std::int64_t>(x.size())) return 0;
  // Limits the value to the last table entry: at 4 bits a byte of 200 reads entry 15. Without
  // this, values wider than the depth would index past the table.
  return std::min<std::size_t>(x[static_cast<std::size_t>(at)], static_cast<std::size_t>((1 << FBits) - 1));
}

void TkwPDImageColorMap::ConvertGray(std::span<const std::uint8_t> x, int currentIndex, int& gray) const {
  gray = 0;
  const TkwColorComp color = Components(x, currentIndex);
  // With no colour space the single decoded component is itself the gray value.
  if (const TkwPDColorSpace* space = Converter())
    space->GetGray(color, gray);
  else
    gray = color.Comps[0];
}

void TkwPDImageColorMap::ConvertRGB(std::span<const std::uint8_t> x, int currentIndex, TkwRGB& rgb) const {
  // Cleared first, so an image without a colour space gives the default colour; gray alone has a
  // meaning there.
  rgb = TkwRGB{};
  if (const TkwPDColorSpace* space = Converter()) space->GetRGB(Components(x, currentIndex), rgb);
}

void TkwPDImageColorMap::ConvertCMYK(std::span<const std::uint8_t> x, int currentIndex, TkwCMYK& cmyk) const {
  cmyk = TkwCMYK{};
  if (const TkwPDColorSpace* space = Converter()) space->GetCMYK(Components(x, currentIndex), cmyk);
}

void TkwPDImageColorMap::GetGray(std::span<const std::uint8_t> x, int currentIndex, int& gray) const {
  // The cache is filled only for a map that is OK, so a filled one needs no look at FOk. An empty
  // one means several samples per pixel or a map that is not OK.
  if (!FGrayBySample.empty())
    gray = FGrayBySample[SampleAt(x, currentIndex, 0)];
  else if (FOk)
    ConvertGray(x, currentIndex, gray);
  else
    gray = 0;
}

void TkwPDImageColorMap::GetRGB(std::span<const std::uint8_t> x, int currentIndex, TkwRGB& rgb) const {
  if (!FRGBBySample.empty()) {
    // One sample makes the pixel, so currentIndex is the position of that sample and no offset is
    // added.
    rgb = FRGBBySample[SampleAt(x, currentIndex, 0)];
  } else if (FDirectRGB) {
    // What the RGB space makes of the three components.
    rgb = {TkwPDColorSpace::Clamp(FLookUp[0][SampleAt(x, currentIndex, 0)]),
           TkwPDColorSpace::Clamp(FLookUp[1][SampleAt(x, currentIndex, 1)]),
           TkwPDColorSpace::Clamp(FLookUp[2][SampleAt(x, currentIndex, 2)])};
  } else if (FOk) {
    // Spaces other than RGB need all components together, so they are gathered and converted for
    // each pixel.
    ConvertRGB(x, currentIndex, rgb);
  } else {
    rgb = TkwRGB{};
  }
}

void TkwPDImageColorMap::GetCMYK(std::span<const std::uint8_t> x, int currentIndex, TkwCMYK& cmyk) const {
  if (!FCMYKBySample.empty())
    cmyk = FCMYKBySample[SampleAt(x, currentIndex, 0)];
  else if (FOk)
    ConvertCMYK(x, currentIndex, cmyk);
  else
    cmyk = TkwCMYK{};
}

double TkwPDImageColorMap::GetDecodeLow(int i) const noexcept {
  // The bound is the size of the array and not the component count.
  return i >= 0 && i < static_cast<int>(FDecodeLow.size()) ? FDecodeLow[static_cast<std::size_t>(i)] : 0.0;
}

double TkwPDImageColorMap::GetDecodeHigh(int i) const noexcept {
  // The upper end is rebuilt from start and width: a decode pair [1 0] gives 1 + -1 = 0.
  return i >= 0 && i < static_cast<int>(FDecodeLow.size())
             ? FDecodeLow[static_cast<std::size_t>(i)] + FDecodeRange[static_cast<std::size_t>(i)]
             : 0.0;
}

}  // namespace kw
