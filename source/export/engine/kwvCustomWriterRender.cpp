// The render side of the export engine: item dispatch, the composite text renderers, the bitmap fallbacks
// of the shape hooks, the page border and the image services for writers.

#include "kwvCustomWriterRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "Brush.h"
#include "DrawingDevice.h"
#include "GifCodec.h"
#include "JpegCodec.h"
#include "Numbers.h"
#include "RasterCanvas.h"
#include "kwvCustomWriterHelper.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

// A curve becomes at most 16 straight pieces. The last step has t = 16/16 = 1, so the final piece
// ends on the curve's own end point and the next segment joins without a gap.
constexpr int kBezierSteps = 16;

// Sets the line-art opacity for the scope of one item and puts the previous one back.
class TkwOpacityScope {
 public:
  // The old opacity is read in the initialiser list, before the body overwrites it; reading it
  // later would save the new value and the destructor would restore nothing.
  TkwOpacityScope(TkwLineArtSettings& settings, TkwRenderingOpacity opacity) noexcept
      : FSettings(settings), FSaved(settings.GetOpacity()) {
    FSettings.SetOpacity(opacity);
  }
  // As a destructor this runs however the scope is left, by exception too, so one item's opacity
  // does not leak into the next.
  ~TkwOpacityScope() { FSettings.SetOpacity(FSaved); }
  // A copy would restore the saved opacity a second time, at a moment of its own, so copying is
  // ruled out.
  TkwOpacityScope(const TkwOpacityScope&) = delete;
  TkwOpacityScope& operator=(const TkwOpacityScope&) = delete;

 private:
  // Held by reference: the settings object has to outlive the scope.
  TkwLineArtSettings& FSettings;
  TkwRenderingOpacity FSaved;
};
// The grid, in pixels, to which RenderFallback moves the left and top corners of its bitmaps.
constexpr std::int64_t kHatchSize = 8;

TPoint ToPoint(TPointF p) noexcept { return {RoundInt(p.X), RoundInt(p.Y)}; }

TPointF Lerp(TPointF a, TPointF b, double t) noexcept { return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t}; }

// The figures of a path as integer corner points, Beziers cut into straight steps.
std::vector<std::vector<TPoint>> FlattenPath(const Path& path) {
  std::vector<std::vector<TPoint>> figures;
  const auto points = path.GetPoints();
  const auto types = path.GetTypes();
  for (std::size_t i = 0; i < points.size();) {
    // The mask takes off the flag bits beside the point kind, so the figures returned do not say
    // whether they were closed. Callers know that themselves and pass it to DrawFigure.
    const std::uint8_t kind = types[i] & PathPointType::TypeMask;
    // The empty test makes a path that lacks a leading start point open a figure anyway; without
    // it figures.back() below would be read from an empty vector.
    if (kind == PathPointType::Start || figures.empty()) {
      figures.emplace_back().push_back(ToPoint(points[i]));
      ++i;
    } else if (kind == PathPointType::Bezier && i + 2 < points.size() && i > 0) {
      // A Bezier takes three entries, two controls and the end; its start is the point handled
      // just before, which is why i must be above 0.
      const TPointF p0 = points[i - 1], c1 = points[i], c2 = points[i + 1], p1 = points[i + 2];
      for (int s = 1; s <= kBezierSteps; ++s) {
        const double t = double(s) / kBezierSteps;
        // De Casteljau's construction: three interpolations between the four points, then two
        // between those results, then one gives the curve point at t.
        const TPointF a = Lerp(p0, c1, t), b = Lerp(c1, c2, t), c = Lerp(c2, p1, t);
        const TPointF d = Lerp(a, b, t), e = Lerp(b, c, t);
        const TPoint p = ToPoint(Lerp(d, e, t));
        // Rounding puts neighbouring steps of a small curve on the same pixel, and those repeats
        // are dropped. A figure may therefore shrink to a single point, which DrawFigure handles.
        if (figures.back().back() != p) figures.back().push_back(p);
      }
      i += 3;
    } else {
      // Line points come here, and so do Bezier points with fewer than three entries left, which
      // are then taken as plain corners.
      const TPoint p = ToPoint(points[i]);
      if (figures.back().back() != p) figures.back().push_back(p);
      ++i;
    }
  }
  return figures;
}

// Fills and outlines a closed figure, or outlines an open one.
void DrawFigure(Canvas& canvas, std::span<const TPoint> points, bool closed) {
  if (points.empty()) return;
  // One point has no segment to stroke, so a segment reaching one pixel to the right stands in for
  // it, for closed figures as well as open ones.
  if (points.size() == 1) {
    const TPoint dot[] = {points[0], {points[0].X + 1, points[0].Y}};
    canvas.Polyline(dot);
    return;
  }
  if (closed) {
    canvas.Polygon(points);
  } else {
    canvas.Polyline(points);
  }
}

Argb ToArgb(TColor color) noexcept {
  // System colours are resolved to real ones first. The low byte of the result is red, then come
  // green and blue: 0x000000FF is pure red.
  const TColor rgb = ColorToRGB(color);
  return MakeArgb(255, std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16));
}

// A pattern that holds pixels wins over the brush's style and colour. The result may be empty, and
// the caller then skips the fill.
std::optional<Brush> ToFillBrush(const CanvasBrush& brush, const Bitmap* pattern) {
  if (pattern && !pattern->IsEmpty()) return Brush::Pattern(*pattern);
  return CanvasBrushToBrush(brush);
}

// Degrees from -180 to 180. Since y grows downwards, a point straight below the centre is at 90
// and one straight above at -90.
double AngleOf(TPointF centre, TPoint p) noexcept {
  return std::atan2(p.Y - centre.Y, p.X - centre.X) * 180 / std::numbers::pi;
}

// A pixel coordinate clamped so that padding and offsets stay far from the integer limits.
std::int64_t Pixel(double value) noexcept {
  // Well inside the 32-bit range of about 2.1e9, so a clamped coordinate less a page origin still
  // fits an int.
  constexpr double kLimit = 1e9;
  // Holds for NaN alone, which clamp would pass on and which has no integer value to round to.
  if (!(value == value)) return 0;
  return Round(std::clamp(value, -kLimit, kLimit));
}

// The page coordinate is rounded before the origin is taken off, so a point lands on the same page
// pixel wherever the bitmap's corner lies. With x = 100.4 and an origin of 88 the result is 12.
TPoint ShiftedPoint(double x, double y, TPoint origin) noexcept {
  return {int(Pixel(x) - origin.X), int(Pixel(y) - origin.Y)};
}

// The colour plays no part under the Clear style; this is the brush for shapes that are outlined
// without a fill.
CanvasBrush ClearBrush() noexcept { return {clWhite, CanvasBrushStyle::Clear}; }

// A copy of item with the line as its only line.
void SetOnlyLine(TkwTextItem& item, const UnicodeString& line) {
  // Callers reuse one work item for line after line, so the previous line has to go first.
  item.GetLines().Clear();
  item.GetLines().Add(line);
}

}  // namespace

// Builds the outline from four quarter arcs, flattens it to integer corners and draws it as one
// closed figure with the canvas's current pen and brush. The rectangle's corners may come in
// either order.
void CanvasRoundRect(Canvas& canvas, const TRect& rect, int cornerWidth, int cornerHeight) {
  const TRectF r{double(std::min(rect.Left, rect.Right)), double(std::min(rect.Top, rect.Bottom)),
                 double(std::max(rect.Left, rect.Right)), double(std::max(rect.Top, rect.Bottom))};
  // The corner sizes are the full width and height of the corner ellipse, not radii, and are held
  // to the rectangle's sides: a cornerWidth of 30 on a rectangle 10 wide becomes 10.
  const double w = std::min<double>(std::abs(double(cornerWidth)), r.Width());
  const double h = std::min<double>(std::abs(double(cornerHeight)), r.Height());
  // Without a corner size in either direction, or with an empty rectangle, there is nothing to
  // round.
  if (w <= 0 || h <= 0) {
    canvas.Rectangle(rect);
    return;
  }
  // On the pixel grid of Rectangle: the right and bottom edges are exclusive.
  const TRectF e{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
  Path path;
  // The arcs run clockwise on the page from the left edge, 90 degrees apiece. Their order matters,
  // because the straight sides are the joins between one arc's end and the next one's start.
  path.AddArc({e.Left, e.Top, e.Left + w, e.Top + h}, 180, 90);
  path.AddArc({e.Right - w, e.Top, e.Right, e.Top + h}, 270, 90);
  path.AddArc({e.Right - w, e.Bottom - h, e.Right, e.Bottom}, 0, 90);
  path.AddArc({e.Left, e.Bottom - h, e.Left + w, e.Bottom}, 90, 90);
  path.CloseFigure();
  for (const auto& figure : FlattenPath(path)) DrawFigure(canvas, figure, true);
}

// Draws the part of the box's ellipse between two rays from its centre. The start and end points
// give directions alone and need not lie on the ellipse; kind decides whether the figure stays
// open, is closed straight across, or is closed through the centre.
void CanvasArc(Canvas& canvas, const TRect& box, TPoint start, TPoint end, TkwArcKind kind) {
  const TRectF r{double(std::min(box.Left, box.Right)), double(std::min(box.Top, box.Bottom)),
                 double(std::max(box.Left, box.Right)) - 1, double(std::max(box.Top, box.Bottom)) - 1};
  // After the exclusive edge is taken off, a box one pixel wide or high has no ellipse left and
  // draws nothing.
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const TPointF centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  const double from = AngleOf(centre, start);
  // Counter-clockwise on the page, as angles grow downwards; equal rays give the whole ellipse.
  double sweep = std::fmod(AngleOf(centre, end) - from, 360.0);
  // Brings the sweep into -360 up to but not including 0. From 0 (right) to -90 (top) stays -90;
  // from 0 to 90 (bottom) becomes -270, the long way round over the top; equal angles give -360.
  if (sweep >= 0) sweep -= 360;
  Path arc;
  arc.AddArc(r, from, sweep);
  Path path;
  // A pie starts with the line from the centre to the arc's first point, and closing the figure
  // adds the line back. The count test guards front() against an arc without points.
  if (kind == TkwArcKind::akPie && arc.GetPointCount() > 0) path.AddLine(centre, arc.GetPoints().front());
  path.AddPath(arc, true);
  // For a chord the closing line is the straight edge between the arc's two ends.
  if (kind != TkwArcKind::akArc) path.CloseFigure();
  for (const auto& figure : FlattenPath(path)) DrawFigure(canvas, figure, kind != TkwArcKind::akArc);
}

void CanvasPolyBezier(Canvas& canvas, std::span<const TPoint> points) {
  if (points.size() < 4) return;
  std::vector<TPointF> controls;
  // One start point plus whole groups of three; leftovers are dropped. Nine points give 1 + 8 / 3
  // * 3 = 7, so two curves are drawn and the last two points ignored.
  const std::size_t used = 1 + (points.size() - 1) / 3 * 3;
  for (std::size_t i = 0; i < used; ++i) controls.push_back({double(points[i].X), double(points[i].Y)});
  Path path;
  path.AddBeziers(controls);
  for (const auto& figure : FlattenPath(path)) DrawFigure(canvas, figure, false);
}

// Fills the polygons together and then outlines them one by one. The fill has to be a single path
// so that fillMode can turn overlaps into holes, which separate Polygon calls could not do.
void CanvasPolyPolygon(Canvas& canvas, std::span<const std::span<const TPoint>> polygons, FillMode fillMode,
                       const Bitmap* pattern) {
  if (const auto fill = ToFillBrush(canvas.GetBrush(), pattern); fill && canvas.GetBackend()) {
    Path path(fillMode);
    for (const auto polygon : polygons) {
      // Fewer than two points enclose no area; such a polygon still reaches the outline loop
      // below, where a lone point becomes a dot.
      if (polygon.size() < 2) continue;
      std::vector<TPointF> centres;
      // Integer points name whole pixels on the canvas, while the device takes real coordinates,
      // so the path is moved to the pixel centres to line up with the outline.
      for (const TPoint p : polygon) centres.push_back({p.X + 0.5, p.Y + 0.5});
      path.StartFigure();
      path.AddLines(centres);
      path.CloseFigure();
    }
    canvas.GetBackend()->WithDevice([&](DrawingDevice& device) { device.FillPath(*fill, path); });
  }
  const CanvasBrush brush = canvas.GetBrush();
  // With the brush left in place, Polygon would fill each outline on its own and paint over the
  // holes. The caller's brush is put back after the loop.
  canvas.SetBrush(ClearBrush());
  for (const auto polygon : polygons) DrawFigure(canvas, polygon, true);
  canvas.SetBrush(brush);
}

// --- Dispatch ---

void TkwCustomDocumentEngine::RenderItemList(TkwSharedItems& list) {
  for (const auto& shared : list) {
    TkwDocumentItem* item = shared.get();
    if (!item) continue;
    // The first cast that succeeds decides, and a cast to a base class succeeds for its
    // descendants too. When adding an item type, test it ahead of any class it derives from.
    if (auto* box = dynamic_cast<TkwTextBoxItem*>(item)) {
      RenderTextBox(*box);
    } else if (auto* text = dynamic_cast<TkwTextItem*>(item)) {
      RenderText(*text);
    } else if (auto* stream = dynamic_cast<TkwImageStream*>(item)) {
      RenderImageStream(*stream);
    } else if (auto* image = dynamic_cast<TkwImageItem*>(item)) {
      RenderImage(*image);
    } else if (auto* shape = dynamic_cast<TkwShapeItem*>(item)) {
      // The render hooks receive just the pen, so the join and cap travel through these engine
      // fields and must be set before the dispatch.
      FPenJoin = shape->GetPenJoinStyle();
      FPenCap = shape->GetPenCapStyle();
      // The shape is drawn with the opacity in force when it was recorded, not the engine's current one.
      const TkwOpacityScope opacity(FLineArtSettings, shape->GetLineArtSettings().GetOpacity());
      DispatchShapeItem(*shape);
    } else if (auto* polyShape = dynamic_cast<TkwPolyShapeItem*>(item)) {
      DispatchPolyShapeItem(*polyShape);
    } else if (auto* table = dynamic_cast<TkwTableItem*>(item)) {
      RenderTable(*table);
    } else if (auto* paragraph = dynamic_cast<TkwParagraphItem*>(item)) {
      RenderParagraph(*paragraph);
    } else if (auto* clip = dynamic_cast<TkwClipItem*>(item)) {
      RenderClip(*clip);
    } else if (auto* path = dynamic_cast<TkwPathItem*>(item)) {
      RenderPath(*path);
    } else if (auto* polyPolygon = dynamic_cast<TkwPolyPolygonItem*>(item)) {
      RenderPolyPolygon(*polyPolygon);
    } else if (auto* eof = dynamic_cast<TkwEOFItem*>(item)) {
      RenderEOF(*eof);
    } else if (auto* polyDraw = dynamic_cast<TkwPolyDrawItem*>(item)) {
      RenderPolyDraw(*polyDraw);
    } else {
      // Item types not named above go to this hook.
      RenderCustomItem(*item);
    }
  }
}

void TkwCustomDocumentEngine::DispatchShapeItem(TkwShapeItem& item) {
  const TkwPoints p = item.GetPoints();
  if (p.empty()) return;
  const CanvasPen& pen = item.GetPen();
  // May be null for a shape without a brush; the fallbacks then draw it with a clear one.
  const EngineBrush* brush = item.GetBrush();
  // Each type reads the points it needs; a shape recorded with fewer reads them as the origin.
  const auto at = [&p](std::size_t i) { return i < p.size() ? p[i] : TkwPoint{}; };
  switch (item.GetShapeType()) {
    case TkwShapeType::stLine: RenderLine(at(0).X, at(0).Y, at(1).X, at(1).Y, pen); break;
    case TkwShapeType::stRectangle: RenderRectangle(at(0).X, at(0).Y, at(1).X, at(1).Y, pen, brush); break;
    case TkwShapeType::stRoundRect:
      // The third point holds the corner's width and height, not a place on the page.
      RenderRoundRect(at(0).X, at(0).Y, at(1).X, at(1).Y, at(2).X, at(2).Y, pen, brush);
      break;
    case TkwShapeType::stEllipse: RenderEllipse(at(0).X, at(0).Y, at(1).X, at(1).Y, pen, brush); break;
    case TkwShapeType::stPolygon: RenderPolygon(p, brush, pen, true); break;
    case TkwShapeType::stPolyLine: RenderPolygon(p, brush, pen, false); break;
    case TkwShapeType::stArc:
      // Points 0 and 1 are the corners of the ellipse's box, points 2 and 3 the ends of the start
      // and end rays. Chord and pie read the same layout.
      RenderArc(at(0).X, at(0).Y, at(1).X, at(1).Y, at(2).X, at(2).Y, at(3).X, at(3).Y, pen);
      break;
    case TkwShapeType::stChord:
      RenderChord(at(0).X, at(0).Y, at(1).X, at(1).Y, at(2).X, at(2).Y, at(3).X, at(3).Y, pen, brush);
      break;
    case TkwShapeType::stPie:
      RenderPie(at(0).X, at(0).Y, at(1).X, at(1).Y, at(2).X, at(2).Y, at(3).X, at(3).Y, pen, brush);
      break;
    case TkwShapeType::stPolyBezier: RenderPolyBezier(p, pen); break;
  }
}

void TkwCustomDocumentEngine::DispatchPolyShapeItem(TkwPolyShapeItem& item) {
  if (item.GetShapes().empty() || !item.GetShapes().front()) return;
  // The first shape's type stands for the whole group, so a group is expected to hold one type.
  // Groups that start with anything but a polygon or polyline draw nothing.
  switch (item.GetShapes().front()->GetShapeType()) {
    case TkwShapeType::stPolygon: RenderPolyShapeItem(item, true); break;
    case TkwShapeType::stPolyLine: RenderPolyShapeItem(item, false); break;
    default: break;
  }
}

void TkwCustomDocumentEngine::RenderTextItems(TkwSharedItems& list) {
  for (const auto& shared : list) {
    // Casting a null pointer yields null, so empty entries are skipped along with items that are
    // not text.
    if (auto* text = dynamic_cast<TkwTextItem*>(shared.get())) RenderText(*text);
  }
}

// --- Text ---

bool TkwCustomDocumentEngine::ClipTextToRect(const TkwTextItem& item, UnicodeString& text, double& x) const {
  // Text without a clip rectangle passes unchanged. The function returns false when nothing is to
  // be drawn, and otherwise may shorten text and move x.
  if (!item.GetIsClipRect()) return true;
  const TkwRect& clip = item.GetClipRect();
  const Font& font = item.GetFont();
  const double y = item.GetY();
  // Vertically the text is kept or dropped as a whole. It goes if it starts above the clip, or
  // more than half its height below the bottom: with a bottom of 100 and a height of 20, y = 110
  // stays and y = 111 goes.
  if (y < clip.Top || y > clip.Bottom + GetTextExtent(text, font).cy / 2.0 || x >= clip.Right) return false;
  // Whole characters: a surrogate pair goes or stays together.
  const auto next = [&text](std::size_t i) {
    const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 && text[i + 1] >= 0xDC00 &&
                      text[i + 1] < 0xE000;
    return i + (pair ? 2 : 1);
  };
  const auto width = [&](std::size_t from, std::size_t to) {
    return double(GetWideTextExtent(std::u16string_view(text).substr(from, to - from), font).cx);
  };
  std::size_t first = 0;
  if (x < clip.Left) {
    // Drops characters while the dropped part is narrower than the gap to the clip's left edge.
    // With x = 0, an edge at 25 and characters 10 wide, two go (20 < 25); the third, which crosses
    // the edge, stays and is drawn from the edge.
    for (std::size_t end = next(0); first < text.size() && width(0, end) < clip.Left - x; end = next(end)) {
      first = end;
      if (end >= text.size()) break;
    }
    x = clip.Left;
  }
  std::size_t last = first;
  while (last < text.size()) {
    const std::size_t end = next(last);
    // Keeps characters while they stay more than a pixel short of the right edge: 50 pixels of
    // room and characters 10 wide keep four, as 50 is not below 49. If not even one fits, text
    // becomes empty and the result is still true.
    if (!(width(first, end) < clip.Right - x - 1)) break;
    last = end;
  }
  text = text.substr(first, last - first);
  return true;
}

// Breaks the box into hook calls: a line for each frame side that is on, a rectangle without
// outline for the background, and the text laid out by DrawTextInBox.
void TkwCustomDocumentEngine::RenderTextBox(TkwTextBoxItem& item) {
  const double x = item.GetX(), y = item.GetY();
  const double w = item.GetBoxWidth(), h = item.GetBoxheight();
  const TkwFrame& frame = item.GetFrame();
  const CanvasPen& pen = item.GetPen();
  if (frame.GetIsLeft()) RenderLine(x, y, x, y + h, pen);
  if (frame.GetIsTop()) RenderLine(x, y, x + w, y, pen);
  if (frame.GetIsRight()) RenderLine(x + w, y, x + w, y + h, pen);
  if (frame.GetIsBottom()) RenderLine(x, y + h, x + w, y + h, pen);
  // The item keeps its own tools: a band's text box renders again on every page.
  CanvasPen clearPen = pen;
  clearPen.Style = CanvasPenStyle::Clear;
  const EngineBrush background = item.GetBrush();
  RenderRectangle(x, y, x + w, y + h, clearPen, &background);
  EngineBrush clearBrush = background;
  // The rectangle above has painted the background, so the text gets a brush that paints none.
  // This is done on a copy, which leaves the item's own brush as it was.
  clearBrush.Style = CanvasBrushStyle::Clear;
  clearBrush.Pattern.reset();
  TkwTextItem text;
  text.SetX(x);
  text.SetY(y);
  text.SetFont(item.GetFont());
  text.SetBrush(clearBrush);
  text.SetTextEffects(item.GetTextEffects());
  text.SetRotationAngle(item.GetRotationAngle());
  text.SetAlignment(item.GetAlignment());
  text.GetLines() = item.GetLines();
  // Mind the argument order: the height comes before the width.
  DrawTextInBox(text, item.GetHAlign(), frame.GetInternalMargin(), h, w, item.GetVAlign());
}

// Sends the lines that fit the box to RenderText one at a time, through a work item that carries
// the look of the original. The lines are taken as already broken; none is split here.
void TkwCustomDocumentEngine::DrawTextInBox(const TkwTextItem& item, TkwHAlignment hAlign, const TkwRect& margins,
                                            double boxHeight, double boxWidth, TkwVAlignment vAlign) {
  TkwTextItem work;
  work.SetFont(item.GetFont());
  work.SetBrush(item.GetBrush());
  work.SetTextEffects(item.GetTextEffects());
  work.SetRotationAngle(item.GetRotationAngle());
  work.SetAlignment(item.GetAlignment());
  const Font& font = item.GetFont();
  const TWideStrings& lines = item.GetLines();
  const double usable = boxHeight - margins.Top - margins.Bottom;
  const int h = GetLineHeight(font);
  // A font without height fits no line.
  if (h <= 0) return;
  // Rounding lets a line in when at least about half of it fits: a usable height of 55 with lines
  // of 20 gives 2.75, so three lines, while 45 gives two. Margins larger than the box give a
  // negative quotient, which the clamp turns into no lines.
  const int n = int(std::clamp<std::int64_t>(Round(usable / h), 0, lines.Count()));
  double y;
  switch (vAlign) {
    case TkwVAlignment::vaCenter: y = (usable - double(n) * h) / 2 + item.GetY(); break;
    case TkwVAlignment::vaBottom: y = usable + item.GetY() - double(n) * h; break;
    default: y = item.GetY() + margins.Top; break;
  }
  const double width = boxWidth - margins.Left - margins.Right;
  for (int i = 0; i < n; ++i) {
    UnicodeString line = lines.Get(i);
    const double lineWidth = GetTextExtent(line, font).cx;
    double x = item.GetX() + margins.Left;
    if (hAlign == TkwHAlignment::haRight) {
      x = width + item.GetX() + margins.Left - lineWidth;
    } else if (hAlign == TkwHAlignment::haCenter) {
      x = (width - lineWidth) / 2 + item.GetX() + margins.Left;
    } else if (hAlign == TkwHAlignment::haJustify && i < lines.Count() - 1) {
      // The last line of the text keeps its natural width, as is usual in justified text. The test
      // counts all the lines, not just the n drawn, so a text cut short still has its last visible
      // line justified.
      line = WrapTextToWidth(line, font, width);
    }
    SetOnlyLine(work, line);
    work.SetX(x);
    work.SetY(y);
    RenderText(work);
    // The advance is the measured height of the line just drawn, whereas n and the starting y rest
    // on the font's line height.
    y += GetTextExtent(line, font).cy;
  }
}

// Places each line by the paragraph's indents, alignment and spacing and sends it to RenderText.
// Unlike DrawTextInBox it has no height limit, so every line is drawn.
void TkwCustomDocumentEngine::RenderParagraph(TkwParagraphItem& item) {
  TkwTextItem work;
  work.SetFont(item.GetFont());
  work.SetBrush(item.GetBrush());
  work.SetTextEffects(item.GetTextEffects());
  const TkwTextFormatting& settings = item.GetSettings();
  const Font& font = item.GetFont();
  const TWideStrings& lines = item.GetLines();
  const double x0 = item.GetX() + settings.GetLeftIndent();
  const int h = GetLineHeight(font);
  for (int i = 0; i < lines.Count(); ++i) {
    UnicodeString line = lines.Get(i);
    const double start = i == 0 ? x0 + settings.GetFirstLineIndent() : x0;
    // What the first line's indent adds to its start is taken from its width, so the right edge
    // stays put. With a left indent of 20, a first-line indent of 15 and a width of 300, the first
    // line runs from 35 to 320 and the others from 20 to 320.
    const double p = i == 0 ? item.GetWidth() - settings.GetFirstLineIndent() : item.GetWidth();
    double x = start;
    switch (settings.GetAlignment()) {
      case TkwHAlignment::haRight:
        x = start + p - GetTextExtent(line, font).cx;
        work.SetAlignment(TkwHAlignment::haRight);
        break;
      case TkwHAlignment::haCenter:
        x = start + (p - GetTextExtent(line, font).cx) / 2;
        work.SetAlignment(TkwHAlignment::haCenter);
        break;
      case TkwHAlignment::haJustify:
        if (i < lines.Count() - 1) line = WrapTextToWidth(line, font, p);
        work.SetAlignment(TkwHAlignment::haJustify);
        break;
      default: break;
    }
    SetOnlyLine(work, line);
    work.SetX(x);
    work.SetY(double(std::int64_t(i) * h) * settings.GetLineSpacing() + item.GetY());
    RenderText(work);
  }
}

// --- Bitmap fallbacks ---

TRect TkwCustomDocumentEngine::RenderPageBounds() const {
  // FCurrentPage counts from 1 and the page list from 0. If there is no such page item, the
  // engine's own page settings serve instead.
  const TkwPageItem* page = GetPageItem(FCurrentPage - 1);
  const TkwPageSettings& settings = page ? page->GetSettings() : FPage;
  // The clamp keeps a side between 0 and 1,048,576 pixels, which also bounds the bitmaps
  // RenderFallback makes. A page without width or height leaves nothing to draw on.
  return {0, 0, int(std::clamp<std::int64_t>(Round(settings.GetStoredWidth()), 0, 1 << 20)),
          int(std::clamp<std::int64_t>(Round(settings.GetStoredHeight()), 0, 1 << 20))};
}

// The shared path of the shape fallbacks: finds the pixel box around extent, makes a bitmap for
// its part on the page, lets draw paint there and passes the result to RenderBitmap. The callback
// gets the bitmap's page corner and has to subtract it from its coordinates. It runs before this
// function returns, so it may capture locals by reference.
void TkwCustomDocumentEngine::RenderFallback(std::span<const TkwPoint> extent, int padding, bool transparent,
                                             const CanvasPen& pen, const EngineBrush* brush,
                                             const std::function<void(Canvas&, TPoint)>& draw) {
  if (extent.empty()) return;
  // The extremes are swapped at the start so that the first point replaces all four.
  std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
  std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
  for (const TkwPoint& p : extent) {
    left = std::min(left, Pixel(p.X));
    right = std::max(right, Pixel(p.X));
    top = std::min(top, Pixel(p.Y));
    bottom = std::max(bottom, Pixel(p.Y));
  }
  // The pen reaches past the points by up to its width; only the part on the page is kept.
  const std::int64_t reach = std::max(padding, std::max(1, pen.Width));
  const TRect page = RenderPageBounds();
  // Corners on multiples of the hatch size keep hatches, and halves rounded to even, as on the page.
  const auto aligned = [](std::int64_t value) { return value - ((value % kHatchSize) + kHatchSize) % kHatchSize; };
  // A shape starting at 21 with a reach of 1 gets its left edge at 16. Clipping to the page cannot
  // spoil the alignment, because the page starts at 0.
  left = std::max<std::int64_t>(aligned(left - reach), page.Left);
  top = std::max<std::int64_t>(aligned(top - reach), page.Top);
  // The edge is exclusive, hence the extra pixel. Right and bottom need no alignment, since the
  // hatch phase depends on the origin alone.
  right = std::min<std::int64_t>(right + reach + 1, page.Right);
  bottom = std::min<std::int64_t>(bottom + reach + 1, page.Bottom);
  // A shape wholly off the page ends here, before a bitmap is made.
  if (right <= left || bottom <= top) return;
  Bitmap bitmap(int(right - left), int(bottom - top), PixelFormat::PArgb32);
  Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
  // A shape that is not transparent gets a white ground over the whole bitmap, which also covers
  // what lies behind it on the page.
  if (!transparent) {
    canvas.SetBrush({clWhite, CanvasBrushStyle::Solid});
    canvas.FillRect({0, 0, bitmap.GetWidth(), bitmap.GetHeight()});
  }
  canvas.SetPen(pen);
  canvas.SetBrush(brush ? CanvasBrush(*brush) : ClearBrush());
  draw(canvas, TPoint{int(left), int(top)});
  RenderBitmap(bitmap, double(left), double(top));
}

void TkwCustomDocumentEngine::RenderLine(double x1, double y1, double x2, double y2, const CanvasPen& pen) {
  const TkwPoint extent[] = {{x1, y1}, {x2, y2}};
  RenderFallback(extent, 0, true, pen, nullptr, [&](Canvas& canvas, TPoint o) {
    const TPoint a = ShiftedPoint(x1, y1, o), b = ShiftedPoint(x2, y2, o);
    canvas.MoveTo(a.X, a.Y);
    canvas.LineTo(b.X, b.Y);
  });
}

void TkwCustomDocumentEngine::RenderRectangle(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                                              const EngineBrush* brush) {
  const TkwPoint extent[] = {{x1, y1}, {x2, y2}};
  RenderFallback(extent, 0, true, pen, brush, [&](Canvas& canvas, TPoint o) {
    const TPoint a = ShiftedPoint(x1, y1, o), b = ShiftedPoint(x2, y2, o);
    canvas.Rectangle({a.X, a.Y, b.X, b.Y});
  });
}

void TkwCustomDocumentEngine::RenderEllipse(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                                            const EngineBrush* brush) {
  const TkwPoint extent[] = {{x1, y1}, {x2, y2}};
  RenderFallback(extent, 0, true, pen, brush, [&](Canvas& canvas, TPoint o) {
    const TPoint a = ShiftedPoint(x1, y1, o), b = ShiftedPoint(x2, y2, o);
    canvas.Ellipse({a.X, a.Y, b.X, b.Y});
  });
}

void TkwCustomDocumentEngine::RenderRoundRect(double x1, double y1, double x2, double y2, double x3, double y3,
                                              const CanvasPen& pen, const EngineBrush* brush) {
  // The box alone bounds the shape, as rounding just cuts its corners; the corner size must stay
  // out of the extent, since it is no page position.
  const TkwPoint extent[] = {{x1, y1}, {x2, y2}};
  RenderFallback(extent, 0, true, pen, brush, [&](Canvas& canvas, TPoint o) {
    const TPoint a = ShiftedPoint(x1, y1, o), b = ShiftedPoint(x2, y2, o);
    // The corner size is a size, not a position.
    CanvasRoundRect(canvas, {a.X, a.Y, b.X, b.Y}, int(Pixel(x3)), int(Pixel(y3)));
  });
}

void TkwCustomDocumentEngine::RenderArc(double x1, double y1, double x2, double y2, double x3, double y3,
                                        double x4, double y4, const CanvasPen& pen) {
  // The ray points are left out of the extent: the arc stays inside the box, while a ray's end may
  // lie far away and would enlarge the bitmap for nothing.
  const TkwPoint extent[] = {{x1, y1}, {x2, y2}};
  RenderFallback(extent, 0, true, pen, nullptr, [&](Canvas& canvas, TPoint o) {
    const TPoint a = ShiftedPoint(x1, y1, o), b = ShiftedPoint(x2, y2, o);
    CanvasArc(canvas, {a.X, a.Y, b.X, b.Y}, ShiftedPoint(x3, y3, o), ShiftedPoint(x4, y4, o), TkwArcKind::akArc);
  });
}

void TkwCustomDocumentEngine::RenderPie(double x1, double y1, double x2, double y2, double x3, double y3,
                                        double x4, double y4, const CanvasPen& pen, const EngineBrush* brush) {
  // The box is enough here too, as the pie's two straight sides meet at its centre.
  const TkwPoint extent[] = {{x1, y1}, {x2, y2}};
  RenderFallback(extent, 0, true, pen, brush, [&](Canvas& canvas, TPoint o) {
    const TPoint a = ShiftedPoint(x1, y1, o), b = ShiftedPoint(x2, y2, o);
    CanvasArc(canvas, {a.X, a.Y, b.X, b.Y}, ShiftedPoint(x3, y3, o), ShiftedPoint(x4, y4, o), TkwArcKind::akPie);
  });
}

void TkwCustomDocumentEngine::RenderChord(double x1, double y1, double x2, double y2, double x3, double y3,
                                          double x4, double y4, const CanvasPen& pen, const EngineBrush* brush) {
  // A chord's straight edge joins two points of the ellipse, so it cannot leave the box.
  const TkwPoint extent[] = {{x1, y1}, {x2, y2}};
  RenderFallback(extent, 0, true, pen, brush, [&](Canvas& canvas, TPoint o) {
    const TPoint a = ShiftedPoint(x1, y1, o), b = ShiftedPoint(x2, y2, o);
    CanvasArc(canvas, {a.X, a.Y, b.X, b.Y}, ShiftedPoint(x3, y3, o), ShiftedPoint(x4, y4, o),
              TkwArcKind::akChord);
  });
}

void TkwCustomDocumentEngine::RenderPolygon(std::span<const TkwPoint> points, const EngineBrush* brush,
                                            const CanvasPen& pen, bool closed) {
  // An open line has no inside, so its brush is dropped whatever the caller passed.
  RenderFallback(points, 2, true, pen, closed ? brush : nullptr, [&](Canvas& canvas, TPoint o) {
    std::vector<TPoint> shifted;
    for (const TkwPoint& p : points) shifted.push_back(ShiftedPoint(p.X, p.Y, o));
    if (closed) {
      canvas.Polygon(shifted);
    } else {
      canvas.Polyline(shifted);
    }
  });
}

void TkwCustomDocumentEngine::RenderPolyBezier(std::span<const TkwPoint> points, const CanvasPen& pen) {
  // The control points serve as the extent because a Bezier curve never leaves the hull of its
  // control points.
  RenderFallback(points, 0, true, pen, nullptr, [&](Canvas& canvas, TPoint o) {
    std::vector<TPoint> shifted;
    for (const TkwPoint& p : points) shifted.push_back(ShiftedPoint(p.X, p.Y, o));
    CanvasPolyBezier(canvas, shifted);
  });
}

void TkwCustomDocumentEngine::RenderPolyShapeItem(TkwPolyShapeItem& item, bool closed) {
  const auto& shapes = item.GetShapes();
  if (shapes.empty() || !shapes.front()) return;
  // The pen and brush of the first shape are used for the whole group; those of the others are not
  // read.
  const TkwShapeItem& first = *shapes.front();
  const CanvasPen& pen = first.GetPen();
  const EngineBrush* brush = closed ? first.GetBrush() : nullptr;
  const bool fills = brush && brush->Style != CanvasBrushStyle::Clear;
  // With no visible pen and no fill the group would leave just its white ground on the page, so it
  // is dropped.
  if ((pen.Width == 0 || pen.Style == CanvasPenStyle::Clear) && !fills) return;
  std::vector<TkwPoints> parts;
  TkwPoints extent;
  for (const auto& shape : shapes) {
    if (!shape) continue;
    TkwPoints points = shape->GetPoints();
    if (points.empty()) continue;
    // Repeats the first point at the end, so the ring is closed in the data as well.
    if (closed) points.push_back(points.front());
    extent.insert(extent.end(), points.begin(), points.end());
    // The points are moved away here, so they have to be added to extent first.
    parts.push_back(std::move(points));
  }
  RenderFallback(extent, 2, false, pen, brush, [&](Canvas& canvas, TPoint o) {
    std::vector<std::vector<TPoint>> shifted;
    for (const TkwPoints& part : parts) {
      auto& out = shifted.emplace_back();
      for (const TkwPoint& p : part) out.push_back(ShiftedPoint(p.X, p.Y, o));
    }
    if (!closed) {
      for (const auto& part : shifted) DrawFigure(canvas, part, false);
      return;
    }
    // These spans point into shifted, which must not grow or change until the drawing is done.
    std::vector<std::span<const TPoint>> polygons(shifted.begin(), shifted.end());
    CanvasPolyPolygon(canvas, polygons, item.GetFillAlternate() ? FillMode::Alternate : FillMode::Winding,
                      brush ? brush->Pattern.get() : nullptr);
  });
}

void TkwCustomDocumentEngine::RenderPolyPolygon(TkwPolyPolygonItem& item) {
  const auto counts = item.GetNoPoints();
  const auto all = item.GetPointArray();
  // Counts that claim more points than the item holds end the list.
  std::vector<std::span<const TkwPoint>> parts;
  std::size_t used = 0;
  // The counts start at index 1; entry 0 is not read. Each count takes its points from where the
  // previous one stopped.
  for (int i = 1; i <= item.GetNoPoly() && std::size_t(i) < counts.size(); ++i) {
    // With 10 points and counts of 4, 5 and 3, the first two parts use 9; the third would need 12,
    // so it ends the loop and two parts are drawn.
    if (counts[std::size_t(i)] < 0 || used + std::size_t(counts[std::size_t(i)]) > all.size()) break;
    parts.push_back(all.subspan(used, std::size_t(counts[std::size_t(i)])));
    used += std::size_t(counts[std::size_t(i)]);
  }
  const EngineBrush& brush = item.GetBrush();
  // Just the points that belong to a part shape the bitmap. If there are none, the extent is empty
  // and nothing is drawn.
  RenderFallback(all.first(used), 2, false, item.GetPen(), &brush, [&](Canvas& canvas, TPoint o) {
    std::vector<std::vector<TPoint>> shifted;
    for (const auto part : parts) {
      auto& out = shifted.emplace_back();
      for (const TkwPoint& p : part) out.push_back(ShiftedPoint(p.X, p.Y, o));
    }
    std::vector<std::span<const TPoint>> polygons(shifted.begin(), shifted.end());
    CanvasPolyPolygon(canvas, polygons, item.GetFillAlternate() ? FillMode::Alternate : FillMode::Winding,
                      brush.Pattern.get());
  });
}

// --- Page border ---

void TkwCustomDocumentEngine::RenderPageBorder() {
  const TkwBorder& border = FPageBorder;
  // No side switched on means no border.
  if (!border.GetDrawLeft() && !border.GetDrawRight() && !border.GetDrawTop() && !border.GetDrawBottom()) return;
  const CanvasPen pen{border.GetColor(), border.GetWidth(), border.GetStyle()};
  const TkwPageItem* page = GetPageItem(FCurrentPage - 1);
  // The same choice of page as in RenderPageBounds, so the border and the bitmaps' limits agree on
  // the page size.
  const TkwPageSettings& s = page ? page->GetSettings() : FPage;
  const double w = s.GetStoredWidth(), h = s.GetStoredHeight();
  const double lm = s.GetStoredLeftMargin(), tm = s.GetStoredTopMargin();
  const double rm = s.GetStoredRightMargin(), bm = s.GetStoredBottomMargin();
  // The lines run along the margins, not the paper's edge: on a page 800 wide with a right margin
  // of 50, the right line is at x = 750.
  if (border.GetDrawLeft()) RenderLine(lm, tm, lm, h - bm, pen);
  if (border.GetDrawRight()) RenderLine(w - rm, tm, w - rm, h - bm, pen);
  if (border.GetDrawTop()) RenderLine(lm, tm, w - rm, tm, pen);
  if (border.GetDrawBottom()) RenderLine(lm, h - bm, w - rm, h - bm, pen);
}

// --- Image services ---

const Bitmap* TkwCustomDocumentEngine::PreparedImageAsIs(const TkwImageItem& item) const {
  const TkwGraphic* resource = GetImageResource(item.GetIndexNo());
  if (!resource || !resource->GetBitmap() || resource->GetBitmap()->IsEmpty()) return nullptr;
  const Bitmap& picture = *resource->GetBitmap();
  // Stays empty when MakeImageBitmap would have to draw the picture. An empty optional equals no
  // format, so the return below then gives null.
  std::optional<PixelFormat> format;
  (void)MakeImageBitmap(item, &format);
  // The pointer leads to the resource's own bitmap, not to a copy, so the caller must not keep it
  // longer than the resource lives.
  return format == picture.GetFormat() ? &picture : nullptr;
}

Bitmap TkwCustomDocumentEngine::PrepareImageBitmap(const TkwImageItem& item) const {
  return MakeImageBitmap(item, nullptr);
}

// Works in two ways. With copyOnly null it builds the bitmap; otherwise it builds none and reports
// the format a plain copy would have, leaving copyOnly untouched if a copy would not do. Sharing
// the code keeps both answers in step.
Bitmap TkwCustomDocumentEngine::MakeImageBitmap(const TkwImageItem& item, std::optional<PixelFormat>* copyOnly) const {
  const TkwGraphic* resource = GetImageResource(item.GetIndexNo());
  if (!resource || !resource->GetBitmap() || resource->GetBitmap()->IsEmpty()) return {};
  const Bitmap& picture = *resource->GetBitmap();
  const int w = picture.GetWidth(), h = picture.GetHeight();
  const TkwImageSettings& settings = item.GetSettings();
  const double itemWidth = std::abs(item.GetWidth()), itemHeight = std::abs(item.GetHeight());
  // At least one pixel, so that an item without size still gives a valid bitmap.
  const int bigW = int(std::max<std::int64_t>(1, Pixel(itemWidth)));
  const int bigH = int(std::max<std::int64_t>(1, Pixel(itemHeight)));
  const TkwRect& dr = item.GetDisplayRect();
  const double drWidth = dr.Right - dr.Left, drHeight = dr.Bottom - dr.Top;
  const bool frame = GetCapabilities().Contains(TkwCapabilityKind::ckImageFrame);

  int width = w, height = h;
  enum class TPlace { Draw, Stretch } place = TPlace::Draw;
  TPoint at{0, 0};
  // Negative when the picture is larger than the item, which crops it evenly: a picture 160 wide
  // in an item 100 wide is drawn from -30.
  const int centreX = RoundInt((itemWidth - w) / 2), centreY = RoundInt((itemHeight - h) / 2);
  if (item.GetPlacement() && GetCapabilities().Contains(TkwCapabilityKind::ckImageStretch)) {
    // A turned picture is written at its own size and placed by its corner and edges.
  } else if (settings.GetAutoSize() ||
             (settings.GetStretch() && !GetCapabilities().Contains(TkwCapabilityKind::ckImageStretch))) {
    // The picture is scaled here to the item's size, either because the item asks for that size or
    // because the writer cannot stretch.
    width = bigW, height = bigH;
    place = TPlace::Stretch;
  } else if (settings.GetStretch()) {
    // The writer lays the picture over the item by its own matrix, whatever share of the page the item
    // covers (a page-covering scan, a bleed the page box crops): the picture keeps its own pixels.
  } else if (settings.GetCenter() && frame) {
    // The writer draws the frame itself, so a picture smaller than the display rectangle keeps its
    // own size. A side that is too large is cut to the item's size and centred, and the side that
    // fits is left alone.
    if (drWidth > w && drHeight > h) {
      // drawn as it is
    } else if (drWidth < w && drHeight < h) {
      width = bigW, height = bigH;
      at = {centreX, centreY};
    } else if (drHeight >= h) {
      width = bigW;
      at = {centreX, 0};
    } else {
      height = bigH;
      at = {0, centreY};
    }
  } else if (settings.GetCenter()) {
    width = bigW, height = bigH;
    at = {centreX, centreY};
  } else if (frame) {
    if (w > drWidth) width = bigW;
    if (h > drHeight) height = bigH;
  } else {
    // Without a frame from the writer the bitmap takes the item's full size, with the picture at
    // the top left and the brush around it.
    width = bigW, height = bigH;
  }

  const PixelFormat wanted = settings.GetImagePixelFormat();
  const bool opaque = picture.GetFormat() != PixelFormat::PArgb32 && picture.GetFormat() != PixelFormat::Argb32;
  // Any offset, change of size, transparent colour or visible brush behind a picture with alpha
  // needs real drawing and skips this shortcut.
  if (place == TPlace::Draw && at.X == 0 && at.Y == 0 && width == w && height == h && !settings.GetTransparent() &&
      (opaque || (picture.GetFormat() == PixelFormat::PArgb32 && item.GetBrush().Style == CanvasBrushStyle::Clear))) {
    // The picture covers the whole bitmap, over nothing or over a brush it hides: a copy does.
    // A one-bit or grey picture stays so where 24-bit colour is asked for, which holds no more of its
    // pixels; a one-bit one also where one bit is.
    const bool asItIs = (wanted == PixelFormat::Rgb24 &&
                         (picture.GetFormat() == PixelFormat::Indexed1 || IsGrayIndexed8(picture))) ||
                        (wanted == PixelFormat::Indexed1 && picture.GetFormat() == PixelFormat::Indexed1);
    // Formats other than 24-bit and plain 32-bit colour end as premultiplied 32-bit, unless the
    // picture may stay as it is.
    const PixelFormat format = asItIs ? picture.GetFormat()
                               : wanted == PixelFormat::Rgb24 || wanted == PixelFormat::Argb32 ? wanted
                                                                                               : PixelFormat::PArgb32;
    if (copyOnly) {
      *copyOnly = format;
      return {};
    }
    return format == picture.GetFormat() ? picture : picture.ConvertTo(format);
  }
  // From here on the pixels have to be composed, so a caller that just asked about copying gets no
  // format.
  if (copyOnly) return {};
  Bitmap bitmap(width, height, PixelFormat::PArgb32);
  {
    // The inner block ends the canvas before the pixels are read back below.
    Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
    canvas.SetBrush(item.GetBrush());
    canvas.FillRect({0, 0, width, height});
    switch (place) {
      case TPlace::Draw: canvas.Draw(at.X, at.Y, picture); break;
      case TPlace::Stretch: canvas.StretchDraw({0, 0, width, height}, picture); break;
    }
  }
  if (settings.GetTransparent()) {
    // The brush colour shows through.
    const Argb key = ToArgb(item.GetBrush().Color) & 0x00FFFFFF;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Alpha is left out of the comparison, and pixels of the picture itself that have the
        // brush's colour are cleared as well as the ground around it.
        if ((bitmap.GetPixel(x, y) & 0x00FFFFFF) == key) bitmap.SetPixel(x, y, 0);
      }
    }
    // Returned in the drawing format whatever format was asked for, since a conversion to 24-bit
    // would lose the cleared pixels.
    return bitmap;
  }
  switch (wanted) {
    case PixelFormat::Rgb24:
    case PixelFormat::Argb32: return bitmap.ConvertTo(wanted);
    // A one-bit request is not met for a drawn picture; it stays 32-bit.
    default: return bitmap;
  }
}

// Encodes as GIF or JPEG into a new stream that the caller owns. The quality counts for JPEG alone
// and is held to 1 to 100.
std::unique_ptr<MemoryStream> TkwCustomDocumentEngine::BitmapToStream(const Bitmap& bitmap, bool asJPEG,
                                                                      int quality) const {
  auto stream = std::make_unique<MemoryStream>();
  if (!asJPEG) {
    EncodeGif(bitmap, *stream);
    return stream;
  }
  const int q = std::clamp(quality, 1, 100);
  if (bitmap.GetHeight() == 1) {
    // Some readers refuse a JPEG one pixel high.
    Bitmap doubled(bitmap.GetWidth(), 2, PixelFormat::Argb32);
    // The single row is written twice, so the picture looks the same but is two pixels high.
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      doubled.SetPixel(x, 0, bitmap.GetPixel(x, 0));
      doubled.SetPixel(x, 1, bitmap.GetPixel(x, 0));
    }
    EncodeJpeg(doubled, *stream, q);
  } else {
    EncodeJpeg(bitmap, *stream, q);
  }
  return stream;
}

}  // namespace kw::writer
