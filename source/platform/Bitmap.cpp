/*
 * Stores an image as rows of packed pixels in one byte buffer, each row padded to a multiple of
 * four bytes. Allocate checks the size and sets up the buffer for both ways of creating a bitmap.
 * ReadRaw and WriteRaw hold the layout of each format; the pixel accessors add palette lookup and
 * alpha conversion, while rotating and stretching copy raw values and so keep palette indices and
 * premultiplied colours exact. Coordinates are not checked, so callers must stay inside the image.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "GraphicsExceptions.h"

namespace kw {
namespace {

// memcpy lets a pixel be read from a byte buffer without alignment or aliasing trouble; the value
// is in the machine's own byte order.
std::uint32_t Load32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(std::uint8_t* p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }

// Adding 127 before dividing rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 =
// 100.
std::uint8_t MulDiv255(unsigned c, unsigned a) noexcept { return std::uint8_t((c * a + 127) / 255); }

}  // namespace

int BitsPerPixel(PixelFormat format) noexcept {
  switch (format) {
    case PixelFormat::Indexed1: return 1;
    case PixelFormat::Indexed4: return 4;
    case PixelFormat::Indexed8: return 8;
    case PixelFormat::Rgb24: return 24;
    case PixelFormat::Argb32:
    case PixelFormat::PArgb32: return 32;
  }
  // Reached only by a value that is none of the enumerators; IsIndexed then treats it as not
  // indexed.
  return 32;
}

bool IsIndexed(PixelFormat format) noexcept { return BitsPerPixel(format) <= 8; }

Argb Premultiply(Argb c) noexcept {
  const unsigned a = AlphaOf(c);
  if (a == 255) return c;
  return MakeArgb(std::uint8_t(a), MulDiv255(RedOf(c), a), MulDiv255(GreenOf(c), a), MulDiv255(BlueOf(c), a));
}

// Rounding makes the round trip inexact: 200 at alpha 128 is stored as 100 and comes back as 199.
// Alpha 0 has lost its colour and yields 0, which also avoids dividing by zero. A channel above
// its alpha is not valid premultiplied data and is capped at 255.
Argb Unpremultiply(Argb c) noexcept {
  const unsigned a = AlphaOf(c);
  if (a == 255) return c;
  if (a == 0) return 0;
  const auto un = [a](unsigned v) { return std::uint8_t(v >= a ? 255 : (v * 255 + a / 2) / a); };
  return MakeArgb(std::uint8_t(a), un(RedOf(c)), un(GreenOf(c)), un(BlueOf(c)));
}

// The lower bound is tested first, so the casts to unsigned see positive values only, and each
// side is bounded before the two are multiplied.
void Bitmap::CheckSize(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) throw EImageTooLarge(kMsgInvalidImageSize);
  if (width > std::int64_t(kMaxPixels) || height > std::int64_t(kMaxPixels) ||
      std::uint64_t(width) * std::uint64_t(height) > kMaxPixels)
    throw EImageTooLarge();
}

Bitmap::Bitmap(int width, int height, PixelFormat format) {
  Allocate(width, height, format);
  std::fill(FBits.begin(), FBits.end(), std::uint8_t{0});
}

// The pixel bytes are left for the caller to write; only the padding at the end of each row is
// cleared. Five Rgb24 pixels use 15 of 16 bytes, so one byte per row is set here.
Bitmap Bitmap::Unfilled(int width, int height, PixelFormat format) {
  Bitmap out;
  out.Allocate(width, height, format);
  const std::size_t used = (std::size_t(width) * std::size_t(BitsPerPixel(format)) + 7) / 8;
  if (used < std::size_t(out.FStride))
    for (int y = 0; y < height; ++y) {
      const std::span<std::uint8_t> row = out.ScanLine(y);
      std::fill(row.begin() + std::ptrdiff_t(used), row.end(), std::uint8_t{0});
    }
  return out;
}

void Bitmap::Allocate(int width, int height, PixelFormat format) {
  CheckSize(width, height);
  FWidth = width, FHeight = height, FFormat = format;
  // Rounds the row up to whole 32-bit groups: 33 pixels at one bit give (33 + 31) / 32 * 4 = 8
  // bytes. The 64-bit product keeps wide images from overflowing.
  FStride = int((std::int64_t(width) * BitsPerPixel(format) + 31) / 32 * 4);
  FBits.resize(std::size_t(FStride) * std::size_t(height));
}

std::span<std::uint8_t> Bitmap::ScanLine(int y) {
  return {FBits.data() + std::size_t(y) * std::size_t(FStride), std::size_t(FStride)};
}

std::span<const std::uint8_t> Bitmap::ScanLine(int y) const {
  return {FBits.data() + std::size_t(y) * std::size_t(FStride), std::size_t(FStride)};
}

// The leftmost pixel sits in the highest bits of its byte: in Indexed1, x = 10 is byte 1 shifted
// down by 5. Rgb24 is stored blue first and reads as opaque. Indexed formats return the index, and
// PArgb32 stays premultiplied.
std::uint32_t Bitmap::ReadRaw(int x, int y) const noexcept {
  const std::uint8_t* row = FBits.data() + std::size_t(y) * std::size_t(FStride);
  switch (FFormat) {
    case PixelFormat::Indexed1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Indexed4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case PixelFormat::Indexed8: return row[x];
    case PixelFormat::Rgb24: {
      const std::uint8_t* p = row + std::size_t(x) * 3;
      return MakeArgb(255, p[2], p[1], p[0]);
    }
    case PixelFormat::Argb32:
    case PixelFormat::PArgb32: return Load32(row + std::size_t(x) * 4);
  }
  return 0;
}

// Below eight bits the neighbours in the same byte are kept, so that byte must already hold
// defined contents. The value is masked to the pixel's width: in Indexed4, x = 3 replaces only the
// low half of byte 1.
void Bitmap::WriteRaw(int x, int y, std::uint32_t value) noexcept {
  std::uint8_t* row = FBits.data() + std::size_t(y) * std::size_t(FStride);
  switch (FFormat) {
    case PixelFormat::Indexed1: {
      const int shift = 7 - (x & 7);
      row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1 << shift)) | ((value & 1) << shift));
      break;
    }
    case PixelFormat::Indexed4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = std::uint8_t((row[x >> 1] & ~(15 << shift)) | ((value & 15) << shift));
      break;
    }
    case PixelFormat::Indexed8: row[x] = std::uint8_t(value); break;
    case PixelFormat::Rgb24: {
      std::uint8_t* p = row + std::size_t(x) * 3;
      p[0] = BlueOf(value), p[1] = GreenOf(value), p[2] = RedOf(value);
      break;
    }
    case PixelFormat::Argb32:
    case PixelFormat::PArgb32: Store32(row + std::size_t(x) * 4, value); break;
  }
}

Argb Bitmap::GetPixel(int x, int y) const noexcept {
  const std::uint32_t raw = ReadRaw(x, y);
  // An index beyond the palette reads as opaque black.
  if (IsIndexed(FFormat)) return raw < FPalette.size() ? FPalette[raw] : MakeArgb(255, 0, 0, 0);
  return FFormat == PixelFormat::PArgb32 ? Unpremultiply(raw) : raw;
}

// The colour is given unpremultiplied. Indexed formats throw, because no nearest palette entry is
// searched for; SetPixelIndex is the way to write those.
void Bitmap::SetPixel(int x, int y, Argb color) {
  if (IsIndexed(FFormat)) throw EPixelFormatError();
  WriteRaw(x, y, FFormat == PixelFormat::PArgb32 ? Premultiply(color) : color);
}

int Bitmap::GetPixelIndex(int x, int y) const noexcept { return IsIndexed(FFormat) ? int(ReadRaw(x, y)) : 0; }

void Bitmap::SetPixelIndex(int x, int y, int index) noexcept {
  if (IsIndexed(FFormat)) WriteRaw(x, y, std::uint32_t(index));
}

// Reuses the buffer of a bitmap that is being given up. Argb32 and PArgb32 have the same size and
// stride, so that conversion runs in place; other changes of format go through the copying
// overload, which also rejects indexed targets.
Bitmap Bitmap::ConvertTo(PixelFormat format) && {
  if (format == FFormat && !IsIndexed(format)) return std::move(*this);
  if (FFormat != PixelFormat::Argb32 || format != PixelFormat::PArgb32) return std::as_const(*this).ConvertTo(format);
  for (std::size_t at = 0; at + 4 <= FBits.size(); at += 4) Store32(FBits.data() + at, Premultiply(Load32(FBits.data() + at)));
  FFormat = format;
  return std::move(*this);
}

Bitmap Bitmap::ConvertTo(PixelFormat format) const& {
  // Tested before the formats are compared, so an indexed target throws even when the bitmap
  // already has that format.
  if (IsIndexed(format)) throw EPixelFormatError();
  if (format == FFormat) return *this;
  // Every pixel of the target is written below.
  Bitmap out = Unfilled(FWidth, FHeight, format);
  out.FDpiX = FDpiX, out.FDpiY = FDpiY;
  // Rgb24/Argb32 to PArgb32 runs on every image drawn, so those two get plain row loops.
  if (format == PixelFormat::PArgb32 && (FFormat == PixelFormat::Rgb24 || FFormat == PixelFormat::Argb32)) {
    for (int y = 0; y < FHeight; ++y) {
      const std::uint8_t* src = FBits.data() + std::size_t(y) * std::size_t(FStride);
      std::uint8_t* dst = out.FBits.data() + std::size_t(y) * std::size_t(out.FStride);
      for (int x = 0; x < FWidth; ++x, dst += 4) {
        const Argb c = FFormat == PixelFormat::Rgb24 ? MakeArgb(255, src[2], src[1], src[0]) : Premultiply(Load32(src));
        src += FFormat == PixelFormat::Rgb24 ? 3 : 4;
        Store32(dst, c);
      }
    }
    return out;
  }
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) {
      // The colour passes through unpremultiplied ARGB whatever the source. An Rgb24 target simply
      // drops the alpha, without blending against a background.
      const Argb c = GetPixel(x, y);
      out.WriteRaw(x, y, format == PixelFormat::PArgb32 ? Premultiply(c) : c);
    }
  return out;
}

// The low two bits of the type count quarter turns clockwise, and values from 4 up also mirror the
// turned result left to right. For each target pixel the source is looked up: after one turn, the
// target's top left comes from the source's bottom left.
void Bitmap::RotateFlip(RotateFlipType type) {
  const int t = int(type);
  const int turns = t & 3;
  const bool flipX = t >= 4;
  if (turns == 0 && !flipX) return;
  const bool swap = (turns & 1) != 0;
  Bitmap out(swap ? FHeight : FWidth, swap ? FWidth : FHeight, FFormat);
  out.FPalette = FPalette;
  // A quarter turn exchanges the axes, so the horizontal and vertical resolutions change places
  // along with the sides.
  out.FDpiX = swap ? FDpiY : FDpiX, out.FDpiY = swap ? FDpiX : FDpiY;
  for (int y = 0; y < out.FHeight; ++y)
    for (int x = 0; x < out.FWidth; ++x) {
      const int dx = flipX ? out.FWidth - 1 - x : x;
      int sx = dx, sy = y;
      switch (turns) {
        case 1: sx = y, sy = FHeight - 1 - dx; break;
        case 2: sx = FWidth - 1 - dx, sy = FHeight - 1 - y; break;
        case 3: sx = FWidth - 1 - y, sy = dx; break;
        default: break;
      }
      out.WriteRaw(x, y, ReadRaw(sx, sy));
    }
  *this = std::move(out);
}

// Picks the nearest source pixel without mixing colours, which would be meaningless for palette
// indices.
Bitmap Bitmap::Stretch(int width, int height) const {
  // Indexed formats are written a few bits at a time into what is there: only the others skip the clearing.
  Bitmap out = IsIndexed(FFormat) ? Bitmap(width, height, FFormat) : Unfilled(width, height, FFormat);
  out.FPalette = FPalette;
  for (int y = 0; y < height; ++y) {
    // Sample at pixel centres so shrinking by two takes the same phase in both directions.
    const int sy = int((2 * std::int64_t(y) + 1) * FHeight / (2 * std::int64_t(height)));
    for (int x = 0; x < width; ++x)
      out.WriteRaw(x, y, ReadRaw(int((2 * std::int64_t(x) + 1) * FWidth / (2 * std::int64_t(width))), sy));
  }
  return out;
}

}  // namespace kw
