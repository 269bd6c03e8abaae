#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Bitmap.h"

namespace kw {

enum class LineJoin : std::uint8_t { Miter, Round, Bevel };
enum class LineCap : std::uint8_t { Flat, Round, Square };

// How lines are stroked. Width is in world units; 0 draws one device pixel whatever the transform.
// The dash pattern and offset are in multiples of the width (of one pixel for width 0); an empty
// pattern draws solid. A value type.
class Pen {
 public:
  explicit Pen(Argb color = MakeArgb(255, 0, 0, 0), double width = 1) noexcept
      : FColor(color), FWidth(width < 0 ? 0 : width) {}

  Argb GetColor() const noexcept { return FColor; }
  void SetColor(Argb value) noexcept { FColor = value; }
  double GetWidth() const noexcept { return FWidth; }
  void SetWidth(double value) noexcept { FWidth = value < 0 ? 0 : value; }
  LineJoin GetLineJoin() const noexcept { return FLineJoin; }
  void SetLineJoin(LineJoin value) noexcept { FLineJoin = value; }
  double GetMiterLimit() const noexcept { return FMiterLimit; }
  // Limits below 1 act as 1, where every miter is cut to a bevel.
  void SetMiterLimit(double value) noexcept { FMiterLimit = value < 1 ? 1 : value; }
  LineCap GetStartCap() const noexcept { return FStartCap; }
  LineCap GetEndCap() const noexcept { return FEndCap; }
  void SetStartCap(LineCap value) noexcept { FStartCap = value; }
  void SetEndCap(LineCap value) noexcept { FEndCap = value; }
  void SetLineCap(LineCap start, LineCap end) noexcept { FStartCap = start, FEndCap = end; }

  std::span<const double> GetDashPattern() const noexcept { return FDashPattern; }
  // Entries that are not positive become 0.1 so a pattern never stalls; an all-zero total draws solid.
  void SetDashPattern(std::span<const double> pattern);
  void SetSolid() noexcept { FDashPattern.clear(); }
  double GetDashOffset() const noexcept { return FDashOffset; }
  void SetDashOffset(double value) noexcept { FDashOffset = value; }
  // Kept for targets that keep it; drawing into pixels covers what lies beneath whatever the mode.
  BlendMode GetBlendMode() const noexcept { return FBlendMode; }
  void SetBlendMode(BlendMode value) noexcept { FBlendMode = value; }

 private:
  Argb FColor;
  double FWidth;
  LineJoin FLineJoin = LineJoin::Miter;
  double FMiterLimit = 10;
  LineCap FStartCap = LineCap::Flat;
  LineCap FEndCap = LineCap::Flat;
  std::vector<double> FDashPattern;
  double FDashOffset = 0;
  BlendMode FBlendMode = BlendMode::Normal;
};

}  // namespace kw
