#include "BmpCodec.h"

#include <gtest/gtest.h>

#include "GraphicsExceptions.h"
#include "IconCodec.h"
#include "ImageTestUtil.h"

namespace kw {
namespace {

using test::Bytes;
using test::ExpectColor;

constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);

// A 40-byte info header.
Bytes InfoHeader(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression, std::uint32_t colors = 0) {
  Bytes b;
  b.U32(40).U32(std::uint32_t(w)).U32(std::uint32_t(h)).U16(1).U16(unsigned(bpp)).U32(compression).U32(0);
  b.U32(3780).U32(3780).U32(colors).U32(0);
  return b;
}

Bytes& Append(Bytes& b, std::initializer_list<std::uint8_t> raw) { return b.Raw(raw); }

TEST(BmpCodecTest, TopDownAndBottomUp) {
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown);
    Bytes b = InfoHeader(1, topDown ? -2 : 2, 24, 0);
    // Stored rows: red first, then blue (each padded to four bytes).
    Append(b, {0, 0, 255, 0, 255, 0, 0, 0});
    const Bitmap bmp = DecodeDib(b);
    ExpectColor(bmp.GetPixel(0, 0), topDown ? kRed : kBlue);
    ExpectColor(bmp.GetPixel(0, 1), topDown ? kBlue : kRed);
    EXPECT_NEAR(bmp.GetDpiX(), 96, 0.1);  // 3780 px/m
  }
}

TEST(BmpCodecTest, CoreHeaderWithThreeBytePalette) {
  Bytes b;
  b.U32(12).U16(2).U16(1).U16(1).U16(1);
  Append(b, {0, 0, 255, 255, 0, 0});  // red, blue
  Append(b, {0x40, 0, 0, 0});          // pixel 0 = index 0, pixel 1 = index 1
  const Bitmap bmp = DecodeDib(b);
  ExpectColor(bmp.GetPixel(0, 0), kRed);
  ExpectColor(bmp.GetPixel(1, 0), kBlue);
}

TEST(BmpCodecTest, Bitfields) {
  struct TCase { int bpp; std::vector<std::uint32_t> masks; std::vector<std::uint8_t> pixel; Argb expected; bool alpha; };
  const TCase cases[] = {
      // 16-bit 5-6-5: pure green.
      {16, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0, 0}, MakeArgb(255, 0, 255, 0), false},
      // 16-bit default 5-5-5 without bit fields: pure red.
      {16, {}, {0x00, 0x7C, 0, 0}, kRed, false},
      // 32-bit with alpha in the top byte.
      {32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x30, 0x20, 0x10, 0x80}, MakeArgb(0x80, 0x10, 0x20, 0x30), true},
      // 32-bit with the channels in unusual places.
      {32, {0xFF, 0xFF00, 0xFF0000}, {0x11, 0x22, 0x33, 0x44}, MakeArgb(255, 0x11, 0x22, 0x33), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bpp);
    const bool fields = !c.masks.empty();
    const std::uint32_t compression = c.masks.size() == 4 ? 6 : fields ? 3 : 0;
    Bytes b = InfoHeader(1, 1, c.bpp, compression);
    for (std::uint32_t m : c.masks) b.U32(m);
    for (std::uint8_t v : c.pixel) b.U8(v);
    const Bitmap bmp = DecodeDib(b);
    EXPECT_EQ(bmp.GetFormat(), c.alpha ? PixelFormat::Argb32 : PixelFormat::Rgb24);
    ExpectColor(bmp.GetPixel(0, 0), c.expected);
  }
}

TEST(BmpCodecTest, AlphaMaskWithNoAlphaWrittenIsOpaque) {
  Bytes b = InfoHeader(1, 1, 32, 6);
  b.U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000);
  Append(b, {1, 2, 3, 0});
  ExpectColor(DecodeDib(b).GetPixel(0, 0), MakeArgb(255, 3, 2, 1));
}

TEST(BmpCodecTest, Rle4AndRle8Escapes) {
  // 4x3, bottom-up. Stored row 0 (bottom): a run of 4 alternating 1,2, end of line; row 1: 3 absolute
  // pixels, end of line; row 2: delta 2 across, one pixel, end of bitmap.
  Bytes rle4 = InfoHeader(4, 3, 4, 2, 4);
  rle4.U32(0).U32(0x00FF0000).U32(0x000000FF).U32(0x0000FF00);  // black, red, blue, green
  Append(rle4, {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 0, 0, 2, 2, 0, 1, 0x30, 0, 1});
  const Bitmap b4 = DecodeDib(rle4);
  EXPECT_EQ(b4.GetFormat(), PixelFormat::Indexed4);
  EXPECT_EQ(b4.GetPixelIndex(0, 2), 1);
  EXPECT_EQ(b4.GetPixelIndex(1, 2), 2);
  EXPECT_EQ(b4.GetPixelIndex(3, 2), 2);
  EXPECT_EQ(b4.GetPixelIndex(0, 1), 3);
  EXPECT_EQ(b4.GetPixelIndex(1, 1), 1);
  EXPECT_EQ(b4.GetPixelIndex(2, 1), 2);
  EXPECT_EQ(b4.GetPixelIndex(2, 0), 3);
  EXPECT_EQ(b4.GetPixelIndex(0, 0), 0);  // never set

  Bytes rle8 = InfoHeader(3, 1, 8, 1, 2);
  rle8.U32(0).U32(0x00FF0000);
  // A run longer than the row is cut at the edge rather than written past it.
  Append(rle8, {200, 1, 0, 1});
  const Bitmap b8 = DecodeDib(rle8);
  ExpectColor(b8.GetPixel(2, 0), kRed);
}

TEST(BmpCodecTest, FileHeaderOffset) {
  Bytes b;
  b.Raw({'B', 'M'}).U32(0).U32(0).U32(14 + 40 + 8 + 4);  // 4 gap bytes after the palette
  Bytes h = InfoHeader(1, 1, 1, 0, 2);
  b.Data().insert(b.Data().end(), h.Data().begin(), h.Data().end());
  b.U32(0).U32(0x0000FF).U32(0xDEADBEEF).Raw({0x80, 0, 0, 0});
  ExpectColor(DecodeBmp(b).GetPixel(0, 0), kBlue);
}

TEST(BmpCodecTest, MalformedHeadersRaise) {
  struct TCase { const char* name; std::vector<std::uint8_t> data; bool tooLarge; };
  std::vector<TCase> cases;
  cases.push_back({"huge", InfoHeader(100000, 100000, 24, 0), true});
  cases.push_back({"zero width", InfoHeader(0, 1, 24, 0), true});
  cases.push_back({"min int height", InfoHeader(1, INT32_MIN, 24, 0), true});
  cases.push_back({"header size past end", Bytes().U32(4000).U32(1).U32(1), false});
  cases.push_back({"2 bpp", InfoHeader(1, 1, 2, 0), false});
  cases.push_back({"rle8 at 4 bpp", InfoHeader(1, 1, 4, 1), false});
  cases.push_back({"bitfields at 24 bpp", InfoHeader(1, 1, 24, 3), false});
  cases.push_back({"missing pixels", InfoHeader(4, 4, 24, 0), false});
  cases.push_back({"palette count past end", InfoHeader(1, 1, 8, 0, 0xFFFFFFFF), false});
  Bytes rleNoEnd = InfoHeader(2, 2, 8, 1, 1);
  rleNoEnd.U32(0).Raw({2, 0});
  cases.push_back({"rle without end", rleNoEnd, false});
  Bytes rleTopDown = InfoHeader(2, -2, 8, 1, 1);
  rleTopDown.U32(0).Raw({0, 1});
  cases.push_back({"rle top-down", rleTopDown, false});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tooLarge)
      EXPECT_THROW((void)DecodeDib(c.data), EImageTooLarge);
    else
      EXPECT_THROW((void)DecodeDib(c.data), EImageError);
  }
}

TEST(BmpCodecTest, IconDibAppliesAndMask) {
  // 2x1 icon, 4-bit: colours red, blue; AND mask hides the second pixel.
  Bytes b = InfoHeader(2, 2, 4, 0, 2);
  b.U32(0x00FF0000).U32(0x000000FF);
  Append(b, {0x01, 0, 0, 0});        // XOR image
  Append(b, {0x40, 0, 0, 0});        // AND mask: second pixel transparent
  const Bitmap icon = DecodeIconDib(b);
  ExpectColor(icon.GetPixel(0, 0), kRed);
  EXPECT_EQ(AlphaOf(icon.GetPixel(1, 0)), 0);

  // 32-bit icons use their alpha channel; a missing mask is then tolerated.
  Bytes a = InfoHeader(1, 2, 32, 0);
  Append(a, {0, 0, 255, 0x40});
  ExpectColor(DecodeIconDib(a).GetPixel(0, 0), MakeArgb(0x40, 255, 0, 0));

  // Without alpha the mask is required.
  Bytes noMask = InfoHeader(1, 2, 24, 0);
  Append(noMask, {0, 0, 0, 0});
  EXPECT_THROW((void)DecodeIconDib(noMask), EInvalidImage);
}

TEST(BmpCodecTest, IconDirectoryBounds) {
  Bytes dir;
  dir.U16(0).U16(1).U16(1);
  dir.U8(1).U8(1).U8(0).U8(0).U16(1).U16(32).U32(1000).U32(22);  // payload past the end
  EXPECT_THROW((void)ReadIconDirectory(dir), EInvalidImage);
  Bytes many;
  many.U16(0).U16(1).U16(5000);
  EXPECT_THROW((void)ReadIconDirectory(many), EInvalidImage);
  Bytes type;
  type.U16(0).U16(3).U16(0);
  EXPECT_THROW((void)ReadIconDirectory(type), EInvalidImage);
  EXPECT_FALSE(IsCursor(type.Data()));
}

}  // namespace
}  // namespace kw
