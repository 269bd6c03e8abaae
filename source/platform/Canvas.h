#pragma once

// A device-context style canvas: pen, brush and font state, integer drawing calls and text measuring at
// 96 dpi, forwarded to a backend that rasterises or records them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "Bitmap.h"
#include "Colors.h"
#include "Fonts.h"
#include "Geometry.h"
#include "Matrix.h"
#include "Object.h"

namespace kw {

class DrawingDevice;

enum class CanvasPenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class CanvasBrushStyle : std::uint8_t {
  Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross
};

// Width 0 and 1 are both one pixel wide whatever the mapping; only such pens draw the dashed styles.
struct CanvasPen {
  TColor Color = clBlack;
  int Width = 1;
  CanvasPenStyle Style = CanvasPenStyle::Solid;
  friend bool operator==(const CanvasPen&, const CanvasPen&) = default;
};

// Hatches draw their lines in Color over a transparent background.
struct CanvasBrush {
  TColor Color = clWhite;
  CanvasBrushStyle Style = CanvasBrushStyle::Solid;
  friend bool operator==(const CanvasBrush&, const CanvasBrush&) = default;
};

// What a Canvas draws through. Every call gets the state it needs, so a recorder can emit the changes it
// sees. Rectangles are (left, top) inclusive and (right, bottom) exclusive. The defaults draw nothing,
// which makes the base class a measuring-only surface.
class CanvasBackend {
 public:
  virtual ~CanvasBackend() = default;
  // From `from` to `to`, the end pixel excluded.
  virtual void Line(TPoint from, TPoint to, const CanvasPen& pen) {}
  virtual void Polyline(std::span<const TPoint> points, const CanvasPen& pen) {}
  virtual void FillRect(const TRect& rect, const CanvasBrush& brush) {}
  // A border one pixel wide, in the brush.
  virtual void FrameRect(const TRect& rect, const CanvasBrush& brush) {}
  virtual void Rectangle(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) {}
  virtual void Ellipse(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) {}
  // Closed, filled with the alternate rule.
  virtual void Polygon(std::span<const TPoint> points, const CanvasPen& pen, const CanvasBrush& brush) {}
  // at: the top-left corner of the text's cell; face: what font resolved to.
  virtual void TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                       const CanvasBrush& brush) {}
  // TextOut with the pen advanced by advances, one per UTF-16 unit of text; the default draws as TextOut.
  virtual void TextOutSpaced(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                             const CanvasBrush& brush, std::span<const int> advances) {
    TextOut(at, text, font, face, brush);
  }
  virtual void StretchDraw(const TRect& rect, const Bitmap& image) {}
  // nullptr removes the clip.
  virtual void SetClipRect(const TRect* rect) {}
  // Maps what is drawn from here on (canvas calls and device drawing alike) through m, after their own
  // coordinates; the identity ends it. A backend that cannot map ignores it.
  virtual void SetCanvasTransform(const Matrix& m) {}
  // Runs draw with a device onto this backend's surface, in its pixels, inside the current clip; metafiles
  // and recorded graphics play through it. The base has no device and does not call draw.
  virtual void WithDevice(const std::function<void(DrawingDevice&)>& draw) {}
};

// The canvas callers draw on: current pen, brush, font and pen position, and a backend. It owns the backend;
// a canvas without one measures text and draws nothing. Not thread-safe. Raises EFontError when no font at
// all can be opened.
class Canvas : public TObject {
 public:
  explicit Canvas(std::unique_ptr<CanvasBackend> backend = nullptr);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  CanvasPen& GetPen() noexcept { return FPen; }
  CanvasBrush& GetBrush() noexcept { return FBrush; }
  Font& GetFont() noexcept { return FFont; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  void SetBrush(const CanvasBrush& value) noexcept { FBrush = value; }
  void SetFont(const Font& value) { FFont = value; }
  TPoint GetPenPos() const noexcept { return FPenPos; }
  CanvasBackend* GetBackend() const noexcept { return FBackend.get(); }

  void MoveTo(int x, int y) noexcept { FPenPos = {x, y}; }
  void LineTo(int x, int y);
  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void Rectangle(const TRect& rect);
  void Ellipse(const TRect& rect);
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  void TextOut(int x, int y, std::u16string_view text);
  void Draw(int x, int y, const Bitmap& image);
  void StretchDraw(const TRect& rect, const Bitmap& image);
  const std::optional<TRect>& GetClipRect() const noexcept { return FClipRect; }
  void SetClipRect(const TRect& rect);
  void ResetClipRect();

  TSize TextExtent(std::u16string_view text);
  int TextWidth(std::u16string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::u16string_view text) { return TextExtent(text).cy; }
  // The extent page layout measures with (FontFace::GetLayoutTextExtent) at an em of emPixels, the exact
  // size the font's whole-pixel height stands for; drawing still uses TextExtent.
  TSize LayoutTextExtent(std::u16string_view text, double emPixels);
  double LayoutTextWidth(std::u16string_view text, double emPixels);  // LayoutTextExtent's cx unrounded
  // Draws the text with its glyphs where LayoutTextExtent measures them (FontFace::GetLayoutAdvances);
  // shaped text draws as TextOut draws it.
  void LayoutTextOut(int x, int y, std::u16string_view text, double emPixels);
  const TextMetrics& GetTextMetrics() { return GetFontFace().GetTextMetrics(); }
  // The face the current font resolves to; re-resolved when name, height or bold/italic change.
  const FontFace& GetFontFace();

 private:
  CanvasBackend& Backend() noexcept;

  std::unique_ptr<CanvasBackend> FBackend;
  CanvasPen FPen;
  CanvasBrush FBrush;
  Font FFont;
  TPoint FPenPos;
  std::optional<TRect> FClipRect;
  Font FFaceFont;  // the font FFace was resolved for
  std::shared_ptr<const FontFace> FFace;
};

}  // namespace kw
