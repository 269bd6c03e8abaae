#include "kwvCanvas.h"

#include <gtest/gtest.h>

#include "Canvas.h"
#include "EmfPlayer.h"
#include "EmfReader.h"
#include "EmfRecorder.h"
#include "EmfRecords.h"
#include "Graphics.h"
#include "Metafile.h"
#include "PageRotation.h"
#include "Fonts.h"
#include "RasterCanvas.h"
#include "kwvBuiltins.h"

namespace kw {
namespace {

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);

struct VCLCanvasTest : ::testing::Test {
  Bitmap Target{48, 32, PixelFormat::PArgb32};
  Canvas Surface{std::make_unique<RasterCanvasBackend>(Target)};
  TkwPen Pen;
  TkwBrush Brush;
  TkwFont FontAttr;
  std::unique_ptr<TkwVCLCanvas> Items;

  void SetUp() override {
    for (int y = 0; y < Target.GetHeight(); ++y)
      for (int x = 0; x < Target.GetWidth(); ++x) Target.SetPixel(x, y, kWhite);
    Items = std::make_unique<TkwVCLCanvas>(&Surface);
    FontAttr.Name = u"Arial";
    FontAttr.Size = 12;
    Items->SetPen(&Pen);
    Items->SetBrush(&Brush);
    Items->SetFont(&FontAttr);
  }
  int Inked() const {
    int n = 0;
    for (int y = 0; y < Target.GetHeight(); ++y)
      for (int x = 0; x < Target.GetWidth(); ++x) n += Target.GetPixel(x, y) != kWhite;
    return n;
  }
};

TEST_F(VCLCanvasTest, RefusesASurfaceThatIsNoCanvas) {
  TObject other;
  EXPECT_THROW(TkwVCLCanvas{&other}, EInvalidCast);
  EXPECT_THROW(TkwVCLCanvas{nullptr}, EInvalidCast);
  EXPECT_EQ(Items->GetCanvas(), &Surface);
}

TEST_F(VCLCanvasTest, MeasureUsesTheItemFont) {
  const auto face = Fonts::GetFace(u"Arial", {FontStyle::Bold}, -16);
  FontAttr.Style = {TkwFontStyle::fsBold};
  // The unhinted advances and the font's line at the exact size (12 points: a 16-pixel em).
  const TSize expected = face->GetLayoutTextExtent(u"Word", 16);
  EXPECT_EQ(Items->Measure(u"Word"), expected);
  EXPECT_DOUBLE_EQ(Items->MeasureWidth(u"Word"), face->GetLayoutTextWidth(u"Word", 16));
  // The own surface measures alike.
  TkwVCLCanvas own;
  own.SetFont(&FontAttr);
  EXPECT_EQ(own.Measure(u"Word"), expected);
  own.SetFont(nullptr);
  EXPECT_EQ(own.Measure(u"Word"), TSize{});
}

TEST_F(VCLCanvasTest, DrawStringBlanksControlCharacters) {
  Pen.Color = MakeRGBColor(255, 0, 0);
  Items->DrawString(u"\n", 2, 2, true);
  EXPECT_EQ(Inked(), 0);
  Brush.Color = MakeRGBColor(0, 255, 0);
  Items->DrawString(u"a\r\nb", 2, 2, true);
  const TSize extent = Fonts::GetFace(u"Arial", {}, -16)->GetLayoutTextExtent(u"a  b", 16);
  EXPECT_EQ(Target.GetPixel(2 + extent.cx - 1, 2), kGreen);  // the highlight covers the blanked text
  EXPECT_EQ(Target.GetPixel(2 + extent.cx, 2), kWhite);
  EXPECT_EQ(Surface.GetFont().GetColor(), clRed);  // text in the pen colour
}

TEST_F(VCLCanvasTest, UnhighlightedTextKeepsTheBackground) {
  Items->DrawString(u"Hi", 2, 2, false);
  EXPECT_EQ(Target.GetPixel(2, 2), kWhite);
  EXPECT_GT(Inked(), 0);
}

TEST_F(VCLCanvasTest, DrawRectFillsAndFramesInPenColour) {
  Brush.Color = MakeRGBColor(0, 255, 0);
  Pen.Color = MakeRGBColor(255, 0, 0);
  Items->DrawRect({4, 4, 12, 10}, true, true);
  EXPECT_EQ(Target.GetPixel(4, 4), kRed);
  EXPECT_EQ(Target.GetPixel(11, 9), kRed);
  EXPECT_EQ(Target.GetPixel(8, 7), kGreen);
  EXPECT_EQ(Target.GetPixel(12, 10), kWhite);
  // A pen three units wide frames a band of three along the inside.
  SetUp();
  Brush.Color = MakeRGBColor(0, 255, 0);
  Pen.Color = MakeRGBColor(255, 0, 0);
  Pen.Width = 3;
  Items->DrawRect({4, 4, 20, 16}, true, true);
  for (const TPoint p : {TPoint{6, 8}, TPoint{17, 8}, TPoint{10, 6}, TPoint{10, 13}})
    EXPECT_EQ(Target.GetPixel(p.X, p.Y), kRed) << p.X << "," << p.Y;
  EXPECT_EQ(Target.GetPixel(7, 7), kGreen);
  EXPECT_EQ(Target.GetPixel(20, 8), kWhite);
  Pen.Width = 1;
  SetUp();
  Items->DrawRect({4, 4, 12, 10}, false, false);
  EXPECT_EQ(Inked(), 0);
  EXPECT_EQ(Surface.GetBrush().Color, ColorToRGB(Brush.Color.ToColorRef()));
}

// A recorded frame keeps all four sides when its page is drawn at three quarters of a pixel a unit, for
// rectangles on rows and columns of every remainder; drawn at one and three pixels a unit it is the one-unit
// band along the inside of the rectangle's edges, as drawn straight onto pixels.
TEST_F(VCLCanvasTest, RecordedFramesShowEverySideAtAnyScale) {
  Metafile page;
  page.SetWidth(96);
  page.SetHeight(96);
  {
    const std::unique_ptr<Canvas> surface = CreateMetafileCanvas(page);
    TkwVCLCanvas frames(surface.get());
    Pen.Color = MakeRGBColor(255, 0, 0);
    Brush.Color = MakeRGBColor(255, 255, 255);
    frames.SetPen(&Pen);
    frames.SetBrush(&Brush);
    for (int k = 0; k < 4; ++k) frames.DrawRect({10 + 21 * k, 10 + 21 * k, 26 + 21 * k, 26 + 21 * k}, true, true);
  }
  for (const int size : {72, 96, 288}) {
    SCOPED_TRACE(size);
    const double s = size / 96.0;
    Bitmap out(size, size, PixelFormat::PArgb32);
    Canvas canvas(std::make_unique<RasterCanvasBackend>(out));
    DrawRotatedAndFitted(canvas, size, size, 0, 96, 96,
                         [&](DrawingDevice& device) { PlayMetafile(page, device, TRectF{0, 0, 96, 96}); });
    for (int k = 0; k < 4; ++k) {
      const int first = 10 + 21 * k, last = 25 + 21 * k, middle = int(s * (first + 8));
      // The red pixels across the middle of the frame, down and along.
      std::vector<int> down, along;
      for (int p = 0; p < size; ++p) {
        if (out.GetPixel(middle, p) == kRed) down.push_back(p);
        if (out.GetPixel(p, middle) == kRed) along.push_back(p);
      }
      if (size == 72) {
        // One pixel for each side, near its place.
        for (const auto* found : {&down, &along}) {
          ASSERT_EQ(found->size(), 2u) << k;
          EXPECT_NEAR((*found)[0], s * (first + 0.5), 1) << k;
          EXPECT_NEAR((*found)[1], s * (last + 0.5), 1) << k;
        }
        continue;
      }
      std::vector<int> band;
      for (int p = int(s * first); p < int(s * (first + 1)); ++p) band.push_back(p);
      for (int p = int(s * last); p < int(s * (last + 1)); ++p) band.push_back(p);
      EXPECT_EQ(down, band) << k;
      EXPECT_EQ(along, band) << k;
    }
  }
}

TEST_F(VCLCanvasTest, DrawLineAndImage) {
  Pen.Color = MakeRGBColor(255, 0, 0);
  Items->DrawLine({0, 0}, {5, 0});
  EXPECT_EQ(Target.GetPixel(4, 0), kRed);
  EXPECT_EQ(Target.GetPixel(5, 0), kWhite);
  Items->DrawImage(nullptr, {0, 0, 10, 10});
  MemoryStream garbage;
  garbage.Write("not an image", 12);
  Items->DrawImage(&garbage, {10, 10, 20, 20});
  EXPECT_EQ(Target.GetPixel(15, 15), kWhite);
  EXPECT_EQ(Items->GetImageStream({}), nullptr);
}

TEST_F(VCLCanvasTest, DrawImagePlaysMetafiles) {
  TkwVCLCanvas own;
  own.SetBrush(&Brush);
  Brush.Color = MakeRGBColor(255, 0, 0);
  own.DrawRect({0, 0, 10, 10}, true, false);
  MemoryStream emf;
  own.FinishMetafile()->SaveToStream(emf);
  Items->DrawImage(&emf, {20, 10, 40, 30});
  EXPECT_EQ(Target.GetPixel(30, 20), kRed);
  EXPECT_EQ(Target.GetPixel(19, 20), kWhite);
  EXPECT_EQ(Target.GetPixel(41, 20), kWhite);
}

TEST_F(VCLCanvasTest, OwnSurfaceRecordsAMetafile) {
  TkwVCLCanvas own;
  EXPECT_EQ(Items->GetMetafile(), nullptr);
  ASSERT_NE(own.GetMetafile(), nullptr);
  own.SetPen(&Pen);
  own.SetBrush(&Brush);
  own.SetFont(&FontAttr);
  Brush.Color = TkwRGBColor{255, 0, 0};
  own.DrawRect({4, 4, 20, 20}, true, false);
  Pen.Color = TkwRGBColor{0, 0, 255};
  own.DrawString(u"Ab", 24, 4, false);
  const Metafile* metafile = own.FinishMetafile();
  ASSERT_NE(metafile, nullptr);
  ASSERT_TRUE(metafile->GetHeader());
  EmfReader reader(metafile->GetBytes());
  EmfRecord record;
  int texts = 0;
  while (reader.Next(record)) texts += record.Type == emr::EXTTEXTOUTW;
  EXPECT_EQ(texts, 1);
  // Still measures after the recording is closed.
  EXPECT_GT(own.Measure(u"Word").cx, 0);

  Graphics graphics(Target);
  PlayMetafile(*metafile, graphics, TRectF{4, 4, double(4 + metafile->GetWidth()), double(4 + metafile->GetHeight())});
  EXPECT_EQ(Target.GetPixel(10, 10), kRed);
}

TEST(VCLCanvasRegistrationTest, BuiltinsInstallTheDefaultCanvasClass) {
  RegisterBuiltins();
  ASSERT_TRUE(GetDefaultCanvasClass().IsAssigned());
  const auto canvas = GetDefaultCanvasClass().Create();
  EXPECT_NE(dynamic_cast<TkwVCLCanvas*>(canvas.get()), nullptr);
  Canvas surface;
  const auto over = GetDefaultCanvasClass().CreateOn(&surface);
  EXPECT_EQ(static_cast<TkwVCLCanvas*>(over.get())->GetCanvas(), &surface);
}

}  // namespace
}  // namespace kw
