#include "ImageCodecs.h"

#include <algorithm>

#include "BmpCodec.h"
#include "GifCodec.h"
#include "GraphicsExceptions.h"
#include "IconCodec.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "Streams.h"
#include "TiffCodec.h"

namespace kw {
namespace {

bool StartsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

ImageFormat DetectImageFormat(std::span<const std::uint8_t> data) noexcept {
  if (StartsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
  if (StartsWith(data, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
  if (StartsWith(data, {'G', 'I', 'F', '8'})) return ImageFormat::Gif;
  if (StartsWith(data, {'I', 'I', 42, 0}) || StartsWith(data, {'M', 'M', 0, 42}) ||
      StartsWith(data, {'I', 'I', 43, 0}) || StartsWith(data, {'M', 'M', 0, 43}))
    return ImageFormat::Tiff;
  if (StartsWith(data, {'B', 'M'})) return ImageFormat::Bmp;
  if (StartsWith(data, {0, 0, 1, 0})) return ImageFormat::Ico;
  if (StartsWith(data, {0, 0, 2, 0})) return ImageFormat::Cur;
  return ImageFormat::Unknown;
}

Bitmap DecodeImage(std::span<const std::uint8_t> data) {
  switch (DetectImageFormat(data)) {
    case ImageFormat::Png: return DecodePng(data);
    case ImageFormat::Jpeg: return DecodeJpeg(data);
    case ImageFormat::Gif: return DecodeGif(data).FirstFrame;
    case ImageFormat::Tiff: return TiffDecoder(data).DecodeFrame(0);
    case ImageFormat::Bmp: return DecodeBmp(data);
    case ImageFormat::Ico:
    case ImageFormat::Cur: return DecodeIcon(data).Image;
    case ImageFormat::Unknown: break;
  }
  throw EUnsupportedImage();
}

Bitmap DecodeImage(Stream& stream) {
  const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
  return DecodeImage(bytes);
}

}  // namespace kw
