/*
 * Converts colours of an ICC-based space by handing them to a device space with a suitable number
 * of components. Build runs once from the constructor and takes the component count, the alternate
 * and the component ranges from the dictionary of the profile stream. Each step that fails ends it
 * early and leaves the defaults of the remaining fields in place. The conversions then pass the
 * colour and the alternate, which may be null, to the helpers of the base class.
 */
#include "kwvPDICCBasedColorSpace.h"

#include "kwvPDArray.h"
#include "kwvPDDeviceCMYKColorSpace.h"
#include "kwvPDDeviceGrayColorSpace.h"
#include "kwvPDDeviceRGBColorSpace.h"
#include "kwvPDDictionary.h"
#include "kwvPDStream.h"

namespace kw {

namespace {

// Knows just the three device names. Any other alternate, such as an array, gives nullptr and lets
// Build choose by component count instead.
std::unique_ptr<TkwPDColorSpace> DeviceForName(const TkwPDBaseObject* name) {
  if (name == nullptr) return nullptr;
  if (name->IsName("DeviceRGB")) return std::make_unique<TkwPDDeviceRGBColorSpace>();
  if (name->IsName("DeviceGray")) return std::make_unique<TkwPDDeviceGrayColorSpace>();
  if (name->IsName("DeviceCMYK")) return std::make_unique<TkwPDDeviceCMYKColorSpace>();
  return nullptr;
}

// 1, 3 and 4 components have a device space of that size; other counts, such as 2, have none.
std::unique_ptr<TkwPDColorSpace> DeviceForCount(int count) {
  switch (count) {
    case 1: return std::make_unique<TkwPDDeviceGrayColorSpace>();
    case 3: return std::make_unique<TkwPDDeviceRGBColorSpace>();
    case 4: return std::make_unique<TkwPDDeviceCMYKColorSpace>();
    default: return nullptr;
  }
}

}  // namespace

TkwPDICCBasedColorSpace::TkwPDICCBasedColorSpace(TkwPDBaseObject* baseObject) : TkwPDColorSpace(baseObject) { Build(); }

void TkwPDICCBasedColorSpace::Build() {
  // Element 0 of the array is the name of the space and element 1 the profile stream. The cast
  // gives null for a base object that is not an array.
  const auto* array = dynamic_cast<const TkwPDArray*>(GetBaseObject());
  TkwPDBaseObject* stream = array != nullptr ? array->Get(1) : nullptr;
  if (stream == nullptr || !stream->IsStream()) return;
  FICCProfileStream = stream;
  auto* dict = dynamic_cast<TkwPDDictionary*>(static_cast<TkwPDStream*>(stream)->GetDict());
  if (dict == nullptr) return;
  if (const TkwPDBaseObject* n = dict->LookUp("N"); n != nullptr) {
    // An /N that is not a number ends the build with 0 components and no alternate, whereas a
    // missing /N still lets a named alternate be used.
    if (!n->IsNumber()) return;
    const double count = PDNumberValue(n);
    // A negative count is no count; more than 32 components are not kept.
    FNoOfComps = count > 32.0 ? 32 : count > 0.0 ? static_cast<int>(count) : 0;
  }
  // A named device alternate wins over the count, which serves only as the fallback.
  FAlt = DeviceForName(dict->LookUp("Alternate"));
  if (FAlt == nullptr) FAlt = DeviceForCount(FNoOfComps);
  if (FAlt == nullptr) return;
  // 64 numbers are enough because FNoOfComps is at most 32.
  double range[64];
  if (PDReadExactNumbers(dict->LookUp("Range"), 2 * FNoOfComps, range)) {
    // Ranges are kept for the first four components, the size of FRangeMin and FRangeMax. If the
    // read fails they stay at 0..1.
    for (int i = 0; i < FNoOfComps && i < 4; ++i) {
      FRangeMin[static_cast<std::size_t>(i)] = range[2 * i];
      FRangeMax[static_cast<std::size_t>(i)] = range[2 * i + 1];
    }
  }
}

void TkwPDICCBasedColorSpace::GetDefaultColor(TkwColorComp& color) const {
  for (int i = 0; i < FNoOfComps; ++i) {
    // Components from the fifth on have no stored range, so the range arrays must not be indexed
    // for them.
    if (i >= 4) {
      color.Comps[static_cast<std::size_t>(i)] = 0;
      continue;
    }
    const auto index = static_cast<std::size_t>(i);
    color.Comps[index] = FixedValue(ZeroInRange(FRangeMin[index], FRangeMax[index]));
  }
}

void TkwPDICCBasedColorSpace::GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                                               double maxImgPixel) const {
  // The alternate decides the decode ranges; the /Range values read by Build affect the default
  // colour and not these.
  if (FAlt != nullptr)
    FAlt->GetDefaultRanges(decodeLow, decodeRange, maxImgPixel);
  else
    TkwPDColorSpace::GetDefaultRanges(decodeLow, decodeRange, maxImgPixel);
}

void TkwPDICCBasedColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const {
  GrayThrough(FAlt.get(), color, grayColor);
}

void TkwPDICCBasedColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const {
  RGBThrough(FAlt.get(), color, rgbColor);
}

void TkwPDICCBasedColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const {
  CMYKThrough(FAlt.get(), color, cmykColor);
}

}  // namespace kw
