#include "kwvPDImageStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwvMemoryStream.h"

namespace kw::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TkwStream* Source(const Bytes& data) {
  return new TkwMemoryStream(std::make_unique<MemoryStream>(data), 0, static_cast<std::int64_t>(data.size()), true);
}

Bytes Row(const TBytes& line, std::size_t count) { return Bytes(line.begin(), line.begin() + count); }

TEST(TkwPDImageStreamTest, RowsOfEachDepth) {
  struct TCase {
    const char* Name;
    int Width, Comps, Bits;
    Bytes Data;
    std::vector<Bytes> Rows;  // the first width × comps values of each row
  };
  const TCase cases[] = {
      // 10 pixels at 1 bit: two bytes a row, the last 6 bits dropped.
      {"1 bit", 10, 1, 1, {0xA5, 0xC0, 0xFF, 0x40},
       {{1, 0, 1, 0, 0, 1, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1}}},
      // 3 pixels at 4 bits: two bytes a row, the last 4 bits dropped.
      {"4 bits", 3, 1, 4, {0x12, 0x3F, 0x45, 0x6F}, {{1, 2, 3}, {4, 5, 6}}},
      {"2 bits", 5, 1, 2, {0x1B, 0x80, 0xE4, 0x40}, {{0, 1, 2, 3, 2}, {3, 2, 1, 0, 1}}},
      {"8 bits, 3 components", 2, 3, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
      // 16-bit samples give their high byte.
      {"16 bits", 2, 1, 16, {0x12, 0x34, 0xFF, 0x01, 0x00, 0xFF, 0x80, 0x00}, {{0x12, 0xFF}, {0x00, 0x80}}},
      // A row cut off by the end of the data keeps 0 for what is missing.
      {"short data", 4, 1, 8, {9, 8}, {{9, 8, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwStreamRef source(Source(c.Data));
    TkwPDImageStream stream(source.get(), c.Width, c.Comps, c.Bits);
    for (const Bytes& expected : c.Rows) {
      const TBytes& line = stream.GetLine();
      ASSERT_GE(line.size(), expected.size());
      EXPECT_EQ(Row(line, expected.size()), expected);
    }
  }
}

TEST(TkwPDImageStreamTest, PixelsSkipAndReset) {
  TkwStreamRef source(Source({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
  TkwPDImageStream stream(source.get(), 2, 3, 8);
  std::uint8_t pix[3] = {};
  ASSERT_TRUE(stream.GetPixel(pix));
  EXPECT_EQ(Bytes(pix, pix + 3), (Bytes{10, 20, 30}));
  ASSERT_TRUE(stream.GetPixel(pix));
  EXPECT_EQ(Bytes(pix, pix + 3), (Bytes{40, 50, 60}));
  // The row is used up: the next pixel starts a new row.
  ASSERT_TRUE(stream.GetPixel(pix));
  EXPECT_EQ(Bytes(pix, pix + 3), (Bytes{70, 80, 90}));
  stream.Reset();
  stream.SkipLine();
  EXPECT_EQ(Row(stream.GetLine(), 6), (Bytes{70, 80, 90, 100, 110, 120}));
}

// Shapes from a file are bounded before a row is allocated.
TEST(TkwPDImageStreamTest, UnusableShapesMakeNoRow) {
  struct TCase {
    int Width, Comps, Bits;
  };
  const TCase cases[] = {{0, 1, 8}, {-5, 1, 8}, {10, 0, 8}, {2147483647, 32, 8}, {1 << 20, 1 << 10, 1}, {4, 1, 0}, {4, 1, 32}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Comps) + "@" + std::to_string(c.Bits));
    TkwStreamRef source(Source({1, 2, 3}));
    TkwPDImageStream stream(source.get(), c.Width, c.Comps, c.Bits);
    EXPECT_EQ(stream.GetNoVals(), 0);
    EXPECT_TRUE(stream.GetLine().empty());
    std::uint8_t pix[32] = {};
    EXPECT_FALSE(stream.GetPixel(pix));
  }
}

}  // namespace
}  // namespace kw::test
