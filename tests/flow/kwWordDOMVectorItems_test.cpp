#include <gtest/gtest.h>

#include <memory>

#include "Bitmap.h"
#include "Canvas.h"
#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "Exceptions.h"
#include "FlowTestItems.h"
#include "Metafile.h"
#include "RasterCanvas.h"
#include "kwWordDOMGraphics.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

TEST(FlowModelVectorItems, RectanglesOverlapOnAnyCommonPoint) {
  const TRect first{0, 0, 10, 10};
  struct TCase {
    TRect other;
    bool overlap;
  };
  const TCase cases[] = {
      {{5, 5, 20, 20}, true},     // top-left corner inside
      {{-5, -5, 5, 5}, true},     // bottom-right corner inside
      {{-5, -5, 20, 20}, true},   // encloses the first: no corner inside
      {{-5, 3, 20, 6}, true},     // crosses the first: no corner inside
      {{3, 3, 4, 4}, true},       // inside
      {{10, 0, 20, 10}, true},    // shares the right edge
      {{10, 10, 12, 12}, true},   // shares a corner only
      {{11, 0, 20, 10}, false},   // right of it
      {{0, 11, 10, 20}, false},   // below it
      {{-9, -9, -1, -1}, false},  // above and left
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.other.Left << "," << c.other.Top << "," << c.other.Right << ","
                                    << c.other.Bottom);
    EXPECT_EQ(RectanglesOverlap(first, c.other), c.overlap);
    EXPECT_EQ(RectanglesOverlap(c.other, first), c.overlap);
  }
}

TEST(FlowModelVectorItems, PathIntersectsByTheBoundingBoxOfItsRectangles) {
  TkwPath empty;
  EXPECT_FALSE(PathIntersectsRect(empty, {-100, -100, 100, 100}));

  TkwPath path;
  path.AddRectangle({0, 0, 10, 10});
  path.AddRectangle({20, 20, 30, 30});
  ASSERT_EQ(path.GetPathItems().GetCount(), 2);
  EXPECT_NE(dynamic_cast<TkwGraphicRect*>(path.GetPathItems()[1]), nullptr);
  EXPECT_EQ(path.GetPathItems()[1]->GetBoundingRect(), (TRect{20, 20, 30, 30}));
  EXPECT_TRUE(PathIntersectsRect(path, {15, 15, 16, 16}));  // between the rectangles, inside the box
  EXPECT_TRUE(PathIntersectsRect(path, {30, 30, 40, 40}));  // on the box's corner
  EXPECT_FALSE(PathIntersectsRect(path, {31, 0, 40, 40}));
}

TEST(FlowModelVectorItems, GraphicRectanglesArePlacedFilledAndTakeTheirPenAndBrush) {
  const TkwGraphicRect fromRect(TRect{2, 3, 12, 23});
  const TkwGraphicRect fromValues(2, 3, 10, 20);
  auto pen = std::make_unique<TkwPen>();
  pen->Color = MakeRGBColor(1, 2, 3);
  auto brush = std::make_unique<TkwBrush>();
  brush->Color = MakeRGBColor(4, 5, 6);
  const TkwGraphicRect withAttributes(2, 3, 10, 20, std::move(pen), std::move(brush));
  const TkwClipRect clip(2, 3, 10, 20, TkwCombineMode::cmIntersect);
  const TkwGraphicRect* const rects[] = {&fromRect, &fromValues, &withAttributes, &clip};
  for (const TkwGraphicRect* rect : rects) {
    EXPECT_EQ(rect->GetBoundingRect(), (TRect{2, 3, 12, 23}));
    EXPECT_TRUE(rect->GetIsFill());
    EXPECT_FALSE(rect->GetIsStroke());
  }
  EXPECT_EQ(withAttributes.GetPen().Color, MakeRGBColor(1, 2, 3));
  EXPECT_EQ(withAttributes.GetBrush().Color, MakeRGBColor(4, 5, 6));
  EXPECT_EQ(clip.GetCombineMode(), TkwCombineMode::cmIntersect);
}

// Each copy is an object of its own class with the source's state; changing or freeing the copy leaves the
// source alone.
TEST(FlowModelVectorItems, CopiesAreNewObjects) {
  TkwGraphicRect rect(1, 2, 3, 4);
  rect.GetBrush().Color = MakeRGBColor(9, 9, 9);
  rect.SetIsStroke(true);
  auto rectCopy = rect.Clone();
  ASSERT_NE(rectCopy.get(), &rect);
  auto& typedRect = dynamic_cast<TkwGraphicRect&>(*rectCopy);
  EXPECT_EQ(typedRect.GetBoundingRect(), rect.GetBoundingRect());
  EXPECT_EQ(typedRect.GetBrush().Color, MakeRGBColor(9, 9, 9));
  EXPECT_TRUE(typedRect.GetIsStroke());
  typedRect.GetBrush().Color = MakeRGBColor(0, 0, 0);
  EXPECT_EQ(rect.GetBrush().Color, MakeRGBColor(9, 9, 9));

  const TkwClipRect clip(5, 6, 7, 8, TkwCombineMode::cmXor);
  auto clipCopy = clip.Clone();
  ASSERT_NE(clipCopy.get(), &clip);
  EXPECT_EQ(dynamic_cast<TkwClipRect&>(*clipCopy).GetCombineMode(), TkwCombineMode::cmXor);
  EXPECT_EQ(clipCopy->GetBoundingRect(), (TRect{5, 6, 12, 14}));

  const TkwResetClip reset;
  auto resetCopy = reset.Clone();
  ASSERT_NE(resetCopy.get(), &reset);
  EXPECT_NE(dynamic_cast<TkwResetClip*>(resetCopy.get()), nullptr);

  auto path = std::make_unique<TkwPath>();
  path->SetFillMode(TkwFillMode::fmWinding);
  path->AddRectangle({0, 0, 10, 10});
  auto pathCopy = path->Clone();
  path.reset();
  auto& typedPath = dynamic_cast<TkwPath&>(*pathCopy);
  EXPECT_EQ(typedPath.GetFillMode(), TkwFillMode::fmWinding);
  ASSERT_EQ(typedPath.GetPathItems().GetCount(), 1);
  EXPECT_EQ(typedPath.GetPathItems()[0]->GetBoundingRect(), (TRect{0, 0, 10, 10}));

  EXPECT_THROW(rect.Assign(rect, *resetCopy), EInvalidCast);
}

TEST(FlowModelVectorItems, GraphicRectangleDrawsInItsBrushAndClipMarkersDrawNothing) {
  Bitmap bitmap(40, 30, PixelFormat::PArgb32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) bitmap.SetPixel(x, y, flowtest::kWhitePixel);
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(bitmap));
    TkwVCLCanvas canvas(&surface);
    TkwGraphicRect rect(10, 5, 20, 10);
    rect.GetBrush().Color = MakeRGBColor(200, 40, 0);
    rect.Draw(canvas);
    EXPECT_EQ(canvas.GetPen(), nullptr);
    EXPECT_EQ(canvas.GetBrush(), nullptr);
    TkwClipRect(0, 0, 40, 30, TkwCombineMode::cmIntersect).Draw(canvas);
    TkwResetClip().Draw(canvas);
  }
  EXPECT_EQ(bitmap.GetPixel(20, 10), MakeArgb(255, 200, 40, 0));
  EXPECT_EQ(bitmap.GetPixel(29, 14), MakeArgb(255, 200, 40, 0));
  EXPECT_EQ(bitmap.GetPixel(30, 10), flowtest::kWhitePixel);
  EXPECT_EQ(bitmap.GetPixel(5, 5), flowtest::kWhitePixel);
  EXPECT_EQ(flowtest::InkedPixels(bitmap), 200);
}

// Drawing between a clip marker and its reset is cut to the marker's rectangle; clips nest, and each reset
// brings back the clip before its marker. Directly and through a recorded page alike.
TEST(FlowModelVectorItems, ClipMarkersCutWhatIsDrawnBetweenThem) {
  auto paint = [](Canvas& surface) {
    TkwVCLCanvas canvas(&surface);
    auto fill = [&](const TRect& r) {
      TkwGraphicRect rect(r);
      rect.GetBrush().Color = MakeRGBColor(200, 40, 0);
      rect.Draw(canvas);
    };
    TkwClipRect outer(5, 5, 20, 10, TkwCombineMode::cmIntersect);
    TkwClipRect inner(0, 0, 10, 30, TkwCombineMode::cmIntersect);
    TkwResetClip reset;
    outer.Draw(canvas);
    inner.Draw(canvas);
    fill({0, 0, 40, 30});  // inside both: (5, 5)-(10, 15)
    reset.Draw(canvas);
    fill({0, 20, 40, 30});  // inside the outer one only: nothing
    fill({20, 0, 40, 30});  // (20, 5)-(25, 15)
    reset.Draw(canvas);
    fill({35, 25, 40, 30});  // no clip left
    reset.Draw(canvas);      // one reset too many changes nothing
  };
  auto white = []() {
    Bitmap bitmap(40, 30, PixelFormat::PArgb32);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) bitmap.SetPixel(x, y, flowtest::kWhitePixel);
    return bitmap;
  };
  Bitmap direct = white();
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(direct));
    paint(surface);
  }
  Metafile metafile;
  metafile.SetWidth(40);
  metafile.SetHeight(30);
  {
    const std::unique_ptr<Canvas> recorder = CreateMetafileCanvas(metafile);
    paint(*recorder);
  }
  Bitmap played = white();
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(played));
    PlayMetafile(metafile, surface, TRect{0, 0, 40, 30});
  }
  for (const Bitmap* bitmap : {&direct, &played}) {
    SCOPED_TRACE(bitmap == &direct ? "direct" : "played");
    const Argb red = MakeArgb(255, 200, 40, 0);
    EXPECT_EQ(bitmap->GetPixel(7, 10), red);
    EXPECT_EQ(bitmap->GetPixel(12, 10), flowtest::kWhitePixel);
    EXPECT_EQ(bitmap->GetPixel(7, 2), flowtest::kWhitePixel);
    EXPECT_EQ(bitmap->GetPixel(22, 10), red);
    EXPECT_EQ(bitmap->GetPixel(22, 22), flowtest::kWhitePixel);
    EXPECT_EQ(bitmap->GetPixel(37, 27), red);
    EXPECT_EQ(flowtest::InkedPixels(*bitmap), 5 * 10 + 5 * 10 + 5 * 5);
  }
}

// Drawing between a rotation marker and its reset turns clockwise about the centre of the marker's rectangle;
// turns nest, and each reset brings back the turn before its marker. A recorded page keeps the turn; an
// ellipse fills the inside of its rectangle, not its corners.
TEST(FlowModelVectorItems, RotationMarkersTurnWhatIsDrawnBetweenThem) {
  const Argb red = MakeArgb(255, 200, 40, 0);
  Metafile metafile;
  metafile.SetWidth(40);
  metafile.SetHeight(40);
  {
    const std::unique_ptr<Canvas> recorder = CreateMetafileCanvas(metafile);
    TkwVCLCanvas canvas(recorder.get());
    auto fill = [&](const TRect& r) {
      TkwGraphicRect rect(r);
      rect.GetBrush().Color = MakeRGBColor(200, 40, 0);
      rect.Draw(canvas);
    };
    TkwRotation quarter(TRect{0, 0, 40, 40}, 90);
    TkwRotation half(TRect{0, 0, 40, 40}, 90);
    TkwResetRotation reset;
    quarter.Draw(canvas);
    fill({0, 0, 10, 10});  // the top-left corner turns to the top-right one
    half.Draw(canvas);
    fill({0, 0, 10, 10});  // turned twice: the bottom-right corner
    reset.Draw(canvas);
    reset.Draw(canvas);
    fill({0, 30, 10, 40});  // unturned
    reset.Draw(canvas);     // one reset too many changes nothing
    TkwGraphicEllipse ellipse(TRect{12, 12, 28, 28});
    ellipse.GetBrush().Color = MakeRGBColor(200, 40, 0);
    ellipse.Draw(canvas);
  }
  Bitmap played(40, 40, PixelFormat::PArgb32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) played.SetPixel(x, y, flowtest::kWhitePixel);
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(played));
    PlayMetafile(metafile, surface, TRect{0, 0, 40, 40});
  }
  EXPECT_EQ(played.GetPixel(35, 5), red);
  EXPECT_EQ(played.GetPixel(35, 35), red);
  EXPECT_EQ(played.GetPixel(5, 35), red);
  EXPECT_EQ(played.GetPixel(5, 5), flowtest::kWhitePixel);
  EXPECT_EQ(played.GetPixel(20, 20), red);
  EXPECT_EQ(played.GetPixel(13, 13), flowtest::kWhitePixel);
}

// A freeform stretches its figures over its rectangle: fractions of the box become page points, an odd
// number of edges around a point fills it, and a figure list switched off draws nothing. Copies keep the
// figures.
TEST(FlowModelVectorItems, GraphicPathsFillTheirFiguresInTheirRectangle) {
  using K = TkwPathPointKind;
  // A square ring: the outer square with the inner one cut out, and a list that is neither filled nor outlined.
  TkwShapePath ring;
  ring.Points = {{K::ppMoveTo, 0, 0},       {K::ppLineTo, 1, 0},       {K::ppLineTo, 1, 1},
                 {K::ppLineTo, 0, 1},       {K::ppClose, 0, 0},        {K::ppMoveTo, 0.25, 0.25},
                 {K::ppLineTo, 0.75, 0.25}, {K::ppLineTo, 0.75, 0.75}, {K::ppLineTo, 0.25, 0.75},
                 {K::ppClose, 0, 0}};
  TkwShapePath hidden;
  hidden.Points = {{K::ppMoveTo, 0, 0}, {K::ppLineTo, 1, 0}, {K::ppLineTo, 1, 1}};
  hidden.Filled = false;
  hidden.Stroked = false;
  TkwGraphicPath path(10, 4, 20, 20, {ring, hidden});
  path.GetBrush().Color = MakeRGBColor(0, 90, 70);
  EXPECT_TRUE(path.GetIsFill());
  EXPECT_FALSE(path.GetIsStroke());
  const std::unique_ptr<TkwDocItem> copy = path.Clone();
  ASSERT_NE(dynamic_cast<TkwGraphicPath*>(copy.get()), nullptr);
  EXPECT_EQ(static_cast<TkwGraphicPath&>(*copy).GetPaths(), path.GetPaths());

  Bitmap bitmap(40, 30, PixelFormat::PArgb32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) bitmap.SetPixel(x, y, flowtest::kWhitePixel);
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(bitmap));
    TkwVCLCanvas canvas(&surface);
    copy->ShiftByOffset(2, 2);
    copy->Draw(canvas);
    EXPECT_EQ(canvas.GetBrush(), nullptr);
  }
  const Argb green = MakeArgb(255, 0, 90, 70);
  EXPECT_EQ(bitmap.GetPixel(14, 8), green);
  EXPECT_EQ(bitmap.GetPixel(30, 24), green);
  EXPECT_EQ(bitmap.GetPixel(22, 16), flowtest::kWhitePixel);  // the hole
  EXPECT_EQ(bitmap.GetPixel(11, 7), flowtest::kWhitePixel);   // before the shift
  EXPECT_EQ(bitmap.GetPixel(33, 16), flowtest::kWhitePixel);
  EXPECT_EQ(flowtest::InkedPixels(bitmap), 20 * 20 - 10 * 10);
}

}  // namespace
}  // namespace kw
