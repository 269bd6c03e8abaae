#include <gif_lib.h>

#include <memory>
#include <vector>

#include "GifCodec.h"
#include "GraphicsExceptions.h"
#include "Streams.h"

namespace kw {
namespace {

int OnWrite(GifFileType* gif, const GifByteType* buffer, int length) {
  auto* out = static_cast<Stream*>(gif->UserData);
  if (length <= 0) return 0;
  return int(out->Write(buffer, std::size_t(length)));
}

struct GifEncoderCloser {
  void operator()(GifFileType* g) const noexcept { EGifCloseFile(g, nullptr); }
};

[[noreturn]] void Fail() { throw EImageError(kMsgImageEncode); }

}  // namespace

void EncodeGif(const Bitmap& bitmap, Stream& stream) {
  const int width = bitmap.GetWidth();
  const int height = bitmap.GetHeight();
  if (width <= 0 || height <= 0) Fail();
  const std::size_t count = std::size_t(width) * std::size_t(height);
  std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Argb c = bitmap.GetPixel(x, y);
      const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
      red[i] = RedOf(c);
      green[i] = GreenOf(c);
      blue[i] = BlueOf(c);
    }
  }
  int colours = 256;
  std::vector<GifColorType> palette(256);
  if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colours, red.data(), green.data(), blue.data(),
                        indices.data(), palette.data()) != GIF_OK) {
    Fail();
  }
  const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
      GifMakeMapObject(256, palette.data()), [](ColorMapObject* m) { GifFreeMapObject(m); });
  if (!map) Fail();
  int error = 0;
  std::unique_ptr<GifFileType, GifEncoderCloser> gif(EGifOpen(&stream, OnWrite, &error));
  if (!gif) Fail();
  EGifSetGifVersion(gif.get(), false);
  if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) != GIF_OK ||
      EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK) {
    Fail();
  }
  for (int y = 0; y < height; ++y) {
    if (EGifPutLine(gif.get(), indices.data() + std::size_t(y) * std::size_t(width), width) != GIF_OK) Fail();
  }
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) != GIF_OK) Fail();
}

}  // namespace kw
