#include "BmpCodec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "GraphicsExceptions.h"
#include "ImageReader.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "Streams.h"

namespace kw {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr double kMetresPerInch = 0.0254;

struct DibHeader {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  bool TopDown = false;
  int BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint32_t ColorsUsed = 0;
  std::uint32_t Masks[4] = {};  // red, green, blue, alpha
  bool Core = false;
  double DpiX = 96;
  double DpiY = 96;
};

// One channel of a bit-field pixel, scaled to eight bits.
struct Channel {
  explicit Channel(std::uint32_t mask) noexcept
      : Mask(mask), Shift(mask ? std::countr_zero(mask) : 0), Bits(std::popcount(mask)) {}
  std::uint8_t Extract(std::uint32_t px) const noexcept {
    if (Bits == 0) return 0;
    const std::uint32_t v = (px & Mask) >> Shift;
    if (Bits >= 8) return std::uint8_t(v >> (Bits - 8));
    return std::uint8_t(v * 255 / ((1u << Bits) - 1));
  }
  std::uint32_t Mask;
  int Shift;
  int Bits;
};

double DpiFromPpm(std::int32_t ppm) { return ppm > 0 ? ppm * kMetresPerInch : 96; }

DibHeader ReadDibHeader(ImageReader& r) {
  const std::size_t start = r.GetPosition();
  const std::uint32_t size = r.ReadU32();
  DibHeader h;
  if (size == kCoreHeaderSize) {
    h.Core = true;
    h.Width = r.ReadU16();
    h.Height = r.ReadU16();
    r.ReadU16();
    h.BitCount = r.ReadU16();
    return h;
  }
  if (size < kInfoHeaderSize || size > r.GetSize() - start) throw EInvalidImage();
  h.Width = r.ReadI32();
  const std::int32_t height = r.ReadI32();
  h.TopDown = height < 0;
  h.Height = height < 0 ? -std::int64_t(height) : height;
  r.ReadU16();
  h.BitCount = r.ReadU16();
  h.Compression = r.ReadU32();
  r.ReadU32();
  h.DpiX = DpiFromPpm(r.ReadI32());
  h.DpiY = DpiFromPpm(r.ReadI32());
  h.ColorsUsed = r.ReadU32();
  r.ReadU32();
  if (size >= 52) {
    for (int i = 0; i < 3; ++i) h.Masks[i] = r.ReadU32();
    if (size >= 56) h.Masks[3] = r.ReadU32();
  } else if (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields) {
    // Masks follow a plain info header.
    r.Seek(start + size);
    const int count = h.Compression == kBiAlphaBitfields ? 4 : 3;
    for (int i = 0; i < count; ++i) h.Masks[i] = r.ReadU32();
    return h;
  }
  r.Seek(start + size);
  return h;
}

std::vector<Argb> ReadPalette(ImageReader& r, const DibHeader& h) {
  const std::size_t entrySize = h.Core ? 3 : 4;
  std::uint64_t count = h.ColorsUsed;
  if (h.BitCount <= 8 && (count == 0 || h.Core)) count = std::uint64_t{1} << h.BitCount;
  if (count > r.GetRemaining() / entrySize) throw EInvalidImage(kMsgImageTruncated);
  std::vector<Argb> palette;
  if (h.BitCount <= 8) palette.reserve(std::size_t(std::min<std::uint64_t>(count, 256)));
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto e = r.ReadBytes(entrySize);
    if (h.BitCount <= 8 && palette.size() < 256) palette.push_back(MakeArgb(255, e[2], e[1], e[0]));
  }
  return palette;
}

int RowOf(const DibHeader& h, std::int64_t fileRow) {
  return int(h.TopDown ? fileRow : h.Height - 1 - fileRow);
}

PixelFormat IndexedFormat(int bitCount) {
  switch (bitCount) {
    case 1: return PixelFormat::Indexed1;
    case 4: return PixelFormat::Indexed4;
    case 8: return PixelFormat::Indexed8;
    default: throw EUnsupportedImage();
  }
}

// Runs of RLE8/RLE4 data; pixels the data never sets keep index 0, positions outside the image are dropped.
void DecodeRle(ImageReader& r, const DibHeader& h, Bitmap& out) {
  const bool four = h.Compression == kBiRle4;
  std::int64_t x = 0;
  std::int64_t y = 0;  // file row: 0 is the first stored row
  const auto put = [&](int index) {
    if (x < h.Width && y < h.Height) out.SetPixelIndex(int(x), RowOf(h, y), index);
    ++x;
  };
  while (true) {
    const std::uint8_t count = r.ReadU8();
    const std::uint8_t value = r.ReadU8();
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      x += r.ReadU8();
      y += r.ReadU8();
    } else {  // absolute run, padded to a 16-bit boundary
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      const auto run = r.ReadBytes(bytes);
      for (int i = 0; i < value; ++i) put(four ? (i & 1 ? run[i / 2] & 15 : run[i / 2] >> 4) : run[i]);
      if (bytes & 1) r.Skip(1);
    }
    if (y >= h.Height) return;  // rows past the image end it, even without an end marker
  }
}

void DecodeBitfields(std::span<const std::uint8_t> bits, std::size_t stride, const DibHeader& h, bool alpha,
                     Bitmap& out) {
  const Channel red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]), alphaCh(h.Masks[3]);
  const int bytes = h.BitCount / 8;
  for (std::int64_t fy = 0; fy < h.Height; ++fy) {
    const std::uint8_t* row = bits.data() + std::size_t(fy) * stride;
    const int y = RowOf(h, fy);
    for (std::int64_t x = 0; x < h.Width; ++x) {
      const std::uint8_t* p = row + std::size_t(x) * bytes;
      const std::uint32_t px = bytes == 2 ? std::uint32_t(p[0] | p[1] << 8)
                                          : std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
      out.SetPixel(int(x), y,
                   MakeArgb(alpha ? alphaCh.Extract(px) : 255, red.Extract(px), green.Extract(px), blue.Extract(px)));
    }
  }
}

// All-zero alpha is taken as "alpha not written": many writers leave the fourth byte clear.
void OpaqueIfAlphaUnused(Bitmap& b) {
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (AlphaOf(b.GetPixel(x, y)) != 0) return;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) b.SetPixel(x, y, b.GetPixel(x, y) | 0xFF000000u);
}

// Reads the DIB at the reader's position; pixelOffset, when non-zero, is where the pixels start.
// icon: the height counts an AND mask too, which is left unread after the colour rows.
Bitmap DecodeDibAt(ImageReader& r, std::size_t pixelOffset, bool icon, bool* hasAlpha) {
  DibHeader h = ReadDibHeader(r);
  if (icon) h.Height /= 2;
  if (h.Compression == kBiJpeg || h.Compression == kBiPng) {
    (void)ReadPalette(r, h);
    if (pixelOffset) r.Seek(pixelOffset);
    const auto rest = r.ReadBytes(r.GetRemaining());
    return h.Compression == kBiJpeg ? DecodeJpeg(rest) : DecodePng(rest);
  }
  Bitmap::CheckSize(h.Width, h.Height);
  const bool rle = h.Compression == kBiRle8 || h.Compression == kBiRle4;
  const bool fields = h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields;
  if ((rle && h.BitCount != (h.Compression == kBiRle8 ? 8 : 4)) || (fields && h.BitCount != 16 && h.BitCount != 32) ||
      (!rle && !fields && h.Compression != kBiRgb))
    throw EUnsupportedImage();
  std::vector<Argb> palette = ReadPalette(r, h);
  if (pixelOffset) r.Seek(pixelOffset);
  const std::uint64_t stride = (std::uint64_t(h.Width) * std::uint64_t(h.BitCount) + 31) / 32 * 4;

  if (h.BitCount <= 8) {
    Bitmap out(int(h.Width), int(h.Height), IndexedFormat(h.BitCount));
    out.SetPalette(std::move(palette));
    out.SetResolution(h.DpiX, h.DpiY);
    if (rle) {
      if (h.TopDown) throw EInvalidImage();  // compressed DIBs are always bottom-up
      DecodeRle(r, h, out);
      return out;
    }
    if (stride > r.GetRemaining() / std::uint64_t(h.Height)) throw EInvalidImage(kMsgImageTruncated);
    for (std::int64_t fy = 0; fy < h.Height; ++fy) {
      const auto row = r.ReadBytes(std::size_t(stride));
      std::memcpy(out.ScanLine(RowOf(h, fy)).data(), row.data(), row.size());
    }
    return out;
  }
  if (h.BitCount != 16 && h.BitCount != 24 && h.BitCount != 32) throw EUnsupportedImage();
  if (stride > r.GetRemaining() / std::uint64_t(h.Height)) throw EInvalidImage(kMsgImageTruncated);
  const auto bits = r.ReadBytes(std::size_t(stride * std::uint64_t(h.Height)));
  if (h.BitCount == 24) {
    Bitmap out(int(h.Width), int(h.Height), PixelFormat::Rgb24);
    out.SetResolution(h.DpiX, h.DpiY);
    for (std::int64_t fy = 0; fy < h.Height; ++fy)
      std::memcpy(out.ScanLine(RowOf(h, fy)).data(), bits.data() + std::size_t(fy * std::int64_t(stride)),
                  std::size_t(stride));
    return out;
  }
  if (!fields) {
    h.Masks[0] = h.BitCount == 16 ? 0x7C00 : 0xFF0000;
    h.Masks[1] = h.BitCount == 16 ? 0x03E0 : 0xFF00;
    h.Masks[2] = h.BitCount == 16 ? 0x001F : 0xFF;
    // Plain 32-bit pixels carry alpha only inside icons.
    h.Masks[3] = h.BitCount == 32 && icon ? 0xFF000000u : 0;
  }
  const bool alpha = h.Masks[3] != 0;
  Bitmap out(int(h.Width), int(h.Height), alpha ? PixelFormat::Argb32 : PixelFormat::Rgb24);
  out.SetResolution(h.DpiX, h.DpiY);
  DecodeBitfields(bits, std::size_t(stride), h, alpha, out);
  if (alpha && !icon) OpaqueIfAlphaUnused(out);
  if (hasAlpha) *hasAlpha = alpha;
  return out;
}

// Little-endian writer into a byte vector.
class Writer {
 public:
  void U8(std::uint8_t v) { FBytes.push_back(v); }
  void U16(std::uint16_t v) { U8(std::uint8_t(v)), U8(std::uint8_t(v >> 8)); }
  void U32(std::uint32_t v) { U16(std::uint16_t(v)), U16(std::uint16_t(v >> 16)); }
  void Bytes(std::span<const std::uint8_t> b) { FBytes.insert(FBytes.end(), b.begin(), b.end()); }
  std::vector<std::uint8_t>& Data() noexcept { return FBytes; }

 private:
  std::vector<std::uint8_t> FBytes;
};

}  // namespace

Bitmap DecodeBmp(std::span<const std::uint8_t> data) {
  ImageReader r(data);
  if (r.ReadU8() != 'B' || r.ReadU8() != 'M') throw EInvalidImage();
  r.Skip(8);
  const std::uint32_t offBits = r.ReadU32();
  // Some writers leave the pixel offset 0; the pixels then follow the colour table.
  if (offBits != 0 && offBits > data.size()) throw EInvalidImage(kMsgImageTruncated);
  return DecodeDibAt(r, offBits, false, nullptr);
}

Bitmap DecodeDib(std::span<const std::uint8_t> data) {
  ImageReader r(data);
  return DecodeDibAt(r, 0, false, nullptr);
}

Bitmap DecodeIconDib(std::span<const std::uint8_t> data) {
  ImageReader r(data);
  bool hasAlpha = false;
  const Bitmap colour = DecodeDibAt(r, 0, true, &hasAlpha);
  Bitmap out = colour.ConvertTo(PixelFormat::Argb32);
  bool alphaUsed = false;
  if (hasAlpha)
    for (int y = 0; y < out.GetHeight() && !alphaUsed; ++y)
      for (int x = 0; x < out.GetWidth() && !alphaUsed; ++x) alphaUsed = AlphaOf(out.GetPixel(x, y)) != 0;
  const int w = out.GetWidth();
  const int h = out.GetHeight();
  const std::size_t stride = (std::size_t(w) + 31) / 32 * 4;
  if (alphaUsed && r.GetRemaining() / stride < std::size_t(h)) return out;  // alpha icons may omit the mask
  if (r.GetRemaining() / stride < std::size_t(h)) throw EInvalidImage(kMsgImageTruncated);
  for (int fy = 0; fy < h; ++fy) {
    const auto row = r.ReadBytes(stride);
    const int y = h - 1 - fy;
    for (int x = 0; x < w; ++x) {
      const bool transparent = (row[std::size_t(x) >> 3] >> (7 - (x & 7))) & 1;
      const Argb c = out.GetPixel(x, y);
      if (transparent)
        out.SetPixel(x, y, 0);
      else if (!alphaUsed)
        out.SetPixel(x, y, c | 0xFF000000u);
    }
  }
  return out;
}

void EncodeBmp(const Bitmap& bitmap, Stream& stream) {
  if (bitmap.IsEmpty()) throw EImageError(kMsgInvalidImageSize);
  const PixelFormat format = bitmap.GetFormat();
  const bool indexed = IsIndexed(format);
  const bool wide = format == PixelFormat::Argb32 || format == PixelFormat::PArgb32;
  const Bitmap converted = format == PixelFormat::PArgb32 ? bitmap.ConvertTo(PixelFormat::Argb32) : Bitmap();
  const Bitmap& src = format == PixelFormat::PArgb32 ? converted : bitmap;
  const int bpp = BitsPerPixel(format);
  const std::uint32_t colors = indexed ? 1u << bpp : 0;
  const std::uint32_t headerSize = wide ? kV4HeaderSize : kInfoHeaderSize;
  const std::uint32_t offBits = 14 + headerSize + colors * 4;
  const std::uint32_t imageSize = std::uint32_t(src.GetStride()) * std::uint32_t(src.GetHeight());
  Writer w;
  w.U8('B'), w.U8('M'), w.U32(offBits + imageSize), w.U32(0), w.U32(offBits);
  w.U32(headerSize), w.U32(std::uint32_t(src.GetWidth())), w.U32(std::uint32_t(src.GetHeight()));
  w.U16(1), w.U16(std::uint16_t(bpp)), w.U32(wide ? kBiBitfields : kBiRgb), w.U32(imageSize);
  w.U32(std::uint32_t(std::lround(src.GetDpiX() / kMetresPerInch)));
  w.U32(std::uint32_t(std::lround(src.GetDpiY() / kMetresPerInch)));
  w.U32(colors), w.U32(0);
  if (wide) {
    w.U32(0x00FF0000), w.U32(0x0000FF00), w.U32(0x000000FF), w.U32(0xFF000000);
    w.U32(0x73524742);  // colour space 'sRGB'
    for (int i = 0; i < 12; ++i) w.U32(0);  // end points and gamma, unused for sRGB
  }
  const auto& palette = src.GetPalette();
  for (std::uint32_t i = 0; i < colors; ++i) {
    const Argb c = i < palette.size() ? palette[i] : MakeArgb(255, 0, 0, 0);
    w.U8(BlueOf(c)), w.U8(GreenOf(c)), w.U8(RedOf(c)), w.U8(0);
  }
  for (int y = src.GetHeight() - 1; y >= 0; --y) w.Bytes(src.ScanLine(y));
  stream.WriteBytes(w.Data());
}

}  // namespace kw
