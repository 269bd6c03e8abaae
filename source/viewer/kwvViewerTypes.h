#pragma once

// Small types the viewers lay pages out with: zoom modes, rotation angles, per-page geometry, and the point
// transform from page coordinates to a page panel's pixels.

#include <cstdint>
#include <memory>
#include <vector>

#include "Geometry.h"
#include "Set.h"

namespace kw {

enum class TkwZoomMode : std::uint8_t { zmActualSize, zmFitPage, zmFitWidth, zmFitHeight, zmCustom };
enum class TkwRotationAngle : std::uint8_t { ra0, raCW90, raCW180, raCW270, raACW90, raACW180, raACW270 };
enum class TkwViewerOperation : std::uint8_t { voFormFilling, voCommenting };
using TkwViewerOperations = TkwSet<TkwViewerOperation>;
enum class TkwDocItemActivity : std::uint8_t {
  ffaMouseEnter, ffaMouseExit, ffaMouseDown, ffaMouseUp, ffaMouseClick, ffaGotFocus, ffaLostFocus, ffaKeyPress,
  ffaValueChange
};
enum class TkwViewerMode : std::uint8_t { vmHand, vmSelect, vmSnapshot, vmZoom, vmHighlight };
enum class TkwViewerMouseActivity : std::uint8_t { vmaButtonDown, vmaButtonUp, vmaMoving, vmaSelecting };

// Degrees clockwise: 0, 90, 180, 270, -90, -180 or -270.
int RotationDegrees(TkwRotationAngle angle) noexcept;
// True for the angles that swap a page's width and height.
bool IsQuarterTurn(TkwRotationAngle angle) noexcept;

// The screen resolution the viewers assume; page points become pixels at this many per inch.
inline constexpr int kViewerScreenPixelsPerInch = 96;

// Maps a point of an unrotated page at zoom 100 and 96 pixels per inch into a page panel's pixels:
// turned by `rotation` within a page of `actualSize` (also at zoom 100, unrotated), then scaled by
// `zoom` percent and the rendering resolution (dpiX, dpiY).
TPoint TransformPagePoint(TPoint point, TSize actualSize, TkwRotationAngle rotation, double zoom, int dpiX,
                          int dpiY) noexcept;

// Geometry of one page in the fixed-layout viewer's column, in pixels.
struct TkwPageProperties {
  double ActualHeight = 0;  // at 96 pixels per inch, unrotated, zoom 100
  double ActualWidth = 0;
  double Height = 0;  // on screen, after zoom, resolution and rotation
  double Width = 0;
  double Top = 0;  // position in the column
};

class TkwPagePropsList {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  TkwPageProperties& GetItem(int index) { return *FItems.at(static_cast<std::size_t>(index)); }
  const TkwPageProperties& GetItem(int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
  TkwPageProperties& Add() { return *FItems.emplace_back(std::make_unique<TkwPageProperties>()); }
  void Clear() noexcept { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TkwPageProperties>> FItems;
};

}  // namespace kw
