#include "kwvViewerTypes.h"

#include "Numbers.h"

namespace kw {

int RotationDegrees(TkwRotationAngle angle) noexcept {
  switch (angle) {
    case TkwRotationAngle::ra0: return 0;
    case TkwRotationAngle::raCW90: return 90;
    case TkwRotationAngle::raCW180: return 180;
    case TkwRotationAngle::raCW270: return 270;
    case TkwRotationAngle::raACW90: return -90;
    case TkwRotationAngle::raACW180: return -180;
    case TkwRotationAngle::raACW270: return -270;
  }
  return 0;
}

bool IsQuarterTurn(TkwRotationAngle angle) noexcept {
  const int degrees = RotationDegrees(angle);
  return degrees == 90 || degrees == 270 || degrees == -90 || degrees == -270;
}

TPoint TransformPagePoint(TPoint point, TSize actualSize, TkwRotationAngle rotation, double zoom, int dpiX,
                          int dpiY) noexcept {
  const int aw = actualSize.cx;
  const int ah = actualSize.cy;
  int x = point.X;
  int y = point.Y;
  switch (RotationDegrees(rotation)) {
    case 90:
    case -270: x = ah - point.Y, y = point.X; break;
    case 180:
    case -180: x = aw - point.X, y = ah - point.Y; break;
    case 270:
    case -90: x = point.Y, y = aw - point.X; break;
    default: break;
  }
  const double ppi = kViewerScreenPixelsPerInch;
  return {RoundInt(x / 100.0 * zoom / ppi * dpiX), RoundInt(y / 100.0 * zoom / ppi * dpiY)};
}

}  // namespace kw
