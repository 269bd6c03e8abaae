#include "ImageCodecs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "BmpCodec.h"
#include "GifCodec.h"
#include "GraphicsExceptions.h"
#include "IconCodec.h"
#include "ImageTestUtil.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "TiffCodec.h"

namespace kw {
namespace {

using test::ExpectColor;
using test::ExpectQuad;
using test::ExpectSamePixels;
using test::Fixture;

constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);
constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);

TEST(ImageCodecsTest, LosslessFixturesDecodeExactly) {
  const char* names[] = {"quad16_rgb.png", "quad16_pal.png", "quad16_24bpp.bmp", "quad16_565.bmp",
                         "quad16_interlaced.gif", "quad16_None.tif", "quad16_LZW.tif", "quad16_Zip.tif",
                         "quad16_RLE.tif"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ExpectQuad(DecodeImage(Fixture(name)));
  }
}

TEST(ImageCodecsTest, LossyFixturesDecodeClosely) {
  const char* names[] = {"quad16.jpg", "quad16_progressive.jpg", "quad16_JPEG.tif", "quad16_cmyk.jpg"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ExpectQuad(DecodeImage(Fixture(name)), 12);
  }
}

TEST(ImageCodecsTest, JpegDecodedIntoThirtyTwoBitsHasTheSamePixelsOpaque) {
  for (const char* name : {"quad16.jpg", "quad16_progressive.jpg", "quad16_cmyk.jpg", "quad16_gray.jpg"}) {
    SCOPED_TRACE(name);
    const auto data = Fixture(name);
    int width = 0;
    int height = 0;
    const Bitmap rgb = DecodeJpegScaled(data, 8, 8, width, height);
    for (const PixelFormat format : {PixelFormat::Argb32, PixelFormat::PArgb32}) {
      const Bitmap wide = DecodeJpegScaled(data, 8, 8, width, height, format);
      EXPECT_EQ(wide.GetFormat(), format);
      ASSERT_EQ(wide.GetWidth(), rgb.GetWidth());
      ASSERT_EQ(wide.GetHeight(), rgb.GetHeight());
      for (int y = 0; y < rgb.GetHeight(); ++y)
        for (int x = 0; x < rgb.GetWidth(); ++x) ASSERT_EQ(wide.GetPixel(x, y), rgb.GetPixel(x, y)) << x << "," << y;
    }
  }
  int width = 0;
  int height = 0;
  EXPECT_THROW((void)DecodeJpegScaled(Fixture("quad16.jpg"), 0, 0, width, height, PixelFormat::Indexed8),
               EPixelFormatError);
}

// Fitted decoding gives the pixels of a scaled decoding stretched to the size asked for, where it came out
// larger either way, and the scaled decoding as it is otherwise; CMYK, gray and progressive data too.
TEST(ImageCodecsTest, JpegDecodedFittedIsTheScaledDecodingStretched) {
  struct TFit {
    int Width;
    int Height;
  };
  const TFit fits[] = {{5, 3}, {16, 7}, {3, 16}, {9, 9}, {16, 16}, {20, 20}, {20, 5}, {1, 1}};
  for (const char* name : {"quad16.jpg", "quad16_progressive.jpg", "quad16_cmyk.jpg", "quad16_gray.jpg"}) {
    const auto data = Fixture(name);
    for (const TFit fit : fits) {
      for (const PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Argb32, PixelFormat::PArgb32}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(fit.Width) + "x" + std::to_string(fit.Height) + " " +
                     std::to_string(static_cast<int>(format)));
        int width = 0;
        int height = 0;
        Bitmap expected = DecodeJpegScaled(data, fit.Width, fit.Height, width, height, format);
        if (expected.GetWidth() > fit.Width || expected.GetHeight() > fit.Height)
          expected = expected.Stretch(fit.Width, fit.Height);
        width = height = 0;
        const Bitmap fitted = DecodeJpegFitted(data, fit.Width, fit.Height, width, height, format);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 16);
        EXPECT_EQ(fitted.GetFormat(), format);
        ASSERT_EQ(fitted.GetWidth(), expected.GetWidth());
        ASSERT_EQ(fitted.GetHeight(), expected.GetHeight());
        EXPECT_EQ(fitted.GetStride(), expected.GetStride());
        EXPECT_TRUE(std::equal(fitted.GetBits(), fitted.GetBits() + fitted.GetStride() * fitted.GetHeight(),
                               expected.GetBits()));
      }
    }
  }
  int width = 0;
  int height = 0;
  EXPECT_THROW((void)DecodeJpegFitted(Fixture("quad16.jpg"), 4, 4, width, height, PixelFormat::Indexed8),
               EPixelFormatError);
  const auto data = Fixture("quad16.jpg");
  EXPECT_THROW((void)DecodeJpegFitted(std::span(data).first(data.size() / 2), 4, 4, width, height), EInvalidImage);
}

TEST(ImageCodecsTest, GrayFixtures) {
  // Gray JPEG and 16-bit gray PNG give equal red, green and blue; the red quadrant is darker than white.
  for (const char* name : {"quad16_gray.jpg", "quad16_gray16.png"}) {
    SCOPED_TRACE(name);
    const Bitmap b = DecodeImage(Fixture(name));
    const Argb red = b.GetPixel(2, 2);
    EXPECT_EQ(RedOf(red), GreenOf(red));
    EXPECT_EQ(GreenOf(red), BlueOf(red));
    EXPECT_LT(RedOf(red), 128);
    EXPECT_GT(RedOf(b.GetPixel(13, 13)), 245);
  }
}

TEST(ImageCodecsTest, IndexedBmpsMatchTheirTwins) {
  const Bitmap grad = DecodeImage(Fixture("grad16.png"));
  for (const char* name : {"grad16_8bpp.bmp", "grad16_rle8.bmp"}) {
    SCOPED_TRACE(name);
    const Bitmap b = DecodeImage(Fixture(name));
    EXPECT_EQ(b.GetFormat(), PixelFormat::Indexed8);
    ExpectSamePixels(b, grad);
  }
  const Bitmap four = DecodeImage(Fixture("quad16_4bpp.bmp"));
  EXPECT_EQ(four.GetFormat(), PixelFormat::Indexed4);
  ExpectQuad(four);
  const Bitmap one = DecodeImage(Fixture("quad16_1bpp.bmp"));
  EXPECT_EQ(one.GetFormat(), PixelFormat::Indexed1);
  ExpectColor(one.GetPixel(13, 13), MakeArgb(255, 255, 255, 255));
}

TEST(ImageCodecsTest, AlphaFixtures) {
  for (const char* name : {"alpha4.png", "alpha4.tif", "alpha4_32bpp.bmp"}) {
    SCOPED_TRACE(name);
    const Bitmap b = DecodeImage(Fixture(name));
    ASSERT_EQ(b.GetWidth(), 4);
    ExpectColor(b.GetPixel(0, 0), kRed);
    ExpectColor(b.GetPixel(1, 0), MakeArgb(128, 0, 255, 0), 1);
    EXPECT_EQ(AlphaOf(b.GetPixel(2, 0)), 0);
    ExpectColor(b.GetPixel(3, 0), MakeArgb(255, 255, 255, 255));
  }
}

TEST(ImageCodecsTest, JpegResolution) {
  const Bitmap b = DecodeImage(Fixture("quad16_dpi.jpg"));
  EXPECT_EQ(b.GetDpiX(), 300);
  EXPECT_EQ(b.GetDpiY(), 150);
}

TEST(ImageCodecsTest, TiffFramesAndResolution) {
  const auto data = Fixture("frames3.tif");
  TiffDecoder tiff(data);
  ASSERT_EQ(tiff.GetFrameCount(), 3);
  const Bitmap second = tiff.DecodeFrame(1);
  EXPECT_EQ(second.GetWidth(), 8);
  EXPECT_EQ(second.GetHeight(), 4);
  const Bitmap third = tiff.DecodeFrame(2);  // flipped: blue and white on top
  ExpectColor(third.GetPixel(2, 2), MakeArgb(255, 0, 0, 255));
  const Bitmap first = tiff.DecodeFrame(0);  // going back works
  ExpectQuad(first);
  EXPECT_EQ(first.GetDpiX(), 300);
  EXPECT_EQ(first.GetDpiY(), 150);
  EXPECT_THROW((void)tiff.DecodeFrame(3), EImageError);
  EXPECT_THROW((void)tiff.DecodeFrame(-1), EImageError);
  const TiffFrameInfo info = tiff.GetFrameInfo(1);
  EXPECT_EQ(info.Width, 8);
  EXPECT_EQ(info.Height, 4);
  EXPECT_EQ(info.DpiX, 300);
  EXPECT_EQ(info.DpiY, 150);
  EXPECT_THROW((void)tiff.GetFrameInfo(3), EImageError);
}

TEST(ImageCodecsTest, BigEndianGroup4Tiff) {
  const Bitmap b = DecodeImage(Fixture("quad16_g4_be.tif"));
  ExpectColor(b.GetPixel(2, 2), MakeArgb(255, 0, 0, 0));  // red is darker than the threshold
  ExpectColor(b.GetPixel(13, 13), MakeArgb(255, 255, 255, 255));
}

TEST(ImageCodecsTest, GifFrameCountAndTransparency) {
  const GifInfo info = DecodeGif(Fixture("anim2.gif"));
  EXPECT_EQ(info.FrameCount, 2);
  const Bitmap& b = info.FirstFrame;
  ASSERT_EQ(b.GetWidth(), 4);
  ExpectColor(b.GetPixel(0, 0), kRed);
  EXPECT_EQ(AlphaOf(b.GetPixel(1, 1)), 0);
  EXPECT_EQ(DecodeGif(Fixture("quad16_interlaced.gif")).FrameCount, 1);
}

TEST(ImageCodecsTest, IconPicksLargestAndDecodesBoth) {
  const auto data = Fixture("icon2.ico");
  const auto entries = ReadIconDirectory(data);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Width, 256);
  const IconImage best = DecodeIcon(data);
  EXPECT_EQ(best.Image.GetWidth(), 256);  // the PNG payload
  ExpectColor(best.Image.GetPixel(200, 200), MakeArgb(255, 255, 255, 255));
  const IconImage small = DecodeIcon(data, 0);  // the BMP payload
  ExpectQuad(small.Image);
  EXPECT_EQ(small.Hotspot, (TPoint{0, 0}));
  EXPECT_THROW((void)DecodeIcon(data, 2), EImageError);
}

TEST(ImageCodecsTest, SixteenBitPngsWithoutGammaAreSrgb) {
  // ImageMagick's 8-bit decodings of the same files are the reference, within one level.
  const std::pair<const char*, const char*> cases[] = {{"ramp16.png", "ramp16_ref8.png"},
                                                       {"ramp16_alpha.png", "ramp16_alpha_ref8.png"}};
  for (const auto& [name, reference] : cases) {
    SCOPED_TRACE(name);
    const Bitmap b = DecodePng(Fixture(name));
    ExpectSamePixels(b, DecodePng(Fixture(reference)), 1);
  }
  ExpectColor(DecodePng(Fixture("ramp16.png")).GetPixel(0, 0), MakeArgb(255, 255, 165, 0), 1);
  // An icon whose entry is such a PNG decodes the same way.
  const auto png = Fixture("ramp16.png");
  test::Bytes icon;
  icon.U16(0).U16(1).U16(1).U8(4).U8(64).U8(0).U8(0).U16(1).U16(32).U32(std::uint32_t(png.size())).U32(22);
  icon.Data().insert(icon.Data().end(), png.begin(), png.end());
  ExpectSamePixels(DecodeIcon(icon).Image, DecodePng(Fixture("ramp16_ref8.png")).ConvertTo(PixelFormat::Argb32), 1);
}

TEST(ImageCodecsTest, CursorKeepsHotspot) {
  auto data = Fixture("icon2.ico");
  data[2] = 2;  // cursor
  data[6 + 4] = 3, data[6 + 5] = 0, data[6 + 6] = 5, data[6 + 7] = 0;
  EXPECT_EQ(DetectImageFormat(data), ImageFormat::Cur);
  const IconImage cur = DecodeIcon(data, 0);
  EXPECT_EQ(cur.Hotspot, (TPoint{3, 5}));
  ExpectQuad(cur.Image);
}

TEST(ImageCodecsTest, TruncatedAndCorruptInputRaises) {
  const char* names[] = {"quad16_rgb.png", "quad16.jpg", "quad16_progressive.jpg", "anim2.gif",
                         "quad16_LZW.tif", "quad16_24bpp.bmp", "grad16_rle8.bmp", "icon2.ico", "alpha4_32bpp.bmp"};
  for (const char* name : names) {
    const auto data = Fixture(name);
    // Cuts that lose pixel data; a file that only lacks its trailer still decodes.
    for (const std::size_t keep : {std::size_t(0), std::size_t(3), std::size_t(20), data.size() / 2}) {
      SCOPED_TRACE(testing::Message() << name << " cut to " << keep);
      const std::vector<std::uint8_t> cut(data.begin(), data.begin() + std::ptrdiff_t(keep));
      EXPECT_THROW((void)DecodeImage(cut), EImageError);
    }
  }
  std::vector<std::uint8_t> garbage(64, 0x5A);
  EXPECT_THROW((void)DecodeImage(garbage), EUnsupportedImage);
  garbage[0] = 0xFF, garbage[1] = 0xD8, garbage[2] = 0xFF;
  EXPECT_THROW((void)DecodeImage(garbage), EInvalidImage);
}

TEST(ImageCodecsTest, OversizedHeadersRaiseBeforeAllocating) {
  auto jpeg = Fixture("quad16.jpg");
  // The SOF0 marker holds height and width as big-endian 16-bit values; 30000 x 30000 is past the limit.
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1)) {
      for (int k = 5; k <= 8; k += 2) jpeg[i + std::size_t(k)] = 0x75, jpeg[i + std::size_t(k) + 1] = 0x30;
      break;
    }
  EXPECT_THROW((void)DecodeJpeg(jpeg), EImageTooLarge);
  auto gif = Fixture("anim2.gif");
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // logical screen 65535 x 65535
  EXPECT_THROW((void)DecodeGif(gif), EImageTooLarge);
}

// A progressive JPEG whose frame claims 7300 x 7600 pixels over 4 bytes of scan data is refused before the
// decoder sets aside the coefficients of that frame (330 MB); the whole file still decodes.
TEST(ImageCodecsTest, ProgressiveJpegClaimingMoreThanItsDataHoldsIsRefusedCheaply) {
  const auto whole = Fixture("quad16_progressive.jpg");
  ExpectQuad(DecodeJpeg(whole), 12);
  auto jpeg = whole;
  std::size_t sos = 0;
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF) continue;
    if (jpeg[i + 1] == 0xC2) jpeg[i + 5] = 0x1D, jpeg[i + 6] = 0xB0, jpeg[i + 7] = 0x1C, jpeg[i + 8] = 0x84;
    if (jpeg[i + 1] == 0xDA) {
      sos = i;
      break;
    }
  }
  ASSERT_GT(sos, 0u);
  jpeg.resize(sos + 2 + std::size_t(jpeg[sos + 2] << 8 | jpeg[sos + 3]) + 4);
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long before = usage.ru_maxrss;
  EXPECT_THROW((void)DecodeJpeg(jpeg), EInvalidImage);
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss - before, 64 * 1024);
}

// 64 x 128 pixels in bands of 16 rows (one row of MCUs each), red, green and blue in turn, as JPEG.
std::vector<std::uint8_t> BandedJpeg() {
  Bitmap bands(64, 128, PixelFormat::Rgb24);
  const Argb colors[] = {MakeArgb(255, 255, 0, 0), MakeArgb(255, 0, 255, 0), MakeArgb(255, 0, 0, 255)};
  for (int y = 0; y < bands.GetHeight(); ++y)
    for (int x = 0; x < bands.GetWidth(); ++x) bands.SetPixel(x, y, colors[(y / 16) % 3]);
  MemoryStream stream;
  EncodeJpeg(bands, stream, 90);
  const std::span<const std::uint8_t> bytes = stream.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// Where the scan's coded data starts (past the start-of-scan segment).
std::size_t ScanData(const std::vector<std::uint8_t>& jpeg) {
  for (std::size_t i = 0; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + std::size_t(jpeg[i + 2] << 8 | jpeg[i + 3]);
  return 0;
}

// Damaged JPEG data is decoded as far as it goes: the rows of MCUs before the damage as the whole file's,
// the rest of a single scan blank (white), never refused nor padded grey. Headers that do not read are
// refused still.
TEST(ImageCodecsTest, DamagedJpegDecodesAsFarAsItsDataGoes) {
  const std::vector<std::uint8_t> whole = BandedJpeg();
  const std::size_t data = ScanData(whole);
  ASSERT_GT(data, 0u);
  bool damaged = true;
  const Bitmap reference = DecodeDamagedJpeg(whole, damaged);
  EXPECT_FALSE(damaged);
  ExpectSamePixels(reference, DecodeJpeg(whole));

  const std::size_t middle = data + (whole.size() - 2 - data) / 2;
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(middle));
  std::vector<std::uint8_t> marker = whole;
  marker[middle] = 0xFF;
  marker[middle + 1] = 0x12;
  for (const auto& [name, bytes] : {std::pair{"cut", &cut}, std::pair{"marker amid the data", &marker}}) {
    SCOPED_TRACE(name);
    damaged = false;
    const Bitmap b = DecodeDamagedJpeg(*bytes, damaged);
    EXPECT_TRUE(damaged);
    ASSERT_EQ(b.GetWidth(), 64);
    ASSERT_EQ(b.GetHeight(), 128);
    // Each band is the whole file's or blank, the blank ones last.
    int good = 0;
    for (int band = 0; band < 8; ++band) {
      const Argb pixel = b.GetPixel(32, band * 16 + 8);
      if (band == good && std::abs(RedOf(pixel) - RedOf(reference.GetPixel(32, band * 16 + 8))) <= 12 &&
          std::abs(BlueOf(pixel) - BlueOf(reference.GetPixel(32, band * 16 + 8))) <= 12 && pixel != kWhite)
        ++good;
      else
        EXPECT_EQ(pixel, kWhite) << band;
    }
    EXPECT_GE(good, 2);
    EXPECT_LE(good, 6);
    EXPECT_EQ(b.GetPixel(63, 127), kWhite);
  }
  EXPECT_THROW((void)DecodeJpeg(cut), EInvalidImage);
  const std::vector<std::uint8_t> headers(whole.begin(), whole.begin() + 20);
  EXPECT_THROW((void)DecodeDamagedJpeg(headers, damaged), EInvalidImage);
}

TEST(ImageCodecsTest, DecodeFromStream) {
  const auto data = Fixture("quad16_rgb.png");
  MemoryStream stream;
  stream.WriteBytes(data);
  stream.SetPosition(0);
  ExpectQuad(DecodeImage(stream));
}

// Bitmaps of every format with known pixels, for the encoder round trips.
std::vector<Bitmap> SampleBitmaps() {
  std::vector<Bitmap> out;
  Bitmap one(9, 3, PixelFormat::Indexed1);
  one.SetPalette({MakeArgb(255, 0, 0, 0), MakeArgb(255, 255, 255, 0)});
  one.SetPixelIndex(8, 2, 1);
  out.push_back(one);
  Bitmap four(5, 2, PixelFormat::Indexed4);
  four.SetPalette({kRed, kGreen, MakeArgb(255, 1, 2, 3)});
  four.SetPixelIndex(4, 1, 2);
  four.SetPixelIndex(1, 0, 1);
  out.push_back(four);
  Bitmap eight(3, 3, PixelFormat::Indexed8);
  std::vector<Argb> pal(200, kGreen);
  pal[199] = MakeArgb(255, 9, 8, 7);
  eight.SetPalette(pal);
  eight.SetPixelIndex(2, 2, 199);
  out.push_back(eight);
  Bitmap rgb(7, 2, PixelFormat::Rgb24);  // odd width: rows need padding
  rgb.SetPixel(6, 1, MakeArgb(255, 10, 20, 30));
  rgb.SetPixel(0, 0, kRed);
  out.push_back(rgb);
  Bitmap argb(3, 2, PixelFormat::Argb32);
  argb.SetPixel(0, 0, MakeArgb(128, 200, 100, 50));
  argb.SetPixel(2, 1, kGreen);
  out.push_back(argb);
  return out;
}

TEST(ImageCodecsTest, LosslessEncodersRoundTrip) {
  struct TCase {
    const char* name;
    void (*encode)(const Bitmap&, Stream&);
  };
  const TCase cases[] = {
      {"png", [](const Bitmap& b, Stream& s) { EncodePng(b, s, 9); }},
      {"png0", [](const Bitmap& b, Stream& s) { EncodePng(b, s, 0); }},
      {"bmp", [](const Bitmap& b, Stream& s) { EncodeBmp(b, s); }},
      {"tiff", [](const Bitmap& b, Stream& s) { EncodeTiff(b, s); }},
  };
  for (const TCase& c : cases)
    for (Bitmap& b : SampleBitmaps()) {
      SCOPED_TRACE(testing::Message() << c.name << " format " << int(b.GetFormat()));
      b.SetResolution(300, 200);
      MemoryStream stream;
      c.encode(b, stream);
      stream.SetPosition(0);
      const Bitmap back = DecodeImage(stream);
      ExpectSamePixels(back, b, AlphaOf(b.GetPixel(0, 0)) == 128 ? 1 : 0);
      EXPECT_NEAR(back.GetDpiX(), 300, 0.01);
      EXPECT_NEAR(back.GetDpiY(), 200, 0.01);
    }
}

TEST(ImageCodecsTest, PngOfPremultipliedPixelsHoldsTheirStraightColours) {
  // Opaque, half covered, nearly clear and clear pixels, on an odd width.
  const Argb straight[] = {MakeArgb(255, 10, 200, 30), MakeArgb(128, 200, 100, 50), MakeArgb(3, 255, 0, 0), 0};
  Bitmap b(5, 2, PixelFormat::PArgb32);
  for (int i = 0; i < 4; ++i) b.SetPixel(i, i % 2, straight[i]);
  MemoryStream stream;
  EncodePng(b, stream);
  stream.SetPosition(0);
  const Bitmap back = DecodeImage(stream);
  ASSERT_EQ(back.GetWidth(), 5);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // What the premultiplied store keeps of the colour, straightened again.
    EXPECT_EQ(back.GetPixel(i, i % 2), b.GetPixel(i, i % 2));
  }
  EXPECT_EQ(back.GetPixel(4, 1), 0u);
}

TEST(ImageCodecsTest, DrawnPngIsRgbOnlyWhenEveryPixelIsOpaque) {
  // An opaque page drops its alpha; one clear pixel keeps it. Odd width: rows are not a multiple of four bytes.
  for (const bool clearPixel : {false, true}) {
    SCOPED_TRACE(clearPixel);
    Bitmap page(7, 3, PixelFormat::PArgb32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) page.SetPixel(x, y, MakeArgb(255, std::uint8_t(x * 30), std::uint8_t(y * 80), 7));
    if (clearPixel) page.SetPixel(6, 2, MakeArgb(128, 200, 100, 50));
    MemoryStream stream;
    EncodeDrawnPng(page, stream);
    stream.SetPosition(0);
    const Bitmap back = DecodeImage(stream);
    EXPECT_EQ(back.GetFormat(), clearPixel ? PixelFormat::Argb32 : PixelFormat::Rgb24);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(back.GetPixel(x, y), page.GetPixel(x, y)) << x << "," << y;
  }
}

TEST(ImageCodecsTest, JpegEncoderQuality) {
  const Bitmap quad = DecodeImage(Fixture("quad16_rgb.png"));
  MemoryStream best, worst;
  EncodeJpeg(quad, best, 100);
  EncodeJpeg(quad, worst, 5);
  EXPECT_LT(worst.GetSize(), best.GetSize());
  best.SetPosition(0);
  ExpectQuad(DecodeImage(best), 12);
}

// A grey picture is coded as one grey component, through its palette whatever order the greys take in it;
// a palette with a colour is not grey.
TEST(ImageCodecsTest, GrayJpegEncoderKeepsOneComponent) {
  Bitmap gray(24, 16, PixelFormat::Indexed8);
  std::vector<Argb> palette(256);
  for (int i = 0; i < 256; ++i) palette[std::size_t(i)] = MakeArgb(255, std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i));
  gray.SetPalette(palette);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) gray.SetPixelIndex(x, y, x < 12 ? 0 : 200);  // white, then grey 55
  ASSERT_TRUE(IsGrayIndexed8(gray));
  MemoryStream stream;
  EncodeGrayJpeg(gray, stream, 95);
  const auto info = ReadJpegInfo(stream.GetBytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Components, 1);
  EXPECT_EQ(info->Width, 24);
  EXPECT_EQ(info->Height, 16);
  const Bitmap decoded = DecodeJpeg(stream.GetBytes());
  for (const auto [x, want] : {std::pair{3, 255}, std::pair{20, 55}})
    EXPECT_NEAR(GreenOf(decoded.GetPixel(x, 8)), want, 4) << x;
  palette[7] = MakeArgb(255, 10, 20, 30);
  gray.SetPalette(palette);
  EXPECT_FALSE(IsGrayIndexed8(gray));
  EXPECT_FALSE(IsGrayIndexed8(Bitmap(4, 4, PixelFormat::Rgb24)));
}

TEST(ImageCodecsTest, MultiFrameTiffEncoder) {
  const std::vector<Bitmap> samples = SampleBitmaps();
  std::vector<const Bitmap*> frames;
  for (const Bitmap& b : samples) frames.push_back(&b);
  MemoryStream stream;
  EncodeTiff(frames, stream);
  const auto bytes = stream.GetBytes();
  TiffDecoder tiff(bytes);
  ASSERT_EQ(tiff.GetFrameCount(), int(samples.size()));
  for (int i = 0; i < tiff.GetFrameCount(); ++i) {
    SCOPED_TRACE(i);
    ExpectSamePixels(tiff.DecodeFrame(i), samples[std::size_t(i)], 1);
  }
  EXPECT_THROW(EncodeTiff(std::span<const Bitmap* const>(), stream), EImageError);
}

}  // namespace
}  // namespace kw
