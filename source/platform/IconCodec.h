#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Bitmap.h"
#include "Geometry.h"

namespace kw {

// One image of an icon or cursor directory. For icons Hotspot is (0, 0).
struct IconEntry {
  int Width = 0;   // 0 in the directory means 256
  int Height = 0;
  int BitCount = 0;
  TPoint Hotspot;
  std::uint32_t Size = 0;
  std::uint32_t Offset = 0;
};

struct IconImage {
  Bitmap Image;  // Argb32
  TPoint Hotspot;
};

// ICO and CUR files: a directory of images, each a DIB with an AND mask or a PNG. Raise EInvalidImage
// (EImageTooLarge for oversized images) on malformed input.
[[nodiscard]] bool IsCursor(std::span<const std::uint8_t> data) noexcept;
[[nodiscard]] std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> data);
// index < 0 picks the largest image, the deepest among equals.
[[nodiscard]] IconImage DecodeIcon(std::span<const std::uint8_t> data, int index = -1);

}  // namespace kw
