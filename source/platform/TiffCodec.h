#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Bitmap.h"

namespace kw {

class Stream;

// A frame's size in pixels and its resolution in dots per inch (96 where the file gives none).
struct TiffFrameInfo {
  int Width = 0;
  int Height = 0;
  double DpiX = 96;
  double DpiY = 96;
};

// Reads the frames (directories) of a TIFF file with every compression and photometric the TIFF library
// supports. Frames decode to PArgb32 carrying the file's X/Y resolution in dots per inch. The bytes are not
// copied and must outlive the decoder. Raises EInvalidImage for corrupt data, EImageTooLarge for oversized
// frames, EImageError(kMsgFrameIndex) for a frame index out of range. Not thread-safe.
class TiffDecoder {
 public:
  explicit TiffDecoder(std::span<const std::uint8_t> data);
  ~TiffDecoder();
  TiffDecoder(const TiffDecoder&) = delete;
  TiffDecoder& operator=(const TiffDecoder&) = delete;

  int GetFrameCount() const noexcept { return FFrameCount; }
  // Reads only the frame's directory, not its pixels.
  [[nodiscard]] TiffFrameInfo GetFrameInfo(int index);
  [[nodiscard]] Bitmap DecodeFrame(int index);

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  int FFrameCount = 0;
};

// One file with a page per bitmap, LZW-compressed: indexed bitmaps as palette images, Rgb24 as RGB, the 32-bit
// formats as RGB with unassociated alpha. Raises EImageError when there is no frame or encoding fails.
void EncodeTiff(std::span<const Bitmap* const> frames, Stream& stream);
void EncodeTiff(const Bitmap& bitmap, Stream& stream);

}  // namespace kw
