#include "RasterOps.h"

#include <gtest/gtest.h>

#include "GraphicsExceptions.h"

namespace kw {
namespace {

constexpr Argb kDest = MakeArgb(255, 0xF0, 0x0F, 0x33);
constexpr Argb kSrc = MakeArgb(255, 0xCC, 0xAA, 0x55);
constexpr Argb kPat = MakeArgb(255, 0x12, 0x34, 0x56);

Argb Rgb(std::uint32_t v) { return 0xFF000000u | (v & 0xFFFFFF); }

TEST(RasterOpsTest, NamedOperations) {
  const std::uint32_t d = kDest, s = kSrc, p = kPat;
  struct TCase { const char* name; std::uint32_t rop; std::uint32_t expected; };
  const TCase cases[] = {
      {"SRCCOPY", RasterOp::SrcCopy, s},           {"SRCPAINT", RasterOp::SrcPaint, s | d},
      {"SRCAND", RasterOp::SrcAnd, s & d},         {"SRCINVERT", RasterOp::SrcInvert, s ^ d},
      {"SRCERASE", RasterOp::SrcErase, s & ~d},    {"NOTSRCCOPY", RasterOp::NotSrcCopy, ~s},
      {"MERGECOPY", RasterOp::MergeCopy, s & p},   {"MERGEPAINT", RasterOp::MergePaint, ~s | d},
      {"PATCOPY", RasterOp::PatCopy, p},           {"PATINVERT", RasterOp::PatInvert, p ^ d},
      {"PATPAINT", RasterOp::PatPaint, p | ~s | d}, {"DSTINVERT", RasterOp::DstInvert, ~d},
      {"BLACKNESS", RasterOp::Blackness, 0},        {"WHITENESS", RasterOp::Whiteness, 0xFFFFFF},
      {"DPSoo (0xFE)", 0x00FE0000, d | p | s},     {"PSDPxax (0xB8)", 0x00B8074A, ((d ^ p) & s) ^ p},
  };
  for (const PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Argb32, PixelFormat::PArgb32})
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " format " << int(format));
      Bitmap dest(2, 1, format);
      dest.SetPixel(0, 0, kDest);
      dest.SetPixel(1, 0, kDest);
      Bitmap src(1, 1, PixelFormat::Rgb24);
      src.SetPixel(0, 0, kSrc);
      const Brush brush(kPat);
      ASSERT_TRUE(BitBlt(dest, 1, 0, 1, 1, &src, 0, 0, c.rop, &brush));
      EXPECT_EQ(dest.GetPixel(1, 0), Rgb(c.expected));
      EXPECT_EQ(dest.GetPixel(0, 0), kDest);
    }
}

TEST(RasterOpsTest, ClipsToBothBitmaps) {
  Bitmap dest(4, 4, PixelFormat::Argb32);
  Bitmap src(2, 2, PixelFormat::Indexed1);
  src.SetPalette({MakeArgb(255, 0, 0, 0), MakeArgb(255, 255, 255, 255)});
  src.SetPixelIndex(1, 1, 1);
  // Destination starts off the left edge; source is smaller than the area.
  ASSERT_TRUE(BitBlt(dest, -1, -1, 10, 10, &src, 0, 0, RasterOp::SrcCopy));
  EXPECT_EQ(dest.GetPixel(0, 0), MakeArgb(255, 255, 255, 255));
  EXPECT_EQ(dest.GetPixel(1, 1), 0u);  // outside the source: untouched
  ASSERT_TRUE(BitBlt(dest, INT32_MAX - 1, INT32_MIN, INT32_MAX, INT32_MAX, &src, INT32_MIN, 0, RasterOp::SrcCopy));
}

TEST(RasterOpsTest, HatchAndBitmapPatternsAlignToOrigin) {
  Bitmap dest(16, 8, PixelFormat::Rgb24);
  const Brush hatch = Brush::Hatch(HatchStyle::Vertical, MakeArgb(255, 255, 0, 0), MakeArgb(255, 0, 0, 255));
  ASSERT_TRUE(BitBlt(dest, 0, 0, 16, 8, nullptr, 0, 0, RasterOp::PatCopy, &hatch, {2, 0}));
  EXPECT_EQ(dest.GetPixel(1, 3), MakeArgb(255, 255, 0, 0));  // column (1 - 2) mod 8 == 7
  EXPECT_EQ(dest.GetPixel(9, 3), MakeArgb(255, 255, 0, 0));
  EXPECT_EQ(dest.GetPixel(2, 3), MakeArgb(255, 0, 0, 255));

  Bitmap tile(2, 1, PixelFormat::Rgb24);
  tile.SetPixel(0, 0, MakeArgb(255, 1, 2, 3));
  tile.SetPixel(1, 0, MakeArgb(255, 4, 5, 6));
  const Brush pattern = Brush::Pattern(tile);
  ASSERT_TRUE(BitBlt(dest, 0, 0, 4, 1, nullptr, 0, 0, RasterOp::PatCopy, &pattern, {1, 0}));
  EXPECT_EQ(dest.GetPixel(0, 0), MakeArgb(255, 4, 5, 6));
  EXPECT_EQ(dest.GetPixel(1, 0), MakeArgb(255, 1, 2, 3));
}

TEST(RasterOpsTest, MissingOperandsAndIndexedTargets) {
  Bitmap dest(2, 2, PixelFormat::Rgb24);
  EXPECT_FALSE(BitBlt(dest, 0, 0, 2, 2, nullptr, 0, 0, RasterOp::SrcCopy));
  EXPECT_FALSE(BitBlt(dest, 0, 0, 2, 2, &dest, 0, 0, RasterOp::MergeCopy));  // needs a pattern
  EXPECT_TRUE(BitBlt(dest, 0, 0, 2, 2, nullptr, 0, 0, RasterOp::DstInvert));
  EXPECT_EQ(dest.GetPixel(1, 1), MakeArgb(255, 255, 255, 255));
  Bitmap indexed(2, 2, PixelFormat::Indexed8);
  EXPECT_THROW(BitBlt(indexed, 0, 0, 1, 1, nullptr, 0, 0, RasterOp::Blackness), EPixelFormatError);
  EXPECT_TRUE(RasterOpUsesSource(RasterOp::SrcAnd));
  EXPECT_FALSE(RasterOpUsesSource(RasterOp::PatInvert));
  EXPECT_TRUE(RasterOpUsesPattern(RasterOp::PatInvert));
  EXPECT_FALSE(RasterOpUsesPattern(RasterOp::SrcInvert));
}

}  // namespace
}  // namespace kw
