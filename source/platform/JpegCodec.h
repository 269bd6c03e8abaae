#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Bitmap.h"

namespace kw {

class Stream;

// Baseline and progressive JPEG; gray, YCbCr and RGB become Rgb24, and so do CMYK and YCCK after
// conversion, with the inverted CMYK of files that carry an Adobe marker undone. A file that ends early
// raises EInvalidImage like any corrupt one; oversized images raise EImageTooLarge.
[[nodiscard]] Bitmap DecodeJpeg(std::span<const std::uint8_t> data);
// As DecodeJpeg, scaled down while decoding to 1/2, 1/4 or 1/8 of the size as far as the result keeps at
// least minWidth x minHeight pixels (0 x 0 keeps the full size). width and height receive the size the data
// declares, also when decoding then fails. format: Rgb24, or Argb32 or PArgb32 (opaque pixels, so the two are
// alike); others raise EPixelFormatError.
[[nodiscard]] Bitmap DecodeJpegScaled(std::span<const std::uint8_t> data, int minWidth, int minHeight, int& width,
                                      int& height, PixelFormat format = PixelFormat::Rgb24);
// As DecodeJpegScaled with fitWidth x fitHeight as the least size, and a picture that decodes larger either way
// then brought to exactly fitWidth x fitHeight as Bitmap::Stretch brings it (the same pixels), picked from the
// rows as they are decoded, so that no bitmap of the decoded size is made.
[[nodiscard]] Bitmap DecodeJpegFitted(std::span<const std::uint8_t> data, int fitWidth, int fitHeight, int& width,
                                      int& height, PixelFormat format = PixelFormat::Rgb24);
// As DecodeJpeg, for a picture shown as far as its data goes: data that ends early is no error, and a single
// scan whose data ends early, or an error while its rows come out, leaves the rows from the row of MCUs where
// that happened blank (white). damaged tells whether data ended early or rows were lost. Raises EInvalidImage
// when the headers do not read, EImageTooLarge as DecodeJpeg.
[[nodiscard]] Bitmap DecodeDamagedJpeg(std::span<const std::uint8_t> data, bool& damaged);
// quality: 1..100. Alpha is dropped.
void EncodeJpeg(const Bitmap& bitmap, Stream& stream, int quality = 75);
// The same as one grey component: each pixel's green value (all three for a grey picture).
void EncodeGrayJpeg(const Bitmap& bitmap, Stream& stream, int quality = 75);
// An 8-bit indexed bitmap whose palette holds opaque greys only: one grey byte a pixel, which
// EncodeGrayJpeg keeps.
[[nodiscard]] bool IsGrayIndexed8(const Bitmap& bitmap) noexcept;

// What a JPEG's markers tell before its data: the frame's size, components, sample precision and coding
// (the start-of-frame marker, 0xC0 to 0xCF), and whether an Adobe marker (inverted CMYK) comes first.
struct JpegInfo {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  int Precision = 0;
  std::uint8_t Frame = 0;
  bool Adobe = false;
};
// nullopt for data that does not start as a JPEG, or whose frame has no size or 2 or more than 4 components.
[[nodiscard]] std::optional<JpegInfo> ReadJpegInfo(std::span<const std::uint8_t> data);
// Huffman-coded 8-bit baseline, extended or progressive data: what DecodeJpeg reads.
[[nodiscard]] inline bool IsHuffman8Bit(const JpegInfo& info) noexcept {
  return info.Precision == 8 && info.Frame >= 0xC0 && info.Frame <= 0xC2;
}

// Data a writer may keep as it is coded (8-bit Huffman, gray, or three components without an Adobe marker,
// whose colour transform PDF readers might take otherwise).
[[nodiscard]] inline bool IsKeepableJpeg(const JpegInfo& info) noexcept {
  return IsHuffman8Bit(info) && (info.Components == 1 || (info.Components == 3 && !info.Adobe));
}

// A picture kept as its JPEG data, with what its markers tell. A value type.
struct JpegPicture {
  std::vector<std::uint8_t> Data;
  JpegInfo Info;
};
// The picture decoded, as PArgb32; empty when its data does not decode.
[[nodiscard]] Bitmap JpegPixels(const JpegPicture& picture);

}  // namespace kw
