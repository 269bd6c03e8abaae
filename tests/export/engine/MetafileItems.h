/*
 * Turns recorded document items into short strings that tests can compare as plain text.
 * DescribeItems sends a list through DescribeItem in order, one string per item; DescribeItem
 * finds the concrete type by dynamic_cast and builds its line from the shared helpers for numbers,
 * points, pens and brushes. Optional attributes are added only when set, which keeps the expected
 * text of simple items short.
 */
#pragma once

// One line of text per recorded item, for comparing what the metafile interpreter makes with tables.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kwvCustomWriterHelper.h"

namespace kw::writer::test {

// Rounds to two decimals so that tiny floating-point differences don't show: 2.346 becomes 235 /
// 100, printed as "2.35". Adding 0.0 turns a negative zero into a plain one, so -0.001 prints "0"
// and not "-0". Since %g keeps six significant digits, 12345.67 prints "12345.7". Infinities also
// come out as "nan".
inline std::string Num(double v) {
  if (!std::isfinite(v)) return "nan";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", std::nearbyint(v * 100) / 100 + 0.0);
  return buffer;
}

inline std::string Pt(const TkwPoint& p) { return "(" + Num(p.X) + "," + Num(p.Y) + ")"; }

// Colour in hexadecimal, then width and style as numbers: colour 0xFF, width 1 and style 0 give
// "pen 0000FF/1/0".
inline std::string PenText(const CanvasPen& pen) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "pen %06X/%d/%d", unsigned(pen.Color), pen.Width, int(pen.Style));
  return buffer;
}

inline std::string BrushText(const EngineBrush& brush) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "brush %06X/%d%s", unsigned(brush.Color), int(brush.Style),
                brush.Pattern ? "/pattern" : "");
  return buffer;
}

inline const char* ShapeName(TkwShapeType type) {
  // Indexed by the enum's numeric value without a range check, so the order must match the
  // declaration of TkwShapeType.
  static const char* const names[] = {"line", "rectangle", "roundrect", "ellipse", "polygon",
                                      "polyline", "arc", "chord", "pie", "polybezier"};
  return names[int(type)];
}

inline std::string ShapeText(const TkwShapeItem& shape) {
  std::string out = std::string("shape ") + ShapeName(shape.GetShapeType()) + " " + PenText(shape.GetPen());
  // A shape without a brush is unfilled, and its text then has no brush part.
  if (shape.GetBrush()) out += " " + BrushText(*shape.GetBrush());
  // Join and cap are printed together as soon as either is set, so one of them may show its "none"
  // value.
  if (shape.GetPenJoinStyle() != TkwPenJoinStyle::pjsNone || shape.GetPenCapStyle() != TkwPenCapStyle::pcsNone)
    out += " join " + std::to_string(int(shape.GetPenJoinStyle())) + " cap " +
           std::to_string(int(shape.GetPenCapStyle()));
  for (const TkwPoint& p : shape.GetPoints()) out += " " + Pt(p);
  return out;
}

// The first matching cast decides the text, so a class derived from one of these types is
// described as its base; a TkwImageStream reads "image". Types without a branch fall through to
// "item".
inline std::string DescribeItem(const TkwDocumentItem& item) {
  if (const auto* shape = dynamic_cast<const TkwShapeItem*>(&item)) return ShapeText(*shape);
  if (const auto* clip = dynamic_cast<const TkwClipItem*>(&item)) {
    // A restore is described without its mode and rectangles.
    if (clip->GetRestore()) return "clip restore";
    std::string out = "clip mode " + std::to_string(clip->GetMode());
    for (int i = 0; i < clip->GetNoRects(); ++i) {
      const TRect r = clip->GetRects(i);
      out += " [" + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
             std::to_string(r.Bottom) + "]";
    }
    return out;
  }
  if (const auto* path = dynamic_cast<const TkwPathItem*>(&item)) {
    // Indexed by the numeric value of the path operation, so the order must follow that enum.
    static const char* const names[] = {"begin", "end", "close", "abort", "fill", "strokefill", "stroke", "clip"};
    std::string out = std::string("path ") + names[int(path->GetPathOperation())];
    if (path->GetPathOperation() == TkwPathOperation::poSelectClipPath)
      out += " mode " + std::to_string(path->GetMode());
    if (path->GetFillAlternate()) out += " alternate";
    if (path->GetPen()) out += " " + PenText(*path->GetPen());
    if (path->GetBrush()) out += " " + BrushText(*path->GetBrush());
    if (path->GetBlendMode() != BlendMode::Normal) out += " blend " + std::string(BlendModeName(path->GetBlendMode()));
    return out;
  }
  if (const auto* poly = dynamic_cast<const TkwPolyShapeItem*>(&item)) {
    std::string out = "polyshape";
    for (const auto& shape : poly->GetShapes()) out += " {" + ShapeText(*shape) + "}";
    return out;
  }
  if (const auto* poly = dynamic_cast<const TkwPolyPolygonItem*>(&item)) {
    // The counts show how the flat point list splits into polygons: "counts 3 4" means that the
    // first three points form one polygon and the next four another.
    std::string out = "polypolygon " + std::to_string(poly->GetNoPoly()) + (poly->GetFillAlternate() ? " alternate" : "");
    out += " counts";
    for (int n : poly->GetNoPoints()) out += " " + std::to_string(n);
    for (const TkwPoint& p : poly->GetPointArray()) out += " " + Pt(p);
    return out;
  }
  if (const auto* draw = dynamic_cast<const TkwPolyDrawItem*>(&item)) {
    std::string out = "polydraw";
    // Operations and points are parallel arrays, so there must be an operation for each point
    // index.
    for (std::size_t i = 0; i < draw->GetPoints().size(); ++i)
      out += " " + std::to_string(draw->GetOperations()[i]) + Pt(draw->GetPoints()[i]);
    return out;
  }
  if (dynamic_cast<const TkwEOFItem*>(&item)) return "eof";
  if (const auto* text = dynamic_cast<const TkwTextItem*>(&item)) {
    std::string out = "text " + Pt({text->GetX(), text->GetY()});
    for (int i = 0; i < text->GetLines().Count(); ++i) {
      out += " '";
      for (char16_t c : text->GetLines().Get(i)) out += c < 128 ? char(c) : '?';
      out += "'";
    }
    return out;
  }
  if (dynamic_cast<const TkwImageItem*>(&item)) return "image";
  return "item";
}

inline std::vector<std::string> DescribeItems(const TkwCustomDocumentEngine::TkwSharedItems& items) {
  std::vector<std::string> out;
  // Dereferences without a check, so the list must hold no null pointers.
  for (const auto& item : items) out.push_back(DescribeItem(*item));
  return out;
}

}  // namespace kw::writer::test
