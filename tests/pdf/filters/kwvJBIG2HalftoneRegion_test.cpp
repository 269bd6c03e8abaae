// Pattern dictionaries and halftone regions, coded here with template 2 and contexts taken pixel by pixel
// from the template table, then decoded through a JBIG2Decode stream.
#include "kwvJBIG2HalftoneRegion.h"

#include <gtest/gtest.h>

#include "JBIG2SymbolTestUtil.h"
#include "JBIG2TestUtil.h"
#include "kwvJBIG2Stream.h"

namespace kw {
namespace {

using test::Bytes;
using test::Concat;
using test::MQEncoder;
using test::PageInfo;
using test::PutBE;
using test::Segment;

using test::Image;
using test::Pixel;

// Generic template 2, bit 0 first; bit 2 is the AT pixel.
void EncodeTemplate2(MQEncoder& encoder, const Image& image, int atX, int atY, const Image* skip = nullptr) {
  // The AT pixel is the third entry because its index is its context bit; the caller chooses its
  // place, which differs between dictionaries and halftone planes.
  const int taps[10][2] = {{-1, 0}, {-2, 0}, {atX, atY}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}};
  for (int y = 0; y < static_cast<int>(image.size()); ++y) {
    for (int x = 0; x < static_cast<int>(image[0].size()); ++x) {
      // A skipped cell costs no decision, yet its neighbours still read it in their contexts, so
      // the caller has to store 0 there.
      if (skip != nullptr && Pixel(*skip, x, y) != 0) continue;
      int context = 0;
      for (int b = 0; b < 10; ++b) context |= Pixel(image, x + taps[b][0], y + taps[b][1]) << b;
      encoder.Encode(context, Pixel(image, x, y));
    }
  }
}

// A pattern dictionary (template 2) of equally sized patterns.
Bytes PatternDictionary(const std::vector<Image>& patterns) {
  const int w = static_cast<int>(patterns[0][0].size());
  const int h = static_cast<int>(patterns[0].size());
  // The patterns are coded as one bitmap, side by side: three of 2 x 2 become 6 x 2, and pattern k
  // starts at column k * w. They all need the size of the first.
  Image collective(static_cast<std::size_t>(h));
  for (const Image& p : patterns) {
    for (int y = 0; y < h; ++y) {
      auto& row = collective[static_cast<std::size_t>(y)];
      row.insert(row.end(), p[static_cast<std::size_t>(y)].begin(), p[static_cast<std::size_t>(y)].end());
    }
  }
  MQEncoder encoder;
  // The AT pixel at (-w, 0) is the same pixel of the pattern before, which for the first pattern
  // lies outside and reads as 0.
  EncodeTemplate2(encoder, collective, -w, 0);
  // 0x04 is template 2 in bits 1 and 2. Width and height have one byte each, so patterns can be at
  // most 255 pixels wide or high.
  Bytes data = {0x04, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(h)};
  // The field holds the largest pattern index, not the count: 2 for three patterns, 0 for one.
  PutBE(data, patterns.size() - 1, 4);
  return Concat({data, encoder.Finish()});
}

// Grid origin and vectors are in 1/256 pixel, so 512 is a step of two pixels. The origin is
// signed, as cells may start left of or above the region; the vectors are not.
struct Grid {
  int regionWidth;
  int regionHeight;
  std::uint8_t flags;  // HDEFPIXEL, HCOMBOP, HENABLESKIP, HTEMPLATE, HMMR
  std::uint32_t gridWidth;
  std::uint32_t gridHeight;
  std::int32_t gridX;
  std::int32_t gridY;
  std::uint16_t vectorX;
  std::uint16_t vectorY;
};

Bytes HalftoneHeader(const Grid& g) {
  Bytes data;
  PutBE(data, static_cast<std::uint32_t>(g.regionWidth), 4);
  PutBE(data, static_cast<std::uint32_t>(g.regionHeight), 4);
  // Eight zero bytes cover both x and y of the region, placing it at the top left corner.
  PutBE(data, 0, 8);
  data.push_back(0);
  data.push_back(g.flags);
  PutBE(data, g.gridWidth, 4);
  PutBE(data, g.gridHeight, 4);
  PutBE(data, static_cast<std::uint32_t>(g.gridX), 4);
  PutBE(data, static_cast<std::uint32_t>(g.gridY), 4);
  PutBE(data, g.vectorX, 2);
  PutBE(data, g.vectorY, 2);
  return data;
}

Image DecodePage(const Bytes& dictionary, const Bytes& halftone, int width, int height) {
  const Bytes stream = Concat({Segment(0, 48, 1, PageInfo(static_cast<std::uint32_t>(width),
                                                          static_cast<std::uint32_t>(height), 0x00)),
                               Segment(1, 16, 1, dictionary), Segment(2, 22, 1, halftone, {1})});
  TkwJBIG2Stream filter(test::MakeSource(stream), nullptr, true, true);
  const Bytes bytes = test::Drain(filter);
  const int stride = (width + 7) / 8;
  Image image(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  if (bytes.size() != static_cast<std::size_t>(stride * height)) return {};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          1 - ((bytes[static_cast<std::size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1);
    }
  }
  return image;
}

TEST(TkwHalftoneRegionTest, GrayCodedCellsPickTheirPatterns) {
  // Three 2 x 2 patterns, so two planes; a gray value of 3 has no pattern and draws nothing. Cells step
  // two pixels; the fifth column lies right of the 8-pixel region, and with skipping its cells are not
  // coded at all.
  const std::vector<Image> patterns = {{{0, 0}, {0, 0}}, {{1, 1}, {1, 1}}, {{1, 0}, {0, 1}}};
  const Image values = {{0, 1, 2, 3, 1}, {2, 2, 1, 0, 3}};
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipping" : "every cell coded");
    const Image skipped = {{0, 0, 0, 0, skip ? 1 : 0}, {0, 0, 0, 0, skip ? 1 : 0}};
    MQEncoder encoder;
    // The high plane goes first, and both planes share one encoder and its contexts.
    for (int j = 1; j >= 0; --j) {
      Image plane = values;
      for (std::size_t m = 0; m < plane.size(); ++m) {
        for (std::size_t n = 0; n < plane[m].size(); ++n) {
          const int v = values[m][n];
          // The planes hold the Gray code v ^ (v >> 1): 0, 1, 2, 3 become 00, 01, 11, 10. A value
          // of 2 thus puts 1 in both planes, and 3 puts 1 in the high one alone.
          plane[m][n] = skipped[m][n] != 0 ? 0 : ((v ^ (v >> 1)) >> j) & 1;
        }
      }
      EncodeTemplate2(encoder, plane, 2, -1, &skipped);
    }
    // 0x04 is template 2 and 0x08 turns skipping on. Five cells of two pixels start at 0, 2, 4, 6
    // and 8, the last one just past the region.
    const Grid grid{8, 4, static_cast<std::uint8_t>(0x04 | (skip ? 0x08 : 0)), 5, 2, 0, 0, 512, 0};
    const Bytes halftone = Concat({HalftoneHeader(grid), encoder.Finish()});
    Image expected(4, std::vector<int>(8, 0));
    for (int m = 0; m < 2; ++m) {
      for (int n = 0; n < 4; ++n) {
        const int v = values[static_cast<std::size_t>(m)][static_cast<std::size_t>(n)];
        if (v >= 3) continue;
        for (int y = 0; y < 2; ++y) {
          for (int x = 0; x < 2; ++x) {
            expected[static_cast<std::size_t>(2 * m + y)][static_cast<std::size_t>(2 * n + x)] =
                patterns[static_cast<std::size_t>(v)][static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
          }
        }
      }
    }
    EXPECT_EQ(DecodePage(PatternDictionary(patterns), halftone, 8, 4), expected);
  }
}

TEST(TkwHalftoneRegionTest, OnePatternCellsArePlacedOnTheGrid) {
  // A dictionary of one pattern: no planes, every cell draws it.
  struct TCase {
    const char* name;
    std::vector<int> pattern;
    Grid grid;
    std::vector<int> expected;
  };
  const TCase cases[] = {
      {"HGX -512: cells at -2, -1 and 0, clipped", {0, 0, 1}, {6, 1, 0x00, 3, 1, -512, 0, 256, 0}, {1, 1, 1, 0, 0, 0}},
      {"HGX -100 rounds down to -1", {1, 1, 0}, {6, 1, 0x00, 1, 1, -100, 0, 256, 0}, {1, 0, 0, 0, 0, 0}},
      {"HRY alone: grid rows step right, grid columns step up and out", {1, 0, 0}, {6, 1, 0x00, 2, 2, 0, 0, 0, 512},
       {1, 0, 1, 0, 0, 0}},
      {"default pixel 1 with AND keeps the pattern's 1 pixels", {1, 0, 1}, {6, 1, 0x90, 1, 1, 256, 0, 256, 0},
       {1, 1, 0, 1, 1, 1}},
      {"XOR over the region", {1, 1, 0}, {6, 1, 0x20, 2, 1, 0, 0, 256, 0}, {1, 0, 1, 0, 0, 0}},
  };
  // Offsets are floored, so -100 / 256 gives -1 and the pattern 1, 1, 0 leaves one pixel in column
  // 0. In the XOR case the cells at 0 and 1 overlap in column 1, where 1 ^ 1 = 0, giving 1, 0, 1.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes dictionary = PatternDictionary({Image{c.pattern}});
    // The header alone is the whole segment: with a single pattern the index needs no bits, so no
    // coded data follow.
    EXPECT_EQ(DecodePage(dictionary, HalftoneHeader(c.grid), 6, 1), Image{c.expected});
  }
}

TEST(TkwHalftoneRegionTest, AGridTooLargeForItsDataRaises) {
  const std::vector<Image> patterns = {{{0}}, {{1}}};
  // 900 million cells with one plane for two patterns, against two bytes of data. The decoder must
  // raise instead of working through the grid.
  const Grid grid{8, 8, 0x00, 30000, 30000, 0, 0, 256, 0};
  EXPECT_THROW(DecodePage(PatternDictionary(patterns), Concat({HalftoneHeader(grid), {0x12, 0x34}}), 8, 8), Exception);
}

}  // namespace
}  // namespace kw
