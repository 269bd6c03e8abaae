#pragma once

// Vector drawables of laid-out pages: the item with a pen and a brush, and the straight line the layout
// uses for borders, rules and underlines. Coordinates are pixels of the page.
//
// Ownership: each item owns its pen and brush and nothing else. Whoever holds an item owns it as the page
// or model list that holds it says. Not thread-safe.

#include <memory>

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

  // Moves both end points and the item. Hides the item's own shift: call it on a TkwLine.
  void ShiftByOffset(int xOffset, int yOffset) noexcept;
  // With a copy of the line's pen whose width is the item's Width and a copy of its brush, both taken off
  // the canvas again afterwards.
  void Draw(TkwBaseCanvas& canvas) override;
  // As for vector graphics, plus the end points; dest must be a line (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  int FStartX = 0;
  int FstartY = 0;
  int FEndX = 0;
  int FendY = 0;
};

}  // namespace kw
