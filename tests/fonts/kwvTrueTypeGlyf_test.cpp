#include "kwvTrueTypeGlyf.h"

#include <gtest/gtest.h>

#include <string>

#include "CorpusTestUtil.h"
#include "FontOracle.h"
#include "SfntBuilder.h"
#include "kwvTrueTypeHandler.h"

namespace kw {
namespace {

using test::Bytes;
using test::HeadTable;
using test::MaxpTable;
using test::SfntBuilder;

// Fixture glyph indices (scripts/gen_truetype_fixtures.py).
enum TGlyph { kSpace = 1, kSquare, kQuad, kOffPair, kEndOff, kStartOff, kTwoContours, kComp, kHalf, kNested };

const std::string kFixture = KW_TEST_DATA_DIR "/fonts/cmap_format4.ttf";

struct TLoaded {
  MemoryStream Stream;
  TkwTrueTypeHandler Handler;

  explicit TLoaded(const std::string& file) {
    Stream.LoadFromFile(file);
    EXPECT_TRUE(Handler.Check(Stream)) << file;
  }
  explicit TLoaded(std::vector<std::uint8_t> bytes) : Stream(std::move(bytes)) { EXPECT_TRUE(Handler.Check(Stream)); }
};

std::vector<std::string> Names(const TkwRecList& list) {
  std::vector<std::string> names;
  for (const Instructions& i : list) names.push_back(i.Name);
  return names;
}

// Applies each "transformmatrix" to the records up to the next "addshape" and drops it: the composite as
// drawn. The matrix is in font orientation (y up) and the points are y down, hence the signs. dx moves the
// whole result.
std::unique_ptr<TkwRecList> Placed(const TkwRecList& outline, float dx = 0) {
  auto out = std::make_unique<TkwRecList>();
  const Instructions* matrix = nullptr;
  const auto map = [&](TkwPointF p) -> TkwPointF {
    if (!matrix) return {p.X + dx, p.Y};
    const auto& m = matrix->pt3;
    return {m[0].X * p.X - m[1].X * p.Y + m[2].X + dx, -m[0].Y * p.X + m[1].Y * p.Y + m[2].Y};
  };
  for (const Instructions& i : outline) {
    if (i.Name == kInstrTransformMatrix) {
      matrix = &i;
      continue;
    }
    Instructions copy = i;
    copy.prev = map(i.prev);
    copy.pt2 = map(i.pt2);
    for (int k = 0; k < 4; ++k) copy.pt3[static_cast<std::size_t>(k)] = map(i.pt3[static_cast<std::size_t>(k)]);
    out->Add(copy);
    if (i.Name == kInstrAddShape) matrix = nullptr;
  }
  return out;
}

void ExpectPoint(TkwPointF actual, float x, float y) {
  EXPECT_NEAR(actual.X, x, 1e-5f);
  EXPECT_NEAR(actual.Y, y, 1e-5f);
}

TEST(TkwTrueTypeGlyfTest, SquareAtTenPointsIsClosedLines) {
  TLoaded loaded(kFixture);
  // 1000 units per em, 10 points at 72 dpi: 0.01 per unit.
  const auto outline = loaded.Handler.GetOutlineForGlyphID(kSquare, 10, 72, EncodingType::None);
  ASSERT_NE(outline, nullptr);
  const std::vector<std::string> names{"close", "lineto", "lineto", "lineto", "close", "addshape"};
  ASSERT_EQ(Names(*outline), names);
  ExpectPoint(outline->GetInstruction(1).prev, 0, 0);
  ExpectPoint(outline->GetInstruction(1).pt2, 0, -1);
  ExpectPoint(outline->GetInstruction(2).pt2, 1, -1);
  ExpectPoint(outline->GetInstruction(3).prev, 1, -1);
  ExpectPoint(outline->GetInstruction(3).pt2, 1, 0);
}

TEST(TkwTrueTypeGlyfTest, QuadraticSegmentBecomesTheSameCubic) {
  TLoaded loaded(kFixture);
  const auto outline = loaded.Handler.GetOutlineForGlyphID(kQuad, 10, 72, EncodingType::None);
  ASSERT_NE(outline, nullptr);
  const std::vector<std::string> names{"close", "curveto", "close", "addshape"};
  ASSERT_EQ(Names(*outline), names);
  // on (0, 0), off (50, 100), on (100, 0): controls at two thirds towards the quadratic control point.
  const auto& pt3 = outline->GetInstruction(1).pt3;
  ExpectPoint(pt3[0], 0, 0);
  ExpectPoint(pt3[1], 1.0f / 3, -2.0f / 3);
  ExpectPoint(pt3[2], 2.0f / 3, -2.0f / 3);
  ExpectPoint(pt3[3], 1, 0);
}

TEST(TkwTrueTypeGlyfTest, ContourCasesMatchTheOracle) {
  // Consecutive off-curve points, a contour ending or starting off the curve, two contours.
  TLoaded loaded(kFixture);
  const test::FontOracle oracle(kFixture);
  for (const int glyph : {kSquare, kQuad, kOffPair, kEndOff, kStartOff, kTwoContours}) {
    SCOPED_TRACE(glyph);
    const auto outline = loaded.Handler.GetOutlineForGlyphID(glyph, 10, 72, EncodingType::None);
    EXPECT_TRUE(test::OutlinesMatch(outline.get(), oracle.GetOutline(static_cast<unsigned>(glyph), 0.01).get()));
  }
}

TEST(TkwTrueTypeGlyfTest, ComponentOutlinesCarryTheirPlacement) {
  TLoaded loaded(kFixture);
  const auto comp = loaded.Handler.GetOutlineForGlyphID(kComp, 10, 72, EncodingType::None);
  ASSERT_NE(comp, nullptr);
  const std::vector<std::string> names{"transformmatrix", "close", "lineto", "lineto", "lineto", "close", "addshape",
                                       "transformmatrix", "close", "curveto", "close", "addshape"};
  ASSERT_EQ(Names(*comp), names);
  // Word arguments (100, -50), then byte arguments FF 02 (-1, 2); y points down.
  ExpectPoint(comp->GetInstruction(0).pt3[0], 1, 0);
  ExpectPoint(comp->GetInstruction(0).pt3[1], 0, 1);
  ExpectPoint(comp->GetInstruction(0).pt3[2], 1, 0.5f);
  ExpectPoint(comp->GetInstruction(7).pt3[2], -0.01f, -0.02f);
  // The component's own points stay untransformed.
  ExpectPoint(comp->GetInstruction(2).pt2, 0, -1);

  struct TCase {
    int Glyph;
    TkwPointF Scale;   // pt3[0].X and pt3[1].Y of the first record
    TkwPointF Offset;  // pt3[2] of the first record
  };
  const TCase cases[] = {
      {kHalf, {0.5f, 0.5f}, {2, -3}},  // a half scale keeps its offset (200, 300)
      // comp at (10, 20) scaled 1.5: its square lands at 1.5 * (100, -50) + (10, 20).
      {kNested, {1.5f, 1.5f}, {1.6f, 0.55f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Glyph);
    const auto outline = loaded.Handler.GetOutlineForGlyphID(c.Glyph, 10, 72, EncodingType::None);
    ASSERT_NE(outline, nullptr);
    const Instructions& first = outline->GetInstruction(0);
    ASSERT_EQ(first.Name, kInstrTransformMatrix);
    EXPECT_FLOAT_EQ(first.pt3[0].X, c.Scale.X);
    EXPECT_FLOAT_EQ(first.pt3[1].Y, c.Scale.Y);
    ExpectPoint(first.pt3[2], c.Offset.X, c.Offset.Y);
  }
  const test::FontOracle oracle(kFixture);
  for (const int glyph : {kComp, kHalf, kNested}) {
    SCOPED_TRACE(glyph);
    const auto outline = loaded.Handler.GetOutlineForGlyphID(glyph, 10, 72, EncodingType::None);
    EXPECT_TRUE(test::OutlinesMatch(Placed(*outline).get(), oracle.GetOutline(static_cast<unsigned>(glyph), 0.01).get()));
  }
}

TEST(TkwTrueTypeGlyfTest, GlyphBuiltAsComponentHasNoAddShape) {
  TLoaded loaded(kFixture);
  const auto outline = loaded.Handler.GetShapeForGlyphIndex(kTwoContours, 72, false, 10);
  ASSERT_NE(outline, nullptr);
  for (const Instructions& i : *outline) EXPECT_NE(i.Name, kInstrAddShape);
  EXPECT_EQ(loaded.Handler.GetOutlineForGlyphID(kSpace, 10, 72, EncodingType::None), nullptr);
  EXPECT_EQ(loaded.Handler.GetOutlineForGlyphID(5000, 10, 72, EncodingType::None), nullptr);
  EXPECT_EQ(loaded.Handler.GetOutlineForGlyphID(-1, 10, 72, EncodingType::None), nullptr);
}

// Every glyph of real fonts, at one unit per font unit, against FreeType: simple glyphs point by point,
// composites once their components are placed. FreeType moves a glyph whose xMin differs from its left
// side bearing onto the bearing; the reader keeps the stored points, so the comparison makes that move.
TEST(TkwTrueTypeGlyfTest, RealFontsMatchTheOracle) {
  const char* fonts[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  for (const char* font : fonts) {
    SCOPED_TRACE(font);
    TLoaded loaded(font);
    const test::FontOracle oracle(font);
    const int upem = loaded.Handler.GetHeadTable()->UnitsPerEm;
    int composites = 0;
    const auto glyphCount = static_cast<std::size_t>(oracle.GetGlyphCount());
    for (int glyph = 0; glyph < oracle.GetGlyphCount(); ++glyph) {
      // The sample keeps composites: they are the glyphs that take most of the reader's work.
      const TkwTrueTypeGlyfInfo* glyf = loaded.Handler.GetGlyfInfo(glyph);
      if (!(glyf != nullptr && glyf->IsComposite) && !test::InOracleSample(static_cast<std::size_t>(glyph), glyphCount, 4))
        continue;
      SCOPED_TRACE(glyph);
      const auto outline = loaded.Handler.GetOutlineForGlyphID(glyph, static_cast<float>(upem), 72, EncodingType::None);
      const auto expected = oracle.GetOutline(static_cast<unsigned>(glyph));
      if (!outline) {
        EXPECT_TRUE(!expected || test::SplitContours(*expected).empty());
        continue;
      }
      const TkwTrueTypeGlyfInfo& info = *loaded.Handler.GetGlyfInfo(glyph);
      if (info.IsComposite) ++composites;
      // Bearings of the glyphs after the long metrics are not kept; those few glyphs are left out.
      const auto& metrics = loaded.Handler.GetHmtxTable()->HMetrics;
      if (static_cast<std::size_t>(glyph) >= metrics.size()) continue;
      const int lsb = metrics[static_cast<std::size_t>(glyph)].LeftSideBearing;
      ASSERT_TRUE(test::OutlinesMatch(Placed(*outline, static_cast<float>(lsb - info.XMin)).get(), expected.get(),
                                      {2.0f / 64, true}));
    }
    EXPECT_GT(composites, 0);
  }
}

// A font of one composite glyph whose data is given.
std::vector<std::uint8_t> OneGlyphFont(const Bytes& glyph) {
  Bytes loca;
  loca.U16(0).U16(static_cast<int>((glyph.size() + 1) / 2));
  return SfntBuilder()
      .Table("head", HeadTable(1000, 0))
      .Table("loca", loca)
      .Table("maxp", MaxpTable(1))
      .Table("glyf", glyph)
      .Build();
}

TEST(TkwTrueTypeGlyfTest, MalformedGlyphsEndCleanly) {
  // A composite that contains itself, at the maximal fan-out a small glyph allows.
  Bytes self;
  self.U16(0xFFFF).Zeros(8);
  for (int i = 0; i < 8; ++i) self.U16(i < 7 ? 0x0020 : 0).U16(0).U8(1).U8(1);
  TLoaded loaded(OneGlyphFont(self));
  const auto outline = loaded.Handler.GetOutlineForGlyphID(0, 10, 72, EncodingType::None);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->GetCount(), 0);

  // A simple glyph whose last end point asks for many points from few bytes: decoding fails at the end of
  // the stream as a read error, not as a read out of bounds.
  Bytes huge;
  huge.U16(1).Zeros(8).U16(60000).U16(0).U8(0x08).U8(255);
  TLoaded truncated(OneGlyphFont(huge));
  EXPECT_THROW((void)truncated.Handler.GetOutlineForGlyphID(0, 10, 72, EncodingType::None), EReadError);
}

}  // namespace
}  // namespace kw
