#pragma once

// Vector drawables of laid-out pages: the item with a pen and a brush, the straight line the layout uses for
// borders, rules and underlines, the path of rectangles that describes a wrap region, the filled rectangle,
// and the clip markers. Coordinates are pixels of the page.
//
// Ownership: each item owns its pen and brush, and a path its figures. Whoever holds an item owns it as the
// page or model list that holds it says. Not thread-safe.

#include <memory>
#include <vector>

#include "Lists.h"
#include "kwClasses.h"

namespace kw {

// A drawable with a stroke pen (black) and a fill brush (white); stroked, not filled, when new.
class TkwVGraphics : public TkwDocItem {
 public:
  TkwVGraphics();
  ~TkwVGraphics() override;

  TkwPen& GetPen() const noexcept { return *Fpen; }
  // Also sets IsStroke; null is ignored.
  void SetPen(std::unique_ptr<TkwPen> value) noexcept;
  TkwBrush& GetBrush() const noexcept { return *FBrush; }
  // Also sets IsFill; null is ignored.
  void SetBrush(std::unique_ptr<TkwBrush> value) noexcept;
  bool GetIsFill() const noexcept { return FIsFill; }
  void SetIsFill(bool value) noexcept { FIsFill = value; }
  bool GetIsStroke() const noexcept { return FIsStroke; }
  void SetIsStroke(bool value) noexcept { FIsStroke = value; }
  // True for as long as the item lives.
  bool GetExists() const noexcept { return FExists; }

  // Item state, copies of pen and brush, and both flags; dest must be vector graphics (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  std::unique_ptr<TkwPen> Fpen;
  std::unique_ptr<TkwBrush> FBrush;
  bool FIsFill = false;
  bool FIsStroke = true;
  bool FExists = true;
};

// A line from (StartX, startY) to (EndX, endY). Its thickness is the item's Width, not the pen's.
class TkwLine : public TkwVGraphics {
 public:
  TkwLine() = default;
  TkwLine(int startX, int startY, int endX, int endY) noexcept;
  // The points' coordinates rounded to integers.
  TkwLine(const TkwPoint& startP, const TkwPoint& endP) noexcept;

  int GetStartX() const noexcept { return FStartX; }
  void SetStartX(int value) noexcept { FStartX = value; }
  int GetstartY() const noexcept { return FstartY; }
  void SetstartY(int value) noexcept { FstartY = value; }
  int GetEndX() const noexcept { return FEndX; }
  void SetEndX(int value) noexcept { FEndX = value; }
  int GetendY() const noexcept { return FendY; }
  void SetendY(int value) noexcept { FendY = value; }
  // The lines of a border drawn along the line: two for a double border, three for a triple one, each
  // Width wide and Width apart.
  TkwBorderKind GetKind() const noexcept { return FKind; }
  void SetKind(TkwBorderKind value) noexcept { FKind = value; }

  // Moves both end points and the item. Hides the item's own shift: call it on a TkwLine.
  void ShiftByOffset(int xOffset, int yOffset) noexcept;
  // With a copy of the line's pen whose width is the item's Width and a copy of its brush, both taken off
  // the canvas again afterwards; the lines of a double or triple border side by side about the line.
  void Draw(TkwBaseCanvas& canvas) override;
  // As for vector graphics, plus the end points; dest must be a line (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  int FStartX = 0;
  int FstartY = 0;
  int FEndX = 0;
  int FendY = 0;
  TkwBorderKind FKind = TkwBorderKind::bkSingle;
};

// A figure of rectangles, each a TkwGraphicRect it owns. The region around a floating drawing that text
// keeps clear of; it draws nothing. Moving the path through TkwDocItem::ShiftByOffset leaves its figures.
class TkwPath : public TkwVGraphics {
 public:
  TkwPath();
  ~TkwPath() override;

  TkwFillMode GetFillMode() const noexcept { return FFillMode; }
  void SetFillMode(TkwFillMode value) noexcept { FFillMode = value; }
  const ObjectList<TkwDocItem>& GetPathItems() const noexcept { return FPathItems; }
  void AddRectangle(const TRect& rect);

  // As for vector graphics, plus copies of the figures and the fill mode; dest must be a path
  // (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  ObjectList<TkwDocItem> FPathItems;
  TkwFillMode FFillMode = TkwFillMode::fmAlternate;
};

// The rectangle (X, Y, X + Width, Y + Height), filled with the item's brush and, when IsStroke, framed in
// its pen. A new one is filled and not stroked.
class TkwGraphicRect : public TkwVGraphics {
 public:
  TkwGraphicRect();
  explicit TkwGraphicRect(const TRect& rectangle);
  TkwGraphicRect(int x, int y, int width, int height);
  // Takes pen and brush; a null one leaves the default.
  TkwGraphicRect(const TRect& rectangle, std::unique_ptr<TkwPen> pen, std::unique_ptr<TkwBrush> brush);
  TkwGraphicRect(int x, int y, int width, int height, std::unique_ptr<TkwPen> pen,
                 std::unique_ptr<TkwBrush> brush);

  // With copies of the item's pen and brush, both taken off the canvas again afterwards.
  void Draw(TkwBaseCanvas& canvas) override;
  // As for vector graphics; dest must be a graphic rectangle (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// The ellipse inside the rectangle, filled and outlined as a graphic rectangle is.
class TkwGraphicEllipse : public TkwGraphicRect {
 public:
  using TkwGraphicRect::TkwGraphicRect;

  void Draw(TkwBaseCanvas& canvas) override;
  // dest must be a graphic ellipse (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// One figure list of a freeform shape: its points across the shape's box, from 0 at the left or top edge to 1
// at the right or bottom edge, filled and outlined as the shape is unless Filled or Stroked says not.
struct TkwShapePath {
  std::vector<TkwPathPoint> Points;
  bool Filled = true;
  bool Stroked = true;
  friend bool operator==(const TkwShapePath&, const TkwShapePath&) = default;
};

// A freeform in its rectangle: each figure list stretched over the rectangle, filled and outlined as a graphic
// rectangle is, and as the list allows.
class TkwGraphicPath : public TkwGraphicRect {
 public:
  TkwGraphicPath() = default;
  TkwGraphicPath(int x, int y, int width, int height, std::vector<TkwShapePath> paths);

  const std::vector<TkwShapePath>& GetPaths() const noexcept { return FPaths; }

  void Draw(TkwBaseCanvas& canvas) override;
  // As for graphic rectangles, plus the figures; dest must be a graphic path (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  std::vector<TkwShapePath> FPaths;
};

// Marks where drawing turns clockwise by Angle degrees about the centre of its rectangle, until the
// TkwResetRotation that ends it; turns nest. Draws nothing.
class TkwRotation : public TkwDocItem {
 public:
  TkwRotation() = default;
  TkwRotation(const TRect& frame, int angle);

  int GetAngle() const noexcept { return FAngle; }
  void SetAngle(int value) noexcept { FAngle = value; }

  void Draw(TkwBaseCanvas& canvas) override;
  // Item state and the angle; dest must be a rotation (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  int FAngle = 0;
};

// Ends the turn the last open TkwRotation began. Draws nothing.
class TkwResetRotation : public TkwDocItem {
 public:
  void Draw(TkwBaseCanvas& canvas) override;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// Marks where drawing is cut to its rectangle within the clip in force, until the TkwResetClip that ends it;
// clips nest. CombineMode is kept for the callers that read it. Draws nothing.
class TkwClipRect : public TkwGraphicRect {
 public:
  TkwClipRect() = default;
  TkwClipRect(int x, int y, int width, int height, TkwCombineMode combineMode);

  TkwCombineMode GetCombineMode() const noexcept { return FCombineMode; }
  void SetCombineMode(TkwCombineMode value) noexcept { FCombineMode = value; }

  // Starts the clip on the canvas.
  void Draw(TkwBaseCanvas& canvas) override;
  // As for graphic rectangles, plus the combine mode; dest must be a clip rectangle (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  TkwCombineMode FCombineMode = TkwCombineMode::cmComplement;
};

// Ends the clip the last open TkwClipRect began. Draws nothing.
class TkwResetClip : public TkwDocItem {
 public:
  void Draw(TkwBaseCanvas& canvas) override;
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// Whether the rectangles share at least one point, edges included.
bool RectanglesOverlap(const TRect& rect1, const TRect& rect2) noexcept;
// The bounding box of the path's rectangles; false for a path without rectangles.
bool GetPathBounds(const TkwPath& path, TRect& box) noexcept;
// Whether the bounding box of the path's rectangles overlaps rect; false for a path without rectangles.
bool PathIntersectsRect(const TkwPath& path, const TRect& rect) noexcept;

}  // namespace kw
