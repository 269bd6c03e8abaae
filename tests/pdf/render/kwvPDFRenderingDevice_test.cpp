#include "kwvPDFRenderingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "ModelTestUtil.h"
#include "Streams.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"

namespace kw {
namespace {

using test::BuildTree;
using test::TModelDoc;

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kBlack = MakeArgb(255, 0, 0, 0);
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);

// A one-page file with the given content; pageExtra goes into the page dictionary (default a 100 pt square).
std::string OnePage(const std::string& content, const std::string& pageExtra = "/MediaBox [0 0 100 100]") {
  return BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R " + pageExtra + " /Contents 4 0 R >>",
                    "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// Replays one recording from the stream onto a bitmap of the recording's size times scale.
Bitmap ReplayNext(Stream& stream, double scale = 1, Argb background = MakeArgb(0, 0, 0, 0)) {
  RecordedGraphics recording;
  recording.LoadFromStream(stream);
  const TRectF& bounds = recording.GetBounds();
  Bitmap bitmap(static_cast<int>(std::lround(bounds.Width() * scale)),
                static_cast<int>(std::lround(bounds.Height() * scale)), PixelFormat::PArgb32);
  Graphics graphics(bitmap);
  graphics.Clear(background);
  recording.Replay(graphics, Matrix(scale, 0, 0, scale, 0, 0));
  return bitmap;
}

// Records page 1 of the file at dpi and replays it at replayScale.
Bitmap Render(const std::string& file, double dpi = 72, double replayScale = 1) {
  TModelDoc doc(file);
  MemoryStream out;
  {
    TkwPDImageDevice device(&out, true, false, true);
    doc.Doc.GetPage(1)->Display(device, dpi, dpi, 0, true, false, true, true);
  }
  out.SetPosition(0);
  return ReplayNext(out, replayScale);
}

bool IsDark(Argb c) { return AlphaOf(c) > 128 && RedOf(c) < 128 && GreenOf(c) < 128 && BlueOf(c) < 128; }

// Whether any pixel of column x between rows y0 and y1 (inclusive) is dark: thin lines fall on either row.
bool DarkInColumn(const Bitmap& b, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y)
    if (IsDark(b.GetPixel(x, y))) return true;
  return false;
}

TEST(TkwPDImageDevice, FillsInPdfColoursWithTheYAxisFlipped) {
  const Bitmap b = Render(OnePage("1 0 0 rg 10 10 20 20 re f 0 0 1 RG 4 w 60 60 m 90 60 l S"));
  ASSERT_EQ(b.GetWidth(), 100);
  ASSERT_EQ(b.GetHeight(), 100);
  EXPECT_EQ(b.GetPixel(15, 85), kRed);
  EXPECT_EQ(b.GetPixel(15, 15), kWhite);
  EXPECT_EQ(b.GetPixel(75, 40), kBlue);
}

TEST(TkwPDImageDevice, SaveRestoreBringsBackTransformAndPenAndBrush) {
  // The square after Q is drawn untranslated, green and with the restored colour.
  const Bitmap b = Render(OnePage("0 1 0 rg q 1 0 0 1 50 0 cm 1 0 0 rg 0 50 10 10 re f Q 0 0 10 10 re f"));
  EXPECT_EQ(b.GetPixel(55, 45), kRed);
  EXPECT_EQ(b.GetPixel(5, 95), kGreen);
  EXPECT_EQ(b.GetPixel(55, 95), kWhite);
}

TEST(TkwPDImageDevice, RecordingReplaysAtAnyScale) {
  const std::string file = OnePage("10 10 20 20 re f");
  const Bitmap b = Render(file, 72, 3);
  ASSERT_EQ(b.GetWidth(), 300);
  EXPECT_EQ(b.GetPixel(45, 255), kBlack);
  EXPECT_EQ(b.GetPixel(95, 255), kWhite);
  // Recording at a resolution scales the frame itself.
  const Bitmap hi = Render(file, 144);
  ASSERT_EQ(hi.GetWidth(), 200);
  EXPECT_EQ(hi.GetPixel(30, 170), kBlack);
}

TEST(TkwPDImageDevice, FillRulesAndClips) {
  struct Case {
    const char* Content;
    int X, Y;
    Argb Expected;
  };
  const Case cases[] = {
      // Two rectangles wound alike: nonzero fills the hole, even-odd leaves it.
      {"10 10 80 80 re 30 30 40 40 re f", 50, 50, kBlack},
      {"10 10 80 80 re 30 30 40 40 re f*", 50, 50, kWhite},
      {"10 10 80 80 re 30 30 40 40 re f*", 20, 50, kBlack},
      // A clip keeps what is inside and drops the rest.
      {"20 20 20 20 re W n 0 0 100 100 re f", 30, 70, kBlack},
      {"20 20 20 20 re W n 0 0 100 100 re f", 60, 50, kWhite},
      // Nested clips intersect, also across q/Q the outer one stays.
      {"10 10 50 50 re W n q 40 40 50 50 re W n 0 0 100 100 re f Q", 50, 50, kBlack},
      {"10 10 50 50 re W n q 40 40 50 50 re W n 0 0 100 100 re f Q", 20, 80, kWhite},
      {"10 10 50 50 re W n q 40 40 50 50 re W n Q 0 0 100 100 re f", 20, 80, kBlack},
      {"10 10 50 50 re W n q 40 40 50 50 re W n Q 0 0 100 100 re f", 80, 20, kWhite},
      // Even-odd clip with a hole.
      {"10 10 80 80 re 30 30 40 40 re W* n 0 0 100 100 re f", 50, 50, kWhite},
      {"10 10 80 80 re 30 30 40 40 re W* n 0 0 100 100 re f", 20, 50, kBlack},
  };
  for (const Case& c : cases) {
    const Bitmap b = Render(OnePage(c.Content));
    EXPECT_EQ(b.GetPixel(c.X, c.Y), c.Expected) << c.Content << " at " << c.X << "," << c.Y;
  }
}

TEST(TkwPDImageDevice, DashesAreUserSpaceLengthsAtEveryWidth) {
  // A horizontal line at y = 50 from x = 0; probes along it, in device pixels.
  struct Case {
    const char* Setup;
    double Dpi;
    std::vector<std::pair<int, bool>> Probes;  // (x, dark)
  };
  const Case cases[] = {
      {"4 w [8 4] 0 d", 72, {{4, true}, {10, false}, {16, true}}},
      {"1 w [3] 0 d", 288, {{6, true}, {18, false}, {30, true}}},
      // Phase is a length like the entries: [3 3] phase 3 starts with the gap.
      {"1 w [3 3] 3 d", 288, {{3, false}, {14, true}, {26, false}}},
      // Below width 1 the entries still count in user units.
      {"0.5 w [4 4] 0 d", 288, {{12, true}, {20, false}, {36, true}, {52, false}}},
      // Width 0: one device pixel wide, dashes scaled by the transform.
      {"0 w [3 3] 0 d", 288, {{6, true}, {18, false}, {30, true}}},
      // A zero entry becomes a sliver, not a stall: [0 2] draws almost nothing.
      {"2 w [0 2] 0 d", 288, {{4, false}, {12, false}}},
  };
  for (const Case& c : cases) {
    const Bitmap b = Render(OnePage(std::string(c.Setup) + " 0 50 m 100 50 l S"), c.Dpi);
    const int row = static_cast<int>(std::lround(50 * c.Dpi / 72));
    for (const auto& [x, dark] : c.Probes)
      EXPECT_EQ(DarkInColumn(b, x, row - 1, row), dark) << c.Setup << " at x " << x;
  }
}

TEST(TkwPDImageDevice, CapsJoinsAndMiterLimit) {
  struct Case {
    const char* Content;
    int X, Y;
    bool Dark;
  };
  const Case cases[] = {
      {"10 w 0 J 20 50 m 80 50 l S", 17, 50, false},
      {"10 w 2 J 20 50 m 80 50 l S", 17, 50, true},
      {"10 w 1 J 20 50 m 80 50 l S", 17, 50, true},
      {"10 w 1 J 20 50 m 80 50 l S", 15, 45, false},
      {"10 w 2 J 20 50 m 80 50 l S", 15, 45, true},
      // Square caps also end the dashes.
      {"10 w 2 J [10 20] 0 d 20 50 m 80 50 l S", 33, 50, true},
      {"10 w 0 J [10 20] 0 d 20 50 m 80 50 l S", 33, 50, false},
      // The apex at (50, 80): the miter reaches y 91; limit 2 bevels it.
      {"10 w 10 M 20 20 m 50 80 l 80 20 l S", 50, 12, true},
      {"10 w 2 M 20 20 m 50 80 l 80 20 l S", 50, 12, false},
      {"10 w 1 j 20 20 m 50 80 l 80 20 l S", 50, 12, false},
      // Every closed subpath closes as a figure: the start corner of the first rectangle is joined too.
      {"10 w 20 20 30 30 re 60 60 30 30 re S", 16, 84, true},
      {"10 w 20 20 30 30 re 60 60 30 30 re S", 56, 44, true},
  };
  for (const Case& c : cases) {
    const Bitmap b = Render(OnePage(c.Content));
    EXPECT_EQ(IsDark(b.GetPixel(c.X, c.Y)), c.Dark) << c.Content << " at " << c.X << "," << c.Y;
  }
}

TEST(TkwPDImageDevice, PageBoxes) {
  struct Case {
    const char* Page;
    const char* Content;
    int Width, Height;
    int X, Y;
    Argb Expected;
  };
  const Case cases[] = {
      // A crop box off the origin: its corner is the picture's corner and outside it nothing shows.
      {"/MediaBox [0 0 200 200] /CropBox [50 50 150 150]", "50 50 10 10 re f", 100, 100, 5, 95, kBlack},
      {"/MediaBox [0 0 200 200] /CropBox [50 50 150 150]", "0 0 200 200 re f 1 0 0 rg 0 0 55 55 re f", 100, 100,
       2, 97, kRed},
      // A quarter turn: the lower left corner goes to the top left, the upper left one to the top right.
      {"/MediaBox [0 0 200 100] /Rotate 90", "0 0 10 10 re f", 100, 200, 5, 5, kBlack},
      {"/MediaBox [0 0 200 100] /Rotate 90", "1 0 0 rg 0 90 10 10 re f", 100, 200, 95, 5, kRed},
      // A crop box beyond the media box: the page is their intersection, drawn full size.
      {"/MediaBox [0 0 100 80] /CropBox [-50 -40 150 120]", "0 0 10 10 re f", 100, 80, 5, 75, kBlack},
      {"/MediaBox [0 0 100 80] /CropBox [-50 -40 150 120]", "1 0 0 rg 90 70 10 10 re f", 100, 80, 95, 5, kRed},
      {"/MediaBox [0 0 100 80] /CropBox [20 -40 150 60]", "1 0 0 rg 20 0 10 10 re f", 80, 60, 5, 55, kRed},
      // A box wholly below y = 0: a translation is drawn where it points, the page top is y = -10.
      {"/MediaBox [0 -100 100 -10]", "1 0 0 1 0 -50 cm 0 0 20 20 re f", 100, 90, 10, 25, kBlack},
      {"/MediaBox [0 -100 100 -10]", "1 0 0 1 0 -50 cm 0 0 20 20 re f", 100, 90, 10, 15, kWhite},
  };
  for (const Case& c : cases) {
    const Bitmap b = Render(OnePage(c.Content, c.Page));
    ASSERT_EQ(b.GetWidth(), c.Width) << c.Page;
    ASSERT_EQ(b.GetHeight(), c.Height) << c.Page;
    EXPECT_EQ(b.GetPixel(c.X, c.Y), c.Expected) << c.Page << " " << c.Content;
  }
}

TEST(TkwPDImageDevice, PatternFillPaintsNothingYet) {
  const Bitmap b = Render(OnePage("/Pattern cs /P0 scn 0 0 50 50 re f 0 0 1 rg 60 60 10 10 re f",
                                  "/MediaBox [0 0 100 100] /Resources << /Pattern << >> >>"));
  EXPECT_EQ(b.GetPixel(25, 75), kWhite);
  EXPECT_EQ(b.GetPixel(65, 35), kBlue);
}

// A shading paints nothing yet; paths and text after it, in the same stream, are drawn as usual.
TEST(TkwPDImageDevice, ContentAfterAShadingIsDrawn) {
  const std::string resources =
      "/MediaBox [0 0 100 100] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
      ">> >> /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function "
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> /Pattern << /P0 << /PatternType 2 "
      "/Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >> >>";
  const std::string after = " 0 0 1 rg 60 60 10 10 re f BT /F1 40 Tf 0 g 5 5 Td (HH) Tj ET";
  const char* shadings[] = {
      "/Sh0 sh",
      "q 0 0 50 50 re W n /Sh0 sh Q",
      "/Pattern cs /P0 scn 0 50 50 50 re f",
      "/Pattern cs /P0 scn 0 50 50 50 re f 1 0 0 rg",
      "/Pattern cs /P0 scn BT /F1 40 Tf 5 55 Td (HH) Tj ET",
  };
  for (const char* shading : shadings) {
    const Bitmap b = Render(OnePage(shading + after, resources));
    EXPECT_EQ(b.GetPixel(65, 35), kBlue) << shading;
    int dark = 0;
    for (int y = 60; y < 95; ++y)
      for (int x = 5; x < 60; ++x) dark += IsDark(b.GetPixel(x, y)) ? 1 : 0;
    EXPECT_GT(dark, 200) << shading << ": the text after it";
  }
}

// Drives the device directly with a state made for a 100 x 100 pt page at 72 dpi.
class DeviceFixture : public ::testing::Test {
 protected:
  DeviceFixture() : Box(0, 0, 100, 100), State(std::make_shared<TkwPDState>(72, 72, 0, &Box)) {}

  void Rect(double x, double y, double w, double h) {
    State->MoveTo(x, y);
    State->LineTo(x + w, y);
    State->LineTo(x + w, y + h);
    State->LineTo(x, y + h);
    State->ClosePath();
  }
  void SetFill(int r, int g, int b) {
    TkwColorComp c;
    c.Comps[0] = r, c.Comps[1] = g, c.Comps[2] = b;
    State->SetFillColorSpace(nullptr);
    State->SetFillColor(c);
  }
  Bitmap Next(Argb background = MakeArgb(0, 0, 0, 0)) { return ReplayNext(Out, 1, background); }

  TkwPDRect Box;
  std::shared_ptr<TkwPDState> State;
  MemoryStream Out;
};

TEST_F(DeviceFixture, FillOpacityBlendsOverThePage) {
  TkwPDImageDevice device(&Out, true, false, true);
  device.StartPage(1, *State);
  SetFill(65536, 0, 0);
  State->SetFillOpacity(0.5);
  device.UpdateFillColor(*State);
  device.UpdateFillOpacity(*State);
  EXPECT_EQ(AlphaOf(device.GetBrush().GetColor()), 128);
  Rect(0, 0, 50, 50);
  device.Fill(*State);
  device.EndPage();
  Out.SetPosition(0);
  const Argb c = Next().GetPixel(25, 75);
  EXPECT_EQ(RedOf(c), 255);
  EXPECT_NEAR(GreenOf(c), 127, 2);
  EXPECT_NEAR(BlueOf(c), 127, 2);
}

TEST_F(DeviceFixture, RestoreWithoutSaveReappliesPenAndBrush) {
  TkwPDImageDevice device(&Out, true, false, true);
  device.StartPage(1, *State);
  const Matrix before = device.GetGraphics()->GetTransform();
  SetFill(0, 65536, 0);
  State->SetLineWidth(7);
  State->SetLineCap(2);
  device.RestoreState(*State);
  EXPECT_EQ(device.GetGraphics()->GetTransform(), before);
  EXPECT_EQ(device.GetBrush().GetColor(), kGreen);
  EXPECT_EQ(device.GetPen().GetWidth(), 7);
  EXPECT_EQ(device.GetPen().GetStartCap(), LineCap::Square);
  EXPECT_EQ(device.GetPen().GetEndCap(), LineCap::Square);
  device.EndPage();
}

TEST_F(DeviceFixture, ResetDeviceClosesEverySave) {
  TkwPDImageDevice device(&Out, true, false, true);
  device.StartPage(1, *State);
  const Matrix page = device.GetGraphics()->GetTransform();
  device.SaveState(*State);
  device.UpdateCTM(*State, TkwPDMatrix(2, 0, 0, 2, 5, 5));
  device.SaveState(*State);
  device.UpdateCTM(*State, TkwPDMatrix(1, 0, 0, 1, 5, 5));
  device.ResetDevice(*State);
  EXPECT_EQ(device.GetGraphics()->GetTransform(), page);
  device.EndPage();
}

TEST_F(DeviceFixture, ClipToStrokePathStrokesThenReplacesTheClip) {
  TkwPDImageDevice device(&Out, true, false, true);
  device.StartPage(1, *State);
  State->SetLineWidth(2);
  device.UpdateAll(*State);
  Rect(20, 20, 40, 40);
  device.ClipToStrokePath(*State);
  State->ClearPath();
  SetFill(65536, 0, 0);
  device.UpdateFillColor(*State);
  Rect(0, 0, 100, 100);
  device.Fill(*State);
  device.EndPage();
  Out.SetPosition(0);
  const Bitmap b = Next();
  EXPECT_EQ(b.GetPixel(40, 60), kRed);
  EXPECT_EQ(b.GetPixel(10, 90), kWhite);
  EXPECT_EQ(b.GetPixel(80, 20), kWhite);
}

TEST_F(DeviceFixture, PageFrameBackgroundAndSuccessivePages) {
  // A state with negative sizes records the positive frame; a transparent page is not painted white.
  State->SetPageWidth(-100);
  State->SetPageHeight(-100);
  TkwPDImageDevice device(&Out, true, false, true);
  device.StartPage(1, *State);
  EXPECT_EQ(State->GetPageHeight(), 100);
  EXPECT_EQ(State->GetPageWidth(), 100);
  Rect(0, 0, 10, 10);
  device.Fill(*State);  // the brush is the white of the background until a colour is set
  device.UpdateFillColor(*State);
  device.Fill(*State);
  device.EndPage();
  State->ClearPath();
  device.SetTransparantBackground(true);
  device.StartPage(2, *State);
  device.EndPage();
  EXPECT_EQ(device.GetGraphics(), nullptr);

  Out.SetPosition(0);
  const Bitmap first = Next();
  EXPECT_EQ(first.GetWidth(), 100);
  EXPECT_EQ(first.GetPixel(5, 95), kBlack);
  EXPECT_EQ(first.GetPixel(50, 50), kWhite);
  const Bitmap second = Next();
  EXPECT_EQ(AlphaOf(second.GetPixel(50, 50)), 0);
  EXPECT_EQ(Out.GetPosition(), Out.GetSize());
}

// The box of the pixels of the given colour (within a tolerance) in the rectangle; empty when there are none.
TRect InkOf(const Bitmap& b, Argb colour, const TRect& within) {
  TRect box{within.Right, within.Bottom, within.Left, within.Top};
  for (int y = within.Top; y < within.Bottom; ++y)
    for (int x = within.Left; x < within.Right; ++x) {
      const Argb c = b.GetPixel(x, y);
      if (AlphaOf(c) < 128 || std::abs(RedOf(c) - RedOf(colour)) > 60 || std::abs(GreenOf(c) - GreenOf(colour)) > 60 ||
          std::abs(BlueOf(c) - BlueOf(colour)) > 60)
        continue;
      box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
    }
  return box.Right > box.Left ? box : TRect{};
}

// A text field, in a form that asks viewers to make appearances, shows its value with the page in the colour
// and size of its /DA, inside its rectangle (a 200 x 40 pt box 20 pt from the bottom left of a 240 x 100
// page), whatever states the content leaves open and whatever appearance (here an empty one) it has of its
// own; otherwise the page shows nothing of it.
TEST(TkwPDImageDevice, FieldValuesWhereTheFormAsksViewersToMakeAppearances) {
  const std::string dr = "/DR << /Font << /Helv 9 0 R >> >>";
  const std::string helv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  const std::string parent = "<< /FT /Tx /T (p) /V (HHHH) /DA (/Helv 20 Tf 1 0 0 rg) /Kids [5 0 R] >>";
  struct Case {
    const char* Name;
    std::string Widget, Content, Form;
    bool Shown;
  } cases[] = {
      {"drawn", "/FT /Tx /V (HHHH) /DA (/Helv 20 Tf 1 0 0 rg)", "", "/NeedAppearances true", true},
      {"inherited", "/Parent 6 0 R", "", "/NeedAppearances true", true},
      {"after open states", "/FT /Tx /V (HHHH) /DA (/Helv 20 Tf 1 0 0 rg)",
       "q 0.2 0 0 0.2 0 0 cm 0 0 10 10 re W n q 0 g", "/NeedAppearances true", true},
      {"no request", "/FT /Tx /V (HHHH) /DA (/Helv 20 Tf 1 0 0 rg)", "", "/NeedAppearances false", false},
      {"own empty appearance", "/FT /Tx /V (HHHH) /DA (/Helv 20 Tf 1 0 0 rg) /AP << /N 7 0 R >>", "",
       "/NeedAppearances true", true},
      {"own empty appearance, no request", "/FT /Tx /V (HHHH) /DA (/Helv 20 Tf 1 0 0 rg) /AP << /N 7 0 R >>", "",
       "/NeedAppearances false", false},
      {"hidden", "/FT /Tx /F 2 /V (HHHH) /DA (/Helv 20 Tf 1 0 0 rg)", "", "/NeedAppearances true", false},
      {"button", "/FT /Btn /V /HHHH /DA (/Helv 20 Tf 1 0 0 rg)", "", "/NeedAppearances true", false},
      {"empty value", "/FT /Tx /V () /DA (/Helv 20 Tf 1 0 0 rg)", "", "/NeedAppearances true", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string content = c.Content;
    const Bitmap b = Render(BuildTree(
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 100] /Contents 4 0 R /Annots [5 0 R] >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Annot /Subtype /Widget /Rect [20 40 220 80] " + c.Widget + " >>", parent,
         "<< /Length 0 /Type /XObject /Subtype /Form /BBox [0 0 200 40] >>\nstream\n\nendstream", "<< >>", helv},
        "/AcroForm << /Fields [5 0 R] " + c.Form + " " + dr + " >>"));
    ASSERT_EQ(b.GetWidth(), 240);
    const TRect red = InkOf(b, kRed, {0, 0, 240, 100});
    if (!c.Shown) {
      EXPECT_EQ(red.Right, red.Left);
      continue;
    }
    // Left-justified two points in, its capitals 0.72 of 20 points high, in the box.
    EXPECT_NEAR(red.Left, 22, 2);
    EXPECT_NEAR(red.Bottom - red.Top, 14, 2);
    EXPECT_GE(red.Top, 20);
    EXPECT_LE(red.Bottom, 60);
  }
}

// Size 0 fits the value to the box: the height where the value is short, the width where it is long;
// /Q 1 and 2 centre it and put it on the right.
TEST(TkwPDImageDevice, MadeFieldAppearancesFitAndAlign) {
  const std::string helv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  struct Case {
    const char* Name;
    const char* Entries;
    int Left, Right, Height;  // of the ink, -1 where it does not matter
  } cases[] = {
      {"fits the height", "/V (HI) /DA (/Helv 0 Tf 1 0 0 rg)", 23, -1, 29},   // 40 pt high: capitals of 0.72 em
      {"fits the width", "/V (HHHHHHHHHHHHHHHHHHHH) /DA (/Helv 0 Tf 1 0 0 rg)", 23, 209, 9},
      {"centred", "/V (HI) /Q 1 /DA (/Helv 10 Tf 1 0 0 rg)", 116, 124, 7},
      {"right", "/V (HI) /Q 2 /DA (/Helv 10 Tf 1 0 0 rg)", 209, 216, 7},
      {"font missing from the resources", "/V (HI) /DA (/Nope 10 Tf 1 0 0 rg)", 23, 30, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bitmap b = Render(BuildTree(
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 100] /Contents 4 0 R /Annots [5 0 R] >>",
         "<< /Length 0 >>\nstream\n\nendstream",
         std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [20 40 220 80] ") + c.Entries + " >>", helv},
        "/AcroForm << /Fields [5 0 R] /NeedAppearances true /DR << /Font << /Helv 6 0 R >> >> >>"));
    const TRect red = InkOf(b, kRed, {0, 0, 240, 100});
    ASSERT_GT(red.Right, red.Left);
    if (c.Left >= 0) EXPECT_NEAR(red.Left, c.Left, 3);
    if (c.Right >= 0) EXPECT_NEAR(red.Right, c.Right, 3);
    if (c.Height >= 0) EXPECT_NEAR(red.Bottom - red.Top, c.Height, 2);
    EXPECT_GE(red.Left, 20);
    EXPECT_LE(red.Right, 220);
  }
}

// Odd entries still give a value in its box, or nothing, never a failure: no /DA, a /DA without Tf or with a
// negative size, a list's array of selections, a long multi-line value, a rectangle without area.
TEST(TkwPDImageDevice, MadeFieldAppearancesOfOddEntries) {
  std::string longText;
  for (int i = 0; i < 6000; ++i) longText += "word and ";
  struct Case {
    const char* Name;
    std::string Entries;
    bool Shown;
  } cases[] = {
      {"no DA", "/FT /Tx /V (HI)", true},
      {"DA without Tf", "/FT /Tx /V (HI) /DA (0 g)", true},
      {"negative size", "/FT /Tx /V (HI) /DA (/Helv -12 Tf 0 g)", true},
      {"array of selections", "/FT /Ch /V [(HI) (Other)] /DA (/Helv 12 Tf 0 g)", true},
      {"long multi-line value", "/FT /Tx /Ff 4096 /V (" + longText + ") /DA (/Helv 0 Tf 0 g)", true},
      {"no area", "/FT /Tx /V (HI) /DA (/Helv 12 Tf 0 g) /Rect [20 40 20 40]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rect = c.Entries.find("/Rect") == std::string::npos ? " /Rect [20 40 220 80]" : "";
    const Bitmap b = Render(BuildTree(
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 100] /Contents 4 0 R /Annots [5 0 R] >>",
         "<< /Length 0 >>\nstream\n\nendstream", "<< /Type /Annot /Subtype /Widget " + c.Entries + rect + " >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
        "/AcroForm << /Fields [5 0 R] /NeedAppearances true /DR << /Font << /Helv 6 0 R >> >> >>"));
    // Grey counts: small sizes draw the letters pale.
    TRect ink{240, 100, 0, 0};
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 240; ++x)
        if (const Argb p = b.GetPixel(x, y); AlphaOf(p) > 128 && RedOf(p) < 160)
          ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1), std::max(ink.Bottom, y + 1)};
    EXPECT_EQ(ink.Right > ink.Left, c.Shown);
    if (c.Shown) {
      EXPECT_GE(ink.Left, 20);
      EXPECT_LE(ink.Right, 220);
      EXPECT_GE(ink.Top, 20);
      EXPECT_LE(ink.Bottom, 60);
    }
  }
}

TEST(TkwPDImageDevice, Helpers) {
  EXPECT_EQ(TkwPDImageDevice::FlipMatrix(Matrix(1, 2, 3, 4, 5, 6)), Matrix(1, -2, -3, 4, 5, -6));
  const TPointF empty = TkwPDImageDevice::GetPathMinXMaxY(Path());
  EXPECT_EQ(empty.X, 2147483647.0);
  EXPECT_EQ(empty.Y, -2147483648.0);
  Path path;
  path.AddLine({3, -4}, {-2, 9});
  path.AddLine({7, 1}, {5, 2});
  const TPointF p = TkwPDImageDevice::GetPathMinXMaxY(path);
  EXPECT_EQ(p.X, -2);
  EXPECT_EQ(p.Y, 9);
}

}  // namespace
}  // namespace kw
