#include "PngCodec.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "GraphicsExceptions.h"
#include "ImageReader.h"
#include "Streams.h"

namespace kw {
namespace {

constexpr double kMetresPerInch = 0.0254;

class ImageGuard {
 public:
  explicit ImageGuard(png_image& image) noexcept : FImage(image) {}
  ~ImageGuard() { png_image_free(&FImage); }
  ImageGuard(const ImageGuard&) = delete;
  ImageGuard& operator=(const ImageGuard&) = delete;

 private:
  png_image& FImage;
};

// Everything the writer needs, prepared outside the setjmp frame so no C++ object lives across a longjmp.
struct PngWriteJob {
  png_bytep* Rows;
  // When set, each row is made from Rows[y] into RowBuffer by Convert before it is written.
  void (*Convert)(const std::uint8_t* from, std::uint8_t* to, png_uint_32 width) noexcept;
  png_bytep RowBuffer;
  png_uint_32 Width;
  png_uint_32 Height;
  int ColorType;
  int BitDepth;
  bool Bgr;
  // 32-bit rows written as RGB: their fourth byte is dropped.
  bool StripFiller;
  bool Unfiltered;
  const png_color* Palette;
  int PaletteSize;
  const png_byte* Trans;
  int TransSize;
  int Level;
  png_uint_32 PpmX;
  png_uint_32 PpmY;
  std::vector<std::uint8_t>* Out;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void OnPngFlush(png_structp) {}

bool WritePng(const PngWriteJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job.Out, OnPngWrite, OnPngFlush);
  png_set_compression_level(png, job.Level);
  if (job.Unfiltered) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, job.Width, job.Height, job.BitDepth, job.ColorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job.Palette) png_set_PLTE(png, info, job.Palette, job.PaletteSize);
  if (job.Trans) png_set_tRNS(png, info, job.Trans, job.TransSize, nullptr);
  png_set_pHYs(png, info, job.PpmX, job.PpmY, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (job.Bgr) png_set_bgr(png);
  if (job.StripFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);
  if (job.Convert != nullptr) {
    for (png_uint_32 y = 0; y < job.Height; ++y) {
      job.Convert(job.Rows[y], job.RowBuffer, job.Width);
      png_write_row(png, job.RowBuffer);
    }
  } else {
    png_write_image(png, job.Rows);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The simplified reading interface does not report pHYs, so the chunks before the image data are walked here.
void ReadResolution(std::span<const std::uint8_t> data, Bitmap& out) {
  ImageReader r(data);
  r.Skip(8);
  while (r.GetRemaining() >= 12) {
    const std::uint32_t length = r.ReadU32BE();
    const std::uint32_t type = r.ReadU32BE();
    if (type == 0x49444154 || length > r.GetRemaining()) return;  // IDAT: pHYs must come earlier
    if (type == 0x70485973 && length == 9) {
      const std::uint32_t x = r.ReadU32BE();
      const std::uint32_t y = r.ReadU32BE();
      if (r.ReadU8() == PNG_RESOLUTION_METER && x && y) out.SetResolution(x * kMetresPerInch, y * kMetresPerInch);
      return;
    }
    r.Skip(length);
    r.Skip(std::min<std::size_t>(4, r.GetRemaining()));  // CRC
  }
}

// A row of premultiplied pixels as straight ones, without a copy of the whole bitmap.
void StraightenRow(const std::uint8_t* from, std::uint8_t* to, png_uint_32 width) noexcept {
  for (png_uint_32 x = 0; x < width; ++x, from += 4, to += 4) {
    Argb c;
    std::memcpy(&c, from, 4);
    if (AlphaOf(c) != 255) c = Unpremultiply(c);
    std::memcpy(to, &c, 4);
  }
}

}  // namespace

Bitmap DecodePng(std::span<const std::uint8_t> data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const ImageGuard guard(image);
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) throw EInvalidImage();
  Bitmap::CheckSize(image.width, image.height);
  // Without gAMA, sRGB or iCCP, 16-bit samples are sRGB like 8-bit ones; libpng would take them as linear.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  Bitmap out(int(image.width), int(image.height), alpha ? PixelFormat::Argb32 : PixelFormat::Rgb24);
  if (!png_image_finish_read(&image, nullptr, out.GetBits(), out.GetStride(), nullptr)) throw EInvalidImage();
  ReadResolution(data, out);
  return out;
}

namespace {

// Every pixel of a 32-bit bitmap at full alpha.
bool IsOpaque(const Bitmap& bitmap) noexcept {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const std::uint8_t* p = bitmap.ScanLine(y).data();
    for (int x = 0; x < bitmap.GetWidth(); ++x, p += 4)
      if (p[3] != 255) return false;
  }
  return true;
}

void Encode(const Bitmap& bitmap, Stream& stream, int level, bool drawn) {
  if (bitmap.IsEmpty()) throw EImageError(kMsgInvalidImageSize);
  const Bitmap& src = bitmap;
  PngWriteJob job{};
  job.Width = png_uint_32(src.GetWidth());
  job.Height = png_uint_32(src.GetHeight());
  job.Level = std::clamp(level, 0, 9);
  job.Unfiltered = drawn;
  job.PpmX = png_uint_32(std::lround(src.GetDpiX() / kMetresPerInch));
  job.PpmY = png_uint_32(std::lround(src.GetDpiY() / kMetresPerInch));
  std::vector<png_color> palette;
  std::vector<png_byte> trans;
  switch (src.GetFormat()) {
    case PixelFormat::Indexed1:
    case PixelFormat::Indexed4:
    case PixelFormat::Indexed8: {
      job.ColorType = PNG_COLOR_TYPE_PALETTE;
      job.BitDepth = BitsPerPixel(src.GetFormat());
      const std::size_t count = std::size_t(1) << job.BitDepth;
      for (std::size_t i = 0; i < count; ++i) {
        const Argb c = i < src.GetPalette().size() ? src.GetPalette()[i] : MakeArgb(255, 0, 0, 0);
        palette.push_back({RedOf(c), GreenOf(c), BlueOf(c)});
        trans.push_back(AlphaOf(c));
      }
      job.Palette = palette.data();
      job.PaletteSize = int(palette.size());
      // Opaque palettes need no transparency chunk.
      if (std::any_of(trans.begin(), trans.end(), [](png_byte a) { return a != 255; })) {
        job.Trans = trans.data();
        job.TransSize = int(trans.size());
      }
      break;
    }
    case PixelFormat::Rgb24:
      job.ColorType = PNG_COLOR_TYPE_RGB;
      job.BitDepth = 8;
      job.Bgr = true;
      break;
    default:
      job.BitDepth = 8;
      job.Bgr = true;
      if (drawn && IsOpaque(src)) {
        job.ColorType = PNG_COLOR_TYPE_RGB;
        job.StripFiller = true;
      } else {
        job.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
      }
      break;
  }
  std::vector<png_bytep> rows(std::size_t(src.GetHeight()));
  for (int y = 0; y < src.GetHeight(); ++y) rows[std::size_t(y)] = const_cast<png_bytep>(src.ScanLine(y).data());
  job.Rows = rows.data();
  std::vector<png_byte> row;
  if (src.GetFormat() == PixelFormat::PArgb32 && !job.StripFiller) {
    row.resize(std::size_t(src.GetWidth()) * 4);
    job.Convert = StraightenRow;
    job.RowBuffer = row.data();
  }
  std::vector<std::uint8_t> out;
  job.Out = &out;
  if (!WritePng(job)) throw EImageError(kMsgImageEncode);
  stream.WriteBytes(out);
}

}  // namespace

void EncodePng(const Bitmap& bitmap, Stream& stream, int level) { Encode(bitmap, stream, level, false); }

void EncodeDrawnPng(const Bitmap& bitmap, Stream& stream) { Encode(bitmap, stream, 6, true); }

}  // namespace kw
