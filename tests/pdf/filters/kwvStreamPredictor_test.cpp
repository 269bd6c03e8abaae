#include "kwvStreamPredictor.h"

#include <gtest/gtest.h>

#include "FilterTestUtil.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

// The predicted output of raw rows packed with Flate.
Bytes Predict(const Bytes& raw, int predictor, int columns, int colors, int bits, std::size_t chunk = 4096) {
  TkwStreamRef flate(
      new TkwFlateStream(test::MakeSource(test::ZlibCompress(raw)), predictor, columns, colors, bits, true));
  return test::Drain(*flate.get(), chunk);
}

TEST(TkwStreamPredictorTest, PngRows) {
  struct TCase {
    const char* name;
    int columns, colors;
    Bytes raw, expected;
  };
  const TCase cases[] = {
      {"none", 3, 1, {0, 1, 2, 3}, {1, 2, 3}},
      {"sub", 3, 1, {1, 1, 2, 3}, {1, 3, 6}},
      {"sub, two bytes a pixel", 2, 2, {1, 1, 2, 3, 4}, {1, 2, 4, 6}},
      {"up on the first row adds zero", 3, 1, {2, 5, 6, 7, 2, 1, 1, 1}, {5, 6, 7, 6, 7, 8}},
      {"average", 2, 1, {0, 10, 20, 3, 1, 1}, {10, 20, 6, 14}},
      {"paeth, all neighbours equal", 2, 1, {0, 10, 10, 4, 0, 0}, {10, 10, 10, 10}},
      // Second byte of row 2: Left 0, Up 30, UpLeft 20; Left and UpLeft are both 10 away.
      {"paeth, tie of left and up-left takes left", 2, 1, {0, 20, 30, 4, 236, 5}, {20, 30, 0, 5}},
      {"paeth picks up-left", 2, 1, {0, 20, 30, 4, 246, 5}, {20, 30, 10, 25}},
      {"sums wrap", 2, 1, {1, 200, 100}, {200, 44}},
      {"unknown row type is raw", 2, 1, {9, 7, 8}, {7, 8}},
      {"a row cut short is dropped", 3, 1, {0, 1, 2, 3, 0, 4, 5}, {1, 2, 3}},
      {"end at a row's tag", 3, 1, {0, 1, 2, 3}, {1, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Predict(c.raw, 12, c.columns, c.colors, 8), c.expected);
    EXPECT_EQ(Predict(c.raw, 15, c.columns, c.colors, 8, 0), c.expected);
  }
}

TEST(TkwStreamPredictorTest, TiffSamples) {
  struct TCase {
    const char* name;
    int columns, colors, bits;
    Bytes raw, expected;
  };
  const TCase cases[] = {
      {"1 bit", 4, 1, 1, {0b1001'0000}, {0b1110'0000}},
      {"1 bit, bits after the last sample kept", 4, 1, 1, {0b1001'0101}, {0b1110'0101}},
      {"2 bits", 4, 1, 2, {0b01'01'11'01}, {0b01'10'01'10}},
      {"4 bits, two colours", 2, 2, 4, {0x12, 0x34}, {0x12, 0x46}},
      {"8 bits, two colours, two rows", 2, 2, 8, {1, 2, 3, 4, 5, 6, 255, 1}, {1, 2, 4, 6, 5, 6, 4, 7}},
      {"16 bits", 2, 1, 16, {0x01, 0xFF, 0x00, 0x02}, {0x01, 0xFF, 0x02, 0x01}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Predict(c.raw, 2, c.columns, c.colors, c.bits), c.expected);
  }
}

TEST(TkwStreamPredictorTest, UnusableParametersPassDataThrough) {
  const Bytes raw{2, 1, 2, 3, 4, 5, 6, 7, 8};
  struct TCase {
    const char* name;
    int columns, colors, bits;
  };
  const TCase cases[] = {
      {"no columns", 0, 1, 8},
      {"negative colours", 1, -1, 8},
      {"row size overflows", 1 << 30, 4, 8},
      {"pixel wider than 64 bytes", 1, 33, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Predict(raw, 12, c.columns, c.colors, c.bits), raw);
  }
  // 32 components of 16 bits is still a pixel.
  EXPECT_NE(Predict(Bytes(65, 1), 12, 1, 32, 16), Bytes(65, 1));
}

TEST(TkwStreamPredictorTest, RawCharIgnoresPredictorAndResetRestarts) {
  const Bytes raw{1, 1, 2, 3};
  TkwStreamRef flate(new TkwFlateStream(test::MakeSource(test::ZlibCompress(raw)), 12, 3, 1, 8, true));
  EXPECT_EQ(flate->ReadRawChar(), 1);
  flate->Reset();
  EXPECT_EQ(flate->LookChar(), 1);
  EXPECT_EQ(test::Drain(*flate.get(), 0), (Bytes{1, 3, 6}));
}

}  // namespace
}  // namespace kw
