#pragma once

#include <array>

#include "kwvPDColorSpace.h"

namespace kw {

// A DeviceN space: up to 32 colorants converted through a tint transform into an alternate space. Owns
// both; a space whose transform cannot be made keeps no alternate.
class TkwPDDeviceNColorSpace : public TkwPDColorSpace {
 public:
  explicit TkwPDDeviceNColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget = nullptr);
  ~TkwPDDeviceNColorSpace() override;

  // Every component 1.0.
  void GetDefaultColor(TkwColorComp& color) const override;
  int GetNoOfComps() const override { return FNoOfComps; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csDeviceN; }
  // Without an alternate the results are left as they were.
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDDeviceNColorSpace>(GetBaseObject());
  }

  TkwPDColorSpace* GetAlt() const noexcept { return FAlt.get(); }
  // Empty outside 0..n-1.
  AnsiString GetColorantName(int index) const {
    return index >= 0 && index < FNoOfComps ? FNames[static_cast<std::size_t>(index)] : AnsiString();
  }
  bool IsNonMarking() const noexcept { return FIsNonMarking; }

 private:
  void Build(TkwPDMakeBudget& budget);

  int FNoOfComps = 0;
  std::array<AnsiString, 32> FNames;
  std::unique_ptr<TkwPDColorSpace> FAlt;
  std::unique_ptr<TkwPDFunction> FFunc;
  bool FIsNonMarking = false;
};

}  // namespace kw
