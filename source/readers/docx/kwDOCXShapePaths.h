#pragma once

// The figures of freeform shapes: DrawingML custom geometry ("a:custGeom") and the VML path of a "v:shape",
// as figure lists whose points run across the shape's box from 0 to 1. Coordinates are plain numbers:
// a path built from guides or formulas ("@4") is left out, as is a command short of its points. Each
// shape keeps at most kMaxShapePathPoints points; what comes after is left out. Nothing here raises.

#include <string_view>
#include <vector>

#include "kwDOCXHelper.h"
#include "kwWordDOMGraphics.h"

namespace kw {

inline constexpr std::size_t kMaxShapePathPoints = 1 << 16;

// The paths of "a:custGeom": each "a:path" (moveTo, lnTo, cubicBezTo, quadBezTo, close) in its own
// coordinates ("w" and "h", else extentX and extentY, the shape's size in EMU); fill="none" and stroke="0"
// switch its fill and outline off. Empty when no path has a figure.
std::vector<TkwShapePath> ReadDOCXCustomGeometry(PXMLNode custGeom, double extentX, double extentY);

// The paths of a VML path ("m", "l", "c", "r", "t", "v", "x", "e", "nf", "ns"), whose coordinates are mapped
// from the box origin, origin + size to 0, 1; "e" ends a path, and "nf" and "ns" switch the current path's fill
// and outline off. Empty for a size that is not positive, for a path using formulas, and for one without figures.
std::vector<TkwShapePath> ReadVMLPath(std::string_view path, double originX, double originY, double sizeX,
                                      double sizeY);

}  // namespace kw
