#include "Canvas.h"

#include <gtest/gtest.h>

#include "RasterCanvas.h"

namespace kw {
namespace {

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kBlack = MakeArgb(255, 0, 0, 0);
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);

struct RasterFixture : ::testing::Test {
  Bitmap Target{64, 48, PixelFormat::PArgb32};
  std::unique_ptr<Canvas> Surface;
  void SetUp() override {
    for (int y = 0; y < Target.GetHeight(); ++y)
      for (int x = 0; x < Target.GetWidth(); ++x) Target.SetPixel(x, y, kWhite);
    Surface = std::make_unique<Canvas>(std::make_unique<RasterCanvasBackend>(Target));
  }
  Argb At(int x, int y) const { return Target.GetPixel(x, y); }
  int CountNot(Argb colour, const TRect& r) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) != colour;
    return n;
  }
};

using CanvasRasterTest = RasterFixture;

TEST_F(CanvasRasterTest, FillRectExcludesRightAndBottom) {
  Surface->GetBrush().Color = clRed;
  Surface->FillRect({2, 3, 6, 8});
  EXPECT_EQ(At(2, 3), kRed);
  EXPECT_EQ(At(5, 7), kRed);
  EXPECT_EQ(At(6, 7), kWhite);
  EXPECT_EQ(At(5, 8), kWhite);
  EXPECT_EQ(CountNot(kWhite, {0, 0, 64, 48}), 4 * 5);
  Surface->FillRect({10, 10, 5, 20});  // inverted: nothing
  EXPECT_EQ(CountNot(kWhite, {0, 0, 64, 48}), 4 * 5);
}

TEST_F(CanvasRasterTest, LinesLeaveOutTheEndPixel) {
  struct Case {
    TPoint From, To;
    int Pixels;
  };
  const Case cases[] = {{{0, 10}, {10, 10}, 10}, {{5, 0}, {5, 7}, 7}, {{0, 0}, {6, 6}, 6}, {{20, 20}, {20, 20}, 0},
                        {{30, 5}, {20, 10}, 10}};
  for (const Case& c : cases) {
    SetUp();
    Surface->MoveTo(c.From.X, c.From.Y);
    Surface->LineTo(c.To.X, c.To.Y);
    EXPECT_EQ(CountNot(kWhite, {0, 0, 64, 48}), c.Pixels) << c.From.X << ',' << c.From.Y;
    if (c.Pixels > 0) {
      EXPECT_EQ(At(c.From.X, c.From.Y), kBlack);
    }
    EXPECT_EQ(At(c.To.X, c.To.Y), kWhite);
    EXPECT_EQ(Surface->GetPenPos(), c.To);
  }
}

TEST_F(CanvasRasterTest, DashedAndClearPens) {
  Surface->GetPen().Style = CanvasPenStyle::Dash;
  Surface->MoveTo(0, 1);
  Surface->LineTo(40, 1);
  EXPECT_EQ(At(17, 1), kBlack);
  EXPECT_EQ(At(18, 1), kWhite);
  EXPECT_EQ(At(23, 1), kWhite);
  EXPECT_EQ(At(24, 1), kBlack);
  Surface->GetPen().Style = CanvasPenStyle::Clear;
  Surface->MoveTo(0, 5);
  Surface->LineTo(40, 5);
  EXPECT_EQ(CountNot(kWhite, {0, 5, 64, 6}), 0);
}

TEST_F(CanvasRasterTest, RectangleFramesInsideItsBounds) {
  Surface->GetBrush().Color = clBlue;
  Surface->Rectangle({10, 10, 20, 18});
  EXPECT_EQ(At(10, 10), kBlack);
  EXPECT_EQ(At(19, 17), kBlack);
  EXPECT_EQ(At(19, 10), kBlack);
  EXPECT_EQ(At(15, 14), kBlue);
  EXPECT_EQ(At(20, 18), kWhite);
  EXPECT_EQ(At(20, 10), kWhite);
  // Without a pen the fill stops a pixel short at the right and bottom.
  SetUp();
  Surface->GetPen().Style = CanvasPenStyle::Clear;
  Surface->GetBrush().Color = clBlue;
  Surface->Rectangle({10, 10, 20, 18});
  EXPECT_EQ(At(10, 10), kBlue);
  EXPECT_EQ(At(18, 16), kBlue);
  EXPECT_EQ(At(19, 17), kWhite);
  // A clear brush leaves the inside alone.
  SetUp();
  Surface->GetBrush().Style = CanvasBrushStyle::Clear;
  Surface->Rectangle({10, 10, 20, 18});
  EXPECT_EQ(At(15, 14), kWhite);
  EXPECT_EQ(At(10, 14), kBlack);
}

TEST_F(CanvasRasterTest, FrameRectUsesTheBrush) {
  Surface->GetBrush().Color = clRed;
  Surface->FrameRect({4, 4, 10, 9});
  EXPECT_EQ(At(4, 4), kRed);
  EXPECT_EQ(At(9, 8), kRed);
  EXPECT_EQ(At(6, 6), kWhite);
  EXPECT_EQ(At(10, 9), kWhite);
  EXPECT_EQ(CountNot(kWhite, {0, 0, 64, 48}), 2 * 6 + 2 * 3);
}

TEST_F(CanvasRasterTest, EllipseAndPolygonFill) {
  Surface->GetBrush().Color = clRed;
  Surface->Ellipse({0, 0, 21, 21});
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(At(10, 0), kBlack);
  const TPoint triangle[] = {{30, 30}, {50, 30}, {30, 46}};
  Surface->GetBrush().Color = clBlue;
  Surface->Polygon(triangle);
  EXPECT_EQ(At(33, 33), kBlue);
  EXPECT_EQ(At(48, 44), kWhite);
  EXPECT_EQ(At(30, 30), kBlack);
}

TEST_F(CanvasRasterTest, HatchesLeaveTheBackground) {
  Surface->GetBrush() = {clBlack, CanvasBrushStyle::Horizontal};
  Surface->FillRect({0, 0, 16, 16});
  const int inked = 16 * 16 - CountNot(kBlack, {0, 0, 16, 16});
  EXPECT_EQ(inked, 2 * 16);  // one line in each 8-pixel cell
  EXPECT_EQ(CountNot(kWhite, {0, 0, 16, 16}) + CountNot(kBlack, {0, 0, 16, 16}), 16 * 16);
}

TEST_F(CanvasRasterTest, ClipRectLimitsDrawing) {
  Surface->SetClipRect({5, 5, 10, 10});
  Surface->GetBrush().Color = clRed;
  Surface->FillRect({0, 0, 64, 48});
  EXPECT_EQ(CountNot(kWhite, {0, 0, 64, 48}), 25);
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(10, 10), kWhite);
  Surface->ResetClipRect();
  EXPECT_FALSE(Surface->GetClipRect().has_value());
  Surface->FillRect({0, 0, 1, 1});
  EXPECT_EQ(At(0, 0), kRed);
}

TEST_F(CanvasRasterTest, TextIsDrawnFromTheTopLeftOverItsCell) {
  Surface->GetFont().SetName(u"Arial");
  Surface->GetFont().SetSize(18);
  Surface->GetBrush().Color = clBlue;
  const TSize extent = Surface->TextExtent(u"HH");
  Surface->TextOut(4, 6, u"HH");
  const TRect cell{4, 6, 4 + extent.cx, 6 + extent.cy};
  EXPECT_EQ(At(cell.Left, cell.Top), kBlue);  // opaque background in the brush colour
  EXPECT_EQ(At(cell.Right - 1, cell.Bottom - 1), kBlue);
  EXPECT_EQ(At(cell.Right, cell.Top), kWhite);
  EXPECT_EQ(At(cell.Left - 1, cell.Top), kWhite);
  // The stem of the first H, a little right of the origin, between baseline and cap height.
  const int baseline = cell.Top + Surface->GetTextMetrics().tmAscent;
  int dark = 0;
  for (int x = cell.Left; x < cell.Left + 6; ++x) dark += At(x, baseline - 5) == kBlack;
  EXPECT_GE(dark, 1);
  EXPECT_EQ(Surface->GetPenPos(), (TPoint{cell.Right, 6}));

  SetUp();
  Surface->GetBrush().Style = CanvasBrushStyle::Clear;
  Surface->GetFont().SetColor(clRed);
  Surface->TextOut(4, 6, u"HH");
  EXPECT_EQ(At(4, 6), kWhite);
  EXPECT_GT(CountNot(kWhite, {0, 0, 64, 48}), 0);
  EXPECT_EQ(CountNot(kWhite, {0, 0, 64, 48}), CountNot(kWhite, {4, 6, 4 + extent.cx + 1, 6 + extent.cy}));
}

TEST_F(CanvasRasterTest, UnderlineRunsTheWidthOfTheText) {
  Surface->GetFont().SetSize(18);
  Surface->GetFont().SetStyle({FontStyle::Underline});
  Surface->GetBrush().Style = CanvasBrushStyle::Clear;
  Surface->TextOut(2, 2, u"  ");  // blanks: only the underline is inked
  const int width = Surface->TextWidth(u"  ");
  const TRect cell{2, 2, 2 + width, 2 + Surface->TextHeight(u"  ")};
  int row = -1;
  for (int y = cell.Top; y < cell.Bottom; ++y)
    if (At(cell.Left, y) == kBlack) row = y;
  ASSERT_GT(row, cell.Top + Surface->GetTextMetrics().tmAscent - 1);
  EXPECT_EQ(At(cell.Right - 1, row), kBlack);
  EXPECT_EQ(At(cell.Right, row), kWhite);
}

TEST_F(CanvasRasterTest, StretchDrawScalesNearest) {
  Bitmap image(2, 2, PixelFormat::PArgb32);
  image.SetPixel(0, 0, kRed);
  image.SetPixel(1, 0, kBlue);
  image.SetPixel(0, 1, kBlue);
  image.SetPixel(1, 1, kRed);
  Surface->StretchDraw({10, 10, 20, 20}, image);
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(14, 14), kRed);
  EXPECT_EQ(At(15, 10), kBlue);
  EXPECT_EQ(At(19, 19), kRed);
  EXPECT_EQ(At(20, 20), kWhite);
  Surface->Draw(30, 30, image);
  EXPECT_EQ(At(31, 30), kBlue);
  EXPECT_EQ(At(32, 30), kWhite);
}

TEST(CanvasTest, MeasuringCanvasAgreesWithTheFace) {
  Canvas measuring;
  measuring.GetFont().SetName(u"Times New Roman");
  measuring.GetFont().SetSize(12);
  const auto face = Fonts::GetFace(u"Times New Roman", {}, -16);
  EXPECT_EQ(measuring.TextExtent(u"Word"), face->GetTextExtent(u"Word"));
  EXPECT_EQ(measuring.TextHeight(u""), face->GetTextMetrics().tmHeight);
  measuring.GetFont().SetStyle({FontStyle::Bold});
  EXPECT_EQ(measuring.TextWidth(u"Word"), Fonts::GetFace(u"Times New Roman", {FontStyle::Bold}, -16)->GetTextWidth(u"Word"));
  measuring.TextOut(0, 0, u"drawn nowhere");
  measuring.FillRect({0, 0, 10, 10});
}

}  // namespace
}  // namespace kw
