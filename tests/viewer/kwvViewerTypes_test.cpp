#include "kwvViewerTypes.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(TransformPagePointTest, TurnsWithinThePageThenScales) {
  using R = TkwRotationAngle;
  const TSize page{200, 100};  // unrotated width x height at zoom 100
  struct Case {
    R rotation;
    double zoom;
    TPoint expected;
  };
  const Case cases[] = {
      {R::ra0, 100, {10, 20}},      {R::raCW90, 100, {80, 10}},   {R::raACW270, 100, {80, 10}},
      {R::raCW180, 100, {190, 80}}, {R::raACW180, 100, {190, 80}}, {R::raCW270, 100, {20, 190}},
      {R::raACW90, 100, {20, 190}}, {R::ra0, 150, {15, 30}},       {R::ra0, 87.5, {9, 18}},  // 8.75, 17.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RotationDegrees(c.rotation));
    EXPECT_EQ(TransformPagePoint({10, 20}, page, c.rotation, c.zoom, 96, 96), c.expected);
  }
  // The rendering resolution scales each axis on its own.
  EXPECT_EQ(TransformPagePoint({96, 96}, page, R::ra0, 100, 192, 48), (TPoint{192, 48}));
}

TEST(TransformPagePointTest, QuarterTurns) {
  EXPECT_FALSE(IsQuarterTurn(TkwRotationAngle::ra0));
  EXPECT_TRUE(IsQuarterTurn(TkwRotationAngle::raACW270));
  EXPECT_FALSE(IsQuarterTurn(TkwRotationAngle::raCW180));
}

}  // namespace
}  // namespace kw
