#pragma once

#include <cstdint>
#include <span>

#include "Bitmap.h"

namespace kw {

class Stream;

enum class ImageFormat : std::uint8_t { Unknown, Bmp, Png, Jpeg, Gif, Tiff, Ico, Cur };

// Recognises a format from its first bytes.
[[nodiscard]] ImageFormat DetectImageFormat(std::span<const std::uint8_t> data) noexcept;

// The first (or, for icons, the best) image of any recognised format. Raises EUnsupportedImage for an
// unknown signature and whatever the format's decoder raises.
[[nodiscard]] Bitmap DecodeImage(std::span<const std::uint8_t> data);
// Reads the stream from its position to its end first.
[[nodiscard]] Bitmap DecodeImage(Stream& stream);

}  // namespace kw
