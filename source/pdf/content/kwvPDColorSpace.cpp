#include "kwvPDColorSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Exceptions.h"
#include "kwvPDArray.h"
#include "kwvPDCalGrayColorSpace.h"
#include "kwvPDCalRGBColorSpace.h"
#include "kwvPDDeviceCMYKColorSpace.h"
#include "kwvPDDeviceGrayColorSpace.h"
#include "kwvPDDeviceNColorSpace.h"
#include "kwvPDDeviceRGBColorSpace.h"
#include "kwvPDDictionary.h"
#include "kwvPDICCBasedColorSpace.h"
#include "kwvPDIndexedColorSpace.h"
#include "kwvPDLabColorSpace.h"
#include "kwvPDPatternColorSpace.h"
#include "kwvPDSeparationColorSpace.h"

namespace kw {

namespace {

enum class TDeviceKind : std::uint8_t { dkNone, dkGray, dkRGB, dkCMYK };

TDeviceKind DeviceKind(const TkwPDBaseObject& name) {
  if (name.IsName("DeviceGray") || name.IsName("G")) return TDeviceKind::dkGray;
  if (name.IsName("DeviceRGB") || name.IsName("RGB")) return TDeviceKind::dkRGB;
  if (name.IsName("DeviceCMYK") || name.IsName("CMYK")) return TDeviceKind::dkCMYK;
  return TDeviceKind::dkNone;
}

std::unique_ptr<TkwPDColorSpace> MakeDevice(TDeviceKind kind) {
  switch (kind) {
    case TDeviceKind::dkGray: return std::make_unique<TkwPDDeviceGrayColorSpace>();
    case TDeviceKind::dkRGB: return std::make_unique<TkwPDDeviceRGBColorSpace>();
    case TDeviceKind::dkCMYK: return std::make_unique<TkwPDDeviceCMYKColorSpace>();
    case TDeviceKind::dkNone: break;
  }
  return nullptr;
}

std::unique_ptr<TkwPDColorSpace> MakeFromArray(TkwPDArray& array, TkwPDMakeBudget& budget) {
  const TkwPDBaseObject* family = array.Get(0);
  if (family == nullptr) return nullptr;
  if (const TDeviceKind kind = DeviceKind(*family); kind != TDeviceKind::dkNone) return MakeDevice(kind);
  if (family->IsName("CalRGB")) return std::make_unique<TkwPDCalRGBColorSpace>(&array);
  if (family->IsName("CalGray")) return std::make_unique<TkwPDCalGrayColorSpace>(&array);
  if (family->IsName("Lab")) return std::make_unique<TkwPDLabColorSpace>(&array);
  if (family->IsName("ICCBased")) return std::make_unique<TkwPDICCBasedColorSpace>(&array);
  if (family->IsName("Indexed") || family->IsName("I"))
    return std::make_unique<TkwPDIndexedColorSpace>(&array, &budget);
  if (family->IsName("Separation")) return std::make_unique<TkwPDSeparationColorSpace>(&array, &budget);
  if (family->IsName("DeviceN")) return std::make_unique<TkwPDDeviceNColorSpace>(&array, &budget);
  if (family->IsName("Pattern")) return std::make_unique<TkwPDPatternColorSpace>(&array, &budget);
  return nullptr;
}

}  // namespace

std::unique_ptr<TkwPDColorSpace> TkwPDColorSpace::MakeColorSpace(TkwPDBaseObject* baseObject,
                                                                 std::string_view tagName) {
  TkwPDMakeBudget budget;
  return MakeColorSpace(baseObject, tagName, budget);
}

std::unique_ptr<TkwPDColorSpace> TkwPDColorSpace::MakeColorSpace(TkwPDBaseObject* baseObject, std::string_view tagName,
                                                                 TkwPDMakeBudget& budget) {
  if (baseObject == nullptr) return nullptr;
  std::unique_ptr<TkwPDColorSpace> space;
  if (baseObject->IsName())
    space = MakeDevice(DeviceKind(*baseObject));
  else if (baseObject->IsArray())
    space = MakeFromArray(*static_cast<TkwPDArray*>(baseObject), budget);
  if (space != nullptr) space->FTagName = tagName;
  return space;
}

// An array may lead back to itself through its nested spaces: the depth bound ends such a cycle.
std::unique_ptr<TkwPDColorSpace> TkwPDColorSpace::MakeNested(TkwPDBaseObject* baseObject, TkwPDMakeBudget& budget) {
  if (budget.SpaceDepth >= TkwPDMakeBudget::kMaxSpaceDepth) return nullptr;
  ++budget.SpaceDepth;
  std::unique_ptr<TkwPDColorSpace> space = MakeColorSpace(baseObject, "", budget);
  --budget.SpaceDepth;
  return space;
}

TkwPDDictionary* TkwPDColorSpace::GetParams() const {
  const auto* array = dynamic_cast<const TkwPDArray*>(GetBaseObject());
  TkwPDBaseObject* params = array != nullptr ? array->Get(1) : nullptr;
  return params != nullptr && params->IsDict() ? static_cast<TkwPDDictionary*>(params) : nullptr;
}

void TkwPDColorSpace::GrayThrough(const TkwPDColorSpace* space, const TkwColorComp& color, int& grayColor) {
  if (space != nullptr)
    space->GetGray(color, grayColor);
  else
    grayColor = 0;
}

void TkwPDColorSpace::RGBThrough(const TkwPDColorSpace* space, const TkwColorComp& color, TkwRGB& rgbColor) {
  if (space != nullptr)
    space->GetRGB(color, rgbColor);
  else
    rgbColor = {0, 0, 0};
}

void TkwPDColorSpace::CMYKThrough(const TkwPDColorSpace* space, const TkwColorComp& color, TkwCMYK& cmykColor) {
  if (space != nullptr)
    space->GetCMYK(color, cmykColor);
  else
    cmykColor = {0, 0, 0, 65536};
}

TkwColorComp TkwPDColorSpace::TintToAlt(const TkwPDFunction& func, const TkwPDColorSpace& alt,
                                        const TkwColorComp& color, int inputs) {
  TkwDoubleArray input{};
  for (int i = 0; i < inputs && i < 32; ++i)
    input[static_cast<std::size_t>(i)] = RealValue(color.Comps[static_cast<std::size_t>(i)]);
  TkwDoubleArray output{};
  func.Transform(input, output);
  TkwColorComp altColor;
  const int count = alt.GetNoOfComps();
  for (int i = 0; i < count && i < 32; ++i)
    altColor.Comps[static_cast<std::size_t>(i)] = FixedValue(output[static_cast<std::size_t>(i)]);
  return altColor;
}

int TkwPDColorSpace::GetNoOfComps() const { throw EAbstractError(); }
TkwColorSpaceMode TkwPDColorSpace::GetMode() const { throw EAbstractError(); }
void TkwPDColorSpace::GetGray(const TkwColorComp& color, int& grayColor) const { throw EAbstractError(); }
void TkwPDColorSpace::GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const { throw EAbstractError(); }
void TkwPDColorSpace::GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const { throw EAbstractError(); }
std::unique_ptr<TkwPDColorSpace> TkwPDColorSpace::Copy() const { throw EAbstractError(); }

void TkwPDColorSpace::GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                                       double maxImgPixel) const {
  const int count = GetNoOfComps();
  for (int i = 0; i < count && i < 32; ++i) {
    decodeLow[static_cast<std::size_t>(i)] = 0.0;
    decodeRange[static_cast<std::size_t>(i)] = 1.0;
  }
}

int TkwPDColorSpace::FixedValue(double x) noexcept {
  const double scaled = x * 65536.0;
  if (!(scaled == scaled)) return 0;
  if (scaled <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (scaled >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(scaled);
}

int TkwPDColorSpace::RoundClamp(double x) noexcept {
  if (!(x > 0.0)) return 0;
  if (x >= 65536.0) return 65536;
  return static_cast<int>(std::nearbyint(x));
}

double TkwPDColorSpace::EncodeSRGB(double linear) noexcept {
  if (!(linear > 0.0)) return 0.0;
  if (linear >= 1.0) return 1.0;
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

void TkwPDColorSpace::RGBToCMYK(const TkwRGB& rgb, TkwCMYK& cmyk) noexcept {
  const int c = Clamp(65536 - std::int64_t{rgb.R});
  const int m = Clamp(65536 - std::int64_t{rgb.G});
  const int y = Clamp(65536 - std::int64_t{rgb.B});
  const int k = std::min({c, m, y});
  cmyk = {c - k, m - k, y - k, k};
}

bool PDReadExactNumbers(TkwPDBaseObject* object, int count, double* values) {
  return object != nullptr && object->IsArray() && static_cast<TkwPDArray*>(object)->GetLength() == count &&
         PDReadNumbers(object, count, values);
}

void TkwPDWhiteBlackPoints::ReadPoints(TkwPDDictionary* params) {
  if (params == nullptr) return;
  double values[3];
  TkwPDBaseObject* white = params->LookUp("WhitePoint");
  if (white == nullptr) {
    FWhiteX = FWhiteY = FWhiteZ = 1.0;
  } else if (PDReadExactNumbers(white, 3, values)) {
    FWhiteX = values[0];
    FWhiteY = values[1];
    FWhiteZ = values[2];
  }
  if (PDReadExactNumbers(params->LookUp("BlackPoint"), 3, values)) {
    FBlackX = values[0];
    FBlackY = values[1];
    FBlackZ = values[2];
  }
}

}  // namespace kw
