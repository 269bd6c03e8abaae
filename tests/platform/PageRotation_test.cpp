#include "PageRotation.h"

#include <gtest/gtest.h>

#include "Canvas.h"
#include "DrawingDevice.h"
#include "Graphics.h"
#include "RasterCanvas.h"
#include "platform/ImageTestUtil.h"

namespace kw {
namespace {

using test::ExpectColor;

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);

TEST(PageRotationTest, MatrixTurnsClockwiseAndFillsTheTarget) {
  // Content 4 x 2 into (10, 20)-(30, 60); where its top-left and top-right corners land.
  struct TCase {
    int Rotation;
    TPointF TopLeft, TopRight;
  };
  const TCase cases[] = {
      {0, {10, 20}, {30, 20}},     {90, {30, 20}, {30, 60}},     {-270, {30, 20}, {30, 60}},
      {180, {30, 60}, {10, 60}},   {-180, {30, 60}, {10, 60}},   {270, {10, 60}, {10, 20}},
      {-90, {10, 60}, {10, 20}},
  };
  const TRectF dest{10, 20, 30, 60};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rotation);
    const auto m = RotateAndFitMatrix(4, 2, dest, c.Rotation);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->TransformPoint({0, 0}), c.TopLeft);
    EXPECT_EQ(m->TransformPoint({4, 0}), c.TopRight);
    EXPECT_EQ(m->TransformBounds({0, 0, 4, 2}), dest);
  }
  EXPECT_FALSE(RotateAndFitMatrix(4, 2, dest, 45).has_value());
  EXPECT_FALSE(RotateAndFitMatrix(4, 2, dest, 360).has_value());
  EXPECT_FALSE(RotateAndFitMatrix(0, 2, dest, 0).has_value());
  EXPECT_FALSE(RotateAndFitMatrix(4, 2, TRectF{0, 0, 0, 5}, 0).has_value());
}

// Fills the content's left half red, and far beyond the content's top edge.
void DrawLeftHalfRed(DrawingDevice& device) {
  Path path;
  path.AddRectangle({0, -100, 2, 2});
  device.FillPath(Brush(kRed), path);
}

TEST(PageRotationTest, DrawFillsWhiteTurnsAndClipsToTheTarget) {
  Bitmap target(30, 20, PixelFormat::PArgb32);
  Graphics(target).Clear(kBlue);
  Canvas canvas(std::make_unique<RasterCanvasBackend>(target));
  canvas.SetBrush({clBlack, CanvasBrushStyle::Clear});
  // Content 4 x 2 turned 90 degrees into 10 x 20: its left half becomes the target's top half.
  DrawRotatedAndFitted(canvas, 10, 20, 90, 4, 2, DrawLeftHalfRed);
  ExpectColor(target.GetPixel(5, 5), kRed);
  ExpectColor(target.GetPixel(5, 15), kWhite);
  ExpectColor(target.GetPixel(20, 5), kBlue);  // outside the target nothing is drawn
  EXPECT_EQ(canvas.GetBrush().Style, CanvasBrushStyle::Clear);
  EXPECT_FALSE(canvas.GetClipRect().has_value());

  // Another rotation paints the white page only; an existing clip narrows the target and comes back.
  canvas.SetClipRect({0, 0, 5, 20});
  DrawRotatedAndFitted(canvas, 10, 20, 45, 4, 2, DrawLeftHalfRed);
  ExpectColor(target.GetPixel(2, 5), kWhite);
  ExpectColor(target.GetPixel(7, 5), kRed);
  ASSERT_TRUE(canvas.GetClipRect().has_value());
  EXPECT_EQ(canvas.GetClipRect()->Right, 5);
}

}  // namespace
}  // namespace kw
