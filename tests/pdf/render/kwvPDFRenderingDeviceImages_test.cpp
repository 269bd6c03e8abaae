// Images, masks and form XObjects drawn by the screen device, probed in the replayed page.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BmpCodec.h"
#include "Graphics.h"
#include "JpegCodec.h"
#include "ModelTestUtil.h"
#include "Streams.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDImage.h"
#include "kwvPDPage.h"
#include "kwvPDResource.h"

namespace kw {
namespace {

using test::BuildTree;
using test::TModelDoc;

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);
constexpr Argb kBlack = MakeArgb(255, 0, 0, 0);

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
  return out + ">";
}

// A stream object body with hex-coded data.
std::string HexStream(const std::string& entries, const std::vector<std::uint8_t>& data) {
  const std::string hex = Hex(data);
  return "<< " + entries + " /Filter /ASCIIHexDecode /Length " + std::to_string(hex.size()) + " >>\nstream\n" + hex +
         "\nendstream";
}

std::string RawStream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 100 x 100 pt page whose XObjects /X5, /X6, ... are objects 5, 6, ... (the bodies given) and whose graphics
// states /G0 and /G1 are given too.
std::string XObjectPage(const std::string& content, const std::vector<std::string>& objects,
                        const std::string& gstates = "") {
  std::string names;
  for (std::size_t i = 0; i < objects.size(); ++i)
    names += " /X" + std::to_string(5 + i) + " " + std::to_string(5 + i) + " 0 R";
  std::vector<std::string> bodies = {
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject <<" + names +
          " >> /ExtGState << " + gstates + " >> >> /Contents 4 0 R >>",
      RawStream("", content)};
  bodies.insert(bodies.end(), objects.begin(), objects.end());
  return BuildTree(bodies);
}

// The page recorded at 72 dpi, with the recording's serialised size, and replayed 1:1 over white.
struct TDrawn {
  Bitmap Pixels;
  std::int64_t RecordedBytes = 0;
};

TDrawn Draw(const std::string& file) {
  TModelDoc doc(file);
  MemoryStream recorded;
  {
    TkwPDImageDevice device(&recorded, true, false, true);
    doc.Doc.GetPage(1)->Display(device, 72, 72, 0, true, false, true, true);
  }
  TDrawn drawn;
  drawn.RecordedBytes = recorded.GetSize();
  recorded.SetPosition(0);
  RecordedGraphics recording;
  recording.LoadFromStream(recorded);
  drawn.Pixels = Bitmap(100, 100, PixelFormat::PArgb32);
  Graphics graphics(drawn.Pixels);
  graphics.Clear(kWhite);
  recording.Replay(graphics);
  return drawn;
}

bool Near(Argb a, Argb b, int tolerance = 3) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

std::string Describe(Argb c) {
  return std::to_string(RedOf(c)) + "," + std::to_string(GreenOf(c)) + "," + std::to_string(BlueOf(c));
}

const char* kFullPage = "q 100 0 0 100 0 0 cm /X5 Do Q";
const char* kBlueUnder = "0 0 1 rg 0 0 100 100 re f ";
const std::string kRgb = "/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8";
const std::string kGray8 = "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8";
const std::string kStencil = "/Type /XObject /Subtype /Image /ImageMask true";

struct TProbe {
  int X, Y;
  Argb Expected;
};

struct TPageCase {
  const char* Name;
  std::string File;
  std::vector<TProbe> Probes;
};

void ExpectProbes(const TPageCase& c) {
  const Bitmap b = Draw(c.File).Pixels;
  for (const TProbe& p : c.Probes)
    EXPECT_TRUE(Near(b.GetPixel(p.X, p.Y), p.Expected, 2))
        << c.Name << " at " << p.X << "," << p.Y << ": " << Describe(b.GetPixel(p.X, p.Y)) << " instead of "
        << Describe(p.Expected);
}

// A 16 x 16 one-bit mask: rows 7 and 8 of bytes `bar`, the others of bytes `rest`.
std::vector<std::uint8_t> BarRows(std::uint8_t rest, std::uint8_t bar) {
  std::vector<std::uint8_t> rows(32, rest);
  for (std::size_t i = 14; i < 18; ++i) rows[i] = bar;
  return rows;
}

// Each quadrant of the page shows one pixel of a 2 x 2 image: probes at (25, 25) top left ... (75, 75).
TEST(TkwPDImageDeviceImages, MasksAndConvertersGiveTheRightPixels) {
  std::vector<std::uint8_t> red2x2 = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  const TPageCase cases[] = {
      // Stencil: sample 0 paints in the fill colour, 1 leaves the page.
      {"stencil", XObjectPage(std::string("1 0 0 rg ") + kFullPage,
                              {HexStream(kStencil + " /Width 2 /Height 2", {0x40, 0x80})}),
       {{25, 25, kRed}, {75, 25, kWhite}, {25, 75, kWhite}, {75, 75, kRed}}},
      {"stencil decode 1 0", XObjectPage(std::string("1 0 0 rg ") + kFullPage,
                                         {HexStream(kStencil + " /Width 2 /Height 2 /Decode [1 0]", {0x40, 0x80})}),
       {{25, 25, kWhite}, {75, 25, kRed}}},
      // Colour key: pixels whose samples all lie in 0..10 disappear.
      {"colour key", XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 1 /Mask [0 10 0 10 0 10]",
                                                       {5, 5, 5, 200, 0, 0})}),
       {{25, 50, kWhite}, {75, 50, MakeArgb(255, 200, 0, 0)}}},
      // An explicit mask at half the image's resolution is stretched over it.
      {"explicit mask half size",
       XObjectPage(kFullPage, {HexStream(kRgb + " /Width 4 /Height 4 /Mask 6 0 R",
                                         std::vector<std::uint8_t>(48, 0)),
                               HexStream(kStencil + " /Width 2 /Height 2", {0x40, 0x80})}),
       {{10, 10, kBlack}, {40, 40, kBlack}, {60, 10, kWhite}, {10, 60, kWhite}, {90, 90, kBlack}}},
      // A mask that is a gray image, not an image mask, shows the image where it is white.
      {"explicit mask of gray samples",
       XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 2 /Mask 6 0 R", red2x2),
                               HexStream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                         "/Width 2 /Height 2",
                                         {0x40, 0x80})}),
       {{25, 25, kWhite}, {75, 25, kRed}, {25, 75, kRed}, {75, 75, kWhite}}},
      // DCT data without a JPEG start paints nothing over what is below.
      {"not a jpeg", XObjectPage(std::string(kBlueUnder) + kFullPage,
                                 {RawStream(kRgb + " /Width 8 /Height 8 /Filter /DCTDecode", "plain text, no picture")}),
       {{50, 50, kBlue}}},
      // A soft mask of another size and depth: 1 x 2 at 8 bits, opaque below only.
      {"soft mask other size",
       XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 2 /SMask 6 0 R", red2x2),
                               HexStream(kGray8 + " /Width 1 /Height 2", {0, 255})}),
       {{25, 25, kWhite}, {75, 25, kWhite}, {25, 75, kRed}, {75, 75, kRed}}},
      // Masks of far more pixels than the image (a 2 x 2 image whose 16 x 16 mask holds the drawing, here a bar
      // across rows 7 and 8): the image is drawn at the mask's detail, not through four of its samples.
      {"soft mask finer than the image",
       XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 2 /SMask 6 0 R", red2x2),
                               HexStream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                         "/Width 16 /Height 16",
                                         BarRows(0x00, 0xFF))}),
       {{50, 50, kRed}, {10, 50, kRed}, {50, 25, kWhite}, {50, 75, kWhite}}},
      {"explicit mask finer than the image",
       XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 2 /Mask 6 0 R", red2x2),
                               HexStream(kStencil + " /Width 16 /Height 16", BarRows(0xFF, 0x00))}),
       {{50, 50, kRed}, {90, 50, kRed}, {50, 25, kWhite}, {50, 75, kWhite}}},
      // A 1-bit soft mask and a 16-bit one.
      {"soft mask 1 bit",
       XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 2 /SMask 6 0 R", red2x2),
                               HexStream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                         "/Width 2 /Height 1",
                                         {0x40})}),
       {{25, 50, kWhite}, {75, 50, kRed}}},
      {"soft mask 16 bits",
       XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 2 /SMask 6 0 R", red2x2),
                               HexStream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 16 "
                                         "/Width 2 /Height 1",
                                         {0xFF, 0xFF, 0x00, 0x10})}),
       {{25, 50, kRed}, {75, 50, kWhite}}},
      // One-bit gray images keep their masks.
      {"1-bit image with soft mask",
       XObjectPage(kBlueUnder + std::string(kFullPage),
                   {HexStream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1 /Width 2 "
                              "/Height 1 /SMask 6 0 R",
                              {0x40}),
                    HexStream(kGray8 + " /Width 2 /Height 1", {255, 0})}),
       {{25, 50, kBlack}, {75, 50, kBlue}}},
      {"1-bit image with explicit mask",
       XObjectPage(kBlueUnder + std::string(kFullPage),
                   {HexStream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1 /Width 2 "
                              "/Height 1 /Mask 6 0 R",
                              {0x40}),
                    HexStream(kStencil + " /Width 2 /Height 1", {0x40})}),
       {{25, 50, kBlack}, {75, 50, kBlue}}},
      {"1-bit image with colour key",
       XObjectPage(kBlueUnder + std::string(kFullPage),
                   {HexStream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1 /Width 2 "
                              "/Height 1 /Mask [1 1]",
                              {0x40})}),
       {{25, 50, kBlack}, {75, 50, kBlue}}},
      // Fill opacity applies to images and stencils.
      {"fill opacity", XObjectPage(std::string("/G0 gs ") + kFullPage, {HexStream(kRgb + " /Width 2 /Height 2", red2x2)},
                                   "/G0 << /ca 0.5 >>"),
       {{50, 50, MakeArgb(255, 255, 128, 128)}}},
      {"inline image",
       XObjectPage("q 100 0 0 100 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID\n0000FFFF0000> EI Q", {}),
       {{25, 50, kBlue}, {75, 50, kRed}}},
      {"inline stencil", XObjectPage("0 0 1 rg q 100 0 0 100 0 0 cm BI /W 2 /H 1 /IM true ID\n\x40\nEI Q", {}),
       {{25, 50, kBlue}, {75, 50, kWhite}}},
  };
  for (const TPageCase& c : cases) ExpectProbes(c);
}

TkwPDImage* PageImage(TModelDoc& doc, const char* name) {
  return dynamic_cast<TkwPDImage*>(doc.Doc.GetPage(1)->GetResource()->LookUpXObject(name));
}

TEST(TkwPDImageDeviceImages, SoftMaskDecodeOneZeroInvertsEverySample) {
  TModelDoc doc(XObjectPage(kFullPage, {HexStream(kRgb + " /Width 3 /Height 1 /SMask 6 0 R", std::vector<std::uint8_t>(9)),
                                        HexStream(kGray8 + " /Width 3 /Height 1 /Decode [1 0]", {0, 1, 200})}));
  TkwPDImage* image = PageImage(doc, "X5");
  ASSERT_NE(image, nullptr);
  Bitmap bitmap;
  EXPECT_TRUE(TkwPDImageDevice::ImageToBitmap(*image, bitmap));
  ASSERT_EQ(bitmap.GetWidth(), 3);
  EXPECT_EQ(AlphaOf(bitmap.GetPixel(0, 0)), 255);
  EXPECT_EQ(AlphaOf(bitmap.GetPixel(1, 0)), 254);
  EXPECT_EQ(AlphaOf(bitmap.GetPixel(2, 0)), 55);
}

// An 8 x 8 JPEG of one colour.
std::string SolidJpeg(Argb color) {
  Bitmap b(8, 8, PixelFormat::Rgb24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b.SetPixel(x, y, color);
  MemoryStream out;
  EncodeJpeg(b, out, 100);
  const auto bytes = out.GetBytes();
  return std::string(bytes.begin(), bytes.end());
}

TEST(TkwPDImageDeviceImages, JpegImagesGoThroughTheCodecOnlyWhenTheirColoursNeedNoConversion) {
  const std::string jpeg = SolidJpeg(MakeArgb(255, 200, 30, 30));
  const std::string dct = kRgb + " /Width 8 /Height 8 /Filter /DCTDecode";
  struct Case {
    std::string Entries;
    Argb Expected;
    int Format;
  } const cases[] = {
      {dct, MakeArgb(255, 200, 30, 30), 3},
      // An inverting /Decode goes through the samples.
      {dct + " /Decode [1 0 1 0 1 0]", MakeArgb(255, 55, 225, 225), 0},
  };
  for (const Case& c : cases) {
    const std::string file = XObjectPage(kFullPage, {RawStream(c.Entries, jpeg)});
    EXPECT_TRUE(Near(Draw(file).Pixels.GetPixel(50, 50), c.Expected, 6)) << c.Entries;
    TModelDoc doc(file);
    MemoryStream out;
    int format = -1;
    TkwPDImageDevice::ImageToStream(*PageImage(doc, "X5"), out, true, format);
    EXPECT_EQ(format, c.Format) << c.Entries;
    EXPECT_EQ(out.GetPosition(), 0);
    const auto bytes = out.GetBytes();
    ASSERT_GE(bytes.size(), 2u);
    if (format == 3)
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "\xFF\xD8");
    else
      EXPECT_EQ(DecodeBmp(bytes).GetFormat(), PixelFormat::Rgb24);
  }
}

TEST(TkwPDImageDeviceImages, SoftMaskedJpegsShowTheirMask) {
  // Red under a mask that hides the left half and shows the right: the blue beneath shows on the left.
  std::vector<std::uint8_t> mask(64, 0);
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = i % 8 < 4 ? 0 : 255;
  const std::string file =
      XObjectPage(std::string(kBlueUnder) + kFullPage,
                  {RawStream(kRgb + " /Width 8 /Height 8 /Filter /DCTDecode /SMask 6 0 R", SolidJpeg(MakeArgb(255, 200, 30, 30))),
                   HexStream(kGray8 + " /Width 8 /Height 8", mask)});
  const Bitmap b = Draw(file).Pixels;
  EXPECT_TRUE(Near(b.GetPixel(20, 50), MakeArgb(255, 0, 0, 255), 6)) << Describe(b.GetPixel(20, 50));
  EXPECT_TRUE(Near(b.GetPixel(80, 50), MakeArgb(255, 200, 30, 30), 6)) << Describe(b.GetPixel(80, 50));
}

TEST(TkwPDImageDeviceImages, BitmapStreamIsABmpOfTheConvertedImage) {
  TModelDoc doc(XObjectPage(kFullPage, {HexStream(kRgb + " /Width 2 /Height 1 /Mask [0 10 0 10 0 10]",
                                                  {5, 5, 5, 200, 0, 0})}));
  MemoryStream out;
  TkwPDImageDevice::ImageToBitmapStream(*PageImage(doc, "X5"), out);
  const Bitmap b = DecodeBmp(out.GetBytes());
  ASSERT_EQ(b.GetWidth(), 2);
  EXPECT_EQ(AlphaOf(b.GetPixel(0, 0)), 0);
  EXPECT_EQ(b.GetPixel(1, 0), MakeArgb(255, 200, 0, 0));
}

TEST(TkwPDImageDeviceImages, AnImageDrawnInManyPlacesIsRecordedOnce) {
  std::vector<std::uint8_t> pixels(64 * 64 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  const std::string image = HexStream(kRgb + " /Width 64 /Height 64", pixels);
  std::string many;
  for (int i = 0; i < 100; ++i)
    many += "q 10 0 0 10 " + std::to_string(i % 10 * 10) + " " + std::to_string(i / 10 * 10) + " cm /X5 Do Q ";
  const std::int64_t once = Draw(XObjectPage(kFullPage, {image})).RecordedBytes;
  const TDrawn hundred = Draw(XObjectPage(many, {image}));
  EXPECT_LT(hundred.RecordedBytes, once + 100 * 1024) << "one 16 KB bitmap, not a hundred";
  EXPECT_EQ(hundred.Pixels.GetPixel(5, 5), hundred.Pixels.GetPixel(95, 95));
}

TEST(TkwPDImageDeviceImages, FormsClipToTheirBoxAndLeaveTheCallersStateAlone) {
  const std::string form = "/Type /XObject /Subtype /Form";
  const TPageCase cases[] = {
      // A box at the origin clips too.
      {"box at 0", XObjectPage("/X5 Do", {RawStream(form + " /BBox [0 0 50 50]", "1 0 0 rg 0 0 100 100 re f")}),
       {{25, 75, kRed}, {75, 75, kWhite}, {25, 25, kWhite}}},
      {"offset box", XObjectPage("/X5 Do", {RawStream(form + " /BBox [10 10 50 50]", "1 0 0 rg 0 0 100 100 re f")}),
       {{5, 95, kWhite}, {25, 75, kRed}, {55, 45, kWhite}}},
      {"reversed box", XObjectPage("/X5 Do", {RawStream(form + " /BBox [50 50 10 10]", "1 0 0 rg 0 0 100 100 re f")}),
       {{5, 95, kWhite}, {25, 75, kRed}, {55, 45, kWhite}}},
      // The matrix moves the form each time it is drawn, not once for good.
      {"matrix, drawn twice",
       XObjectPage("/X5 Do q 1 0 0 1 0 -50 cm /X5 Do Q 0 0 0 rg 90 90 10 10 re f",
                   {RawStream(form + " /BBox [0 0 20 20] /Matrix [1 0 0 1 60 60]", "1 0 0 rg 0 0 20 20 re f")}),
       {{70, 30, kRed}, {70, 80, kRed}, {70, 55, kWhite}, {95, 5, kBlack}, {30, 30, kWhite}}},
      // Colour set inside a form does not leak out; nor does an unbalanced Q undo the caller's clip.
      {"state after form",
       XObjectPage("q 0 0 50 100 re W n /X5 Do 0 50 100 50 re f Q",
                   {RawStream(form + " /BBox [0 0 100 100]", "Q Q 1 0 0 rg 0 0 10 10 re f")}),
       {{5, 95, kRed}, {25, 25, kBlack}, {75, 25, kWhite}}},
      // Without resources of its own a form draws with those it was found in.
      {"resources of the page",
       XObjectPage("/X5 Do", {RawStream(form + " /BBox [0 0 100 100]", "q 100 0 0 100 0 0 cm /X6 Do Q"),
                              HexStream(kRgb + " /Width 1 /Height 1", {0, 0, 255})}),
       {{50, 50, kBlue}}},
  };
  for (const TPageCase& c : cases) ExpectProbes(c);
}

TEST(TkwPDImageDeviceImages, BrokenImagesDrawNothingAndTheRestOfThePageStillDraws) {
  const char* content = "q 100 0 0 100 0 0 cm /X5 Do Q 1 0 0 rg 0 0 10 10 re f";
  const std::string bodies[] = {
      HexStream(kRgb + " /Width 0 /Height 1", {1, 2, 3}),
      HexStream(kRgb + " /Width 100000 /Height 100000", {1, 2, 3}),
      HexStream(kRgb + " /Width 2 /Height 2 /BitsPerComponent 7", {1, 2, 3}),
      RawStream(kRgb + " /Width 8 /Height 8 /Filter /DCTDecode", "\xFF\xD8 not a jpeg"),
      HexStream(kRgb + " /Width 2 /Height 2 /SMask 6 0 R", {1, 2, 3}),
  };
  for (const std::string& body : bodies) {
    const Bitmap b = Draw(XObjectPage(content, {body, HexStream(kGray8 + " /Width 0 /Height 0", {})})).Pixels;
    EXPECT_EQ(b.GetPixel(5, 95), kRed) << body;
  }
}

std::string Fixture(const std::string& name) {
  std::ifstream in(KW_TEST_DATA_DIR "/pdf/render/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::int64_t PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Stripes of 3,300 pixels across images 33,000 pixels wide and high: the page draws, and the images are kept
// at the size they are drawn at rather than their own.
TEST(TkwPDImageDeviceImages, ImagesBeyondTheRasterisersSideDrawAtTheirDrawnSize) {
  const std::string file = Fixture("image-huge-sides.pdf");
  ASSERT_FALSE(file.empty());
  const TDrawn drawn = Draw(file);
  // The top left quarter of the 200 pt page: 18 pixel stripes across the first image, 13 pixel ones down
  // the second, the square after them.
  const Bitmap& b = drawn.Pixels;
  const TProbe probes[] = {{19, 30, MakeArgb(255, 0, 0, 128)}, {37, 30, MakeArgb(255, 255, 0, 128)},
                           {30, 66, MakeArgb(255, 0, 0, 128)}, {30, 79, MakeArgb(255, 0, 255, 128)},
                           {80, 80, kBlack}};
  for (const TProbe& p : probes)
    EXPECT_TRUE(Near(b.GetPixel(p.X, p.Y), p.Expected, 8)) << p.X << "," << p.Y << ": " << Describe(b.GetPixel(p.X, p.Y));
  EXPECT_LT(drawn.RecordedBytes, 64 * 1024) << "400 KB of pixels at their own size";
}

// JPEGs that claim 7300 x 7600 pixels with 4 bytes of scan data cost about what they are drawn at.
TEST(TkwPDImageDeviceImages, AJpegClaimingMillionsOfPixelsCostsNoMoreThanItsDrawnSize) {
  const std::string file = Fixture("image-jpeg-bomb.pdf");
  ASSERT_FALSE(file.empty());
  const std::int64_t before = PeakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  const TDrawn drawn = Draw(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20) << "a full-size decode takes a minute with the sanitizers";
  EXPECT_LT(PeakKilobytes() - before, 100 * 1024) << "a full-size bitmap is 220 MB";
  EXPECT_LT(drawn.RecordedBytes, 4 * 1024 * 1024);
  EXPECT_EQ(drawn.Pixels.GetPixel(90, 90), kBlue);
}

// Progressive JPEGs, which hold every coefficient of their frame, claiming 7300 x 7600 pixels with 4 bytes of
// data cost no more than that data; a progressive JPEG of a 16 x 16 gradient drawn over them still decodes.
TEST(TkwPDImageDeviceImages, AProgressiveJpegClaimingMillionsOfPixelsCostsNoMoreThanItsData) {
  const std::string file = Fixture("image-jpeg-bomb-progressive.pdf");
  ASSERT_FALSE(file.empty());
  const std::int64_t before = PeakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  const TDrawn drawn = Draw(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5) << "the coefficients of the claimed frame take 330 MB an image";
  EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
  EXPECT_LT(drawn.RecordedBytes, 4 * 1024 * 1024);
  const Bitmap& b = drawn.Pixels;
  // The gradient, green to red left to right, blue growing downwards, over 20..60 pixels each way.
  const TProbe probes[] = {{22, 22, MakeArgb(255, 0, 255, 0)},
                           {58, 22, MakeArgb(255, 255, 0, 0)},
                           {22, 58, MakeArgb(255, 0, 255, 255)},
                           {90, 90, kBlue}};
  for (const TProbe& p : probes)
    EXPECT_TRUE(Near(b.GetPixel(p.X, p.Y), p.Expected, 48))
        << p.X << "," << p.Y << ": " << Describe(b.GetPixel(p.X, p.Y));
}

TEST(TkwPDImageDeviceImages, ConvertersReadLargeImagesAtTheSizeAskedFor) {
  // 8 x 4 gray: each value its column times 30 plus its row.
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) samples.push_back(static_cast<std::uint8_t>(x * 30 + y));
  TModelDoc doc(XObjectPage(kFullPage, {HexStream(kGray8 + " /Width 8 /Height 4", samples),
                                        HexStream(kGray8 + " /Width 8 /Height 4 /SMask 5 0 R", samples)}));
  struct Case {
    const char* Image;
    TkwPDImageDevice::TImageSize Size;
    int Width, Height;
    // Gray of the pixel at (1, 1): the image's nearest to that pixel's centre.
    int Gray;
  } const cases[] = {
      {"X5", {}, 8, 4, 31},
      {"X5", {4, 2}, 4, 2, 3 * 30 + 3},
      {"X5", {2, 100}, 2, 4, 6 * 30 + 1},
      {"X6", {4, 2}, 4, 2, 3 * 30 + 3},
  };
  for (const Case& c : cases) {
    Bitmap bitmap;
    TkwPDImageDevice::ImageToBitmap(*PageImage(doc, c.Image), bitmap, c.Size);
    ASSERT_EQ(bitmap.GetWidth(), c.Width) << c.Image << " " << c.Size.Width;
    ASSERT_EQ(bitmap.GetHeight(), c.Height) << c.Image << " " << c.Size.Width;
    EXPECT_EQ(GreenOf(bitmap.GetPixel(1, 1)), c.Gray) << c.Image << " " << c.Size.Width;
  }
  // For drawing, an opaque image comes straight as premultiplied colour, the same samples.
  Bitmap direct;
  EXPECT_FALSE(TkwPDImageDevice::ImageToBitmap(*PageImage(doc, "X5"), direct, {4, 2}, true));
  ASSERT_EQ(direct.GetFormat(), PixelFormat::PArgb32);
  EXPECT_EQ(direct.GetPixel(1, 1), MakeArgb(255, 3 * 30 + 3, 3 * 30 + 3, 3 * 30 + 3));
  // The soft mask, of the image's size, is read at the bitmap's: its alpha is the same sample.
  Bitmap masked;
  TkwPDImageDevice::ImageToBitmap(*PageImage(doc, "X6"), masked, {4, 2});
  EXPECT_EQ(AlphaOf(masked.GetPixel(1, 1)), 3 * 30 + 3);
}

// A recording kept in memory replays as the one written to the stream and read back, and none is written. An
// image drawn 1000 points wide is converted at four times that (its own 2000 pixels) for the viewer's zoom, at
// the scale asked for when the recording is replayed once; a page over its budget keeps nothing.
TEST(TkwPDImageDeviceImages, KeptRecordingsAndTheImageScale) {
  std::vector<std::uint8_t> pixels(64 * 64 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  {
    TModelDoc doc(XObjectPage(std::string(kBlueUnder) + "q 60 0 0 60 20 20 cm /X5 Do Q",
                              {HexStream(kRgb + " /Width 64 /Height 64", pixels)}));
    MemoryStream stream;
    std::unique_ptr<RecordedGraphics> kept;
    {
      TkwPDImageDevice device(&stream, true, false, true);
      device.SetKeepRecording(true);
      doc.Doc.GetPage(1)->Display(device, 72, 72, 0, true, false, true, true);
      kept = device.TakeRecording();
      EXPECT_EQ(device.TakeRecording(), nullptr) << "taken once";
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(stream.GetSize(), 0);
    Bitmap replayed(100, 100, PixelFormat::PArgb32);
    {
      Graphics graphics(replayed);
      graphics.Clear(kWhite);
      kept->Replay(graphics);
    }
    const Bitmap streamed = Draw(XObjectPage(std::string(kBlueUnder) + "q 60 0 0 60 20 20 cm /X5 Do Q",
                                             {HexStream(kRgb + " /Width 64 /Height 64", pixels)}))
                                .Pixels;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(replayed.GetPixel(x, y), streamed.GetPixel(x, y)) << x << "," << y;
  }
  // 2000 x 2000 gray whose data ends at once: the rest reads as its last value.
  TModelDoc doc(XObjectPage("q 1000 0 0 1000 0 0 cm /X5 Do Q",
                            {HexStream(kGray8 + " /Width 2000 /Height 2000", {128})}));
  struct Case {
    double Scale;  // 0: the default
    std::size_t MinBytes, MaxBytes;
    std::size_t Budget;
  } const cases[] = {
      {0, 2000 * 2000 * 4, 2100 * 2000 * 4, TkwPDImageDevice::kNoRecordingBudget},
      {1, 1000 * 1000 * 4, 1100 * 1000 * 4, TkwPDImageDevice::kNoRecordingBudget},
      {-1, 2000 * 2000 * 4, 2100 * 2000 * 4, TkwPDImageDevice::kNoRecordingBudget},
      {0, 0, 0, 1 << 20},
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    TkwPDImageDevice device(&stream, true, false, true);
    if (c.Scale != 0) device.SetImageScale(c.Scale);
    device.SetRecordingBudget(c.Budget);
    device.SetKeepRecording(true);
    doc.Doc.GetPage(1)->Display(device, 72, 72, 0, true, false, true, true);
    const std::unique_ptr<RecordedGraphics> kept = device.TakeRecording();
    if (c.MaxBytes == 0) {
      EXPECT_TRUE(device.IsOverBudget());
      EXPECT_EQ(kept, nullptr);
      continue;
    }
    ASSERT_NE(kept, nullptr) << c.Scale;
    EXPECT_GE(kept->GetMemorySize(), c.MinBytes) << c.Scale;
    EXPECT_LE(kept->GetMemorySize(), c.MaxBytes) << c.Scale;
  }
}

}  // namespace
}  // namespace kw
