#include "kwvPDContentStream.h"

#include <gtest/gtest.h>

#include <climits>

#include "InterpreterTestUtil.h"
#include "kwvPDContents.h"
#include "kwvPDFont.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"

namespace kw::test {
namespace {

struct TCase {
  const char* Content;
  const char* Expected;
};

void ExpectCalls(const TCase* begin, const TCase* end, std::string_view resources = {},
                 const std::vector<std::string>& extraObjects = {}) {
  for (const TCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->Content);
    EXPECT_EQ(DrawPage(OnePage({c->Content}, resources, {}, extraObjects)), c->Expected);
  }
}

TEST(TkwPDContentStreamTest, OperandCountsAndTypes) {
  const TCase cases[] = {
      // The oldest six of seven operands form the matrix.
      {"1 2 3 4 5 6 7 cm", "UpdateCTM [1 2 3 4 5 6] ctm=[1 2 3 4 5 6]\n"},
      {"1 2 3 4 5 cm", ""},
      // More than the upper bound of four.
      {"1 2 3 4 5 sc", ""},
      {"0.5 sc", "UpdateFillColor fill=128,128,128\n"},
      // Type checks: a name for a number, a real where an integer is needed.
      {"/a 2 m 3 4 l S", ""},
      {"1.0 j 2 J", "UpdateLineCap 2\n"},
      // Unknown operators drop their operands; names match exactly.
      {"5 foo 0 0 m 1 1 l S", "Stroke m 0 0 l 1 1 stroke=0,0,0 width=1 dash=[] 0\n"},
      {"0 0 m 1 1 l Re s", "Stroke m 0 0 l 1 1 l 0 0 h stroke=0,0,0 width=1 dash=[] 0\n"},
      {"[3 2] 1 d 0.5 w 2 M 0.3 i", "UpdateLineDash stroke=0,0,0 width=1 dash=[3 2] 1\nUpdateLineWidth 0.5\n"
                                    "UpdateMiterLimit 2\nUpdateFlatness 0.3\n"},
      {"BX 1 2 zz EX 1 G", "UpdateStrokeColorSpace\nUpdateStrokeColor stroke=255,255,255 width=1 dash=[] 0\n"},
  };
  ExpectCalls(std::begin(cases), std::end(cases));
}

TEST(TkwPDContentStreamTest, PathsPaintingAndClipping) {
  const TCase cases[] = {
      // The clip waits for the path's end and applies after painting, to the same path.
      {"10 10 m 20 20 l W n", "Clip m 10 10 l 20 20\n"},
      {"0 0 10 10 re W* f", "Fill m 0 0 l 10 0 l 10 10 l 0 10 l 0 0 h fill=0,0,0\nEvenOddClip m 0 0 l 10 0 l 10 10 "
                            "l 0 10 l 0 0 h\n"},
      // "re" starts its own sub-path; a zero side becomes 0.2.
      {"10 10 50 20 re f", "Fill m 10 10 l 60 10 l 60 30 l 10 30 l 10 10 h fill=0,0,0\n"},
      {"0 0 10 0 re f", "Fill m 0 0 l 10 0 l 10 0.2 l 0 0.2 l 0 0 h fill=0,0,0\n"},
      // Without a current point, segments and painting do nothing.
      {"10 10 l 20 20 l S", ""},
      {"1 2 3 4 5 6 c 1 1 2 2 v h f", ""},
      {"0 0 m 10 0 l 10 10 l b*", "EvenOddFill m 0 0 l 10 0 l 10 10 l 0 0 h fill=0,0,0\n"
                                  "Stroke m 0 0 l 10 0 l 10 10 l 0 0 h stroke=0,0,0 width=1 dash=[] 0\n"},
      {"0 0 m 1 2 3 4 v 5 6 7 8 y S", "Stroke m 0 0 c 0 0 1 2 3 4 c 5 6 7 8 7 8 stroke=0,0,0 width=1 dash=[] 0\n"},
  };
  ExpectCalls(std::begin(cases), std::end(cases));
}

TEST(TkwPDContentStreamTest, StateSaveRestoreAndText) {
  const TCase cases[] = {
      // An unbalanced Q leaves the state and still reaches the device.
      {"Q 0 0 1 1 re f", "RestoreState ctm=[1 0 0 1 0 0]\nFill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\n"},
      {"q 2 0 0 2 0 0 cm Q 0 0 1 1 re f", "SaveState\nUpdateCTM [2 0 0 2 0 0] ctm=[2 0 0 2 0 0]\n"
                                          "RestoreState ctm=[1 0 0 1 0 0]\nFill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h "
                                          "fill=0,0,0\n"},
      // "Td" moves by (tx, ty); "TD" also sets the leading to -ty, which "T*" uses.
      {"BT 10 20 Td ET", "UpdateTextMatrix tm=[1 0 0 1 0 0] pos=0,0\nUpdateTextPos tm=[1 0 0 1 0 0] pos=0,0\n"
                         "UpdateTextPos tm=[1 0 0 1 0 0] pos=10,20\nEndTextObject\n"},
      {"BT 5 -14 TD T*", "UpdateTextMatrix tm=[1 0 0 1 0 0] pos=0,0\nUpdateTextPos tm=[1 0 0 1 0 0] pos=0,0\n"
                         "UpdateTextPos tm=[1 0 0 1 0 0] pos=5,-14\nUpdateTextPos tm=[1 0 0 1 0 0] pos=5,-28\n"},
      {"2 0 0 2 7 8 Tm 3 Tc 4 Tw 50 Tz 1 Tr 2 Ts 12 TL",
       "UpdateTextMatrix tm=[2 0 0 2 7 8] pos=0,0\nUpdateTextPos tm=[2 0 0 2 7 8] pos=0,0\nUpdateCharSpace 3\n"
       "UpdateWordSpace 4\nUpdateHorizScaling 0.5\nUpdateRender 1\nUpdateRise 2\n"},
      // No font exists: showing text and an unknown font do nothing.
      {"/F1 12 Tf BT (a) Tj [(b) 3] TJ (c) ' 1 2 (d) \" ET", "UpdateTextMatrix tm=[1 0 0 1 0 0] pos=0,0\n"
                                                            "UpdateTextPos tm=[1 0 0 1 0 0] pos=0,0\nEndTextObject\n"},
      {"/Im1 Do /GS1 gs /Sh1 sh /P <<>> BDC EMC /a ri 1 2 d0", ""},
  };
  ExpectCalls(std::begin(cases), std::end(cases));
}

TEST(TkwPDContentStreamTest, UnknownFontChangesNeitherFontNorSize) {
  TModelDoc m(OnePage({"/F1 12 Tf 3 Tc"}, "/Font << /F1 << /Type /Font >> >>"));
  TkwPDPage* page = m.Doc.GetPage(1);
  TRecordingDevice device;
  page->Display(device, 72, 72, 0, false, false, false, false);
  const TkwPDState* state = page->GetContents()->GetStream(0)->GetCurrentState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetFont(), nullptr);
  EXPECT_EQ(state->GetFontSize(), 0.0);
  EXPECT_EQ(state->GetCharSpace(), 3.0);
}

TEST(TkwPDContentStreamTest, FontOfTheResourcesIsSelected) {
  TModelDoc m(OnePage({"/F1 12 Tf /F9 20 Tf"}, "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"));
  TkwPDPage* page = m.Doc.GetPage(1);
  TRecordingDevice device;
  page->Display(device, 72, 72, 0, false, false, false, false);
  const TkwPDState* state = page->GetContents()->GetStream(0)->GetCurrentState();
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->GetFont(), nullptr);
  EXPECT_EQ(state->GetFont()->GetTag(), "F1");
  EXPECT_EQ(state->GetFont(), page->GetResource()->LookUpFont("F1"));
  EXPECT_EQ(state->GetFontSize(), 12.0);
}

// The fill colour's first raw component as a device reads it.
class TColorDevice : public TRecordingDevice {
 public:
  void UpdateFillColor(TkwPDState& state) override { Fill.push_back(state.GetFillColor().Comps[0]); }
  void UpdateStrokeColor(TkwPDState& state) override { Stroke.push_back(state.GetStrokeColor().Comps[0]); }
  std::vector<int> Fill;
  std::vector<int> Stroke;
};

TEST(TkwPDContentStreamTest, ColourComponentsAreFixedPointAndSaturate) {
  struct TFixed {
    const char* Content;
    int Expected;
  };
  const TFixed cases[] = {
      {"0.2 g", 13107},
      {"1 g", 65536},
      {"-1 g", -65536},
      {"0.5 0 0 rg", 32768},
      {"40000 g", INT_MAX},
      {"-40000 g", INT_MIN},
      {"99999999999 g", INT_MAX},
      {"9999999999.5 g", INT_MAX},
      {"-9999999999.5 g", INT_MIN},
  };
  for (const TFixed& c : cases) {
    SCOPED_TRACE(c.Content);
    TModelDoc m(OnePage({c.Content}));
    TColorDevice device;
    m.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
    ASSERT_FALSE(device.Fill.empty());
    EXPECT_EQ(device.Fill.back(), c.Expected);
  }
}

TEST(TkwPDContentStreamTest, ColourSpacesFromResourcesAndNames) {
  const std::string resources = "/ColorSpace << /CS0 [/ICCBased 5 0 R] /CS1 /DeviceGray /Bad 7 >>";
  const std::vector<std::string> objects = {StreamObject("/N 3", "")};
  const TCase cases[] = {
      // An ICC-based space of the resources replaces the colour by its default.
      {"1 0 0 rg /CS0 cs", "UpdateFillColorSpace\nUpdateFillColor fill=255,0,0\nUpdateFillColorSpace\n"
                           "UpdateFillColor fill=0,0,0\n"},
      {"/CS1 CS 1 SC 0.5 0.5 SC", "UpdateStrokeColorSpace\nUpdateStrokeColor stroke=0,0,0 width=1 dash=[] 0\n"
                                  "UpdateStrokeColor stroke=255,255,255 width=1 dash=[] 0\n"},
      {"/DeviceRGB cs 1 0 0 sc", "UpdateFillColorSpace\nUpdateFillColor fill=0,0,0\nUpdateFillColor fill=255,0,0\n"},
      {"/Nothing cs /Bad cs", ""},
      // A pattern space: "cs" sets no colour; "scn" with an unknown pattern leaves the fill pattern empty.
      {"/Pattern cs /P1 scn", "UpdateFillColorSpace\n"},
      {"/Pattern CS 1 /P1 SCN", "UpdateStrokeColorSpace\nUpdateStrokeColor stroke=0,0,0 width=1 dash=[] 0\n"},
      // Only the first 32 of 40 operands are kept: the count no longer matches a one-component space.
      {"/DeviceGray cs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 "
       "34 35 36 37 38 39 40 scn 1 scn",
       "UpdateFillColorSpace\nUpdateFillColor fill=0,0,0\nUpdateFillColor fill=255,255,255\n"},
      {"0 0 0 0 k", "UpdateFillColorSpace\nUpdateFillColor fill=255,255,255\n"},
  };
  ExpectCalls(std::begin(cases), std::end(cases), resources, objects);
}

TEST(TkwPDContentStreamTest, ColourSpaceEntryThatIsNoDictionaryIsAbsent) {
  EXPECT_EQ(DrawPage(OnePage({"/CS0 cs 0 0 1 1 re f"}, "/ColorSpace 5")),
            "Fill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\n");
}

TEST(TkwPDContentStreamTest, StreamsOfAPageRunAsOne) {
  // A cm whose operands end the first stream; a q closed in the next stream; a stream split inside a number
  // ends that number.
  const std::string bytes = OnePage({"q 1 0 0 1 10 20", "cm 0 0 5 5 re f Q 0 0 1 1 re", "f"});
  EXPECT_EQ(DrawPage(bytes), "SaveState\nUpdateCTM [1 0 0 1 10 20] ctm=[1 0 0 1 10 20]\n"
                             "Fill m 10 20 l 15 20 l 15 25 l 10 25 l 10 20 h fill=0,0,0\n"
                             "RestoreState ctm=[1 0 0 1 0 0]\n"
                             "Fill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\n");
  // Drawing again starts afresh: nothing pending or saved survives the previous run.
  const std::string pending = OnePage({"0 0 5 5 re f 1 2"});
  TModelDoc m(pending);
  for (int run = 0; run < 2; ++run) {
    TRecordingDevice device;
    m.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
    EXPECT_EQ(DrawnCalls(device), "Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n");
  }
}

TEST(TkwPDContentStreamTest, InlineImageIsDrawnAndItsDataSkipped) {
  const TCase cases[] = {
      // Unfiltered: the exact sample count, though the samples hold " EI ".
      {"BI /W 4 /H 1 /BPC 8 /CS /G ID E\nEI\nE\nEI\n0 0 5 5 re f", "DrawImage ctm=[1 0 0 1 0 0]\n" "Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n"},
      {"BI /W 4 /H 1 /BPC 8 /CS /G ID \n EI EI 0 0 5 5 re f", "DrawImage ctm=[1 0 0 1 0 0]\n" "Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n"},
      // Filtered: what the decoder reads (ASCII85 data may hold " EI ").
      {"BI /W 7 /H 1 /BPC 8 /CS /G /F /A85 ID !!!!! EI !!~> EI 0 0 5 5 re f",
       "DrawImage ctm=[1 0 0 1 0 0]\n" "Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n"},
      // Unknown size: "EI" counts only between white space and white space or a delimiter.
      {"BI /W 4 /CS /G ID aEIb EIx\nEI% note\n0 0 5 5 re f", "DrawImage ctm=[1 0 0 1 0 0]\n" "Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n"},
      {"BI /W 4 /CS /G ID aEIb EIx\nEI 0 0 5 5 re f", "DrawImage ctm=[1 0 0 1 0 0]\n" "Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n"},
      {"BI /IM true /W 9 /H 2 ID \xff\xff\xff\xff EI 0 0 5 5 re f",
       "DrawImage ctm=[1 0 0 1 0 0]\n" "Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n"},
      // Cut off before "ID": nothing is drawn; in the data: the image is drawn from what there is.
      {"BI /W 4 /H", ""},
      {"BI /W 4 /H 1 /BPC 8 ID ab", "DrawImage ctm=[1 0 0 1 0 0]\n"},
  };
  ExpectCalls(std::begin(cases), std::end(cases));
}

// Runs the stream of every Fill again as a nested run, as a form drawing itself would: through a new
// wrapper, or through the very wrapper that is running.
class TRecursiveDevice : public TRecordingDevice {
 public:
  TRecursiveDevice(TkwPDContentStream& stream, TkwPDResource* resources, bool sameWrapper)
      : FStream(stream), FResources(resources), FSameWrapper(sameWrapper) {}
  void Fill(TkwPDState& state) override {
    ++Fills;
    if (FSameWrapper) return FStream.DispalyObject(*this, state.Copy(), FResources);
    auto nested = FStream.Clone();
    nested->SetIsNestedCall(true);
    nested->DispalyObject(*this, state.Copy(), FResources);
  }
  int Fills = 0;

 private:
  TkwPDContentStream& FStream;
  TkwPDResource* FResources;
  bool FSameWrapper;
};

TEST(TkwPDContentStreamTest, NestedRunsAreBounded) {
  for (const bool sameWrapper : {false, true}) {
    SCOPED_TRACE(sameWrapper ? "same wrapper" : "new wrapper");
    TModelDoc m(OnePage({"0 0 1 1 re f 0 0 2 2 re f"}));
    TkwPDPage* page = m.Doc.GetPage(1);
    TkwPDContentStream& stream = *page->GetContents()->GetStream(0);
    TRecursiveDevice device(stream, page->GetResource(), sameWrapper);
    page->Display(device, 72, 72, 0, false, false, false, false);
    // Each level's first fill goes one level deeper; the innermost run leaves the shared data at its end,
    // so the outer levels stop there.
    EXPECT_EQ(device.Fills, 1 + TkwPDContentStream::kMaxNesting + 1);
    EXPECT_EQ(device.GetLog().back(), "EndPage");
  }
}

// Raises on the first fill.
class TThrowingDevice : public TRecordingDevice {
 public:
  void Fill(TkwPDState& state) override {
    if (FThrown) return TRecordingDevice::Fill(state);
    FThrown = true;
    throw std::runtime_error("device failure");
  }

 private:
  bool FThrown = false;
};

TEST(TkwPDContentStreamTest, FailureEndsOnlyThatStream) {
  TModelDoc m(OnePage({"0 0 1 1 re f 0 0 2 2 re f", "0 0 3 3 re f"}));
  TThrowingDevice device;
  m.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
  // The rest of the first stream is dropped; its state, path included, goes on into the second.
  EXPECT_EQ(DrawnCalls(device), "Fill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h m 0 0 l 3 0 l 3 3 l 0 3 l 0 0 h fill=0,0,0\n");
  EXPECT_EQ(device.GetLog().back(), "EndPage");
}

TEST(TkwPDContentStreamTest, NestedRunFailureReachesTheCaller) {
  TModelDoc m(OnePage({"0 0 1 1 re f"}));
  TkwPDPage* page = m.Doc.GetPage(1);
  TThrowingDevice device;
  auto stream = page->GetContents()->GetStream(0)->Clone();
  auto state = std::make_shared<TkwPDState>(72, 72, 0, nullptr);
  EXPECT_THROW(stream->DispalyObject(device, state, page->GetResource()), std::runtime_error);
}

}  // namespace
}  // namespace kw::test
