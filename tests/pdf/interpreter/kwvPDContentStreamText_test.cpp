#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "InterpreterTestUtil.h"
#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDForm.h"
#include "kwvPDState.h"

namespace kw::test {
namespace {

// A TrueType font without program: space 250, "A" 500, "B" 250 thousandths, every other code 0.
std::string SimpleFont(std::string_view tag) {
  std::string widths;
  for (int code = 32; code <= 66; ++code) widths += code == 32 || code == 66 ? "250 " : code == 65 ? "500 " : "0 ";
  return "/" + std::string(tag) + " << /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 32 /LastChar 66 "
         "/Widths [" + widths + "] >> ";
}

// A composite font over encoding; CID 32 advances 500 and CID 200 250 thousandths, others 1000; vertical
// steps are 1000 down.
std::string CompositeFont(std::string_view tag, std::string_view encoding) {
  return "/" + std::string(tag) + " << /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding " + std::string(encoding) +
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Identity) /Supplement 0 >> /DW 1000 /W [32 [500] 200 [250]] /DW2 [880 -1000] >>] >> ";
}

// A Type 3 font: "a" a 750-unit square 1000 wide, "b" without glyph procedure 500 wide.
std::string Type3Font(std::string_view tag, std::string_view matrix, std::string_view procedure) {
  return "/" + std::string(tag) + " << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix " +
         std::string(matrix) + " /CharProcs << /sq " + std::string(procedure) +
         " >> /Encoding << /Type /Encoding /Differences [97 /sq /none] >> /FirstChar 97 /LastChar 98 "
         "/Widths [1000 500] >> ";
}

std::string Replaced(std::string text, std::string_view what, std::string_view with) {
  return text.replace(text.find(what), what.size(), with);
}

// A CMap with one-byte codes 00..7F (CIDs 0..127) and two-byte codes 8140..817F (CIDs 200..).
const char* const kTwoByteCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mixed def\n"
    "2 begincodespacerange <00> <7F> <8140> <9FFC> endcodespacerange\n"
    "2 begincidrange <00> <7F> 0 <8140> <817F> 200 endcidrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Objects after the page's one content stream (4): 5 the CMap, 6 the square, 7 a glyph showing its own
// font, 8 a form showing text with a Type 3 font of the same tag as the page's simple font, 9 a glyph with
// unbalanced "Q", 10 a Type 3 font whose own resources name it again, 11 its glyph showing it.
std::vector<std::string> ExtraObjects() {
  return {StreamObject("/Type /CMap /CMapName /Mixed /CIDSystemInfo << /Registry (Adobe) /Ordering (Mixed) "
                       "/Supplement 0 >>",
                       kTwoByteCMap),
          StreamObject("", "1000 0 d0 0 0 750 750 re f"),
          StreamObject("", "1000 0 d0 BT /R 1 Tf (aa) Tj ET 0 0 1 1 re f"),
          StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << " +
                           Type3Font("F1", "[0.001 0 0 0.001 0 0]", "6 0 R") + ">> >>",
                       "BT /F1 10 Tf (a) Tj ET"),
          StreamObject("", "1000 0 d0 Q Q 1 0 0 rg 0 0 750 750 re f"),
          Replaced(Type3Font("", "[0.001 0 0 0.001 0 0]", "11 0 R").substr(2), "/Widths [1000 500] >>",
                   "/Widths [1000 500] /Resources << /Font << /O 10 0 R >> >> >>"),
          StreamObject("", "1000 0 d0 BT /O 1 Tf (aa) Tj ET 0 0 1 1 re f")};
}

std::string Resources() {
  return "/Font << " + SimpleFont("F1") + CompositeFont("H", "/Identity-H") + CompositeFont("V", "/Identity-V") +
         CompositeFont("M", "5 0 R") + Type3Font("T3", "[0.001 0 0 0.001 0 0]", "6 0 R") +
         Type3Font("S", "[0.001 0 0.0005 0.001 0 0]", "6 0 R") + Type3Font("R", "[0.001 0 0 0.001 0 0]", "7 0 R") +
         Type3Font("Q", "[0.001 0 0 0.001 0 0]", "9 0 R") + "/O 10 0 R " +
         ">> /XObject << /Fm 8 0 R >>";
}

// Runs page forms through the interpreter with the form's resources, as drawing devices do.
class TTextDevice : public TRecordingDevice {
 public:
  using TRecordingDevice::TRecordingDevice;
  void SetCIDToGID() { SetCIDToGIDNeeded(true); }
  void DrawFormXObject(TkwPDState& state, TkwPDForm& form) override {
    TkwPDContentStream stream(nullptr, nullptr, form.GetBaseObject());
    stream.DispalyObject(*this, state.Save(), form.GetResources());
  }
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The calls of the page without the text-object bookkeeping; glyph lines without the state's text matrix.
std::string Shown(const std::string& content, TTextDevice& device) {
  TModelDoc m(OnePage({content}, Resources(), {}, ExtraObjects()));
  m.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
  std::string out;
  for (std::string line : SplitLines(DrawnCalls(device))) {
    for (const char* noise : {"UpdateTextMatrix", "UpdateTextPos", "EndTextObject", "BeginStringOp", "EndStringOp",
                              "UpdateCharSpace", "UpdateWordSpace", "UpdateHorizScaling", "UpdateRise"})
      if (line.rfind(noise, 0) == 0) line.clear();
    if (line.rfind("DrawChar", 0) == 0 || line.rfind("RawTextOut", 0) == 0) line.erase(line.find(" tm="));
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

struct TCase {
  const char* Content;
  const char* Expected;
};

void ExpectShown(const TCase* begin, const TCase* end, bool useDrawChar, bool interpretType3, bool cidToGid) {
  for (const TCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->Content);
    TTextDevice device(useDrawChar, interpretType3);
    if (cidToGid) device.SetCIDToGID();
    EXPECT_EQ(Shown(c->Content, device), c->Expected);
  }
}

TEST(TkwPDContentStreamTextTest, ShowingOperatorsDriveTheDevice) {
  TTextDevice device(true);
  TModelDoc m(OnePage({"BT /F1 10 Tf (AB) Tj <4142> Tj ET (A) Tj"}, Resources(), {}, ExtraObjects()));
  m.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
  // A literal string is one BeginString/EndString pair, a hexadecimal string one pair per code; the font
  // change reaches the device once; after the text object the font stays and text is shown at the origin.
  EXPECT_EQ(DrawnCalls(device),
            "UpdateTextMatrix tm=[1 0 0 1 0 0] pos=0,0\nUpdateTextPos tm=[1 0 0 1 0 0] pos=0,0\n"
            "UpdateFont size=10\nBeginStringOp\nBeginString <4142>\n"
            "DrawChar 0 0 5 0 65  tm=[1 0 0 1 0 0] pos=0,0\nDrawChar 5 0 2.5 0 66  tm=[1 0 0 1 0 0] pos=5,0\n"
            "EndString\nEndStringOp\nBeginStringOp\nBeginString <41>\nDrawChar 7.5 0 5 0 65  tm=[1 0 0 1 0 0] "
            "pos=7.5,0\nEndString\nBeginString <42>\nDrawChar 12.5 0 2.5 0 66  tm=[1 0 0 1 0 0] pos=12.5,0\n"
            "EndString\nEndStringOp\nEndTextObject\nBeginStringOp\nBeginString <41>\n"
            "DrawChar 15 0 5 0 65  tm=[1 0 0 1 0 0] pos=15,0\nEndString\nEndStringOp\n");
}

TEST(TkwPDContentStreamTextTest, AdvancesAndSpacing) {
  const TCase cases[] = {
      // Without a font nothing reaches the device.
      {"BT (A) Tj [(A) 5] TJ (A) ' 1 2 (A) \" ET", ""},
      // (width·Tfs + Tc)·Th = (0.5·10 + 1)·0.5.
      {"BT /F1 10 Tf 1 Tc 50 Tz (A) Tj ET", "UpdateFont size=10\nBeginString <41>\nDrawChar 0 0 3 0 65 \nEndString\n"},
      // Word spacing for the code 32.
      {"BT /F1 10 Tf 2 Tw ( A ) Tj ET",
       "UpdateFont size=10\nBeginString <204120>\nDrawChar 0 0 4.5 0 32 \nDrawChar 4.5 0 5 0 65 \n"
       "DrawChar 9.5 0 4.5 0 32 \nEndString\n"},
      // An odd number of digits: the last one is followed by 0.
      {"BT /F1 10 Tf <ABC> Tj ET", "UpdateFont size=10\nBeginString <AB>\nDrawChar 0 0 0 0 171 \nEndString\n"
                                   "BeginString <C0>\nDrawChar 0 0 0 0 192 \nEndString\n"},
      // "TJ" numbers are thousandths of the font size, scaled horizontally like the glyphs.
      {"BT /F1 12 Tf [(A) 1000 (A)] TJ ET",
       "UpdateFont size=12\nSaveState\nBeginString <41>\nDrawChar 0 0 6 0 65 \nEndString\nUpdateTextShift 1000\n"
       "BeginString <41>\nDrawChar -6 0 6 0 65 \nEndString\nRestoreState ctm=[1 0 0 1 0 0]\n"},
      {"BT /F1 12 Tf 50 Tz [(A) 1000 /x (A)] TJ (A) Tj ET",
       "UpdateFont size=12\nSaveState\nBeginString <41>\nDrawChar 0 0 3 0 65 \nEndString\nUpdateTextShift 1000\n"
       "BeginString <41>\nDrawChar -3 0 3 0 65 \nEndString\nRestoreState ctm=[1 0 0 1 0 0]\nBeginString <41>\n"
       "DrawChar 0 0 3 0 65 \nEndString\n"},
      // A negative size runs text backwards, adjustments included.
      {"BT /F1 -10 Tf (AB) Tj [1000 (A)] TJ ET",
       "UpdateFont size=-10\nBeginString <4142>\nDrawChar 0 0 -5 0 65 \nDrawChar -5 0 -2.5 0 66 \nEndString\n"
       "SaveState\nUpdateTextShift 1000\nBeginString <41>\nDrawChar 2.5 0 -5 0 65 \nEndString\n"
       "RestoreState ctm=[1 0 0 1 0 0]\n"},
      // The quote operators start the next line; the quotation mark sets word and character spacing first.
      {"BT /F1 10 Tf 12 TL 5 0 Td (A) ' 3 1 ( ) \" ET",
       "UpdateFont size=10\nBeginString <41>\nDrawChar 5 -12 5 0 65 \nEndString\nBeginString <20>\n"
       "DrawChar 5 -24 6.5 0 32 \nEndString\n"},
      // Without a font the quote still moves to the next line.
      {"BT 12 TL (A) ' /F1 10 Tf (A) Tj ET",
       "UpdateFont size=10\nBeginString <41>\nDrawChar 0 -12 5 0 65 \nEndString\n"},
  };
  ExpectShown(std::begin(cases), std::end(cases), true, false, true);
}

TEST(TkwPDContentStreamTextTest, WholeStringsForDevicesWithoutDrawChar) {
  const TCase cases[] = {
      {"BT /F1 10 Tf 5 6 Td (AB) Tj <4142> Tj ET",
       "UpdateFont size=10\nRawTextOut 5 6 (AB)\nRawTextOut 5 6 (A)\nRawTextOut 5 6 (B)\n"},
  };
  ExpectShown(std::begin(cases), std::end(cases), false, false, false);
}

TEST(TkwPDContentStreamTextTest, CompositeFontCodes) {
  const TCase decoded[] = {
      // Two-byte codes: CID 32 is no space, so word spacing does not apply.
      {"BT /H 10 Tf 3 Tw <00200041> Tj (\\000 \\000A) Tj ET",
       "UpdateFont size=10\nBeginString <0020>\nDrawChar 0 0 5 0 32 \nEndString\nBeginString <0041>\n"
       "DrawChar 5 0 10 0 65 \nEndString\nBeginString <00200041>\nDrawChar 15 0 5 0 32 \nDrawChar 20 0 10 0 65 \n"
       "EndString\n"},
      // Codes as long as the CMap's code space says: the one-byte code 20 gets word spacing.
      {"BT /M 10 Tf 3 Tw <2081 40> Tj ( \\201@) Tj ET",
       "UpdateFont size=10\nBeginString <20>\nDrawChar 0 0 8 0 32 \nEndString\nBeginString <8140>\n"
       "DrawChar 8 0 2.5 0 200 \nEndString\nBeginString <208140>\nDrawChar 10.5 0 8 0 32 \n"
       "DrawChar 18.5 0 2.5 0 200 \nEndString\n"},
      // Vertical writing steps down; "Td" moves as in horizontal writing, "TJ" numbers move down.
      {"BT /V 10 Tf 100 50 Td <00010002> Tj [500 <0003>] TJ ET",
       "UpdateFont size=10\nBeginString <0001>\nDrawChar 100 50 0 -10 1 \nEndString\nBeginString <0002>\n"
       "DrawChar 100 40 0 -10 2 \nEndString\nSaveState\nUpdateTextShift 500\nBeginString <0003>\n"
       "DrawChar 100 25 0 -10 3 \nEndString\nRestoreState ctm=[1 0 0 1 0 0]\n"},
      // Spacing is added to the downward step as written: positive values shorten it.
      {"BT /V 10 Tf 2 Tc 3 Tw <0001> Tj ( ) Tj ET",
       "UpdateFont size=10\nBeginString <0001>\nDrawChar 0 0 0 -8 1 \nEndString\nBeginString <20>\n"
       "DrawChar 0 -8 0 -5 32 \nEndString\n"},
  };
  ExpectShown(std::begin(decoded), std::end(decoded), true, false, true);
  // Without decoding: raw codes without advance, a literal string byte by byte.
  const TCase raw[] = {
      {"BT /H 10 Tf <00200041> Tj (\\000A) Tj ET",
       "UpdateFont size=10\nBeginString <0020>\nDrawChar 0 0 0 0 32 \nEndString\nBeginString <0041>\n"
       "DrawChar 0 0 0 0 65 \nEndString\nBeginString <0041>\nDrawChar 0 0 0 0 0 \nDrawChar 0 0 0 0 65 \n"
       "EndString\n"},
  };
  ExpectShown(std::begin(raw), std::end(raw), true, false, false);
}

TEST(TkwPDContentStreamTextTest, Type3GlyphProcedures) {
  const TCase cases[] = {
      // Each glyph in its own state at its place; "b" has no procedure but still advances; nothing stays on
      // the CTM after the string.
      {"BT /T3 12 Tf 100 70 Td (aba) Tj ET 0 0 1 1 re f",
       "UpdateFont size=12\nBeginString <616261>\nSaveState\n"
       "UpdateCTM [0.012 0 0 0.012 100 70] ctm=[0.012 0 0 0.012 100 70]\n"
       "Fill m 100 70 l 109 70 l 109 79 l 100 79 l 100 70 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\nSaveState\n"
       "UpdateCTM [0.012 0 0 0.012 118 70] ctm=[0.012 0 0 0.012 118 70]\n"
       "Fill m 118 70 l 127 70 l 127 79 l 118 79 l 118 70 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\n"
       "EndString\nFill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\n"},
      // Horizontal scaling and rise shape the glyph space; character spacing moves the next glyph.
      {"BT /T3 12 Tf 50 Tz 2 Ts 4 Tc 2 0 0 2 0 0 Tm (aa) Tj ET",
       "UpdateFont size=12\nBeginString <6161>\nSaveState\nUpdateCTM [0.012 0 0 0.024 0 4] ctm=[0.012 0 0 0.024 0 4]\n"
       "Fill m 0 4 l 9 4 l 9 22 l 0 22 l 0 4 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\nSaveState\n"
       "UpdateCTM [0.012 0 0 0.024 16 4] ctm=[0.012 0 0 0.024 16 4]\n"
       "Fill m 16 4 l 25 4 l 25 22 l 16 22 l 16 4 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\nEndString\n"},
      // A skewed font matrix skews the glyph; the advance is the width through the matrix's first entry.
      {"BT /S 10 Tf (aa) Tj ET",
       "UpdateFont size=10\nBeginString <6161>\nSaveState\nUpdateCTM [0.01 0 0.005 0.01 0 0] ctm=[0.01 0 0.005 0.01 0 0]\n"
       "Fill m 0 0 l 7.5 0 l 11.25 7.5 l 3.75 7.5 l 0 0 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\nSaveState\n"
       "UpdateCTM [0.01 0 0.005 0.01 10 0] ctm=[0.01 0 0.005 0.01 10 0]\n"
       "Fill m 10 0 l 17.5 0 l 21.25 7.5 l 13.75 7.5 l 10 0 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\n"
       "EndString\n"},
      // Inside "TJ": one save around the elements, one per glyph.
      {"BT /T3 10 Tf [(a) 500 (a)] TJ ET",
       "UpdateFont size=10\nSaveState\nBeginString <61>\nSaveState\nUpdateCTM [0.01 0 0 0.01 0 0] "
       "ctm=[0.01 0 0 0.01 0 0]\nFill m 0 0 l 7.5 0 l 7.5 7.5 l 0 7.5 l 0 0 h fill=0,0,0\nRestoreState "
       "ctm=[1 0 0 1 0 0]\nEndString\nUpdateTextShift 500\nBeginString <61>\nSaveState\nUpdateCTM [0.01 0 0 0.01 5 "
       "0] ctm=[0.01 0 0 0.01 5 0]\nFill m 5 0 l 12.5 0 l 12.5 7.5 l 5 7.5 l 5 0 h fill=0,0,0\nRestoreState "
       "ctm=[1 0 0 1 0 0]\nEndString\nRestoreState ctm=[1 0 0 1 0 0]\n"},
      // A glyph showing its own font: the inner glyphs are not run again.
      {"BT /R 10 Tf (a) Tj ET",
       "UpdateFont size=10\nBeginString <61>\nSaveState\nUpdateCTM [0.01 0 0 0.01 0 0] ctm=[0.01 0 0 0.01 0 0]\n"
       "UpdateFont size=1\nBeginString <6161>\nEndString\n"
       "Fill m 0 0 l 0.01 0 l 0.01 0.01 l 0 0.01 l 0 0 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\nEndString\n"},
      // The same through the font's own resources, which load it as another font object.
      {"BT /O 10 Tf (a) Tj ET",
       "UpdateFont size=10\nBeginString <61>\nSaveState\nUpdateCTM [0.01 0 0 0.01 0 0] ctm=[0.01 0 0 0.01 0 0]\n"
       "UpdateFont size=1\nBeginString <6161>\nEndString\n"
       "Fill m 0 0 l 0.01 0 l 0.01 0.01 l 0 0.01 l 0 0 h fill=0,0,0\nRestoreState ctm=[1 0 0 1 0 0]\nEndString\n"},
      // A glyph's unbalanced "Q" goes no further than the glyph's state: the colour set after it is gone
      // once the glyph is drawn.
      {"BT /Q 10 Tf (a) Tj ET 0 0 1 1 re f",
       "UpdateFont size=10\nBeginString <61>\nSaveState\nUpdateCTM [0.01 0 0 0.01 0 0] ctm=[0.01 0 0 0.01 0 0]\n"
       "RestoreState ctm=[0.01 0 0 0.01 0 0]\nRestoreState ctm=[0.01 0 0 0.01 0 0]\nUpdateFillColorSpace\n"
       "UpdateFillColor fill=255,0,0\nFill m 0 0 l 7.5 0 l 7.5 7.5 l 0 7.5 l 0 0 h fill=255,0,0\n"
       "RestoreState ctm=[1 0 0 1 0 0]\nEndString\nFill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\n"},
      // A form's Type 3 font comes from the form's resources, not the page's font of the same tag.
      {"/Fm Do",
       "UpdateFont size=10\nBeginString <61>\nSaveState\nUpdateCTM [0.01 0 0 0.01 0 0] "
       "ctm=[0.01 0 0 0.01 0 0]\nFill m 0 0 l 7.5 0 l 7.5 7.5 l 0 7.5 l 0 0 h fill=0,0,0\nRestoreState "
       "ctm=[1 0 0 1 0 0]\nEndString\n"},
  };
  ExpectShown(std::begin(cases), std::end(cases), true, true, true);
  // Devices that do not run glyph procedures get Type 3 glyphs with their advance in text space.
  const TCase drawn[] = {
      {"BT /T3 12 Tf (ab) Tj ET",
       "UpdateFont size=12\nBeginString <6162>\nDrawChar 0 0 12 0 97 \nDrawChar 12 0 6 0 98 \nEndString\n"},
  };
  ExpectShown(std::begin(drawn), std::end(drawn), true, false, true);
}

// Raises on the first fill.
class TThrowingTextDevice : public TTextDevice {
 public:
  TThrowingTextDevice() : TTextDevice(true, true) {}
  void Fill(TkwPDState&) override { throw std::runtime_error("device failure"); }
};

TEST(TkwPDContentStreamTextTest, FailingGlyphProcedureLeavesTheStateBalanced) {
  TModelDoc m(OnePage({"BT /T3 10 Tf [(a)] TJ ET"}, Resources(), {}, ExtraObjects()));
  TkwPDPage* page = m.Doc.GetPage(1);
  TThrowingTextDevice device;
  page->Display(device, 72, 72, 0, false, false, false, false);
  const TkwPDState* state = page->GetContents()->GetStream(0)->GetCurrentState();
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->HasSaves());
  EXPECT_TRUE(state->GetCTM().IsIdentity());
  EXPECT_EQ(device.GetLog().back(), "EndPage");
}

}  // namespace
}  // namespace kw::test
