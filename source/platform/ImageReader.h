#pragma once

#include <cstdint>
#include <span>

#include "GraphicsExceptions.h"

namespace kw {

// Bounds-checked reader (little-endian unless the name says BE) over image bytes it does not own. Reading past the end raises
// EInvalidImage with kMsgImageTruncated.
class ImageReader {
 public:
  explicit ImageReader(std::span<const std::uint8_t> data) noexcept : FData(data) {}

  std::size_t GetPosition() const noexcept { return FPos; }
  std::size_t GetSize() const noexcept { return FData.size(); }
  std::size_t GetRemaining() const noexcept { return FData.size() - FPos; }
  bool AtEnd() const noexcept { return FPos == FData.size(); }

  void Seek(std::size_t position) {
    if (position > FData.size()) throw EInvalidImage(kMsgImageTruncated);
    FPos = position;
  }
  void Skip(std::size_t count) {
    Need(count);
    FPos += count;
  }
  std::uint8_t ReadU8() {
    Need(1);
    return FData[FPos++];
  }
  std::uint16_t ReadU16() {
    Need(2);
    const auto v = std::uint16_t(FData[FPos] | FData[FPos + 1] << 8);
    FPos += 2;
    return v;
  }
  std::uint32_t ReadU32() {
    Need(4);
    const auto v = std::uint32_t(FData[FPos]) | std::uint32_t(FData[FPos + 1]) << 8 |
                   std::uint32_t(FData[FPos + 2]) << 16 | std::uint32_t(FData[FPos + 3]) << 24;
    FPos += 4;
    return v;
  }
  std::uint32_t ReadU32BE() {
    Need(4);
    const auto v = std::uint32_t(FData[FPos]) << 24 | std::uint32_t(FData[FPos + 1]) << 16 |
                   std::uint32_t(FData[FPos + 2]) << 8 | std::uint32_t(FData[FPos + 3]);
    FPos += 4;
    return v;
  }
  std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
  std::span<const std::uint8_t> ReadBytes(std::size_t count) {
    Need(count);
    const auto out = FData.subspan(FPos, count);
    FPos += count;
    return out;
  }

 private:
  void Need(std::size_t count) const {
    if (count > GetRemaining()) throw EInvalidImage(kMsgImageTruncated);
  }

  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

}  // namespace kw
