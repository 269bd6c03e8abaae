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

}  // namespace kw
