// Glyphs drawn from kept coverage against the same outlines filled as paths.
#include <gtest/gtest.h>

#include <algorithm>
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

// Draws the outline placed by place as a glyph (twice, the second from what the first kept) and as a path,
// with the same settings, transform and clip.
Drawn DrawBoth(const Matrix& place, const Brush& brush, const Matrix& world = Matrix(),
               SmoothingMode smoothing = SmoothingMode::AntiAlias, const TRectF* clip = nullptr) {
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
      placed.Transform(place);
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
  struct Case {
    const char* Name;
    Matrix Place;
    const Brush* Fill;
    Matrix World;
    SmoothingMode Smoothing;
    const TRectF* Clip;
    int MaxDifference;
  };
  // Whole and quarter pixels draw the same pixels as the path; other places are at most an eighth of a
  // pixel off each way, which changes a pixel's cover by at most a quarter (and rounding).
  const Case cases[] = {
      {"whole pixels", Matrix(0.04, 0, 0, 0.04, 10, 40), &black, Matrix(), SmoothingMode::AntiAlias, nullptr, 1},
      {"quarters", Matrix(0.04, 0, 0, 0.04, 10.25, 40.75), &black, Matrix(), SmoothingMode::AntiAlias, nullptr, 1},
      {"fractions", Matrix(0.04, 0, 0, 0.04, 10.1, 40.37), &black, Matrix(), SmoothingMode::AntiAlias, nullptr, 66},
      {"scaled world", Matrix(0.03, 0, 0, 0.03, 5.3, 28.9), &black, Matrix(4.0 / 3, 0, 0, 4.0 / 3, 0, 0),
       SmoothingMode::AntiAlias, nullptr, 66},
      {"mirrored", Matrix(-0.04, 0, 0, 0.04, 50, 40), &black, Matrix(), SmoothingMode::AntiAlias, nullptr, 1},
      {"translucent", Matrix(0.04, 0, 0, 0.04, 10, 40), &seeThrough, Matrix(), SmoothingMode::AntiAlias, nullptr, 1},
      {"clipped", Matrix(0.04, 0, 0, 0.04, 10, 40), &black, Matrix(), SmoothingMode::AntiAlias, &clip, 1},
      {"aliased", Matrix(0.04, 0, 0, 0.04, 10, 40), &black, Matrix(), SmoothingMode::None, nullptr, 0},
      // Drawn as paths: turned, skewed, too large, or not of one colour.
      {"rotated", Matrix(0.03, 0.02, -0.02, 0.03, 20.3, 40.6), &black, Matrix(), SmoothingMode::AntiAlias, nullptr, 0},
      {"skewed", Matrix(0.04, 0, 0.01, 0.04, 10.3, 40.6), &black, Matrix(), SmoothingMode::AntiAlias, nullptr, 0},
      {"huge", Matrix(0.5, 0, 0, 0.5, -100.3, 300.6), &black, Matrix(), SmoothingMode::AntiAlias, nullptr, 0},
      {"pattern", Matrix(0.04, 0, 0, 0.04, 10.3, 40.6), &pattern, Matrix(), SmoothingMode::AntiAlias, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Drawn d = DrawBoth(c.Place, *c.Fill, c.World, c.Smoothing, c.Clip);
    EXPECT_GT(Ink(d.AsPath), 50);
    EXPECT_LE(MaxDifference(d.AsGlyph, d.AsPath), c.MaxDifference);
  }
}

TEST(GraphicsGlyphTest, OutlinesOfOneShapeButAnotherFillRuleStayApart) {
  // Under the nonzero rule the inner circle of the ring is filled too.
  Path ring = Outline();
  Path disc = Outline();
  disc.SetFillMode(FillMode::Winding);
  Bitmap a(64, 64, PixelFormat::PArgb32), b(64, 64, PixelFormat::PArgb32);
  const Matrix place(0.04, 0, 0, 0.04, 10, 40);
  const Brush black(MakeArgb(255, 0, 0, 0));
  {
    Graphics g(a);
    g.Clear(kWhite);
    g.FillGlyph(black, ring, place);
    g.Clear(kWhite);
    g.FillGlyph(black, disc, place);
  }
  {
    Graphics g(b);
    g.Clear(kWhite);
    Path placed = disc;
    placed.Transform(place);
    g.FillPath(black, placed);
  }
  EXPECT_LE(MaxDifference(a, b), 1);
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

}  // namespace
}  // namespace kw
