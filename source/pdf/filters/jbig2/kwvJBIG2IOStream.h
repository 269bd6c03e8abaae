#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "Streams.h"

namespace kw {

// Reader of bits and big-endian integers over a window [offset, offset + length) of a platform stream.
// Windows over one stream may be read alternately: each seeks the stream before it refills its buffer.
// The stream is not owned and must outlive the reader. The window ends where the stream ends, so reads
// never see bytes that do not exist. Raises nothing of its own: past the end of the window ReadBits and
// the integer reads answer -1, and a byte missing in the middle of a read counts as 255. Not thread-safe.
class TkwIOStream {
 public:
  static constexpr std::int64_t kUnlimited = INT64_MAX;
  static constexpr std::size_t kBufferSize = 4096;

  TkwIOStream(kw::Stream& inputStream, std::int64_t offset, std::int64_t size);
  // A window of the same stream as inputStream, at an offset of that stream (not of inputStream's window).
  TkwIOStream(const TkwIOStream& inputStream, std::int64_t segmentDataStartOffset, std::int64_t segmentDataLength);

  // The next bit, or -1 at the end of the window.
  int ReadBit();
  // count bits (0 to 32), the first read becoming the most significant; -1 when already at the end.
  int ReadBits(int count);
  int Read() {
    // A whole byte from the buffer without the general bit reading.
    if (FBitOffset == 0 && FStreamPos >= FBuffBase && FStreamPos < FBuffTop) {
      return FBuffer[static_cast<std::size_t>(FStreamPos++ - FBuffBase)];
    }
    return ReadBits(8);
  }
  // Seek(-1, SeekOrigin::Current): the position never exceeds the window length.
  void StepBack() noexcept {
    if (FStreamPos > 0) --FStreamPos;
  }
  int ReadByte() { return Read(); }
  std::int16_t ReadInt16();
  // The unsigned 32-bit value, or -1 at the end.
  std::int64_t ReadInt32();
  std::int64_t ReadInt64();
  // Up to buffer.size() whole bytes from the current byte position; answers the count, -1 at the end.
  // Leaves the bit offset alone.
  int Read(std::span<std::uint8_t> buffer);
  // count bytes read one by one into buffer from index offset (bytes past the end count as 255).
  int ReadBytes(std::span<std::uint8_t> buffer, int offset, int count);
  // The new position, clamped to [0, window length]; the bit offset stays.
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
  // Moves to the start of the next byte unless at a byte boundary.
  void SkipBits();
  void SkipBytes(std::int64_t count) { Seek(count, SeekOrigin::Current); }
  bool LoadBuffer() { return Fill(FStreamPos); }

  std::int64_t GetStreamPos() const noexcept { return FStreamPos; }
  std::int64_t GetStreamPosition() const noexcept { return FStreamPos; }
  void SetStreamPos(std::int64_t value) { Seek(value, SeekOrigin::Begin); }
  std::int64_t GetLength() const noexcept { return Flength; }
  std::int64_t GetOffset() const noexcept { return FOffset; }
  int GetBitOffset() const noexcept { return FBitOffset; }
  bool IsEndOfStream() const noexcept { return FStreamPos >= Flength; }

 private:
  // The byte at window position pos, or -1 when there is none.
  int ByteAt(std::int64_t pos) {
    if (pos >= FBuffBase && pos < FBuffTop) return FBuffer[static_cast<std::size_t>(pos - FBuffBase)];
    if (pos < 0 || pos >= Flength || !Fill(pos)) return -1;
    return FBuffer[static_cast<std::size_t>(pos - FBuffBase)];
  }
  bool Fill(std::int64_t pos);

  std::int64_t FStreamPos = 0;
  std::int64_t Flength = 0;
  std::array<std::uint8_t, kBufferSize> FBuffer{};
  kw::Stream& FWrapdStream;
  std::int64_t FBuffBase = 0;
  std::int64_t FBuffTop = 0;
  std::int64_t FOffset = 0;
  int FBitOffset = 0;
};

}  // namespace kw
