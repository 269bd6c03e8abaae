#include "FontOracle.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "Streams.h"

namespace kw::test {
namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The glyph's points as stored in the font, read by FreeType without scaling: the ground truth that the
// oracle's 26.6 path must reproduce.
struct TRawGlyph {
  int Contours = 0;  // those with more than one point
  std::vector<TkwPointF> OnCurve;
  std::vector<TkwPointF> OffCurve;  // quadratic control points
  std::vector<TkwPointF> Midpoints;  // between consecutive off-curve points: implied on-curve points
};

TRawGlyph LoadRaw(unsigned glyphIndex) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, kDejaVuSans, 0, &face), 0);
  EXPECT_EQ(FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE), 0);
  const FT_Outline& outline = face->glyph->outline;
  TRawGlyph raw;
  int first = 0;
  for (int c = 0; c < outline.n_contours; first = outline.contours[c++] + 1) {
    const int last = outline.contours[c];
    if (last == first) continue;  // a lone point (an anchor) draws nothing, so the split drops it
    ++raw.Contours;
    for (int i = first; i <= last; ++i) {
      // y flipped: the oracle answers in the readers' y-down space.
      const TkwPointF p{static_cast<float>(outline.points[i].x), static_cast<float>(-outline.points[i].y)};
      const bool on = (outline.tags[i] & 1) != 0;
      (on ? raw.OnCurve : raw.OffCurve).push_back(p);
      const int next = i == last ? first : i + 1;
      if (!on && (outline.tags[next] & 1) == 0)
        raw.Midpoints.push_back({(p.X + static_cast<float>(outline.points[next].x)) / 2,
                                 (p.Y - static_cast<float>(outline.points[next].y)) / 2});
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return raw;
}

bool Contains(const std::vector<TkwPointF>& points, TkwPointF p) {
  for (const TkwPointF q : points)
    if (std::fabs(q.X - p.X) <= 1.0f / 64 && std::fabs(q.Y - p.Y) <= 1.0f / 64) return true;
  return false;
}

TEST(FontOracleTest, OutlinesReproduceTheStoredPoints) {
  const FontOracle oracle(kDejaVuSans);
  EXPECT_EQ(oracle.GetUnitsPerEm(), 2048);
  int curves = 0;
  for (char32_t c = U'!'; c <= U'~'; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    const unsigned glyph = oracle.GetGlyphIndex(c);
    ASSERT_NE(glyph, 0u);
    const auto outline = oracle.GetOutline(glyph);
    ASSERT_NE(outline, nullptr);
    const TRawGlyph raw = LoadRaw(glyph);
    const std::vector<OutlineContour> contours = SplitContours(*outline);
    EXPECT_EQ(static_cast<int>(contours.size()), raw.Contours);
    std::vector<TkwPointF> ends;
    for (const OutlineContour& contour : contours) {
      TkwPointF from = contour.Start;
      for (const OutlineSegment& s : contour.Segments) {
        EXPECT_TRUE(Contains(raw.OnCurve, s.End) || Contains(raw.Midpoints, s.End));
        if (s.IsCurve) {
          ++curves;
          // Raised exactly: both control points lead back to one stored quadratic control point.
          const TkwPointF q1{(3 * s.Control1.X - from.X) / 2, (3 * s.Control1.Y - from.Y) / 2};
          const TkwPointF q2{(3 * s.Control2.X - s.End.X) / 2, (3 * s.Control2.Y - s.End.Y) / 2};
          EXPECT_TRUE(Contains(raw.OffCurve, q1));
          EXPECT_TRUE(Contains(raw.OffCurve, q2));
        }
        ends.push_back(s.End);
        from = s.End;
      }
    }
    for (const TkwPointF p : raw.OnCurve) EXPECT_TRUE(Contains(ends, p)) << p.X << ", " << p.Y;
  }
  EXPECT_GT(curves, 100);
}

TEST(FontOracleTest, ScaleAndNames) {
  const FontOracle oracle(ReadFileBytes(kDejaVuSans));
  const unsigned o = oracle.GetGlyphIndex('O');
  EXPECT_EQ(oracle.GetGlyphIndexByName("O"), o);
  EXPECT_EQ(oracle.GetGlyphIndexByName("no-such-glyph"), 0u);
  EXPECT_EQ(oracle.GetGlyphIndex(0xE000), 0u);
  EXPECT_GT(oracle.GetGlyphCount(), 1000);

  // 12 pt at 96 dpi: what a TrueType reader answers for that request.
  const double scale = 96.0 * 12 / 72 / oracle.GetUnitsPerEm();
  const auto units = oracle.GetOutline(o);
  const auto scaled = oracle.GetOutline(o, scale);
  ASSERT_EQ(scaled->GetCount(), units->GetCount());
  for (int i = 0; i < units->GetCount(); ++i) {
    const Instructions& u = units->GetInstruction(i);
    const Instructions& s = scaled->GetInstruction(i);
    EXPECT_EQ(s.Name, u.Name);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.pt3[k].X, u.pt3[k].X * scale, 1e-3);
    EXPECT_NEAR(s.pt2.Y, u.pt2.Y * scale, 1e-3);
    EXPECT_NEAR(s.Y, u.Y * scale, 1e-3);
  }
  // Glyphs stand above the baseline, so y is negative in the y-down space.
  EXPECT_LT(units->GetInstruction(0).Y, 0);

  const auto space = oracle.GetOutline(oracle.GetGlyphIndex(' '));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->GetCount(), 0);
}

TEST(FontOracleTest, UnreadableFontsRaise) {
  EXPECT_THROW(FontOracle("/nonexistent/font.ttf"), std::runtime_error);
  EXPECT_THROW(FontOracle(std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}),
               std::runtime_error);
}

// --- OutlinesMatch ---------------------------------------------------------------------------------------

TkwRecList Type1Square(TkwPointF start, bool explicitClose) {
  const TkwPointF corners[] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}};
  int first = 0;
  while (!(corners[first] == start)) ++first;
  TkwRecList list;
  list.Add(MakeMoveTo(start));
  TkwPointF current = start;
  for (int k = 1; k <= (explicitClose ? 4 : 3); ++k) {
    const TkwPointF next = corners[(first + k) % 4];
    list.Add(MakeLineTo(current, next));
    current = next;
  }
  list.Add(MakeClosePath(current, start));
  return list;
}

// The square as a TrueType reader writes it: contours bracketed by close and addshape, no moveto.
TkwRecList TrueTypeSquare() {
  TkwRecList list;
  list.Add(MakeClose());
  list.Add(MakeLineTo({0, 0}, {0, -1}));
  list.Add(MakeLineTo({0, -1}, {1, -1}));
  list.Add(MakeLineTo({1, -1}, {1, 0}));
  list.Add(MakeClose());
  list.Add(MakeAddShape());
  return list;
}

TEST(OutlinesMatchTest, StartPointsAndClosesAreNormalised) {
  const TkwRecList reference = TrueTypeSquare();
  const TkwRecList sameShapes[] = {Type1Square({0, 0}, false), Type1Square({1, -1}, false),
                                   Type1Square({1, 0}, true)};
  for (const TkwRecList& other : sameShapes) {
    EXPECT_TRUE(OutlinesMatch(&other, &reference));
    EXPECT_TRUE(OutlinesMatch(&reference, &other));
  }
  EXPECT_TRUE(OutlinesMatch(nullptr, nullptr));

  TkwRecList transformed = TrueTypeSquare();
  transformed.Add(MakeTransformMatrix({1, 0}, {0, 1}, {5, 5}));  // placement records are not geometry
  EXPECT_TRUE(OutlinesMatch(&transformed, &reference));
}

TEST(OutlinesMatchTest, ReportsTheFirstDifference) {
  const TkwRecList reference = Type1Square({0, 0}, false);

  TkwRecList moved;
  moved.Add(MakeMoveTo({0, 0}));
  moved.Add(MakeLineTo({0, 0}, {0, -1}));
  moved.Add(MakeLineTo({0, -1}, {1, -1.5f}));
  moved.Add(MakeLineTo({1, -1.5f}, {1, 0}));
  moved.Add(MakeClosePath({1, 0}, {0, 0}));
  const auto result = OutlinesMatch(&moved, &reference);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("contour 0, segment 1"), std::string::npos) << result.message();

  TkwRecList twoContours = Type1Square({0, 0}, false);
  twoContours.Add(Type1Square({0, 0}, false));
  EXPECT_FALSE(OutlinesMatch(&twoContours, &reference));
  EXPECT_FALSE(OutlinesMatch(&reference, nullptr));
  EXPECT_FALSE(OutlinesMatch(nullptr, &reference));

  // Reversed direction is a different outline.
  TkwRecList reversed;
  reversed.Add(MakeMoveTo({0, 0}));
  reversed.Add(MakeLineTo({0, 0}, {1, 0}));
  reversed.Add(MakeLineTo({1, 0}, {1, -1}));
  reversed.Add(MakeLineTo({1, -1}, {0, -1}));
  reversed.Add(MakeClosePath({0, -1}, {0, 0}));
  EXPECT_FALSE(OutlinesMatch(&reversed, &reference));
}

TEST(OutlinesMatchTest, ControlPointsCanBeLeftOut) {
  auto curve = [](TkwPointF control) {
    TkwRecList list;
    list.Add(MakeMoveTo({0, 0}));
    list.Add(MakeCurveTo({0, 0}, control, {2, -1}, {2, 0}));
    list.Add(MakeClosePath({2, 0}, {0, 0}));
    return list;
  };
  const TkwRecList a = curve({0, -1});
  const TkwRecList b = curve({0.5f, -1});
  EXPECT_FALSE(OutlinesMatch(&a, &b));
  EXPECT_TRUE(OutlinesMatch(&a, &b, {.Tolerance = 1.0f / 64, .CompareControlPoints = false}));
  EXPECT_TRUE(OutlinesMatch(&a, &b, {.Tolerance = 0.6f}));
}

}  // namespace
}  // namespace kw::test
