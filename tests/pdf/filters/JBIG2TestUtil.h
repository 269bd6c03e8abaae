#pragma once

#include <cstdint>
#include <vector>

#include "FilterTestUtil.h"

namespace kw::test {

inline void PutBE(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One segment of an embedded JBIG2 stream; referred-to numbers take the size the segment number asks for.
inline Bytes Segment(std::uint32_t number, int type, std::uint32_t page, const Bytes& data,
                     const std::vector<std::uint32_t>& referred = {}) {
  Bytes out;
  PutBE(out, number, 4);
  out.push_back(static_cast<std::uint8_t>(type | (page > 255 ? 0x40 : 0)));
  out.push_back(static_cast<std::uint8_t>(referred.size() << 5));
  const int size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  for (std::uint32_t r : referred) PutBE(out, r, size);
  PutBE(out, page, page > 255 ? 4 : 1);
  PutBE(out, data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline Bytes PageInfo(std::uint32_t width, std::uint32_t height, std::uint8_t flags, std::uint16_t striping = 0) {
  Bytes out;
  PutBE(out, width, 4);
  PutBE(out, height, 4);
  PutBE(out, 72, 4);
  PutBE(out, 72, 4);
  out.push_back(flags);
  PutBE(out, striping, 2);
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace kw::test
