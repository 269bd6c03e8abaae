#pragma once

#include <cstdint>
#include <span>

#include "Bitmap.h"

namespace kw {

class Stream;

// Baseline and progressive JPEG; gray, YCbCr and RGB become Rgb24, and so do CMYK and YCCK after
// conversion, with the inverted CMYK of files that carry an Adobe marker undone. A file that ends early
// raises EInvalidImage like any corrupt one; oversized images raise EImageTooLarge.
[[nodiscard]] Bitmap DecodeJpeg(std::span<const std::uint8_t> data);
// As DecodeJpeg, scaled down while decoding to 1/2, 1/4 or 1/8 of the size as far as the result keeps at
// least minWidth x minHeight pixels (0 x 0 keeps the full size). width and height receive the size the data
// declares, also when decoding then fails.
[[nodiscard]] Bitmap DecodeJpegScaled(std::span<const std::uint8_t> data, int minWidth, int minHeight, int& width,
                                      int& height);
// quality: 1..100. Alpha is dropped.
void EncodeJpeg(const Bitmap& bitmap, Stream& stream, int quality = 75);

}  // namespace kw
