#include "kwvJBIG2IOStream.h"

#include <algorithm>

namespace kw {

namespace {

// The part of [offset, offset + size) that the stream holds.
std::int64_t ClampedLength(kw::Stream& stream, std::int64_t offset, std::int64_t size) {
  const std::int64_t available = stream.GetSize() - offset;
  if (offset < 0 || available <= 0 || size <= 0) return 0;
  return std::min(size, available);
}

}  // namespace

TkwIOStream::TkwIOStream(kw::Stream& inputStream, std::int64_t offset, std::int64_t size)
    : Flength(ClampedLength(inputStream, offset, size)), FWrapdStream(inputStream), FOffset(std::max<std::int64_t>(offset, 0)) {}

TkwIOStream::TkwIOStream(const TkwIOStream& inputStream, std::int64_t segmentDataStartOffset,
                         std::int64_t segmentDataLength)
    : TkwIOStream(inputStream.FWrapdStream, segmentDataStartOffset, segmentDataLength) {}

bool TkwIOStream::Fill(std::int64_t pos) {
  FBuffBase = pos;
  FBuffTop = pos;
  if (pos < 0 || pos >= Flength) return false;
  FWrapdStream.Seek(FOffset + pos, SeekOrigin::Begin);
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBufferSize, Flength - pos));
  FBuffTop = pos + static_cast<std::int64_t>(FWrapdStream.Read(FBuffer.data(), want));
  return FBuffTop > FBuffBase;
}

int TkwIOStream::ReadBit() {
  const int byte = ByteAt(FStreamPos);
  if (byte < 0) return -1;
  const int bit = (byte >> (7 - FBitOffset)) & 1;
  if (++FBitOffset == 8) {
    FBitOffset = 0;
    ++FStreamPos;
  }
  return bit;
}

int TkwIOStream::ReadBits(int count) {
  if (IsEndOfStream()) return -1;
  count = std::clamp(count, 0, 32);
  if (count == 8 && FBitOffset == 0) {
    const int byte = ByteAt(FStreamPos);
    ++FStreamPos;
    return byte < 0 ? 255 : byte;
  }
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int bit = ReadBit();
    value = (value << 1) | static_cast<std::uint32_t>(bit < 0 ? 1 : bit);
  }
  return static_cast<int>(value);
}

std::int16_t TkwIOStream::ReadInt16() {
  if (IsEndOfStream()) return -1;
  const auto high = static_cast<std::uint32_t>(Read() & 0xFF);
  const auto low = static_cast<std::uint32_t>(Read() & 0xFF);
  return static_cast<std::int16_t>((high << 8) | low);
}

std::int64_t TkwIOStream::ReadInt32() {
  if (IsEndOfStream()) return -1;
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint32_t>(Read() & 0xFF);
  return value;
}

std::int64_t TkwIOStream::ReadInt64() {
  if (IsEndOfStream()) return -1;
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<std::uint64_t>(Read() & 0xFF);
  return static_cast<std::int64_t>(value);
}

int TkwIOStream::Read(std::span<std::uint8_t> buffer) {
  if (IsEndOfStream()) return -1;
  const auto count = static_cast<std::size_t>(std::min<std::int64_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), Flength - FStreamPos), INT32_MAX));
  FWrapdStream.Seek(FOffset + FStreamPos, SeekOrigin::Begin);
  const std::size_t got = FWrapdStream.Read(buffer.data(), count);
  FStreamPos += static_cast<std::int64_t>(got);
  return static_cast<int>(got);
}

int TkwIOStream::ReadBytes(std::span<std::uint8_t> buffer, int offset, int count) {
  for (int i = 0; i < count; ++i) {
    const int byte = Read();
    const auto index = static_cast<std::size_t>(offset) + static_cast<std::size_t>(i);
    if (offset >= 0 && index < buffer.size()) buffer[index] = static_cast<std::uint8_t>(byte);
  }
  return count;
}

std::int64_t TkwIOStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = FStreamPos;
  if (origin == SeekOrigin::End) {
    base = Flength;
    offset = offset == INT64_MIN ? INT64_MAX : -offset;
  }
  // Saturating: offsets come from 32-bit file fields added to positions.
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : Flength;
  FStreamPos = std::clamp<std::int64_t>(target, 0, Flength);
  return FStreamPos;
}

void TkwIOStream::SkipBits() {
  if (FBitOffset == 0) return;
  FBitOffset = 0;
  if (FStreamPos < Flength) ++FStreamPos;
}

}  // namespace kw
