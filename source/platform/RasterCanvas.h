#pragma once

#include <optional>

#include "Canvas.h"
#include "Graphics.h"

namespace kw {

// The fill a canvas brush gives on a raster target: hatches in the brush colour over a clear background;
// nothing for a clear brush.
std::optional<Brush> CanvasBrushToBrush(const CanvasBrush& brush);

// Rasterises canvas calls into a PArgb32 bitmap through Graphics, with the pixel rules of a screen device
// context: aliased shapes, one-pixel pens on exact pixels with the end pixel left out, rectangles exclusive
// of right and bottom, text filled from glyph outlines with smoothed edges. The bitmap must outlive the
// backend. Raises EPixelFormatError for a bitmap of another format.
class RasterCanvasBackend : public CanvasBackend {
 public:
  explicit RasterCanvasBackend(Bitmap& target);

  void Line(TPoint from, TPoint to, const CanvasPen& pen) override;
  void Polyline(std::span<const TPoint> points, const CanvasPen& pen) override;
  void FillRect(const TRect& rect, const CanvasBrush& brush) override;
  void FrameRect(const TRect& rect, const CanvasBrush& brush) override;
  void Rectangle(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) override;
  void Ellipse(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) override;
  void Polygon(std::span<const TPoint> points, const CanvasPen& pen, const CanvasBrush& brush) override;
  void TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
               const CanvasBrush& brush) override;
  void TextOutSpaced(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                     const CanvasBrush& brush, std::span<const int> advances) override;
  void StretchDraw(const TRect& rect, const Bitmap& image) override;
  void SetClipRect(const TRect* rect) override;
  void WithDevice(const std::function<void(DrawingDevice&)>& draw) override;

 private:
  // Draws the outline of a figure through its corner points; closed adds the segment back to the start.
  void StrokeFigure(std::span<const TPoint> points, bool closed, const CanvasPen& pen);
  void FillPath(const Path& path, const CanvasBrush& brush);
  // Background, glyphs from glyphs (filled into a path from the baseline origin) and the font's lines over
  // width pixels.
  void DrawText(TPoint at, int width, const Font& font, const FontFace& face, const CanvasBrush& brush,
                const std::function<void(TPointF, GlyphOutlineSink&)>& glyphs);

  Bitmap& FTarget;
  Graphics FGraphics;
};

}  // namespace kw
