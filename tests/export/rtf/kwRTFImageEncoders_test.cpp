/*
 * Encodes small bitmaps as PNG, JPEG and metafile data and compares the result with something
 * outside the encoder: literal bytes, zlib, a PNG decoder or a command-line tool. The PNG tests
 * split the stream into chunks, recompute the checksums and inflate the image data. The tool tests
 * write a file to a temporary folder and run a program on it, and are skipped where that program
 * is missing. The rendering test of the metafile first joins header text, DIB and end record,
 * which the encoder leaves separate.
 */
#include "kwRTFImageEncoders.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <random>
#include <sstream>

#include "BmpCodec.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "RTFImageTestUtil.h"

namespace kw::rtf {
namespace {

using testing::HasTool;
using testing::PNGChunks;
using testing::QuadrantBitmap;
using testing::RunTool;
using testing::TTempFolder;

// The 16 spare bytes let a stream slightly longer than expected still unpack, so the caller's
// comparison shows the surplus instead of a bare buffer error. uncompress puts the real length in
// size, and the vector is cut to it.
std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> data, std::size_t expected) {
  std::vector<std::uint8_t> out(expected + 16);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(size);
  return out;
}

// A PNG chunk's checksum covers the type and the data but not the length, so the CRC of the type
// is the start value for the data. An empty type leaves that value at 0, which gives the CRC of
// the data alone.
std::uint32_t ZlibCRC(std::string_view type, std::span<const std::uint8_t> data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));  // a null buffer resets
  return static_cast<std::uint32_t>(crc);
}

TEST(RTFImageEncoders, TwoRedPixelsMakeTheFourChunks) {
  Bitmap red(2, 1, PixelFormat::Rgb24);
  red.SetPixel(0, 0, MakeArgb(255, 255, 0, 0));
  red.SetPixel(1, 0, MakeArgb(255, 255, 0, 0));
  const auto png = BitmapToPNGStream(red, 0x1FFFFFFF);
  EXPECT_EQ(png->GetPosition(), 0);
  const auto chunks = PNGChunks(png->GetBytes());
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  // Width 2 and height 1 as big-endian 32-bit numbers, then 8 bits a sample and colour type 2, RGB
  // without alpha; the last three zeros are compression, filter and interlace.
  EXPECT_EQ(chunks[0].Data, (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
  EXPECT_EQ(chunks[1].Type, "tRNS");
  // tRNS keeps 16 bits for each sample, so the three low bytes of 0x1FFFFFFF come out as 0, 255
  // each.
  EXPECT_EQ(chunks[1].Data, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255}));
  EXPECT_EQ(chunks[2].Type, "IDAT");
  // One row is a filter byte, 0 for none, and two pixels of three bytes: 1 + 2 x 3 = 7.
  EXPECT_EQ(Inflate(chunks[2].Data, 7), (std::vector<std::uint8_t>{0, 255, 0, 0, 255, 0, 0}));
  EXPECT_EQ(chunks[3].Type, "IEND");
  EXPECT_TRUE(chunks[3].Data.empty());
  for (const auto& chunk : chunks) EXPECT_EQ(chunk.CRC, ZlibCRC(chunk.Type, chunk.Data)) << chunk.Type;
}

TEST(RTFImageEncoders, TransparentColourTakesRedFromTheLowByte) {
  // Three different bytes show a swap of channels that an all-255 colour would hide: 0x11 is red,
  // 0x22 green and 0x33 blue.
  const auto png = BitmapToPNGStream(Bitmap(1, 1, PixelFormat::Rgb24), 0x00332211);
  const auto chunks = PNGChunks(png->GetBytes());
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[1].Data, (std::vector<std::uint8_t>{0, 0x11, 0, 0x22, 0, 0x33}));
}

TEST(RTFImageEncoders, CRCMatchesZlib) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(70000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  struct TCase {
    std::string Name;
    std::vector<std::uint8_t> Data;
  };
  const TCase cases[] = {{"empty", {}}, {"IEND", {'I', 'E', 'N', 'D'}}, {"one byte", {0xFF}}, {"noise", noise}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryStream stream;
    stream.WriteBytes(c.Data);
    EXPECT_EQ(CalcCRC32(stream, PNGCRC32Table()), ZlibCRC("", c.Data));
    EXPECT_EQ(stream.GetPosition(), 0);
  }
  MemoryStream iend;
  iend.WriteString("IEND");
  // A literal value checks the checksum without the zlib helper; it is the CRC of an IEND chunk,
  // which has no data.
  EXPECT_EQ(CalcCRC32(iend, PNGCRC32Table()), 0xAE426082u);
}

TEST(RTFImageEncoders, ImageDataIsCutIntoChunksOf10240) {
  struct TCase {
    std::size_t Size;
    std::vector<std::size_t> Chunks;
  };
  // The chunk count is Size / 10240 + 1 in whole numbers: 10241 gives 2, and 20480 gives 3 with an
  // empty one last. Empty input thus still gets one chunk.
  const TCase cases[] = {{0, {0}},
                         {1, {1}},
                         {10239, {10239}},
                         {10240, {10240, 0}},
                         {10241, {10240, 1}},
                         {20480, {10240, 10240, 0}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    std::vector<std::uint8_t> data(c.Size);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    TkwExtMemStream png;
    // WritePNGImageData adds only IDAT chunks, so the eight signature bytes are written by hand to
    // give PNGChunks the opening of a whole PNG.
    png.WriteByteArray(std::vector<std::uint8_t>{137, 80, 78, 71, 13, 10, 26, 10});
    WritePNGImageData(png, data);
    const auto chunks = PNGChunks(png.GetBytes());
    ASSERT_EQ(chunks.size(), c.Chunks.size());
    std::vector<std::uint8_t> joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].Type, "IDAT");
      EXPECT_EQ(chunks[i].Data.size(), c.Chunks[i]);
      EXPECT_EQ(chunks[i].CRC, ZlibCRC("IDAT", chunks[i].Data));
      joined.insert(joined.end(), chunks[i].Data.begin(), chunks[i].Data.end());
    }
    EXPECT_EQ(joined, data);
  }
}

TEST(RTFImageEncoders, CompressStreamIsZlibOfTheWholeSource) {
  MemoryStream source;
  const std::string text(5000, 'a');
  source.WriteString(text);  // left at its end: the whole source is still taken
  for (const int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    const auto compressed = CompressStream(source, level);
    EXPECT_EQ(compressed->GetPosition(), 0);
    const auto plain = Inflate(compressed->GetBytes(), text.size());
    EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
  }
  // Level 0 only stores the 5000 bytes, while level 9 folds the repeated letter into a few; equal
  // sizes would mean the level is ignored.
  EXPECT_LT(CompressStream(source, 9)->GetSize(), CompressStream(source, 0)->GetSize());
}

// The written PNG decodes to its source pixels, whatever the source's format; alpha is dropped.
TEST(RTFImageEncoders, PNGDecodesToTheSourcePixels) {
  struct TCase {
    int Width, Height;
    PixelFormat Format;
  };
  // A row of 37 pixels takes 111 bytes, not a multiple of four, so row padding copied into the PNG
  // would shift the pixels below.
  const TCase cases[] = {{1, 1, PixelFormat::Rgb24}, {37, 23, PixelFormat::Rgb24}, {64, 9, PixelFormat::Argb32},
                         {300, 200, PixelFormat::Rgb24}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const Bitmap source = QuadrantBitmap(c.Width, c.Height, c.Format);
    const auto png = BitmapToPNGStream(source, 0x1FFFFFFF);
    const Bitmap decoded = DecodePng(png->GetBytes());
    ASSERT_EQ(decoded.GetWidth(), c.Width);
    ASSERT_EQ(decoded.GetHeight(), c.Height);
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        if ((source.GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;  // the tRNS colour
        ASSERT_EQ(decoded.GetPixel(x, y) & 0xFFFFFF, source.GetPixel(x, y) & 0xFFFFFF) << x << "," << y;
      }
    }
  }
}

TEST(RTFImageEncoders, PNGPassesPngcheck) {
  if (!HasTool("pngcheck")) GTEST_SKIP() << "pngcheck is not installed (scripts/setup.sh installs it)";
  TTempFolder folder;
  std::mt19937 random(3);
  Bitmap noise(160, 120, PixelFormat::Rgb24);  // compresses badly: several IDAT chunks
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) noise.SetPixel(x, y, MakeArgb(255, random() & 0xFF, random() & 0xFF, random() & 0xFF));
  // The noise takes 120 x (1 + 160 x 3) = 57720 bytes before compression and hardly shrinks, so it
  // fills more than five chunks of 10240.
  const Bitmap cases[] = {QuadrantBitmap(2, 1), QuadrantBitmap(33, 17), noise};
  for (const Bitmap& bitmap : cases) {
    const auto png = BitmapToPNGStream(bitmap, 0x1FFFFFFF);
    const std::string file = folder.File("out.png");
    WriteFileBytes(file, png->GetBytes());
    int status = 0;
    const std::string report = RunTool("pngcheck -v '" + file + "'", status, true);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
  }
}

// djpeg reads what the encoder wrote; a bitmap one pixel high comes back two pixels high.
TEST(RTFImageEncoders, JPEGDecodesWithDjpeg) {
  if (!HasTool("djpeg")) GTEST_SKIP() << "djpeg is not installed (scripts/setup.sh installs libjpeg-turbo-progs)";
  TTempFolder folder;
  struct TCase {
    int Width, Height, DecodedHeight;
  };
  for (const TCase c : {TCase{40, 30, 30}, TCase{16, 1, 2}}) {
    SCOPED_TRACE(c.Height);
    Bitmap source(c.Width, c.Height, PixelFormat::Rgb24);
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) source.SetPixel(x, y, MakeArgb(255, 200, 40, 60));
    const auto jpeg = BitmapToJPEGStream(source, 90);
    EXPECT_EQ(jpeg->GetPosition(), 0);
    const std::string file = folder.File("out.jpg");
    WriteFileBytes(file, jpeg->GetBytes());
    int status = 0;
    const std::string ppm = RunTool("djpeg -pnm '" + file + "'", status);
    ASSERT_EQ(status, 0);
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, max = 0;
    header >> magic >> width >> height >> max;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.DecodedHeight);
    // The pixels are the last width x height x 3 bytes, 3600 for 40 x 30, so counting back from
    // the end avoids working out where the header's text stops.
    const std::size_t pixels = ppm.size() - static_cast<std::size_t>(width) * height * 3;
    for (const int channel : {0, 1, 2}) {
      const int value = static_cast<unsigned char>(ppm[pixels + channel]);
      EXPECT_NEAR(value, (std::array<int, 3>{200, 40, 60}[channel]), 6);
    }
  }
}

// 3 x 2 pixels of 24 bits: a BMP of 54 + 2 x 12 bytes, a stretch-DIB record of 78 / 2 + 7 = 46 words and a
// metafile of 46 + 36 = 82 words.
TEST(RTFImageEncoders, MetafileHeaderOfASmallBitmap) {
  MemoryStream stream;
  const AnsiString header = BitmapToWMFHex(stream, QuadrantBitmap(3, 2));
  // The sizes are little-endian 32-bit numbers: 82 is 52000000 and 46 is 2E000000. The 36 words
  // beside the image record are 9 of header, 24 of five setup records and 3 of the end record,
  // which the total already counts although this text lacks it. Heights come before widths, as in
  // 02000300 for 3 x 2.
  EXPECT_EQ(header,
            "010009000003520000000000"
            "2E0000000000"
            "050000000b0200000000"
            "050000000c0202000300"
            "05000000090200000000"
            "050000000102ffffff00"
            "0400000007010300"
            "2E000000430f2000cc000000"
            "0200030000000000"
            "0200030000000000\r\n");
  EXPECT_EQ(stream.GetSize(), 78);
  // The stream is left after the 14-byte BMP file header, which a metafile does not hold; the 64
  // bytes from here on are the DIB.
  EXPECT_EQ(stream.GetPosition(), 14);
}

// The header text, the DIB and the end record make a metafile that another reader draws as the bitmap.
TEST(RTFImageEncoders, MetafileRendersAsTheBitmap) {
  if (!HasTool("wmf2svg") || !HasTool("rsvg-convert") || !HasTool("compare"))
    GTEST_SKIP() << "wmf2svg, rsvg-convert or compare is not installed (scripts/setup.sh installs them)";
  TTempFolder folder;
  for (const auto& [width, height] : {std::pair{40, 30}, std::pair{7, 5}, std::pair{1, 1}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const Bitmap source = QuadrantBitmap(width, height);
    MemoryStream stream;
    // BitmapToWMFHex has to run before ReadRemaining: it fills the stream and leaves it at the
    // start of the DIB.
    std::vector<std::uint8_t> wmf = testing::HexToBytes(BitmapToWMFHex(stream, source));
    const std::vector<std::uint8_t> dib = stream.ReadRemaining();
    wmf.insert(wmf.end(), dib.begin(), dib.end());
    const auto trailer = testing::HexToBytes(kWMFTrailerHex);
    wmf.insert(wmf.end(), trailer.begin(), trailer.end());
    WriteFileBytes(folder.File("in.wmf"), wmf);
    MemoryStream expected;
    EncodePng(source, expected);
    WriteFileBytes(folder.File("expected.png"), expected.GetBytes());
    int status = 0;
    // wmf2svg leaves out the SVG and xlink namespace declarations, which rsvg-convert requires.
    RunTool("wmf2svg --inline -o '" + folder.File("raw.svg") + "' '" + folder.File("in.wmf") + "'", status);
    ASSERT_EQ(status, 0);
    RunTool("sed 's|<svg |<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" |' '" +
                folder.File("raw.svg") + "' > '" + folder.File("out.svg") + "'",
            status);
    ASSERT_EQ(status, 0);
    RunTool("rsvg-convert -w " + std::to_string(width) + " -h " + std::to_string(height) + " -o '" +
                folder.File("out.png") + "' '" + folder.File("out.svg") + "'",
            status);
    ASSERT_EQ(status, 0);
    // AE counts the pixels beyond the tolerance and null: discards the difference image, so the
    // text 0 means that none differ.
    const std::string differing = RunTool("compare -metric AE -fuzz 2% '" + folder.File("out.png") + "' '" +
                                              folder.File("expected.png") + "' null:",
                                          status, true);
    EXPECT_EQ(differing, "0") << "pixels differing by more than 2 %";
  }
}

}  // namespace
}  // namespace kw::rtf
