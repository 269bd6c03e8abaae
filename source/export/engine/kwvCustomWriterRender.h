#pragma once

// GDI figures that the canvas has no call for, drawn with the canvas's pen and brush: the engine's bitmap
// fallbacks use them, and so can anything that wants the same pixels.

#include <span>

#include "Canvas.h"
#include "Path.h"

namespace kw::writer {

enum class TkwArcKind : std::uint8_t { akArc, akChord, akPie };

// Rectangle with corners rounded by an ellipse of cornerWidth x cornerHeight.
void CanvasRoundRect(Canvas& canvas, const TRect& rect, int cornerWidth, int cornerHeight);
// The part of the ellipse in box running counter-clockwise from the ray through start to the ray through
// end; a chord closes it with a straight line, a pie through the centre. Arcs are not filled.
void CanvasArc(Canvas& canvas, const TRect& box, TPoint start, TPoint end, TkwArcKind kind);
// A start point and three points per cubic segment; a short last segment is left out.
void CanvasPolyBezier(Canvas& canvas, std::span<const TPoint> points);
// The polygons filled together by the fill rule, then each outlined. A pattern brush fills through its
// tile when pattern is given.
void CanvasPolyPolygon(Canvas& canvas, std::span<const std::span<const TPoint>> polygons, FillMode fillMode,
                       const Bitmap* pattern = nullptr);

}  // namespace kw::writer
