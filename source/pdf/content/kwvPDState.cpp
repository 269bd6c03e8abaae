/*
 * Keeps the graphics state while page content runs: the constructor derives the CTM and page size
 * from box, resolution and rotation, and the path, text and colour calls then update or read it.
 * Save returns a new current state linked to the old one, and Restore returns the old one, so the
 * caller must carry on with the returned pointer. Colours are stored raw and converted by their
 * colour space only when asked for.
 */
#include "kwvPDState.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kwvPDColorSpace.h"
#include "kwvPDDeviceGrayColorSpace.h"
#include "kwvPDRect.h"

namespace kw {

namespace {

constexpr double kMaxMatrixEntry = 1e10;

double ClampEntry(double value) noexcept {
  // NaN has to be caught first, as its comparisons are all false and std::clamp would pass it
  // through.
  if (std::isnan(value)) return 0.0;
  return std::clamp(value, -kMaxMatrixEntry, kMaxMatrixEntry);
}

}  // namespace

TkwPDState::TkwPDState(double hDPI, double vDPI, int rotate, const TkwPDRect* pageBox)
    : FPath(std::make_unique<TkwPDPath>()), FvDPI(vDPI), FhDPI(hDPI), FRotate(rotate) {
  if (pageBox != nullptr) {
    // The box may name its corners in either order; from here on FX1 <= FX2 and FY1 <= FY2 for
    // ordinary numbers.
    FX1 = std::min(pageBox->GetLeft(), pageBox->GetRight());
    FX2 = std::max(pageBox->GetLeft(), pageBox->GetRight());
    FY1 = std::min(pageBox->GetTop(), pageBox->GetBottom());
    FY2 = std::max(pageBox->GetTop(), pageBox->GetBottom());
  } else {
    FX2 = 850.0;
    FY2 = 1191.0;
  }
  const double hs = hDPI / 72.0;
  const double vs = vDPI / 72.0;
  const double width = FX2 - FX1;
  const double height = FY2 - FY1;
  switch (rotate) {
    case 90:
      // Maps x to vs * (FX2 - x) on the vertical axis and y to hs * (y - FY1) on the horizontal
      // one. At 72 dpi a box 0 0 600 800 sends (600, 0) to (0, 0) and (0, 0) to (0, 600), on a
      // page 800 wide and 600 high.
      FCTM.SetValues(0, -vs, hs, 0, -hs * FY1, vs * FX2);
      FPageWidth = height * hs;
      FPageHeight = width * vs;
      break;
    case 180:
      FCTM.SetValues(-hs, 0, 0, -vs, hs * FX2, vs * FY2);
      FPageWidth = width * hs;
      FPageHeight = height * vs;
      break;
    case 270:
      FCTM.SetValues(0, vs, -hs, 0, hs * FY2, -vs * FX1);
      FPageWidth = height * hs;
      FPageHeight = width * vs;
      break;
    // Only the exact values 90, 180 and 270 rotate; -90 or 450 is laid out like 0.
    default:
      FCTM.SetValues(hs, 0, 0, vs, -hs * FX1, -vs * FY1);
      FPageWidth = width * hs;
      FPageHeight = height * vs;
      break;
  }
  FFillColorSpace = std::make_shared<TkwPDDeviceGrayColorSpace>();
  FStrokeColorSpace = std::make_shared<TkwPDDeviceGrayColorSpace>();
  FFillCSOwned = true;
  FStrokeCSOwned = true;
}

// The shared_from_this base is built afresh so that the copy gets its own owner instead of its
// source's. The two Owned flags are left out on purpose of the list and fall back to false. A new
// field has to be added here by hand, or copies silently take its default.
TkwPDState::TkwPDState(const TkwPDState& other)
    : TkwObject(),
      std::enable_shared_from_this<TkwPDState>(),
      FPath(other.FPath->Copy()),
      FLineJoin(other.FLineJoin),
      FLineDash(other.FLineDash),
      FLineLength(other.FLineLength),
      FLineStart(other.FLineStart),
      FLineWidth(other.FLineWidth),
      FLineCap(other.FLineCap),
      FMiterLimit(other.FMiterLimit),
      FFillOpacity(other.FFillOpacity),
      FFlatness(other.FFlatness),
      FvDPI(other.FvDPI),
      FhDPI(other.FhDPI),
      FPageWidth(other.FPageWidth),
      FPageHeight(other.FPageHeight),
      FX1(other.FX1),
      FY1(other.FY1),
      FX2(other.FX2),
      FY2(other.FY2),
      FLineX(other.FLineX),
      FLineY(other.FLineY),
      FCurX(other.FCurX),
      FCurY(other.FCurY),
      FCTM(other.FCTM),
      FTextMatrix(other.FTextMatrix),
      FFontSize(other.FFontSize),
      FFont(other.FFont),
      FWordSpace(other.FWordSpace),
      FCharSpace(other.FCharSpace),
      FCurCharW(other.FCurCharW),
      FStrokeAdjust(other.FStrokeAdjust),
      FHorizScaling(other.FHorizScaling),
      FFillOverprint(other.FFillOverprint),
      FStrokeOverPrint(other.FStrokeOverPrint),
      FRender(other.FRender),
      FLeading(other.FLeading),
      FStrokeOpacity(other.FStrokeOpacity),
      FBlendMode(other.FBlendMode),
      FIsolatedGroupMode(other.FIsolatedGroupMode),
      FStrokeColorSpace(other.FStrokeColorSpace),
      FFillColorSpace(other.FFillColorSpace),
      FFillColor(other.FFillColor),
      FFillPattern(other.FFillPattern),
      FStrokeColor(other.FStrokeColor),
      FStrokePattern(other.FStrokePattern),
      FRise(other.FRise),
      FSaved(other.FSaved),
      FRotate(other.FRotate),
      FPatternParentTransform(other.FPatternParentTransform),
      FPageNumber(other.FPageNumber) {}

TkwPDState::~TkwPDState() {
  // A long chain of unmatched saves is released link by link, not by recursion.
  std::shared_ptr<TkwPDState> next = std::move(FSaved);
  while (next != nullptr && next.use_count() == 1) next = std::move(next->FSaved);
}

std::shared_ptr<TkwPDState> TkwPDState::Copy() const { return std::shared_ptr<TkwPDState>(new TkwPDState(*this)); }

std::shared_ptr<TkwPDState> TkwPDState::Save() {
  std::shared_ptr<TkwPDState> copy = Copy();
  // Replaces the link copied from this state, so the chain grows by one instead of skipping this
  // state.
  copy->FSaved = shared_from_this();
  return copy;
}

std::shared_ptr<TkwPDState> TkwPDState::CopyWithoutSaves() const {
  std::shared_ptr<TkwPDState> copy = Copy();
  copy->FSaved.reset();
  return copy;
}

std::shared_ptr<TkwPDState> TkwPDState::Restore() {
  if (FSaved == nullptr) return shared_from_this();
  std::shared_ptr<TkwPDState> saved = FSaved;
  // The path under construction and the positions are not undone by a restore, so they move into
  // the saved state. That object itself is changed and returned, not a copy, so other states
  // linked to it see the change.
  saved->FPath = std::move(FPath);
  // FPath must never be null, because GetPath and the drawing calls dereference it unchecked.
  FPath = std::make_unique<TkwPDPath>();
  saved->FCurX = FCurX;
  saved->FCurY = FCurY;
  saved->FLineX = FLineX;
  saved->FLineY = FLineY;
  return saved;
}

void TkwPDState::ConcatCTM(const TkwPDMatrix& m) noexcept {
  // m applies first and the old CTM after it: with a CTM scaling by 2, a translation by 10 moves
  // the origin by 20. Clamping every entry keeps repeated calls from growing without limit.
  const TkwPDMatrix product = FCTM.PreMultiply(m);
  FCTM.SetValues(ClampEntry(product.GetM11()), ClampEntry(product.GetM12()), ClampEntry(product.GetM21()),
                 ClampEntry(product.GetM22()), ClampEntry(product.GetDx()), ClampEntry(product.GetDy()));
}

// Points are kept as given: moving some of them by the box would tear lines from curves on pages whose box
// lies below y = 0.
void TkwPDState::MoveTo(double x, double y) noexcept {
  FPath->MoveTo(x, y);
  FCurX = x;
  FCurY = y;
}

void TkwPDState::LineTo(double x, double y) {
  FPath->LineTo(x, y);
  FCurX = x;
  FCurY = y;
}

void TkwPDState::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  FPath->CurveTo(x1, y1, x2, y2, x3, y3);
  FCurX = x3;
  FCurY = y3;
}

void TkwPDState::ClosePath() {
  FPath->Close();
  // The position is read back from the path because closing can change its last point; an empty
  // path leaves it alone.
  if (FPath->IsPath()) {
    FCurX = FPath->GetLastX();
    FCurY = FPath->GetLastY();
  }
}

// References obtained from GetPath end with the old path. The current position stays as it was.
void TkwPDState::ClearPath() { FPath = std::make_unique<TkwPDPath>(); }

// Sets the line start and the current position together, whereas TextSetPos sets the line start
// alone.
void TkwPDState::TextMoveTo(double tx, double ty) noexcept {
  FLineX = tx;
  FLineY = ty;
  FCurX = tx;
  FCurY = ty;
}

TkwPDMatrix TkwPDState::GetFontTransMatrix() const noexcept {
  // The text matrix applies before the CTM. Character spacing, horizontal scaling and rise are not
  // included.
  const TkwPDMatrix m = FCTM.PreMultiply(FTextMatrix);
  return TkwPDMatrix(m.GetM11() * FFontSize, m.GetM12() * FFontSize, m.GetM21() * FFontSize,
                     m.GetM22() * FFontSize, 0.0, 0.0);
}

double TkwPDState::GetTransformedFontSize() const noexcept {
  const double u = FTextMatrix.GetM21() * FFontSize;
  const double v = FTextMatrix.GetM22() * FFontSize;
  // Taking the length makes the result independent of rotation: size 12 under an identity text
  // matrix and a CTM scaling by 2 gives 24, turned or not.
  return std::hypot(FCTM.GetM11() * u + FCTM.GetM21() * v, FCTM.GetM12() * u + FCTM.GetM22() * v);
}

void TkwPDState::SetLineDash(const TkwDashArray& dash, int length, double start) {
  // A negative length counts as 0, and 5 for a dash of 2 entries becomes 2, so FLineLength always
  // matches the stored array. The argument must not be this state's own array, since assign cannot
  // read from the vector it fills.
  const std::size_t count = std::min(dash.size(), static_cast<std::size_t>(std::max(length, 0)));
  FLineDash.assign(dash.begin(), dash.begin() + static_cast<std::ptrdiff_t>(count));
  FLineLength = static_cast<int>(count);
  FLineStart = start;
}

void TkwPDState::GetFillGray(int& gray) const {
  // Preset because a colour space may leave its output untouched, as a Separation space without an
  // alternate does.
  gray = 0;
  if (FFillColorSpace != nullptr) FFillColorSpace->GetGray(FFillColor, gray);
}

void TkwPDState::GetFillRGB(TkwRGB& rgb) const {
  // The raw components are handed over unconverted here; the stroke side has no such exception and
  // always asks its space.
  if (FFillColorSpace == nullptr || FFillColorSpace->GetMode() == TkwColorSpaceMode::csPattern) {
    rgb = {FFillColor.Comps[0], FFillColor.Comps[1], FFillColor.Comps[2]};
    return;
  }
  rgb = {};
  FFillColorSpace->GetRGB(FFillColor, rgb);
}

void TkwPDState::GetFillCMYK(TkwCMYK& cmyk) const {
  cmyk = {};
  if (FFillColorSpace != nullptr) FFillColorSpace->GetCMYK(FFillColor, cmyk);
}

void TkwPDState::GetStrokeGray(int& gray) const {
  gray = 0;
  if (FStrokeColorSpace != nullptr) FStrokeColorSpace->GetGray(FStrokeColor, gray);
}

void TkwPDState::GetStrokeRGB(TkwRGB& rgb) const {
  rgb = {};
  if (FStrokeColorSpace != nullptr) FStrokeColorSpace->GetRGB(FStrokeColor, rgb);
}

void TkwPDState::GetStrokeCMYK(TkwCMYK& cmyk) const {
  cmyk = {};
  if (FStrokeColorSpace != nullptr) FStrokeColorSpace->GetCMYK(FStrokeColor, cmyk);
}

}  // namespace kw
