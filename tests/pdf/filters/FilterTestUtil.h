#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwvMemoryStream.h"
#include "kwvStream.h"

namespace kw::test {

using Bytes = std::vector<std::uint8_t>;

// A new memory-backed stream (one reference, for the caller) over a copy of data.
inline TkwStream* MakeSource(const Bytes& data) {
  return new TkwMemoryStream(std::make_unique<MemoryStream>(data), 0, static_cast<std::int64_t>(data.size()), true);
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string FixturePath(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/pdf/filters/" + name; }

// Everything the stream hands out, in chunks of chunk bytes through Read, or through GetChar when chunk is 0.
inline Bytes Drain(TkwStream& stream, std::size_t chunk = 4096) {
  Bytes out;
  if (chunk == 0) {
    for (int c = stream.GetChar(); c >= 0; c = stream.GetChar()) out.push_back(static_cast<std::uint8_t>(c));
    return out;
  }
  for (;;) {
    TBytes piece;
    const std::size_t got = stream.Read(piece, chunk);
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk) return out;
  }
}

inline Bytes ZlibCompress(const Bytes& data, int level = 6) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

// zlib's inflate as the reference: everything it decodes before the data ends or breaks.
inline Bytes ZlibInflate(const Bytes& data) {
  z_stream zs{};
  inflateInit(&zs);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  Bytes out;
  std::uint8_t buffer[16384];
  int code = Z_OK;
  do {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    code = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
  } while (code == Z_OK && (zs.avail_out == 0 || zs.avail_in > 0));
  inflateEnd(&zs);
  return out;
}

// Packs bits least significant first, the order of deflate; Huffman codes go in most significant first.
class BitWriter {
 public:
  void Put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) PutBit((value >> i) & 1);
  }
  void PutCode(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1);
  }
  // Fixed-Huffman literal/length symbol.
  void PutFixedLit(int symbol) {
    if (symbol < 144) PutCode(0x30 + symbol, 8);
    else if (symbol < 256) PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280) PutCode(symbol - 256, 7);
    else PutCode(0xC0 + symbol - 280, 8);
  }
  void AlignToByte() { FBits = 0; }
  void PutByte(std::uint8_t byte) {
    AlignToByte();
    FOut.push_back(byte);
  }
  Bytes Take() { return FOut; }

 private:
  void PutBit(std::uint32_t bit) {
    if (FBits == 0) FOut.push_back(0);
    FOut.back() |= static_cast<std::uint8_t>(bit << FBits);
    FBits = (FBits + 1) & 7;
  }
  Bytes FOut;
  int FBits = 0;
};

}  // namespace kw::test
