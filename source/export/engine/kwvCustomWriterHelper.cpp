#include "kwvCustomWriterHelper.h"

#include "kwvConvUtils.h"

namespace kw::writer {

TkwCustomDocumentEngine::TkwCustomDocumentEngine(TObject* owner) : TkwBaseComponent(owner) {
  SetMeasurementUnit(TkwUnitType::muInches);
}

void TkwCustomDocumentEngine::SetMeasurementUnit(TkwUnitType value) {
  FMeasurementUnit = value;
  FNativeConversionFactor = UnitToPixelFactor(value);
}

}  // namespace kw::writer
