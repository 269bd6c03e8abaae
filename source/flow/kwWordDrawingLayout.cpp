/*
 * Turns a floating drawing's reference, alignment and offsets into page coordinates, then turns
 * its placed rectangle and wrap into the region text keeps clear of. Position picks the horizontal
 * and vertical rule separately, using the anchors the engine holds and the parity of the page
 * number. BuildRegion reads the rectangle that Position has set, so a drawing is placed first and
 * its region built afterwards. Pictures and text boxes share both templates through thin
 * overloads. Sums are made in 64 bits and narrowed once at the end.
 */
#include "kwWordDrawingLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Numbers.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordLayoutManager.h"

namespace kw {

namespace {

using Length = std::int64_t;

// Clamps before narrowing, so a far-off 64-bit position ends at the layout limit instead of
// wrapping round to the other side of the page.
int ToLength(Length value) noexcept {
  return static_cast<int>(std::clamp<Length>(value, -kMaxLayoutLength, kMaxLayoutLength));
}

int Round(double value) noexcept { return RoundInt(value); }

// Page width and height and the four margins.
struct TkwPageGeometry {
  Length W = 0, H = 0, mL = 0, mT = 0, mR = 0, mB = 0;
};

// Without a section the right and bottom edges of the region serve as the page size, not its width
// and height: a region from 50 to 650 gives W = 650. Negative edges become 0 and the margins keep
// their initial 0.
TkwPageGeometry GeometryOf(const TkwSection* section, const TRect& region) {
  TkwPageGeometry g;
  if (section == nullptr) {
    g.W = std::max(region.Right, 0);
    g.H = std::max(region.Bottom, 0);
    return g;
  }
  const TkwPageMargins& m = section->GetPageMargin();
  g.W = LayoutLength(section->GetPageWidth());
  g.H = LayoutLength(section->GetPageHeight());
  g.mL = LayoutLength(m.GetLeft());
  g.mR = LayoutLength(m.GetRight());
  // A negative top or bottom margin is kept whatever the header or footer: its size is the margin.
  g.mT = std::abs(LayoutLength(m.GetTop()));
  g.mB = std::abs(LayoutLength(m.GetBottom()));
  return g;
}

// Used when there is no horizontal alignment: x0, the drawing's own offset, is added to the left
// edge of the reference. On odd pages the inside margin is the right-hand strip, on even pages the
// left-hand one; the outside margin is the reverse.
Length HorizontalOffset(TkwHRelativePosition relative, Length x0, Length w, bool odd, const TkwPageGeometry& g,
                        const TRect& region, Length runRight) {
  switch (relative) {
    case TkwHRelativePosition::hrpCharacter: return x0 + runRight;
    // Keeps the right edge on the page: with x0 = 500, column left 100, w = 300 and W = 800, the
    // sum 600 is cut to 500.
    case TkwHRelativePosition::hrpColumn: return std::min(x0 + region.Left, g.W - w);
    case TkwHRelativePosition::hrpMargin: return x0 + g.mL;
    case TkwHRelativePosition::hrpRightMargin: return x0 + g.W - g.mR;
    case TkwHRelativePosition::hrpInsideMargin: return odd ? x0 + g.W - g.mR : x0;
    case TkwHRelativePosition::hrpOutsideMargin: return odd ? x0 : x0 + g.W - g.mR;
    default: return x0;  // left margin, page
  }
}

// Aligns within the reference and ignores the drawing's own offset. Whatever is neither left nor
// right is treated as centred, so the caller must filter out the no-alignment, inside and outside
// values first.
Length HorizontalAligned(TkwDrawingHAlignment alignment, TkwHRelativePosition relative, Length w, bool odd,
                         const TkwPageGeometry& g, const TRect& region, Length runRight) {
  const bool left = alignment == TkwDrawingHAlignment::dhaLeft;
  const bool right = alignment == TkwDrawingHAlignment::dhaRight;
  const Length W = g.W, mL = g.mL, mR = g.mR, rL = region.Left, rR = region.Right;
  // The page's left and right margins, as a centre in the margin strip on each side.
  const Length leftStripCentre = Round(mL / 2.0 - w / 2.0);
  // With W = 800, both margins 100 and w = 40, the left strip centre gives x = 30 and the right
  // one 730. A drawing wider than its strip sticks out on both sides: w = 140 gives -20 on the
  // left.
  const Length rightStripCentre = Round(W - (w / 2.0 + mR / 2.0));
  switch (relative) {
    case TkwHRelativePosition::hrpCharacter:
      return left ? runRight : right ? runRight - w : Round(runRight - w / 2.0);
    case TkwHRelativePosition::hrpColumn: {
      // In a column the page's right edge has the last word in all three alignments: a drawing
      // that would cross it is moved left to W - w, which is negative for one wider than the page.
      if (left) return rL + w <= W ? rL : W - w;
      if (right) {
        const Length x = std::max<Length>(rR - w, 0);
        return x + w > W ? W - w : x;
      }
      // Centred in the column and not left of the page: a column from 100 to 500 with w = 200
      // gives x = 200.
      const Length x = std::max<Length>(Round(rL + (rR - rL) / 2.0 - w / 2.0), 0);
      return x + w <= W ? x : W - w;
    }
    case TkwHRelativePosition::hrpMargin:
      return left ? mL : right ? W - mR - w : Round(mL + (W - mL - mR) / 2.0 - w / 2.0);
    case TkwHRelativePosition::hrpLeftMargin: return left ? 0 : right ? mL - w : leftStripCentre;
    case TkwHRelativePosition::hrpRightMargin: return left ? W - mR : right ? W - w : W - Round(w / 2.0 + mR / 2.0);
    case TkwHRelativePosition::hrpPage: return left ? 0 : right ? W - w : Round(W / 2.0 - w / 2.0);
    case TkwHRelativePosition::hrpInsideMargin:
      if (left) return odd ? W - mR : 0;
      if (right) return odd ? W - w : mL - w;
      return odd ? rightStripCentre : leftStripCentre;
    case TkwHRelativePosition::hrpOutsideMargin:
      if (left) return odd ? 0 : W - mR;
      if (right) return odd ? mL - w : W - w;
      return odd ? leftStripCentre : rightStripCentre;
  }
  return 0;
}

// Used when there is no vertical alignment, or when VerticalAligned declines: y0 is added to the
// top edge of the reference.
Length VerticalOffset(TkwVRelativePosition relative, Length y0, Length h, const TkwPageGeometry& g, Length runTop,
                      Length paraTop) {
  switch (relative) {
    case TkwVRelativePosition::vrpLine: return y0 + runTop;
    case TkwVRelativePosition::vrpBottomMargin: return y0 + g.H - g.mB;
    case TkwVRelativePosition::vrpMargin: return y0 + g.mT;
    case TkwVRelativePosition::vrpParagraph: {
      const Length y = y0 + paraTop;
      // A drawing that would start above the page is pulled down to its top, but only if it fits
      // the page height. With y0 = -50 and paraTop = 20 the sum is -30 and becomes 0; a drawing
      // taller than the page stays at -30.
      return y < 0 && h <= g.H ? 0 : y;
    }
    default: return y0;  // top margin, page, inside and outside margins
  }
}

// nullopt-like: returns false when the alignment leaves Y where the offset puts it.
bool VerticalAligned(TkwDrawingVAlignment alignment, TkwVRelativePosition relative, Length h, bool odd,
                     const TkwPageGeometry& g, Length& y) {
  using A = TkwDrawingVAlignment;
  const Length H = g.H, mT = g.mT, mB = g.mB;
  const bool top = alignment == A::dvaTop;
  const bool centre = alignment == A::dvaCenter;
  const bool bottom = alignment == A::dvaBottom;
  const bool inside = alignment == A::dvaInside;
  // The alignments of the top margin strip, the body between the margins and the bottom margin strip.
  switch (relative) {
    // In each chain the last arm takes the alignment not tested by name, the outside one, which
    // mirrors inside by page parity. With H = 1000, mB = 100 and h = 40, top gives 900, centre 930
    // and bottom 960.
    case TkwVRelativePosition::vrpBottomMargin:
      y = top ? H - mB : centre ? Round(H - (h / 2.0 + mB / 2.0)) : bottom ? H - h
          : inside                                                   ? (odd ? H - mB : H - h)
                                                                     : (odd ? H - h : H - mB);
      return true;
    case TkwVRelativePosition::vrpInsideMargin:
    case TkwVRelativePosition::vrpOutsideMargin:
      // Inside and outside alignments have no place of their own here, so y is left unset and the
      // caller falls back to the offset.
      if (!(top || centre || bottom)) return false;
      // Both references share one rule: odd pages use the top margin strip, even pages the bottom
      // one. With mT = 80 and h = 40, centre on an odd page gives 20.
      y = top      ? (odd ? 0 : H - mB)
          : centre ? (odd ? Round(mT / 2.0 - h / 2.0) : Round(H - (h / 2.0 + mB / 2.0)))
                   : (odd ? mT - h : H - h);
      return true;
    case TkwVRelativePosition::vrpMargin:
      y = top ? mT : centre ? Round(mT + (H - mT - mB) / 2.0 - h / 2.0) : bottom ? H - mB - h
          : inside                                                            ? (odd ? mT : H - mB - h)
                                                                              : (odd ? H - mB - h : mT);
      return true;
    case TkwVRelativePosition::vrpTopMargin:
      y = top ? 0 : centre ? Round(mT / 2.0 - h / 2.0) : bottom ? mT - h : inside ? (odd ? 0 : mT - h)
                                                                                 : (odd ? mT - h : 0);
      return true;
    case TkwVRelativePosition::vrpPage:
      y = top ? 0 : centre ? Round(H / 2.0 - h / 2.0) : bottom ? H - h : inside ? (odd ? 0 : H - h) : (odd ? H - h : 0);
      return true;
    default: return false;  // line and paragraph: the offset from the anchor
  }
}

// The strip beside the drawing on the side text gives up: right of it, or left of it.
TRect RightStrip(const TRect& b, const TRect& region) { return TRect{b.Right, b.Top, region.Right, b.Bottom}; }
TRect LeftStrip(const TRect& b, const TRect& region) { return TRect{region.Left, b.Top, b.Left, b.Bottom}; }
// Widens before subtracting, so extreme coordinates cannot overflow int. Equal room counts as not
// less, so on a tie the left side is blocked and text runs on the right.
bool LessRoomRight(const TRect& b, const TRect& region) {
  return static_cast<Length>(region.Right) - b.Right < static_cast<Length>(b.Left) - region.Left;
}

}  // namespace

// The area test also rejects the zero rectangle that BuildRegion adds for a drawing without wrap.
// Use box only when the result is true.
bool GetRegionBox(const TkwPath& path, TRect& box) noexcept {
  return GetPathBounds(path, box) && box.Right > box.Left && box.Bottom > box.Top;
}

// Changes only the item's X and Y; the anchors and page number must be set on the engine
// beforehand.
template <typename TBase>
void TkwDrawingLayoutEngine::Position(TkwPlacedDrawing<TBase>& drawing, const TkwSection* section,
                                      const TRect& displayRegion) const {
  if (drawing.GetIsInLine()) return;
  const TkwPageGeometry g = GeometryOf(section, displayRegion);
  // The initial page number 0 counts as even.
  const bool odd = FpageNumber % 2 != 0;
  // A drawing of a group is placed with the group's rectangle, then moved to its place in it.
  const bool inGroup = drawing.GetIsInGroup();
  const Length w = LayoutLength(inGroup ? drawing.GetGroupWidth() : drawing.GetWidth());
  const Length h = LayoutLength(inGroup ? drawing.GetGroupHeight() : drawing.GetHeight());
  const Length x0 = LayoutLength(drawing.GetPositionX());
  const Length y0 = LayoutLength(drawing.GetPositionY());

  Length x = x0;
  const TkwDrawingHAlignment hAlignment = drawing.GetHAlignment();
  if (hAlignment == TkwDrawingHAlignment::dhaNoAlignment)
    x = HorizontalOffset(drawing.GetHRelativePosition(), x0, w, odd, g, displayRegion, FcurrentRunRight);
  else if (hAlignment != TkwDrawingHAlignment::dhaInside && hAlignment != TkwDrawingHAlignment::dhaOutside)
    x = HorizontalAligned(hAlignment, drawing.GetHRelativePosition(), w, odd, g, displayRegion, FcurrentRunRight);

  Length y = 0;
  const TkwDrawingVAlignment vAlignment = drawing.GetVAlignment();
  // The order matters: VerticalAligned writes y only when it returns true, and on false
  // VerticalOffset supplies it.
  if (vAlignment == TkwDrawingVAlignment::dvaNoAlignment ||
      !VerticalAligned(vAlignment, drawing.GetVRelativePosition(), h, odd, g, y))
    y = VerticalOffset(drawing.GetVRelativePosition(), y0, h, g, FcurrentRunTop, FcurrentParaTop);

  // Alignment used the group's size, so the member's offset is added last: a 300 wide group
  // right-aligned on an 800 wide page starts at 500, and a member at offset 40 lands at 540.
  if (inGroup) {
    x += LayoutLength(drawing.GetOffsetInGroupX());
    y += LayoutLength(drawing.GetOffsetInGroupY());
  }
  // Only X and Y move: the offsets as read stay for the next placement.
  drawing.TkwDocItem::SetX(ToLength(x));
  drawing.TkwDocItem::SetY(ToLength(y));
}

// Builds a fresh path each time, so a repeated layout replaces the old region instead of adding to
// it. Inline drawings are not skipped here, unlike in Position.
template <typename TBase>
void TkwDrawingLayoutEngine::BuildRegion(TkwPlacedDrawing<TBase>& drawing, const TRect& displayRegion) const {
  auto region = std::make_unique<TkwPath>();
  const TRect b = drawing.GetBoundingRect();
  const TkwGraphicsWrap* wrap = drawing.GetWrap();
  // These values already include what a square or top-and-bottom wrap asks, so the wrap's own
  // distances must not be added again below.
  const int dL = LayoutLength(drawing.GetLeftDistFromText());
  const int dT = LayoutLength(drawing.GetTopDistFromText());
  const int dR = LayoutLength(drawing.GetRightDistFromText());
  const int dB = LayoutLength(drawing.GetBottomDistFromText());
  if (wrap == nullptr) {
    region->AddRectangle(TRect{0, 0, 0, 0});
  } else if (dynamic_cast<const TkwWrapTight*>(wrap) != nullptr ||
             dynamic_cast<const TkwWrapThrough*>(wrap) != nullptr) {
    // The region is made of boxes, without the distances: the drawing's box plus the strip text
    // may not use. A box from 100 to 300 in a region ending at 600 blocks 100 to 600 once
    // GetRegionBox joins the two.
    region->AddRectangle(b);
    switch (wrap->GetWrapText()) {
      case TkwWrapText::wtRight: region->AddRectangle(LeftStrip(b, displayRegion)); break;
      case TkwWrapText::wtLargest:
        region->AddRectangle(LessRoomRight(b, displayRegion) ? RightStrip(b, displayRegion)
                                                             : LeftStrip(b, displayRegion));
        break;
      default: region->AddRectangle(RightStrip(b, displayRegion)); break;  // both sides, left
    }
  } else if (dynamic_cast<const TkwWrapTopAndBottom*>(wrap) != nullptr) {
    // Spans the whole width of the display region, so no text fits beside the drawing.
    region->AddRectangle(
        TRect{displayRegion.Left, AddLengths(b.Top, -dT), displayRegion.Right, AddLengths(b.Bottom, dB)});
  } else {
    // The box grows by the distances, then a one-sided wrap stretches it over the side text must
    // avoid. A box from 100 to 300 with distances 10 and 20 blocks 90 to 320; for text on the left
    // only, it blocks from 90 to the region's right edge.
    TRect r{AddLengths(b.Left, -dL), AddLengths(b.Top, -dT), AddLengths(b.Right, dR), AddLengths(b.Bottom, dB)};
    switch (wrap->GetWrapText()) {
      case TkwWrapText::wtLeft: r.Right = displayRegion.Right; break;
      case TkwWrapText::wtRight: r.Left = displayRegion.Left; break;
      case TkwWrapText::wtLargest:
        if (LessRoomRight(b, displayRegion)) r.Right = displayRegion.Right;
        else r.Left = displayRegion.Left;
        break;
      default: break;
    }
    region->AddRectangle(r);
  }
  drawing.SetRegion(std::move(region));
}

void TkwDrawingLayoutEngine::PositionDrawing(TkwWordImage& drawing, const TkwSection* section,
                                             const TRect& displayRegion) const {
  Position(drawing, section, displayRegion);
}

void TkwDrawingLayoutEngine::PositionDrawing(TkwTextBox& drawing, const TkwSection* section,
                                             const TRect& displayRegion) const {
  Position(drawing, section, displayRegion);
}

// The section is not used: the region depends only on the placed rectangle, the distances, the
// wrap and the display region. Call it again after each new placement, or the region stays at the
// old spot.
void TkwDrawingLayoutEngine::InitializeDrawingRegion(TkwWordImage& drawing, const TkwSection*,
                                                     const TRect& displayRegion) const {
  BuildRegion(drawing, displayRegion);
}

void TkwDrawingLayoutEngine::InitializeDrawingRegion(TkwTextBox& drawing, const TkwSection*,
                                                     const TRect& displayRegion) const {
  BuildRegion(drawing, displayRegion);
}

}  // namespace kw
