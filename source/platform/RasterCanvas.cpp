#include "RasterCanvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DrawingDevice.h"
#include "PathGlyphSink.h"

namespace kw {

namespace {

Argb ToArgb(TColor color) noexcept {
  const TColor rgb = ColorToRGB(color);
  return MakeArgb(255, std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16));
}


// On and off run lengths of the one-pixel dashed styles, in pixels.
std::span<const int> DashPattern(CanvasPenStyle style) noexcept {
  static constexpr int kDash[] = {18, 6};
  static constexpr int kDot[] = {3, 3};
  static constexpr int kDashDot[] = {9, 6, 3, 6};
  static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case CanvasPenStyle::Dash: return kDash;
    case CanvasPenStyle::Dot: return kDot;
    case CanvasPenStyle::DashDot: return kDashDot;
    case CanvasPenStyle::DashDotDot: return kDashDotDot;
    default: return {};
  }
}

bool IsThin(const CanvasPen& pen) noexcept { return pen.Width <= 1; }

// Adds the pixels of a one-pixel line to a path as unit squares, Bresenham-stepped with the end pixel left
// out, skipping the off runs of the dash pattern.
void AddThinLine(Path& path, TPoint from, TPoint to, std::span<const int> dashes) {
  const long dx = std::labs(long(to.X) - from.X);
  const long dy = -std::labs(long(to.Y) - from.Y);
  const int sx = from.X < to.X ? 1 : -1;
  const int sy = from.Y < to.Y ? 1 : -1;
  long error = dx + dy;
  long x = from.X;
  long y = from.Y;
  std::size_t dash = 0;
  int left = dashes.empty() ? 0 : dashes[0];
  while (x != to.X || y != to.Y) {
    if (dashes.empty() || dash % 2 == 0) {
      path.StartFigure();
      path.AddRectangle({double(x), double(y), double(x + 1), double(y + 1)});
    }
    if (!dashes.empty() && --left == 0) {
      dash = (dash + 1) % dashes.size();
      left = dashes[dash];
    }
    const long twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

TPointF Centre(TPoint p) noexcept { return {p.X + 0.5, p.Y + 0.5}; }

}  // namespace

std::optional<Brush> CanvasBrushToBrush(const CanvasBrush& brush) {
  const Argb color = ToArgb(brush.Color);
  switch (brush.Style) {
    case CanvasBrushStyle::Solid: return Brush(color);
    case CanvasBrushStyle::Clear: return std::nullopt;
    case CanvasBrushStyle::Horizontal: return Brush::Hatch(HatchStyle::Horizontal, color, 0);
    case CanvasBrushStyle::Vertical: return Brush::Hatch(HatchStyle::Vertical, color, 0);
    case CanvasBrushStyle::FDiagonal: return Brush::Hatch(HatchStyle::ForwardDiagonal, color, 0);
    case CanvasBrushStyle::BDiagonal: return Brush::Hatch(HatchStyle::BackwardDiagonal, color, 0);
    case CanvasBrushStyle::Cross: return Brush::Hatch(HatchStyle::Cross, color, 0);
    case CanvasBrushStyle::DiagCross: return Brush::Hatch(HatchStyle::DiagonalCross, color, 0);
  }
  return std::nullopt;
}

RasterCanvasBackend::RasterCanvasBackend(Bitmap& target) : FTarget(target), FGraphics(target) {
  FGraphics.SetSmoothingMode(SmoothingMode::None);
  // Integer coordinates on pixel edges, so a rectangle [left, right) covers exactly its pixels.
  FGraphics.SetPixelOffsetMode(PixelOffsetMode::Half);
  FGraphics.SetInterpolationMode(InterpolationMode::NearestNeighbor);
}

void RasterCanvasBackend::FillPath(const Path& path, const CanvasBrush& brush) {
  if (const auto fill = CanvasBrushToBrush(brush)) FGraphics.FillPath(*fill, path);
}

void RasterCanvasBackend::StrokeFigure(std::span<const TPoint> points, bool closed, const CanvasPen& pen) {
  if (pen.Style == CanvasPenStyle::Clear || points.size() < 2) return;
  if (IsThin(pen)) {
    Path pixels(FillMode::Winding);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      AddThinLine(pixels, points[i], points[i + 1], DashPattern(pen.Style));
    if (closed) AddThinLine(pixels, points.back(), points.front(), DashPattern(pen.Style));
    FGraphics.FillPath(Brush(ToArgb(pen.Color)), pixels);
    return;
  }
  Path figure;
  std::vector<TPointF> centres;
  centres.reserve(points.size());
  for (const TPoint p : points) centres.push_back(Centre(p));
  figure.AddLines(centres);
  if (closed) figure.CloseFigure();
  Pen stroke(ToArgb(pen.Color), pen.Width);
  stroke.SetLineCap(LineCap::Round, LineCap::Round);
  stroke.SetLineJoin(LineJoin::Round);
  FGraphics.DrawPath(stroke, figure);
}

void RasterCanvasBackend::Line(TPoint from, TPoint to, const CanvasPen& pen) {
  const TPoint points[] = {from, to};
  StrokeFigure(points, false, pen);
}

void RasterCanvasBackend::Polyline(std::span<const TPoint> points, const CanvasPen& pen) {
  StrokeFigure(points, false, pen);
}

void RasterCanvasBackend::FillRect(const TRect& rect, const CanvasBrush& brush) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  if (const auto fill = CanvasBrushToBrush(brush))
    FGraphics.FillRectangle(*fill, {double(rect.Left), double(rect.Top), double(rect.Right), double(rect.Bottom)});
}

void RasterCanvasBackend::FrameRect(const TRect& rect, const CanvasBrush& brush) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1}, brush);
  FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, brush);
  FillRect({rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1}, brush);
  FillRect({rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom - 1}, brush);
}

void RasterCanvasBackend::Rectangle(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) {
  const TRect r{std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::max(rect.Left, rect.Right),
                std::max(rect.Top, rect.Bottom)};
  if (pen.Style == CanvasPenStyle::Clear) {
    // Without an outline the filled area is one pixel smaller at the right and bottom.
    FillRect({r.Left, r.Top, r.Right - 1, r.Bottom - 1}, brush);
    return;
  }
  FillRect(r, brush);
  if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1) return;
  const TPoint corners[] = {{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
  StrokeFigure(corners, true, pen);
}

void RasterCanvasBackend::Ellipse(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) {
  if (rect.Right == rect.Left || rect.Bottom == rect.Top) return;
  Path ellipse;
  ellipse.AddEllipse({rect.Left + 0.5, rect.Top + 0.5, rect.Right - 0.5, rect.Bottom - 0.5});
  FillPath(ellipse, brush);
  if (pen.Style == CanvasPenStyle::Clear) return;
  FGraphics.DrawPath(Pen(ToArgb(pen.Color), std::max(1, pen.Width)), ellipse);
}

void RasterCanvasBackend::Polygon(std::span<const TPoint> points, const CanvasPen& pen, const CanvasBrush& brush) {
  if (points.size() < 2) return;
  Path figure(FillMode::Alternate);
  std::vector<TPointF> centres;
  centres.reserve(points.size());
  for (const TPoint p : points) centres.push_back(Centre(p));
  figure.AddLines(centres);
  figure.CloseFigure();
  FillPath(figure, brush);
  StrokeFigure(points, true, pen);
}

void RasterCanvasBackend::TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                                  const CanvasBrush& brush) {
  DrawText(at, face.GetTextWidth(text), font, face, brush,
           [&](TPointF origin, GlyphOutlineSink& sink) { face.DecomposeText(text, origin, sink); });
}

void RasterCanvasBackend::TextOutSpaced(TPoint at, std::u16string_view text, const Font& font,
                                        const FontFace& face, const CanvasBrush& brush,
                                        std::span<const int> advances) {
  if (advances.size() != text.size()) {
    TextOut(at, text, font, face, brush);
    return;
  }
  long width = 0;
  for (int advance : advances) width += advance;
  DrawText(at, int(std::clamp<long>(width, 0, INT32_MAX)), font, face, brush,
           [&](TPointF origin, GlyphOutlineSink& sink) {
             // Each character at its own pen position; a surrogate pair is one character.
             double pen = origin.X;
             for (std::size_t i = 0; i < text.size();) {
               const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() &&
                                 text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
               const std::size_t n = pair ? 2 : 1;
               face.DecomposeText(text.substr(i, n), {pen, origin.Y}, sink);
               for (std::size_t k = i; k < i + n; ++k) pen += advances[k];
               i += n;
             }
           });
}

void RasterCanvasBackend::DrawText(TPoint at, int width, const Font& font, const FontFace& face,
                                   const CanvasBrush& brush,
                                   const std::function<void(TPointF, GlyphOutlineSink&)>& glyphsOf) {
  const TextMetrics& metrics = face.GetTextMetrics();
  if (brush.Style == CanvasBrushStyle::Solid)
    FillRect({at.X, at.Y, at.X + width, at.Y + metrics.tmHeight}, brush);
  const Brush ink(ToArgb(font.GetColor()));
  const int baseline = at.Y + metrics.tmAscent;
  Path glyphs(FillMode::Winding);
  PathGlyphSink sink(glyphs);
  glyphsOf({double(at.X), double(baseline)}, sink);
  FGraphics.SetSmoothingMode(SmoothingMode::AntiAlias);
  FGraphics.FillPath(ink, glyphs);
  FGraphics.SetSmoothingMode(SmoothingMode::None);
  const OutlineMetrics& outline = face.GetOutlineMetrics();
  const auto bar = [&](int position, int size) {
    const int top = baseline - position - size / 2;
    FGraphics.FillRectangle(ink, {double(at.X), double(top), double(at.X + width), double(top + size)});
  };
  if (font.GetStyle().Contains(FontStyle::Underline))
    bar(outline.otmsUnderscorePosition, outline.otmsUnderscoreSize);
  if (font.GetStyle().Contains(FontStyle::StrikeOut))
    bar(outline.otmsStrikeoutPosition, outline.otmsStrikeoutSize);
}

void RasterCanvasBackend::StretchDraw(const TRect& rect, const Bitmap& image) {
  if (image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  FGraphics.DrawImage(image, {double(rect.Left), double(rect.Top), double(rect.Right), double(rect.Bottom)},
                      {0, 0, double(image.GetWidth()), double(image.GetHeight())});
}

void RasterCanvasBackend::SetClipRect(const TRect* rect) {
  FGraphics.ResetClip();
  if (rect != nullptr)
    FGraphics.SetClip(TRectF{double(rect->Left), double(rect->Top), double(rect->Right), double(rect->Bottom)});
}

void RasterCanvasBackend::WithDevice(const std::function<void(DrawingDevice&)>& draw) {
  GraphicsDevice device(FGraphics, &FTarget);
  draw(device);
}

}  // namespace kw
