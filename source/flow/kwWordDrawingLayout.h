#pragma once

// Placement of floating pictures and text boxes on a page: the drawing's position from its reference (the
// character, line, paragraph, column, margins or page) and offset or alignment, and the wrap region that
// text keeps clear of. A page layout engine owns one engine for pictures and one for text boxes and sets
// their anchors (the top of the current run and paragraph, the pen after the last text, the page number)
// before each placement.
//
// Positions are integer pixels of the page. A drawing is always placed from its offsets as read
// (PositionX, PositionY), so placing it again (a page laid out anew, a header laid out for every page)
// puts it at the same spot. Not thread-safe.

#include "Object.h"
#include "kwClasses.h"

namespace kw {

class TkwSection;
class TkwTextBox;
class TkwWordImage;
class TkwPath;
template <typename TBase>
class TkwPlacedDrawing;

// The region of a path: the bounding box of its rectangles. False for a path without rectangles or whose
// box has no area, which keeps nothing clear.
bool GetRegionBox(const TkwPath& path, TRect& box) noexcept;

class TkwDrawingLayoutEngine : public TObject {
 public:
  int GetCurrentRunTop() const noexcept { return FcurrentRunTop; }
  void SetCurrentRunTop(int value) noexcept { FcurrentRunTop = value; }
  int GetCurrentParaTop() const noexcept { return FcurrentParaTop; }
  void SetCurrentParaTop(int value) noexcept { FcurrentParaTop = value; }
  int GetCurrentRunRight() const noexcept { return FcurrentRunRight; }
  void SetCurrentRunRight(int value) noexcept { FcurrentRunRight = value; }
  int GetPageNumber() const noexcept { return FpageNumber; }
  void SetPageNumber(int value) noexcept { FpageNumber = value; }

  // Places a floating drawing (inline ones are left alone): X, then Y. section gives the page geometry;
  // without one the display region's edges stand for the page and the margins are 0.
  void PositionDrawing(TkwWordImage& drawing, const TkwSection* section, const TRect& displayRegion) const;
  void PositionDrawing(TkwTextBox& drawing, const TkwSection* section, const TRect& displayRegion) const;
  // Builds the drawing's wrap region from its placed rectangle, its distances from text and its wrap.
  void InitializeDrawingRegion(TkwWordImage& drawing, const TkwSection* section, const TRect& displayRegion) const;
  void InitializeDrawingRegion(TkwTextBox& drawing, const TkwSection* section, const TRect& displayRegion) const;

 private:
  template <typename TBase>
  void Position(TkwPlacedDrawing<TBase>& drawing, const TkwSection* section, const TRect& displayRegion) const;
  template <typename TBase>
  void BuildRegion(TkwPlacedDrawing<TBase>& drawing, const TRect& displayRegion) const;

  int FcurrentRunTop = 0;
  int FcurrentParaTop = 0;
  int FcurrentRunRight = 0;
  int FpageNumber = 0;
};

}  // namespace kw
