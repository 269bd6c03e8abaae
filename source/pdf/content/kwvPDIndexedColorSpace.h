#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// An indexed space: one component, an index into a table of colours of a base space. The table always
// holds n × (hival + 1) bytes; entries the lookup data does not supply are 0. Without a base gray is 0,
// RGB (0, 0, 0) and CMYK (0, 0, 0, 65536).
class TkwPDIndexedColorSpace : public TkwPDColorSpace {
 public:
  explicit TkwPDIndexedColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget = nullptr);

  void GetDefaultColor(TkwColorComp& color) const override { color.Comps[0] = 0; }
  int GetNoOfComps() const override { return 1; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csIndexed; }
  // Low 0 and range maxImgPixel: image samples stay raw indices.
  void GetDefaultRanges(TkwImageDecodeArray& decodeLow, TkwImageDecodeArray& decodeRange,
                        double maxImgPixel) const override;
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDIndexedColorSpace>(GetBaseObject());
  }

  TkwPDColorSpace* GetBase() const noexcept { return FBase.get(); }
  int GetIndexHigh() const noexcept { return FIndexHigh; }
  const AnsiString& GetLookup() const noexcept { return FLookup; }
  void GetIndexArray(AnsiString& indexArray) const { indexArray = FIndexArray; }
  // baseColor with its first n components replaced by the table entry the index in color selects.
  TkwColorComp MapColorToBase(const TkwColorComp& color, TkwColorComp baseColor) const;

 private:
  void Build(TkwPDMakeBudget& budget);
  void ReadLookup(TkwPDBaseObject* lookup);

  std::unique_ptr<TkwPDColorSpace> FBase;
  int FIndexHigh = 0;
  AnsiString FLookup;
  AnsiString FIndexArray;
};

}  // namespace kw
