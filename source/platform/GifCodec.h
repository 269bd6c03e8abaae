#pragma once

#include <cstdint>
#include <span>

#include "Bitmap.h"

namespace kw {

// What a GIF file holds: its frame count and its first frame. The frame is placed on the logical screen
// as an Indexed8 bitmap of the screen's size; the transparent colour of its graphic control block, if any,
// has alpha 0 in the palette and also fills the screen outside the frame (the background colour does
// otherwise). Raises EInvalidImage for data that ends or breaks before the first frame is complete, and
// EImageTooLarge for oversized screens or frames; damage after the first frame only ends the count.
struct GifInfo {
  int FrameCount = 0;
  Bitmap FirstFrame;
};

[[nodiscard]] GifInfo DecodeGif(std::span<const std::uint8_t> data);

}  // namespace kw

namespace kw {

class Stream;

// One GIF87a frame of the bitmap's colours reduced to at most 256 (alpha dropped). Raises EImageError with
// the encode message when the encoder fails.
void EncodeGif(const Bitmap& bitmap, Stream& stream);

}  // namespace kw
