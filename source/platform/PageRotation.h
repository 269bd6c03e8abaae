#pragma once

// Turning a page's content clockwise by a multiple of 90 degrees and stretching it to fill a target. Every
// page type draws its rotations through these, so all formats turn the same way.

#include <functional>
#include <optional>

#include "Geometry.h"
#include "Matrix.h"

namespace kw {

class Canvas;
class DrawingDevice;

// True for the seven rotations pages are drawn at: 0, 90, 180, 270, -90, -180 and -270.
[[nodiscard]] bool IsPageRotation(int rotation) noexcept;

// The transform that takes content spanning (0, 0) to (width, height), turns it clockwise (on a y-down
// surface) by rotation degrees and stretches it so that the turned content fills dest exactly: 90 and -270
// give the same result, as do 180 and -180, and 270 and -90. nullopt for any other rotation and for
// content or a target without area.
[[nodiscard]] std::optional<Matrix> RotateAndFitMatrix(double width, double height, const TRectF& dest,
                                                       int rotation) noexcept;

// Paints a page: fills (0, 0, targetWidth, targetHeight) of the canvas white, then, for one of the seven
// rotations, runs draw with a device whose space is the content's (0, 0) to (width, height) turned and fitted
// into that rectangle. Drawing is clipped to the rectangle (and any clip the canvas already has); the canvas's
// brush and clip are as before afterwards, also when draw throws. Any other rotation leaves the white page.
void DrawRotatedAndFitted(Canvas& canvas, int targetWidth, int targetHeight, int rotation, double width,
                          double height, const std::function<void(DrawingDevice&)>& draw);

}  // namespace kw
