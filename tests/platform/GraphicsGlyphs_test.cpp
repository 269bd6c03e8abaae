// Glyphs drawn from kept coverage against the same outlines filled as paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Graphics.h"

namespace kw {
namespace {

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);

// A ring (two circles wound the same way under even-odd) beside a bar: curves, a hole and straight edges,
// in units of a 1000-unit em with y down.
Path Outline() {
  Path path(FillMode::Alternate);
  path.AddEllipse({0, -700, 600, -100});
  path.AddEllipse({150, -550, 450, -250});
  path.AddRectangle({700, -700, 800, 0});
  return path;
}

// The largest difference of one channel between two bitmaps of one size.
int MaxDifference(const Bitmap& a, const Bitmap& b) {
  int most = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const Argb p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)));
    }
  return most;
}

int Ink(const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) n += b.GetPixel(x, y) != kWhite ? 1 : 0;
  return n;
}

struct Drawn {
  Bitmap AsGlyph{64, 64, PixelFormat::PArgb32};
  Bitmap AsPath{64, 64, PixelFormat::PArgb32};
};

// The place of a glyph in device space with its origin moved to the nearest quarter pixel across and the
// nearest whole pixel down.
Matrix Snapped(const Matrix& place, const Matrix& world) {
  const Matrix device = place * world;
  return Matrix(device.M11(), device.M12(), device.M21(), device.M22(), std::nearbyint(device.Dx() * 4) / 4,
                std::nearbyint(device.Dy()));
}

// Draws the outline placed by place as a glyph (twice, the second from what the first kept) and as a path,
// with the same settings, transform and clip; snapped: the path with its origin where glyphs drawn from
// coverage put it.
Drawn DrawBoth(const Matrix& place, const Brush& brush, const Matrix& world, SmoothingMode smoothing,
               const TRectF* clip, bool snapped) {
  Drawn out;
  const Path outline = Outline();
  for (Bitmap* b : {&out.AsGlyph, &out.AsPath}) {
    Graphics g(*b);
    g.Clear(kWhite);
    g.SetSmoothingMode(smoothing);
    g.SetPixelOffsetMode(PixelOffsetMode::Half);
    g.SetTransform(world);
    if (clip != nullptr) g.SetClip(*clip);
    if (b == &out.AsGlyph) {
      g.FillGlyph(brush, outline, place);
      g.Clear(kWhite);
      g.FillGlyph(brush, outline, place);
    } else {
      Path placed = outline;
      if (snapped) {
        placed.Transform(Snapped(place, world));
        g.SetTransform(Matrix());
      } else {
        placed.Transform(place);
      }
      g.FillPath(brush, placed);
    }
  }
  return out;
}

TEST(GraphicsGlyphTest, GlyphsDrawWhatTheirOutlinesFill) {
  const Brush black(MakeArgb(255, 0, 0, 0));
  const Brush seeThrough(MakeArgb(128, 200, 0, 0));
  Bitmap cell(2, 2, PixelFormat::PArgb32);
  cell.SetPixel(0, 0, MakeArgb(255, 0, 0, 255));
  const Brush pattern = Brush::Pattern(cell, Matrix());
  const TRectF clip{10, 10, 30, 50};
  const TRectF partClip{10.5, 10.25, 30.5, 50};  // not of whole pixels
  struct Case {
    const char* Name;
    Matrix Place;
    const Brush* Fill;
    Matrix World;
    SmoothingMode Smoothing;
    const TRectF* Clip;
    bool Snapped;
    int MaxDifference;
  };
  // Smooth coverage comes from another rasteriser than paths: curves a tenth of a pixel apart (the back
  // end's tolerance) on a grid of a 64th of a pixel, up to 30 of a colour's 255.
  const Matrix none;
  const SmoothingMode smooth = SmoothingMode::AntiAlias;
  const Case cases[] = {
      {"whole pixels", Matrix(0.02, 0, 0, 0.02, 10, 40), &black, none, smooth, nullptr, true, 30},
      {"quarters", Matrix(0.02, 0, 0, 0.02, 10.25, 40.75), &black, none, smooth, nullptr, true, 30},
      {"fractions", Matrix(0.02, 0, 0, 0.02, 10.1, 40.37), &black, none, smooth, nullptr, true, 30},
      {"scaled world", Matrix(0.015, 0, 0, 0.015, 5.3, 28.9), &black, Matrix(4.0 / 3, 0, 0, 4.0 / 3, 0, 0), smooth,
       nullptr, true, 30},
      {"mirrored", Matrix(-0.02, 0, 0, 0.02, 50, 40), &black, none, smooth, nullptr, true, 30},
      {"translucent", Matrix(0.02, 0, 0, 0.02, 10, 40), &seeThrough, none, smooth, nullptr, true, 30},
      {"clipped", Matrix(0.02, 0, 0, 0.02, 10.6, 40), &black, none, smooth, &clip, true, 30},
      // Where the clip's edge crosses a pixel, its cover and the glyph's multiply instead of meeting exactly.
      {"clipped within pixels", Matrix(0.02, 0, 0, 0.02, 10, 40), &seeThrough, none, smooth, &partClip, true, 64},
      {"aliased", Matrix(0.02, 0, 0, 0.02, 10, 40), &black, none, SmoothingMode::None, nullptr, true, 0},
      // Drawn as paths: turned, skewed, large, or not of one colour.
      {"rotated", Matrix(0.03, 0.02, -0.02, 0.03, 20.3, 40.6), &black, none, smooth, nullptr, false, 0},
      {"skewed", Matrix(0.02, 0, 0.01, 0.02, 10.3, 40.6), &black, none, smooth, nullptr, false, 0},
      {"large", Matrix(0.05, 0, 0, 0.05, 10.3, 40.6), &black, none, smooth, nullptr, false, 0},
      {"huge", Matrix(0.5, 0, 0, 0.5, -100.3, 300.6), &black, none, smooth, nullptr, false, 0},
      {"pattern", Matrix(0.02, 0, 0, 0.02, 10.3, 40.6), &pattern, none, smooth, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Drawn d = DrawBoth(c.Place, *c.Fill, c.World, c.Smoothing, c.Clip, c.Snapped);
    EXPECT_GT(Ink(d.AsPath), 30);
    EXPECT_LE(MaxDifference(d.AsGlyph, d.AsPath), c.MaxDifference);
  }
  // Against the outline at its exact place instead, a glyph drawn from coverage is off by up to an eighth of
  // a pixel across and half a pixel down, so that it differs from the exactly placed one by more than the
  // rasterisers do.
  const Drawn off = DrawBoth(Matrix(0.02, 0, 0, 0.02, 10.1, 40.37), black, none, smooth, nullptr, false);
  EXPECT_GT(MaxDifference(off.AsGlyph, off.AsPath), 30);
}

TEST(GraphicsGlyphTest, OutlinesOfOneShapeButAnotherFillRuleStayApart) {
  // Under the nonzero rule the inner circle of the ring is filled too.
  Path ring = Outline();
  Path disc = Outline();
  disc.SetFillMode(FillMode::Winding);
  Bitmap a(64, 64, PixelFormat::PArgb32), b(64, 64, PixelFormat::PArgb32);
  const Matrix place(0.02, 0, 0, 0.02, 10, 40);
  const Brush black(MakeArgb(255, 0, 0, 0));
  {
    Graphics g(a);
    g.Clear(kWhite);
    g.SetPixelOffsetMode(PixelOffsetMode::Half);
    g.FillGlyph(black, ring, place);
    g.Clear(kWhite);
    g.FillGlyph(black, disc, place);
  }
  {
    Graphics g(b);
    g.Clear(kWhite);
    g.SetPixelOffsetMode(PixelOffsetMode::Half);
    Path placed = disc;
    placed.Transform(place);
    g.FillPath(black, placed);
  }
  EXPECT_LE(MaxDifference(a, b), 30);
}

TEST(GraphicsGlyphTest, EmptyOrSingularGlyphsDrawNothing) {
  Bitmap b(32, 32, PixelFormat::PArgb32);
  Graphics g(b);
  g.Clear(kWhite);
  const Brush black(MakeArgb(255, 0, 0, 0));
  g.FillGlyph(black, Path(), Matrix(1, 0, 0, 1, 5, 5));
  g.FillGlyph(black, Outline(), Matrix(0, 0, 0, 0, 5, 5));
  g.FillGlyph(black, Outline(), Matrix(0.01, 0, 0, 0.01, 1e300, 5));
  EXPECT_EQ(Ink(b), 0);
}

TEST(GraphicsGlyphTest, GlyphsInARowOfOneColourBlendAsOneFill) {
  // Two halves of a bar meeting in the middle of pixel 10: one fill of both covers it wholly, two fills
  // blended one over the other leave a quarter of it showing through.
  Path left, right;
  left.AddRectangle({0, -800, 105, 0});
  right.AddRectangle({105, -800, 200, 0});
  const Matrix place(0.1, 0, 0, 0.01, 0, 12);  // 10 units a pixel across, 100 down
  const Argb black = MakeArgb(255, 0, 0, 0);
  const Argb blue = MakeArgb(255, 0, 0, 255);
  struct Case {
    const char* Name;
    Argb Second;
    Argb Expected;  // pixel 10 of the bar
  };
  const Case cases[] = {
      {"one colour", black, black},
      // Another colour is blended after the first: half of it over the pixel half black on white.
      {"two colours", blue, MakeArgb(255, 64, 64, 191)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap b(24, 16, PixelFormat::PArgb32);
    Graphics g(b);
    g.Clear(kWhite);
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    g.SetPixelOffsetMode(PixelOffsetMode::Half);
    g.FillGlyph(Brush(black), left, place);
    g.FillGlyph(Brush(c.Second), right, place);
    g.Flush();
    const Argb p = b.GetPixel(10, 8);
    for (int shift = 0; shift < 32; shift += 8) EXPECT_NEAR(int(p >> shift & 0xFF), int(c.Expected >> shift & 0xFF), 2);
    EXPECT_EQ(b.GetPixel(5, 8), black);
    EXPECT_EQ(b.GetPixel(15, 8), c.Second);
  }
}

}  // namespace
}  // namespace kw
