#include "Brush.h"

#include "GraphicsExceptions.h"

namespace kw {

Brush Brush::Hatch(HatchStyle style, Argb foreColor, Argb backColor) {
  Brush b(foreColor);
  b.FKind = BrushKind::Hatch;
  b.FHatchStyle = style;
  b.FBackColor = backColor;
  return b;
}

Brush Brush::Pattern(const Bitmap& bitmap, const Matrix& transform) {
  if (bitmap.IsEmpty()) throw EImageError(kMsgInvalidImageSize);
  Brush b;
  b.FKind = BrushKind::Pattern;
  b.FPattern = std::make_shared<const Bitmap>(bitmap.ConvertTo(PixelFormat::PArgb32));
  b.FTransform = transform;
  return b;
}

bool Brush::HatchBit(HatchStyle style, int x, int y) noexcept {
  x &= 7, y &= 7;
  switch (style) {
    case HatchStyle::Horizontal: return y == 7;
    case HatchStyle::Vertical: return x == 7;
    case HatchStyle::ForwardDiagonal: return x == y;
    case HatchStyle::BackwardDiagonal: return x + y == 7;
    case HatchStyle::Cross: return x == 7 || y == 7;
    case HatchStyle::DiagonalCross: return x == y || x + y == 7;
  }
  return false;
}

}  // namespace kw
