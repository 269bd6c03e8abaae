/*
 * Turns the calls of a PDF interpreter into a recording of one page, flipped from PDF's upward y
 * to a downward one. StartPage opens the recording and a recorder over it, the Update methods
 * carry the graphics state into one pen and one brush, and the painting and clipping methods build
 * a path from the state and pass it to the recorder. The recorder reports back after its drawing
 * calls, so that a large recording can be handed on in parts or dropped while the page still runs.
 * EndPage closes the recorder and delivers what is left. Outside StartPage and EndPage there is no
 * recorder, and painting calls do nothing.
 */
#include "kwvPDFRenderingDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Streams.h"
#include "kwvPDColorSpace.h"
#include "kwvPDPath.h"
#include "kwvPDState.h"
#include "kwvPDSubPath.h"

namespace kw {

namespace {

// 16.16 colour component to a byte, halves to even.
std::uint8_t ComponentToByte(int c) noexcept {
  // Full intensity is 65536, so 65536 gives 255, and 32768 gives 127.5, which rounds to the even
  // 128. The clamp in the return keeps components below 0 or above 65536 from wrapping around in
  // the byte.
  constexpr float kFactor = 255.0f / 65536.0f;
  const double v = std::nearbyint(static_cast<double>(static_cast<float>(c) * kFactor));
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// The PDF matrix conjugated by the y flip, with dy as given.
Matrix Flipped(const TkwPDMatrix& m, double dy) noexcept {
  // For a recorded point (x, -y) this yields the same x' as m does, and dy minus the linear part
  // of m's y'. The caller picks dy: the page height less m's own dy for the page transform, or
  // just the negated dy for a matrix that is nested in it.
  return Matrix(m.GetM11(), -m.GetM12(), -m.GetM21(), m.GetM22(), m.GetDx(), dy);
}

TPointF FlippedPoint(const TkwPDSubPath& sub, int i) noexcept {
  return {static_cast<float>(sub.GetX(i)), static_cast<float>(-sub.GetY(i))};
}

}  // namespace

// The page's recorder, which tells the device after every call that adds to the recording, once the call is
// done with it: the device may hand the recording on and clear it then.
class TkwPDImageDevice::TRecorder final : public GraphicsRecorder {
 public:
  TRecorder(RecordedGraphics& target, TkwPDImageDevice& device) noexcept : GraphicsRecorder(target), FDevice(device) {}

  using GraphicsRecorder::DrawImage;
  using GraphicsRecorder::SetClip;
  // Clip paths take up room in the recording as drawings do, so they are reported too.
  void SetClip(const Path& path, CombineMode mode) override {
    GraphicsRecorder::SetClip(path, mode);
    FDevice.RecordingGrew();
  }
  void FillPath(const Brush& brush, const Path& path) override {
    GraphicsRecorder::FillPath(brush, path);
    FDevice.RecordingGrew();
  }
  void DrawPath(const Pen& pen, const Path& path) override {
    GraphicsRecorder::DrawPath(pen, path);
    FDevice.RecordingGrew();
  }
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) override {
    GraphicsRecorder::DrawImage(image, dest, src, alpha);
    FDevice.RecordingGrew();
  }
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) override {
    GraphicsRecorder::FillGlyph(brush, outline, place);
    FDevice.RecordingGrew();
  }
  void FillGlyphText(const Brush& brush, const Path& outline, const Matrix& place, const GlyphText& text) override {
    GraphicsRecorder::FillGlyphText(brush, outline, place, text);
    FDevice.RecordingGrew();
  }

 private:
  // The device owns this recorder through FGraphics, so the reference holds for as long as the
  // recorder is used.
  TkwPDImageDevice& FDevice;
};

TkwPDImageDevice::TkwPDImageDevice(Stream* image, bool allowAntiAlias, bool /*useGDI*/, bool useDualEMFPlus)
    : FImage(image), FAllowAntiAlias(allowAntiAlias), FUseDualEMFPLus(useDualEMFPlus) {
  FCIDToGIDNeeded = true;
  FUseShadedFill = true;
  FNeedNonText = true;
  FInterpretType3Chars = true;
  FUseDrawChar = true;
  FUseDrawForm = true;
  FUseTillingPatternFill = true;
  FUpsideDown = true;
}

TkwPDImageDevice::~TkwPDImageDevice() = default;

// The arguments are ignored: the frame comes from the state's page size in StartPage.
bool TkwPDImageDevice::CheckPageSlice(TkwObject* /*page*/, double /*hDPI*/, double /*vDPI*/, int /*rotate*/,
                                      bool /*useMediaBox*/, bool /*crop*/, double /*sliceX*/, double /*sliceY*/,
                                      double /*sliceW*/, double /*sliceH*/) {
  return true;
}

void TkwPDImageDevice::StartPage(int nPage, TkwPDState& state) {
  TkwPDExportDevice::StartPage(nPage, state);
  if (state.GetPageHeight() < 0) state.SetPageHeight(-state.GetPageHeight());
  if (state.GetPageWidth() < 0) state.SetPageWidth(-state.GetPageWidth());
  // Taken after the signs are mended: the flip of every later point uses the page height.
  FWidth = state.GetPageWidth();
  FPageHeight = state.GetPageHeight();
  const TRectF page{0, 0, static_cast<float>(FWidth), static_cast<float>(FPageHeight)};
  FTempImage = std::make_unique<RecordedGraphics>(page);
  FGraphics = std::make_unique<TRecorder>(*FTempImage, *this);
  // Cleared before the background is painted, so that a page over the budget does not affect the
  // next one.
  FOverBudget = false;
  FGraphics->SetInterpolationMode(InterpolationMode::High);
  FGraphics->SetPixelOffsetMode(PixelOffsetMode::Half);
  FPen = Pen(MakeArgb(255, 0, 0, 0), 1);
  FBrush = Brush(MakeArgb(255, 255, 255, 255));
  if (!FTransparantBackground) FGraphics->FillRectangle(FBrush, page);
  // Content fills black until it sets a colour, whether or not it runs through the state's colour first.
  FBrush = Brush(MakeArgb(255, 0, 0, 0));
  // The frame is in device pixels, so the clip has to be set before UpdateCTM below gives the
  // recorder the page transform.
  FGraphics->SetClip(page, CombineMode::Replace);
  FGraphics->SetSmoothingMode(FAllowAntiAlias ? SmoothingMode::AntiAlias : SmoothingMode::HighQuality);
  FStateStack.clear();
  FPageImages.clear();
  FType3Modes.clear();
  FFillOpacity = 255;
  FStrokeOpacity = 255;
  // Without a current matrix, the UpdateCTM call at the end takes its first-call branch, which
  // brings in the page height. A matrix left from the last page would make it multiply instead,
  // and the page would lie off the frame.
  FCurrentMatrix.reset();
  ResetTextFonts();
  UpdateCTM(state, state.GetCTM());
}

void TkwPDImageDevice::EndPage() {
  ResetTextFonts();
  FCurrentMatrix.reset();
  FStateStack.clear();
  // The recorder writes into FTempImage, so it goes before the recording is moved out below.
  FGraphics.reset();
  FPageImages.clear();
  FKeptRecording.reset();
  if (FTempImage == nullptr) return;
  std::unique_ptr<RecordedGraphics> page = std::move(FTempImage);
  if (FDirectOutput) {
    // Earlier parts went out from RecordingGrew; this is the remainder, which is empty when the
    // last call just filled a part.
    if (!page->IsEmpty()) FDirectOutput(*page);
    return;
  }
  // What the recording holds now is only the tail since it was last cleared, not a page, so
  // neither the stream nor TakeRecording gets it.
  if (FOverBudget) return;
  if (FKeepRecording)
    FKeptRecording = std::move(page);
  else if (FImage != nullptr)
    page->SaveToStream(*FImage);
}

// Direct output comes first and leaves before the budget is looked at, so a page drawn directly is
// never marked as over budget.
void TkwPDImageDevice::RecordingGrew() {
  if (FTempImage == nullptr) return;
  const std::size_t size = FTempImage->GetMemorySize();
  if (FDirectOutput) {
    if (size < kDirectPartBytes) return;
    FDirectOutput(*FTempImage);
    FTempImage->Clear();
    return;
  }
  // The first time, the recording is dropped as soon as it exceeds the budget; one of exactly the
  // budget's size stays. After that it is cleared only each time it reaches kDirectPartBytes,
  // which bounds the memory without clearing after every call. With kNoRecordingBudget the size
  // can't exceed the limit, so nothing is dropped.
  if (FOverBudget ? size < kDirectPartBytes : size <= FRecordingBudget) return;
  FOverBudget = true;
  FTempImage->Clear();
}

void TkwPDImageDevice::SaveState(TkwPDState& /*state*/) {
  if (FGraphics == nullptr) return;
  FStateStack.push_back(FGraphics->Save());
}

// The recorder's saved state covers transform and clip, but the pen and brush live in this device,
// so UpdateAll has to set them again from the state.
void TkwPDImageDevice::RestoreState(TkwPDState& state) {
  if (FGraphics != nullptr && !FStateStack.empty()) {
    FGraphics->Restore(FStateStack.back());
    FStateStack.pop_back();
    const Matrix& m = FGraphics->GetTransform();
    // UpdateCTM only asks whether this matrix exists. Creating it here makes the next UpdateCTM
    // multiply onto the restored transform rather than start a new page transform.
    if (FCurrentMatrix == nullptr) FCurrentMatrix = std::make_unique<TkwPDMatrix>();
    FCurrentMatrix->SetValues(m.M11(), m.M12(), m.M21(), m.M22(), m.Dx(), m.Dy());
  }
  UpdateAll(state);
}

// SaveState pushes only while a recorder is open, and EndPage empties the stack before it drops
// the recorder, so each RestoreState here takes one entry off and the loop ends.
void TkwPDImageDevice::ResetDevice(TkwPDState& state) {
  TkwPDExportDevice::ResetDevice(state);
  while (!FStateStack.empty()) RestoreState(state);
}

void TkwPDImageDevice::UpdateCTM(TkwPDState& /*state*/, const TkwPDMatrix& ctm) {
  if (FGraphics == nullptr) return;
  if (FCurrentMatrix == nullptr) {
    FCurrentMatrix = std::make_unique<TkwPDMatrix>(ctm.GetM11(), -ctm.GetM12(), -ctm.GetM21(), ctm.GetM22(),
                                                   ctm.GetDx(), ctm.GetDy());
    // On a page 800 high with an identity ctm, the user point (100, 700) is recorded as (100,
    // -700) and lands at (100, 100), measured from the top.
    FGraphics->SetTransform(Flipped(ctm, FPageHeight - ctm.GetDy()));
    return;
  }
  FCurrentMatrix->SetValues(ctm.GetM11(), -ctm.GetM12(), -ctm.GetM21(), ctm.GetM22(), ctm.GetDx(), ctm.GetDy());
  // The page height is already in the transform, so only the negated dy is added. Prepending
  // applies the new matrix to points before the older ones: on that same page, a shift up by 50
  // takes the user origin from y 800 to 750.
  FGraphics->MultiplyTransform(Flipped(ctm, -ctm.GetDy()), MatrixOrder::Prepend);
}

// Values other than 0 to 2 leave the pen's join as it was; UpdateLineCap treats its values alike.
void TkwPDImageDevice::UpdateLineJoin(TkwPDState& state) {
  switch (state.GetLineJoin()) {
    case 0: FPen.SetLineJoin(LineJoin::Miter); break;
    case 1: FPen.SetLineJoin(LineJoin::Round); break;
    case 2: FPen.SetLineJoin(LineJoin::Bevel); break;
    default: break;
  }
}

void TkwPDImageDevice::UpdateLineCap(TkwPDState& state) {
  // The pen's one cap style also ends its dashes.
  switch (state.GetLineCap()) {
    case 0: FPen.SetLineCap(LineCap::Flat, LineCap::Flat); break;
    case 1: FPen.SetLineCap(LineCap::Round, LineCap::Round); break;
    case 2: FPen.SetLineCap(LineCap::Square, LineCap::Square); break;
    default: break;
  }
}

void TkwPDImageDevice::UpdateMiterLimit(TkwPDState& state) {
  FPen.SetMiterLimit(static_cast<float>(state.GetMiterLimit()));
}

// The dashes are not touched here although they are counted in line widths: ApplyLineDash works
// them out anew before each stroke.
void TkwPDImageDevice::UpdateLineWidth(TkwPDState& state) {
  FPen.SetWidth(static_cast<float>(state.GetLineWidth()));
}

Argb TkwPDImageDevice::MakeColor(const TkwRGB& rgb, double alpha) const noexcept {
  const auto a = static_cast<std::uint8_t>(std::clamp(std::nearbyint(alpha), 0.0, 255.0));
  return MakeArgb(a, ComponentToByte(rgb.R), ComponentToByte(rgb.G), ComponentToByte(rgb.B));
}

void TkwPDImageDevice::UpdateFillColor(TkwPDState& state) {
  TkwRGB rgb;
  state.GetFillRGB(rgb);
  FBrush = Brush(MakeColor(rgb, FFillOpacity));
  // The brush was just replaced by a new one, so the blend mode has to be put back.
  // UpdateFillOpacity changes only the colour of the existing brush and needs no such step.
  FBrush.SetBlendMode(state.GetBlendMode());
}

void TkwPDImageDevice::UpdateStrokeColor(TkwPDState& state) {
  TkwRGB rgb;
  state.GetStrokeRGB(rgb);
  FPen.SetColor(MakeColor(rgb, FStrokeOpacity));
}

void TkwPDImageDevice::UpdateFillOpacity(TkwPDState& state) {
  // Kept in a field because UpdateFillColor builds its colour with it when the colour changes
  // later.
  FFillOpacity = state.GetFillOpacity() * 255;
  TkwRGB rgb;
  state.GetFillRGB(rgb);
  FBrush.SetColor(MakeColor(rgb, FFillOpacity));
}

void TkwPDImageDevice::UpdateStrokeOpacity(TkwPDState& state) {
  FStrokeOpacity = state.GetStrokeOpacity() * 255;
  UpdateStrokeColor(state);
}

// Carried by pen and brush to a recording; pixels drawn here cover what lies beneath.
void TkwPDImageDevice::UpdateBlendMode(TkwPDState& state) {
  FBrush.SetBlendMode(state.GetBlendMode());
  FPen.SetBlendMode(state.GetBlendMode());
}

// The points stay in user space with y negated; the recorder's transform does the rest. Path and
// transform therefore have to belong to the same moment, and a path without subpaths gives an
// empty result.
Path TkwPDImageDevice::BuildPath(const TkwPDState& state, FillMode fillMode) {
  Path path(fillMode);
  const TkwPDPath& pdPath = state.GetPath();
  for (int s = 0; s < pdPath.GetSubPathCount(); ++s) {
    const TkwPDSubPath& sub = *pdPath.GetSubPath(s);
    path.StartFigure();
    int i = 0;
    // The count is used as a number of segments, while i is the index of the point where the
    // current segment starts. A curve flag on the next point marks a Bezier, which uses up three
    // more points; a line uses one. A line followed by a curve thus reads points 0 to 1, then 1 to
    // 4.
    for (int segment = 0; segment < sub.GetNumPoints(); ++segment) {
      if (sub.GetCurve(i + 1)) {
        path.AddBezier(FlippedPoint(sub, i), FlippedPoint(sub, i + 1), FlippedPoint(sub, i + 2),
                       FlippedPoint(sub, i + 3));
        i += 3;
      } else {
        path.AddLine(FlippedPoint(sub, i), FlippedPoint(sub, i + 1));
        i += 1;
      }
    }
    // Each closed subpath is closed as a figure, so its first corner is joined rather than capped.
    if (sub.IsClosed()) path.CloseFigure();
  }
  return path;
}

void TkwPDImageDevice::ApplyLineDash(const TkwPDState& state) {
  const TkwDashArray& dash = state.GetLineDash();
  // The smaller of the two counts keeps the loop below inside the array when the state's length
  // and the array disagree.
  const int length = std::min(state.GetLineLength(), static_cast<int>(dash.size()));
  // Reset before the early return, or a solid line would keep the dashes of the stroke before it.
  FPen.SetSolid();
  FPen.SetDashOffset(0);
  if (length <= 0) return;
  // The pen counts dashes in line widths, or in device pixels for width 0: PDF lengths are user-space units.
  const double width = state.GetLineWidth();
  double factor = 1;
  if (width > 0) {
    // With a width of 2, the dashes 6 and 3 become 3 and 1.5, and a start of 4 becomes an offset
    // of 2.
    factor = 1 / width;
  } else {
    const TkwPDMatrix& ctm = state.GetCTM();
    // The square root of the determinant is the mean scale of the matrix: at a uniform scale of 2
    // a dash of 3 units becomes 6 pixels. The absolute value keeps mirrored matrices from giving
    // the root of a negative number.
    factor = std::sqrt(std::abs(ctm.GetM11() * ctm.GetM22() - ctm.GetM12() * ctm.GetM21()));
  }
  std::vector<double> pattern;
  pattern.reserve(static_cast<std::size_t>(length) * 2);
  for (int i = 0; i < length; ++i) {
    const double entry = static_cast<double>(dash[static_cast<std::size_t>(i)]) * factor;
    // A zero entry becomes a tenth of the pen's unit, so that no entry of the pattern has zero
    // length.
    pattern.push_back(entry == 0 ? 0.1 : entry);
  }
  // An odd array repeats with on and off swapped.
  if (length % 2 != 0) pattern.insert(pattern.end(), pattern.begin(), pattern.end());
  FPen.SetDashPattern(pattern);
  FPen.SetDashOffset(state.GetLineStart() * factor);
}

void TkwPDImageDevice::Stroke(TkwPDState& state) {
  // No path is passed, since strokes inside a Type 3 glyph do not add to the text clip; the call
  // only asks whether the render mode paints.
  if (FGraphics == nullptr || !Type3GlyphPaints(nullptr)) return;
  // Done for every stroke because the dash lengths depend on the line width and, for width 0, on
  // the matrix, and both can change after the dash was set.
  ApplyLineDash(state);
  FGraphics->DrawPath(FPen, BuildPath(state, FillMode::Alternate));
}

void TkwPDImageDevice::FillPathWith(TkwPDState& state, FillMode fillMode) {
  if (FGraphics == nullptr) return;
  // The pattern of a pattern space paints; the components of a pattern space are no colour. A pattern left
  // behind by a later non-pattern colour is not.
  const TkwPDColorSpace* space = state.GetFillColorSpace();
  Path path = BuildPath(state, fillMode);
  // The path is built before this test because a clipping render mode gathers it for the text clip
  // even when the mode itself paints nothing.
  if (!Type3GlyphPaints(&path)) return;
  if (space != nullptr && space->GetMode() == TkwColorSpaceMode::csPattern) {
    // With a pattern space but no pattern selected nothing is painted; falling through would fill
    // with whatever colour the brush last had.
    if (state.GetFillPattern() != nullptr) FillWithTilingPattern(path, state);
    return;
  }
  FGraphics->FillPath(FBrush, path);
}

void TkwPDImageDevice::Fill(TkwPDState& state) { FillPathWith(state, FillMode::Winding); }

void TkwPDImageDevice::EvenOddFill(TkwPDState& state) { FillPathWith(state, FillMode::Alternate); }

void TkwPDImageDevice::Clip(TkwPDState& state) {
  if (FGraphics == nullptr) return;
  // Intersecting can only shrink the clip; it grows again when RestoreState brings back a saved
  // one.
  FGraphics->SetClip(BuildPath(state, FillMode::Winding), CombineMode::Intersect);
}

void TkwPDImageDevice::EvenOddClip(TkwPDState& state) {
  TkwPDExportDevice::EvenOddClip(state);
  if (FGraphics == nullptr) return;
  FGraphics->SetClip(BuildPath(state, FillMode::Alternate), CombineMode::Intersect);
}

void TkwPDImageDevice::ClipToStrokePath(TkwPDState& state) {
  if (FGraphics == nullptr) return;
  ApplyLineDash(state);
  const Path path = BuildPath(state, FillMode::Alternate);
  FGraphics->DrawPath(FPen, path);
  FGraphics->SetClip(path, CombineMode::Replace);
}

// In coordinates with y down this is the lower left corner of the points' bounds: (3, -5) and (1,
// -2) give (1, -2). Control points of curves count as well, so the corner can lie outside the
// drawn curve.
TPointF TkwPDImageDevice::GetPathMinXMaxY(const Path& path) noexcept {
  TPointF result{2147483647.0, -2147483648.0};
  for (const TPointF& p : path.GetPoints()) {
    result.X = std::min(result.X, p.X);
    result.Y = std::max(result.Y, p.Y);
  }
  return result;
}

// Applying it twice gives the matrix back. Unlike the page transform in UpdateCTM it adds no page
// height.
Matrix TkwPDImageDevice::FlipMatrix(const Matrix& m) noexcept {
  return Matrix(m.M11(), -m.M12(), -m.M21(), m.M22(), m.Dx(), -m.Dy());
}

}  // namespace kw
