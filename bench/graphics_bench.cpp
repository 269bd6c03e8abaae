// Fill and stroke of one large path through Graphics versus the same calls made on cairo directly, so the
// wrapper's overhead (path conversion, state handling) shows as the ratio of the two times.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "Graphics.h"

namespace kw {
namespace {

constexpr int kSize = 1024;

// 100 wavy bands of 200 segments each, every fourth a curve: many segments, few crossings.
Path MakePath() {
  Path p(FillMode::Winding);
  for (int band = 0; band < 100; ++band) {
    const double top = band * 10.0 + 2;
    TPointF last{0, top};
    for (int i = 1; i <= 200; ++i) {
      const TPointF next{i * 5.0, top + 3 * std::sin(i * 0.7)};
      if (i % 4 == 0)
        p.AddBezier(last, {last.X + 2, last.Y - 3}, {next.X - 2, next.Y + 3}, next);
      else
        p.AddLine(last, next);
      last = next;
    }
    p.AddLine(last, {last.X, top + 6});
    p.AddLine({last.X, top + 6}, {0, top + 6});
    p.CloseFigure();
  }
  return p;
}

void BM_GraphicsFillStroke(benchmark::State& state) {
  const Path path = MakePath();
  Bitmap target(kSize, kSize, PixelFormat::PArgb32);
  Graphics g(target);
  g.SetSmoothingMode(SmoothingMode::AntiAlias);
  g.SetPixelOffsetMode(PixelOffsetMode::Half);
  const Brush brush(MakeArgb(255, 30, 60, 200));
  Pen pen(MakeArgb(255, 0, 0, 0), 1.5);
  pen.SetLineJoin(LineJoin::Round);
  for (auto _ : state) {
    g.FillPath(brush, path);
    g.DrawPath(pen, path);
  }
}
BENCHMARK(BM_GraphicsFillStroke)->Unit(benchmark::kMillisecond);

void BM_CairoFillStroke(benchmark::State& state) {
  const Path path = MakePath();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  const auto pts = path.GetPoints();
  const auto types = path.GetTypes();
  const auto emit = [&] {
    cairo_new_path(cr);
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const std::uint8_t kind = types[i] & PathPointType::TypeMask;
      std::uint8_t last = types[i];
      if (kind == PathPointType::Start) {
        cairo_move_to(cr, pts[i].X, pts[i].Y);
      } else if (kind == PathPointType::Bezier) {
        cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
        i += 2;
        last = types[i];
      } else {
        cairo_line_to(cr, pts[i].X, pts[i].Y);
      }
      if (last & PathPointType::CloseSubpath) cairo_close_path(cr);
    }
  };
  for (auto _ : state) {
    emit();
    cairo_set_source_rgba(cr, 200 / 255.0, 60 / 255.0, 30 / 255.0, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    emit();
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFillStroke)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
