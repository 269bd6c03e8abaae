// Generic regions against an independent encoder: each bitmap is MQ-encoded with contexts taken pixel by
// pixel from the template tables, then decoded through a JBIG2Decode stream and compared. A context the
// decoder forms differently decodes to a different bitmap.
#include "kwvJBIG2GenericRegion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "JBIG2TestUtil.h"
#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2IOStream.h"
#include "kwvJBIG2Stream.h"

namespace kw {
namespace {

using test::Bytes;
using test::Concat;
using test::MQEncoder;
using test::PageInfo;
using test::PutBE;
using test::Segment;

// Position of a context pixel relative to the pixel being coded; y is negative for rows above.
struct Offset {
  int x;
  int y;
};

// The context bits of each template, bit 0 first; an entry of -1 marks where the next AT pixel goes.
const std::vector<std::vector<Offset>> kTemplates = {
    {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-1, -1}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-1, -1},
     {-1, -1}, {1, -2}, {0, -2}, {-1, -2}, {-1, -1}},
    {{-1, 0}, {-2, 0}, {-3, 0}, {-1, -1}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {2, -2}, {1, -2},
     {0, -2}, {-1, -2}},
    {{-1, 0}, {-2, 0}, {-1, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}},
    {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-1, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}},
};
// The bits of the AT pixels, in AT order.
const std::vector<std::vector<int>> kAtBits = {{4, 10, 11, 15}, {3}, {2}, {4}};
// The extended template starts from template 0 and lets twelve AT pixels replace its entries;
// element i is the bit that AT pixel i takes. Bits 0, 6, 7 and 8, the pixel to the left and the
// three nearest above, stay fixed.
const std::vector<int> kExtAtBits = {1, 13, 9, 14, 12, 5, 2, 3, 11, 4, 15, 10};

using Image = std::vector<std::vector<int>>;

// Pixels outside the bitmap are 0, so contexts at the edges need no special case. The row is
// checked first, which keeps image[0] from being read when the image is empty.
int Pixel(const Image& image, int x, int y) {
  if (y < 0 || y >= static_cast<int>(image.size()) || x < 0 || x >= static_cast<int>(image[0].size())) return 0;
  return image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

// The number of AT offsets has to match the template: four for template 0, one for templates 1 to
// 3, twelve with ext, which goes with template 0.
struct Config {
  const char* name;
  int gbTemplate;
  bool ext;
  bool tpgdon;
  std::vector<Offset> at;
};

// Patches the AT offsets into a copy of the template, then gathers one bit per entry. In template
// 1 with its AT pixel at (3, -1), a lone black pixel to the left gives context 1, and a lone one
// at the AT position gives 1 << 3 = 8.
int Context(const Config& c, const Image& image, int x, int y) {
  std::vector<Offset> bits = kTemplates[static_cast<std::size_t>(c.gbTemplate)];
  const std::vector<int>& atBits = c.ext ? kExtAtBits : kAtBits[static_cast<std::size_t>(c.gbTemplate)];
  for (std::size_t i = 0; i < atBits.size(); ++i) bits[static_cast<std::size_t>(atBits[i])] = c.at[i];
  int context = 0;
  for (std::size_t b = 0; b < bits.size(); ++b) context |= Pixel(image, x + bits[b].x, y + bits[b].y) << b;
  return context;
}

Bytes EncodeRegion(const Config& c, const Image& image) {
  // One context per template, indexed by gbTemplate, in which the row flag is coded. Pixels whose
  // context has the same value share its adaptive state, so the decoder must use the same number.
  static constexpr int kSltp[] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  MQEncoder encoder;
  int ltp = 0;
  for (int y = 0; y < static_cast<int>(image.size()); ++y) {
    if (c.tpgdon) {
      // A row is typical when it equals the row above; row 0 is compared with an all-white row,
      // just as contexts see white above the bitmap.
      const bool typical = image[static_cast<std::size_t>(y)] ==
                           (y > 0 ? image[static_cast<std::size_t>(y - 1)] : std::vector<int>(image[0].size(), 0));
      // Codes whether the state changed, not the state: six white rows give 1, 0, 0, 0, 0, 0.
      encoder.Encode(kSltp[c.gbTemplate], ltp ^ (typical ? 1 : 0));
      ltp = typical ? 1 : 0;
      // A typical row has no pixel decisions at all, as the decoder copies the row above.
      if (typical) continue;
    }
    for (int x = 0; x < static_cast<int>(image[0].size()); ++x) {
      encoder.Encode(Context(c, image, x, y), image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    }
  }
  return encoder.Finish();
}

Bytes RegionInfo(std::uint32_t width, std::uint32_t height, std::uint32_t x = 0, std::uint32_t y = 0) {
  Bytes out;
  PutBE(out, width, 4);
  PutBE(out, height, 4);
  PutBE(out, x, 4);
  PutBE(out, y, 4);
  out.push_back(0);  // OR
  return out;
}

Bytes GenericSegmentData(const Config& c, int width, int height, const Bytes& coded) {
  Bytes data = RegionInfo(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  // The template sits in bits 1 and 2, typical prediction in bit 3 and the extended template in
  // bit 4; bit 0, for MMR, stays 0. Template 2 with typical prediction gives 4 | 8 = 0x0C.
  data.push_back(static_cast<std::uint8_t>(c.gbTemplate << 1 | (c.tpgdon ? 8 : 0) | (c.ext ? 16 : 0)));
  // Offsets are written as signed bytes, -3 as 0xFD. Their count is not stored: the reader has to
  // derive it from the template and the extended flag, so a list of the wrong length shifts the
  // start of the coded data.
  for (const Offset& o : c.at) {
    data.push_back(static_cast<std::uint8_t>(o.x));
    data.push_back(static_cast<std::uint8_t>(o.y));
  }
  return Concat({data, coded});
}

// The page that a stream of one generic region segment decodes to, back to 1 = black.
Image DecodePage(const Bytes& segmentData, int width, int height, int type = 38) {
  // The region covers the whole page from (0, 0), and OR onto a white page leaves its pixels as
  // they are.
  const Bytes stream = Concat({Segment(0, 48, 1, PageInfo(static_cast<std::uint32_t>(width),
                                                          static_cast<std::uint32_t>(height), 0x00)),
                               Segment(1, type, 1, segmentData)});
  TkwJBIG2Stream filter(test::MakeSource(stream), nullptr, true, true);
  const Bytes bytes = test::Drain(filter);
  const int stride = (width + 7) / 8;
  Image image(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  // 45 columns take 6 bytes a row, so 30 rows must give 180 bytes. Anything else returns an empty
  // image, which the callers' checks reject.
  if (bytes.size() != static_cast<std::size_t>(stride * height)) return {};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          1 - ((bytes[static_cast<std::size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1);
    }
  }
  return image;
}

// Shapes, a few copied rows (typical prediction) and noise, so that many contexts occur.
Image TestImage(int width, int height) {
  Image image(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    auto& row = image[static_cast<std::size_t>(y)];
    // Rows 3, 10, 17, 24 and so on repeat the row above and are the ones sure to be typical. The
    // generator does not advance for them.
    if (y % 7 == 3 && y > 0) {
      row = image[static_cast<std::size_t>(y - 1)];
      continue;
    }
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      const bool noise = (seed >> 16) % 11 == 0;
      const bool shape = (x - 20) * (x - 20) + (y - 12) * (y - 12) < 90 || (x / 5 + y / 3) % 4 == 0;
      // Comparing two bools for inequality is an XOR: noise, about one pixel in eleven, flips the
      // disc and the tiles alike.
      row[static_cast<std::size_t>(x)] = shape != noise ? 1 : 0;
    }
  }
  return image;
}

TEST(TkwGenericRegionTest, DecodesWhatTheTemplateTablesEncode) {
  const std::vector<Config> configs = {
      {"template 0, nominal AT", 0, false, false, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}},
      {"template 0, AT moved, one into the current row", 0, false, true, {{-4, 0}, {5, -3}, {-7, -1}, {0, -4}}},
      {"template 0, AT far left in the current row and far out above", 0, false, true,
       {{-16, 0}, {-30, -1}, {20, -2}, {-41, 0}}},
      {"template 1", 1, false, true, {{3, -1}}},
      {"template 1, AT 17 columns back in the current row", 1, false, false, {{-17, 0}}},
      {"template 1, AT moved", 1, false, false, {{-5, -2}}},
      {"template 2", 2, false, true, {{2, -1}}},
      {"template 2, AT moved", 2, false, false, {{4, -1}}},
      {"template 3", 3, false, true, {{2, -1}}},
      {"template 3, AT moved", 3, false, true, {{-6, 0}}},
      {"extended template, nominal AT",
       0,
       true,
       false,
       {{-2, 0}, {0, -2}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {-3, 0}, {-4, 0}, {2, -2}, {3, -1}, {-2, -2}, {-3, -1}}},
      {"extended template, every AT moved",
       0,
       true,
       true,
       {{-5, 0}, {0, -3}, {-4, -1}, {-1, -4}, {4, -2}, {5, -1}, {-6, 0}, {-8, 0}, {3, -3}, {6, -1}, {-3, -3}, {-7, -2}}},
  };
  // 45 is no multiple of 8, so rows end inside a byte. It also lets the farthest AT offset, 41
  // columns back, reach real pixels in columns 41 to 44.
  const int width = 45;
  const int height = 30;
  const Image image = TestImage(width, height);
  for (const Config& c : configs) {
    SCOPED_TRACE(c.name);
    const Bytes coded = EncodeRegion(c, image);
    EXPECT_EQ(DecodePage(GenericSegmentData(c, width, height, coded), width, height), image);
  }
}

TEST(TkwGenericRegionTest, TypicalPredictionOnTheFirstRowLeavesItWhite) {
  // Every row typical: rows copy the white row above the bitmap, whatever the data say after that.
  const Config c{"template 2", 2, false, true, {{2, -1}}};
  const Image white(6, std::vector<int>(20, 0));
  // With all rows typical the encoder emits six row flags and not one pixel.
  const Bytes coded = EncodeRegion(c, white);
  EXPECT_EQ(DecodePage(GenericSegmentData(c, 20, 6, coded), 20, 6), white);
}

TEST(TkwGenericRegionTest, ReadsTheSegmentHeader) {
  const Config ext{"extended", 0, true, true, std::vector<Offset>(12, Offset{-1, -1})};
  // The two coded bytes are here to be counted; the test asks for no bitmap.
  Bytes data = GenericSegmentData(ext, 9, 4, {0x12, 0x34});
  MemoryStream memory(data);
  TkwIOStream io(memory, 0, static_cast<std::int64_t>(data.size()));
  TkwSegmentHeader header;
  TkwGenericRegion region;
  region.Init(header, io);
  EXPECT_TRUE(region.UsesExtTemplates());
  EXPECT_TRUE(region.IsTPGDon());
  EXPECT_FALSE(region.IsMMREncoded());
  EXPECT_EQ(region.GetGbAtX().size(), 12U);
  // Region information, flags, and twelve AT pairs of two bytes: 42 bytes, after which the two
  // coded bytes remain.
  EXPECT_EQ(region.GetDataOffset(), 17 + 1 + 24);
  EXPECT_EQ(region.GetDataLength(), 2);
  EXPECT_EQ(region.GetRegionInfo()->GetBitmapWidth(), 9);
  EXPECT_EQ(region.GetRegionInfo()->GetBitmapHeight(), 4);
}

TEST(TkwGenericRegionTest, EmptyDataDecodeWithoutFailing) {
  // MMR: no codes, a white bitmap. Arithmetic: the decoder runs on marker input, any bitmap will do.
  Bytes mmr = RegionInfo(12, 3);
  mmr.push_back(0x01);
  EXPECT_EQ(DecodePage(mmr, 12, 3), Image(3, std::vector<int>(12, 0)));
  const Config c{"template 0", 0, false, false, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}};
  // The pixels are unspecified here, but three rows prove that a page of full size came out, since
  // DecodePage returns no rows otherwise.
  EXPECT_EQ(DecodePage(GenericSegmentData(c, 12, 3, {}), 12, 3).size(), 3U);
}

TEST(TkwGenericRegionTest, AHugeRegionWithLittleDataEndsSoon) {
  // 2^30 pixels from three bytes: the data carry a few million decisions at most, the rest would be fill
  // decoded for a minute or more.
  const Config c{"template 0", 0, false, false, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}};
  Bytes data = GenericSegmentData(c, 32768, 32768, {0x12, 0x34, 0x56});
  MemoryStream memory(data);
  TkwIOStream io(memory, 0, static_cast<std::int64_t>(data.size()));
  TkwSegmentHeader header;
  TkwGenericRegion region;
  region.Init(header, io);
  // The steady clock does not jump when the system time is set, so the measured span is the
  // decoding alone.
  const auto start = std::chrono::steady_clock::now();
  const TkwImageBitmap* bitmap = region.GetRegionBitmap();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ASSERT_NE(bitmap, nullptr);
  // Stopping early must not shorten the bitmap: the height stays as declared in the header.
  EXPECT_EQ(bitmap->GetHeight(), 32768);
}

TEST(TkwGenericRegionTest, SetParametersDecodesSeveralBitmapsFromOneArithmeticStream) {
  // A dictionary's use: two bitmaps back to back with a shared decoder and contexts.
  const Config c{"template 1", 1, false, false, {{3, -1}}};
  const Image first = TestImage(13, 5);
  const Image second = TestImage(30, 8);
  MQEncoder encoder;
  // Contexts are coded directly because EncodeRegion ends its own stream for each bitmap, while
  // here both have to share one. Without typical prediction there are no row flags to add.
  for (const Image* image : {&first, &second}) {
    for (int y = 0; y < static_cast<int>(image->size()); ++y) {
      for (int x = 0; x < static_cast<int>((*image)[0].size()); ++x) {
        encoder.Encode(Context(c, *image, x, y), (*image)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
      }
    }
  }
  const Bytes coded = encoder.Finish();
  MemoryStream memory(coded);
  TkwIOStream io(memory, 0, static_cast<std::int64_t>(coded.size()));
  TkwArithmeticDecoder decoder(io);
  // 2^16 entries are enough for the 16 context bits of template 0; template 1 forms 13 bits and
  // uses the first 8192. They persist over both bitmaps, as the encoder's do.
  TkwCX cx(65536, 0);
  TkwGenericRegion region(&io);
  for (const Image* image : {&first, &second}) {
    const int w = static_cast<int>((*image)[0].size());
    const int h = static_cast<int>(image->size());
    // Height comes before width. Calling this again prepares the same region for the next bitmap,
    // while decoder and contexts carry on where the first one ended.
    region.SetParameters(false, 1, false, {3}, {-1}, h, w, &decoder, &cx);
    region.GetRegionBitmap();
    const std::unique_ptr<TkwImageBitmap> bitmap = region.ResetBitmap();
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The assertion ends the test at the first wrong pixel, since one wrong decision usually
        // spoils those after it.
        ASSERT_EQ(bitmap->GetPixel(x, y), (*image)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
      }
    }
  }
  // Templates run from 0 to 3, so 4 has to be refused when it is set, before any decoding.
  EXPECT_THROW(region.SetParameters(false, 4, false, {}, {}, 1, 1, nullptr, nullptr), TkwJBIG2Exception);
}

}  // namespace
}  // namespace kw
