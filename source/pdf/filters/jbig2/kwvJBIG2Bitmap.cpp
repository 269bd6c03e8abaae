/*
 * Holds one-bit-per-pixel bitmaps and moves rectangles of pixels between them a byte at a time.
 * The constructor has CheckedStride approve the size before anything is allocated. Blit pastes a
 * clipped source into this bitmap, and GetRegionOfInterest cuts a part out through SourceByte;
 * both join two neighbouring source bytes by shifting when the columns do not line up.
 */
#include "kwvJBIG2Bitmap.h"

#include <algorithm>

namespace kw {

// Values outside 0..3 all give REPLACEOP, so the 5..7 that a 3-bit field can hold raise nothing.
FCombinationOPerator ToCombinationOperator(int value) noexcept {
  switch (value) {
    case 0: return FCombinationOPerator::OROP;
    case 1: return FCombinationOPerator::ANDOP;
    case 2: return FCombinationOPerator::XOROP;
    case 3: return FCombinationOPerator::XNOROP;
    default: return FCombinationOPerator::REPLACEOP;
  }
}

namespace {

int CheckedStride(int width, int height) {
  if (width < 0 || height < 0) throw TkwJBIG2Exception(kMsgJBIG2BitmapTooLarge);
  // Widened to 64 bits since width + 7 could overflow an int; a width of 10 gives 17 / 8 = 2
  // bytes.
  const std::int64_t stride = (static_cast<std::int64_t>(width) + 7) / 8;
  // Height 0 is tested first to avoid dividing by zero. At a stride of 1000, 134217 rows pass and
  // 134218 raise.
  if (height != 0 && stride > kMaxJBIG2BitmapBytes / height) throw TkwJBIG2Exception(kMsgJBIG2BitmapTooLarge);
  return static_cast<int>(stride);
}

}  // namespace

TkwImageBitmap::TkwImageBitmap(int width, int height)
    : Fheight(height), Fwidth(width), FrowStride(CheckedStride(width, height)) {
  // FrowStride is declared after FbyteArray and so is initialised later; the array has to be sized
  // here in the body.
  FbyteArray.assign(static_cast<std::size_t>(FrowStride) * static_cast<std::size_t>(height), 0);
}

std::uint8_t TkwImageBitmap::GetByte(std::int64_t index) const {
  if (index < 0 || static_cast<std::uint64_t>(index) >= FbyteArray.size()) throw EArgumentOutOfRangeException();
  return FbyteArray[static_cast<std::size_t>(index)];
}

void TkwImageBitmap::SetByte(std::int64_t index, std::uint8_t value) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= FbyteArray.size()) throw EArgumentOutOfRangeException();
  FbyteArray[static_cast<std::size_t>(index)] = value;
}

void TkwImageBitmap::SetByteArray(std::uint8_t value) { std::fill(FbyteArray.begin(), FbyteArray.end(), value); }

std::uint8_t TkwImageBitmap::CombineBytes(std::uint8_t value1, std::uint8_t value2, FCombinationOPerator op) noexcept {
  switch (op) {
    case FCombinationOPerator::OROP: return value1 | value2;
    case FCombinationOPerator::ANDOP: return value1 & value2;
    case FCombinationOPerator::XOROP: return value1 ^ value2;
    case FCombinationOPerator::XNOROP: return static_cast<std::uint8_t>(~(value1 ^ value2));
    case FCombinationOPerator::REPLACEOP: return value2;
  }
  return value2;
}

// The caller must pass an existing row, as y is not checked. For x = -3, shift is 5 and first is
// -1, so the result is byte 0 shifted right by 3: three zeros, then columns 0..4.
std::uint8_t TkwImageBitmap::SourceByte(int x, int y) const noexcept {
  const std::uint8_t* row = FbyteArray.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FrowStride);
  const auto at = [&](int byteIndex) -> unsigned {
    return byteIndex >= 0 && byteIndex < FrowStride ? row[byteIndex] : 0u;
  };
  const int shift = ((x % 8) + 8) % 8;
  const int first = (x - shift) / 8;  // floor(x / 8)
  if (shift == 0) return static_cast<std::uint8_t>(at(first));
  return static_cast<std::uint8_t>((at(first) << shift) | (at(first + 1) >> (8 - shift)));
}

// Works on whole target bytes, with masks for the two ends. Pasting 12 columns at targetStartX 5
// covers columns 5..16 in bytes 0..2: firstMask is 0x07, lastMask 0x80, shift 3 and firstSource
// -1. Target byte 1 then takes src[0] << 3 | src[1] >> 5, which is source columns 3..10.
void TkwImageBitmap::Blit(const TkwImageBitmap& bitmapToBlit, int targetStartX, int targetStartY,
                          FCombinationOPerator op) {
  const TkwImageBitmap& source = bitmapToBlit;
  // Clip in 64 bits: locations come from 32-bit fields.
  const std::int64_t x0 = std::max<std::int64_t>(targetStartX, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{targetStartX} + source.Fwidth, Fwidth);
  const std::int64_t y0 = std::max<std::int64_t>(targetStartY, 0);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{targetStartY} + source.Fheight, Fheight);
  if (x0 >= x1 || y0 >= y1) return;
  const int firstByte = static_cast<int>(x0 / 8);
  const int lastByte = static_cast<int>((x1 - 1) / 8);
  // Only the end bytes keep target pixels outside the source's columns.
  const auto firstMask = static_cast<std::uint8_t>(0xFFu >> (x0 - std::int64_t{firstByte} * 8));
  const auto lastMask = static_cast<std::uint8_t>(0xFFu << (std::int64_t{lastByte} * 8 + 8 - x1));
  // Source columns run 8b - targetStartX .. + 7 for target byte b: a fixed shift within the source bytes.
  const int shift = static_cast<int>(((-std::int64_t{targetStartX}) % 8 + 8) % 8);
  // floor((8 * firstByte - targetStartX) / 8): the source byte of the first target byte.
  const std::int64_t firstSource = (std::int64_t{firstByte} * 8 - targetStartX - shift) / 8;
  const std::int64_t sourceStride = source.FrowStride;
  // The operator comes in as its own lambda type, so the choice between operators is made once per
  // call and not for each byte.
  const auto rows = [&](auto combine) {
    for (std::int64_t y = y0; y < y1; ++y) {
      const std::uint8_t* src =
          source.FbyteArray.data() + static_cast<std::size_t>(y - targetStartY) * static_cast<std::size_t>(sourceStride);
      std::uint8_t* row = FbyteArray.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FrowStride);
      // The end bytes may reach source bytes outside the row: checked.
      const auto checked = [&](int b, std::uint8_t mask) {
        const std::int64_t i = firstSource + (b - firstByte);
        const unsigned high = i >= 0 && i < sourceStride ? src[i] : 0U;
        const unsigned low = i + 1 >= 0 && i + 1 < sourceStride ? src[i + 1] : 0U;
        const auto s = static_cast<std::uint8_t>(((high << 8) | low) >> (8 - shift));
        const auto combined = static_cast<std::uint8_t>(combine(row[b], s));
        row[b] = static_cast<std::uint8_t>((row[b] & ~mask) | (combined & mask));
      };
      // The source starts and ends within one target byte, so both masks must apply at once.
      // Columns 2..4 give 0x3F & 0xF8 = 0x38; two separate passes would change neighbouring pixels
      // and combine these twice, which cancels out under XOROP.
      if (firstByte == lastByte) {
        checked(firstByte, static_cast<std::uint8_t>(firstMask & lastMask));
        continue;
      }
      checked(firstByte, firstMask);
      // Inner bytes lie wholly inside the source's columns, so do the source bytes they take.
      const int inner = lastByte - firstByte - 1;
      // Without inner bytes the advanced pointer could lie outside the row, so it is not formed.
      const std::uint8_t* in = inner > 0 ? src + (firstSource + 1) : src;
      std::uint8_t* outBytes = row + firstByte + 1;
      if (shift == 0) {
        for (int j = 0; j < inner; ++j) outBytes[j] = static_cast<std::uint8_t>(combine(outBytes[j], in[j]));
      } else {
        for (int j = 0; j < inner; ++j) {
          const auto s = static_cast<std::uint8_t>((in[j] << shift) | (in[j + 1] >> (8 - shift)));
          outBytes[j] = static_cast<std::uint8_t>(combine(outBytes[j], s));
        }
      }
      checked(lastByte, lastMask);
    }
  };
  switch (op) {
    case FCombinationOPerator::OROP: return rows([](unsigned t, unsigned s) { return t | s; });
    case FCombinationOPerator::ANDOP: return rows([](unsigned t, unsigned s) { return t & s; });
    case FCombinationOPerator::XOROP: return rows([](unsigned t, unsigned s) { return t ^ s; });
    case FCombinationOPerator::XNOROP: return rows([](unsigned t, unsigned s) { return ~(t ^ s); });
    case FCombinationOPerator::REPLACEOP: return rows([](unsigned, unsigned s) { return s; });
  }
  // An op outside the enumerators is treated as REPLACEOP, matching CombineBytes.
  rows([](unsigned, unsigned s) { return s; });
}

std::unique_ptr<TkwImageBitmap> TkwImageBitmap::GetRegionOfInterest(const TRect& regionOfInterest) const {
  const TRect& r = regionOfInterest;
  // An empty rectangle within the bounds is accepted and gives a bitmap without pixels.
  if (r.Left < 0 || r.Top < 0 || r.Right < r.Left || r.Bottom < r.Top || r.Right > Fwidth || r.Bottom > Fheight) {
    throw Exception("");
  }
  auto result = std::make_unique<TkwImageBitmap>(r.Right - r.Left, r.Bottom - r.Top);
  const int stride = result->FrowStride;
  const int padding = stride * 8 - result->Fwidth;
  // SourceByte also returns pixels right of the rectangle, which this mask clears. For Left 3 and
  // Right 13 the width is 10, padding 6 and lastMask 0xC0, so of columns 11..18 only 11 and 12
  // stay.
  const auto lastMask = static_cast<std::uint8_t>(0xFFu << padding);
  for (int y = 0; y < result->Fheight; ++y) {
    std::uint8_t* row = result->FbyteArray.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int b = 0; b < stride; ++b) row[b] = SourceByte(r.Left + b * 8, r.Top + y);
    if (stride > 0) row[stride - 1] &= lastMask;
  }
  return result;
}

}  // namespace kw
