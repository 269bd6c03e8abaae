#pragma once

#include "FontFace.h"
#include "Path.h"

namespace kw {

// Collects glyph outlines into a path: each contour starts a figure, Close closes it, and quadratic curves
// become the equal cubic ones. The path outlives the sink.
class PathGlyphSink : public GlyphOutlineSink {
 public:
  explicit PathGlyphSink(Path& path) noexcept : FPath(path) {}
  void MoveTo(TPointF p) override {
    FPath.StartFigure();
    FCurrent = p;
  }
  void LineTo(TPointF p) override {
    FPath.AddLine(FCurrent, p);
    FCurrent = p;
  }
  void QuadTo(TPointF c, TPointF p) override {
    const TPointF c1{FCurrent.X + 2.0 / 3 * (c.X - FCurrent.X), FCurrent.Y + 2.0 / 3 * (c.Y - FCurrent.Y)};
    const TPointF c2{p.X + 2.0 / 3 * (c.X - p.X), p.Y + 2.0 / 3 * (c.Y - p.Y)};
    CubicTo(c1, c2, p);
  }
  void CubicTo(TPointF c1, TPointF c2, TPointF p) override {
    FPath.AddBezier(FCurrent, c1, c2, p);
    FCurrent = p;
  }
  void Close() override { FPath.CloseFigure(); }

 private:
  Path& FPath;
  TPointF FCurrent{};
};

}  // namespace kw
