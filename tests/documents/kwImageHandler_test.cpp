#include "kwImageHandler.h"

#include <gtest/gtest.h>

#include "GraphicsExceptions.h"
#include "JpegCodec.h"
#include "Metafile.h"
#include "PngCodec.h"
#include "documents/DocumentTestUtil.h"
#include "kwBMPHandler.h"
#include "kwExceptions.h"
#include "kwJPEGHandler.h"
#include "kwMetaFileHandler.h"
#include "kwPNGHandler.h"
#include "kwTIFFHandler.h"
#include "platform/ImageTestUtil.h"

namespace kw {
namespace {

using test::DocumentFixture;
using test::DrawPage;
using test::ExpectColor;
using test::OpenDocument;

constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);
constexpr Argb kYellow = MakeArgb(255, 255, 255, 0);
constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);

// The quadrants of quad24 (red, green over blue, yellow) in a drawing of it w x h at its top-left corner.
void ExpectQuadrants(const Bitmap& b, int w, int h, int tolerance = 8) {
  ExpectColor(b.GetPixel(w / 4, h / 4), kRed, tolerance);
  ExpectColor(b.GetPixel(3 * w / 4, h / 4), kGreen, tolerance);
  ExpectColor(b.GetPixel(w / 4, 3 * h / 4), kBlue, tolerance);
  ExpectColor(b.GetPixel(3 * w / 4, 3 * h / 4), kYellow, tolerance);
}

// The third frame of frames3_le.tif: quad24 upside down.
void ExpectThirdFrame(TkwPage* page) {
  const Bitmap drawn = DrawPage(page, 24, 16, 0);
  ExpectColor(drawn.GetPixel(6, 4), kBlue, 8);
  ExpectColor(drawn.GetPixel(6, 12), kRed, 8);
}

// A document whose class the registry gives each fixture, its page count and first page's size in pixels.
struct TFormatCase {
  const char* File;
  const TkwDocumentClass& (*Class)();
  int Pages;
  int Width, Height;
};

const TFormatCase kFormats[] = {
    {"quad24.png", &DocumentClassOf<TkwPNGHandler>, 1, 24, 16},
    {"quad24.jpg", &DocumentClassOf<TkwJPEGHandler>, 1, 24, 16},
    {"quad24.bmp", &DocumentClassOf<TkwBitmapHandler>, 1, 24, 16},
    {"quad24_4bpp.bmp", &DocumentClassOf<TkwBitmapHandler>, 1, 24, 16},
    {"quad24.gif", &DocumentClassOf<TkwImageHandler>, 1, 24, 16},
    {"quad24.ico", &DocumentClassOf<TkwImageHandler>, 1, 24, 24},
    {"quad24.cur", &DocumentClassOf<TkwImageHandler>, 1, 24, 24},
    {"frames3_le.tif", &DocumentClassOf<TkwTIFFHandler>, 3, 24, 16},
    {"frames2_be.tif", &DocumentClassOf<TkwTIFFHandler>, 2, 24, 16},
};

TEST(TkwImageHandlerTest, EveryFormatOpensThroughTheRegistry) {
  for (const TFormatCase& c : kFormats) {
    SCOPED_TRACE(c.File);
    const auto document = OpenDocument(DocumentFixture(c.File));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(c.Class().IsClassOf(*document));
    EXPECT_TRUE(document->GetIsLoaded());
    EXPECT_EQ(document->GetPageCount(), c.Pages);
    TkwPage* page = document->GetPage(1);
    ASSERT_NE(page, nullptr);
    const TkwPageSize size = page->GetPageSize();
    EXPECT_EQ(size.Width, c.Width);
    EXPECT_EQ(size.Height, c.Height);
    // Drawn at twice the size: the quadrants are where they belong (icons: in the top 16 rows).
    const Bitmap drawn = DrawPage(page, 2 * c.Width, 2 * c.Height, 0);
    ExpectQuadrants(drawn, 48, 32);
  }
}

TEST(TkwImageHandlerTest, RegisteredInOrderForOpeningAndSaving) {
  RegisterBuiltins();
  const std::u16string entries =
      u"TIFF|*.tiff|TIFF|*.tif|Windows Metafile|*.wmf|Enhanced Metafile|*.emf|JPEG|*.jpg|JPEG|*.jpe|JPEG|*.jpeg|"
      u"Portable Network Graphics|*.png|Bitmap|*.bmp|Icon|*.ico|GIF |*.gif|Cursor|*.cur|";
  EXPECT_NE(BrevoFramework().GetOpenDialogFilterString().find(entries), std::u16string::npos);
  EXPECT_NE(BrevoFramework().GetSaveDialogFilterString().find(entries), std::u16string::npos);
  // A big-endian TIFF stream finds the TIFF type too.
  MemoryStream stream(ReadFileBytes(DocumentFixture("frames2_be.tif")));
  EXPECT_EQ(BrevoFramework().LookupDocument(&stream), &DocumentClassOf<TkwTIFFHandler>());
}

TEST(TkwImageHandlerTest, TransparentPixelsShowWhite) {
  const auto document = OpenDocument(DocumentFixture("quad24.ico"));
  ExpectColor(DrawPage(document->GetPage(1), 24, 24, 0).GetPixel(12, 20), kWhite);
}

// Each turn must equal the unturned drawing turned: the same picture, clockwise, filling the target.
TEST(TkwImageHandlerTest, RotatedDrawingEqualsTheTurnedUnrotatedDrawing) {
  struct TTurn {
    int Rotation;
    RotateFlipType Type;
  };
  const TTurn turns[] = {{90, RotateFlipType::Rotate90FlipNone},   {-270, RotateFlipType::Rotate90FlipNone},
                         {180, RotateFlipType::Rotate180FlipNone}, {-180, RotateFlipType::Rotate180FlipNone},
                         {270, RotateFlipType::Rotate270FlipNone}, {-90, RotateFlipType::Rotate270FlipNone}};
  // Metafiles draw one-pixel lines aliased, which land a pixel apart now and then once turned; a wrong turn
  // or mirror differs in far more than the share allowed.
  const std::pair<std::string, double> files[] = {
      {DocumentFixture("quad24.png"), 0.01},      {DocumentFixture("quad24.gif"), 0.01},
      {DocumentFixture("quad24.cur"), 0.01},      {DocumentFixture("frames3_le.tif"), 0.01},
      {test::CorpusFile("emf/wrench.emf"), 0.05}, {test::CorpusFile("wmf/santa.wmf"), 0.05}};
  for (const auto& [file, allowed] : files) {
    SCOPED_TRACE(file);
    if (file.starts_with(KW_CORPUS_DIR) && !test::HaveCorpus()) continue;
    const auto document = OpenDocument(file);
    ASSERT_NE(document, nullptr);
    TkwPage* page = document->GetPage(1);
    const Bitmap upright = DrawPage(page, 90, 60, 0);
    for (const TTurn& turn : turns) {
      SCOPED_TRACE(turn.Rotation);
      const bool quarter = turn.Type != RotateFlipType::Rotate180FlipNone;
      const Bitmap turned = DrawPage(page, quarter ? 60 : 90, quarter ? 90 : 60, turn.Rotation);
      Bitmap expected = upright;
      expected.RotateFlip(turn.Type);
      EXPECT_LE(test::DifferingShare(turned, expected, 40), allowed);
    }
    // Any other angle leaves the page white.
    Bitmap white(90, 60, PixelFormat::PArgb32);
    Graphics(white).Clear(kWhite);
    EXPECT_EQ(test::DifferingShare(DrawPage(page, 90, 60, 45), white, 0), 0);
  }
}

TEST(TkwImageHandlerTest, PageSizeFollowsTheMeasurementUnit) {
  MemoryStream png;
  EncodePng(Bitmap(200, 100, PixelFormat::Rgb24), png);
  TkwPNGHandler document;
  document.LoadFromStream(&png, u"", false);
  TkwPage* page = document.GetPage(1);
  document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
  EXPECT_DOUBLE_EQ(page->GetPageSize().Width, 150);
  EXPECT_DOUBLE_EQ(page->GetPageSize().Height, 75);
  document.SetMeasurementUnit(TkwMeasurementUnit::muInches);
  EXPECT_NEAR(page->GetPageSize().Width, 200 / 96.0, 1e-12);
  EXPECT_NEAR(page->GetPageSize().Height, 100 / 96.0, 1e-12);
}

TEST(TkwImageHandlerTest, TIFFPagesAreMadeOnRequest) {
  for (const char* file : {"frames3_le.tif", "frames2_be.tif"}) {
    SCOPED_TRACE(file);
    TkwTIFFHandler document;
    document.LoadFromFile(UTF8ToUnicode(DocumentFixture(file)), u"");
    EXPECT_EQ(document.GetPage(0), nullptr);
    EXPECT_EQ(document.GetPage(document.GetPageCount() + 1), nullptr);
    auto* second = dynamic_cast<TkwImagePage*>(document.GetPage(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPicture(), nullptr);  // the frame is decoded when drawn
    EXPECT_EQ(document.GetPage(2), second);
    const Bitmap drawn = DrawPage(second, 24, 16, 0);
    ASSERT_NE(second->GetPicture(), nullptr);
    // Frame 2 is the quarter-size copy in the little-endian file and the mirrored one in the big-endian file.
    if (std::string(file) == "frames3_le.tif") {
      EXPECT_EQ(second->GetPageSize().Width, 12);
      ExpectQuadrants(drawn, 24, 16);
    } else {
      ExpectColor(drawn.GetPixel(6, 4), kGreen, 8);
      ExpectColor(drawn.GetPixel(18, 4), kRed, 8);
    }
  }
}

TEST(TkwImageHandlerTest, FaxResolutionKeepsThePageProportions) {
  // 32 x 16 pixels at 204 x 98 dpi: the page is as tall as 16 * 204 / 98 rows of square pixels.
  TkwTIFFHandler document;
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("fax.tif")), u"");
  TkwPage* page = document.GetPage(1);
  EXPECT_EQ(page->GetPageSize().Width, 32);
  EXPECT_EQ(page->GetPageSize().Height, 33);
  // The black block (left half, top half of the rows) still covers the top half of the page.
  const Bitmap drawn = DrawPage(page, 32, 33, 0);
  ExpectColor(drawn.GetPixel(8, 14), MakeArgb(255, 0, 0, 0));
  ExpectColor(drawn.GetPixel(8, 19), kWhite);
}

TEST(TkwImageHandlerTest, LoadFailures) {
  TkwImageHandler document;
  try {
    document.LoadFromFile(u"/nonexistent/picture.gif", u"");
    FAIL() << "no exception";
  } catch (const ExFileNotFound& e) {
    EXPECT_STREQ(e.what(), "File Not found");
  }
  EXPECT_FALSE(document.GetIsLoaded());

  // A stream handed over is freed also when its bytes cannot be decoded (the leak check would report it).
  const std::uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
  EXPECT_THROW(document.LoadFromStream(new MemoryStream(std::span<const std::uint8_t>(junk)), u"", true),
               EImageError);
  EXPECT_THROW(document.LoadFromStream(nullptr, u"", false), ExInvalidStream);
  EXPECT_FALSE(document.GetIsLoaded());
}

// A JPEG file cut short is shown as far as its data goes, the rest of its page blank, as viewers show it.
TEST(TkwImageHandlerTest, ACutJpegFileShowsItsFirstRows) {
  Bitmap bands(32, 64, PixelFormat::Rgb24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) bands.SetPixel(x, y, y < 32 ? kRed : kBlue);
  MemoryStream encoded;
  EncodeJpeg(bands, encoded, 90);
  const std::span<const std::uint8_t> bytes = encoded.GetBytes();
  // Cut in the middle of the coded data, which the start-of-scan segment heads.
  std::size_t scan = 0;
  while (scan + 3 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA)) ++scan;
  ASSERT_LT(scan + 3, bytes.size());
  scan += 2 + std::size_t(bytes[scan + 2] << 8 | bytes[scan + 3]);
  TkwJPEGHandler document;
  document.LoadFromStream(new MemoryStream(bytes.first(scan + (bytes.size() - scan) / 2)), u"", true);
  ASSERT_EQ(document.GetPageCount(), 1);
  const Bitmap drawn = DrawPage(document.GetPage(1), 32, 64, 0);
  ExpectColor(drawn.GetPixel(16, 8), kRed, 8);
  ExpectColor(drawn.GetPixel(16, 60), kWhite);
}

TEST(TkwImageHandlerTest, ATIFFFrameTooLargeToDecodeFailsTheLoad) {
  // One bilevel frame of 1000000 x 1000000 pixels: the header alone, a few hundred bytes.
  test::Bytes tiff;
  tiff.Raw({'I', 'I', 42, 0}).U32(8).U16(8);
  const std::uint32_t entries[][3] = {{256, 4, 1000000}, {257, 4, 1000000}, {258, 3, 1}, {259, 3, 1},
                                      {262, 3, 1},       {273, 4, 110},     {278, 4, 1000000}, {279, 4, 1}};
  for (const auto& e : entries) tiff.U16(e[0]).U16(e[1]).U32(1).U32(e[2]);
  tiff.U32(0).U8(0);
  TkwTIFFHandler document;
  try {
    document.LoadFromStream(new MemoryStream(std::span<const std::uint8_t>(tiff.Data())), u"", true);
    FAIL() << "no exception";
  } catch (const EImageTooLarge& e) {
    EXPECT_STREQ(e.what(), kMsgImageTooLarge);
  }
  EXPECT_FALSE(document.GetIsLoaded());
}

TEST(TkwImageHandlerTest, AFailedReloadKeepsTheLoadedDocument) {
  TkwTIFFHandler document;
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("frames3_le.tif")), u"");
  TkwPage* first = document.GetPage(1);
  const Bitmap before = DrawPage(first, 24, 16, 0);
  test::TempFile broken(".tif");
  WriteFileBytes(broken.Path(), std::vector<std::uint8_t>{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_ANY_THROW(document.LoadFromFile(broken.UPath(), u""));
  EXPECT_EQ(document.GetPageCount(), 3);
  EXPECT_EQ(document.GetPage(1), first);
  // Frames not yet decoded still decode from the kept bytes.
  ExpectThirdFrame(document.GetPage(3));
}

TEST(TkwImageHandlerTest, ReloadingReplacesPagesAndTheirSource) {
  TkwTIFFHandler document;
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("frames3_le.tif")), u"");
  static_cast<void>(DrawPage(document.GetPage(1), 24, 16, 0));
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("frames2_be.tif")), u"");
  EXPECT_EQ(document.GetPageCount(), 2);
  EXPECT_EQ(document.GetPage(3), nullptr);
  auto* page = dynamic_cast<TkwImagePage*>(document.GetPage(1));
  EXPECT_EQ(page->GetPicture(), nullptr);
  ExpectQuadrants(DrawPage(page, 24, 16, 0), 24, 16);
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("quad24.png")), u"");
  EXPECT_EQ(document.GetPageCount(), 1);
  EXPECT_FALSE(document.IsTIFF());
}

TEST(TkwImageHandlerTest, StreamsNeedNotOutliveTheDocument) {
  TkwTIFFHandler document;
  {
    MemoryStream stream(ReadFileBytes(DocumentFixture("frames3_le.tif")));
    stream.SetPosition(5);  // loading reads from the start whatever the position
    document.LoadFromStream(&stream, u"", false);
  }
  ExpectThirdFrame(document.GetPage(3));

  // Handed over, the stream lives as long as the document.
  auto* owned = new MemoryStream(ReadFileBytes(DocumentFixture("quad24.gif")));
  TkwImageHandler gif;
  gif.LoadFromStream(owned, u"", true);
  EXPECT_EQ(owned->GetSize(), 101);
}

}  // namespace
}  // namespace kw
