#pragma once

// The base of every export engine. This part holds what the engine's settings and items ask of it: the
// measurement unit with its native conversion factor, and which image output formats it accepts.

#include "kwvClasses.h"
#include "kwvConvConsts.h"
#include "kwvCustomWriterSettings.h"

namespace kw::writer {

// A page recorder that writers derive from. Not thread-safe; the owner is not owned.
class TkwCustomDocumentEngine : public TkwBaseComponent {
 public:
  explicit TkwCustomDocumentEngine(TObject* owner = nullptr);
  ~TkwCustomDocumentEngine() override = default;

  TkwUnitType GetMeasurementUnit() const noexcept { return FMeasurementUnit; }
  // Sets the native conversion factor to the engine pixels per unit.
  void SetMeasurementUnit(TkwUnitType value);
  // Engine pixels per measurement unit.
  double GetNativeConversionFactor() const noexcept { return FNativeConversionFactor; }

  // Whether the writer can output images in this format; the base accepts every format.
  virtual bool IsImageFormatSupported(TkwOutputImageFormat format) { return true; }

 private:
  TkwUnitType FMeasurementUnit = TkwUnitType::muPixels;
  double FNativeConversionFactor = 1.0;
};

}  // namespace kw::writer
