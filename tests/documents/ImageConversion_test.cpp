// Assign and Save of the image document types.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EmfPlayer.h"
#include "ImageCodecs.h"
#include "Metafile.h"
#include "TiffCodec.h"
#include "documents/DocumentTestUtil.h"
#include "kwBMPHandler.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvDocumentFramework.h"
#include "kwJPEGHandler.h"
#include "kwMetaFileHandler.h"
#include "kwPNGHandler.h"
#include "kwTIFFHandler.h"
#include "kwvPDFDocument.h"
#include "platform/ImageTestUtil.h"

namespace kw {
namespace {

using test::DocumentFixture;
using test::ExpectColor;

// Samples are compared with these opaque colours; MakeArgb takes alpha first, then red, green and
// blue.
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);
constexpr Argb kYellow = MakeArgb(255, 255, 255, 0);

// A page of a given size in points that paints its left half green.
class TFakePage : public TkwBasePage {
 public:
  // The page keeps its size in points and converts it on request, so nothing is fixed to the unit
  // its document had when the page was added.
  TFakePage(TkwBaseDocumentHandler& owner, double widthPt, double heightPt)
      : FOwner(owner), FWidthPt(widthPt), FHeightPt(heightPt) {}
  // Answers in the unit the owning document has at the time of the call. The braces list the
  // height before the width, so swapping them would turn a 612 x 792 page on its side.
  TkwPageSize GetPageSize() override {
    const TkwMeasurementUnit unit = FOwner.GetMeasurementUnit();
    return {double(ConvertUnit(TkwMeasurementUnit::muPoints, unit, FHeightPt)),
            double(ConvertUnit(TkwMeasurementUnit::muPoints, unit, FWidthPt))};
  }
  // Paints relative to the pixel size it is given and ignores resolution and rotation. The right
  // half is left untouched, so a test can see there which background the caller prepared. Green
  // sits in the middle byte of 0x00FF00, so the colour is the same whether red or blue comes
  // first.
  void Draw(Canvas& canvas, int width, int height, int, int, int) override {
    canvas.SetBrush({0x00FF00, CanvasBrushStyle::Solid});
    canvas.FillRect({0, 0, width / 2, height});
  }

 private:
  // A plain reference back to the document that holds this page, valid because the pages are
  // members of that document and go with it.
  TkwBaseDocumentHandler& FOwner;
  double FWidthPt, FHeightPt;
};

class TFakeDocument : public TkwBaseDocument {
 public:
  // Sizes are in points, 72 to the inch, whatever unit the document reports in.
  void AddPage(double widthPt, double heightPt) {
    FPages.push_back(std::make_unique<TFakePage>(*this, widthPt, heightPt));
  }
  int GetPageCount() override { return int(FPages.size()); }
  // Page numbers start at 1: with two pages, 1 and 2 map to elements 0 and 1, while 0 and 3 give
  // null. The document keeps ownership of the page returned.
  TkwPage* GetPage(int index) override {
    return index >= 1 && index <= GetPageCount() ? FPages[std::size_t(index - 1)].get() : nullptr;
  }

 private:
  // Held by pointer so that a page handed out by GetPage stays at its address when AddPage makes
  // the vector grow.
  std::vector<std::unique_ptr<TFakePage>> FPages;
};

// The picture is 96 pixels per inch in each unit: 612 pt / 72 * 96 = 816 wide and 792 pt / 72 * 96
// = 1056 high. A conversion left out or done twice would change these numbers for at least one of
// the units.
TEST(ImageAssignTest, PagesRenderAtTheirSizeWhateverTheSourceUnit) {
  for (const TkwMeasurementUnit unit :
       {TkwMeasurementUnit::muPoints, TkwMeasurementUnit::muPixels, TkwMeasurementUnit::muInches}) {
    SCOPED_TRACE(int(unit));
    TFakeDocument source;
    source.AddPage(612, 792);
    // Set after the page was added, which works because TFakePage converts at each GetPageSize
    // call.
    source.SetMeasurementUnit(unit);
    TkwPNGHandler target;
    target.Assign(source, u"");
    ASSERT_EQ(target.GetPageCount(), 1);
    const auto* page = dynamic_cast<TkwImagePage*>(target.GetPage(1));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetPicture(), nullptr);
    EXPECT_EQ(page->GetPicture()->GetWidth(), 816);
    EXPECT_EQ(page->GetPicture()->GetHeight(), 1056);
    // The page is green up to x = 408, so 100 lies in the painted half and 700 in the half that
    // must show the white background.
    ExpectColor(page->GetPicture()->GetPixel(100, 500), kGreen);
    ExpectColor(page->GetPicture()->GetPixel(700, 500), MakeArgb(255, 255, 255, 255));
  }
}

// Covers one Assign into a document that already has pages: the order of the range, the numbers in
// the events, the encoder resolution and the error for a page the source lacks.
TEST(ImageAssignTest, RangeEventsResolutionAndAppending) {
  TFakeDocument source;
  source.AddPage(72, 36);
  source.AddPage(36, 72);
  source.AddPage(72, 72);
  TkwTIFFHandler target;
  target.LoadFromFile(UTF8ToUnicode(DocumentFixture("frames3_le.tif")), u"");
  TkwImageEncoderParams params;
  params.SetXResolution(200);
  params.SetYResolution(100);
  target.SetEncoderParams(&params);
  // Pairs of input and output page number. The begin handler records 0 as output, so {3, 0} is the
  // start of source page 3 and {3, 4} its end as target page 4.
  std::vector<std::pair<int, int>> events;
  target.SetBeginAssignPage(
      [&](TObject&, TkwBeginCopyPageEventArgs& a) { events.emplace_back(a.GetInputPageNumber(), 0); });
  target.SetEndAssignPage([&](TObject&, TkwEndCopyPageEventArgs& a) {
    events.emplace_back(a.GetInputPageNumber(), a.GetOutputPageNumber());
  });
  // The range is followed as written, not sorted: source page 3 becomes page 4 and source page 1
  // becomes page 5.
  target.Assign(source, u"3,1");
  // The three frames, never requested, keep their numbers; the copies follow them.
  EXPECT_EQ(target.GetPageCount(), 5);
  EXPECT_EQ((events), (std::vector<std::pair<int, int>>{{3, 0}, {3, 4}, {1, 0}, {1, 5}}));
  const auto* fourth = dynamic_cast<TkwImagePage*>(target.GetPage(4));
  // Source page 3 is 72 x 72 pt, one inch each way, so 200 x 100 dots per inch give 200 x 100
  // pixels. Source page 1 is 36 pt high: 36 / 72 * 100 = 50.
  EXPECT_EQ(fourth->GetPicture()->GetWidth(), 200);
  EXPECT_EQ(fourth->GetPicture()->GetHeight(), 100);
  EXPECT_EQ(fourth->GetPicture()->GetDpiX(), 200);
  EXPECT_EQ(dynamic_cast<TkwImagePage*>(target.GetPage(5))->GetPicture()->GetHeight(), 50);
  EXPECT_EQ(target.GetPage(1)->GetPageSize().Width, 24);
  // The source has three pages, so a range naming a fourth is refused.
  EXPECT_THROW(target.Assign(source, u"4"), ExInvalidPageError);
}

// Collects what a document asks for while saving and hands out a fresh memory stream for each item.
struct TOutputs {
  // Requests and Streams grow together: the stream at an index received the item requested at that
  // index.
  std::vector<std::pair<TkwOutputItem, int>> Requests;
  // Each stream is held by pointer because the document is given its raw address, which must
  // survive the vector growing during a save of several pages.
  std::vector<std::unique_ptr<MemoryStream>> Streams;

  // The handler captures this object, so the collector must stay in place and outlive each save of
  // the document.
  void Attach(TkwBaseDocument& document) {
    document.SetOnNeedOutputStream([this](TObject&, TkwNeedOutputStreamEventArgs& a) {
      Requests.emplace_back(a.GetOutputItem(), a.GetPageNumber());
      Streams.push_back(std::make_unique<MemoryStream>());
      a.SetOutputStream(Streams.back().get());
    });
  }
};

// Each type is saved first with one page, which is requested as a single document item, then with
// two, which are requested page by page. JPEG is lossy and gets a colour tolerance of 24; PNG and
// BMP must match exactly.
TEST(ImageSaveTest, RasterTypesWriteOnePicturePerPage) {
  struct TCase {
    std::unique_ptr<TkwImageHandler> (*Make)();
    ImageFormat Format;
    int Tolerance;
  };
  using TMake = std::unique_ptr<TkwImageHandler> (*)();
  // A lambda without captures converts to the plain function pointer the table stores. It must
  // return the base pointer type itself, as function pointers do not convert between return types.
  const TMake jpeg = [] { return std::unique_ptr<TkwImageHandler>(std::make_unique<TkwJPEGHandler>()); };
  const TMake png = [] { return std::unique_ptr<TkwImageHandler>(std::make_unique<TkwPNGHandler>()); };
  const TMake bmp = [] { return std::unique_ptr<TkwImageHandler>(std::make_unique<TkwBitmapHandler>()); };
  const TCase cases[] = {{jpeg, ImageFormat::Jpeg, 24}, {png, ImageFormat::Png, 0}, {bmp, ImageFormat::Bmp, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Format));
    const auto document = c.Make();
    document->LoadFromFile(UTF8ToUnicode(DocumentFixture("quad24.png")), u"");
    TOutputs single;
    single.Attach(*document);
    EXPECT_TRUE(document->Save());
    EXPECT_EQ(single.Requests, (std::vector<std::pair<TkwOutputItem, int>>{{TkwOutputItem::oiDocument, 1}}));

    // Two pages: one output item per page, read back through the decoders.
    TFakeDocument source;
    // 18 x 12 pt at 96 pixels per inch is 24 x 16 pixels, the size checked below.
    source.AddPage(18, 12);
    // Assign appends, so the loaded picture stays page 1 and the green page becomes page 2.
    document->Assign(source, u"");
    // A new collector keeps the request of the first save out of the list compared here.
    TOutputs two;
    two.Attach(*document);
    EXPECT_TRUE(document->Save());
    const std::vector<std::pair<TkwOutputItem, int>> pages = {{TkwOutputItem::oiPage, 1},
                                                              {TkwOutputItem::oiPage, 2}};
    EXPECT_EQ(two.Requests, pages);
    ASSERT_EQ(two.Streams.size(), 2u);
    EXPECT_EQ(DetectImageFormat(two.Streams[0]->GetBytes()), c.Format);
    const Bitmap first = DecodeImage(two.Streams[0]->GetBytes());
    ExpectColor(first.GetPixel(2, 2), kRed, c.Tolerance);
    ExpectColor(first.GetPixel(20, 12), kYellow, c.Tolerance);
    const Bitmap second = DecodeImage(two.Streams[1]->GetBytes());
    EXPECT_EQ(second.GetWidth(), 24);
    ExpectColor(second.GetPixel(2, 2), kGreen, c.Tolerance);
  }
}

// JPEG has no alpha channel, so a transparent pixel needs a background colour when written; the
// sample at (12, 20) must come out white while the opaque red stays.
TEST(ImageSaveTest, JpegFlattensTransparencyOntoWhite) {
  TkwJPEGHandler document;
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("quad24.ico")), u"");
  TOutputs out;
  out.Attach(document);
  document.Save();
  const Bitmap saved = DecodeImage(out.Streams.at(0)->GetBytes());
  ExpectColor(saved.GetPixel(12, 20), MakeArgb(255, 255, 255, 255), 8);
  ExpectColor(saved.GetPixel(2, 2), kRed, 24);
}

// No page is requested before the first save, so Save has to fetch the frames itself. Without the
// multi-frame setting each frame is an item of its own; with it the three go into one file,
// requested as one document item.
TEST(ImageSaveTest, TIFFSavesFramesNeverRequested) {
  TkwTIFFHandler document;
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("frames3_le.tif")), u"");
  TOutputs perPage;
  perPage.Attach(document);
  EXPECT_TRUE(document.Save());
  const std::vector<std::pair<TkwOutputItem, int>> pages = {
      {TkwOutputItem::oiPage, 1}, {TkwOutputItem::oiPage, 2}, {TkwOutputItem::oiPage, 3}};
  EXPECT_EQ(perPage.Requests, pages);
  const Bitmap third = DecodeImage(perPage.Streams.at(2)->GetBytes());
  ExpectColor(third.GetPixel(6, 4), kBlue);

  TkwImageEncoderParams params;
  params.SetMultiFrameTIFF(true);
  document.SetEncoderParams(&params);
  test::TempFile file(".tif");
  document.SetOnNeedOutputFileName([&](TObject&, TkwNeedOutputFileNameEventArgs& a) {
    EXPECT_EQ(a.GetOutputItem(), TkwOutputItem::oiDocument);
    a.SetFileName(file.UPath());
  });
  EXPECT_TRUE(document.Save());
  const std::vector<std::uint8_t> bytes = ReadFileBytes(file.Path());
  TiffDecoder saved(bytes);
  // The decoder counts frames from 0, unlike page numbers: frame 1 is the second page.
  ASSERT_EQ(saved.GetFrameCount(), 3);
  EXPECT_EQ(saved.GetFrameInfo(1).Width, 12);
  ExpectColor(saved.DecodeFrame(0).GetPixel(20, 12), kYellow);
  // The system's TIFF tools read the file as three directories.
  const std::string info = test::RunTool("tiffinfo '" + file.Path() + "' 2>&1");
  EXPECT_NE(info.find("TIFF Directory at offset"), std::string::npos);
  // tiffinfo numbers directories from 0, so number 2 is the third.
  EXPECT_NE(info.find("=== TIFF directory 2 ==="), std::string::npos) << info;
}

TEST(ImageSaveTest, MetafilesSaveAsEnhancedMetafiles) {
  // A raster page saves as a metafile holding the picture; a WMF as its converted EMF.
  TkwMetaFileHandler raster;
  TkwPNGHandler png;
  png.LoadFromFile(UTF8ToUnicode(DocumentFixture("quad24.png")), u"");
  raster.Assign(png, u"");
  TOutputs rasterOut;
  rasterOut.Attach(raster);
  EXPECT_TRUE(raster.Save());
  Metafile metafile;
  metafile.LoadFromBytes(rasterOut.Streams.at(0)->GetBytes());
  EXPECT_EQ(metafile.GetWidth(), 24);
  EXPECT_EQ(metafile.GetHeight(), 16);
  // Playing the metafile at its own size keeps the coordinates of the original picture, so the
  // same corners can be sampled.
  Bitmap played(24, 16, PixelFormat::PArgb32);
  Graphics graphics(played);
  PlayMetafile(metafile, graphics, TRectF{0, 0, 24, 16});
  ExpectColor(played.GetPixel(2, 2), kRed, 8);
  ExpectColor(played.GetPixel(20, 12), kYellow, 8);

  // The macro returns from the test, so it stands after the checks that need no corpus. Without
  // the corpus those still run, though the test is reported as skipped.
  KW_SKIP_WITHOUT_CORPUS();
  TkwMetaFileHandler document;
  document.LoadFromFile(UTF8ToUnicode(test::CorpusFile("wmf/santa.wmf")), u"");
  TOutputs out;
  out.Attach(document);
  EXPECT_TRUE(document.Save());
  const auto* page = dynamic_cast<TMetafilePage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  const auto& written = out.Streams.at(0)->GetBytes();
  // With both end iterators given, std::equal also fails when the lengths differ.
  EXPECT_TRUE(std::equal(written.begin(), written.end(), page->GetMetafile().GetBytes().begin(),
                         page->GetMetafile().GetBytes().end()));
}

// Binary mode keeps the bytes unchanged, and the string may hold zero bytes. A file that cannot be
// read gives an empty string, which the callers rule out before comparing.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A JPEG file written to PDF keeps its bytes (RGB and grey); one PDF readers might take in other colours
// (CMYK) and a picture of another format are written as their pixels. The page still shows the picture.
TEST(ImageAssignTest, AJpegFileWrittenToPdfKeepsItsBytes) {
  const struct {
    const char* File;
    bool Kept;
  } cases[] = {{"platform/quad16.jpg", true}, {"platform/quad16_gray.jpg", true},
               {"platform/quad16_cmyk.jpg", false}, {"platform/quad16_progressive.jpg", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = std::string(KW_TEST_DATA_DIR) + "/" + c.File;
    const std::string jpeg = ReadBytes(path);
    ASSERT_FALSE(jpeg.empty());
    TkwJPEGHandler source;
    source.LoadFromFile(UTF8ToUnicode(path), u"");
    test::TempFile pdf(".pdf");
    {
      // The inner block destroys the PDF document before its file is read back, while the
      // temporary file lives on until the end of the case.
      TkwvPDFDocument target;
      target.SetOnNeedOutputFileName(
          [&](TObject&, TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(pdf.UPath()); });
      target.Assign(source, u"");
      target.Save();
    }
    const std::string written = ReadBytes(pdf.Path());
    ASSERT_FALSE(written.empty());
    // The whole JPEG file has to occur in the PDF as one unbroken run of bytes; a picture encoded
    // again would not match.
    EXPECT_EQ(written.find(jpeg) != std::string::npos, c.Kept);
    // The screen draws the decoded pixels as before: the top-left quarter is not white.
    const Bitmap page = test::DrawPage(source.GetPage(1), 16, 16, 0);
    const Argb corner = page.GetPixel(3, 3);
    // DrawPage starts from a white bitmap, so a page that drew nothing would leave all three
    // channels at 255 and fail here.
    EXPECT_FALSE(RedOf(corner) > 240 && GreenOf(corner) > 240 && BlueOf(corner) > 240);
  }
}

// Tells three outcomes apart: an exception when no output is offered, ExNoPageToWrite when there
// are no pages, and a plain False from the base type.
TEST(ImageSaveTest, FailuresAreReported) {
  // Without an output event there is nowhere to write: the save raises rather than answering True.
  TkwPNGHandler document;
  document.LoadFromFile(UTF8ToUnicode(DocumentFixture("quad24.png")), u"");
  EXPECT_ANY_THROW(document.Save());
  // A fresh document has no page to save; the base type does not save at all.
  TkwBitmapHandler fresh;
  EXPECT_THROW(fresh.Save(), ExNoPageToWrite);
  TkwImageHandler icon;
  EXPECT_FALSE(icon.Save());
}

// Pictures and metafiles hold no text: converting them to text or RTF says so instead of failing blind.
TEST(ImageAssignTest, TextOfPicturesIsRefusedWithItsCause) {
  const std::string sources[] = {DocumentFixture("quad24.png"), DocumentFixture("quad24.jpg"),
                                 std::string(KW_TEST_DATA_DIR) + "/platform/brush_blits.wmf",
                                 std::string(KW_TEST_DATA_DIR) + "/export/engine/metafile/state_stretch.emf"};
  for (const std::string& path : sources) {
    SCOPED_TRACE(path);
    const std::unique_ptr<TkwBaseDocument> source = test::OpenDocument(path);
    ASSERT_NE(source, nullptr);
    // Makes sure there are pages to convert, so that the refusal below cannot come from an empty
    // source.
    ASSERT_GT(source->GetPageCount(), 0);
    // These names only select the target type by extension; no such file is created.
    for (const char16_t* extension : {u"out.txt", u"out.rtf"}) {
      const TkwDocumentClass* type = BrevoFramework().LookupDocument(extension);
      ASSERT_NE(type, nullptr);
      const std::unique_ptr<TkwBaseDocument> target = type->Create();
      try {
        target->Assign(*source, u"");
        // Reached only if Assign returns. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "no error";
      } catch (const ExNoTextToConvert& e) {
        EXPECT_STREQ(e.what(), "The document has no text to convert");
      }
    }
  }
}

}  // namespace
}  // namespace kw
