#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Bitmap.h"
#include "kwvObject.h"
#include "kwvPDMatrix.h"
#include "kwvPDPath.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDColorSpace;
class TkwPDFont;
class TkwPDPattern;
class TkwPDRect;

using TkwDashArray = std::vector<float>;

// The complete graphics state of a page run and its save chain. Made from the page box, the resolutions and
// the rotation, it defines device space: user space scaled by resolution / 72, origin at the lower-left
// corner of the (rotated) page box, y up. Devices read what they draw from it.
// Ownership: a state owns its path, matrices and dash array. Colour spaces are shared (a copy made by Save
// uses its parent's spaces; the Owned flags say which state set them). The saved link is shared too, so
// copies share their chain and whichever holds the chain last frees it; states must be held by
// std::shared_ptr (Save and Restore need it). Font and patterns belong to the page's resources, which
// outlive the run. Not thread-safe; raises nothing.
class TkwPDState : public TkwObject, public std::enable_shared_from_this<TkwPDState> {
 public:
  // pageBox nullptr: the box 0 0 850 1191.
  TkwPDState(double hDPI, double vDPI, int rotate, const TkwPDRect* pageBox);
  ~TkwPDState() override;

  // A copy of everything; the path, matrices and dash array are copied, the rest shared. The copy owns
  // neither colour space.
  [[nodiscard]] std::shared_ptr<TkwPDState> Copy() const;
  // A copy whose saved link is this state.
  [[nodiscard]] std::shared_ptr<TkwPDState> Save();
  // A copy with nothing saved: a run over it cannot restore its way out of it.
  [[nodiscard]] std::shared_ptr<TkwPDState> CopyWithoutSaves() const;
  // The saved state, which takes over this state's path and text and current positions; this state when
  // nothing is saved.
  [[nodiscard]] std::shared_ptr<TkwPDState> Restore();
  bool HasSaves() const noexcept { return FSaved != nullptr; }
  TkwPDState* GetSaved() const noexcept { return FSaved.get(); }

  // CTM := m × CTM, each entry kept within ±1e10.
  void ConcatCTM(const TkwPDMatrix& m) noexcept;
  void MoveTo(double x, double y) noexcept;
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void ClosePath();
  void ClearPath();
  void TextSetPos(double tx, double ty) noexcept {
    FLineX = tx;
    FLineY = ty;
  }
  void TextMoveTo(double tx, double ty) noexcept;
  void TextShift(double tx, double ty) noexcept { Shift(tx, ty); }
  void Shift(double dx, double dy) noexcept {
    FCurX += dx;
    FCurY += dy;
  }
  void Transform(double x1, double y1, double& x2, double& y2) const noexcept { FCTM.Transform(x1, y1, x2, y2); }
  void TransformDelta(double x1, double y1, double& x2, double& y2) const noexcept {
    FCTM.TransformDelta(x1, y1, x2, y2);
  }
  void TextTransformDelta(double x1, double y1, double& x2, double& y2) const noexcept {
    FTextMatrix.TransformDelta(x1, y1, x2, y2);
  }
  // Linear part (TextMatrix × CTM) × FontSize, no translation.
  [[nodiscard]] TkwPDMatrix GetFontTransMatrix() const noexcept;
  // The length of (0, FontSize) through the text matrix and the CTM, without translations.
  double GetTransformedFontSize() const noexcept;

  // Copies the first length entries (at most those dash holds).
  void SetLineDash(const TkwDashArray& dash, int length, double start);
  const TkwDashArray& GetLineDash() const noexcept { return FLineDash; }
  int GetLineLength() const noexcept { return FLineLength; }
  double GetLineStart() const noexcept { return FLineStart; }

  void SetFillColor(const TkwColorComp& value) noexcept { FFillColor = value; }
  void SetStrokeColor(const TkwColorComp& value) noexcept { FStrokeColor = value; }
  const TkwColorComp& GetFillColor() const noexcept { return FFillColor; }
  const TkwColorComp& GetStrokeColor() const noexcept { return FStrokeColor; }
  // The Owned flag of the side is for the caller to set afterwards.
  void SetFillColorSpace(std::shared_ptr<const TkwPDColorSpace> value) noexcept { FFillColorSpace = std::move(value); }
  void SetStrokeColorSpace(std::shared_ptr<const TkwPDColorSpace> value) noexcept {
    FStrokeColorSpace = std::move(value);
  }
  const TkwPDColorSpace* GetFillColorSpace() const noexcept { return FFillColorSpace.get(); }
  const TkwPDColorSpace* GetStrokeColorSpace() const noexcept { return FStrokeColorSpace.get(); }
  const std::shared_ptr<const TkwPDColorSpace>& GetFillColorSpaceRef() const noexcept { return FFillColorSpace; }
  const std::shared_ptr<const TkwPDColorSpace>& GetStrokeColorSpaceRef() const noexcept { return FStrokeColorSpace; }
  // Converted by the side's colour space; without one gray 0, RGB 0 0 0 and CMYK 0 0 0 0, except that the
  // fill RGB of no space or a pattern space is the first three raw components.
  void GetFillGray(int& gray) const;
  void GetFillRGB(TkwRGB& rgb) const;
  void GetFillCMYK(TkwCMYK& cmyk) const;
  void GetStrokeGray(int& gray) const;
  void GetStrokeRGB(TkwRGB& rgb) const;
  void GetStrokeCMYK(TkwCMYK& cmyk) const;

  TkwPDPath& GetPath() const noexcept { return *FPath; }
  void SetPath(std::unique_ptr<TkwPDPath> value) noexcept { FPath = std::move(value); }
  bool IsCurrentPath() const noexcept { return FPath->IsPath(); }
  bool IsCurrentPoint() const noexcept { return FPath->IsCurrentPoint(); }
  const TkwPDMatrix& GetCTM() const noexcept { return FCTM; }
  void SetCTM(const TkwPDMatrix& value) noexcept { FCTM = value; }
  const TkwPDMatrix& GetTextMatrix() const noexcept { return FTextMatrix; }
  void SetTextMatrix(const TkwPDMatrix& value) noexcept { FTextMatrix = value; }

  int GetLineJoin() const noexcept { return FLineJoin; }
  void SetLineJoin(int value) noexcept { FLineJoin = value; }
  double GetLineWidth() const noexcept { return FLineWidth; }
  void SetLineWidth(double value) noexcept { FLineWidth = value; }
  int GetLineCap() const noexcept { return FLineCap; }
  void SetLineCap(int value) noexcept { FLineCap = value; }
  double GetMiterLimit() const noexcept { return FMiterLimit; }
  void SetMiterLimit(double value) noexcept { FMiterLimit = value; }
  double GetFillOpacity() const noexcept { return FFillOpacity; }
  void SetFillOpacity(double value) noexcept { FFillOpacity = value; }
  double GetStrokeOpacity() const noexcept { return FStrokeOpacity; }
  void SetStrokeOpacity(double value) noexcept { FStrokeOpacity = value; }
  BlendMode GetBlendMode() const noexcept { return FBlendMode; }
  void SetBlendMode(BlendMode value) noexcept { FBlendMode = value; }
  // Inside an isolated transparency group, the blend mode the group is painted with: drawn without their group,
  // shapes there take it in place of the modes set inside, which blend with the group's own drawing alone.
  std::optional<BlendMode> GetIsolatedGroupMode() const noexcept { return FIsolatedGroupMode; }
  void SetIsolatedGroupMode(std::optional<BlendMode> value) noexcept { FIsolatedGroupMode = value; }
  double GetFlatness() const noexcept { return FFlatness; }
  void SetFlatness(double value) noexcept { FFlatness = value; }
  double GethDPI() const noexcept { return FhDPI; }
  void SethDPI(double value) noexcept { FhDPI = value; }
  double GetvDPI() const noexcept { return FvDPI; }
  void SetvDPI(double value) noexcept { FvDPI = value; }
  double GetPageWidth() const noexcept { return FPageWidth; }
  void SetPageWidth(double value) noexcept { FPageWidth = value; }
  double GetPageHeight() const noexcept { return FPageHeight; }
  void SetPageHeight(double value) noexcept { FPageHeight = value; }
  double GetX1() const noexcept { return FX1; }
  void SetX1(double value) noexcept { FX1 = value; }
  double GetY1() const noexcept { return FY1; }
  void SetY1(double value) noexcept { FY1 = value; }
  double GetX2() const noexcept { return FX2; }
  void SetX2(double value) noexcept { FX2 = value; }
  double GetY2() const noexcept { return FY2; }
  void SetY2(double value) noexcept { FY2 = value; }
  double GetLineX() const noexcept { return FLineX; }
  void SetLineX(double value) noexcept { FLineX = value; }
  double GetLineY() const noexcept { return FLineY; }
  void SetLineY(double value) noexcept { FLineY = value; }
  double GetCurX() const noexcept { return FCurX; }
  void SetCurX(double value) noexcept { FCurX = value; }
  double GetCurY() const noexcept { return FCurY; }
  void SetCurY(double value) noexcept { FCurY = value; }
  double GetFontSize() const noexcept { return FFontSize; }
  void SetFontSize(double value) noexcept { FFontSize = value; }
  TkwPDFont* GetFont() const noexcept { return FFont; }
  void SetFont(TkwPDFont* value) noexcept { FFont = value; }
  double GetWordSpace() const noexcept { return FWordSpace; }
  void SetWordSpace(double value) noexcept { FWordSpace = value; }
  double GetCharSpace() const noexcept { return FCharSpace; }
  void SetCharSpace(double value) noexcept { FCharSpace = value; }
  double GetCurCharW() const noexcept { return FCurCharW; }
  void SetCurCharW(double value) noexcept { FCurCharW = value; }
  bool GetStrokeAdjust() const noexcept { return FStrokeAdjust; }
  void SetStrokeAdjust(bool value) noexcept { FStrokeAdjust = value; }
  double GetHorizScaling() const noexcept { return FHorizScaling; }
  void SetHorizScaling(double value) noexcept { FHorizScaling = value; }
  bool GetFillOverprint() const noexcept { return FFillOverprint; }
  void SetFillOverprint(bool value) noexcept { FFillOverprint = value; }
  bool GetStrokeOverPrint() const noexcept { return FStrokeOverPrint; }
  void SetStrokeOverPrint(bool value) noexcept { FStrokeOverPrint = value; }
  double GetRender() const noexcept { return FRender; }
  void SetRender(double value) noexcept { FRender = value; }
  double GetLeading() const noexcept { return FLeading; }
  void SetLeading(double value) noexcept { FLeading = value; }
  double GetRise() const noexcept { return FRise; }
  void SetRise(double value) noexcept { FRise = value; }
  TkwPDPattern* GetFillPattern() const noexcept { return FFillPattern; }
  void SetFillPattern(TkwPDPattern* value) noexcept { FFillPattern = value; }
  TkwPDPattern* GetStrokePattern() const noexcept { return FStrokePattern; }
  bool GetFillCSOwned() const noexcept { return FFillCSOwned; }
  void SetFillCSOwned(bool value) noexcept { FFillCSOwned = value; }
  bool GetStrokeCSOwned() const noexcept { return FStrokeCSOwned; }
  void SetStrokeCSOwned(bool value) noexcept { FStrokeCSOwned = value; }
  int GetRotate() const noexcept { return FRotate; }
  void SetRotate(int value) noexcept { FRotate = value; }
  // Set by devices while they draw a pattern cell; not owned.
  const TkwPDMatrix* GetPatternParentTransform() const noexcept { return FPatternParentTransform; }
  void SetPatternParentTransform(const TkwPDMatrix* value) noexcept { FPatternParentTransform = value; }
  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }

 private:
  TkwPDState(const TkwPDState& other);

  std::unique_ptr<TkwPDPath> FPath;
  int FLineJoin = 0;
  TkwDashArray FLineDash;
  int FLineLength = 0;
  double FLineStart = 0.0;
  double FLineWidth = 1.0;
  int FLineCap = 0;
  double FMiterLimit = 10.0;
  double FFillOpacity = 1.0;
  double FFlatness = 1.0;
  double FvDPI = 0.0;
  double FhDPI = 0.0;
  double FPageWidth = 0.0;
  double FPageHeight = 0.0;
  double FX1 = 0.0;
  double FY1 = 0.0;
  double FX2 = 0.0;
  double FY2 = 0.0;
  double FLineX = 0.0;
  double FLineY = 0.0;
  double FCurX = 0.0;
  double FCurY = 0.0;
  TkwPDMatrix FCTM;
  TkwPDMatrix FTextMatrix;
  double FFontSize = 0.0;
  TkwPDFont* FFont = nullptr;
  double FWordSpace = 0.0;
  double FCharSpace = 0.0;
  double FCurCharW = 0.0;
  bool FStrokeAdjust = false;
  double FHorizScaling = 1.0;
  bool FFillOverprint = false;
  bool FStrokeOverPrint = false;
  double FRender = 0.0;
  double FLeading = 0.0;
  double FStrokeOpacity = 1.0;
  BlendMode FBlendMode = BlendMode::Normal;
  std::optional<BlendMode> FIsolatedGroupMode;
  std::shared_ptr<const TkwPDColorSpace> FStrokeColorSpace;
  std::shared_ptr<const TkwPDColorSpace> FFillColorSpace;
  TkwColorComp FFillColor;
  TkwPDPattern* FFillPattern = nullptr;
  TkwColorComp FStrokeColor;
  TkwPDPattern* FStrokePattern = nullptr;
  double FRise = 0.0;
  std::shared_ptr<TkwPDState> FSaved;
  bool FFillCSOwned = false;
  bool FStrokeCSOwned = false;
  int FRotate = 0;
  const TkwPDMatrix* FPatternParentTransform = nullptr;
  int FPageNumber = 0;
};

}  // namespace kw
