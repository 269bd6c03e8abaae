#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bitmap.h"
#include "Streams.h"

namespace kw::test {

inline std::vector<std::uint8_t> Fixture(const std::string& name) {
  return ReadFileBytes(std::string(KW_TEST_DATA_DIR) + "/platform/" + name);
}

// Little-endian byte builder for hand-made image headers.
class Bytes {
 public:
  Bytes& U8(unsigned v) { FData.push_back(std::uint8_t(v)); return *this; }
  Bytes& U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8 & 0xFF); }
  Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& Raw(std::initializer_list<std::uint8_t> b) { FData.insert(FData.end(), b); return *this; }
  std::vector<std::uint8_t>& Data() { return FData; }
  operator std::vector<std::uint8_t>() const { return FData; }
  operator std::span<const std::uint8_t>() const noexcept { return FData; }

 private:
  std::vector<std::uint8_t> FData;
};

inline void ExpectColor(Argb actual, Argb expected, int tolerance = 0) {
  EXPECT_NEAR(AlphaOf(actual), AlphaOf(expected), tolerance) << std::hex << actual << " vs " << expected;
  EXPECT_NEAR(RedOf(actual), RedOf(expected), tolerance) << std::hex << actual << " vs " << expected;
  EXPECT_NEAR(GreenOf(actual), GreenOf(expected), tolerance) << std::hex << actual << " vs " << expected;
  EXPECT_NEAR(BlueOf(actual), BlueOf(expected), tolerance) << std::hex << actual << " vs " << expected;
}

// quad16: red, green / blue, white quadrants of 8x8.
inline void ExpectQuad(const Bitmap& b, int tolerance = 0) {
  ASSERT_EQ(b.GetWidth(), 16);
  ASSERT_EQ(b.GetHeight(), 16);
  ExpectColor(b.GetPixel(2, 2), MakeArgb(255, 255, 0, 0), tolerance);
  ExpectColor(b.GetPixel(13, 2), MakeArgb(255, 0, 255, 0), tolerance);
  ExpectColor(b.GetPixel(2, 13), MakeArgb(255, 0, 0, 255), tolerance);
  ExpectColor(b.GetPixel(13, 13), MakeArgb(255, 255, 255, 255), tolerance);
}

inline void ExpectSamePixels(const Bitmap& a, const Bitmap& b, int tolerance = 0) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      ExpectColor(a.GetPixel(x, y), b.GetPixel(x, y), tolerance);
      if (testing::Test::HasFailure()) return;
    }
}

}  // namespace kw::test
