#include "kwRTFPicture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Canvas.h"
#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "PngCodec.h"
#include "RTFImageTestUtil.h"
#include "RTFWriterFixtures.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "kwRTFHeader.h"
#include "kwRTFImageEncoders.h"
#include "kwvConvUtils.h"

namespace kw::rtf {
namespace {

using testing::HexToBytes;
using testing::QuadrantBitmap;

std::unique_ptr<TkwRTFPicture> Picture(TkwRTFHeader& header, const TkwRTFGraphic& graphic,
                                       TkwOutputImageFormat format, bool binary = false) {
  auto picture = std::make_unique<TkwRTFPicture>(graphic, header);
  picture->GetSettings().SetOutputImageFormat(format);
  picture->SetGraphicDataInBinary(binary);
  picture->SetDisplayRect(MakeRect(10, 20, 110, 70));
  return picture;
}

// The text between the blip's "\picbmp\picbpp4 " and the end of the \pict group.
std::string PictData(const std::string& pict) {
  const std::string start = "\\picbmp\\picbpp4 ";
  const std::size_t at = pict.find(start);
  if (at == std::string::npos) return {};
  return pict.substr(at + start.size(), pict.size() - at - start.size() - 1);
}

TEST(TkwRTFPicture, ShapeStandsAtTheDisplayRectangleInTwips) {
  TkwRTFHeader header;
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind);
    auto picture = Picture(header, TkwRTFGraphic(QuadrantBitmap(4, 4)), TkwOutputImageFormat::ifPNG);
    picture->GetSettings().SetBehindText(behind);
    const std::string shape = picture->Encode();
    const std::string flag = behind ? "1" : "0";
    EXPECT_EQ(shape.rfind("{\\shp{\\*\\shpinst\\shpleft150\\shptop300\\shpright1650\\shpbottom1050"
                          "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt" +
                              flag + "\\shpz0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}"
                                     "{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn pib}{\\sv{\\pict\\picw1500\\pich750"
                                     "\\picwgoal1500\\pichgoal750\\pngblip\\picbmp\\picbpp4 ",
                          0),
              0u);
    const std::string tail = "}}}{\\sp{\\sn pibFlags}{\\sv 2}}{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}"
                             "{\\sp{\\sn fUseShapeAnchor}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}"
                             "{\\sp{\\sn fBehindDocument}{\\sv " +
                             flag + "}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}}";
    ASSERT_GE(shape.size(), tail.size());
    EXPECT_EQ(shape.substr(shape.size() - tail.size()), tail);
    // The inline form is the \pict group of the shape.
    const std::string pict = picture->EncodeInline();
    EXPECT_EQ(pict.rfind("{\\pict\\picw1500", 0), 0u);
    EXPECT_NE(shape.find("{\\sv" + pict + "}}"), std::string::npos);
  }
}

// Default settings: a metafile with the bitmap, in hexadecimal, ended by the end-of-file record.
TEST(TkwRTFPicture, DefaultSettingsWriteAMetafileWithTheBitmap) {
  TkwRTFHeader header;
  const Bitmap bitmap = QuadrantBitmap(5, 3);
  auto picture = std::make_unique<TkwRTFPicture>(TkwRTFGraphic(bitmap), header);
  picture->SetDisplayRect(MakeRect(0, 0, 5, 3));
  MemoryStream bmp;
  const AnsiString records = BitmapToWMFHex(bmp, bitmap);
  const std::string pict = picture->EncodeInline();
  EXPECT_EQ(pict, "{\\pict\\picw75\\pich45\\picwgoal75\\pichgoal45\\wmetafile8\\picbmp\\picbpp4 " + records +
                      BytesToHex(bmp.ReadRemaining()) + "030000000000}");
  // Rendering switched Stretch on.
  EXPECT_TRUE(picture->GetSettings().GetStretch());
}

// Binary data for the blips other readers take raw; the metafile with a bitmap stays hexadecimal (its
// header and end record exist only as text), also for the formats written that way.
TEST(TkwRTFPicture, BinaryOrHexadecimalData) {
  TkwRTFHeader header;
  const TkwRTFGraphic graphic(QuadrantBitmap(6, 4));
  struct TCase {
    TkwOutputImageFormat Format;
    std::string Blip;
    bool Binary;
  };
  const TCase cases[] = {{TkwOutputImageFormat::ifPNG, "\\pngblip", true},
                         {TkwOutputImageFormat::ifJPEG, "\\jpegblip", true},
                         {TkwOutputImageFormat::ifMetafile, "\\emfblip", true},
                         {TkwOutputImageFormat::ifBMP, "\\wmetafile8", false},
                         {TkwOutputImageFormat::ifGIF, "\\wmetafile8", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Blip);
    const std::string hex = PictData(Picture(header, graphic, c.Format)->EncodeInline());
    const std::string binary = PictData(Picture(header, graphic, c.Format, true)->EncodeInline());
    EXPECT_NE(Picture(header, graphic, c.Format, true)->EncodeInline().find(c.Blip + "\\picbmp"), std::string::npos);
    if (!c.Binary) {
      EXPECT_EQ(binary, hex);
      EXPECT_EQ(hex.substr(hex.size() - 12), "030000000000");
      continue;
    }
    const std::vector<std::uint8_t> bytes = HexToBytes(hex);
    const std::string prefix = "\\bin" + std::to_string(bytes.size()) + " ";
    ASSERT_EQ(binary.rfind(prefix, 0), 0u) << binary.substr(0, 20);
    EXPECT_EQ(binary.substr(prefix.size()), std::string(bytes.begin(), bytes.end()));
  }
}

TEST(TkwRTFPicture, WrittenPNGIsTheBitmap) {
  TkwRTFHeader header;
  const Bitmap bitmap = QuadrantBitmap(9, 7);
  const std::string data = PictData(Picture(header, TkwRTFGraphic(bitmap), TkwOutputImageFormat::ifPNG)->EncodeInline());
  const Bitmap decoded = DecodePng(HexToBytes(data));
  ASSERT_EQ(decoded.GetWidth(), 9);
  ASSERT_EQ(decoded.GetHeight(), 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(decoded.GetPixel(x, y), bitmap.GetPixel(x, y)) << x << "," << y;
}

// The metafile holds the graphic: played back it draws the bitmap's colours where they were.
TEST(TkwRTFPicture, EnhancedMetafileDrawsTheGraphic) {
  TkwRTFHeader header;
  auto picture = Picture(header, TkwRTFGraphic(QuadrantBitmap(20, 10)), TkwOutputImageFormat::ifMetafile);
  const std::string data = PictData(picture->EncodeInline());
  Metafile metafile;
  metafile.LoadFromBytes(HexToBytes(data));
  EXPECT_EQ(metafile.GetWidth(), 20);
  EXPECT_EQ(metafile.GetHeight(), 10);
  Bitmap played(20, 10, PixelFormat::PArgb32);
  {
    Canvas canvas(std::make_unique<RasterCanvasBackend>(played));
    PlayMetafile(metafile, canvas, TRect{0, 0, 20, 10});
  }
  EXPECT_EQ(played.GetPixel(2, 2), MakeArgb(255, 220, 20, 30));
  EXPECT_EQ(played.GetPixel(17, 2), MakeArgb(255, 10, 200, 40));
  EXPECT_EQ(played.GetPixel(2, 8), MakeArgb(255, 30, 40, 210));
}

// A metafile graphic is played into the bitmap over the brush.
TEST(TkwRTFPicture, MetafileGraphicIsPlayedIntoTheBitmap) {
  Metafile metafile;
  metafile.SetWidth(8);
  metafile.SetHeight(6);
  {
    const std::unique_ptr<Canvas> canvas = CreateMetafileCanvas(metafile);
    canvas->SetBrush({clBlue, CanvasBrushStyle::Solid});
    canvas->FillRect({0, 0, 4, 6});
  }
  TkwRTFHeader header;
  const std::string data =
      PictData(Picture(header, TkwRTFGraphic(metafile), TkwOutputImageFormat::ifPNG)->EncodeInline());
  const Bitmap decoded = DecodePng(HexToBytes(data));
  ASSERT_EQ(decoded.GetWidth(), 8);
  ASSERT_EQ(decoded.GetHeight(), 6);
  EXPECT_EQ(decoded.GetPixel(1, 3) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(decoded.GetPixel(6, 3) & 0xFFFFFF, 0xFFFFFFu);  // the white brush
}

// A graphic that cannot be drawn: the JPEG, EMF and metafile-bitmap pictures raise the picture error, a
// PNG picture is written without data.
TEST(TkwRTFPicture, GraphicThatCannotBeDrawn) {
  TkwRTFHeader header;
  const TkwRTFGraphic empty;
  for (const auto format : {TkwOutputImageFormat::ifJPEG, TkwOutputImageFormat::ifMetafile,
                            TkwOutputImageFormat::ifBMP, TkwOutputImageFormat::ifCCITT4}) {
    SCOPED_TRACE(static_cast<int>(format));
    EXPECT_THROW(Picture(header, empty, format)->Encode(), ERTFPictureError);
  }
  EXPECT_EQ(Picture(header, empty, TkwOutputImageFormat::ifPNG)->EncodeInline(),
            "{\\pict\\picw1500\\pich750\\picwgoal1500\\pichgoal750\\pngblip}");
}

// The paragraph leaves out only the picture that fails; its text and the other pictures stay.
TEST(TkwRTFPicture, ParagraphKeepsItsTextAroundAPictureThatFails) {
  TkwRTFHeader header;
  TkwRTFParagraph paragraph(header, -1, TkwRTFParagraphDestinations{TkwRTFParagraphDestination::pdPage});
  TkwParagraphItem& item = paragraph.GetParagraph();
  item.InsertTextItem(u"before", 0, 0, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  item.InsertImageItem(TkwRTFGraphic(), false, MakeRect(0, 0, 10, 10));
  item.InsertImageItem(TkwRTFGraphic(QuadrantBitmap(2, 2)), true, MakeRect(0, 0, 10, 10));
  item.InsertTextItem(u"after", 0, 0, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  const std::string rtf = paragraph.Encode();
  EXPECT_NE(rtf.find("before"), std::string::npos);
  EXPECT_NE(rtf.find("after"), std::string::npos);
  EXPECT_EQ(rtf.find("\\shp{"), rtf.rfind("\\shp{"));  // one shape: the one that could be drawn
  EXPECT_NE(rtf.find("\\shpfblwtxt1"), std::string::npos);
  EXPECT_NE(rtf.find("\\wmetafile8"), std::string::npos);
}

// The metafile records hold sizes in 16 bits: a bitmap wider or higher than 32767 pixels is written as PNG.
TEST(TkwRTFPicture, BitmapsBeyondTheMetafileSizesAreWrittenAsPNG) {
  TkwRTFHeader header;
  struct TCase {
    int Width, Height;
    std::string Blip;
  };
  const TCase cases[] = {{32767, 1, "\\wmetafile8"}, {32768, 1, "\\pngblip"}, {1, 40000, "\\pngblip"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    const std::string pict =
        Picture(header, TkwRTFGraphic(Bitmap(c.Width, c.Height, PixelFormat::Rgb24)), TkwOutputImageFormat::ifBMP)
            ->EncodeInline();
    EXPECT_NE(pict.find(c.Blip + "\\picbmp"), std::string::npos);
    if (c.Blip == "\\pngblip") {
      const Bitmap decoded = DecodePng(HexToBytes(PictData(pict)));
      EXPECT_EQ(decoded.GetWidth(), c.Width);
      EXPECT_EQ(decoded.GetHeight(), c.Height);
    }
  }
}

// AutoSize stretches the graphic over Width x Height and leaves Stretch as it was.
TEST(TkwRTFPicture, AutoSizeRendersAtWidthAndHeight) {
  TkwRTFHeader header;
  TkwRTFPicture picture(TkwRTFGraphic(QuadrantBitmap(4, 2)), header);
  picture.GetSettings().SetAutoSize(true);
  picture.SetWidth(8.4);
  picture.SetHeight(4.5);  // halves go to the even neighbour
  const std::optional<Bitmap> bitmap = picture.RenderBitmap();
  ASSERT_TRUE(bitmap.has_value());
  EXPECT_EQ(bitmap->GetWidth(), 8);
  EXPECT_EQ(bitmap->GetHeight(), 4);
  EXPECT_EQ(bitmap->GetFormat(), PixelFormat::Rgb24);
  EXPECT_EQ(bitmap->GetPixel(0, 0), MakeArgb(255, 220, 20, 30));
  EXPECT_EQ(bitmap->GetPixel(7, 0), MakeArgb(255, 10, 200, 40));
  EXPECT_FALSE(picture.GetSettings().GetStretch());
}

// The office suite's PDF of the reference document with one picture of each format (scripts/
// make_word_references.sh rtfwriter): four images, each at the display size, not at its 64 x 48 pixels.
TEST(TkwRTFPicture, OfficeSuiteShowsEveryPictureAtItsDisplaySize) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/rtf/refs/pictures.soffice.pdfimages");
  ASSERT_TRUE(in) << "missing reference; run scripts/make_word_references.sh rtfwriter";
  int images = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    std::string page, num, type, color, enc, interp, object, generation;
    int width = 0, height = 0, comp = 0, bpc = 0;
    double xppi = 0, yppi = 0;
    if (!(row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >>
          generation >> xppi >> yppi) ||
        type != "image")
      continue;
    SCOPED_TRACE(line);
    ++images;
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_NEAR(width / xppi * 96, testing::kPictureFixtureWidth, 1.5);
    EXPECT_NEAR(height / yppi * 96, testing::kPictureFixtureHeight, 1.5);
  }
  EXPECT_EQ(images, 4);
}

}  // namespace
}  // namespace kw::rtf
