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
// quality: 1..100. Alpha is dropped.
void EncodeJpeg(const Bitmap& bitmap, Stream& stream, int quality = 75);

}  // namespace kw
