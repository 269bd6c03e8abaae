#include "DrawingDevice.h"

#include <algorithm>
#include <cmath>

#include "Graphics.h"
#include "RasterOps.h"

namespace kw {

void DrawingDevice::FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) {
  Path placed = outline;
  placed.Transform(place);
  FillPath(brush, placed);
}

TransformedDevice::TransformedDevice(DrawingDevice& inner, const Matrix& fixed) : FInner(inner), FFixed(fixed) {
  FInner.SetTransform(fixed);
}

void TransformedDevice::SetTransform(const Matrix& m) { FInner.SetTransform(m * FFixed); }

GraphicsDevice::GraphicsDevice(Graphics& graphics, Bitmap* target)
    : FGraphics(graphics), FTarget(target), FInitial(graphics.GetTransform()), FBase(graphics.Save()) {}

GraphicsDevice::~GraphicsDevice() { FGraphics.Restore(FBase); }

void GraphicsDevice::SetTransform(const Matrix& m) {
  FCurrent = m;
  FGraphics.SetTransform(FCurrent * FInitial);
}

void GraphicsDevice::SetClip(std::span<const Path> paths) {
  FGraphics.Restore(FBase);
  FBase = FGraphics.Save();
  ApplyRenderingModes();  // the restore above brought back the modes of construction
  FGraphics.SetTransform(FCurrent * FInitial);
  for (const Path& path : paths) FGraphics.SetClip(path, CombineMode::Intersect);
}

void GraphicsDevice::SetRenderingModes(SmoothingMode smoothing, InterpolationMode interpolation,
                                       PixelOffsetMode pixelOffset) {
  FHasModes = true;
  FSmoothing = smoothing;
  FInterpolation = interpolation;
  FPixelOffset = pixelOffset;
  ApplyRenderingModes();
}

void GraphicsDevice::ApplyRenderingModes() {
  if (!FHasModes) return;
  FGraphics.SetSmoothingMode(FSmoothing);
  FGraphics.SetInterpolationMode(FInterpolation);
  FGraphics.SetPixelOffsetMode(FPixelOffset);
}

void GraphicsDevice::FillPath(const Brush& brush, const Path& path) { FGraphics.FillPath(brush, path); }

void GraphicsDevice::FillGlyphs(const Brush& brush, const Path& path) {
  const SmoothingMode smoothing = FGraphics.GetSmoothingMode();
  FGraphics.SetSmoothingMode(SmoothingMode::AntiAlias);
  FGraphics.FillPath(brush, path);
  FGraphics.SetSmoothingMode(smoothing);
}

void GraphicsDevice::DrawPath(const Pen& pen, const Path& path) { FGraphics.DrawPath(pen, path); }

void GraphicsDevice::DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) {
  FGraphics.DrawImage(image, dest, src, alpha);
}

void GraphicsDevice::FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) {
  FGraphics.FillGlyph(brush, outline, place);
}

bool GraphicsDevice::RasterOperation(const TRectF& dest, const Bitmap* source, const TRectF& src,
                                     std::uint32_t rop, const Brush* pattern) {
  // The target's pixels are combined directly: glyphs still gathered are drawn first.
  FGraphics.Flush();
  const Matrix m = FCurrent * FInitial;
  if (FTarget == nullptr || m.M12() != 0 || m.M21() != 0) return false;
  const TPointF a = m.TransformPoint({dest.Left, dest.Top});
  const TPointF b = m.TransformPoint({dest.Right, dest.Bottom});
  const double x0 = std::nearbyint(std::min(a.X, b.X)), x1 = std::nearbyint(std::max(a.X, b.X));
  const double y0 = std::nearbyint(std::min(a.Y, b.Y)), y1 = std::nearbyint(std::max(a.Y, b.Y));
  // Only the part on the target matters; bounding it first keeps the stretched copy small.
  const double cx0 = std::max(x0, 0.0), cy0 = std::max(y0, 0.0);
  const double cx1 = std::min(x1, double(FTarget->GetWidth())), cy1 = std::min(y1, double(FTarget->GetHeight()));
  if (!(cx0 < cx1 && cy0 < cy1)) return true;
  const int w = int(cx1 - cx0), h = int(cy1 - cy0);
  if (source == nullptr || !RasterOpUsesSource(rop))
    return BitBlt(*FTarget, int(cx0), int(cy0), w, h, nullptr, 0, 0, rop, pattern), true;
  // Sample the source through the inverse mapping so mirroring and partial visibility come out right.
  Bitmap stretched(w, h, PixelFormat::Argb32);
  const double sx = src.Width() / (b.X - a.X), sy = src.Height() / (b.Y - a.Y);
  for (int y = 0; y < h; ++y) {
    const double fy = src.Top + (cy0 + y + 0.5 - a.Y) * sy;
    const int iy = std::clamp(int(std::floor(fy)), 0, source->GetHeight() - 1);
    for (int x = 0; x < w; ++x) {
      const double fx = src.Left + (cx0 + x + 0.5 - a.X) * sx;
      const int ix = std::clamp(int(std::floor(fx)), 0, source->GetWidth() - 1);
      stretched.SetPixel(x, y, source->GetPixel(ix, iy));
    }
  }
  BitBlt(*FTarget, int(cx0), int(cy0), w, h, &stretched, 0, 0, rop, pattern);
  return true;
}

}  // namespace kw
