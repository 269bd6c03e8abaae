// The screen device's tiling-pattern fills and its Type 3 glyph entry: both run a nested content stream
// (a pattern cell, a glyph procedure) on the device itself.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "kwvPDArray.h"
#include "kwvPDColorSpace.h"
#include "kwvPDContentStream.h"
#include "kwvPDDeviceRGBColorSpace.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDFont.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDPath.h"
#include "kwvPDPattern.h"
#include "kwvPDPatternColorSpace.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"
#include "kwvPDXObject.h"

namespace kw {

namespace {

// A nested run (pattern cell, glyph procedure) sees an empty "q" stack of its own: an unbalanced "Q" in
// it cannot pop the page's saved states. Brings the page's stack back when the run ends, thrown or not.
class TNestedStack {
 public:
  explicit TNestedStack(std::vector<GraphicsState>& stack) : FStack(stack), FOuter(std::move(stack)) {
    FStack.clear();
  }
  ~TNestedStack() { FStack = std::move(FOuter); }
  TNestedStack(const TNestedStack&) = delete;
  TNestedStack& operator=(const TNestedStack&) = delete;

 private:
  std::vector<GraphicsState>& FStack;
  std::vector<GraphicsState> FOuter;
};

// Saves the device's transform and clip; on leaving, thrown or not, brings them back and sets pen, brush
// and opacities from state again.
class TDrawingScope {
 public:
  TDrawingScope(TkwPDImageDevice& device, TkwPDState& state)
      : FDevice(device), FState(state), FToken(device.GetGraphics()->Save()) {}
  ~TDrawingScope() {
    FDevice.GetGraphics()->Restore(FToken);
    FDevice.UpdateAll(FState);
  }
  TDrawingScope(const TDrawingScope&) = delete;
  TDrawingScope& operator=(const TDrawingScope&) = delete;

 private:
  TkwPDImageDevice& FDevice;
  TkwPDState& FState;
  GraphicsState FToken;
};

// The absolute cell step; 0 (nothing to tile) for a zero, missing or non-numeric entry. The pattern reads
// a missing entry as -1, so an entry that really is -1 is told apart through the dictionary.
double CellStep(TkwPDTilingPattern& pattern, double value, std::string_view key) {
  if (value == -1) {
    TkwPDDictionary* dict = XObjectDictionary(pattern.GetBaseObject());
    const TkwPDBaseObject* entry = dict != nullptr ? dict->LookUp(key) : nullptr;
    if (entry == nullptr || !entry->IsNumber()) return 0;
  }
  const double step = std::abs(value);
  return std::isfinite(step) ? step : 0;
}

// Cell indexes k along one axis whose box (boxLo, boxHi) + k x step meets the area (from, to). Cells
// outside the area would be wholly clipped away by the filled path, so none of them runs.
struct TCellRange {
  double First;
  double Last;
  double Count() const noexcept { return Last - First + 1; }
};

TCellRange CellRange(double from, double to, double boxLo, double boxHi, double step) noexcept {
  return {std::floor((from - boxHi) / step) + 1, std::ceil((to - boxLo) / step) - 1};
}

// The world transform of the page's default user space: the page box, resolutions and rotation of the state
// give the transform the page started with, whatever the content has concatenated since.
Matrix PageTransform(const TkwPDState& state, double pageHeight) {
  const TkwPDRect box(state.GetX1(), state.GetY1(), state.GetX2(), state.GetY2());
  const TkwPDState page(state.GethDPI(), state.GetvDPI(), state.GetRotate(), &box);
  const TkwPDMatrix& ctm = page.GetCTM();
  return Matrix(ctm.GetM11(), -ctm.GetM12(), -ctm.GetM21(), ctm.GetM22(), ctm.GetDx(), pageHeight - ctm.GetDy());
}

TRectF Intersect(const TRectF& a, const TRectF& b) noexcept {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

// Also true for bounds made of NaN.
bool IsEmpty(const TRectF& r) noexcept { return !(r.Right > r.Left) || !(r.Bottom > r.Top); }

Matrix ToMatrix(const TkwPDMatrix& m) noexcept {
  return Matrix(m.GetM11(), m.GetM12(), m.GetM21(), m.GetM22(), m.GetDx(), m.GetDy());
}

// The cell's fill and stroke start black for a coloured pattern. An uncoloured one takes the colour given
// with "scn", read through the underlying space of the pattern space it was selected in (as RGB when that
// space names none).
void SetCellColours(TkwPDState& cell, TkwPDTilingPattern& pattern, const TkwPDColorSpace* fillSpace) {
  TkwColorComp colour;
  if (pattern.GetPaintType() == 2) {
    const TkwColorComp& given = pattern.GetFillColor();
    const auto* patternSpace = dynamic_cast<const TkwPDPatternColorSpace*>(fillSpace);
    const TkwPDColorSpace* under = patternSpace != nullptr ? patternSpace->GetUnder() : nullptr;
    TkwRGB rgb{given.Comps[0], given.Comps[1], given.Comps[2]};
    if (under != nullptr) under->GetRGB(given, rgb);
    colour.Comps[0] = rgb.R;
    colour.Comps[1] = rgb.G;
    colour.Comps[2] = rgb.B;
  }
  const auto rgbSpace = std::make_shared<TkwPDDeviceRGBColorSpace>();
  cell.SetFillColorSpace(rgbSpace);
  cell.SetStrokeColorSpace(rgbSpace);
  cell.SetFillCSOwned(true);
  cell.SetStrokeCSOwned(true);
  cell.SetFillColor(colour);
  cell.SetStrokeColor(colour);
}

TkwPDDictionary* DictEntry(TkwPDDictionary* dict, std::string_view key) {
  TkwPDBaseObject* entry = dict != nullptr ? dict->LookUp(key) : nullptr;
  return entry != nullptr && entry->IsDict() ? static_cast<TkwPDDictionary*>(entry) : nullptr;
}

// The glyph name a /Differences array gives code: a number sets the code of the name after it and each
// further name takes the next code. Empty when no name falls on code.
AnsiString DifferencesName(TkwPDArray* differences, int code) {
  AnsiString name;
  if (differences == nullptr) return name;
  long long next = -1;
  for (int i = 0; i < differences->GetLength(); ++i) {
    TkwPDBaseObject* item = differences->Get(i);
    if (item == nullptr) continue;
    if (item->IsInteger()) {
      next = static_cast<const TkwPDInteger*>(item)->GetValue();
    } else if (item->IsName() && next >= 0) {
      if (next == code) name = static_cast<const TkwPDName*>(item)->GetValue();
      ++next;
    }
  }
  return name;
}

}  // namespace

void TkwPDImageDevice::FillWithTilingPattern(const Path& path, TkwPDState& state) {
  auto* pattern = dynamic_cast<TkwPDTilingPattern*>(state.GetFillPattern());
  if (FGraphics == nullptr || FOverBudget || pattern == nullptr ||
      pattern->GetPatternType() != TkwPatternType::ptTiling)
    return;
  TkwPDContentStream* content = pattern->GetContent();
  const TkwPDRect* bbox = pattern->GetBBox();
  const double xStep = CellStep(*pattern, pattern->GetCellXSpacing(), "XStep");
  const double yStep = CellStep(*pattern, pattern->GetCellYSpacing(), "YStep");
  if (content == nullptr || bbox == nullptr || xStep == 0 || yStep == 0) return;
  const double boxX1 = std::min(bbox->GetLeft(), bbox->GetRight());
  const double boxX2 = std::max(bbox->GetLeft(), bbox->GetRight());
  const double boxY1 = std::min(bbox->GetTop(), bbox->GetBottom());
  const double boxY2 = std::max(bbox->GetTop(), bbox->GetBottom());
  if (!(boxX2 > boxX1) || !(boxY2 > boxY1)) return;

  // Pattern space (y flipped like every path) to device pixels: the pattern matrix, then the page's default
  // space, the space of the form XObject that selects it, or for a pattern selected inside another
  // pattern's cell that cell's space.
  const TkwPDMatrix* parent = state.GetPatternParentTransform();
  Matrix base = pattern->GetIsInnerPattern() && parent != nullptr ? ToMatrix(*parent)
                : FInForm                                         ? FFormSpace
                                                                  : PageTransform(state, FPageHeight);
  base.Multiply(FlipMatrix(ToMatrix(pattern->GetMatrix())), MatrixOrder::Prepend);
  Matrix toPattern = base;
  if (!toPattern.Invert()) return;

  // The area to tile: the path's device bounds within the page, or within the cell being drawn, taken to
  // pattern space.
  const Matrix& world = FGraphics->GetTransform();
  const TRectF area = Intersect(path.GetBounds(&world), FPatternDepth == 0 ? TRectF{0, 0, FWidth, FPageHeight}
                                                                           : FPatternVisible);
  if (IsEmpty(area)) return;
  const TRectF cells = toPattern.TransformBounds(area);
  const TCellRange columns = CellRange(cells.Left, cells.Right, boxX1, boxX2, xStep);
  const TCellRange rows = CellRange(-cells.Bottom, -cells.Top, boxY1, boxY2, yStep);
  const double count = columns.Count() * rows.Count();
  if (FPatternDepth == 0) FPatternCellsLeft = kMaxPatternCells;
  if (!std::isfinite(count) || count > FPatternCellsLeft) return;
  FPatternCellsLeft -= static_cast<int>(count);

  // Every cell starts from the same state: the caller's parameters with the line parameters of a fresh
  // state (a width, dash or join set before the fill is no part of the cell), an empty path, no pattern,
  // the pattern's colours, and a CTM that follows the cell's transform.
  const std::shared_ptr<TkwPDState> start = state.CopyWithoutSaves();
  start->SetPath(std::make_unique<TkwPDPath>());
  start->SetFillPattern(nullptr);
  start->SetLineWidth(1);
  start->SetLineCap(0);
  start->SetLineJoin(0);
  start->SetMiterLimit(10);
  start->SetLineDash(TkwDashArray{}, 0, 0);
  SetCellColours(*start, *pattern, state.GetFillColorSpace());
  TkwPDResource* resources = pattern->GetResources();
  const TRectF cellBox{boxX1, -boxY2, boxX2, -boxY1};

  const TDrawingScope scope(*this, state);
  struct TDepth {
    int& Depth;
    TRectF& Visible;
    TRectF Outer;
    ~TDepth() {
      --Depth;
      Visible = Outer;
    }
  } const depth{++FPatternDepth, FPatternVisible, FPatternVisible};
  const TNestedStack nested(FStateStack);
  FGraphics->SetClip(path, CombineMode::Intersect);
  for (double i = columns.First; i <= columns.Last; ++i) {
    for (double j = rows.First; j <= rows.Last; ++j) {
      Matrix cellMatrix = base;
      cellMatrix.Translate(i * xStep, -(j * yStep), MatrixOrder::Prepend);
      const TRectF visible = Intersect(cellMatrix.TransformBounds(cellBox), area);
      if (IsEmpty(visible)) continue;
      const GraphicsState cellToken = FGraphics->Save();
      FGraphics->SetTransform(cellMatrix);
      FGraphics->SetClip(cellBox, CombineMode::Intersect);
      const TkwPDMatrix cellTransform(cellMatrix.M11(), cellMatrix.M12(), cellMatrix.M21(), cellMatrix.M22(),
                                      cellMatrix.Dx(), cellMatrix.Dy());
      const std::shared_ptr<TkwPDState> cell = start->CopyWithoutSaves();
      cell->SetPatternParentTransform(&cellTransform);
      cell->SetCTM(TkwPDMatrix(cellMatrix.M11(), -cellMatrix.M12(), -cellMatrix.M21(), cellMatrix.M22(),
                               cellMatrix.Dx(), FPageHeight - cellMatrix.Dy()));
      UpdateAll(*cell);
      FPatternVisible = visible;
      content->DispalyObject(*this, cell, resources);
      FGraphics->Restore(cellToken);
      FStateStack.clear();
    }
  }
}

bool TkwPDImageDevice::BeginType3Char(TkwPDState& state, double /*x*/, double /*y*/, double /*dx*/, double /*dy*/,
                                      std::uint16_t code, const TkwUnicodes& /*unicode*/, int /*len*/) {
  TkwPDFont* font = state.GetFont();
  if (FGraphics == nullptr || FOverBudget || font == nullptr) return false;
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(font->GetParentDoc());
  TkwPDPage* page = doc != nullptr ? doc->GetPageObject(state.GetPageNumber()) : nullptr;
  TkwPDResource* pageResources = page != nullptr ? page->GetResource() : nullptr;
  TkwPDDictionary* fontDict =
      DictEntry(DictEntry(pageResources != nullptr ? pageResources->GetDictionary() : nullptr, "Font"),
                font->GetTag());
  TkwPDDictionary* encoding = DictEntry(fontDict, "Encoding");
  auto* differences = dynamic_cast<TkwPDArray*>(encoding != nullptr ? encoding->LookUp("Differences") : nullptr);
  const AnsiString name = DifferencesName(differences, code);
  TkwPDDictionary* procedures = DictEntry(fontDict, "CharProcs");
  TkwPDBaseObject* procedure = procedures != nullptr && !name.empty() ? procedures->LookUp(name) : nullptr;
  if (procedure == nullptr || !procedure->IsStream()) return false;
  TkwPDContentStream glyph(font->GetParentDoc(), font, procedure);
  glyph.SetIsNestedCall(true);
  // What the procedure changes of transform, clip, pen and brush ends with the glyph.
  const TDrawingScope scope(*this, state);
  const TNestedStack nested(FStateStack);
  glyph.DispalyObject(*this, state.CopyWithoutSaves(), nullptr);
  return false;
}

}  // namespace kw
