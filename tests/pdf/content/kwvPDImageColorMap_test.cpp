#include "kwvPDImageColorMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ContentTestUtil.h"
#include "kwvPDColorSpace.h"

namespace kw::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A colour map over object 1 (the space, or null for none) and object 2 (the decode array, or null).
struct TMap {
  TMap(int bits, const std::string& space, const std::string& decode = "null")
      : File({space, decode}),
        Space(space == "null" ? nullptr : TkwPDColorSpace::MakeColorSpace(File.Get(1), "")),
        Map(bits, decode == "null" ? nullptr : File.Get(2), Space.get()) {}
  TkwRGB RGB(const Bytes& x, int index = 0) const {
    TkwRGB rgb{-1, -1, -1};
    Map.GetRGB(x, index, rgb);
    return rgb;
  }
  int Gray(const Bytes& x, int index = 0) const {
    int gray = -1;
    Map.GetGray(x, index, gray);
    return gray;
  }
  ObjectFile File;
  std::unique_ptr<TkwPDColorSpace> Space;
  TkwPDImageColorMap Map;
};

std::vector<int> Of(const TkwRGB& rgb) { return {rgb.R, rgb.G, rgb.B}; }

TEST(TkwPDImageColorMapTest, ColorCompToByteRounds) {
  EXPECT_EQ(ColorCompToByte(0), 0);
  EXPECT_EQ(ColorCompToByte(65536), 255);
  EXPECT_EQ(ColorCompToByte(32768), 128);
  EXPECT_EQ(ColorCompToByte(257), 1);
}

TEST(TkwPDImageColorMapTest, DecodeRangesAndSpaces) {
  // DeviceGray with /Decode [1 0]: 0 is white, 255 black.
  const TMap inverted(8, "/DeviceGray", "[1 0]");
  ASSERT_TRUE(inverted.Map.IsOk());
  EXPECT_EQ(inverted.Gray({0}), 65536);
  EXPECT_EQ(inverted.Gray({255}), 0);
  EXPECT_DOUBLE_EQ(inverted.Map.GetDecodeLow(0), 1.0);
  EXPECT_DOUBLE_EQ(inverted.Map.GetDecodeHigh(0), 0.0);
  // RGB at 4 bits: 15 is full, components read from the index given.
  const TMap rgb(4, "/DeviceRGB");
  EXPECT_EQ(Of(rgb.RGB({9, 15, 0, 15}, 1)), (std::vector<int>{65536, 0, 65536}));
  EXPECT_EQ(rgb.Map.GetNumberOfPixelComps(), 3);
  // Without a space (a stencil mask): one component, gray is that component.
  const TMap mask(-1, "null", "[1 0]");
  EXPECT_EQ(mask.Map.GetNumberOfBits(), 1);
  EXPECT_EQ(mask.Gray({0}), 65536);
  EXPECT_EQ(mask.Gray({1}), 0);
  // 16-bit images are mapped as 8 bits, as the sample reader hands out their high bytes.
  const TMap deep(16, "/DeviceGray");
  EXPECT_TRUE(deep.Map.IsOk());
  EXPECT_EQ(deep.Map.GetNumberOfBits(), 8);
  EXPECT_EQ(deep.Gray({255}), 65536);
  // Values beyond the depth and indexes beyond the row read as 0 instead of past the tables.
  EXPECT_EQ(rgb.Gray({200, 200, 200}), 65536);
  EXPECT_EQ(Of(rgb.RGB({15}, 0)), (std::vector<int>{65536, 0, 0}));
}

TEST(TkwPDImageColorMapTest, IndexedAndSeparationTables) {
  // Hival 1 with 8-bit samples: 200 is clamped to entry 1.
  const TMap indexed(8, "[/Indexed /DeviceRGB 1 <FF0000 00FF00>]");
  EXPECT_EQ(Of(indexed.RGB({0})), (std::vector<int>{65536, 0, 0}));
  EXPECT_EQ(Of(indexed.RGB({200})), (std::vector<int>{0, 65536, 0}));
  // A lookup shorter than hival + 1 entries: the missing entries are black.
  const TMap shortLookup(8, "[/Indexed /DeviceRGB 3 <FFFFFF>]");
  EXPECT_EQ(Of(shortLookup.RGB({3})), (std::vector<int>{0, 0, 0}));
  // Separation through a tint transform into RGB.
  const TMap separation(8, "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
                           "/C1 [0 0 1] /N 1 >>]");
  EXPECT_EQ(Of(separation.RGB({0})), (std::vector<int>{65536, 65536, 65536}));
  EXPECT_EQ(Of(separation.RGB({255})), (std::vector<int>{0, 0, 65536}));
  // A transform writing one output for a three-component alternate: the others are 0.
  const TMap narrow(8, "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]");
  EXPECT_EQ(Of(narrow.RGB({255})), (std::vector<int>{65536, 0, 0}));
}

TEST(TkwPDImageColorMapTest, UnusableMapsAreNotOk) {
  struct TCase {
    int Bits;
    const char* Space;
    const char* Decode;
  };
  const TCase cases[] = {
      {32, "/DeviceGray", "null"},        // 4 G table entries
      {3, "/DeviceGray", "null"},         // no such depth
      {0, "/DeviceGray", "null"},
      {8, "/DeviceRGB", "[0 1]"},         // one pair for three components
      {8, "/DeviceGray", "/Decode"},      // no array
      {8, "null", "[0 1 0 1]"},           // two pairs without a space
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Space) + " " + c.Decode + " @" + std::to_string(c.Bits));
    const TMap map(c.Bits, c.Space, c.Decode);
    EXPECT_FALSE(map.Map.IsOk());
    EXPECT_EQ(map.Gray({1, 2, 3}), 0);
    EXPECT_EQ(Of(map.RGB({1, 2, 3})), (std::vector<int>{0, 0, 0}));
  }
}

}  // namespace
}  // namespace kw::test
