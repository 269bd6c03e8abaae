#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Exceptions.h"
#include "Geometry.h"

namespace kw {

// The decoder's own failures. Messages are fixed; the filter hands them to its reader as plain exceptions.
KW_DECLARE_EXCEPTION(TkwJBIG2Exception, Exception, "");

inline constexpr const char* kMsgJBIG2BitmapTooLarge = "JBIG2 bitmap too large";
inline constexpr const char* kMsgJBIG2NoPage = "JBIG2 page 1 not found";
inline constexpr const char* kMsgJBIG2NoPageInformation = "JBIG2 page information missing";
inline constexpr const char* kMsgSegmentRendring = "segment rendring error";
inline constexpr const char* kMsgArguemantOutOfRange = "Arguemant Out of Range";

// Upper bound of one bitmap's bytes (a page, region, symbol or pattern): about 10^9 pixels, more than any
// scanned page holds, while a width and height read from 32-bit fields cannot ask for more.
inline constexpr std::int64_t kMaxJBIG2BitmapBytes = std::int64_t{1} << 27;

// Halftone cells and text instances may overlap without limit (a zero grid vector or zero S increments stack
// them in one place): drawing stops after this many source bytes per byte of the region (at least
// kMinDrawBudget), far more than any region that tiles or writes text needs.
inline constexpr std::int64_t kMaxDrawPerRegionByte = 16;
inline constexpr std::int64_t kMinDrawBudget = std::int64_t{1} << 24;

// How a region's pixels are combined with the pixels below them. 2- and 3-bit fields map through
// ToCombinationOperator.
enum class FCombinationOPerator : std::uint8_t { OROP, ANDOP, XOROP, XNOROP, REPLACEOP };

FCombinationOPerator ToCombinationOperator(int value) noexcept;

// A bitmap of one bit per pixel, rows top to bottom of GetRowStride bytes each, the leftmost pixel in the
// most significant bit, 1 = black. The bits after a row's last pixel belong to no pixel. Not thread-safe.
// The constructor raises TkwJBIG2Exception (kMsgJBIG2BitmapTooLarge) for a negative size or one above
// kMaxJBIG2BitmapBytes.
class TkwImageBitmap {
 public:
  TkwImageBitmap(int width, int height);

  int GetWidth() const noexcept { return Fwidth; }
  int GetHeight() const noexcept { return Fheight; }
  int GetRowStride() const noexcept { return FrowStride; }
  std::int64_t GetByteIndex(int x, int y) const noexcept {
    return static_cast<std::int64_t>(y) * FrowStride + x / 8;
  }
  static int GetBitOffset(int x) noexcept { return x % 8; }
  // The pixel's bit; 0 outside the bitmap, as the context templates read it.
  std::uint8_t GetPixel(int x, int y) const noexcept {
    if (x < 0 || y < 0 || x >= Fwidth || y >= Fheight) return 0;
    return (FbyteArray[static_cast<std::size_t>(GetByteIndex(x, y))] >> (7 - GetBitOffset(x))) & 1;
  }
  // Raise EArgumentOutOfRangeException for an index outside the array.
  std::uint8_t GetByte(std::int64_t index) const;
  int GetByteAsInteger(std::int64_t index) const { return GetByte(index); }
  void SetByte(std::int64_t index, std::uint8_t value);
  // The array itself, shared with the bitmap.
  std::vector<std::uint8_t>& GetByteArray() noexcept { return FbyteArray; }
  const std::vector<std::uint8_t>& GetByteArray() const noexcept { return FbyteArray; }
  std::vector<std::uint8_t> GetFbyteArray() const { return FbyteArray; }
  // Sets every byte, padding included.
  void SetByteArray(std::uint8_t value);

  // target op source, bit by bit.
  static std::uint8_t CombineBytes(std::uint8_t value1, std::uint8_t value2, FCombinationOPerator op) noexcept;
  // Combines source into this bitmap with its top-left pixel at (targetStartX, targetStartY). Source pixels
  // that fall outside are dropped; no target pixel outside the source's rectangle changes.
  void Blit(const TkwImageBitmap& bitmapToBlit, int targetStartX, int targetStartY, FCombinationOPerator op);
  // The pixels of [Left, Right) x [Top, Bottom) as a new bitmap with zero padding. Raises kw::Exception
  // with an empty message when the rectangle does not lie inside the bitmap.
  [[nodiscard]] std::unique_ptr<TkwImageBitmap> GetRegionOfInterest(const TRect& regionOfInterest) const;

 private:
  // Eight source pixels of row y starting at column x (x may be negative); pixels outside read 0.
  std::uint8_t SourceByte(int x, int y) const noexcept;

  int Fheight;
  int Fwidth;
  std::vector<std::uint8_t> FbyteArray;
  int FrowStride;
};

// One row of a bitmap for reading, or none (a row outside the bitmap); pixels outside it read 0. Columns
// are 64-bit: offsets from the data may lie far outside any bitmap.
struct TkwBitmapRow {
  const std::uint8_t* Data = nullptr;
  std::int64_t Width = 0;
  std::int64_t Stride = 0;

  static TkwBitmapRow Of(const TkwImageBitmap& bitmap, std::int64_t y) noexcept {
    if (y < 0 || y >= bitmap.GetHeight()) return {};
    return {bitmap.GetByteArray().data() + y * bitmap.GetRowStride(), bitmap.GetWidth(), bitmap.GetRowStride()};
  }
  std::uint32_t Pixel(std::int64_t x) const noexcept {
    if (Data == nullptr || x < 0 || x >= Width) return 0;
    return (Data[x >> 3] >> (7 - (x & 7))) & 1U;
  }
  // Pixels c .. c + 7, c in the most significant bit. Padding bits may be set, so columns from the width
  // on are masked off.
  std::uint32_t Byte(std::int64_t c) const noexcept {
    if (Data == nullptr || c >= Width || c <= -8) return 0;
    const std::int64_t b = c >> 3;  // floor
    const int shift = static_cast<int>(c & 7);
    const std::uint32_t high = b >= 0 ? Data[b] : 0U;
    const std::uint32_t low = b + 1 < Stride ? Data[b + 1] : 0U;  // b + 1 >= 0 as c > -8
    std::uint32_t v = (((high << 8) | low) >> (8 - shift)) & 0xFF;
    if (c + 8 > Width) v &= 0xFFU << (8 - (Width - c));
    return v & 0xFF;
  }
};

}  // namespace kw
