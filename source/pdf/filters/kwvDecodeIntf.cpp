#include "kwvDecodeIntf.h"

namespace kw {

std::size_t TkwDecode::ReadBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  for (; done < buffer.size(); ++done) {
    const int c = GetChar();
    if (c < 0) break;
    buffer[done] = static_cast<std::uint8_t>(c);
  }
  return done;
}

std::size_t TkwDecode::ReadRawBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  for (; done < buffer.size(); ++done) {
    const int c = ReadRawChar();
    if (c < 0) break;
    buffer[done] = static_cast<std::uint8_t>(c);
  }
  return done;
}

}  // namespace kw
