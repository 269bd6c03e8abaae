#include "Canvas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kw {

namespace {

CanvasBackend& NoBackend() {
  static CanvasBackend none;
  return none;
}

bool SameFace(const Font& a, const Font& b) noexcept {
  const FontStyles shape{FontStyle::Bold, FontStyle::Italic};
  return a.GetHeight() == b.GetHeight() && a.GetStyle() * shape == b.GetStyle() * shape &&
         a.GetName() == b.GetName();
}

}  // namespace

Canvas::Canvas(std::unique_ptr<CanvasBackend> backend) : FBackend(std::move(backend)) {}

CanvasBackend& Canvas::Backend() noexcept { return FBackend != nullptr ? *FBackend : NoBackend(); }

void Canvas::LineTo(int x, int y) {
  Backend().Line(FPenPos, {x, y}, FPen);
  FPenPos = {x, y};
}

void Canvas::FillRect(const TRect& rect) { Backend().FillRect(rect, FBrush); }
void Canvas::FrameRect(const TRect& rect) { Backend().FrameRect(rect, FBrush); }
void Canvas::Rectangle(const TRect& rect) { Backend().Rectangle(rect, FPen, FBrush); }
void Canvas::Ellipse(const TRect& rect) { Backend().Ellipse(rect, FPen, FBrush); }
void Canvas::Polygon(std::span<const TPoint> points) { Backend().Polygon(points, FPen, FBrush); }

void Canvas::Polyline(std::span<const TPoint> points) {
  Backend().Polyline(points, FPen);
}

void Canvas::TextOut(int x, int y, std::u16string_view text) {
  const FontFace& face = GetFontFace();
  Backend().TextOut({x, y}, text, FFont, face, FBrush);
  FPenPos = {x + face.GetTextWidth(text), y};
}

void Canvas::Draw(int x, int y, const Bitmap& image) {
  StretchDraw({x, y, x + image.GetWidth(), y + image.GetHeight()}, image);
}

void Canvas::StretchDraw(const TRect& rect, const Bitmap& image) { Backend().StretchDraw(rect, image); }

void Canvas::SetClipRect(const TRect& rect) {
  FClipRect = rect;
  Backend().SetClipRect(&rect);
}

void Canvas::ResetClipRect() {
  FClipRect.reset();
  Backend().SetClipRect(nullptr);
}

const FontFace& Canvas::GetFontFace() {
  if (FFace == nullptr || !SameFace(FFaceFont, FFont)) {
    FFace = Fonts::GetFace(FFont);
    FFaceFont = FFont;
  }
  return *FFace;
}

TSize Canvas::TextExtent(std::u16string_view text) { return GetFontFace().GetTextExtent(text); }

TSize Canvas::LayoutTextExtent(std::u16string_view text, double emPixels) {
  return GetFontFace().GetLayoutTextExtent(text, emPixels);
}

double Canvas::LayoutTextWidth(std::u16string_view text, double emPixels) {
  return GetFontFace().GetLayoutTextWidth(text, emPixels);
}

void Canvas::LayoutTextOut(int x, int y, std::u16string_view text, double emPixels) {
  const FontFace& face = GetFontFace();
  const std::vector<int> advances = face.GetLayoutAdvances(text, emPixels);
  if (advances.empty()) {
    TextOut(x, y, text);
    return;
  }
  Backend().TextOutSpaced({x, y}, text, FFont, face, FBrush, advances);
  long width = 0;
  for (int advance : advances) width += advance;
  FPenPos = {int(std::min<long>(x + width, INT32_MAX)), y};
}

}  // namespace kw
