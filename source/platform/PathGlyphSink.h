#pragma once

#include <utility>

#include "FontFace.h"
#include "Path.h"

namespace kw {

// The cubic curve's control points equal to the quadratic curve from `from` through control c to `to`.
inline std::pair<TPointF, TPointF> CubicControls(TPointF from, TPointF c, TPointF to) noexcept {
  return {{from.X + 2.0 / 3 * (c.X - from.X), from.Y + 2.0 / 3 * (c.Y - from.Y)},
          {to.X + 2.0 / 3 * (c.X - to.X), to.Y + 2.0 / 3 * (c.Y - to.Y)}};
}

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
    const auto [c1, c2] = CubicControls(FCurrent, c, p);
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
