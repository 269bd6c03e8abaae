#include "Path.h"

#include <gtest/gtest.h>

#include <vector>

namespace kw {
namespace {

using T = std::vector<std::uint8_t>;
namespace PT = PathPointType;

T Types(const Path& p) { return T(p.GetTypes().begin(), p.GetTypes().end()); }

TEST(PathTest, LinesJoinWithinAFigure) {
  Path p;
  p.AddLine({0, 0}, {10, 0});
  p.AddLine({10, 0}, {10, 10});  // shares the last point: no extra point
  p.AddLine({20, 20}, {30, 20});  // joined by a line
  p.CloseFigure();
  p.AddLine({0, 0}, {1, 1});
  EXPECT_EQ(Types(p), (T{PT::Start, PT::Line, PT::Line, PT::Line, PT::Line | PT::CloseSubpath, PT::Start, PT::Line}));
  EXPECT_EQ(p.GetPointCount(), 7u);
}

TEST(PathTest, ZeroLengthLineKeepsTwoPoints) {
  Path p;
  p.AddLine({5, 5}, {5, 5});
  EXPECT_EQ(Types(p), (T{PT::Start, PT::Line}));
}

TEST(PathTest, StartFigureSplitsAndRectangleIsClosed) {
  Path p;
  p.AddLine({0, 0}, {1, 0});
  p.StartFigure();
  p.AddBezier({5, 5}, {6, 5}, {7, 6}, {7, 7});
  p.AddRectangle({0, 0, 2, 3});
  EXPECT_EQ(Types(p), (T{PT::Start, PT::Line, PT::Start, PT::Bezier, PT::Bezier, PT::Bezier, PT::Start, PT::Line,
                         PT::Line, PT::Line | PT::CloseSubpath}));
}

TEST(PathTest, EllipseAndArcStayOnTheCurve) {
  Path e;
  e.AddEllipse({0, 0, 20, 10});
  EXPECT_EQ(e.GetPointCount(), 13u);
  EXPECT_TRUE(e.GetTypes().back() & PT::CloseSubpath);
  const TRectF b = e.GetBounds();
  EXPECT_NEAR(b.Left, 0, 1e-9);
  EXPECT_NEAR(b.Right, 20, 1e-9);
  EXPECT_NEAR(b.Bottom, 10, 0.6);  // control points lie slightly outside

  // A quarter arc from 0 to 90 degrees, clockwise on screen: from the right end to the bottom.
  Path a;
  a.AddArc({0, 0, 20, 10}, 0, 90);
  ASSERT_EQ(a.GetPointCount(), 4u);
  EXPECT_NEAR(a.GetPoints()[0].X, 20, 1e-9);
  EXPECT_NEAR(a.GetPoints()[0].Y, 5, 1e-9);
  EXPECT_NEAR(a.GetPoints()[3].X, 10, 1e-9);
  EXPECT_NEAR(a.GetPoints()[3].Y, 10, 1e-9);

  // Angles are geometric: 45 degrees on a flat ellipse lands on the diagonal from the centre.
  Path d;
  d.AddArc({-20, -10, 20, 10}, 0, 45);
  const TPointF end = d.GetPoints().back();
  EXPECT_NEAR(end.X, end.Y, 1e-9);
}

TEST(PathTest, AddPathConnectsOrNot) {
  Path other;
  other.AddLine({5, 5}, {6, 6});
  for (bool connect : {false, true}) {
    Path p;
    p.AddLine({0, 0}, {1, 1});
    p.AddPath(other, connect);
    EXPECT_EQ(p.GetTypes()[2], connect ? PT::Line : PT::Start);
  }
}

TEST(PathTest, TransformAndBounds) {
  Path p(FillMode::Winding);
  p.AddRectangle({1, 2, 3, 5});
  const Matrix scale(2, 0, 0, -1, 10, 0);
  const TRectF viaMatrix = p.GetBounds(&scale);
  EXPECT_EQ(viaMatrix, (TRectF{12, -5, 16, -2}));
  EXPECT_EQ(p.GetBounds(), (TRectF{1, 2, 3, 5}));
  p.Transform(scale);
  EXPECT_EQ(p.GetBounds(), viaMatrix);
  EXPECT_EQ(p.GetFillMode(), FillMode::Winding);
  EXPECT_EQ(Path().GetBounds(), TRectF{});
}

}  // namespace
}  // namespace kw
