#include "PageRotation.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "Canvas.h"
#include "DrawingDevice.h"

namespace kw {
namespace {

// Puts the canvas's brush and clip back however the drawing ends.
class CanvasStateGuard {
 public:
  explicit CanvasStateGuard(Canvas& canvas)
      : FCanvas(canvas), FBrush(canvas.GetBrush()), FClip(canvas.GetClipRect()) {}
  ~CanvasStateGuard() {
    FCanvas.SetBrush(FBrush);
    if (FClip)
      FCanvas.SetClipRect(*FClip);
    else
      FCanvas.ResetClipRect();
  }
  CanvasStateGuard(const CanvasStateGuard&) = delete;
  CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

  const std::optional<TRect>& GetClip() const noexcept { return FClip; }

 private:
  Canvas& FCanvas;
  CanvasBrush FBrush;
  std::optional<TRect> FClip;
};

TRect Intersect(const TRect& a, const TRect& b) noexcept {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

}  // namespace

bool IsPageRotation(int rotation) noexcept {
  switch (rotation) {
    case 0: case 90: case 180: case 270: case -90: case -180: case -270: return true;
    default: return false;
  }
}

std::optional<Matrix> RotateAndFitMatrix(double width, double height, const TRectF& dest, int rotation) noexcept {
  if (!IsPageRotation(rotation)) return std::nullopt;
  if (!(width > 0 && height > 0 && dest.Width() > 0 && dest.Height() > 0)) return std::nullopt;
  if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  // Exact quarter turns: a rotation through sin and cos would leave near-zero terms that tilt the image.
  // Each turn keeps the content's corner-to-corner box at the origin before the stretch.
  Matrix turn;
  double turnedWidth = width, turnedHeight = height;
  switch (((rotation % 360) + 360) % 360) {
    case 90: turn = Matrix(0, 1, -1, 0, height, 0); std::swap(turnedWidth, turnedHeight); break;
    case 180: turn = Matrix(-1, 0, 0, -1, width, height); break;
    case 270: turn = Matrix(0, -1, 1, 0, 0, width); std::swap(turnedWidth, turnedHeight); break;
    default: break;
  }
  turn.Scale(dest.Width() / turnedWidth, dest.Height() / turnedHeight, MatrixOrder::Append);
  turn.Translate(dest.Left, dest.Top, MatrixOrder::Append);
  return turn;
}

void DrawRotatedAndFitted(Canvas& canvas, int targetWidth, int targetHeight, int rotation, double width,
                          double height, const std::function<void(DrawingDevice&)>& draw) {
  if (targetWidth <= 0 || targetHeight <= 0) return;
  const TRect target{0, 0, targetWidth, targetHeight};
  const CanvasStateGuard guard(canvas);
  canvas.SetClipRect(guard.GetClip() ? Intersect(*guard.GetClip(), target) : target);
  canvas.SetBrush({clWhite, CanvasBrushStyle::Solid});
  canvas.FillRect(target);
  const TRectF dest{0, 0, double(targetWidth), double(targetHeight)};
  const auto fit = RotateAndFitMatrix(width, height, dest, rotation);
  if (!fit || canvas.GetBackend() == nullptr) return;
  canvas.GetBackend()->WithDevice([&](DrawingDevice& device) {
    TransformedDevice turned(device, *fit);
    draw(turned);
  });
}

}  // namespace kw
