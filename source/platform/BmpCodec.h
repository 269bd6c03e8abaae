#pragma once

#include <cstdint>
#include <span>

#include "Bitmap.h"

namespace kw {

class Stream;

// BMP files and bare DIBs (header, colour table, pixels) of 1, 4, 8, 16, 24 and 32 bits: uncompressed,
// bit fields, RLE4/RLE8, embedded JPEG/PNG, core (12-byte) and info headers up to version 5, bottom-up or
// top-down. Indexed images stay indexed; others become Rgb24, or Argb32 when the header carries an alpha
// mask. Raise EInvalidImage, EUnsupportedImage or EImageTooLarge.
[[nodiscard]] Bitmap DecodeBmp(std::span<const std::uint8_t> data);
[[nodiscard]] Bitmap DecodeDib(std::span<const std::uint8_t> data);

// An icon's DIB: the header height counts the colour rows and the AND-mask rows below them. The result is
// Argb32 with the mask (or, for 32-bit images that have one, the alpha channel) as alpha.
[[nodiscard]] Bitmap DecodeIconDib(std::span<const std::uint8_t> data);

// Indexed bitmaps keep their depth and palette, Rgb24 is written as 24 bits, the 32-bit formats as 32-bit
// bit fields with an alpha mask (straight alpha).
void EncodeBmp(const Bitmap& bitmap, Stream& stream);

}  // namespace kw
