#include "Matrix.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

void ExpectNear(TPointF a, TPointF b) {
  EXPECT_NEAR(a.X, b.X, 1e-9);
  EXPECT_NEAR(a.Y, b.Y, 1e-9);
}

TEST(MatrixTest, ElementOrderAndTransform) {
  const Matrix m(1, 2, 3, 4, 5, 6);
  ExpectNear(m.TransformPoint({1, 1}), {1 + 3 + 5, 2 + 4 + 6});
  ExpectNear(m.TransformVector({1, 1}), {4, 6});
}

TEST(MatrixTest, PrependAppliesOtherFirst) {
  // Scale then translate vs translate then scale.
  Matrix prepend(2, 0, 0, 2, 0, 0);
  prepend.Translate(10, 0, MatrixOrder::Prepend);
  ExpectNear(prepend.TransformPoint({0, 0}), {20, 0});
  Matrix append(2, 0, 0, 2, 0, 0);
  append.Translate(10, 0, MatrixOrder::Append);
  ExpectNear(append.TransformPoint({0, 0}), {10, 0});
}

TEST(MatrixTest, RotateQuarterTurnsAreExact) {
  struct TCase { double angle; TPointF expected; };
  const TCase cases[] = {{90, {0, 1}}, {180, {-1, 0}}, {270, {0, -1}}, {-90, {0, -1}}, {360, {1, 0}}, {45, {0.7071067811865476, 0.7071067811865476}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.angle);
    Matrix m;
    m.Rotate(c.angle);
    ExpectNear(m.TransformPoint({1, 0}), c.expected);
  }
  Matrix q;
  q.Rotate(90);
  EXPECT_EQ(q, Matrix(0, 1, -1, 0, 0, 0));
}

TEST(MatrixTest, InvertRoundTripsAndRefusesSingular) {
  Matrix m(2, 1, -1, 3, 7, -4);
  Matrix inv = m;
  ASSERT_TRUE(inv.Invert());
  ExpectNear(inv.TransformPoint(m.TransformPoint({3, 5})), {3, 5});
  Matrix singular(1, 2, 2, 4, 1, 1);
  EXPECT_FALSE(singular.Invert());
  EXPECT_EQ(singular, Matrix(1, 2, 2, 4, 1, 1));
}

TEST(MatrixTest, TransformBoundsOfRotatedRectangle) {
  Matrix m;
  m.Rotate(90);
  const TRectF b = m.TransformBounds({0, 0, 4, 2});
  EXPECT_NEAR(b.Left, -2, 1e-9);
  EXPECT_NEAR(b.Top, 0, 1e-9);
  EXPECT_NEAR(b.Right, 0, 1e-9);
  EXPECT_NEAR(b.Bottom, 4, 1e-9);
}

}  // namespace
}  // namespace kw
