#pragma once

#include <cstdint>
#include <memory>

#include "Bitmap.h"
#include "Matrix.h"

namespace kw {

enum class BrushKind : std::uint8_t { Solid, Hatch, Pattern };

// The six classic hatches, drawn as 8x8 device-pixel cells aligned to the device origin.
enum class HatchStyle : std::uint8_t { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

// How an area is filled: one colour, a hatch of two colours, or a tiled bitmap. A pattern bitmap is tiled
// in world space from the origin through the brush's transform; it is held as premultiplied pixels and
// shared between copies of the brush. A value type.
class Brush {
 public:
  explicit Brush(Argb color = MakeArgb(255, 0, 0, 0)) noexcept : FForeColor(color) {}
  static Brush Hatch(HatchStyle style, Argb foreColor, Argb backColor);
  // Raises EImageError for an empty bitmap.
  static Brush Pattern(const Bitmap& bitmap, const Matrix& transform = Matrix());

  BrushKind GetKind() const noexcept { return FKind; }
  // The colour of a solid brush, the lines of a hatch.
  Argb GetColor() const noexcept { return FForeColor; }
  void SetColor(Argb value) noexcept { FForeColor = value; }
  Argb GetBackColor() const noexcept { return FBackColor; }
  HatchStyle GetHatchStyle() const noexcept { return FHatchStyle; }
  // Whether the hatch cell has its line colour at (x mod 8, y mod 8).
  static bool HatchBit(HatchStyle style, int x, int y) noexcept;
  const Bitmap* GetPattern() const noexcept { return FPattern.get(); }
  const Matrix& GetTransform() const noexcept { return FTransform; }
  // Kept for targets that keep it; drawing into pixels covers what lies beneath whatever the mode.
  BlendMode GetBlendMode() const noexcept { return FBlendMode; }
  void SetBlendMode(BlendMode value) noexcept { FBlendMode = value; }

 private:
  BrushKind FKind = BrushKind::Solid;
  Argb FForeColor;
  Argb FBackColor = 0;
  HatchStyle FHatchStyle = HatchStyle::Horizontal;
  std::shared_ptr<const Bitmap> FPattern;  // PArgb32
  Matrix FTransform;
  BlendMode FBlendMode = BlendMode::Normal;
};

}  // namespace kw
