#include "Graphics.h"

#include <gtest/gtest.h>

#include "GraphicsExceptions.h"

namespace kw {
namespace {

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kBlack = MakeArgb(255, 0, 0, 0);
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);

// A white canvas of the given size with a Graphics over it.
struct Canvas {
  explicit Canvas(int w = 16, int h = 16) : B(w, h, PixelFormat::PArgb32), G(B) { G.Clear(kWhite); }
  Argb At(int x, int y) const { return B.GetPixel(x, y); }
  Bitmap B;
  Graphics G;
};

// Sets of pixels that must or must not hold a colour.
void ExpectPixels(const Canvas& c, std::initializer_list<TPoint> on, std::initializer_list<TPoint> off, Argb color) {
  for (TPoint p : on) EXPECT_EQ(c.At(p.X, p.Y), color) << "on " << p.X << "," << p.Y;
  for (TPoint p : off) EXPECT_NE(c.At(p.X, p.Y), color) << "off " << p.X << "," << p.Y;
}

TEST(GraphicsTest, NeedsPremultipliedTarget) {
  Bitmap b(2, 2, PixelFormat::Rgb24);
  EXPECT_THROW(Graphics{b}, EPixelFormatError);
}

TEST(GraphicsTest, FillRectangleAliasedCoversHalfOpenPixels) {
  Canvas c;
  c.G.FillRectangle(Brush(kRed), {2, 2, 6, 6});
  ExpectPixels(c, {{2, 2}, {5, 5}}, {{1, 2}, {6, 5}, {5, 6}}, kRed);
}

TEST(GraphicsTest, PixelOffsetModeMovesPixelCentres) {
  // With antialiasing, a unit square on integers is crisp only when pixel centres sit at .5.
  for (const PixelOffsetMode mode : {PixelOffsetMode::Half, PixelOffsetMode::None}) {
    Canvas c;
    c.G.SetSmoothingMode(SmoothingMode::AntiAlias);
    c.G.SetPixelOffsetMode(mode);
    c.G.FillRectangle(Brush(kBlack), {4, 4, 5, 5});
    if (mode == PixelOffsetMode::Half) {
      EXPECT_EQ(c.At(4, 4), kBlack);
      EXPECT_EQ(c.At(3, 4), kWhite);
    } else {
      // Centres on integers put the square across four pixels, each a quarter covered.
      EXPECT_NE(c.At(4, 4), kBlack);
      EXPECT_NE(c.At(5, 5), kWhite);
      EXPECT_EQ(c.At(3, 3), kWhite);
    }
  }
}

TEST(GraphicsTest, TransformsComposeInOrder) {
  Canvas c;
  c.G.TranslateTransform(8, 0);
  c.G.ScaleTransform(2, 2);  // prepend: scale first, then translate
  c.G.FillRectangle(Brush(kRed), {0, 0, 1, 1});
  ExpectPixels(c, {{8, 0}, {9, 1}}, {{7, 0}, {10, 0}, {8, 2}}, kRed);
  EXPECT_EQ(c.G.GetTransform(), Matrix(2, 0, 0, 2, 8, 0));

  c.G.ResetTransform();
  c.G.RotateTransform(90);
  c.G.TranslateTransform(0, -4, MatrixOrder::Prepend);
  c.G.TranslateTransform(0, 10, MatrixOrder::Append);
  EXPECT_EQ(c.G.GetTransform(), Matrix(0, 1, -1, 0, 4, 10));
  c.G.MultiplyTransform(Matrix(1, 0, 0, 1, 1, 0), MatrixOrder::Append);
  EXPECT_EQ(c.G.GetTransform(), Matrix(0, 1, -1, 0, 5, 10));
}

TEST(GraphicsTest, SaveRestoreTokens) {
  Canvas c;
  const GraphicsState outer = c.G.Save();
  c.G.TranslateTransform(3, 3);
  c.G.SetSmoothingMode(SmoothingMode::AntiAlias);
  const GraphicsState inner = c.G.Save();
  c.G.SetClip(TRectF{0, 0, 1, 1});
  c.G.ScaleTransform(2, 2);

  c.G.Restore(12345);  // unknown: nothing changes
  EXPECT_EQ(c.G.GetTransform(), Matrix(2, 0, 0, 2, 3, 3));

  c.G.Restore(outer);  // drops inner too
  EXPECT_TRUE(c.G.GetTransform().IsIdentity());
  EXPECT_EQ(c.G.GetSmoothingMode(), SmoothingMode::Default);
  c.G.TranslateTransform(1, 0);
  c.G.Restore(inner);  // already dropped: nothing changes
  EXPECT_EQ(c.G.GetTransform(), Matrix(1, 0, 0, 1, 1, 0));
  c.G.ResetTransform();
  c.G.FillRectangle(Brush(kRed), {0, 0, 16, 16});  // the clip went with the restore
  EXPECT_EQ(c.At(10, 10), kRed);
}

TEST(GraphicsTest, ClipReplaceIntersectAndReset) {
  Canvas c;
  c.G.SetClip(TRectF{0, 0, 8, 8});
  c.G.SetClip(TRectF{4, 4, 12, 12}, CombineMode::Intersect);
  c.G.FillRectangle(Brush(kRed), {0, 0, 16, 16});
  ExpectPixels(c, {{4, 4}, {7, 7}}, {{3, 4}, {8, 8}, {10, 10}}, kRed);

  c.G.SetClip(TRectF{10, 10, 12, 12}, CombineMode::Replace);
  c.G.Clear(kBlue);  // clear honours the clip
  ExpectPixels(c, {{10, 10}, {11, 11}}, {{9, 10}, {12, 12}, {5, 5}}, kBlue);

  c.G.ResetClip();
  c.G.FillRectangle(Brush(kBlack), {0, 0, 16, 16});
  EXPECT_EQ(c.At(15, 0), kBlack);
}

TEST(GraphicsTest, ClipByPathFollowsTransformAndStays) {
  Canvas c;
  Path tri;
  tri.AddLines(std::initializer_list<TPointF>{{0, 0}, {8, 0}, {0, 8}});
  c.G.TranslateTransform(8, 8);
  c.G.SetClip(tri);
  c.G.ResetTransform();  // the clip stays where it was set
  c.G.FillRectangle(Brush(kRed), {0, 0, 16, 16});
  ExpectPixels(c, {{8, 8}, {12, 9}}, {{7, 8}, {15, 15}, {2, 2}}, kRed);
}

TEST(GraphicsTest, FillModes) {
  // Two nested rectangles drawn the same way round: the hole is empty only with the even-odd rule.
  for (const FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
    Canvas c;
    Path p(mode);
    p.AddRectangle({0, 0, 12, 12});
    p.AddRectangle({4, 4, 8, 8});
    c.G.FillPath(Brush(kRed), p);
    EXPECT_EQ(c.At(1, 1), kRed);
    EXPECT_EQ(c.At(6, 6) == kRed, mode == FillMode::Winding);
  }
}

TEST(GraphicsTest, PenWidthAndHairline) {
  Canvas c(32, 32);
  c.G.ScaleTransform(4, 4);
  Path h;
  h.AddLine({0, 2}, {8, 2});
  c.G.DrawPath(Pen(kBlack, 0), h);  // one device pixel whatever the scale
  Path w;
  w.AddLine({0, 5}, {8, 5});
  c.G.DrawPath(Pen(kRed, 1), w);  // one world unit: four pixels
  int hairRows = 0, wideRows = 0;
  for (int y = 0; y < 32; ++y) {
    hairRows += c.At(16, y) == kBlack;
    wideRows += c.At(16, y) == kRed;
  }
  EXPECT_EQ(hairRows, 1);
  EXPECT_EQ(wideRows, 4);
}

TEST(GraphicsTest, DashPatternInUnitsOfWidth) {
  Canvas c(32, 8);
  c.G.SetPixelOffsetMode(PixelOffsetMode::Half);
  Pen pen(kBlack, 2);
  const double dash[] = {2, 1};  // 4 px on, 2 px off
  pen.SetDashPattern(dash);
  pen.SetDashOffset(1);  // starts 2 px into the first dash
  Path p;
  p.AddLine({0, 4}, {32, 4});
  c.G.DrawPath(pen, p);
  std::string row;
  for (int x = 0; x < 12; ++x) row += c.At(x, 4) == kBlack ? '#' : '.';
  EXPECT_EQ(row, "##..####..##");
}

TEST(GraphicsTest, DegenerateDashEntriesDoNotStall) {
  Pen pen;
  const double zeros[] = {0, 2};
  pen.SetDashPattern(zeros);
  EXPECT_EQ(pen.GetDashPattern()[0], 0.1);
  const double none[] = {-1, 0};
  pen.SetDashPattern(none);
  EXPECT_EQ(pen.GetDashPattern().size(), 2u);
  const double nan[] = {std::numeric_limits<double>::quiet_NaN()};
  pen.SetDashPattern(nan);
  EXPECT_EQ(pen.GetDashPattern()[0], 0.1);
}

TEST(GraphicsTest, CapsOnZeroLengthAndOpenLines) {
  struct TCase { LineCap cap; bool dot; bool extends; };
  const TCase cases[] = {{LineCap::Flat, false, false}, {LineCap::Round, true, false}, {LineCap::Square, true, true}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(int(t.cap));
    Canvas c(32, 16);
    c.G.SetPixelOffsetMode(PixelOffsetMode::Half);
    Pen pen(kBlack, 6);
    pen.SetLineCap(t.cap, t.cap);
    Path dot;
    dot.AddLine({5, 5}, {5, 5});
    c.G.DrawPath(pen, dot);
    EXPECT_EQ(c.At(5, 5) == kBlack, t.dot);
    Path line;
    line.AddLine({16, 8}, {24, 8});
    c.G.DrawPath(pen, line);
    EXPECT_EQ(c.At(20, 8), kBlack);
    EXPECT_EQ(c.At(26, 10) == kBlack, t.extends);  // only a square cap fills the corner past the end
  }
}

TEST(GraphicsTest, JoinsAndMiterLimit) {
  struct TCase { LineJoin join; double limit; bool tip; };
  const TCase cases[] = {{LineJoin::Miter, 10, true}, {LineJoin::Miter, 1, false}, {LineJoin::Bevel, 10, false},
                         {LineJoin::Round, 10, false}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(int(t.join));
    Canvas c(32, 32);
    c.G.SetPixelOffsetMode(PixelOffsetMode::Half);
    Pen pen(kBlack, 8);
    pen.SetLineJoin(t.join);
    pen.SetMiterLimit(t.limit);
    Path p;
    p.AddLines(std::initializer_list<TPointF>{{4, 16}, {16, 16}, {16, 28}});
    c.G.DrawPath(pen, p);
    EXPECT_EQ(c.At(16, 16), kBlack);
    EXPECT_EQ(c.At(19, 13) == kBlack, t.tip);  // the outer corner of the miter square
  }
}

TEST(GraphicsTest, HatchBrushIsDeviceAligned) {
  Canvas c;
  c.G.ScaleTransform(3, 3);  // must not scale the hatch
  c.G.FillRectangle(Brush::Hatch(HatchStyle::Cross, kBlack, kRed), {0, 0, 16, 16});
  ExpectPixels(c, {{7, 0}, {0, 7}, {15, 3}, {3, 15}}, {}, kBlack);
  ExpectPixels(c, {{0, 0}, {6, 6}, {8, 8}}, {}, kRed);
  Canvas d;
  d.G.FillRectangle(Brush::Hatch(HatchStyle::ForwardDiagonal, kBlack, 0), {0, 0, 16, 16});
  EXPECT_EQ(d.At(3, 3), kBlack);
  EXPECT_EQ(d.At(4, 3), kWhite);  // a transparent background leaves what is there
}

TEST(GraphicsTest, PatternBrushTilesInWorldSpace) {
  Bitmap tile(2, 1, PixelFormat::Rgb24);
  tile.SetPixel(0, 0, kRed);
  tile.SetPixel(1, 0, kBlue);
  Canvas c;
  c.G.SetInterpolationMode(InterpolationMode::NearestNeighbor);
  c.G.SetPixelOffsetMode(PixelOffsetMode::Half);  // samples fall inside texels, not on their edges
  c.G.FillRectangle(Brush::Pattern(tile, Matrix(2, 0, 0, 2, 0, 0)), {0, 0, 16, 16});
  ExpectPixels(c, {{0, 0}, {1, 5}, {4, 0}, {5, 9}}, {}, kRed);
  ExpectPixels(c, {{2, 0}, {3, 3}, {6, 0}}, {}, kBlue);
  EXPECT_THROW((void)Brush::Pattern(Bitmap()), EImageError);
}

TEST(GraphicsTest, DrawImageIntoRectangleAndParallelogram) {
  Bitmap img(2, 2, PixelFormat::Argb32);
  img.SetPixel(0, 0, kRed);
  img.SetPixel(1, 0, kBlue);
  img.SetPixel(0, 1, kBlack);
  img.SetPixel(1, 1, MakeArgb(0, 0, 0, 0));
  Canvas c;
  c.G.SetInterpolationMode(InterpolationMode::NearestNeighbor);
  c.G.SetPixelOffsetMode(PixelOffsetMode::Half);
  c.G.DrawImage(img, TRectF{0, 0, 8, 8}, TRectF{0, 0, 2, 2});
  ExpectPixels(c, {{0, 0}, {3, 3}}, {}, kRed);
  ExpectPixels(c, {{4, 0}, {7, 3}}, {}, kBlue);
  ExpectPixels(c, {{5, 5}, {8, 0}}, {}, kWhite);  // transparent corner and outside

  // Only the blue pixel, turned a quarter: upper-left corner to (16,8), upper-right to (16,16).
  const TPointF corners[3] = {{16, 8}, {16, 16}, {8, 8}};
  c.G.DrawImage(img, corners, TRectF{1, 0, 2, 1});
  ExpectPixels(c, {{8, 8}, {15, 15}}, {{7, 8}}, kBlue);
}

TEST(GraphicsTest, DrawImageInterpolation) {
  Bitmap img(2, 1, PixelFormat::Rgb24);
  img.SetPixel(0, 0, kBlack);
  img.SetPixel(1, 0, kWhite);
  for (const InterpolationMode mode : {InterpolationMode::NearestNeighbor, InterpolationMode::Bilinear,
                                       InterpolationMode::HighQualityBicubic}) {
    SCOPED_TRACE(int(mode));
    Canvas c;
    c.G.SetPixelOffsetMode(PixelOffsetMode::Half);
    c.G.SetInterpolationMode(mode);
    c.G.DrawImage(img, TRectF{0, 0, 16, 1}, TRectF{0, 0, 2, 1});
    const int middle = RedOf(c.At(7, 0));
    if (mode == InterpolationMode::NearestNeighbor)
      EXPECT_EQ(middle, 0);
    else
      EXPECT_TRUE(middle > 40 && middle < 215) << middle;
    EXPECT_EQ(c.At(0, 0), kBlack);  // edges are padded, not faded into the background
    EXPECT_EQ(c.At(15, 0), kWhite);
  }
}

// The back end takes no image wider or higher than 32767 pixels: such images are drawn scaled to what they
// cover, and the drawing goes on.
TEST(GraphicsTest, DrawImageBeyondTheBackEndsSide) {
  struct Case {
    int Width, Height;
    TRectF Src;
  } const cases[] = {
      {40000, 2, {0, 0, 40000, 2}},
      {2, 40000, {0, 0, 2, 40000}},
      {40000, 2, {20000, 0, 40000, 2}},  // the right half only: all blue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Width);
    // Red in the first half of the longer side, blue in the second.
    Bitmap img(c.Width, c.Height, PixelFormat::Rgb24);
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) img.SetPixel(x, y, (c.Width > c.Height ? x : y) * 2 < std::max(c.Width, c.Height) ? kRed : kBlue);
    Canvas canvas;
    canvas.G.SetPixelOffsetMode(PixelOffsetMode::Half);
    canvas.G.DrawImage(img, TRectF{0, 0, 16, 16}, c.Src);
    const bool half = c.Src.Left > 0;
    EXPECT_EQ(canvas.At(2, 2), half ? kBlue : kRed);
    EXPECT_EQ(canvas.At(13, 13), kBlue);
    canvas.G.FillRectangle(Brush(kBlack), TRectF{0, 0, 4, 4});
    EXPECT_EQ(canvas.At(1, 1), kBlack);
  }
  // A pattern brush of such an image fills with its mean colour.
  Bitmap wide(40000, 1, PixelFormat::PArgb32);
  for (int x = 0; x < 40000; ++x) wide.SetPixel(x, 0, kBlue);
  Canvas canvas;
  canvas.G.FillRectangle(Brush::Pattern(wide), TRectF{0, 0, 16, 16});
  EXPECT_EQ(canvas.At(8, 8), kBlue);
}

TEST(GraphicsTest, DrawImageAlphaScale) {
  Bitmap img(1, 1, PixelFormat::Rgb24);
  img.SetPixel(0, 0, kBlack);
  Canvas c;
  c.G.DrawImage(img, TRectF{0, 0, 16, 16}, TRectF{0, 0, 1, 1}, 0.5);
  const Argb p = c.At(8, 8);
  EXPECT_NEAR(RedOf(p), 128, 2);
  EXPECT_EQ(AlphaOf(p), 255);
}

TEST(GraphicsTest, SingularTransformOrNonFiniteDrawsNothing) {
  Canvas c;
  c.G.SetTransform(Matrix(0, 0, 0, 0, 1, 1));
  c.G.FillRectangle(Brush(kRed), {0, 0, 16, 16});
  c.G.SetClip(TRectF{0, 0, 16, 16});
  c.G.ResetTransform();
  c.G.FillRectangle(Brush(kRed), {0, 0, 16, 16});  // the singular clip left nothing visible
  EXPECT_EQ(c.At(8, 8), kWhite);
  c.G.ResetClip();
  Path bad;
  bad.AddLine({0, 0}, {std::numeric_limits<double>::infinity(), 4});
  c.G.FillPath(Brush(kRed), bad);
  c.G.DrawPath(Pen(kRed, 1), bad);
  EXPECT_EQ(c.At(1, 0), kWhite);
}

TEST(GraphicsTest, ExtremeButFiniteGeometryKeepsDrawing) {
  // Each of these used to leave the back end in a permanent error state.
  Bitmap checker(2, 2, PixelFormat::PArgb32);
  for (int i = 0; i < 4; ++i) checker.SetPixel(i % 2, i / 2, i % 3 ? kRed : kBlue);
  Canvas c;
  // Pattern cells far below a pixel look like their mean colour.
  c.G.FillRectangle(Brush::Pattern(checker, Matrix(1e-6, 0, 0, 1e-6, 0, 0)), {0, 0, 8, 8});
  EXPECT_EQ(c.At(4, 4), MakeArgb(255, 128, 0, 128));
  // An image squeezed into a sliver covers nothing.
  const TPointF sliver[3] = {{8, 0}, {10, 1e9}, {8, 2}};
  c.G.DrawImage(checker, sliver, {0, 0, 2, 2});
  // A dashed pen too wide for its dashes to be measured strokes solid; a negative width is a hairline.
  Pen wide(kBlue, 1e306);
  const double dashes[] = {1e10, 1};
  wide.SetDashPattern(dashes);
  c.G.DrawPath(wide, [] {
    Path p;
    p.AddLine({100, 100}, {200, 100});
    return p;
  }());
  Path line;
  line.AddLine({9, 12}, {15, 12});
  c.G.DrawPath(Pen(kRed, -5), line);
  c.G.FillRectangle(Brush(kRed), {0, 14, 16, 16});
  // Dashes too many to lay out one by one: the stroke comes out solid instead of stalling.
  Pen dotted(kBlue, 1);
  const double fine[] = {0.1, 0.1};
  dotted.SetDashPattern(fine);
  Path endless;
  endless.AddLine({-1e9, 2.5}, {1e9, 2.5});
  c.G.DrawPath(dotted, endless);
  EXPECT_EQ(c.At(3, 2), kBlue);
  // A transform all but singular draws nothing, as a singular one does.
  c.G.SetTransform(Matrix(0.5, 0.25, -1e-305, 1.5e-304, 0, 0));
  c.G.DrawPath(Pen(kBlue, 2), endless);
  c.G.ResetTransform();
  EXPECT_EQ(c.At(12, 12), kRed);
  EXPECT_EQ(c.At(12, 11), kWhite);
  EXPECT_EQ(c.At(4, 15), kRed);
}

}  // namespace
}  // namespace kw
