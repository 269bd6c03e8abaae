// DOCX drawings: pictures inline and anchored with their wraps and positions, text boxes, VML pictures, the
// picture data of the part a drawing comes from, and whole documents with pictures through the layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kwDOCXDrawingReader.h"
#include "kwDOCXHelper.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"
#include "readers/docx/DocxItemText.h"
#include "readers/docx/DrawingFixtures.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

using test::kDrawingNs;
using test::kRelsHead;
using test::Relationship;

// The smallest pictures of each format the drawing side decodes, and bytes that are none.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "rest";
// This body picture carries the GIF89a signature while the header's h.gif in PicturePackage starts
// with GIF87a. Both are expected to come back as ifGIF, so the two signatures are covered between
// them.
const std::string kGif = "GIF89a-rest";
// Builds 88 zero bytes with just two marks set: a 1 in the first byte, which as a little-endian
// 32-bit number is the type of an EMF header record, and the signature " EMF" at offset 40. It is
// a function because the bytes are patched after the string is made, unlike the constants above.
std::string Emf() {
  std::string bytes(88, '\0');
  bytes[0] = 1;
  // Replaces four bytes with four, so the length stays 88 and nothing behind the signature moves.
  // The leading blank belongs to the signature; without it the text would be three bytes and shift
  // the rest.
  bytes.replace(40, 4, " EMF");
  return bytes;
}

// A package whose main part has pictures rId1 (PNG), rId2 (JPEG), rId3 (GIF), rId4 (EMF), rId5 (bytes that
// are no picture) and a header whose own rId1 is another picture (a GIF): ids that coincide across parts.
const std::vector<std::uint8_t>& PicturePackage() {
  // Built on the first call and then handed out by const reference, so the fixtures of the tests
  // read the same bytes and none can alter them. The file names end in png, jpeg, gif, emf and bin
  // to match their content; the header's relationships sit in a rels file of their own, which is
  // what lets rId1 occur twice.
  static const std::vector<std::uint8_t> bytes = test::MakeFolderPackage(
      {{"_rels/.rels", std::string(kRelsHead) +
                           Relationship("rId1", "officeDocument", "word/document.xml") +
                           "</Relationships>"},
       {"word/document.xml", "<w:document " + std::string(kDrawingNs) + "><w:body/></w:document>"},
       {"word/_rels/document.xml.rels",
        std::string(kRelsHead) + Relationship("rId1", "image", "media/a.png") +
            Relationship("rId2", "image", "media/b.jpeg") + Relationship("rId3", "image", "media/c.gif") +
            Relationship("rId4", "image", "media/d.emf") + Relationship("rId5", "image", "media/e.bin") +
            Relationship("rId9", "header", "header1.xml") +
            "</Relationships>"},
       {"word/header1.xml", "<w:hdr " + std::string(kDrawingNs) + "/>"},
       {"word/_rels/header1.xml.rels",
        std::string(kRelsHead) + Relationship("rId1", "image", "media/h.gif") + "</Relationships>"},
       {"word/media/a.png", kPng},
       {"word/media/b.jpeg", kJpeg},
       {"word/media/c.gif", kGif},
       {"word/media/d.emf", Emf()},
       {"word/media/e.bin", "no picture at all"},
       {"word/media/h.gif", "GIF87a-header"}});
  return bytes;
}

// The default extent is in EMU, 9525 to the pixel at 96 dpi: 914400 / 9525 = 96 wide and 457200 /
// 9525 = 48 high. The left effect extent of 19050 comes to 2 pixels. The id and sizes are pasted
// in as given, so a test can pass an empty id or a size that is no number.
std::string InlinePicture(std::string_view id, std::string_view cx = "914400", std::string_view cy = "457200") {
  return R"(<w:drawing><wp:inline><wp:extent cx=")" + std::string(cx) + R"(" cy=")" + std::string(cy) +
         R"("/><wp:effectExtent l="19050" t="0" r="0" b="0"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>)"
         R"(<a:blip r:embed=")" +
         std::string(id) + R"("/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>)";
}

// An anchored picture with the given placement elements inside "wp:anchor".
std::string AnchoredPicture(std::string_view attributes, std::string_view inner) {
  // Nothing is added for the size or the wrap: an "wp:extent" or wrap element has to come in with
  // inner, and without one the picture is read with neither. The picture is fixed to rId1, the PNG
  // of the main part or the GIF of the header.
  return "<w:drawing><wp:anchor " + std::string(attributes) + ">" + std::string(inner) +
         R"(<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId1"/></pic:blipFill></pic:pic>)"
         R"(</a:graphicData></a:graphic></wp:anchor></w:drawing>)";
}

std::string Bytes(Stream* stream) {
  if (stream == nullptr) return "<none>";
  stream->SetPosition(0);
  const std::vector<std::uint8_t> bytes = stream->ReadRemaining();
  return {bytes.begin(), bytes.end()};
}

// Holds one opened package, one mediator and one reader for the length of a test. GoogleTest makes
// a new fixture object for each test, so resources gathered by one test are not seen by the next,
// while several reads within a test go into the same resource collection. Tests feed XML to Read
// or ReadAs and then inspect the item, going through Resource for the picture data.
class DOCXDrawingTest : public ::testing::Test {
 protected:
  // The package is given the stream here, so the stream has to exist first. Members are
  // initialised in the order of their declaration, not of this list, which is why FStream is
  // declared ahead of FPackage.
  DOCXDrawingTest() : FStream(PicturePackage()), FPackage(FStream, TkwFileMode::tfOpened) {}

  // Reads the first element of xml with the item reader, as part of the main part or of the header.
  std::unique_ptr<TkwDocItem> Read(std::string_view xml, bool fromHeader = false) {
    // Wraps the fragment in a root element that declares the namespaces, parses it and hands the
    // first element below the root to the reader, skipping white space or other nodes ahead of it.
    // The result belongs to the caller and is null where the reader makes no item, as VMLPictures
    // expects of a shape without picture data.
    auto document = std::make_unique<TXMLDocument>();
    document->LoadFromBytes(test::Bytes("<w:root " + std::string(kDrawingNs) + ">" + std::string(xml) + "</w:root>"));
    PXMLNode element = document->GetDocumentElement().GetFirstChild();
    while (element && !element.IsElement()) element = element.GetNextSibling();
    // The document moves into the fixture before its element is used. Moving the unique_ptr leaves
    // the document itself where it is, so the element stays valid, and the tree behind it lives
    // until the test ends instead of ending with this call.
    FDocuments.push_back(std::move(document));
    // Opened on the first read from the header and kept for later ones. rId9 is the main part's
    // relationship to header1.xml.
    if (fromHeader && !FHeader) FHeader = FPackage.GetPackagePart("rId9");
    // A null part stands for the main part, whose relationships then resolve the ids; with the
    // header part the same id leads to the header's picture. The resource collection is the
    // mediator's, the one Resource looks in afterwards.
    return FHelper.GetParsedDocItem(element, FMediator, FPackage, FMediator.GetResourceCollection(),
                                    fromHeader ? FHeader.get() : nullptr, nullptr, nullptr, nullptr);
  }
  // Reads an item and checks its type at run time. On a null item or one of another type it
  // records a failure that does not stop the test and returns null, so callers follow it with
  // ASSERT_NE before they use the pointer.
  template <typename T>
  std::unique_ptr<T> ReadAs(std::string_view xml, bool fromHeader = false) {
    std::unique_ptr<TkwDocItem> item = Read(xml, fromHeader);
    if (dynamic_cast<T*>(item.get()) == nullptr) {
      ADD_FAILURE() << "not the expected item: " << xml;
      return nullptr;
    }
    // The item is released only after the dynamic_cast above has succeeded, so the static_cast is
    // sure of the type and ownership passes over without a moment in which nobody holds the item
    // on a failing path.
    return std::unique_ptr<T>(static_cast<T*>(item.release()));
  }
  // Finds the picture's data by its resource name in the mediator's collection. The dynamic_cast
  // turns a resource that is not an image into null. The pointer is borrowed: the picture and the
  // collection stay its holders, so it must not be deleted.
  TkwImageResource* Resource(const TkwWordImage& picture) {
    return dynamic_cast<TkwImageResource*>(FMediator.GetResourceCollection().GetResource(picture.GetResourceName()));
  }

  // The order of these members matters: they are built from the top down and destroyed from the
  // bottom up, so the stream outlives the package that reads from it, and the package outlives the
  // header part taken from it.
  MemoryStream FStream;
  TkwDOCXPackage FPackage;
  // Null until the first Read with fromHeader set.
  std::unique_ptr<TkwDocXPackagePart> FHeader;
  TkwDocumentMediator FMediator{nullptr};
  // One entry for each Read, kept until the fixture goes.
  std::vector<std::unique_ptr<TXMLDocument>> FDocuments;
  TkwDOCXHelperFunctions FHelper;
};

// Reads the same markup with five ids, so that only the picture's bytes vary: size and effect
// extents must come out alike, and the format must follow the data behind the id.
TEST_F(DOCXDrawingTest, InlinePicturesTakeTheirSizeDataAndFormat) {
  const struct {
    std::string_view id;
    std::string data;
    // The last case matters most for the format: bytes of no known signature are still kept as the
    // picture's data and merely reported as ifCustom, not dropped.
    TkwImageFormat format;
  } cases[] = {
      {"rId1", kPng, TkwImageFormat::ifPNG},
      {"rId2", kJpeg, TkwImageFormat::ifJPEG},
      {"rId3", kGif, TkwImageFormat::ifGIF},
      {"rId4", Emf(), TkwImageFormat::ifMetafile},
      {"rId5", "no picture at all", TkwImageFormat::ifCustom},
  };
  for (const auto& c : cases) {
    const auto picture = ReadAs<TkwWordImage>(InlinePicture(c.id));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->GetIsInLine());
    EXPECT_EQ(picture->GetWidth(), 96);
    EXPECT_EQ(picture->GetHeight(), 48);
    EXPECT_EQ(picture->GetSize(), (TSize{96, 48}));
    // The left extent of 19050 EMU is 2 pixels; the order is left, top, right, bottom.
    EXPECT_EQ(picture->GetEffectRectangle(), (TRect{2, 0, 0, 0}));
    EXPECT_EQ(picture->GetResourceName(), UTF8ToUnicode(c.id));          // the id alone in the main part
    ASSERT_NE(Resource(*picture), nullptr) << c.id;
    EXPECT_EQ(Bytes(picture->GetImageStream()), c.data) << c.id;
    EXPECT_EQ(picture->GetImageFormat(), c.format) << c.id;
  }
  // The same picture twice shares one resource.
  const auto again = ReadAs<TkwWordImage>(InlinePicture("rId1"));
  // The PNG's stream may already have been read through in the loop above; the full data comes
  // back because Bytes goes to the start first.
  EXPECT_EQ(Bytes(again->GetImageStream()), kPng);
}

// Covers two kinds of bad input that must still yield a picture item: ids that lead to no data,
// and sizes or offsets out of range or not numeric. The numbers are cut to a range before they
// become pixels, so none of them wraps round.
TEST_F(DOCXDrawingTest, PicturesWithoutDataAndHostileSizes) {
  // An unknown id and a blip without one give a picture without data.
  for (const std::string& xml : {InlinePicture("rId77"), InlinePicture("")}) {
    // The item itself is expected even though its data is missing; its null stream is what marks
    // the gap.
    const auto picture = ReadAs<TkwWordImage>(xml);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetImageStream(), nullptr) << xml;
  }
  // The first row has the largest 64-bit number and one too long for 64 bits; both end at 22 * 96
  // = 2112 pixels. A negative width becomes 0, not -96. In the last row 4572000 / 9525 = 480,
  // while a single EMU rounds down to 0. Width and height are judged separately, so a bad one does
  // not spoil the other.
  const struct {
    std::string_view cx, cy;
    int width, height;
  } sizes[] = {
      {"9223372036854775807", "99999999999999999999999", 2112, 2112},  // 22 inches at most
      {"-914400", "0", 0, 0},
      {"1.5e6", "abc", 0, 0},  // not integers: the size stays unset
      {"4572000", "1", 480, 0},
  };
  for (const auto& s : sizes) {
    const auto picture = ReadAs<TkwWordImage>(InlinePicture("rId1", s.cx, s.cy));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), s.width) << s.cx;
    EXPECT_EQ(picture->GetHeight(), s.height) << s.cy;
  }
  const auto far = ReadAs<TkwWordImage>(AnchoredPicture(
      R"(distL="99999999999999999999")",
      R"(<wp:positionH relativeFrom="page"><wp:posOffset>-99999999999999999999</wp:posOffset></wp:positionH>)"));
  // The offset is first cut to -2147483648 EMU; divided by 9525 that is about -225457.6, which
  // rounds to -225458. Cutting after the division or truncating it would give another number. The
  // distance below takes the same way from the upper end, 2147483647.
  EXPECT_EQ(far->GetPositionX(), -225458);  // the 32-bit EMU range
  EXPECT_EQ(far->GetDistL(), 225458);
}

// One fully described square wrap checks the separate values, then a table runs through
// references, alignments and wrap kinds, and at last one polygon is read point by point. Values
// that could be confused are given different numbers, so a swap of two sides or two elements
// shows.
TEST_F(DOCXDrawingTest, AnchoredPlacementAndWraps) {
  const auto square = ReadAs<TkwWordImage>(AnchoredPicture(
      R"(distT="114300" distB="114300" distL="114300" distR="114300" relativeHeight="251658240" behindDoc="1")",
      R"(<wp:positionH relativeFrom="page"><wp:align>right</wp:align></wp:positionH>)"
      R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>952500</wp:posOffset></wp:positionV>)"
      R"(<wp:extent cx="1828800" cy="914400"/><wp:effectExtent l="9525" t="19050" r="28575" b="38100"/>)"
      R"(<wp:wrapSquare wrapText="largest" distT="114300" distB="114300" distL="114300" distR="114300">)"
      R"(<wp:effectExtent l="47625" t="57150" r="66675" b="76200"/></wp:wrapSquare>)"));
  ASSERT_NE(square, nullptr);
  EXPECT_FALSE(square->GetIsInLine());
  EXPECT_TRUE(square->GetBehindDoc());
  // The relative height is an order and not a length, so it is taken over as written, without the
  // division by 9525.
  EXPECT_EQ(square->GetZOrder(), 251658240);
  // 1828800 / 9525 = 192. The width is measured on the bounding rectangle here and not by
  // GetWidth, so the rectangle has to follow the extent too.
  EXPECT_EQ(square->GetBoundingRect().Right - square->GetBoundingRect().Left, 192);
  EXPECT_EQ(square->GetHeight(), 96);
  // 114300 / 9525 = 12 pixels.
  EXPECT_EQ(square->GetDistT(), 12);
  EXPECT_EQ(square->GetDistR(), 12);
  EXPECT_EQ(square->GetHRelativePosition(), TkwHRelativePosition::hrpPage);
  EXPECT_EQ(square->GetHAlignment(), TkwDrawingHAlignment::dhaRight);
  EXPECT_EQ(square->GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);
  // The vertical position has an offset and no alignment: the offset of 952500 EMU becomes 100
  // pixels and the alignment stays unset. The horizontal one is the reverse case, aligned right
  // without an offset.
  EXPECT_EQ(square->GetVAlignment(), TkwDrawingVAlignment::dvaNoAlignment);
  EXPECT_EQ(square->GetPositionY(), 100);
  // The drawing's own extents: 9525, 19050, 28575 and 38100 EMU make 1, 2, 3 and 4 pixels for
  // left, top, right and bottom.
  EXPECT_EQ(square->GetEffectRectangle(), (TRect{1, 2, 3, 4}));
  // The layout keeps text this far away: effect extents and distances in the same unit.
  EXPECT_EQ(square->GetRightDistFromText(), 12);
  const auto* wrap = dynamic_cast<const TkwWrapSquare*>(square->GetWrap());
  ASSERT_NE(wrap, nullptr);
  EXPECT_EQ(wrap->GetWrapText(), TkwWrapText::wtLargest);
  EXPECT_EQ(wrap->GetDistL(), 12);
  EXPECT_EQ(wrap->GetDistB(), 12);
  // The wrap has an effect extent of its own, 5 to 8 pixels (47625 / 9525 = 5). It must not be
  // mixed up with the 1 to 4 of the drawing above.
  EXPECT_EQ(wrap->GetEffectExtentRectangle(), (TRect{5, 6, 7, 8}));
  // The wrap element has no such attribute; the value comes down from behindDoc on the anchor.
  EXPECT_TRUE(wrap->GetBehindDoc());

  // References by their first letters, alignments and wrap kinds.
  const struct {
    // The rows also cover the odd cases: an alignment the reader does not know ("weird") falls
    // back to the top instead of leaving the alignment unset, and a position element without
    // offset or alignment still sets its reference while the alignment stays unset.
    std::string_view inner;
    TkwHRelativePosition h;
    TkwDrawingHAlignment ha;
    TkwVRelativePosition v;
    TkwDrawingVAlignment va;
    std::string_view wrap;
  } cases[] = {
      {R"(<wp:positionH relativeFrom="margin"><wp:posOffset>9525</wp:posOffset></wp:positionH>)"
       R"(<wp:positionV relativeFrom="page"><wp:align>bottom</wp:align></wp:positionV><wp:wrapTopAndBottom/>)",
       TkwHRelativePosition::hrpMargin, TkwDrawingHAlignment::dhaNoAlignment, TkwVRelativePosition::vrpPage,
       TkwDrawingVAlignment::dvaBottom, "topAndBottom"},
      {R"(<wp:positionH relativeFrom="character"><wp:align>center</wp:align></wp:positionH>)"
       R"(<wp:positionV relativeFrom="line"><wp:align>weird</wp:align></wp:positionV><wp:wrapNone/>)",
       TkwHRelativePosition::hrpCharacter, TkwDrawingHAlignment::dhaCenter, TkwVRelativePosition::vrpLine,
       TkwDrawingVAlignment::dvaTop, "none"},
      {R"(<wp:positionH relativeFrom="column"><wp:align>inside</wp:align></wp:positionH>)"
       R"(<wp:positionV relativeFrom="topMargin"><wp:align>center</wp:align></wp:positionV>)"
       R"(<wp:wrapTight wrapText="left"><wp:wrapPolygon><wp:start x="0" y="0"/><wp:lineTo x="9525" y="0"/>)"
       R"(<wp:lineTo x="9525" y="19050"/></wp:wrapPolygon></wp:wrapTight>)",
       TkwHRelativePosition::hrpColumn, TkwDrawingHAlignment::dhaInside, TkwVRelativePosition::vrpTopMargin,
       TkwDrawingVAlignment::dvaCenter, "tight"},
      {R"(<wp:positionH relativeFrom="leftMargin"/><wp:positionV relativeFrom="bottomMargin"/>)"
       R"(<wp:wrapThrough><wp:wrapPolygon><wp:start/></wp:wrapPolygon></wp:wrapThrough>)",
       TkwHRelativePosition::hrpLeftMargin, TkwDrawingHAlignment::dhaNoAlignment,
       TkwVRelativePosition::vrpBottomMargin, TkwDrawingVAlignment::dvaNoAlignment, "through"},
  };
  for (const auto& c : cases) {
    const auto picture = ReadAs<TkwWordImage>(AnchoredPicture("", c.inner));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetHRelativePosition(), c.h) << c.inner;
    EXPECT_EQ(picture->GetHAlignment(), c.ha) << c.inner;
    EXPECT_EQ(picture->GetVRelativePosition(), c.v) << c.inner;
    EXPECT_EQ(picture->GetVAlignment(), c.va) << c.inner;
    const TkwGraphicsWrap* wrap = picture->GetWrap();
    // Names the wrap's class, so that a mismatch prints a readable word. No wrap object counts as
    // "none", which is what "wp:wrapNone" is expected to give. A class not asked for here is
    // called "square", a word the table does not use, so it fails the comparison.
    const std::string kind = wrap == nullptr                                    ? "none"
                             : dynamic_cast<const TkwWrapTopAndBottom*>(wrap) ? "topAndBottom"
                             : dynamic_cast<const TkwWrapTight*>(wrap)        ? "tight"
                             : dynamic_cast<const TkwWrapThrough*>(wrap)      ? "through"
                                                                              : "square";
    EXPECT_EQ(kind, c.wrap) << c.inner;
  }
  // Reads the tight case of the table once more to look at its polygon; the index 2 is tied to the
  // order of the rows above.
  const auto tight = ReadAs<TkwWordImage>(AnchoredPicture("", cases[2].inner));
  const auto* polygon = dynamic_cast<const TkwWrapTight*>(tight->GetWrap());
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->GetWrapText(), TkwWrapText::wtLeft);
  // The start point counts as the first point and the two "wp:lineTo" elements follow it, which
  // makes 3.
  ASSERT_EQ(polygon->GetPoints().GetCount(), 3);
  // Polygon points go through the same conversion as lengths: 9525 and 19050 EMU give 1 and 2.
  EXPECT_EQ(polygon->GetPoints()[2]->GetX(), 1);
  EXPECT_EQ(polygon->GetPoints()[2]->GetY(), 2);
}

// A text box in alternate content, with its shape, body and content; colours the reader does not know
// leave the defaults instead of dropping the box.
TEST_F(DOCXDrawingTest, TextBoxesInAlternateContent) {
  // Builds a paragraph with the box in its first run and the text "after" in its second. The fill
  // and line colours are pasted into separate "a:solidFill" elements, one for the shape and one
  // for its outline, so each can be good or bad on its own.
  const auto textBox = [](std::string_view fill, std::string_view line) {
    return R"(<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor distL="9525">)"
           R"(<wp:positionH relativeFrom="page"><wp:posOffset>95250</wp:posOffset></wp:positionH>)"
           R"(<wp:positionV relativeFrom="page"><wp:posOffset>190500</wp:posOffset></wp:positionV>)"
           R"(<wp:extent cx="1905000" cy="952500"/><wp:wrapSquare/><a:graphic><a:graphicData><wps:wsp><wps:spPr>)"
           R"(<a:xfrm><a:off x="9525" y="19050"/><a:ext cx="1905000" cy="952500"/></a:xfrm><a:solidFill>)" +
           std::string(fill) + R"(</a:solidFill><a:ln w="19050"><a:solidFill>)" + std::string(line) +
           R"(</a:solidFill></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>inside</w:t></w:r></w:p>)"
           R"(</w:txbxContent></wps:txbx><wps:bodyPr lIns="91440" tIns="45720" rIns="x" bIns="45720">)"
           R"(<a:spAutoFit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>)"
           R"(</mc:Choice><mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>after</w:t>)"
           R"(</w:r></w:p>)";
  };
  // The first row has two colours that can be read, the second mixes a named colour with a theme
  // colour, and in the third neither can be read: "red" is no hexadecimal value. An unread fill is
  // expected to be white and an unread line to have the colour type's default, and in both cases
  // fill and outline remain present.
  const struct {
    std::string fill, line;
    TkwRGBColor fillColor, lineColor;
  } cases[] = {
      {R"(<a:srgbClr val="FF0000"/>)", R"(<a:srgbClr val="0000FF"/>)", {255, 0, 0}, {0, 0, 255}},
      {R"(<a:prstClr val="black"/>)", R"(<a:schemeClr val="accent1"/>)", {0, 0, 0}, {}},
      {R"(<a:srgbClr val="red"/>)", R"(<a:prstClr val="noSuchName"/>)", {255, 255, 255}, {}},
  };
  for (const auto& c : cases) {
    const auto paragraph = ReadAs<TkwParagraph>(textBox(c.fill, c.line));
    ASSERT_NE(paragraph, nullptr) << c.fill;
    // The box stands in the paragraph directly, not inside a run, followed by the run "after". A
    // count of 3 would mean that the fallback had been read as well as the choice.
    ASSERT_EQ(paragraph->GetCount(), 2) << c.fill;
    const auto* box = dynamic_cast<const TkwTextBox*>(paragraph->GetItem(0));
    ASSERT_NE(box, nullptr) << c.fill;
    EXPECT_FALSE(box->GetIsInLine());
    EXPECT_EQ(box->GetHRelativePosition(), TkwHRelativePosition::hrpPage);
    // 95250 / 9525 = 10 and 190500 / 9525 = 20; the extent of 1905000 by 952500 makes 200 by 100.
    EXPECT_EQ(box->GetPositionX(), 10);
    EXPECT_EQ(box->GetPositionY(), 20);
    EXPECT_EQ(box->GetWidth(), 200);
    EXPECT_EQ(box->GetHeight(), 100);
    EXPECT_EQ(box->GetDistL(), 1);
    ASSERT_NE(dynamic_cast<const TkwWrapSquare*>(box->GetWrap()), nullptr);
    const TkwShapeProperties* shape = box->GetShapeProperties();
    ASSERT_NE(shape, nullptr);
    // The offset of the shape's own transform, 9525 and 19050 EMU, is kept apart from the anchor's
    // position of 10 and 20 checked above.
    EXPECT_EQ(shape->GetOffsetX(), 1);
    EXPECT_EQ(shape->GetOffsetY(), 2);
    EXPECT_EQ(shape->GetExtentX(), 200);
    EXPECT_EQ(shape->GetSolidFill(), c.fillColor) << c.fill;
    EXPECT_TRUE(shape->GetFilled());
    ASSERT_NE(shape->GetLineProperties(), nullptr);
    // 19050 EMU, or 1.5 points, is 2 pixels.
    EXPECT_EQ(shape->GetLineProperties()->GetWidth(), 2);
    EXPECT_EQ(shape->GetLineProperties()->GetSolidFill(), c.lineColor) << c.line;
    const TkwBodyProperties* body = box->GetBodyProperties();
    ASSERT_NE(body, nullptr);
    // 91440 / 9525 is 9.6 and rounds to 10, and the top inset of 45720 is 4.8 and rounds to 5.
    // Cutting off the fraction would give 9 and 4.
    EXPECT_EQ(body->GetLeftInset(), 10);
    EXPECT_EQ(body->GetTopInset(), 5);
    EXPECT_EQ(body->GetRightInset(), 0);  // not an integer: left unset
    EXPECT_EQ(body->GetAutoFit(), TkwAutoFit::afShapeAutoFit);
    ASSERT_EQ(box->GetCount(), 1);
    EXPECT_NE(dynamic_cast<const TkwParagraph*>(box->GetItem(0)), nullptr);
  }
  // A fill switched off stays off: the box lets what lies under it show.
  std::string unfilled = textBox(cases[0].fill, cases[0].line);
  const std::string fill = "<a:solidFill>" + cases[0].fill + "</a:solidFill>";
  // The search text includes the red colour, so it meets the shape's fill and not the blue one of
  // the outline. If the markup in textBox changes so that it is no longer found, replace throws
  // out_of_range and the test ends there.
  unfilled.replace(unfilled.find(fill), fill.size(), "<a:noFill/>");
  const auto noFill = ReadAs<TkwParagraph>(unfilled);
  ASSERT_NE(noFill, nullptr);
  const auto* unfilledBox = dynamic_cast<const TkwTextBox*>(noFill->GetItem(0));
  ASSERT_NE(unfilledBox, nullptr);
  ASSERT_NE(unfilledBox->GetShapeProperties(), nullptr);
  EXPECT_FALSE(unfilledBox->GetShapeProperties()->GetFilled());
  // A drawing that holds both a text box and a picture is a text box.
  const std::string both = textBox(cases[0].fill, cases[0].line)
                               .replace(textBox(cases[0].fill, cases[0].line).find("<wps:txbx>"), 0,
                                        R"(<pic:blipFill><a:blip r:embed="rId1"/></pic:blipFill>)");
  // The replace of length 0 above is an insertion: the picture lands just ahead of "wps:txbx". The
  // text box has to win although the picture comes first in the document, so the choice must not
  // depend on which is met first.
  const auto paragraph = ReadAs<TkwParagraph>(both);
  ASSERT_NE(paragraph, nullptr);
  EXPECT_NE(dynamic_cast<const TkwTextBox*>(paragraph->GetItem(0)), nullptr);
}

// Each text box of a floating group is a box of its own, in the run where the group stands: sized and offset by
// the group's scale from its child coordinates to the drawing's extent, nested groups included.
TEST_F(DOCXDrawingTest, TextBoxesOfAGroup) {
  // Makes one shape with a text box, placed in the child coordinates of the group around it. Its
  // outline holds "a:noFill", which the loop at the end expects to be read as no outline.
  const auto box = [](std::string_view x, std::string_view y, std::string_view cx, std::string_view cy,
                      std::string_view text) {
    return R"(<wps:wsp><wps:spPr><a:xfrm><a:off x=")" + std::string(x) + R"(" y=")" + std::string(y) +
           R"("/><a:ext cx=")" + std::string(cx) + R"(" cy=")" + std::string(cy) +
           R"("/></a:xfrm><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>)" +
           std::string(text) + R"(</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>)";
  };
  // The drawing is 200 by 400 pixels; the group's child coordinates are twice as large.
  const std::string xml =
      R"(<w:p><w:r><w:t>before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires="wpg"><w:drawing>)"
      R"(<wp:anchor><wp:positionH relativeFrom="page"><wp:posOffset>95250</wp:posOffset></wp:positionH>)"
      R"(<wp:positionV relativeFrom="margin"><wp:align>top</wp:align></wp:positionV>)"
      R"(<wp:extent cx="1905000" cy="3810000"/><wp:wrapSquare/><a:graphic><a:graphicData><wpg:wgp><wpg:grpSpPr>)"
      R"(<a:xfrm><a:off x="0" y="0"/><a:ext cx="1905000" cy="3810000"/><a:chOff x="100" y="100"/>)"
      R"(<a:chExt cx="3810000" cy="7620000"/></a:xfrm></wpg:grpSpPr>)" +
      box("100", "100", "3810000", "1905000", "first") +
      R"(<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="10" cy="10"/></a:xfrm></wps:spPr></wps:wsp>)" +
      box("100", "3810100", "1905000", "1905000", "second") +
      R"(<wpg:grpSp><wpg:grpSpPr><a:xfrm><a:off x="1905100" y="5715100"/><a:ext cx="1905000" cy="1905000"/>)"
      R"(<a:chOff x="0" y="0"/><a:chExt cx="952500" cy="952500"/></a:xfrm></wpg:grpSpPr>)" +
      box("476250", "0", "476250", "952500", "third") +
      R"(</wpg:grpSp></wpg:wgp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>)"
      R"(<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>after</w:t></w:r></w:p>)";
  const auto paragraph = ReadAs<TkwParagraph>(xml);
  ASSERT_NE(paragraph, nullptr);
  // The paragraph also holds the runs before and after the group, so the boxes are picked out by
  // type. Their order in it is the order in the group.
  std::vector<const TkwTextBox*> boxes;
  for (const TkwDocItem* item : paragraph->GetItems())
    if (const auto* found = dynamic_cast<const TkwTextBox*>(item)) boxes.push_back(found);
  // The group has four shapes counting the nested one; the shape of 10 by 10 without text must not
  // make a box.
  ASSERT_EQ(boxes.size(), 3u);
  // The scale is 1905000 / 3810000 = 0.5 and the child origin is 100,100. The second box: (3810100
  // - 100) * 0.5 / 9525 = 200 down. The nested group starts at 100,300 pixels and is 1905000 * 0.5
  // = 952500 EMU wide for 952500 child units, so its scale is 1 in total; the third box, 476250 in
  // from its left, stands at 100 + 50 = 150 and is 50 wide.
  const struct {
    int X, Y, Width, Height;
  } expected[] = {{0, 0, 200, 100}, {0, 200, 100, 100}, {150, 300, 50, 100}};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    const TkwTextBox& b = *boxes[i];
    EXPECT_FALSE(b.GetIsInLine());
    EXPECT_TRUE(b.GetIsInGroup());
    // The group's size is the drawing's extent, 1905000 by 3810000 EMU, and is the same on the
    // three boxes; what differs is their offset in it and their own size.
    EXPECT_EQ(b.GetGroupWidth(), 200);
    EXPECT_EQ(b.GetGroupHeight(), 400);
    EXPECT_EQ(b.GetOffsetInGroupX(), expected[i].X);
    EXPECT_EQ(b.GetOffsetInGroupY(), expected[i].Y);
    EXPECT_EQ(b.GetWidth(), expected[i].Width);
    EXPECT_EQ(b.GetHeight(), expected[i].Height);
    // The group's placement is every box's.
    EXPECT_EQ(b.GetHRelativePosition(), TkwHRelativePosition::hrpPage);
    EXPECT_EQ(b.GetPositionX(), 10);
    EXPECT_EQ(b.GetVAlignment(), TkwDrawingVAlignment::dvaTop);
    ASSERT_NE(dynamic_cast<const TkwWrapSquare*>(b.GetWrap()), nullptr);
    // An outline without fill is none.
    EXPECT_EQ(b.GetShapeProperties()->GetLineProperties(), nullptr);
    ASSERT_EQ(b.GetCount(), 1);
  }
}

// Text boxes nested far deeper than the reader follows keep their text: from the bound on, the paragraphs of
// the deeper boxes are the holding box's, each label once, the alternate content's fallback not read twice.
TEST_F(DOCXDrawingTest, DeeplyNestedTextBoxesKeepTheirText) {
  // Puts the content in twice, in the choice and in the fallback, as a document with a VML copy
  // for older readers does. A reader that took both would count labels more than once.
  const auto drawingML = [](const std::string& content) {
    return R"(<mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:inline><wp:extent cx="952500" )"
           R"(cy="952500"/><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>)" + content +
           R"(</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline>)"
           R"(</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape style="width:72pt;height:72pt"><v:textbox>)"
           R"(<w:txbxContent>)" + content + R"(</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>)"
           R"(</mc:AlternateContent>)";
  };
  // Has one copy of the content, so the markup grows in step with the depth and 1000 levels stay
  // small.
  const auto vml = [](const std::string& content) {
    return R"(<w:pict><v:shape style="width:72pt;height:72pt"><v:textbox><w:txbxContent>)" + content +
           R"(</w:txbxContent></v:textbox></v:shape></w:pict>)";
  };
  // The blank after the text is needed below: the words are cut at blanks, so a label without one
  // would run into its neighbour.
  const auto label = [](const std::string& text) { return "<w:r><w:t>" + text + " </w:t></w:r>"; };
  struct TCase {
    const char* Name;
    std::function<std::string(const std::string&)> Box;
    // With two copies at each level, 12 levels already hold the leaf 2^12 = 4096 times.
    int Depth;
  };
  // The fallback copy doubles the text at each level: DrawingML stays shallow.
  const TCase cases[] = {{"drawingML", drawingML, 12}, {"VML", vml, 1000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Level i: a paragraph "b<i>", a box holding level i + 1, "a<i>"; "leaf" innermost.
    std::string content = "<w:p>" + label("leaf") + "</w:p>";
    // Works from the innermost level outwards: i runs from Depth - 1 down to 0, so b0 and a0 end
    // up in the outermost paragraph. The test of i-- happens before the decrement, which lets the
    // loop reach 0 and stop without a negative level.
    for (int i = c.Depth; i-- > 0;)
      content = "<w:p>" + label("b" + std::to_string(i)) + "<w:r>" + c.Box(content) + "</w:r>" +
                label("a" + std::to_string(i)) + "</w:p>";
    const std::unique_ptr<TkwDocItem> item = Read(content);
    ASSERT_NE(item, nullptr);
    std::u16string text;
    // Flattens the items in reading order, whether a label is still in a nested box or in a
    // paragraph moved up to a holding box. The check is on the text and not on the shape of the
    // tree, so the reader's bound can change without touching this test.
    test::AppendItemText(item.get(), text);
    std::map<std::string, int> seen;
    std::vector<int> before;
    std::string word;
    for (const char c16 : UnicodeToUTF8(text)) {
      if (c16 != ' ') {
        word += c16;
        continue;
      }
      // A word is counted at the blank that ends it; the last label has one too, so none is left
      // over. Two blanks in a row would count an empty word and make the number of different words
      // wrong below.
      ++seen[word];
      // Collects the level numbers of the labels that stand ahead of a box, in the order they are
      // read, for the sorting check at the end.
      if (word[0] == 'b') before.push_back(std::stoi(word.substr(1)));
      word.clear();
    }
    // One b and one a for each level, and the leaf: 2 * 12 + 1 = 25, or 2001 for VML. This has to
    // come before the loop below, because looking up a missing label with [] would add it to the
    // map and hide the gap in the size.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * c.Depth + 1));
    for (int i = 0; i < c.Depth; ++i) {
      EXPECT_EQ(seen["b" + std::to_string(i)], 1) << i;
      EXPECT_EQ(seen["a" + std::to_string(i)], 1) << i;
    }
    EXPECT_EQ(seen["leaf"], 1);
    // The b labels must rise from b0 inwards, so paragraphs of the deeper boxes have to stay in
    // their place in the text when they move up. The order of the a labels is not checked.
    EXPECT_TRUE(std::is_sorted(before.begin(), before.end()));
  }
}

// Where a text box anchors its text: DrawingML's bodyPr anchor, VML's v-text-anchor; others stand at the top.
TEST_F(DOCXDrawingTest, TextBoxAnchors) {
  // A row pairs a DrawingML value with a VML one. The expected anchor holds for the VML side; for
  // "just" and the empty value the DrawingML side is worked out separately below, as the last row
  // shows: an empty anchor is top, while "middle-center" is centred.
  const struct {
    const char* DrawingML;
    const char* VML;
    TkwTextAnchor Anchor;
  } cases[] = {
      {"t", "top", TkwTextAnchor::taTop},
      {"ctr", "middle", TkwTextAnchor::taCenter},
      {"b", "bottom", TkwTextAnchor::taBottom},
      {"just", "top-center-baseline", TkwTextAnchor::taTop},
      {"", "middle-center", TkwTextAnchor::taCenter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.VML);
    const auto paragraph = ReadAs<TkwParagraph>(
        std::string(R"(<w:p><w:r><w:drawing><wp:anchor><wp:extent cx="952500" cy="952500"/><a:graphic>)"
                    R"(<a:graphicData><wps:wsp><wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>)"
                    R"(<wps:bodyPr anchor=")") +
        c.DrawingML + R"("/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>)");
    ASSERT_NE(paragraph, nullptr);
    ASSERT_GE(paragraph->GetCount(), 1);
    const auto* box = dynamic_cast<const TkwTextBox*>(paragraph->GetItem(0));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetBodyProperties(), nullptr);
    // "just" and an empty value name no place the anchor type knows here, so the top is expected
    // for both whatever the row's Anchor says.
    const bool justified = std::string_view(c.DrawingML) == "just";
    const bool none = std::string_view(c.DrawingML).empty();
    EXPECT_EQ(box->GetBodyProperties()->GetTextAnchor(),
              justified || none ? TkwTextAnchor::taTop : c.Anchor);
    // The VML values may carry more after a hyphen: "top-center-baseline" must give the top and
    // "middle-center" the centre. Here the "w:pict" is read alone, so the item is the box itself
    // and not a paragraph.
    const auto vml = ReadAs<TkwTextBox>(std::string(R"(<w:pict><v:shape style="width:72pt;height:36pt;v-text-anchor:)") +
                                        c.VML + R"("><v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox>)"
                                                R"(</v:shape></w:pict>)");
    ASSERT_NE(vml, nullptr);
    EXPECT_EQ(vml->GetBodyProperties()->GetTextAnchor(), c.Anchor);
  }
}

// A VML shape with a "v:textbox" is a text box: in the line, or floating where its style places it; its fill,
// outline, insets and fit to the text come from the shape; the boxes of a group sit at their places in it.
TEST_F(DOCXDrawingTest, VMLTextBoxes) {
  // The insets stand in the order left, top, right, bottom. In pixels at 96 to the inch 1pt is
  // 1.33 and rounds to 1, 2pt is 2.67 and rounds to 3, and 3pt is 4.
  const std::string content = R"(<v:textbox inset="0,1pt,2pt,3pt" style="mso-fit-shape-to-text:t">)"
                              R"(<w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent></v:textbox>)";
  // The style has a size but no absolute position, which puts the box in the line: 72pt * 96 / 72
  // = 96 wide and 36pt gives 48.
  const auto inLine = ReadAs<TkwTextBox>(R"(<w:pict><v:shape style="width:72pt;height:36pt" filled="f" )"
                                         R"(strokecolor="#00f">)" + content + "</v:shape></w:pict>");
  ASSERT_NE(inLine, nullptr);
  EXPECT_TRUE(inLine->GetIsInLine());
  EXPECT_EQ(inLine->GetWidth(), 96);
  EXPECT_EQ(inLine->GetHeight(), 48);
  ASSERT_NE(inLine->GetShapeProperties()->GetLineProperties(), nullptr);
  // The short form "#00f" doubles its digits to 0000ff.
  EXPECT_EQ(inLine->GetShapeProperties()->GetLineProperties()->GetSolidFill(), (TkwRGBColor{0, 0, 255}));
  // The shape names no stroke weight, so this is the width the reader falls back to.
  EXPECT_EQ(inLine->GetShapeProperties()->GetLineProperties()->GetWidth(), 1);
  EXPECT_EQ(inLine->GetBodyProperties()->GetLeftInset(), 0);
  EXPECT_EQ(inLine->GetBodyProperties()->GetTopInset(), 1);
  EXPECT_EQ(inLine->GetBodyProperties()->GetRightInset(), 3);
  EXPECT_EQ(inLine->GetBodyProperties()->GetBottomInset(), 4);
  EXPECT_EQ(inLine->GetBodyProperties()->GetAutoFit(), TkwAutoFit::afShapeAutoFit);
  ASSERT_EQ(inLine->GetCount(), 1);

  // Here "position:absolute" makes the box float. The margins are its offsets, the mso-position
  // entries its references and alignment, and the wrap comes from the "w10:wrap" element beside
  // the text box.
  const auto floating = ReadAs<TkwTextBox>(
      R"(<w:pict><v:rect style="position:absolute;margin-left:-9pt;margin-top:18pt;width:1in;height:1in;)"
      R"(z-index:-1;mso-position-horizontal-relative:page;mso-position-vertical:center;)"
      R"(mso-position-vertical-relative:margin" fillcolor="#ff0000 [3204]" stroked="f">)" + content +
      R"(<w10:wrap type="topAndBottom"/></v:rect></w:pict>)");
  ASSERT_NE(floating, nullptr);
  EXPECT_FALSE(floating->GetIsInLine());
  EXPECT_EQ(floating->GetHRelativePosition(), TkwHRelativePosition::hrpPage);
  EXPECT_EQ(floating->GetHAlignment(), TkwDrawingHAlignment::dhaNoAlignment);
  // A margin may be negative: -9pt is -12 pixels, and 18pt below is 24. The vertical offset is
  // kept even though the box is also aligned to the centre.
  EXPECT_EQ(floating->GetPositionX(), -12);
  EXPECT_EQ(floating->GetPositionY(), 24);
  EXPECT_EQ(floating->GetVRelativePosition(), TkwVRelativePosition::vrpMargin);
  EXPECT_EQ(floating->GetVAlignment(), TkwDrawingVAlignment::dvaCenter);
  // This follows from the negative z-index.
  EXPECT_TRUE(floating->GetBehindDoc());
  EXPECT_NE(dynamic_cast<const TkwWrapTopAndBottom*>(floating->GetWrap()), nullptr);
  // The colour is read from the front of the value; the bracketed number behind it must not spoil
  // it.
  EXPECT_EQ(floating->GetShapeProperties()->GetSolidFill(), (TkwRGBColor{255, 0, 0}));
  EXPECT_EQ(floating->GetShapeProperties()->GetLineProperties(), nullptr);

  // The group is 200 by 100 pixels for 400 by 200 units, a scale of 0.5, with its origin at 100,0.
  // The second shape therefore sits at (300 - 100) * 0.5 = 100 across and 100 * 0.5 = 50 down, and
  // is 200 * 0.5 = 100 wide.
  const auto paragraph = ReadAs<TkwParagraph>(
      R"(<w:p><w:r><w:pict><v:group style="position:absolute;margin-left:0;margin-top:0;width:200px;)"
      R"(height:100px" coordorigin="100,0" coordsize="400,200"><v:shape style="position:absolute;left:100;top:0;)"
      R"(width:200;height:100">)" + content + R"(</v:shape><v:shape style="position:absolute;left:300;top:100;)"
      R"(width:200;height:100">)" + content + R"(</v:shape><v:line/></v:group></w:pict></w:r></w:p>)");
  ASSERT_NE(paragraph, nullptr);
  std::vector<const TkwTextBox*> boxes;
  for (const TkwDocItem* item : paragraph->GetItems())
    if (const auto* found = dynamic_cast<const TkwTextBox*>(item)) boxes.push_back(found);
  // The line in the group has no text box and adds nothing.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->GetOffsetInGroupX(), 0);
  EXPECT_EQ(boxes[1]->GetOffsetInGroupX(), 100);
  EXPECT_EQ(boxes[1]->GetOffsetInGroupY(), 50);
  EXPECT_EQ(boxes[1]->GetWidth(), 100);
  EXPECT_EQ(boxes[1]->GetGroupWidth(), 200);
}

// A group standing in the line (a drawing canvas, VML or DrawingML) is one box of the group's size in the line,
// without fill, outline or insets, whose paragraph holds the group's text boxes and pictures floating at their
// places in it (from the box's corner, not from the line); a canvas with nothing to read still takes its size.
TEST_F(DOCXDrawingTest, AGroupInTheLineIsOneBoxOfItsSize) {
  const std::string content =
      R"(<v:textbox><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent></v:textbox>)";
  // 150pt by 75pt is 200 by 100 pixels for 400 by 200 units, so the scale is 0.5 from the origin
  // 100,0. The box lands at (300 - 100) * 0.5 = 100 and 50, the picture at (140 - 100) * 0.5 = 20
  // and 10 with a size of 20 by 30. The first shape and the line have neither text nor picture and
  // must leave no item.
  const std::string vml =
      R"(<w:pict><v:group editas="canvas" style="width:150pt;height:75pt" coordorigin="100,0" coordsize="400,200">)"
      R"(<v:shape style="position:absolute;left:100;top:0;width:400;height:200"/>)"
      R"(<v:shape style="position:absolute;left:300;top:100;width:200;height:100">)" + content +
      R"(</v:shape><v:shape style="position:absolute;left:140;top:20;width:40;height:60"><v:imagedata r:id="rId1"/>)"
      R"(</v:shape><v:line from="0,0" to="10,10"/></v:group></w:pict>)";
  // The canvas has no transform of its own, so the shape's offsets are EMU of the drawing: 952500
  // is 100 pixels and 476250 is 50. The box thus has the same place and size as in the VML case,
  // and one set of expectations serves both.
  const std::string drawingML =
      R"(<w:drawing><wp:inline><wp:extent cx="1905000" cy="952500"/><a:graphic><a:graphicData><wpc:wpc>)"
      R"(<wps:wsp><wps:spPr><a:xfrm><a:off x="952500" y="476250"/><a:ext cx="952500" cy="476250"/></a:xfrm>)"
      R"(</wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent></wps:txbx>)"
      R"(<wps:bodyPr/></wps:wsp></wpc:wpc></a:graphicData></a:graphic></wp:inline></w:drawing>)";
  const struct {
    const char* What;
    std::string Xml;
    bool Picture;
  } cases[] = {{"VML", vml, true}, {"DrawingML", drawingML, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto group = ReadAs<TkwTextBox>(c.Xml);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->GetIsInLine());
    EXPECT_EQ(group->GetWidth(), 200);
    EXPECT_EQ(group->GetHeight(), 100);
    EXPECT_FALSE(group->GetShapeProperties()->GetFilled());
    EXPECT_EQ(group->GetShapeProperties()->GetLineProperties(), nullptr);
    EXPECT_EQ(group->GetBodyProperties()->GetLeftInset(), 0);
    EXPECT_EQ(group->GetBodyProperties()->GetTopInset(), 0);
    ASSERT_EQ(group->GetCount(), 1);
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(group->GetItem(0));
    ASSERT_NE(paragraph, nullptr);
    ASSERT_EQ(paragraph->GetCount(), c.Picture ? 2 : 1);
    const auto* box = dynamic_cast<const TkwTextBox*>(paragraph->GetItem(0));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetIsInLine());
    // Unlike the boxes of a floating group in TextBoxesOfAGroup, these are not marked as in a
    // group. Their place is given as an ordinary position from column and paragraph, which inside
    // the outer box are counted from its corner.
    EXPECT_FALSE(box->GetIsInGroup());
    EXPECT_EQ(box->GetWrap(), nullptr);
    EXPECT_EQ(box->GetHRelativePosition(), TkwHRelativePosition::hrpColumn);
    EXPECT_EQ(box->GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);
    EXPECT_EQ(box->GetHAlignment(), TkwDrawingHAlignment::dhaNoAlignment);
    EXPECT_EQ(box->GetVAlignment(), TkwDrawingVAlignment::dvaNoAlignment);
    EXPECT_EQ(box->GetPositionX(), 100);
    EXPECT_EQ(box->GetPositionY(), 50);
    EXPECT_EQ(box->GetWidth(), 100);
    EXPECT_EQ(box->GetHeight(), 50);
    // The DrawingML canvas has no picture, so there is no second item to look at; going on would
    // ask for an index the paragraph does not have.
    if (!c.Picture) continue;
    const auto* picture = dynamic_cast<const TkwWordImage*>(paragraph->GetItem(1));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->GetIsInLine());
    EXPECT_EQ(picture->GetPositionX(), 20);
    EXPECT_EQ(picture->GetPositionY(), 10);
    EXPECT_EQ(picture->GetWidth(), 20);
    EXPECT_EQ(picture->GetHeight(), 30);
    ASSERT_NE(Resource(*picture), nullptr);
    EXPECT_EQ(Resource(*picture)->GetImageFormat(), TkwImageFormat::ifPNG);
  }

  // Without text or pictures the line still makes room for the canvas.
  const auto empty = ReadAs<TkwTextBox>(
      R"(<w:pict><v:group editas="canvas" style="width:40pt;height:39pt" coordsize="400,390">)"
      R"(<v:shape style="position:absolute;width:400;height:390" path="m0,0l400,390xe"/></v:group></w:pict>)");
  // 40pt is 53.33 pixels and rounds to 53, and 39pt is exactly 52.
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->GetIsInLine());
  EXPECT_EQ(empty->GetWidth(), 53);
  EXPECT_EQ(empty->GetHeight(), 52);
}

// The figures of a paragraph's only text box as "M 0,0 L 100,0 ..." in hundredths of the box.
std::string Figures(const TkwShapeProperties& shape) {
  std::string out;
  // A second path is set off by "| ", so two figures do not read as one. A point ends with a
  // blank, the last one included, and the expected strings in the test therefore end with a blank
  // too.
  for (const TkwShapePath& path : shape.GetPaths()) {
    if (!out.empty()) out += "| ";
    for (const TkwPathPoint& point : path.Points) {
      static constexpr const char* kNames[] = {"M", "L", "C", "Z"};
      // The kind is used as an index into the names, so their order here must stay that of the
      // values of TkwPathPointKind; a kind added to the type needs a name in its place.
      out += kNames[static_cast<int>(point.Kind)];
      // A closing point has no coordinates and is written as its letter alone. The others are
      // fractions of the box, rounded to hundredths so that the comparison does not hang on
      // floating-point noise: 0.5 becomes 50.
      if (point.Kind != TkwPathPointKind::ppClose)
        out += " " + std::to_string(static_cast<int>(std::lround(point.X * 100))) + "," +
               std::to_string(static_cast<int>(std::lround(point.Y * 100)));
      out += " ";
    }
  }
  return out;
}

// Freeforms of a canvas or group (a logo drawn as shapes) are boxes of their own size and place in the group
// showing their figures in their fill, without text; shapes that are neither freeforms nor text boxes, and
// paths this reader cannot follow, stay out.
TEST_F(DOCXDrawingTest, FreeformsOfAGroupShowTheirFigures) {
  // A triangle with its point in the middle of the top edge, in a path space of 100 by 100, so the
  // coordinates divided by 100 are the fractions that Figures prints.
  const std::string triangle =
      R"(<a:custGeom><a:pathLst><a:path w="100" h="100"><a:moveTo><a:pt x="50" y="0"/></a:moveTo>)"
      R"(<a:lnTo><a:pt x="100" y="100"/></a:lnTo><a:lnTo><a:pt x="0" y="100"/></a:lnTo><a:close/></a:path>)"
      R"(</a:pathLst></a:custGeom>)";
  // Has three shapes: the triangle filled and without outline, the same triangle flipped with
  // "flipV" and outlined, and a preset rectangle without text, which must be left out. The offsets
  // of 952500 and 476250 EMU put the second at 100,50.
  const std::string drawingML =
      R"(<w:drawing><wp:inline><wp:extent cx="1905000" cy="952500"/><a:graphic><a:graphicData><wpc:wpc>)"
      R"(<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm>)" + triangle +
      R"(<a:solidFill><a:srgbClr val="00A050"/></a:solidFill><a:ln><a:noFill/></a:ln></wps:spPr><wps:bodyPr/>)"
      R"(</wps:wsp><wps:wsp><wps:spPr><a:xfrm flipV="1"><a:off x="952500" y="476250"/>)"
      R"(<a:ext cx="952500" cy="476250"/></a:xfrm>)" + triangle +
      R"(<a:ln w="12700"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln></wps:spPr><wps:bodyPr/>)"
      R"(</wps:wsp><wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="10" cy="10"/></a:xfrm>)"
      R"(<a:prstGeom prst="rect"/></wps:spPr><wps:bodyPr/></wps:wsp>)"
      R"(</wpc:wpc></a:graphicData></a:graphic></wp:inline></w:drawing>)";
  // Draws the same as the DrawingML case. Numbers left out of a path are 0: "m50," is 50,0 and
  // "l100,100,,100" goes to 100,100 and then 0,100. The second shape is not flipped but drawn with
  // its point at the bottom. The third takes its points from formulas ("@4"), which the reader
  // does not follow, so it must be left out.
  const std::string vml =
      R"(<w:pict><v:group editas="canvas" style="width:150pt;height:75pt" coordsize="400,200">)"
      R"(<v:shape style="position:absolute;width:200;height:100" coordsize="100,100" path="m50,l100,100,,100xe" )"
      R"(fillcolor="#00a050" stroked="f"/>)"
      R"(<v:shape style="position:absolute;left:200;top:100;width:200;height:100" coordsize="100,100" )"
      R"(path="m50,100l100,,0,0xe" filled="f" strokecolor="red" strokeweight="1pt"/>)"
      R"(<v:shape style="position:absolute;width:10;height:10" path="m@4@5l@4@11xe"/></v:group></w:pict>)";
  const struct {
    const char* What;
    std::string Xml;
  } cases[] = {{"DrawingML", drawingML}, {"VML", vml}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto group = ReadAs<TkwTextBox>(c.Xml);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->GetIsInLine());
    ASSERT_EQ(group->GetCount(), 1);
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(group->GetItem(0));
    ASSERT_NE(paragraph, nullptr);
    // Two of the three shapes remain, in the order they stand in the group.
    ASSERT_EQ(paragraph->GetCount(), 2);
    const auto* filled = dynamic_cast<const TkwTextBox*>(paragraph->GetItem(0));
    const auto* outlined = dynamic_cast<const TkwTextBox*>(paragraph->GetItem(1));
    ASSERT_NE(filled, nullptr);
    ASSERT_NE(outlined, nullptr);
    // No paragraphs are made up for a shape that has no text.
    EXPECT_EQ(filled->GetCount(), 0);
    // The rectangle type serves here as a holder of four numbers, x, y, width and height, and not
    // of edges; a failing comparison then shows the four together.
    EXPECT_EQ((TRect{filled->GetPositionX(), filled->GetPositionY(), filled->GetWidth(), filled->GetHeight()}),
              (TRect{0, 0, 100, 50}));
    EXPECT_EQ((TRect{outlined->GetPositionX(), outlined->GetPositionY(), outlined->GetWidth(),
                     outlined->GetHeight()}),
              (TRect{100, 50, 100, 50}));
    const TkwShapeProperties& fill = *filled->GetShapeProperties();
    EXPECT_EQ(fill.GetGeometry(), TkwShapeGeometry::sgPath);
    EXPECT_EQ(Figures(fill), "M 50,0 L 100,100 L 0,100 Z ");
    EXPECT_TRUE(fill.GetFilled());
    EXPECT_EQ(fill.GetSolidFill(), MakeRGBColor(0, 0xA0, 0x50));
    EXPECT_EQ(fill.GetLineProperties(), nullptr);
    // Flipped upside down, or drawn so: the point at the bottom.
    const TkwShapeProperties& line = *outlined->GetShapeProperties();
    // The flip maps y to 1 - y: 50,0 becomes 50,100, and the corners 100,100 and 0,100 become
    // 100,0 and 0,0. The order of the points stays, so both ways of drawing give the same figure.
    EXPECT_EQ(line.GetGeometry(), TkwShapeGeometry::sgPath);
    EXPECT_EQ(Figures(line), "M 50,100 L 100,0 L 0,0 Z ");
    ASSERT_NE(line.GetLineProperties(), nullptr);
    EXPECT_EQ(line.GetLineProperties()->GetSolidFill(), MakeRGBColor(255, 0, 0));
    // 12700 EMU and 1pt are the same length, 1.33 pixels, which rounds to 1.
    EXPECT_EQ(line.GetLineProperties()->GetWidth(), 1);
  }
}

// Sizes come from the style text in several units, and a size that cannot be read must not cost
// the picture.
TEST_F(DOCXDrawingTest, VMLPictures) {
  // At 96 pixels to the inch 72pt, 2.54cm and 25.4mm are an inch and give 96, and 0.5in gives 48.
  // A number without a unit counts as pixels, so "width:100" is 100. Values that are no length
  // give 0 while the picture and its data are still read. The second row also reads from
  // "w:object" and has its entries in another order with a blank between them.
  const struct {
    std::string_view xml;
    int width, height;
  } cases[] = {
      {R"(<w:pict><v:shape style="width:72pt;height:0.5in"><v:imagedata r:id="rId1"/></v:shape></w:pict>)", 96,
       48},
      {R"(<w:object><v:shape style="height:2.54cm; width:100"><v:imagedata r:id="rId1"/></v:shape></w:object>)",
       100, 96},
      {R"(<w:pict><v:rect style="width:25.4mm;height:10px"><v:imagedata r:id="rId1"/></v:rect></w:pict>)", 96,
       10},
      {R"(<w:pict><v:shape style="width:bad;height:;;"><v:imagedata r:id="rId1"/></v:shape></w:pict>)", 0, 0},
  };
  for (const auto& c : cases) {
    const auto picture = ReadAs<TkwWordImage>(c.xml);
    ASSERT_NE(picture, nullptr) << c.xml;
    EXPECT_TRUE(picture->GetIsInLine());
    EXPECT_EQ(picture->GetWidth(), c.width) << c.xml;
    EXPECT_EQ(picture->GetHeight(), c.height) << c.xml;
    EXPECT_EQ(Bytes(picture->GetImageStream()), kPng) << c.xml;
    EXPECT_EQ(picture->GetImageFormat(), TkwImageFormat::ifPNG);
  }
  // A shape without picture data is no picture; the paragraph keeps its other runs.
  EXPECT_EQ(Read(R"(<w:pict><v:shape style="width:10pt"/></w:pict>)"), nullptr);
  const auto paragraph =
      ReadAs<TkwParagraph>(R"(<w:p><w:r><w:pict><v:line/></w:pict></w:r><w:r><w:t>a</w:t></w:r></w:p>)");
  ASSERT_NE(paragraph, nullptr);
  // The run with the line leaves no empty item behind; the run with "a" is the one that counts.
  EXPECT_EQ(paragraph->GetCount(), 1);
}

// A picture in a header names the header's relationship, not the main part's of the same id.
TEST_F(DOCXDrawingTest, HeaderPicturesResolveInTheirOwnPart) {
  // The main part's picture is read first, so its resource is already in the collection under rId1
  // when the header asks for its own rId1. A lookup by the id alone would then find the PNG.
  const auto body = ReadAs<TkwWordImage>(InlinePicture("rId1"));
  const auto header = ReadAs<TkwWordImage>(InlinePicture("rId1"), true);
  // The VML path names its picture through "r:id" instead of "r:embed", and has to look in the
  // header's relationships just the same.
  const auto vml = ReadAs<TkwWordImage>(
      R"(<w:pict><v:shape style="width:1pt;height:1pt"><v:imagedata r:id="rId1"/></v:shape></w:pict>)", true);
  ASSERT_TRUE(body && header && vml);
  // The name starts with the part's path, which keeps it apart from the plain "rId1" of the main
  // part in the one collection both share.
  EXPECT_EQ(header->GetResourceName(), u"word/header1.xml,rId1");
  // Checked after both header reads, so it also shows that they did not replace the main part's
  // data.
  EXPECT_EQ(Bytes(body->GetImageStream()), kPng);
  EXPECT_EQ(Bytes(header->GetImageStream()), "GIF87a-header");
  EXPECT_EQ(header->GetImageFormat(), TkwImageFormat::ifGIF);
  EXPECT_EQ(Bytes(vml->GetImageStream()), "GIF87a-header");
}

}  // namespace
}  // namespace kw
