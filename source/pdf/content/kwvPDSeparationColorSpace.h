#pragma once

#include "kwvPDColorSpace.h"

namespace kw {

// A Separation space: one tint converted through a tint transform into an alternate space. Owns the
// alternate and the tint transform; either may be missing (a type 4 transform always is).
class TkwPDSeparationColorSpace : public TkwPDColorSpace {
 public:
  explicit TkwPDSeparationColorSpace(TkwPDBaseObject* baseObject, TkwPDMakeBudget* budget = nullptr);
  ~TkwPDSeparationColorSpace() override;

  void GetDefaultColor(TkwColorComp& color) const override;
  int GetNoOfComps() const override { return 1; }
  TkwColorSpaceMode GetMode() const override { return TkwColorSpaceMode::csSeparation; }
  // Without an alternate gray and CMYK are left as they were and RGB is (0, 0, 0).
  void GetGray(const TkwColorComp& color, int& grayColor) const override;
  void GetRGB(const TkwColorComp& color, TkwRGB& rgbColor) const override;
  void GetCMYK(const TkwColorComp& color, TkwCMYK& cmykColor) const override;
  [[nodiscard]] std::unique_ptr<TkwPDColorSpace> Copy() const override {
    return std::make_unique<TkwPDSeparationColorSpace>(GetBaseObject());
  }

  TkwPDColorSpace* GetAlt() const noexcept { return FAlt.get(); }
  TkwPDFunction* GetFunction() const noexcept { return FFunc.get(); }
  const AnsiString& GetColorantName() const noexcept { return FName; }
  bool IsNonMarking() const noexcept { return FIsNonMarking; }

 private:
  void Build(TkwPDMakeBudget& budget);
  // The alternate colour of a tint; without a tint transform every component is 0.
  TkwColorComp AltColor(const TkwColorComp& color) const;

  AnsiString FName;
  std::unique_ptr<TkwPDColorSpace> FAlt;
  std::unique_ptr<TkwPDFunction> FFunc;
  bool FIsNonMarking = false;
};

}  // namespace kw
