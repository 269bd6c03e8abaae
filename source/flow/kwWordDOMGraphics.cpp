/*
 * Shapes of the flow model that draw themselves on a canvas, along with items that only change the
 * canvas state for what is drawn after them. The shapes share a pen, a brush and two flags for
 * fill and stroke; each Draw works on local copies of pen and brush and takes them off the canvas
 * at the end. Clip and rotation items work in pairs: one pushes a state and its reset item pops
 * it, so both must be in the drawing order and properly nested. The functions at the end test
 * rectangles and path bounds for overlap.
 */
#include "kwWordDOMGraphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ItemCast.h"
#include "Numbers.h"

namespace kw {
namespace {

// Takes pen and brush off the canvas when drawing ends, however it ends.
struct TCanvasAttributesGuard {
  TkwBaseCanvas& Canvas;
  // The drawing methods declare the guard after their local pen and brush, so it is destroyed
  // first and the canvas lets go of both while they still exist. Declared before them, it would
  // leave the canvas pointing at dead objects for a moment.
  ~TCanvasAttributesGuard() {
    Canvas.SetPen(nullptr);
    Canvas.SetBrush(nullptr);
  }
};

}  // namespace

// TkwVGraphics

TkwVGraphics::TkwVGraphics() : Fpen(std::make_unique<TkwPen>()), FBrush(std::make_unique<TkwBrush>()) {
  // Black pen and white brush. Both exist from here on, since the setters ignore null, so copying
  // and drawing can dereference them without a test.
  Fpen->Color = MakeRGBColor(0, 0, 0);
  FBrush->Color = MakeRGBColor(255, 255, 255);
}

TkwVGraphics::~TkwVGraphics() = default;

// Setting a pen also turns the stroke on, as SetBrush does with the fill. A caller that wants the
// pen without the stroke has to clear the flag afterwards.
void TkwVGraphics::SetPen(std::unique_ptr<TkwPen> value) noexcept {
  if (!value) return;
  Fpen = std::move(value);
  FIsStroke = true;
}

void TkwVGraphics::SetBrush(std::unique_ptr<TkwBrush> value) noexcept {
  if (!value) return;
  FBrush = std::move(value);
  FIsFill = true;
}

void TkwVGraphics::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwVGraphics>(source);
  auto& to = CastItem<TkwVGraphics>(dest);
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  // Written to the members and not through the setters, which would turn on stroke and fill
  // whatever the source has.
  to.Fpen = CopyAttribute(*from.Fpen);
  to.FBrush = CopyAttribute(*from.FBrush);
  to.FIsFill = from.FIsFill;
  to.FIsStroke = from.FIsStroke;
}

std::unique_ptr<TkwDocItem> TkwVGraphics::Clone() const {
  return CloneItem(*this);
}

// TkwLine

TkwLine::TkwLine(int startX, int startY, int endX, int endY) noexcept
    : FStartX(startX), FstartY(startY), FEndX(endX), FendY(endY) {}

TkwLine::TkwLine(const TkwPoint& startP, const TkwPoint& endP) noexcept
    : FStartX(RoundInt(static_cast<double>(startP.GetX()))),
      FstartY(RoundInt(static_cast<double>(startP.GetY()))),
      FEndX(RoundInt(static_cast<double>(endP.GetX()))),
      FendY(RoundInt(static_cast<double>(endP.GetY()))) {}

// Draw uses the end points and not the bounding rectangle, so they have to move along with what
// the base class shifts.
void TkwLine::ShiftByOffset(int xOffset, int yOffset) noexcept {
  FStartX += xOffset;
  FEndX += xOffset;
  FstartY += yOffset;
  FendY += yOffset;
  TkwDocItem::ShiftByOffset(xOffset, yOffset);
}

void TkwLine::Draw(TkwBaseCanvas& canvas) {
  TkwPen pen;
  pen.Assign(&GetPen());
  // The line's own width replaces that of the pen. It is set on the local copy, so the stored pen
  // does not change.
  pen.Width = GetWidth();
  TkwBrush brush;
  brush.Assign(&GetBrush());
  const TCanvasAttributesGuard guard{canvas};
  canvas.SetPen(&pen);
  canvas.SetBrush(&brush);
  // The strokes across the line, in widths from its middle: the lines and the gaps between them as wide
  // as the pen.
  std::vector<double> strokes{0};
  // Thin and thick strokes are not told apart: the kinds of two lines get two equal strokes, three
  // pen widths across in all, and those of three lines get three, five widths across. Any other
  // kind is a single stroke.
  switch (FKind) {
    case TkwBorderKind::bkDouble:
    case TkwBorderKind::bkDoubleWave:
    case TkwBorderKind::bkThinThickSmall:
    case TkwBorderKind::bkThickThinSmall:
    case TkwBorderKind::bkThinThickMedium:
    case TkwBorderKind::bkThickThinMedium:
    case TkwBorderKind::bkThinThickLarge:
    case TkwBorderKind::bkThickThinLarge: strokes = {-1, 1}; break;
    case TkwBorderKind::bkTriple:
    case TkwBorderKind::bkThinThickThinSmall:
    case TkwBorderKind::bkThinThickThinMedium:
    case TkwBorderKind::bkThinThickThinLarge: strokes = {-2, 0, 2}; break;
    default: break;
  }
  const double dx = FEndX - FStartX;
  const double dy = FendY - FstartY;
  const double length = std::hypot(dx, dy);
  // A line of no length has no direction to set strokes off from, and dividing by its length would
  // fail; it is drawn once, like a single stroke.
  if (strokes.size() == 1 || length <= 0) {
    canvas.DrawLine({FStartX, FstartY}, {FEndX, FendY});
    return;
  }
  // At least 1, as a width of 0 would put all the strokes on top of each other.
  const double width = std::max(1, pen.Width);
  // The offset is the line's normal of length 1 times at and the width. From (0,0) to (30,40) with
  // width 5 the length is 50, so the stroke at 1 moves by (-4,3) and the one at -1 by (4,-3).
  // Rounding to the nearest pixel treats both sides alike.
  for (const double at : strokes) {
    // Across the line: its normal, a stroke's offset in pen widths.
    const int ox = static_cast<int>(std::lround(-dy / length * at * width));
    const int oy = static_cast<int>(std::lround(dx / length * at * width));
    canvas.DrawLine({FStartX + ox, FstartY + oy}, {FEndX + ox, FendY + oy});
  }
}

void TkwLine::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwLine>(source);
  auto& to = CastItem<TkwLine>(dest);
  if (&from == &to) return;
  TkwVGraphics::Assign(source, dest);
  to.FStartX = from.FStartX;
  to.FstartY = from.FstartY;
  to.FEndX = from.FEndX;
  to.FendY = from.FendY;
  to.FKind = from.FKind;
}

std::unique_ptr<TkwDocItem> TkwLine::Clone() const {
  return CloneItem(*this);
}

// TkwPath

TkwPath::TkwPath() = default;

TkwPath::~TkwPath() = default;

void TkwPath::AddRectangle(const TRect& rect) { FPathItems.Add(std::make_unique<TkwGraphicRect>(rect)); }

void TkwPath::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwPath>(source);
  auto& to = CastItem<TkwPath>(dest);
  // Needed here: copying a path onto itself would clear the items before they are cloned.
  if (&from == &to) return;
  TkwVGraphics::Assign(source, dest);
  to.FFillMode = from.FFillMode;
  to.FPathItems.Clear();
  // Each item is cloned, so the two paths share none; null entries are left out of the copy.
  for (const auto& item : from.FPathItems)
    if (item != nullptr) to.FPathItems.Add(item->Clone());
}

std::unique_ptr<TkwDocItem> TkwPath::Clone() const {
  return CloneItem(*this);
}

// TkwGraphicRect

TkwGraphicRect::TkwGraphicRect() {
  SetIsFill(true);
  SetIsStroke(false);
}

TkwGraphicRect::TkwGraphicRect(const TRect& rectangle) : TkwGraphicRect() {
  SetBoundingRect(rectangle);
}

TkwGraphicRect::TkwGraphicRect(int x, int y, int width, int height)
    : TkwGraphicRect(TRect{x, y, x + width, y + height}) {}

TkwGraphicRect::TkwGraphicRect(const TRect& rectangle, std::unique_ptr<TkwPen> pen,
                               std::unique_ptr<TkwBrush> brush)
    : TkwGraphicRect(rectangle) {
  SetPen(std::move(pen));
  SetBrush(std::move(brush));
  // The setters above have turned the stroke on for a pen that is not null, so the flags are put
  // back: a rectangle given a pen still draws no outline until SetIsStroke(true).
  SetIsFill(true);
  SetIsStroke(false);
}

TkwGraphicRect::TkwGraphicRect(int x, int y, int width, int height, std::unique_ptr<TkwPen> pen,
                               std::unique_ptr<TkwBrush> brush)
    : TkwGraphicRect(TRect{x, y, x + width, y + height}, std::move(pen), std::move(brush)) {}

void TkwGraphicRect::Draw(TkwBaseCanvas& canvas) {
  TkwPen pen;
  pen.Assign(&GetPen());
  TkwBrush brush;
  brush.Assign(&GetBrush());
  const TCanvasAttributesGuard guard{canvas};
  canvas.SetPen(&pen);
  canvas.SetBrush(&brush);
  canvas.DrawRect(GetBoundingRect(), GetIsFill(), GetIsStroke());
}

void TkwGraphicRect::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  // The casts are made only for their type check; the class adds nothing of its own to copy.
  CastItem<TkwGraphicRect>(source);
  CastItem<TkwGraphicRect>(dest);
  TkwVGraphics::Assign(source, dest);
}

std::unique_ptr<TkwDocItem> TkwGraphicRect::Clone() const {
  return CloneItem(*this);
}

// TkwClipRect

TkwClipRect::TkwClipRect(int x, int y, int width, int height, TkwCombineMode combineMode)
    : TkwGraphicRect(x, y, width, height), FCombineMode(combineMode) {}

// Paints nothing. The clip stays on the canvas until a TkwResetClip is drawn.
void TkwClipRect::Draw(TkwBaseCanvas& canvas) { canvas.PushClip(GetBoundingRect()); }

void TkwClipRect::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwClipRect>(source);
  auto& to = CastItem<TkwClipRect>(dest);
  TkwGraphicRect::Assign(source, dest);
  to.FCombineMode = from.FCombineMode;
}

std::unique_ptr<TkwDocItem> TkwClipRect::Clone() const {
  return CloneItem(*this);
}

// TkwGraphicEllipse

void TkwGraphicEllipse::Draw(TkwBaseCanvas& canvas) {
  TkwPen pen;
  pen.Assign(&GetPen());
  TkwBrush brush;
  brush.Assign(&GetBrush());
  const TCanvasAttributesGuard guard{canvas};
  canvas.SetPen(&pen);
  canvas.SetBrush(&brush);
  canvas.DrawEllipse(GetBoundingRect(), GetIsFill(), GetIsStroke());
}

void TkwGraphicEllipse::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  CastItem<TkwGraphicEllipse>(source);
  CastItem<TkwGraphicEllipse>(dest);
  TkwGraphicRect::Assign(source, dest);
}

std::unique_ptr<TkwDocItem> TkwGraphicEllipse::Clone() const { return CloneItem(*this); }

// TkwGraphicPath

TkwGraphicPath::TkwGraphicPath(int x, int y, int width, int height, std::vector<TkwShapePath> paths)
    : TkwGraphicRect(x, y, width, height), FPaths(std::move(paths)) {}

void TkwGraphicPath::Draw(TkwBaseCanvas& canvas) {
  TkwPen pen;
  pen.Assign(&GetPen());
  TkwBrush brush;
  brush.Assign(&GetBrush());
  const TCanvasAttributesGuard guard{canvas};
  canvas.SetPen(&pen);
  canvas.SetBrush(&brush);
  const TRect box = GetBoundingRect();
  // Converted before subtracting, so that a box with far-apart edges does not overflow int.
  const double width = static_cast<double>(box.Right) - box.Left;
  const double height = static_cast<double>(box.Bottom) - box.Top;
  std::vector<TkwPathPoint> placed;
  for (const TkwShapePath& path : FPaths) {
    // The shape's flag and the path's flag must both be on. A path left with neither is skipped
    // before its points are computed.
    const bool fill = GetIsFill() && path.Filled;
    const bool stroke = GetIsStroke() && path.Stroked;
    if (!fill && !stroke) continue;
    placed.clear();
    // Points are fractions of the box: with Left 100 and Right 300, an X of 0.25 lands at 150.
    // Nothing is clamped, so values below 0 or above 1 fall outside the box.
    for (const TkwPathPoint& point : path.Points)
      placed.push_back({point.Kind, box.Left + point.X * width, box.Top + point.Y * height});
    canvas.DrawPath(placed, fill, stroke);
  }
}

void TkwGraphicPath::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwGraphicPath>(source);
  auto& to = CastItem<TkwGraphicPath>(dest);
  TkwGraphicRect::Assign(source, dest);
  to.FPaths = from.FPaths;
}

std::unique_ptr<TkwDocItem> TkwGraphicPath::Clone() const { return CloneItem(*this); }

// TkwRotation

TkwRotation::TkwRotation(const TRect& frame, int angle) : FAngle(angle) { SetBoundingRect(frame); }

// Turns what follows about the middle of the frame, until a TkwResetRotation is drawn. The sums
// are made in long long because two large coordinates could overflow int; the halves are cut to
// whole numbers, so Left 10 and Right 25 give 17.
void TkwRotation::Draw(TkwBaseCanvas& canvas) {
  const TRect frame = GetBoundingRect();
  canvas.PushRotation(TPoint{static_cast<int>((static_cast<long long>(frame.Left) + frame.Right) / 2),
                             static_cast<int>((static_cast<long long>(frame.Top) + frame.Bottom) / 2)},
                      FAngle);
}

void TkwRotation::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwRotation>(source);
  auto& to = CastItem<TkwRotation>(dest);
  TkwDocItem::Assign(source, dest);
  to.FAngle = from.FAngle;
}

std::unique_ptr<TkwDocItem> TkwRotation::Clone() const { return CloneItem(*this); }

// TkwResetRotation

void TkwResetRotation::Draw(TkwBaseCanvas& canvas) { canvas.PopRotation(); }

std::unique_ptr<TkwDocItem> TkwResetRotation::Clone() const { return CloneItem(*this); }

// TkwResetClip

void TkwResetClip::Draw(TkwBaseCanvas& canvas) { canvas.PopClip(); }

std::unique_ptr<TkwDocItem> TkwResetClip::Clone() const {
  return CloneItem(*this);
}

// Rectangle tests

bool RectanglesOverlap(const TRect& rect1, const TRect& rect2) noexcept {
  // Edges count as part of the rectangle: one ending at 10 and one starting at 10 overlap. Left is
  // expected not to exceed Right, nor Top Bottom.
  return rect1.Left <= rect2.Right && rect2.Left <= rect1.Right && rect1.Top <= rect2.Bottom &&
         rect2.Top <= rect1.Bottom;
}

// Returns false and leaves box untouched when the path has no items.
bool GetPathBounds(const TkwPath& path, TRect& box) noexcept {
  bool any = false;
  for (const auto& item : path.GetPathItems()) {
    if (item == nullptr) continue;
    const TRect r = item->GetBoundingRect();
    // The first rectangle replaces what box held; merging it instead would pull the caller's
    // starting value, such as an all-zero box, into the bounds. Items from 10 to 20 and from 50 to
    // 60 give 10 to 60.
    box = any ? TRect{std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
                      std::max(box.Bottom, r.Bottom)}
              : r;
    any = true;
  }
  return any;
}

// Tests the box around all items and not each one: with items from 0 to 10 and from 50 to 60, a
// rectangle from 20 to 30 in the gap counts as a hit. An empty path meets nothing.
bool PathIntersectsRect(const TkwPath& path, const TRect& rect) noexcept {
  TRect box{};
  return GetPathBounds(path, box) && RectanglesOverlap(box, rect);
}

}  // namespace kw
