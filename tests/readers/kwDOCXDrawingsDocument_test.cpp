// DOCX documents with pictures, laid out and drawn: where the pictures land, a picture that does not decode,
// and the pictures of each page of corpus documents against those of the office suite's PDF
// (refs/corpus/images.txt, written by scripts/make_word_references.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "CorpusTestUtil.h"
#include "PngCodec.h"
#include "documents/DocumentTestUtil.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"
#include "kwvDOCXDocument.h"
#include "kwvPDFDocument.h"
#include "kwvTextDocument.h"
#include "readers/docx/DrawingFixtures.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
void RegisterBuiltins();
namespace {

using test::kDrawingNs;
using test::kRelsHead;
using test::Relationship;

namespace fs = std::filesystem;

// A 4 x 4 PNG of one colour.
std::string SolidPng(Argb color) {
  Bitmap bitmap(4, 4, PixelFormat::Argb32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, y, color);
  MemoryStream stream;
  EncodePng(bitmap, stream);
  stream.SetPosition(0);
  const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
  return {bytes.begin(), bytes.end()};
}

std::string Blip(std::string_view id) {
  return R"(<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=")" + std::string(id) +
         R"("/></pic:blipFill></pic:pic></a:graphicData></a:graphic>)";
}

// A letter page, margins of an inch: a red inline picture of 96 x 48 pixels after "before", a blue one
// anchored 2 inches right and 3 inches down from the page's corner, a picture whose data is no picture, and
// a green VML picture of 72 x 36 points in the header.
std::vector<std::uint8_t> PicturePackage() {
  const std::string body =
      R"(<w:p><w:r><w:t xml:space="preserve">before </w:t></w:r><w:r><w:drawing><wp:inline>)"
      R"(<wp:extent cx="914400" cy="457200"/>)" +
      Blip("rId1") +
      R"(</wp:inline></w:drawing></w:r></w:p><w:p><w:r><w:drawing><wp:anchor behindDoc="0" distL="0" distR="0">)"
      R"(<wp:positionH relativeFrom="page"><wp:posOffset>1828800</wp:posOffset></wp:positionH>)"
      R"(<wp:positionV relativeFrom="page"><wp:posOffset>2743200</wp:posOffset></wp:positionV>)"
      R"(<wp:extent cx="914400" cy="914400"/><wp:wrapSquare wrapText="bothSides"/>)" +
      Blip("rId2") +
      R"(</wp:anchor></w:drawing></w:r><w:r><w:t>beside</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline>)"
      R"(<wp:extent cx="914400" cy="914400"/>)" +
      Blip("rId3") +
      R"(</wp:inline></w:drawing></w:r><w:r><w:t>after</w:t></w:r></w:p>)"
      R"(<w:sectPr><w:headerReference w:type="default" r:id="rId9"/><w:pgSz w:w="12240" w:h="15840"/>)"
      R"(<w:pgMar w:top="1440" w:bottom="1440" w:left="1440" w:right="1440" w:header="360"/></w:sectPr>)";
  return test::MakeFolderPackage(
      {{"_rels/.rels", std::string(kRelsHead) + Relationship("rId1", "officeDocument", "word/document.xml") +
                           "</Relationships>"},
       {"word/document.xml", "<w:document " + std::string(kDrawingNs) + "><w:body>" + body + "</w:body></w:document>"},
       {"word/_rels/document.xml.rels",
        std::string(kRelsHead) + Relationship("rId1", "image", "media/red.png") +
            Relationship("rId2", "image", "media/blue.png") + Relationship("rId3", "image", "media/bad.png") +
            Relationship("rId9", "header", "header1.xml") + "</Relationships>"},
       {"word/header1.xml",
        "<w:hdr " + std::string(kDrawingNs) +
            R"(><w:p><w:r><w:pict><v:shape style="width:72pt;height:36pt"><v:imagedata r:id="rId1"/>)"
            R"(</v:shape></w:pict></w:r></w:p></w:hdr>)"},
       // The header's rId1 is the green picture; the body's rId1 the red one.
       {"word/_rels/header1.xml.rels",
        std::string(kRelsHead) + Relationship("rId1", "image", "media/green.png") + "</Relationships>"},
       {"word/media/red.png", SolidPng(MakeArgb(255, 255, 0, 0))},
       {"word/media/blue.png", SolidPng(MakeArgb(255, 0, 0, 255))},
       {"word/media/green.png", SolidPng(MakeArgb(255, 0, 255, 0))},
       {"word/media/bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "truncated"}});
}

// The bounding box of the pixels close to colour; empty when there are none.
TRect ColourBox(const Bitmap& bitmap, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  TRect box{bitmap.GetWidth(), bitmap.GetHeight(), 0, 0};
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const Argb p = bitmap.GetPixel(x, y);
      if (std::abs(RedOf(p) - r) < 40 && std::abs(GreenOf(p) - g) < 40 && std::abs(BlueOf(p) - b) < 40) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
    }
  return box.Right > box.Left ? box : TRect{};
}

// The pictures with data laid out on a page, in lines, headers, footers and text boxes too.
void CountPictures(const TkwDocItem* item, int& count) {
  if (item == nullptr) return;
  if (const auto* picture = dynamic_cast<const TkwWordImage*>(item)) {
    if (picture->GetImageStream() != nullptr && picture->GetImageStream()->GetSize() > 0) ++count;
    return;
  }
  if (const auto* box = dynamic_cast<const TkwTextBox*>(item)) {
    for (const TkwDocItem* child : box->GetLayoutedDocItems()) CountPictures(child, count);
    return;
  }
  if (const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item)) {
    for (const TkwDocItem* child : element->GetlayoutedElements()) CountPictures(child, count);
    return;
  }
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
    for (const TkwDocItem* child : composite->GetItems()) CountPictures(child, count);
}

class DOCXPictureDocumentTest : public testing::Test {
 protected:
  void SetUp() override { RegisterBuiltins(); }
};

TEST_F(DOCXPictureDocumentTest, PicturesLandWhereTheyArePlacedAndABadOneIsLeftOut) {
  test::TempFile file(".docx");
  const std::vector<std::uint8_t> bytes = PicturePackage();
  std::ofstream(file.Path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);

  // Inline: after "before" on the first line, 96 x 48.
  const TRect red = ColourBox(page, 255, 0, 0);
  EXPECT_EQ(red.Right - red.Left, 96);
  EXPECT_EQ(red.Bottom - red.Top, 48);
  EXPECT_GT(red.Left, 96 + 20);
  EXPECT_LT(red.Top, 96 + 40);
  // Anchored to the page: (192, 288), 96 x 96.
  EXPECT_EQ(ColourBox(page, 0, 0, 255), (TRect{192, 288, 288, 384}));
  // The header's own picture, 96 x 48, in the header band.
  const TRect green = ColourBox(page, 0, 255, 0);
  EXPECT_EQ(green.Right - green.Left, 96);
  EXPECT_EQ(green.Bottom - green.Top, 48);
  EXPECT_LT(green.Top, 96);

  // The picture that does not decode shows nothing, and the text after it still shows.
  int pictures = 0;
  for (const TkwDocItem* item : dynamic_cast<TkwvDOCXPage&>(*document.GetPage(1)).GetDrawables())
    CountPictures(item, pictures);
  EXPECT_EQ(pictures, 4);
  int ink = 0;
  for (int y = 0; y < page.GetHeight(); ++y)
    for (int x = 0; x < page.GetWidth(); ++x) {
      const Argb p = page.GetPixel(x, y);
      if (RedOf(p) < 100 && GreenOf(p) < 100 && BlueOf(p) < 100) ++ink;
    }
  EXPECT_GT(ink, 100);
}

// Pictures as another program writes them (python-docx, scripts/make_docx_drawing_fixtures.py).
std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A JPEG picture of a word page, drawn whole, is written to PDF with its own bytes (an RGB and a grey one);
// one PDF readers might take in other colours (CMYK) is written anew. The page drawn on screen still shows
// each picture's pixels.
TEST_F(DOCXPictureDocumentTest, AJpegDrawnWholeKeepsItsBytesInAWrittenPDF) {
  const std::string data = KW_TEST_DATA_DIR;
  const std::string rgb = ReadTestFile(data + "/platform/quad16.jpg");
  const std::string gray = ReadTestFile(data + "/platform/quad16_gray.jpg");
  const std::string cmyk = ReadTestFile(data + "/platform/quad16_cmyk.jpg");
  ASSERT_FALSE(rgb.empty() || gray.empty() || cmyk.empty());
  std::string body;
  for (const char* id : {"rId1", "rId2", "rId3"})
    body += R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/>)" + Blip(id) +
            "</wp:inline></w:drawing></w:r></w:p>";
  body += R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:bottom="1440" w:left="1440")"
          R"( w:right="1440"/></w:sectPr>)";
  const std::vector<std::uint8_t> bytes = test::MakeFolderPackage(
      {{"_rels/.rels", std::string(kRelsHead) + Relationship("rId1", "officeDocument", "word/document.xml") +
                           "</Relationships>"},
       {"word/document.xml", "<w:document " + std::string(kDrawingNs) + "><w:body>" + body + "</w:body></w:document>"},
       {"word/_rels/document.xml.rels",
        std::string(kRelsHead) + Relationship("rId1", "image", "media/rgb.jpeg") +
            Relationship("rId2", "image", "media/gray.jpeg") + Relationship("rId3", "image", "media/cmyk.jpeg") +
            "</Relationships>"},
       {"word/media/rgb.jpeg", rgb},
       {"word/media/gray.jpeg", gray},
       {"word/media/cmyk.jpeg", cmyk}});
  test::TempFile file(".docx"), pdf(".pdf");
  std::ofstream(file.Path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  {
    TkwvPDFDocument target;
    target.SetOnNeedOutputFileName([&](TObject&, TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(pdf.UPath()); });
    target.Assign(document, u"");
    target.Save();
  }
  const std::string written = ReadTestFile(pdf.Path());
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(Occurrences(written, rgb), 1u);
  EXPECT_EQ(Occurrences(written, gray), 1u);
  EXPECT_EQ(Occurrences(written, cmyk), 0u);
  EXPECT_EQ(Occurrences(written, "/Subtype/Image"), 3u);

  // On screen: the three pictures, an inch square each, show their three quarters that are not white.
  const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
  int inked = 0;
  for (int y = 0; y < page.GetHeight(); ++y)
    for (int x = 0; x < page.GetWidth(); ++x) {
      const Argb p = page.GetPixel(x, y);
      if (!(RedOf(p) > 240 && GreenOf(p) > 240 && BlueOf(p) > 240)) ++inked;
    }
  EXPECT_GT(inked, 3 * 96 * 96 * 3 / 4 * 9 / 10);
}

TEST_F(DOCXPictureDocumentTest, PicturesWrittenByAnotherProgram) {
  test::TempFile file(".docx");
  const std::string command =
      std::string("/usr/bin/python3 ") + KW_SCRIPTS_DIR + "/make_docx_drawing_fixtures.py " + file.Path();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  std::vector<const TkwWordImage*> pictures;
  std::function<void(const TkwDocItem*)> collect = [&](const TkwDocItem* item) {
    if (const auto* picture = dynamic_cast<const TkwWordImage*>(item)) {
      pictures.push_back(picture);
    } else if (const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item)) {
      for (const TkwDocItem* child : element->GetlayoutedElements()) collect(child);
    } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
      for (const TkwDocItem* child : composite->GetItems()) collect(child);
    }
  };
  for (const TkwDocItem* item : dynamic_cast<TkwvDOCXPage&>(*document.GetPage(1)).GetDrawables()) collect(item);
  ASSERT_EQ(pictures.size(), 4u);
  // The header's picture is laid out first.
  std::sort(pictures.begin(), pictures.end(),
            [](const TkwWordImage* a, const TkwWordImage* b) { return a->GetY() < b->GetY(); });
  const struct {
    int width, height;
    TkwImageFormat format;
  } expected[] = {{48, 48, TkwImageFormat::ifPNG},
                  {96, 48, TkwImageFormat::ifPNG},
                  {96, 48, TkwImageFormat::ifJPEG},
                  {96, 48, TkwImageFormat::ifGIF}};
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_TRUE(pictures[i]->GetIsInLine()) << i;
    EXPECT_EQ(pictures[i]->GetWidth(), expected[i].width) << i;
    EXPECT_EQ(pictures[i]->GetHeight(), expected[i].height) << i;
    EXPECT_EQ(pictures[i]->GetImageFormat(), expected[i].format) << i;
    ASSERT_NE(pictures[i]->GetImageStream(), nullptr) << i;
  }
  // Pictures of their own paragraphs stack below each other.
  EXPECT_GE(pictures[2]->GetY(), pictures[1]->GetY() + 48);
  EXPECT_GE(pictures[3]->GetY(), pictures[2]->GetY() + 48);
}

// A text box with a blue outline anchored 2 inches right and 3 inches down from the page's corner, 192 x 96
// pixels, reading "inside".
std::string BlueTextBoxRun() {
  return R"(<w:r><w:drawing><wp:anchor behindDoc="0" distL="0" distR="0">)"
         R"(<wp:positionH relativeFrom="page"><wp:posOffset>1828800</wp:posOffset></wp:positionH>)"
         R"(<wp:positionV relativeFrom="page"><wp:posOffset>2743200</wp:posOffset></wp:positionV>)"
         R"(<wp:extent cx="1828800" cy="914400"/><wp:wrapNone/><a:graphic><a:graphicData><wps:wsp><wps:spPr>)"
         R"(<a:ln w="38100"><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill></a:ln></wps:spPr>)"
         R"(<wps:txbx><w:txbxContent><w:p><w:r><w:t>inside</w:t></w:r></w:p></w:txbxContent></wps:txbx>)"
         R"(<wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)";
}

std::string ComplexField(std::string_view instruction, const std::string& result) {
  return R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">)" +
         std::string(instruction) + R"(</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)" +
         result + R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
}

std::vector<std::uint8_t> OnePagePackage(const std::string& paragraphContent) {
  const std::string body =
      R"(<w:p><w:r><w:t>before</w:t></w:r></w:p><w:p>)" + paragraphContent +
      R"(</w:p><w:p><w:r><w:t>after</w:t></w:r></w:p><w:sectPr><w:pgSz w:w="12240" w:h="15840"/>)"
      R"(<w:pgMar w:top="1440" w:bottom="1440" w:left="1440" w:right="1440"/></w:sectPr>)";
  return test::MakeFolderPackage(
      {{"_rels/.rels", std::string(kRelsHead) + Relationship("rId1", "officeDocument", "word/document.xml") +
                           "</Relationships>"},
       {"word/document.xml",
        "<w:document " + std::string(kDrawingNs) + "><w:body>" + body + "</w:body></w:document>"}});
}

// A text box in a field's result is placed and drawn as one of the paragraph's, and its text follows its
// paragraph in plain text: in a SHAPE field (complex or simple, as Word stores a drawing canvas, the result
// then ordinary content), in a simple SHAPE field inside another field's result, and in the result of
// another field.
TEST_F(DOCXPictureDocumentTest, TextBoxesInFieldResults) {
  const std::string box = BlueTextBoxRun();
  const std::string simpleShape = R"(<w:fldSimple w:instr=" SHAPE  \* MERGEFORMAT ">)" + box + "</w:fldSimple>";
  const struct {
    const char* What;
    std::string Content;
    bool Field;  // whether the paragraph keeps a field
  } cases[] = {
      {"complex SHAPE field", ComplexField(R"( SHAPE  \* MERGEFORMAT )", box), false},
      {"simple SHAPE field", simpleShape, false},
      {"simple SHAPE field in a field's result", ComplexField(R"( HYPERLINK "http://x.test/" )", simpleShape), true},
      {"hyperlink field", ComplexField(R"( HYPERLINK "http://x.test/" )", box), true},
  };
  for (const auto& c : cases) {
    test::TempFile file(".docx");
    const std::vector<std::uint8_t> bytes = OnePagePackage(c.Content);
    std::ofstream(file.Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    TkwvDOCXDocument document;
    document.LoadFromFile(file.UPath(), u"");
    ASSERT_EQ(document.GetPageCount(), 1) << c.What;
    const TkwDocItemList& elements = document.GetPage(1)->GetPageElements();
    ASSERT_EQ(elements.GetCount(), 3) << c.What;
    const auto* anchor = dynamic_cast<const TkwParagraph*>(elements.GetItem(1));
    ASSERT_NE(anchor, nullptr) << c.What;
    bool field = false;
    for (const TkwDocItem* item : anchor->GetItems()) field = field || dynamic_cast<const TkwField*>(item) != nullptr;
    EXPECT_EQ(field, c.Field) << c.What;

    const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
    const TRect outline = ColourBox(page, 0, 0, 255);
    EXPECT_NEAR(outline.Left, 192, 3) << c.What;
    EXPECT_NEAR(outline.Top, 288, 3) << c.What;
    EXPECT_NEAR(outline.Right, 192 + 192, 3) << c.What;
    EXPECT_NEAR(outline.Bottom, 288 + 96, 3) << c.What;

    TkwTextDocument text;
    text.Assign(document, u"");
    std::vector<std::string> lines;
    for (int i = 0; i < text.GetLines()->Count(); ++i) lines.push_back(UnicodeToUTF8(text.GetLines()->Get(i)));
    EXPECT_EQ(lines, (std::vector<std::string>{"Page 1", "before", "", "inside", "after"})) << c.What;
  }
}

// Text boxes with a black outline of 0.75 pt (one pixel at 96 dpi), box k at (100 + k, 300 + 101 k) pixels
// on the page, 200 x 60, so their edges fall on each place a pixel of the page can take at three quarters
// of its size.
std::vector<std::uint8_t> ThinOutlinePackage() {
  std::string runs;
  for (int k = 0; k < 4; ++k) {
    const auto emu = [](int pixels) { return std::to_string(pixels * 9525); };
    runs += R"(<w:r><w:drawing><wp:anchor behindDoc="0" distL="0" distR="0">)"
            R"(<wp:positionH relativeFrom="page"><wp:posOffset>)" + emu(100 + k) + R"(</wp:posOffset></wp:positionH>)"
            R"(<wp:positionV relativeFrom="page"><wp:posOffset>)" + emu(300 + 101 * k) +
            R"(</wp:posOffset></wp:positionV><wp:extent cx=")" + emu(200) + R"(" cy=")" + emu(60) +
            R"("/><wp:wrapNone/><a:graphic><a:graphicData><wps:wsp><wps:spPr>)"
            R"(<a:ln w="9525"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>)"
            R"(<wps:txbx><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></wps:txbx>)"
            R"(<wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)";
  }
  return OnePagePackage(runs);
}

// Dark pixels within a pixel either side of a line across or down the page, from `from` to `to` along it.
int DarkAlong(const Bitmap& page, bool across, double at, int from, int to) {
  int dark = 0;
  for (int along = from; along < to; ++along) {
    bool found = false;
    for (int off = int(std::floor(at)) - 1; off <= int(std::floor(at)) + 1 && !found; ++off) {
      const Argb p = across ? page.GetPixel(along, off) : page.GetPixel(off, along);
      found = RedOf(p) < 160 && GreenOf(p) < 160 && BlueOf(p) < 160;
    }
    dark += found;
  }
  return dark;
}

// A thin outline shows on all four sides of each box whatever the scale: where the page is drawn smaller
// than a pixel a point, each side is still at least one pixel wide; at 96 dpi each side is the one pixel
// along the inside of the box's edge.
TEST_F(DOCXPictureDocumentTest, ThinTextBoxOutlinesShowOnEverySide) {
  test::TempFile file(".docx");
  const std::vector<std::uint8_t> bytes = ThinOutlinePackage();
  std::ofstream(file.Path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  for (const int width : {816, 612, 408, 1836}) {
    const double s = width / 816.0;
    const Bitmap page = test::DrawPage(document.GetPage(1), width, width * 1056 / 816, 0);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("width " + std::to_string(width) + ", box " + std::to_string(k));
      const double left = 100 + k, top = 300 + 101 * k, right = left + 200, bottom = top + 60;
      // Each side's middle part, clear of the corners.
      const int x0 = int(s * (left + 10)), x1 = int(s * (right - 10));
      const int y0 = int(s * (top + 10)), y1 = int(s * (bottom - 10));
      EXPECT_EQ(DarkAlong(page, true, s * (top + 0.5), x0, x1), x1 - x0) << "top";
      EXPECT_EQ(DarkAlong(page, true, s * (bottom - 0.5), x0, x1), x1 - x0) << "bottom";
      EXPECT_EQ(DarkAlong(page, false, s * (left + 0.5), y0, y1), y1 - y0) << "left";
      EXPECT_EQ(DarkAlong(page, false, s * (right - 0.5), y0, y1), y1 - y0) << "right";
    }
    if (width != 816) continue;
    // At 96 dpi the frame is the box's own edge pixels: the first box's top-left and bottom-right corners.
    EXPECT_EQ(page.GetPixel(100, 300), MakeArgb(255, 0, 0, 0));
    EXPECT_EQ(page.GetPixel(299, 359), MakeArgb(255, 0, 0, 0));
    EXPECT_EQ(page.GetPixel(99, 330), MakeArgb(255, 255, 255, 255));
    EXPECT_EQ(page.GetPixel(101, 330), MakeArgb(255, 255, 255, 255));
    EXPECT_EQ(page.GetPixel(300, 330), MakeArgb(255, 255, 255, 255));
    EXPECT_EQ(page.GetPixel(298, 330), MakeArgb(255, 255, 255, 255));
  }
}

// The WordArt boxes laid out on a page, in lines and text boxes too, in drawing order.
void CollectWordArt(const TkwDocItem* item, std::vector<const TkwTextBox*>& boxes) {
  if (item == nullptr) return;
  if (const auto* box = dynamic_cast<const TkwTextBox*>(item)) {
    if (box->GetWordArt()) boxes.push_back(box);
    for (const TkwDocItem* child : box->GetLayoutedDocItems()) CollectWordArt(child, boxes);
    return;
  }
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
    for (const TkwDocItem* child : composite->GetItems()) CollectWordArt(child, boxes);
}

// VML WordArt (tests/data/word/wordart.docx): its text is drawn in its shape's box in the shape's colour,
// sized to fill the box's width or height, and given to plain text. The cases: in line in the body (red,
// "WORD ART"), in line inside a text box (blue, "N°01"), floating in two lines (green, not filled: its
// outline's colour).
TEST_F(DOCXPictureDocumentTest, WordArtShowsItsTextFittedToItsBox) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/word/wordart.docx"), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  std::vector<const TkwTextBox*> boxes;
  for (const TkwDocItem* item : document.GetPage(1)->GetPageElements()) CollectWordArt(item, boxes);
  const auto boxOfSize = [&](int width, int height) -> const TkwTextBox* {
    for (const TkwTextBox* box : boxes)
      if (box->GetWidth() == width && box->GetHeight() == height) return box;
    return nullptr;
  };
  const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
  const struct {
    const char* What;
    int Width, Height;  // the shape's size in pixels
    std::uint8_t R, G, B;
  } cases[] = {
      {"in line", 400, 80, 0xC0, 0, 0},
      {"in a text box", 160, 53, 0, 0, 0xFF},
      {"floating, two lines", 200, 133, 0, 0x80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TkwTextBox* box = boxOfSize(c.Width, c.Height);
    ASSERT_NE(box, nullptr);
    const TRect shape = box->GetBoundingRect();
    const TRect text = ColourBox(page, c.R, c.G, c.B);
    ASSERT_GT(text.Right, text.Left);
    // Inside the box, filling its width or its height.
    EXPECT_GE(text.Left, shape.Left - 1);
    EXPECT_LE(text.Right, shape.Right + 1);
    EXPECT_GE(text.Top, shape.Top - 1);
    EXPECT_LE(text.Bottom, shape.Bottom + 1);
    EXPECT_TRUE(text.Right - text.Left > c.Width * 0.8 || text.Bottom - text.Top > c.Height * 0.5)
        << text.Left << "," << text.Top << " " << text.Right << "," << text.Bottom;
  }
  // The floating box is placed 4 inches from the page's left, an inch from its top.
  ASSERT_NE(boxOfSize(200, 133), nullptr);
  EXPECT_EQ(boxOfSize(200, 133)->GetX(), 384);
  EXPECT_EQ(boxOfSize(200, 133)->GetY(), 96);

  TkwTextDocument plain;
  plain.Assign(document, u"");
  std::vector<std::string> lines;
  for (int i = 0; i < plain.GetLines()->Count(); ++i)
    if (const std::string line = UnicodeToUTF8(plain.GetLines()->Get(i)); !line.empty()) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"Page 1", "before", "WORD ART", "N\u00b001", "anchor", "Two", "Lines",
                                             "after"}));
}

// A drawing canvas in a line (tests/data/word/anchors/inline_vml_canvas.docx: a VML group without an absolute
// position, 126 x 99 pt, holding a text box outlined in red at (18, 13.5) pt in it): the line makes room for the
// whole canvas, its text stands at the canvas's foot, the box is drawn inside the canvas at its place there, and
// the table after the paragraph starts below the canvas, not under the box.
TEST_F(DOCXPictureDocumentTest, AnInlineDrawingCanvasHoldsItsLine) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/word/anchors/inline_vml_canvas.docx"), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const TkwTextBox* canvas = nullptr;
  const TkwDocItem* table = nullptr;
  const TkwTextitem* after = nullptr;
  for (const TkwDocItem* element : document.GetPage(1)->GetPageElements()) {
    if (dynamic_cast<const flow::TkwTable*>(element) != nullptr && table == nullptr) table = element;
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(element);
    if (paragraph == nullptr) continue;
    for (const TkwDocItem* item : paragraph->GetItems()) {
      if (const auto* box = dynamic_cast<const TkwTextBox*>(item)) canvas = box;
      if (const auto* run = dynamic_cast<const TkwRun*>(item))
        for (const TkwDocItem* piece : run->GetItems())
          if (const auto* text = dynamic_cast<const TkwTextitem*>(piece);
              text != nullptr && text->GetText().find(u"after") != UnicodeString::npos)
            after = text;
    }
  }
  ASSERT_NE(canvas, nullptr);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(canvas->GetIsInLine());
  const TRect c = canvas->GetBoundingRect();
  EXPECT_EQ(c.Right - c.Left, 168);
  EXPECT_EQ(c.Bottom - c.Top, 132);
  EXPECT_GE(table->GetBoundingRect().Top, c.Bottom);
  // The text after the canvas ends at the canvas's foot, right of it.
  EXPECT_GE(after->GetBoundingRect().Left, c.Right);
  EXPECT_NEAR(after->GetBoundingRect().Bottom, c.Bottom, 6);

  const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
  const TRect outline = ColourBox(page, 255, 0, 0);
  EXPECT_NEAR(outline.Left, c.Left + 24, 2);
  EXPECT_NEAR(outline.Top, c.Top + 18, 2);
  EXPECT_NEAR(outline.Right, c.Left + 24 + 120, 2);
  EXPECT_NEAR(outline.Bottom, c.Top + 18 + 60, 2);
  EXPECT_LT(outline.Bottom, table->GetBoundingRect().Top);

  TkwTextDocument text;
  text.Assign(document, u"");
  std::string all;
  for (int i = 0; i < text.GetLines()->Count(); ++i) all += UnicodeToUTF8(text.GetLines()->Get(i)) + "\n";
  EXPECT_NE(all.find("Boxed text"), std::string::npos) << all;
  EXPECT_LT(all.find("Boxed text"), all.find("Cell A1")) << all;
}

// Pixels of a row within box close to colour.
int ColourRun(const Bitmap& bitmap, const TRect& box, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int count = 0;
  for (int x = box.Left; x < box.Right; ++x) {
    const Argb p = bitmap.GetPixel(x, y);
    if (std::abs(RedOf(p) - r) < 40 && std::abs(GreenOf(p) - g) < 40 && std::abs(BlueOf(p) - b) < 40) ++count;
  }
  return count;
}

// Freeforms in a drawing canvas and in a VML group, both in the line, and one alone anchored to the last
// paragraph (tests/data/word/anchors/freeform_canvas.docx): each triangle fills its group's box, point up in
// the 1 in canvas, point down in the 1 x 0.5 in group, and the lines make room for them; the diamond fills its
// 0.5 in box 2 in right of the column.
TEST_F(DOCXPictureDocumentTest, FreeformsOfAGroupAreDrawn) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/word/anchors/freeform_canvas.docx"), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
  const TRect green = ColourBox(page, 0, 0xA0, 0x50);
  const TRect blue = ColourBox(page, 0x20, 0x40, 0xC0);
  ASSERT_GT(green.Right, green.Left);
  ASSERT_GT(blue.Right, blue.Left);
  EXPECT_NEAR(green.Right - green.Left, 96, 2);
  EXPECT_NEAR(green.Bottom - green.Top, 96, 2);
  EXPECT_NEAR(blue.Right - blue.Left, 96, 2);
  EXPECT_NEAR(blue.Bottom - blue.Top, 48, 2);
  EXPECT_GE(blue.Top, green.Bottom - 1);
  EXPECT_LT(ColourRun(page, green, green.Top + 4, 0, 0xA0, 0x50), 16);
  EXPECT_GT(ColourRun(page, green, green.Bottom - 4, 0, 0xA0, 0x50), 80);
  EXPECT_GT(ColourRun(page, blue, blue.Top + 2, 0x20, 0x40, 0xC0), 80);
  EXPECT_LT(ColourRun(page, blue, blue.Bottom - 3, 0x20, 0x40, 0xC0), 16);
  const TRect red = ColourBox(page, 0xE0, 0x20, 0x20);
  ASSERT_GT(red.Right, red.Left);
  EXPECT_NEAR(red.Left, 96 + 192, 2);
  EXPECT_NEAR(red.Right - red.Left, 48, 2);
  EXPECT_NEAR(red.Bottom - red.Top, 48, 2);
  EXPECT_GE(red.Top, blue.Bottom);
  EXPECT_LT(ColourRun(page, red, red.Top + 2, 0xE0, 0x20, 0x20), 10);
  EXPECT_GT(ColourRun(page, red, (red.Top + red.Bottom) / 2, 0xE0, 0x20, 0x20), 40);
}

// "KIND/NAME PAGE:COUNT ..." lines: the pictures of each page of the office suite's PDF.
std::map<std::string, std::map<int, int>> ReadImageCounts() {
  std::map<std::string, std::map<int, int>> counts;
  std::ifstream in(fs::path(KW_TEST_DATA_DIR) / "word" / "refs" / "corpus" / "images.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, entry;
    if (!(words >> name)) continue;
    auto& pages = counts[name];
    while (words >> entry) {
      const std::size_t colon = entry.find(':');
      if (colon != std::string::npos) pages[std::stoi(entry.substr(0, colon))] = std::stoi(entry.substr(colon + 1));
    }
  }
  return counts;
}

// The same pictures as the reference: on each page when the page counts agree, in all otherwise.
TEST_F(DOCXPictureDocumentTest, CorpusPicturesPerPage) {
  KW_SKIP_WITHOUT_CORPUS();
  const auto counts = ReadImageCounts();
  ASSERT_FALSE(counts.empty());
  for (const auto& [name, reference] : counts) {
    const std::string path = std::string(KW_CORPUS_DIR) + "/" + name;
    if (!fs::exists(path)) continue;
    TkwvDOCXDocument document;
    document.LoadFromFile(UTF8ToUnicode(path), u"");
    std::map<int, int> found;
    for (int index = 1; index <= document.GetPageCount(); ++index) {
      int pictures = 0;
      for (const TkwDocItem* item : dynamic_cast<TkwvDOCXPage&>(*document.GetPage(index)).GetDrawables())
        CountPictures(item, pictures);
      if (pictures > 0) found[index] = pictures;
    }
    int foundTotal = 0, referenceTotal = 0;
    for (const auto& [page, count] : found) foundTotal += count;
    for (const auto& [page, count] : reference) referenceTotal += count;
    EXPECT_EQ(foundTotal, referenceTotal) << name;
    // Pagination may differ; single-page documents agree page by page.
    if (document.GetPageCount() == 1) {
      EXPECT_EQ(found, reference) << name;
    }
  }
}

}  // namespace
}  // namespace kw
