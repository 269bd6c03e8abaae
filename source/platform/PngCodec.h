#pragma once

#include <cstdint>
#include <span>

#include "Bitmap.h"

namespace kw {

class Stream;

// PNG of any colour type and depth. Images with an alpha channel or transparency become Argb32, others
// Rgb24. Raises EInvalidImage (corrupt or truncated) or EImageTooLarge.
[[nodiscard]] Bitmap DecodePng(std::span<const std::uint8_t> data);
// Indexed bitmaps are written as palette images (palette alpha as transparency), the others as RGB or RGBA.
// level: zlib compression 0..9.
void EncodePng(const Bitmap& bitmap, Stream& stream, int level = 6);
// A drawn page: flat areas and antialiased edges, which unfiltered rows compress smaller and faster than rows
// whose filter is chosen one by one; a 32-bit page whose pixels are all opaque is written as RGB.
void EncodeDrawnPng(const Bitmap& bitmap, Stream& stream);

}  // namespace kw
