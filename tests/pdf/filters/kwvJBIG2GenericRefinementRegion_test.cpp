// Refinement regions against an independent encoder: contexts taken pixel by pixel from the template
// tables, typical prediction decided row by row as an encoder would, then decoded and compared.
#include "kwvJBIG2GenericRefinementRegion.h"

#include <gtest/gtest.h>

#include "JBIG2SymbolTestUtil.h"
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

using test::Image;
using test::Pixel;

// One context pixel. With reference set it is read from the reference bitmap, relative to where
// the current pixel maps to there; otherwise from the image being coded, relative to the current
// pixel. Its index in the table is its bit number in the context.
struct Tap {
  bool reference;
  int x;
  int y;
};

// Context bits, bit 0 first; bits 3 and 12 of template 0 are the AT pixels.
const std::vector<Tap> kTemplate0 = {{false, -1, 0}, {false, 1, -1}, {false, 0, -1}, {false, -1, -1}, {true, 1, 1},
                                     {true, 0, 1},   {true, -1, 1},  {true, 1, 0},   {true, 0, 0},   {true, -1, 0},
                                     {true, 1, -1},  {true, 0, -1},  {true, -1, -1}};
// Ten taps and no AT pixels. The reference pixel at (0, 0) is bit 7 here and bit 8 in template 0,
// so the contexts 0x080 and 0x100 in Encode are those where that pixel alone is 1. Reordering a
// table breaks this match too.
const std::vector<Tap> kTemplate1 = {{false, -1, 0}, {false, 1, -1}, {false, 0, -1}, {false, -1, -1}, {true, 1, 1},
                                     {true, 0, 1},   {true, 1, 0},   {true, 0, 0},   {true, -1, 0},  {true, 0, -1}};

// AT index 0 is a pixel of the image being coded, index 1 one of the reference. Image pixel (x, y)
// lies over reference pixel (x - dx, y - dy). Context does not read the AT lists for template 1,
// so they may be empty there.
struct Config {
  const char* name;
  int grTemplate;
  bool tpgron;
  int dx;
  int dy;
  std::vector<std::int8_t> atX;
  std::vector<std::int8_t> atY;
};

// Encodes one bitmap. It holds references, so image, reference and config have to outlive it; the
// tests build it as a temporary and encode in the same statement.
struct Encoded {
  const Image& image;
  const Image& reference;
  const Config& c;

  // With dx = 2 and x = 5 the tap {true, 1, 0} reads reference column 5 - 2 + 1 = 4, while {false,
  // -1, 0} reads image column 4, as the offset applies to the reference alone.
  int Context(int x, int y) const {
    std::vector<Tap> taps = c.grTemplate == 0 ? kTemplate0 : kTemplate1;
    if (c.grTemplate == 0) {
      // The AT pixels go into a local copy, since the shared table must keep its entries for the
      // next configuration. Template 0 needs two values in both lists.
      taps[3] = {false, c.atX[0], c.atY[0]};
      taps[12] = {true, c.atX[1], c.atY[1]};
    }
    int context = 0;
    for (std::size_t b = 0; b < taps.size(); ++b) {
      const Tap& t = taps[b];
      const int bit = t.reference ? Pixel(reference, x - c.dx + t.x, y - c.dy + t.y) : Pixel(image, x + t.x, y + t.y);
      context |= bit << b;
    }
    return context;
  }
  // -1 unless the 3 x 3 reference pixels around the pixel's reference position agree.
  int Uniform(int x, int y) const {
    const int first = Pixel(reference, x - c.dx - 1, y - c.dy - 1);
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        if (Pixel(reference, x - c.dx + i, y - c.dy + j) != first) return -1;
      }
    }
    return first;
  }
  void Encode(MQEncoder& encoder) const {
    // The state starts at 0 for each bitmap and stays 0 without typical prediction, so that no
    // pixel is skipped below.
    int ltp = 0;
    for (int y = 0; y < static_cast<int>(image.size()); ++y) {
      const int width = static_cast<int>(image[0].size());
      if (c.tpgron) {
        // A row is typical when each pixel over a uniform reference patch has the patch's value.
        // Pixels over mixed patches have no say, so a row without uniform patches is typical too.
        bool typical = true;
        for (int x = 0; x < width; ++x) {
          const int u = Uniform(x, y);
          if (u >= 0 && u != Pixel(image, x, y)) typical = false;
        }
        // What is coded is the change against the previous row: typical, typical, not typical
        // gives 1, 0, 1. It has to precede the row's pixels, because the decoder learns from it
        // which of them are present.
        encoder.Encode(c.grTemplate == 0 ? 0x100 : 0x080, (typical ? 1 : 0) ^ ltp);
        ltp = typical ? 1 : 0;
      }
      for (int x = 0; x < width; ++x) {
        // Even in a typical row the pixels over mixed patches are coded. Coding a predicted one as
        // well would put the decoder a decision out of step for the rest of the data.
        if (ltp == 1 && Uniform(x, y) >= 0) continue;
        encoder.Encode(Context(x, y), Pixel(image, x, y));
      }
    }
  }
};

// Packs eight pixels to a byte, leftmost in the top bit: column 10 has the mask 0x80 >> 2 = 0x20.
// Bits are set but not cleared, so this relies on a new bitmap starting out as 0.
TkwImageBitmap ToBitmap(const Image& image) {
  TkwImageBitmap bitmap(static_cast<int>(image[0].size()), static_cast<int>(image.size()));
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      if (Pixel(image, x, y) != 0) {
        const std::int64_t i = bitmap.GetByteIndex(x, y);
        bitmap.SetByte(i, static_cast<std::uint8_t>(bitmap.GetByte(i) | (0x80 >> (x % 8))));
      }
    }
  }
  return bitmap;
}

Image FromBitmap(const TkwImageBitmap& bitmap) {
  Image image(static_cast<std::size_t>(bitmap.GetHeight()), std::vector<int>(static_cast<std::size_t>(bitmap.GetWidth())));
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = bitmap.GetPixel(x, y);
  }
  return image;
}

// A reference with solid areas (where typical prediction applies) and an image that differs from it in
// scattered pixels and by a one-pixel shift in its lower half.
Image Shapes(int width, int height, std::uint32_t seed, bool noisy) {
  Image image(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A linear congruential step modulo 2^32, the same on each run. The noise test uses the bits
      // from 16 up because the low bits of such a generator repeat quickly. Without noise the seed
      // does not affect the pixels.
      seed = seed * 1103515245 + 12345;
      // Rows past height / 2 of the noisy image sample one column further right, which moves their
      // shapes one pixel left; for height 17 these are rows 9 to 16.
      const int sx = noisy && y > height / 2 ? x + 1 : x;
      int v = (sx > 4 && sx < 14 && y > 2 && y < 12) || (sx / 3 + y / 2) % 5 == 0 ? 1 : 0;
      if (noisy && (seed >> 16) % 13 == 0) v ^= 1;
      image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = v;
    }
  }
  return image;
}

TEST(TkwGenericRefinementRegionTest, DecodesWhatTheTemplateTablesEncode) {
  const std::vector<Config> configs = {
      {"template 0, nominal AT", 0, false, 0, 0, {-1, -1}, {-1, -1}},
      {"template 0, AT moved, typical prediction", 0, true, 0, 0, {-2, 1}, {-1, 2}},
      {"template 0, reference offset", 0, true, 1, -1, {-1, -1}, {-1, -1}},
      {"template 0, A1 three back in the current row, A2 far off", 0, false, 2, 1, {-3, 10}, {0, -5}},
      {"template 0, A1 twenty back in the current row", 0, true, -1, 0, {-20, -1}, {0, -1}},
      {"template 0, A1 two rows up and right", 0, false, 0, 0, {5, -1}, {-2, -1}},
      {"template 1", 1, false, 0, 0, {}, {}},
      {"template 1, typical prediction", 1, true, 0, 0, {}, {}},
      {"template 1, RDX 2: the reference two columns to the left", 1, true, 2, 0, {}, {}},
  };
  const Image reference = Shapes(23, 17, 7, false);
  const Image image = Shapes(23, 17, 99, true);
  const TkwImageBitmap referenceBitmap = ToBitmap(reference);
  for (const Config& c : configs) {
    SCOPED_TRACE(c.name);
    MQEncoder encoder;
    Encoded{image, reference, c}.Encode(encoder);
    const Bytes coded = encoder.Finish();
    MemoryStream memory(coded);
    TkwIOStream io(memory, 0, static_cast<std::int64_t>(coded.size()));
    TkwArithmeticDecoder decoder(io);
    TkwGenericRefinementRegion region(&io);
    // The vertical value comes first in both pairs: dy before dx, height 17 before width 23. The
    // null stands where a caller can pass shared contexts.
    region.SetParameters(nullptr, &decoder, c.atX, c.atY, c.tpgron, c.dy, c.dx, &referenceBitmap, 17, 23,
                         c.grTemplate);
    // GetRegionBitmap does the decoding and ResetBitmap hands the result over, so the order of the
    // two calls matters.
    const std::unique_ptr<TkwImageBitmap> bitmap = [&] {
      region.GetRegionBitmap();
      return region.ResetBitmap();
    }();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FromBitmap(*bitmap), image);
  }
}

TEST(TkwGenericRefinementRegionTest, ReferencePaddingAndColumnsOutsideReadAsWhite) {
  // A reference whose padding bits are set, narrower than the region and placed at offsets that put it
  // partly or wholly outside: only its pixels count, everything else is 0.
  const Image reference = Shapes(21, 13, 7, false);
  const Image image = Shapes(37, 15, 99, true);
  TkwImageBitmap referenceBitmap = ToBitmap(reference);
  for (int y = 0; y < referenceBitmap.GetHeight(); ++y) {
    const std::int64_t last = referenceBitmap.GetByteIndex(20, y);
    // 21 pixels fill two bytes and five bits, so 0x07 sets the three padding bits after column 20.
    // The encoder never sees them; a decoder that took them for pixels would form other contexts.
    referenceBitmap.SetByte(last, static_cast<std::uint8_t>(referenceBitmap.GetByte(last) | 0x07));
  }
  // Pairs of dx and dy. With dx 30, reference columns 0 to 6 lie under the region's last seven
  // columns; with dx -40, dy 25 or dy -14 no reference pixel is under the region or next to it.
  const int offsets[][2] = {{0, 0}, {-13, 2}, {5, -3}, {9, 1}, {30, 0}, {-40, 0}, {3, 25}, {-7, -14}};
  for (const int grTemplate : {0, 1}) {
    for (const bool tpgron : {false, true}) {
      for (const auto& offset : offsets) {
        const Config c{"", grTemplate, tpgron, offset[0], offset[1], {-1, -1}, {-1, -1}};
        SCOPED_TRACE(testing::Message() << "template " << grTemplate << " tpgron " << tpgron << " dx " << c.dx
                                        << " dy " << c.dy);
        MQEncoder encoder;
        Encoded{image, reference, c}.Encode(encoder);
        const Bytes coded = encoder.Finish();
        MemoryStream memory(coded);
        TkwIOStream io(memory, 0, static_cast<std::int64_t>(coded.size()));
        TkwArithmeticDecoder decoder(io);
        TkwGenericRefinementRegion region(&io);
        region.SetParameters(nullptr, &decoder, c.atX, c.atY, c.tpgron, c.dy, c.dx, &referenceBitmap, 15, 37,
                             c.grTemplate);
        region.GetRegionBitmap();
        const std::unique_ptr<TkwImageBitmap> bitmap = region.ResetBitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(FromBitmap(*bitmap), image);
      }
    }
  }
}

TEST(TkwGenericRefinementRegionTest, SymbolsShareTheDecoderAndContexts) {
  // A dictionary's use: two bitmaps refined one after the other from one data stream.
  const Config c{"template 0", 0, true, 0, 0, {-1, -1}, {-1, -1}};
  const Image reference1 = Shapes(12, 9, 3, false);
  const Image image1 = Shapes(12, 9, 4, true);
  const Image reference2 = Shapes(20, 6, 5, false);
  const Image image2 = Shapes(20, 6, 6, true);
  MQEncoder encoder;
  // Both bitmaps enter one encoder before Finish, so the adapted contexts run on from the first to
  // the second, whereas the typical prediction state begins again at 0.
  Encoded{image1, reference1, c}.Encode(encoder);
  Encoded{image2, reference2, c}.Encode(encoder);
  const Bytes coded = encoder.Finish();
  MemoryStream memory(coded);
  TkwIOStream io(memory, 0, static_cast<std::int64_t>(coded.size()));
  TkwArithmeticDecoder decoder(io);
  // The contexts live outside the region and serve both decodes. Fresh ones for the second bitmap
  // would lack what the first taught them and leave the encoder's path.
  TkwCX cx(TkwGenericRefinementRegion::kContexts, 0);
  TkwGenericRefinementRegion region;
  const TkwImageBitmap ref1 = ToBitmap(reference1);
  const TkwImageBitmap ref2 = ToBitmap(reference2);
  region.SetParameters(&cx, &decoder, c.atX, c.atY, true, 0, 0, &ref1, 9, 12, 0);
  region.GetRegionBitmap();
  const auto first = region.ResetBitmap();
  region.SetParameters(&cx, &decoder, c.atX, c.atY, true, 0, 0, &ref2, 6, 20, 0);
  const TkwImageBitmap* second = region.GetRegionBitmap();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FromBitmap(*first), image1);
  EXPECT_EQ(FromBitmap(*second), image2);
}

Bytes RegionInfo(std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y, std::uint8_t op) {
  Bytes out;
  PutBE(out, width, 4);
  PutBE(out, height, 4);
  PutBE(out, x, 4);
  PutBE(out, y, 4);
  out.push_back(op);
  return out;
}

TEST(TkwGenericRefinementRegionTest, ReadsTheSegmentHeader) {
  struct TCase {
    std::uint8_t flags;
    int grTemplate;
    bool tpgron;
    // 17 bytes of region information and one of flags make 18; the two AT pairs of template 0 make
    // it 22.
    std::int64_t dataOffset;
  };
  // Template 1 has no AT pixels in the data; the top six bits are not read.
  const TCase cases[] = {{0x00, 0, false, 22}, {0x02, 0, true, 22}, {0x01, 1, false, 18}, {0xFF, 1, true, 18}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.flags);
    // After the flags come signed x, y pairs: 0xFE, 0x01 is (-2, 1) and 0x02, 0xFD is (2, -3).
    // With template 1 the same bytes already count as coded data.
    Bytes data = Concat({RegionInfo(9, 4, 0, 0, 0), {t.flags, 0xFE, 0x01, 0x02, 0xFD, 0x55}});
    MemoryStream memory(data);
    TkwIOStream io(memory, 0, static_cast<std::int64_t>(data.size()));
    TkwSegmentHeader header;
    TkwGenericRefinementRegion region;
    region.Init(header, io);
    EXPECT_EQ(region.GetTemplate(), t.grTemplate);
    EXPECT_EQ(region.IsTPGROn(), t.tpgron);
    EXPECT_EQ(region.GetDataOffset(), t.dataOffset);
    if (t.grTemplate == 0) {
      EXPECT_EQ(region.GetGrAtX(), (std::vector<std::int8_t>{-2, 2}));
      EXPECT_EQ(region.GetGrAtY(), (std::vector<std::int8_t>{1, -3}));
    }
    // A segment that refers to no region and is not on a page has nothing to refine.
    EXPECT_THROW(region.GetRegionBitmap(), TkwJBIG2Exception);
  }
}

// The page of a stream, 1 = black.
Image DecodePage(const Bytes& stream, int width, int height) {
  TkwJBIG2Stream filter(test::MakeSource(stream), nullptr, true, true);
  const Bytes bytes = test::Drain(filter);
  const int stride = (width + 7) / 8;
  Image image(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  // Output of the wrong size yields an empty image, which fails the caller's comparison instead of
  // being read past its end.
  if (bytes.size() != static_cast<std::size_t>(stride * height)) return {};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          1 - ((bytes[static_cast<std::size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1);
    }
  }
  return image;
}

TEST(TkwGenericRefinementRegionTest, SegmentsRefineTheirReferenceAndArePlacedOnThePage) {
  const Config c{"template 0", 0, true, 0, 0, {-1, -1}, {-1, -1}};
  const Image white(7, std::vector<int>(10, 0));
  const Image black(7, std::vector<int>(10, 1));
  const Image first = Shapes(10, 7, 11, true);
  const Image second = Shapes(10, 7, 12, true);
  // Flags 0x02 select template 0 with typical prediction, and the four 0xFF bytes put both AT
  // pixels at (-1, -1). They have to agree with c, or encoder and decoder form different contexts.
  const auto segmentData = [&](const Image& image, const Image& reference, std::uint8_t op) {
    MQEncoder encoder;
    Encoded{image, reference, c}.Encode(encoder);
    return Concat({RegionInfo(10, 7, 3, 2, op), {0x02, 0xFF, 0xFF, 0xFF, 0xFF}, encoder.Finish()});
  };
  const auto placed = [](const Image& image, int background, bool xorWithBackground) {
    Image page(12, std::vector<int>(16, background));
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 10; ++x) {
        const int v = image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        page[static_cast<std::size_t>(y + 2)][static_cast<std::size_t>(x + 3)] = xorWithBackground ? v ^ background : v;
      }
    }
    return page;
  };
  // Referring to no region: the black page under the region is the reference, XOR its operator.
  const Bytes onPage = Concat({Segment(0, 48, 1, PageInfo(16, 12, 0x44)), Segment(1, 42, 1, segmentData(first, black, 2))});
  // The encoder's reference is a 10 x 7 black image, so the decoder must use just the page area
  // under the region. XOR on black inverts: a decoded 1 turns the page pixel to 0, as v ^ 1 does
  // in placed.
  EXPECT_EQ(DecodePage(onPage, 16, 12), placed(first, 1, true));
  // A chain: an intermediate generic region (MMR without codes: white), an intermediate refinement of it,
  // and an immediate refinement of that one.
  Bytes generic = RegionInfo(10, 7, 0, 0, 0);
  generic.push_back(0x01);
  // The last argument of Segment lists the segments referred to. Operator 0 is OR, so if an
  // intermediate result were drawn on the page too, its black pixels would remain and spoil the
  // comparison.
  const Bytes chained = Concat({Segment(0, 48, 1, PageInfo(16, 12, 0x00)), Segment(1, 36, 1, generic),
                                Segment(2, 40, 1, segmentData(first, white, 0), {1}),
                                Segment(3, 42, 1, segmentData(second, first, 0), {2})});
  EXPECT_EQ(DecodePage(chained, 16, 12), placed(second, 0, false));
}

}  // namespace
}  // namespace kw
