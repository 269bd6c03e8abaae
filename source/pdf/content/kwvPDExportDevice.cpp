/*
 * Supplies the default behaviour of an output device: coordinate conversion through a stored
 * matrix pair, a full state refresh that fans out to the single update calls, and bodies that do
 * nothing for the rest. The refresh goes through virtual calls, so a subclass that overrides one
 * update receives it there too. SetDefaultCTM comes before the conversions if they are to use the
 * page's matrix.
 */
#include "kwvPDExportDevice.h"

#include "kwvPDState.h"

namespace kw {

TkwPDExportDevice::~TkwPDExportDevice() = default;

void TkwPDExportDevice::SetDefaultCTM(const TkwPDMatrix& matrix) {
  // A singular matrix (a resolution of 0) has the identity as inverse rather than a division by zero.
  FDefaultCTM = matrix.Copy();
  // Both matrices are replaced together, so the two conversions always work from the same setting.
  // The inverse is computed once here and not at each conversion.
  FDefaultInverseCTM = std::make_unique<TkwPDMatrix>(matrix.GetInverse());
}

bool TkwPDExportDevice::CheckPageSlice(TkwObject* page, double hDPI, double vDPI, int rotate, bool useMediaBox,
                                       bool crop, double sliceX, double sliceY, double sliceW, double sliceH) {
  // Accepts every page; none of the slice arguments is looked at.
  return true;
}

void TkwPDExportDevice::ConvertDevToUser(double dx, double dy, double& ux, double& uy) {
  // Stands in until SetDefaultCTM has been called, so an early conversion returns the coordinates
  // unchanged instead of dereferencing a null pointer.
  const TkwPDMatrix identity;
  (FDefaultInverseCTM != nullptr ? *FDefaultInverseCTM : identity).Transform(dx, dy, ux, uy);
}

// The default matrix is used here, not the CTM of the graphics state, so changes made by the
// content stream have no effect on the result.
void TkwPDExportDevice::ConvertUserToDev(double ux, double uy, double& dx, double& dy) {
  const TkwPDMatrix identity;
  (FDefaultCTM != nullptr ? *FDefaultCTM : identity).Transform(ux, uy, dx, dy);
  // With the half added, cutting off the fraction of a non-negative result gives the nearest whole
  // unit: 10.2 becomes 10.7 and cuts to 10, 10.7 becomes 11.2 and cuts to 11. ConvertDevToUser
  // does not take the half off again, so a round trip is shifted by half a device unit.
  dx += 0.5;
  dy += 0.5;
}

// Passes the same state to each call and changes nothing itself. An update added to the class
// reaches devices through this refresh only if it is listed here too.
void TkwPDExportDevice::UpdateAll(TkwPDState& state) {
  UpdateLineDash(state);
  UpdateFlatness(state);
  UpdateLineJoin(state);
  UpdateLineCap(state);
  UpdateMiterLimit(state);
  UpdateLineWidth(state);
  UpdateStrokeAdjust(state);
  // Each colour space is announced before its colour, so a device that interprets components by
  // the current space already has the new one when the colour arrives.
  UpdateFillColorSpace(state);
  UpdateFillColor(state);
  UpdateStrokeColorSpace(state);
  UpdateStrokeColor(state);
  UpdateBlendMode(state);
  UpdateFillOpacity(state);
  UpdateStrokeOpacity(state);
  UpdateFillOverPrint(state);
  UpdateStrokeOverPrint(state);
  UpdateTransfer(state);
}

bool TkwPDExportDevice::BeginType3Char(TkwPDState& state, double x, double y, double dx, double dy,
                                       std::uint16_t code, const TkwUnicodes& unicode, int len) {
  // Leaves the glyph to the caller; a device that draws or caches the glyph itself overrides this
  // to return true.
  return false;
}

void TkwPDExportDevice::BeginType3Glyph(TkwPDState& state) {}
void TkwPDExportDevice::EndType3Glyph(TkwPDState& state) {}
void TkwPDExportDevice::StartPage(int nPage, TkwPDState& state) {}
void TkwPDExportDevice::EndPage() {}
void TkwPDExportDevice::Dump() {}
// Nothing is stacked here. A device that keeps its own copy of state values has to override both
// this and RestoreState, or its copy goes stale after a restore.
void TkwPDExportDevice::SaveState(TkwPDState& state) {}
void TkwPDExportDevice::RestoreState(TkwPDState& state) {}
void TkwPDExportDevice::UpdateCTM(TkwPDState& state, const TkwPDMatrix& ctm) {}
void TkwPDExportDevice::UpdateLineDash(TkwPDState& state) {}
void TkwPDExportDevice::UpdateFlatness(TkwPDState& state) {}
void TkwPDExportDevice::UpdateLineJoin(TkwPDState& state) {}
void TkwPDExportDevice::UpdateLineCap(TkwPDState& state) {}
void TkwPDExportDevice::UpdateMiterLimit(TkwPDState& state) {}
void TkwPDExportDevice::UpdateLineWidth(TkwPDState& state) {}
void TkwPDExportDevice::UpdateStrokeAdjust(TkwPDState& state) {}
void TkwPDExportDevice::UpdateFillColorSpace(TkwPDState& state) {}
void TkwPDExportDevice::UpdateStrokeColorSpace(TkwPDState& state) {}
void TkwPDExportDevice::UpdateFillColor(TkwPDState& state) {}
void TkwPDExportDevice::UpdateStrokeColor(TkwPDState& state) {}
void TkwPDExportDevice::UpdateBlendMode(TkwPDState& state) {}
void TkwPDExportDevice::UpdateFillOpacity(TkwPDState& state) {}
void TkwPDExportDevice::UpdateStrokeOpacity(TkwPDState& state) {}
void TkwPDExportDevice::UpdateFillOverPrint(TkwPDState& state) {}
void TkwPDExportDevice::UpdateStrokeOverPrint(TkwPDState& state) {}
void TkwPDExportDevice::UpdateTransfer(TkwPDState& state) {}
// UpdateAll does not call this, so a device cannot count on a full refresh to drop a mask.
void TkwPDExportDevice::ClearSoftMask(TkwPDState& state) {}
void TkwPDExportDevice::UpdateFont(TkwPDState& state) {}
void TkwPDExportDevice::UpdateTextMatrix(TkwPDState& state) {}
void TkwPDExportDevice::UpdateCharSpace(TkwPDState& state) {}
void TkwPDExportDevice::UpdateRender(TkwPDState& state) {}
void TkwPDExportDevice::UpdateRise(TkwPDState& state) {}
void TkwPDExportDevice::UpdateWordSpace(TkwPDState& state) {}
void TkwPDExportDevice::UpdateHorizScaling(TkwPDState& state) {}
void TkwPDExportDevice::UpdateTextPos(TkwPDState& state) {}
void TkwPDExportDevice::UpdateTextShift(TkwPDState& state, double shift) {}
// The painting and clipping defaults neither draw nor touch the path in the state.
void TkwPDExportDevice::Stroke(TkwPDState& state) {}
void TkwPDExportDevice::Fill(TkwPDState& state) {}
void TkwPDExportDevice::EvenOddFill(TkwPDState& state) {}
void TkwPDExportDevice::Clip(TkwPDState& state) {}
void TkwPDExportDevice::EvenOddClip(TkwPDState& state) {}
void TkwPDExportDevice::ClipToStrokePath(TkwPDState& state) {}
void TkwPDExportDevice::BeginStringOp(TkwPDState& state) {}
void TkwPDExportDevice::EndStringOp(TkwPDState& state) {}
void TkwPDExportDevice::BeginString(TkwPDState& state, const AnsiString& str) {}
void TkwPDExportDevice::EndString(TkwPDState& state) {}
void TkwPDExportDevice::DrawChar(TkwPDState& state, double x, double y,
                                 double dx, double dy, std::uint16_t code, const AnsiString& charName) {}
void TkwPDExportDevice::DrawString(const AnsiString& str, TkwPDState& state) {}
void TkwPDExportDevice::EndType3Char(TkwPDState& state) {}
void TkwPDExportDevice::EndTextObject(TkwPDState& state) {}
// The default reads nothing from the image, so a device that ignores images needs no override.
void TkwPDExportDevice::DrawImage(TkwPDState& state, TkwPDImage& image) {}
void TkwPDExportDevice::DrawFormXObject(TkwPDState& state, TkwPDForm& form) {}
void TkwPDExportDevice::ResetDevice(TkwPDState& state) {}
void TkwPDExportDevice::RawTextOut(TkwPDState& state, double x, double y, const AnsiString& text) {}

}  // namespace kw
