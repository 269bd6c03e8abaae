#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// An ICC-based space: N components converted through a device alternate; the profile is never read.
// Without an alternate gray is 0, RGB (0, 0, 0) and CMYK (0, 0, 0, 65536).
class TkwPDICCBasedColorSpace : public TkwPDColorSpace {
 public:
  explicit TkwPDICCBasedColorSpace(TkwPDBaseObject* baseObject);

  void GetDefaultColor(TkwColorComp& color) const override;
  int GetNoOfComps() const override { return FNoOfComps; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csICCBased; }
  void GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                        double maxImgPixel) const override;
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDICCBasedColorSpace>(GetBaseObject());
  }

  TkwPDColorSpace* GetAlt() const noexcept { return FAlt.get(); }
  TkwPDBaseObject* GetICCProfileStream() const noexcept { return FICCProfileStream; }

 private:
  void Build();

  int FNoOfComps = 0;
  std::unique_ptr<TkwPDColorSpace> FAlt;
  std::array<double, 4> FRangeMin{0, 0, 0, 0};
  std::array<double, 4> FRangeMax{1, 1, 1, 1};
  TkwPDBaseObject* FICCProfileStream = nullptr;  // not owned, never read
};

}  // namespace kw
