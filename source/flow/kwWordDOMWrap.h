#pragma once

// How text flows around a floating drawing: the wrap descriptions, and the placement that pictures and text
// boxes share (inline or floating, reference and offsets, alignment, distances from the text, wrap and the
// region the layout computes). Distances are pixels.
//
// Ownership: a placed drawing owns its wrap and its region; a polygon wrap owns its points. Not thread-safe.

#include <algorithm>
#include <memory>
#include <optional>

#include "ItemCast.h"
#include "Lists.h"
#include "Object.h"
#include "kwClasses.h"
#include "kwWordDOMGraphics.h"

namespace kw {

// A text wrap: the sides text may take and its distances from the drawing.
class TkwGraphicsWrap : public TObject {
 public:
  TkwWrapText GetWrapText() const noexcept { return FWrapText; }
  void SetWrapText(TkwWrapText value) noexcept { FWrapText = value; }
  bool GetBehindDoc() const noexcept { return FBehindDoc; }
  void SetBehindDoc(bool value) noexcept { FBehindDoc = value; }
  int GetDistL() const noexcept { return FDistL; }
  void SetDistL(int value) noexcept { FDistL = value; }
  int GetDistR() const noexcept { return FDistR; }
  void SetDistR(int value) noexcept { FDistR = value; }
  int GetDistT() const noexcept { return FDistT; }
  void SetDistT(int value) noexcept { FDistT = value; }
  int GetDistB() const noexcept { return FDistB; }
  void SetDistB(int value) noexcept { FDistB = value; }

  static void Assign(const TkwGraphicsWrap& source, TkwGraphicsWrap& dest) noexcept;
  // A wrap of the same class.
  virtual std::unique_ptr<TkwGraphicsWrap> Clone() const = 0;

 private:
  TkwWrapText FWrapText = TkwWrapText::wtBothSides;
  bool FBehindDoc = false;
  int FDistL = 0;
  int FDistR = 0;
  int FDistT = 0;
  int FDistB = 0;
};

// A wrap with the extent that effects (shadows, glow) add around the drawing on each side.
class TkwEffectExtentWrap : public TkwGraphicsWrap {
 public:
  const TRect& GetEffectExtentRectangle() const noexcept { return FEffectExtentRectangle; }
  void SetEffectExtentRectangle(const TRect& value) noexcept { FEffectExtentRectangle = value; }

  static void Assign(const TkwEffectExtentWrap& source, TkwEffectExtentWrap& dest) noexcept;

 private:
  TRect FEffectExtentRectangle{};
};

// A wrap along an outline polygon. Copies keep the wrap's settings, not its polygon.
class TkwPolygonWrap : public TkwGraphicsWrap {
 public:
  ObjectList<TkwPoint>& GetPoints() noexcept { return FPoints; }
  const ObjectList<TkwPoint>& GetPoints() const noexcept { return FPoints; }

 private:
  ObjectList<TkwPoint> FPoints;
};

// A wrap class whose copies are objects of class T, filled by its Assign.
template <typename T, typename TBase>
class TkwWrapOfClass : public TBase {
 public:
  std::unique_ptr<TkwGraphicsWrap> Clone() const override { return CloneByAssign(static_cast<const T&>(*this)); }
};

// Text around the drawing's box.
class TkwWrapSquare : public TkwWrapOfClass<TkwWrapSquare, TkwEffectExtentWrap> {};
// Text above and below the drawing only.
class TkwWrapTopAndBottom : public TkwWrapOfClass<TkwWrapTopAndBottom, TkwEffectExtentWrap> {};
// Text close around the drawing's outline.
class TkwWrapTight : public TkwWrapOfClass<TkwWrapTight, TkwPolygonWrap> {};
// Text through the open parts of the drawing's outline.
class TkwWrapThrough : public TkwWrapOfClass<TkwWrapThrough, TkwPolygonWrap> {};

// The distance a square or top-and-bottom wrap asks on each side: the larger of its distance and its effect
// extent there. Nothing for other wraps or none.
std::optional<TRect> WrapDistancesFromText(const TkwGraphicsWrap* wrap) noexcept;

// A drawing placed in the text: TBase with the placement of pictures and text boxes. A new one is floating,
// in front of the text, without wrap, placed by its offsets from the character and the line, left and top
// aligned; its region is an empty path.
template <typename TBase>
class TkwPlacedDrawing : public TBase {
 public:
  using TBase::TBase;

  bool GetIsInLine() const noexcept { return FIsInline; }
  void SetIsInLine(bool value) noexcept { FIsInline = value; }
  bool GetBehindDoc() const noexcept { return FBehindDoc; }
  void SetBehindDoc(bool value) noexcept { FBehindDoc = value; }
  TkwHRelativePosition GetHRelativePosition() const noexcept { return FHRelativePosition; }
  void SetHRelativePosition(TkwHRelativePosition value) noexcept { FHRelativePosition = value; }
  TkwVRelativePosition GetVRelativePosition() const noexcept { return FVRelativePosition; }
  void SetVRelativePosition(TkwVRelativePosition value) noexcept { FVRelativePosition = value; }
  // An alignment other than the no-alignment value takes precedence over the offsets.
  TkwDrawingHAlignment GetHAlignment() const noexcept { return FHAlignment; }
  void SetHAlignment(TkwDrawingHAlignment value) noexcept { FHAlignment = value; }
  TkwDrawingVAlignment GetVAlignment() const noexcept { return FVAlignment; }
  void SetVAlignment(TkwDrawingVAlignment value) noexcept { FVAlignment = value; }
  // The offsets from the reference the relative positions name; setting one also sets the item's X or Y.
  int GetPositionX() const noexcept { return FPositionX; }
  void SetPositionX(int value) noexcept {
    FPositionX = value;
    this->SetX(value);
  }
  int GetPositionY() const noexcept { return FPositionY; }
  void SetPositionY(int value) noexcept {
    FPositionY = value;
    this->SetY(value);
  }
  // A drawing of a group: the group's rectangle is placed by the settings above, and the drawing at its offset
  // in it. A group size of 0 by 0: not in a group.
  int GetGroupWidth() const noexcept { return FGroupWidth; }
  int GetGroupHeight() const noexcept { return FGroupHeight; }
  int GetOffsetInGroupX() const noexcept { return FOffsetInGroupX; }
  int GetOffsetInGroupY() const noexcept { return FOffsetInGroupY; }
  bool GetIsInGroup() const noexcept { return FGroupWidth > 0 || FGroupHeight > 0; }
  void SetGroupPlace(int groupWidth, int groupHeight, int offsetX, int offsetY) noexcept {
    FGroupWidth = std::max(groupWidth, 0);
    FGroupHeight = std::max(groupHeight, 0);
    FOffsetInGroupX = offsetX;
    FOffsetInGroupY = offsetY;
  }
  // The extra extent that effects take around the drawing, per side.
  const TRect& GetEffectRectangle() const noexcept { return FEffectRectangle; }
  void SetEffectRectangle(const TRect& value) noexcept { FEffectRectangle = value; }
  int GetDistL() const noexcept { return FDistL; }
  void SetDistL(int value) noexcept { FDistL = value; }
  int GetDistR() const noexcept { return FDistR; }
  void SetDistR(int value) noexcept { FDistR = value; }
  int GetDistT() const noexcept { return FDistT; }
  void SetDistT(int value) noexcept { FDistT = value; }
  int GetDistB() const noexcept { return FDistB; }
  void SetDistB(int value) noexcept { FDistB = value; }
  // Null: no wrap.
  TkwGraphicsWrap* GetWrap() const noexcept { return FWrap.get(); }
  void SetWrap(std::unique_ptr<TkwGraphicsWrap> value) noexcept { FWrap = std::move(value); }
  // The wrap region the layout computes; null gives an empty path.
  TkwPath& GetRegion() const noexcept { return *FRegion; }
  void SetRegion(std::unique_ptr<TkwPath> value) { FRegion = value ? std::move(value) : std::make_unique<TkwPath>(); }

  // The larger of the effect extent and the distance on that side, and of what a square or top-and-bottom
  // wrap asks there.
  int GetLeftDistFromText() const noexcept { return DistFromText(FEffectRectangle.Left, FDistL, &TRect::Left); }
  int GetRightDistFromText() const noexcept { return DistFromText(FEffectRectangle.Right, FDistR, &TRect::Right); }
  int GetTopDistFromText() const noexcept { return DistFromText(FEffectRectangle.Top, FDistT, &TRect::Top); }
  int GetBottomDistFromText() const noexcept {
    return DistFromText(FEffectRectangle.Bottom, FDistB, &TRect::Bottom);
  }

 protected:
  // Copies the placement with a copy of the wrap; dest keeps its region, and its X and Y.
  static void AssignPlacement(const TkwPlacedDrawing& source, TkwPlacedDrawing& dest) {
    dest.FIsInline = source.FIsInline;
    dest.FBehindDoc = source.FBehindDoc;
    dest.FHRelativePosition = source.FHRelativePosition;
    dest.FVRelativePosition = source.FVRelativePosition;
    dest.FHAlignment = source.FHAlignment;
    dest.FVAlignment = source.FVAlignment;
    dest.FPositionX = source.FPositionX;
    dest.FPositionY = source.FPositionY;
    dest.FGroupWidth = source.FGroupWidth;
    dest.FGroupHeight = source.FGroupHeight;
    dest.FOffsetInGroupX = source.FOffsetInGroupX;
    dest.FOffsetInGroupY = source.FOffsetInGroupY;
    dest.FEffectRectangle = source.FEffectRectangle;
    dest.FDistL = source.FDistL;
    dest.FDistR = source.FDistR;
    dest.FDistT = source.FDistT;
    dest.FDistB = source.FDistB;
    dest.FWrap = source.FWrap ? source.FWrap->Clone() : nullptr;
  }

 private:
  int DistFromText(int effect, int distance, int TRect::*side) const noexcept {
    const int own = std::max(effect, distance);
    const std::optional<TRect> wrap = WrapDistancesFromText(FWrap.get());
    return wrap ? std::max(own, (*wrap).*side) : own;
  }

  TkwHRelativePosition FHRelativePosition = TkwHRelativePosition::hrpCharacter;
  TkwVRelativePosition FVRelativePosition = TkwVRelativePosition::vrpLine;
  bool FIsInline = false;
  bool FBehindDoc = false;
  TRect FEffectRectangle{};
  TkwDrawingHAlignment FHAlignment = TkwDrawingHAlignment::dhaLeft;
  TkwDrawingVAlignment FVAlignment = TkwDrawingVAlignment::dvaTop;
  std::unique_ptr<TkwGraphicsWrap> FWrap;
  int FDistL = 0;
  int FDistR = 0;
  int FDistB = 0;
  int FDistT = 0;
  int FPositionX = 0;
  int FPositionY = 0;
  int FGroupWidth = 0;
  int FGroupHeight = 0;
  int FOffsetInGroupX = 0;
  int FOffsetInGroupY = 0;
  std::unique_ptr<TkwPath> FRegion = std::make_unique<TkwPath>();
};

}  // namespace kw
