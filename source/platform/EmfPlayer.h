#pragma once

// Playing enhanced metafiles onto devices, canvases and graphics.

#include <cstdint>
#include <span>

#include "Geometry.h"

namespace kw {

class Bitmap;
class Canvas;
class DrawingDevice;
class Graphics;
class Metafile;

// Plays the records of an EMF so that its frame fills dest (in the device's space). Records are played in
// file order with a device context's state: object table and stock objects, saved states, map modes, world
// transforms, paths, clipping, text and bitmaps with raster operations. A record that is malformed or
// cannot be drawn is skipped; the walk ends at the first record whose size is wrong. GDI comments (and the
// EMF+ records inside them) are skipped. Never throws for bad data.
void PlayEmf(std::span<const std::uint8_t> emf, DrawingDevice& device, const TRectF& dest);

void PlayMetafile(const Metafile& metafile, DrawingDevice& device, const TRectF& dest);
// Onto the canvas's surface inside its clip; a canvas without a drawing surface draws nothing.
void PlayMetafile(const Metafile& metafile, Canvas& canvas, const TRect& dest);
// target: the Graphics' bitmap, which raster operations other than plain copies need; without it they are
// drawn as copies.
void PlayMetafile(const Metafile& metafile, Graphics& graphics, const TRectF& dest, Bitmap* target = nullptr);

}  // namespace kw
