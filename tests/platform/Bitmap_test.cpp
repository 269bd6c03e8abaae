#include "Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "GraphicsExceptions.h"

namespace kw {
namespace {

constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);
constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);

TEST(BitmapTest, StrideAndPixelAccessPerFormat) {
  struct TCase { PixelFormat format; int stride; };
  const TCase cases[] = {{PixelFormat::Indexed1, 4}, {PixelFormat::Indexed4, 4}, {PixelFormat::Indexed8, 8},
                         {PixelFormat::Rgb24, 16}, {PixelFormat::Argb32, 20}, {PixelFormat::PArgb32, 20}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.format));
    Bitmap b(5, 3, c.format);
    EXPECT_EQ(b.GetStride(), c.stride);
    if (IsIndexed(c.format)) {
      b.SetPalette({kRed, kGreen});
      b.SetPixelIndex(4, 2, 1);
      b.SetPixelIndex(3, 2, 0);
      EXPECT_EQ(b.GetPixelIndex(4, 2), 1);
      EXPECT_EQ(b.GetPixel(4, 2), kGreen);
      EXPECT_EQ(b.GetPixel(3, 2), kRed);
      EXPECT_THROW(b.SetPixel(0, 0, kRed), EPixelFormatError);
    } else {
      b.SetPixel(4, 2, kBlue);
      EXPECT_EQ(b.GetPixel(4, 2), kBlue);
      EXPECT_EQ(b.GetPixel(3, 2) & 0xFFFFFF, 0u);
    }
  }
}

TEST(BitmapTest, IndexedBitsPackMostSignificantFirst) {
  Bitmap one(9, 1, PixelFormat::Indexed1);
  one.SetPixelIndex(0, 0, 1);
  one.SetPixelIndex(8, 0, 1);
  EXPECT_EQ(one.ScanLine(0)[0], 0x80);
  EXPECT_EQ(one.ScanLine(0)[1], 0x80);
  Bitmap four(3, 1, PixelFormat::Indexed4);
  four.SetPixelIndex(0, 0, 0xA);
  four.SetPixelIndex(1, 0, 0x5);
  EXPECT_EQ(four.ScanLine(0)[0], 0xA5);
  // An index past the palette reads as opaque black rather than out of bounds.
  EXPECT_EQ(four.GetPixel(0, 0), MakeArgb(255, 0, 0, 0));
}

TEST(BitmapTest, PremultipliedConversionRoundTrips) {
  Bitmap b(2, 1, PixelFormat::Argb32);
  b.SetPixel(0, 0, MakeArgb(128, 255, 100, 0));
  b.SetPixel(1, 0, MakeArgb(0, 255, 255, 255));
  const Bitmap p = b.ConvertTo(PixelFormat::PArgb32);
  std::uint32_t raw;
  std::memcpy(&raw, p.ScanLine(0).data(), 4);
  EXPECT_EQ(raw, MakeArgb(128, 128, 50, 0));
  EXPECT_EQ(p.GetPixel(0, 0), MakeArgb(128, 255, 100, 0));
  EXPECT_EQ(p.GetPixel(1, 0), 0u);
  const Bitmap rgb = b.ConvertTo(PixelFormat::Rgb24);
  EXPECT_EQ(rgb.ScanLine(0)[2], 255);
  EXPECT_EQ(rgb.GetPixel(0, 0), MakeArgb(255, 255, 100, 0));
  EXPECT_THROW((void)b.ConvertTo(PixelFormat::Indexed8), EPixelFormatError);
  // A temporary converts in place to the same pixels.
  Bitmap moved = Bitmap(b).ConvertTo(PixelFormat::PArgb32);
  EXPECT_EQ(moved.GetFormat(), PixelFormat::PArgb32);
  EXPECT_EQ(std::memcmp(moved.GetBits(), p.GetBits(), 8), 0);
  EXPECT_EQ(Bitmap(rgb).ConvertTo(PixelFormat::PArgb32).GetPixel(0, 0), MakeArgb(255, 255, 100, 0));
}

TEST(BitmapTest, UnfilledBitmapsClearOnlyTheirRowPadding) {
  for (const PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Indexed8, PixelFormat::Indexed1}) {
    // One pixel a row leaves padding in each of these formats.
    const Bitmap b = Bitmap::Unfilled(1, 3, format);
    EXPECT_EQ(b.GetStride(), 4);
    const int used = format == PixelFormat::Rgb24 ? 3 : 1;
    for (int y = 0; y < 3; ++y)
      for (int i = used; i < 4; ++i) EXPECT_EQ(b.ScanLine(y)[std::size_t(i)], 0) << int(format) << " row " << y;
  }
  const Bitmap wide = Bitmap::Unfilled(3, 2, PixelFormat::PArgb32);
  EXPECT_EQ(wide.GetStride(), 12);
  EXPECT_EQ(wide.GetFormat(), PixelFormat::PArgb32);
  EXPECT_THROW((void)Bitmap::Unfilled(0, 2, PixelFormat::Argb32), EImageTooLarge);
}

// 3x2 source:  R G B
//              W R G
TEST(BitmapTest, RotateFlip) {
  Bitmap src(3, 2, PixelFormat::Rgb24);
  const Argb px[2][3] = {{kRed, kGreen, kBlue}, {kWhite, kRed, kGreen}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, px[y][x]);
  struct TCase { RotateFlipType type; int w; Argb topLeft, topRight; };
  const TCase cases[] = {
      {RotateFlipType::RotateNoneFlipNone, 3, kRed, kBlue},  {RotateFlipType::Rotate90FlipNone, 2, kWhite, kRed},
      {RotateFlipType::Rotate180FlipNone, 3, kGreen, kWhite}, {RotateFlipType::Rotate270FlipNone, 2, kBlue, kGreen},
      {RotateFlipType::RotateNoneFlipX, 3, kBlue, kRed},      {RotateFlipType::Rotate90FlipX, 2, kRed, kWhite},
      {RotateFlipType::RotateNoneFlipY, 3, kWhite, kGreen},   {RotateFlipType::Rotate270FlipX, 2, kGreen, kBlue},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.type));
    Bitmap b = src;
    b.RotateFlip(c.type);
    ASSERT_EQ(b.GetWidth(), c.w);
    EXPECT_EQ(b.GetPixel(0, 0), c.topLeft);
    EXPECT_EQ(b.GetPixel(c.w - 1, 0), c.topRight);
  }
}

TEST(BitmapTest, StretchKeepsPaletteAndSamplesCentres) {
  Bitmap b(2, 1, PixelFormat::Indexed1);
  b.SetPalette({kRed, kBlue});
  b.SetPixelIndex(1, 0, 1);
  const Bitmap wide = b.Stretch(5, 2);
  EXPECT_EQ(wide.GetFormat(), PixelFormat::Indexed1);
  EXPECT_EQ(wide.GetPixel(1, 1), kRed);
  EXPECT_EQ(wide.GetPixel(3, 0), kBlue);
  const Bitmap narrow = wide.Stretch(1, 1);
  EXPECT_EQ(narrow.GetPixel(0, 0), kBlue);  // centre of five is the third, which is blue
}

TEST(BitmapTest, SizeIsBoundedBeforeAllocating) {
  EXPECT_THROW(Bitmap(0, 10, PixelFormat::Rgb24), EImageTooLarge);
  EXPECT_THROW(Bitmap(-1, 10, PixelFormat::Rgb24), EImageTooLarge);
  EXPECT_THROW(Bitmap(1 << 15, (1 << 13) + 1, PixelFormat::Indexed1), EImageTooLarge);
  EXPECT_THROW(Bitmap::CheckSize(std::int64_t(1) << 40, 1), EImageTooLarge);
  EXPECT_NO_THROW(Bitmap::CheckSize(1 << 14, 1 << 14));
}

}  // namespace
}  // namespace kw
