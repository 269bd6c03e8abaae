#pragma once

// Builds small sfnt files byte by byte for the TrueType reader's tests: tables as big-endian byte strings,
// laid out behind a directory in the order given.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Streams.h"

namespace kw::test {

// A big-endian byte string.
class Bytes {
 public:
  Bytes& U8(int v) { FData.push_back(static_cast<std::uint8_t>(v)); return *this; }
  Bytes& U16(int v) { return U8(v >> 8).U8(v); }
  Bytes& U32(std::uint32_t v) { return U16(static_cast<int>(v >> 16)).U16(static_cast<int>(v & 0xFFFF)); }
  Bytes& Zeros(int count) { FData.insert(FData.end(), static_cast<std::size_t>(count), 0); return *this; }
  Bytes& Append(const Bytes& other) { FData.insert(FData.end(), other.FData.begin(), other.FData.end()); return *this; }
  std::size_t size() const noexcept { return FData.size(); }
  const std::vector<std::uint8_t>& data() const noexcept { return FData; }

 private:
  std::vector<std::uint8_t> FData;
};

class SfntBuilder {
 public:
  explicit SfntBuilder(std::uint32_t version = 0x00010000) : FVersion(version) {}
  SfntBuilder& Table(std::string tag, Bytes data) { FTables.emplace_back(std::move(tag), std::move(data)); return *this; }

  std::vector<std::uint8_t> Build() const {
    Bytes out;
    out.U32(FVersion).U16(static_cast<int>(FTables.size())).U16(0).U16(0).U16(0);
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * FTables.size());
    for (const auto& [tag, data] : FTables) {
      for (const char c : tag) out.U8(c);
      out.U32(0).U32(offset).U32(static_cast<std::uint32_t>(data.size()));
      offset += static_cast<std::uint32_t>((data.size() + 3) & ~std::size_t{3});
    }
    for (const auto& [tag, data] : FTables) {
      out.Append(data);
      out.Zeros(static_cast<int>(((data.size() + 3) & ~std::size_t{3}) - data.size()));
    }
    return out.data();
  }

 private:
  std::uint32_t FVersion;
  std::vector<std::pair<std::string, Bytes>> FTables;
};

// head with the given units per em and loca format; the other fields zero.
inline Bytes HeadTable(int unitsPerEm = 1000, int indexToLocFormat = 0) {
  Bytes b;
  b.U32(0x00010000).U32(0).U32(0).U32(0x5F0F3CF5).U16(0).U16(unitsPerEm).Zeros(16);
  b.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(2).U16(indexToLocFormat).U16(0);
  return b;
}

inline Bytes MaxpTable(int glyphs) {
  Bytes b;
  b.U32(0x00010000).U16(glyphs).Zeros(26);
  return b;
}

}  // namespace kw::test
