/*
 * Checks how pictures, shapes and text boxes in RTF become items of a paragraph, with their size,
 * place, wrapping and data. Fragments go through TRTFParsed, and Items() then finds the pictures
 * and boxes among the direct children of the body paragraphs, so whatever lies inside a text box
 * has to be reached through the box. RTF gives lengths in twips, 1440 to the inch, and the model
 * holds pixels at 96 to the inch, so 15 twips make one pixel throughout. Several tests put two
 * shapes or pictures in a row to show that nothing set for one carries over to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "RTFParsed.h"

namespace kw::readers {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Returns the picture's data from its start, or nothing when the picture has no stream. The stream
// is left at its end.
TBytes BytesOf(const TkwWordImage& picture) {
  Stream* const data = picture.GetImageStream();
  if (data == nullptr) return {};
  // ReadRemaining starts at the current position, so without going back to 0 a second call for the
  // same picture would come back empty.
  data->SetPosition(0);
  return data->ReadRemaining();
}

// Reads in binary mode so that line ends and raw picture bytes arrive unchanged. A file that
// cannot be opened gives an empty string, which then shows as a mismatch in the texts.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(KW_TEST_DATA_DIR) / "readers" / "rtf" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// White space is skipped before digits are paired, so " 0a\n1 b" pairs as 0a and 1b. A pair with a
// wrong digit still yields a zero byte, which keeps the bytes after it in their places: "zz01"
// gives 00 01.
TEST(TkwRTFPictureTest, HexToBytes) {
  const struct {
    const char* Text;
    TBytes Expected;
  } cases[] = {
      {"0a1B", {0x0A, 0x1B}},
      {" 0a\n1 b\r\n", {0x0A, 0x1B}},  // white space anywhere, even inside a pair
      {"zz01", {0x00, 0x01}},         // a pair that is no number
      {"0g", {0x00}},
      {"abc", {0xAB}},                // the unpaired last digit is dropped
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TkwRTFTagHandler::HexToBytes(c.Text), c.Expected) << c.Text;
}

// The goal size decides: 1440 by 720 twips give 96 x 48 pixels, and "\picw10\pich5" in the first
// case changes nothing. Scales are percentages of the goal, with the result rounded: 33% of 96 is
// 31.68 and gives 32, and 150% of 48 gives 72. Digits in the inner "\blipuid" group are not
// picture data. After "\bin4" one blank ends the word, and exactly the next four bytes are taken.
TEST(TkwRTFPictureTest, PicturesInRunningText) {
  const TBytes png = {0x89, 0x50, 0x4E, 0x47};
  const struct {
    const char* Input;
    int Width;
    int Height;
    TBytes Bytes;
  } cases[] = {
      {"\\pard A{\\pict\\pngblip\\picw10\\pich5\\picwgoal1440\\pichgoal720 89504e47}B\\par", 96, 48, png},
      {"\\pard A{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\picscalex50\\picscaley50 89504e47}B\\par", 48, 24, png},
      {"\\pard A{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\picscalex33\\picscaley150 89504e47}B\\par", 32, 72, png},
      {"\\pard A{\\pict\\pngblip\\picwgoal1440\\pichgoal720\n8950\n4e\r\n4\n7}B\\par", 96, 48, png},
      {"\\pard A{\\pict\\pngblip\\picwgoal1440\\pichgoal720{\\*\\blipuid 0011}89504e47}B\\par", 96, 48, png},
      // Raw bytes after "\bin" may hold braces and backslashes.
      {"\\pard A{\\pict\\picwgoal1440\\pichgoal720\\bin4 {}\\x}B\\par", 96, 48, {'{', '}', '\\', 'x'}},
      // The alternative of "\nonshppict" is not read.
      {"\\pard A{\\*\\shppict{\\pict\\pngblip\\picwgoal1440\\pichgoal720 89504e47}}"
       "{\\nonshppict{\\pict\\wmetafile8\\picwgoal2880\\pichgoal2880 0100}}B\\par",
       96, 48, png},
  };
  for (const auto& c : cases) {
    TRTFParsed parsed(c.Input);
    ASSERT_EQ(parsed.Texts(), std::vector<std::string>{"A[]B"}) << c.Input;
    const std::vector<TkwWordImage*> pictures = parsed.Items<TkwWordImage>();
    ASSERT_EQ(pictures.size(), 1U) << c.Input;
    // A picture in running text stands in the line like a character; those from shapes, further
    // down, do not.
    EXPECT_TRUE(pictures[0]->GetIsInLine()) << c.Input;
    EXPECT_EQ(pictures[0]->GetWidth(), c.Width) << c.Input;
    EXPECT_EQ(pictures[0]->GetHeight(), c.Height) << c.Input;
    EXPECT_EQ(BytesOf(*pictures[0]), c.Bytes) << c.Input;
  }
}

// Without goal sizes a picture takes the size its own header gives (pixels at 96 per inch; a metafile's
// "\picw" and "\pich" in hundredths of a millimetre first), scaled as asked.
TEST(TkwRTFPictureTest, PicturesWithoutGoalSizesTakeTheirOwn) {
  // These strings hold little more than the header fields that a size is read from, not whole
  // pictures. The formats differ in byte order: PNG and JPEG store the high byte first, GIF and
  // the Windows formats the low byte first.
  const std::string png = "89504e470d0a1a0a0000000d49484452" "00000028" "0000001e" "0806000000";
  const std::string jpeg = "ffd8ffe000104a46494600010100000100010000" "ffc00011080014003203012200021101031101";
  const std::string gif = "47494638396150001000";
  // EMF header: type 1, size, bounds, frame 0,0 - 2540,1270 (hundredths of a mm), then " EMF".
  const std::string emf = "01000000" "6c000000" "00000000000000000000000000000000" "00000000" "00000000" "ec090000"
                          "f6040000" "20454d46";
  const std::string placeable = "d7cdc69a0000" "0000" "0000" "a005" "d002" "a005" "00000000" "0000";
  const std::string dib = "28000000" "0c000000" "f8ffffff";
  // Scaling applies to header sizes too: 40 x 30 at 50% and 200% gives 20 x 60. Each direction
  // falls back by itself, so a lone width goal of 1440 gives 96 beside the header's 30. The GIF
  // case has no word for its format, so its size comes from the data alone. For the metafile with
  // "\picw5080\pich2540", hundredths of a millimetre count: 5080 are 2 inches or 192 pixels, and
  // 2540 are 96.
  const struct {
    std::string Input;
    int Width;
    int Height;
  } cases[] = {
      {"{\\pict\\pngblip " + png + "}", 40, 30},
      {"{\\pict\\pngblip\\picscalex50\\picscaley200 " + png + "}", 20, 60},
      {"{\\pict\\pngblip\\picwgoal1440 " + png + "}", 96, 30},  // the missing goal alone from the header
      {"{\\pict\\jpegblip " + jpeg + "}", 50, 20},
      {"{\\pict " + gif + "}", 80, 16},
      {"{\\pict\\emfblip " + emf + "}", 96, 48},
      {"{\\pict\\wmetafile8 " + placeable + "}", 96, 48},          // 1440 x 720 units of 1440 an inch
      {"{\\pict\\wmetafile8\\picw5080\\pich2540 0100090000}", 192, 96},
      {"{\\pict\\dibitmap0 " + dib + "}", 12, 8},
  };
  for (const auto& c : cases) {
    TRTFParsed parsed("\\pard A" + c.Input + "B\\par");
    const std::vector<TkwWordImage*> pictures = parsed.Items<TkwWordImage>();
    ASSERT_EQ(pictures.size(), 1U) << c.Input;
    EXPECT_EQ(pictures[0]->GetWidth(), c.Width) << c.Input;
    EXPECT_EQ(pictures[0]->GetHeight(), c.Height) << c.Input;
  }
}

// Four picture groups give two pictures, since the last two have no data. With the first one's 50%
// carried over, the second would be 48 wide instead of 96.
TEST(TkwRTFPictureTest, EachPictureHasItsOwnScaleAndData) {
  // The second picture is neither scaled like the first nor made over its data.
  TRTFParsed parsed(
      "\\pard {\\pict\\picwgoal1440\\pichgoal720\\picscalex50\\picscaley50 0102}"
      "{\\pict\\picwgoal1440\\pichgoal720 0304}{\\pict\\picwgoal1440\\pichgoal720}{\\pict\\picwgoal1440 }\\par");
  const std::vector<TkwWordImage*> pictures = parsed.Items<TkwWordImage>();
  ASSERT_EQ(pictures.size(), 2U);
  EXPECT_EQ(pictures[0]->GetWidth(), 48);
  EXPECT_EQ(BytesOf(*pictures[0]), (TBytes{1, 2}));
  EXPECT_EQ(pictures[1]->GetWidth(), 96);
  EXPECT_EQ(pictures[1]->GetHeight(), 48);
  EXPECT_EQ(BytesOf(*pictures[1]), (TBytes{3, 4}));
  EXPECT_NE(pictures[0]->GetImageStream(), pictures[1]->GetImageStream());
}

// The expected "AB" has no "[]", so an empty picture or a shape with nothing in it leaves no child
// behind, not even an empty one.
TEST(TkwRTFPictureTest, PicturesWithoutDataShowNothing) {
  for (const char* input : {"\\pard A{\\*\\shppict{\\pict\\picwgoal1440\\pichgoal720}}B\\par",
                            "\\pard A{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440}}B\\par",
                            "\\pard A{\\pict\\picwgoal1440\\pichgoal720\\bin0 }B\\par"}) {
    TRTFParsed parsed(input);
    EXPECT_EQ(parsed.Texts(), std::vector<std::string>{"AB"}) << input;
  }
}

// The data is one byte longer than the limit and "\bin" states its true length. The picture is
// dropped, but its bytes still have to be passed over exactly, or the "B" after them would be lost
// or mixed with zero bytes.
TEST(TkwRTFPictureTest, PictureDataAboveTheLimitIsRefused) {
  // Parsed in place: the input is large.
  const std::size_t size = TkwRTFTagHandler::kMaxPictureSize + 1;
  std::string input = "{\\rtf1 \\pard A{\\pict\\picwgoal1440\\pichgoal720\\bin" + std::to_string(size) + " ";
  input.append(size, '\0');
  input += "}B\\par}";
  TkwDocumentMediator mediator(nullptr);
  TkwRTFTagHandler handler(mediator);
  TkwRTFTokenizer tokenizer(input, false);
  handler.StartParsing(tokenizer);
  ASSERT_EQ(handler.GetElements().GetCount(), 1);
  EXPECT_EQ(TRTFParsed::TextOf(dynamic_cast<TkwParagraph&>(*handler.GetElements().GetItem(0))), "AB");
}

// The box has paragraphs and formatting of its own: "\qc" and "\par" inside "\shptxt" must not
// centre or end the right-aligned paragraph around the shape.
TEST(TkwRTFPictureTest, ShapeWithATextBox) {
  TRTFParsed parsed(
      "\\pard\\qr Before {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2880\\shpbottom1440"
      "{\\shptxt \\pard\\qc Box\\par}}} after\\par");
  // The paragraph around the shape keeps its text before the shape and its formatting.
  ASSERT_EQ(parsed.Texts(), std::vector<std::string>{"Before [] after"});
  EXPECT_EQ(parsed.Paragraph(0).GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haRight);
  EXPECT_TRUE(parsed.Items<TkwWordImage>().empty());  // the shape's geometry is no picture
  const std::vector<TkwTextBox*> boxes = parsed.Items<TkwTextBox>();
  ASSERT_EQ(boxes.size(), 1U);
  const TkwTextBox& box = *boxes[0];
  // A rectangle is left, top, right, bottom in pixels: 2880 / 15 = 192 and 1440 / 15 = 96.
  EXPECT_EQ(box.GetBoundingRect(), (TRect{0, 0, 192, 96}));
  EXPECT_FALSE(box.GetIsInLine());
  ASSERT_NE(box.GetShapeProperties(), nullptr);
  ASSERT_NE(box.GetShapeProperties()->GetLineProperties(), nullptr);
  // The input says nothing about a line, so this width of 2 is what a box gets by default.
  EXPECT_EQ(box.GetShapeProperties()->GetLineProperties()->GetWidth(), 2);
  ASSERT_EQ(box.GetCount(), 1);
  const auto& inside = dynamic_cast<const TkwParagraph&>(*box.GetItem(0));
  EXPECT_EQ(TRTFParsed::TextOf(inside), "Box");
  EXPECT_EQ(inside.GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haCenter);
}

// Items() looks at body paragraphs alone, so it must find no picture here; the picture is the
// middle child of the box's paragraph, between the runs "x" and "y". It stands in the line there,
// although the box around it does not.
TEST(TkwRTFPictureTest, PictureInsideATextBoxIsTheBoxs) {
  TRTFParsed parsed(
      "\\pard A{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440"
      "{\\shptxt \\pard x{\\pict\\picwgoal150\\pichgoal150 0102}y\\par}}}B\\par");
  ASSERT_EQ(parsed.Texts(), std::vector<std::string>{"A[]B"});
  EXPECT_TRUE(parsed.Items<TkwWordImage>().empty());
  const std::vector<TkwTextBox*> boxes = parsed.Items<TkwTextBox>();
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0]->GetBoundingRect(), (TRect{0, 0, 96, 96}));
  ASSERT_EQ(boxes[0]->GetCount(), 1);
  const auto& inside = dynamic_cast<const TkwParagraph&>(*boxes[0]->GetItem(0));
  EXPECT_EQ(TRTFParsed::TextOf(inside), "x[]y");
  const auto* picture = dynamic_cast<const TkwWordImage*>(inside.GetItem(1));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->GetIsInLine());
  EXPECT_EQ(BytesOf(*picture), (TBytes{1, 2}));
}

// The numbers map as the checks below show: "posh" 2 is centre, "posv" 3 is bottom, "posrelh" 1 is
// the page and "posrelv" 2 is the paragraph. "\shpwr2" with "\shpwrk1" is a square wrap with text
// on the left.
TEST(TkwRTFPictureTest, ShapeWithAPicture) {
  TRTFParsed parsed(
      "\\pard A{\\shp{\\*\\shpinst\\shpleft1440\\shptop720\\shpright4320\\shpbottom2160\\shpwr2\\shpwrk1\\shpfblwtxt1"
      "{\\sp{\\sn posh}{\\sv 2}}{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posv}{\\sv 3}}{\\sp{\\sn posrelv}{\\sv 2}}"
      "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1440\\pichgoal720 89504e47}}}}"
      "{\\shprslt{\\*\\shppict{\\pict\\picwgoal1440\\pichgoal720 0102}}}}B\\par");
  ASSERT_EQ(parsed.Texts(), std::vector<std::string>{"A[]B"});
  const std::vector<TkwWordImage*> pictures = parsed.Items<TkwWordImage>();
  ASSERT_EQ(pictures.size(), 1U);
  const TkwWordImage& picture = *pictures[0];
  // The bytes are those of "pib", not the 01 02 of "\shprslt": once the shape has its own picture,
  // the result is left out.
  EXPECT_EQ(BytesOf(picture), (TBytes{0x89, 0x50, 0x4E, 0x47}));
  EXPECT_FALSE(picture.GetIsInLine());
  // The place comes from the shape and the size from the picture. The corner is 1440 / 15 = 96 and
  // 720 / 15 = 48, and the goal of 96 x 48 puts the far corner at 192, 96. The shape's own right
  // edge would be at 288.
  EXPECT_EQ(picture.GetBoundingRect(), (TRect{96, 48, 192, 96}));
  EXPECT_EQ(picture.GetHAlignment(), TkwDrawingHAlignment::dhaCenter);
  EXPECT_EQ(picture.GetVAlignment(), TkwDrawingVAlignment::dvaBottom);
  EXPECT_EQ(picture.GetHRelativePosition(), TkwHRelativePosition::hrpPage);
  EXPECT_EQ(picture.GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);
  EXPECT_TRUE(picture.GetBehindDoc());
  const auto* wrap = dynamic_cast<const TkwWrapSquare*>(picture.GetWrap());
  ASSERT_NE(wrap, nullptr);
  EXPECT_EQ(wrap->GetWrapText(), TkwWrapText::wtLeft);
  // "\shpfblwtxt1" sets the flag in two places, on the picture and on its wrap, and both have to
  // agree.
  EXPECT_TRUE(wrap->GetBehindDoc());
}

// A picture frame shows its picture: text written into the frame is not drawn over it. The result that a
// shape carries for older readers stands in only for a shape that gives nothing to draw, at its place.
TEST(TkwRTFPictureTest, ShapeResultsAndPictureFrames) {
  // This leaves the groups of "\shp" and "\shpinst" open. In the cases the first lone "}" closes
  // "\shpinst", and the one before "B" closes "\shp", so a result stands inside the shape but
  // outside its instructions.
  const std::string shape = "\\pard A{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440";
  const std::string pib = "{\\sp{\\sn pib}{\\sv {\\pict\\picwgoal150\\pichgoal150 0102}}}";
  const std::string frame = "{\\sp{\\sn shapeType}{\\sv 75}}";
  // The "shapeType" 75 in here belongs to the inner picture. It must not turn the outer shape into
  // a picture frame, or the third case would lose its box.
  const std::string boxed = "{\\shptxt \\pard{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}}"
                            "\\picwgoal150\\pichgoal150 0102}}\\par}";
  const std::string result = "{\\shprslt{\\pict\\picwgoal150\\pichgoal150 0304}}";
  // The bytes tell the sources apart: 01 02 come from the shape and 03 04 from the result. The
  // first two cases give the frame type before and after the picture, as the order of properties
  // must not matter. In the fourth case the picture sits inside the box, so none is counted in the
  // body. In the last one the result holds no picture either, and nothing is drawn.
  const struct {
    std::string Input;
    std::vector<TBytes> Pictures;
    std::size_t Boxes;
  } cases[] = {
      {shape + frame + pib + boxed + "}" + result + "}B\\par", {{1, 2}}, 0},
      {shape + pib + frame + "}" + result + "}B\\par", {{1, 2}}, 0},
      // A shape of another kind keeps its picture (a fill) and its text.
      {shape + pib + boxed + "}" + result + "}B\\par", {{1, 2}}, 1},
      // A picture frame without a picture keeps its text.
      {shape + frame + boxed + "}" + result + "}B\\par", {}, 1},
      {shape + "}" + result + "}B\\par", {{3, 4}}, 0},
      {shape + "}{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbxtext x}}}}B\\par", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TRTFParsed parsed(c.Input);
    // The "\par" inside the text box must not end the body paragraph, so one paragraph is expected
    // in every case.
    ASSERT_EQ(parsed.ParagraphCount(), 1);
    EXPECT_EQ(parsed.Items<TkwTextBox>().size(), c.Boxes);
    const std::vector<TkwWordImage*> pictures = parsed.Items<TkwWordImage>();
    ASSERT_EQ(pictures.size(), c.Pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(BytesOf(*pictures[i]), c.Pictures[i]);
      // In the shape's place, not in the line.
      EXPECT_FALSE(pictures[i]->GetIsInLine());
      // The picture keeps its own size, 150 / 15 = 10 pixels each way, and is not stretched to the
      // 96 x 96 of the shape.
      EXPECT_EQ(pictures[i]->GetBoundingRect(), (TRect{0, 0, 10, 10}));
    }
  }
}

TEST(TkwRTFPictureTest, WrapWords) {
  // Gives the class of the wrap and the side of the text as one string, since the picture and its
  // wrap are gone once the parsed object is. The class name from typeid differs between compilers,
  // so it is only ever compared with one made by name() below.
  const auto wrapOf = [](const std::string& words) {
    TRTFParsed parsed("\\pard {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440" + words +
                      "{\\sp{\\sn pib}{\\sv {\\pict\\picwgoal1440\\pichgoal1440 01}}}}}\\par");
    const std::vector<TkwWordImage*> pictures = parsed.Items<TkwWordImage>();
    EXPECT_EQ(pictures.size(), 1U) << words;
    const TkwGraphicsWrap* wrap = pictures.empty() ? nullptr : pictures[0]->GetWrap();
    return wrap == nullptr ? std::string("none") : std::string(typeid(*wrap).name()) + "/" +
                                                      std::to_string(static_cast<int>(wrap->GetWrapText()));
  };
  const auto name = [](const TkwGraphicsWrap& wrap, TkwWrapText side) {
    return std::string(typeid(wrap).name()) + "/" + std::to_string(static_cast<int>(side));
  };
  EXPECT_EQ(wrapOf("\\shpwr1"), name(TkwWrapTopAndBottom(), TkwWrapText::wtBothSides));
  EXPECT_EQ(wrapOf("\\shpwr4\\shpwrk2"), name(TkwWrapTight(), TkwWrapText::wtRight));
  // The side comes before the kind of wrap here, so it has to be kept until the wrap is known.
  EXPECT_EQ(wrapOf("\\shpwrk3\\shpwr5"), name(TkwWrapThrough(), TkwWrapText::wtLargest));
  // A later "\shpwr3" takes away the wrap that "\shpwr2" had set.
  EXPECT_EQ(wrapOf("\\shpwr2\\shpwr3"), "none");
  // A number without a meaning changes nothing: the square wrap from before stays.
  EXPECT_EQ(wrapOf("\\shpwr2\\shpwr9"), name(TkwWrapSquare(), TkwWrapText::wtBothSides));
  // The side one shape names is not the next one's.
  TRTFParsed two(
      "\\pard {\\shp{\\*\\shpinst\\shpwr2\\shpwrk2{\\sp{\\sn pib}{\\sv {\\pict\\picwgoal150 01}}}}}"
      "{\\shp{\\*\\shpinst\\shpwr2{\\sp{\\sn pib}{\\sv {\\pict\\picwgoal150 01}}}}}\\par");
  const std::vector<TkwWordImage*> pictures = two.Items<TkwWordImage>();
  ASSERT_EQ(pictures.size(), 2U);
  EXPECT_EQ(pictures[1]->GetWrap()->GetWrapText(), TkwWrapText::wtBothSides);
}

TEST(TkwRTFPictureTest, TextBoxFit) {
  // The number of boxes is checked inside because the fallback for no box equals the value that
  // two of the calls expect; without the check they would pass with no box at all.
  const auto fitOf = [](const std::string& shapes) {
    TRTFParsed parsed("\\pard " + shapes + "\\par");
    const std::vector<TkwTextBox*> boxes = parsed.Items<TkwTextBox>();
    EXPECT_EQ(boxes.size(), 1U) << shapes;
    return boxes.empty() ? TkwAutoFit::afNoAutoFit : boxes.back()->GetBodyProperties()->GetAutoFit();
  };
  EXPECT_EQ(fitOf("{\\shp{\\*\\shpinst{\\sp{\\sn fFitShapeToText}{\\sv 1}}{\\shptxt A}}}"), TkwAutoFit::afShapeAutoFit);
  EXPECT_EQ(fitOf("{\\shp{\\*\\shpinst{\\sp{\\sn fFitTextToShape}{\\sv 1}}{\\shptxt A}}}"), TkwAutoFit::afNormalAutoFit);
  EXPECT_EQ(fitOf("{\\shp{\\*\\shpinst{\\sp{\\sn fFitShapeToText}{\\sv 0}}{\\shptxt A}}}"), TkwAutoFit::afNoAutoFit);
  // The fit one shape asks for is not the next one's.
  EXPECT_EQ(fitOf("{\\shp{\\*\\shpinst{\\sp{\\sn fFitShapeToText}{\\sv 1}}}}{\\shp{\\*\\shpinst{\\shptxt A}}}"),
            TkwAutoFit::afNoAutoFit);
}

// A percentage replaces the position of its own direction; the other keeps the shape's, 1440 / 15
// = 96 across or 720 / 15 = 48 down. Half of 793 is 396.5 and rounds to the even 396. Between the
// margins 793 - 192 = 601 remain, and a quarter of that, 150.25, gives 150. A tenth of 1122 is
// 112.2 and gives 112. The frame may be named before or after the percentage.
TEST(TkwRTFPictureTest, PercentPositionsAreFractionsOfTheirFrame) {
  // The default page is 793 x 1122 pixels with margins of 96; positions are tenths of a percent.
  const struct {
    const char* Properties;
    int X;
    int Y;
  } cases[] = {
      {"{\\sp{\\sn pctHorizPos}{\\sv 500}}{\\sp{\\sn posrelh}{\\sv 1}}", 396, 48},  // half the page, even
      {"{\\sp{\\sn posrelh}{\\sv 0}}{\\sp{\\sn pctHorizPos}{\\sv 250}}", 150, 48},  // a quarter of 601
      {"{\\sp{\\sn posrelv}{\\sv 1}}{\\sp{\\sn pctVertPos}{\\sv 100}}", 96, 112},
      {"{\\sp{\\sn posrelv}{\\sv 4}}{\\sp{\\sn pctVertPos}{\\sv 1000}}", 96, 96},   // the whole top margin
  };
  for (const auto& c : cases) {
    TRTFParsed parsed(std::string("\\pard {\\shp{\\*\\shpinst\\shpleft1440\\shptop720\\shpright2880\\shpbottom1440") +
                      c.Properties + "{\\shptxt Box}}}\\par");
    const std::vector<TkwTextBox*> boxes = parsed.Items<TkwTextBox>();
    ASSERT_EQ(boxes.size(), 1U) << c.Properties;
    EXPECT_EQ(boxes[0]->GetPositionX(), c.X) << c.Properties;
    EXPECT_EQ(boxes[0]->GetPositionY(), c.Y) << c.Properties;
    EXPECT_EQ(boxes[0]->GetWidth(), 96) << c.Properties;
    EXPECT_EQ(boxes[0]->GetHeight(), 48) << c.Properties;
  }
}

// Without an open shape or picture these words have nothing to act on and create no item. The
// values in "\sv" stay out of the text, but the content of a stray "\shptxt" is read as ordinary
// text, hence "AB".
TEST(TkwRTFPictureTest, ShapeWordsOutsideAShapeAreIgnored) {
  TRTFParsed parsed(
      "\\pard\\picwgoal100\\pichgoal100\\shpleft5\\shpright9\\shpwr2\\shpwrk1\\shpfblwtxt1{\\sv 3}"
      "{\\sp{\\sn posh}{\\sv 2}}A{\\shptxt B}\\par");
  EXPECT_EQ(parsed.Texts(), std::vector<std::string>{"AB"});
}

TEST(TkwRTFPictureTest, FilesOfTheOfficeSuite) {
  // Written by the office suite: a PNG picture of 40 x 20 pixels shown at 2 x 1 inches, from a DOCX file.
  TRTFParsed picture(Fixture("picture_lo.rtf"));
  ASSERT_EQ(picture.Texts(), (std::vector<std::string>{"Before the picture [] after the picture.", "Second paragraph."}));
  const std::vector<TkwWordImage*> pictures = picture.Items<TkwWordImage>();
  ASSERT_EQ(pictures.size(), 1U);
  // The shown size counts, 2 x 1 inches at 96 pixels, not the 40 x 20 pixels of the picture
  // itself.
  EXPECT_EQ(pictures[0]->GetWidth(), 192);
  EXPECT_EQ(pictures[0]->GetHeight(), 96);
  const TBytes png = BytesOf(*pictures[0]);
  // Has to stop the test when it fails, as the next line copies the first four bytes.
  ASSERT_GE(png.size(), 8U);
  EXPECT_EQ(TBytes(png.begin(), png.begin() + 4), (TBytes{0x89, 'P', 'N', 'G'}));

  // A text box of 2 x 1 inches, 1 inch from the column and 0.5 inch below the paragraph, written back by it.
  TRTFParsed box(Fixture("textbox_lo.rtf"));
  ASSERT_EQ(box.Texts(), (std::vector<std::string>{"Text before the box [] and after it.", "Last paragraph."}));
  const std::vector<TkwTextBox*> boxes = box.Items<TkwTextBox>();
  ASSERT_EQ(boxes.size(), 1U);
  // Left and top are 1 and 0.5 inch; right is 96 + 192 = 288 and bottom 48 + 96 = 144.
  EXPECT_EQ(boxes[0]->GetBoundingRect(), (TRect{96, 48, 288, 144}));
  EXPECT_EQ(boxes[0]->GetHRelativePosition(), TkwHRelativePosition::hrpColumn);
  EXPECT_EQ(boxes[0]->GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);
  ASSERT_NE(dynamic_cast<const TkwWrapSquare*>(boxes[0]->GetWrap()), nullptr);
  ASSERT_EQ(boxes[0]->GetCount(), 1);
  EXPECT_EQ(TRTFParsed::TextOf(dynamic_cast<const TkwParagraph&>(*boxes[0]->GetItem(0))), "Inside the box");
}

}  // namespace
}  // namespace kw::readers
