#include "kwDOCXShapePaths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

// "M x,y", "L x,y", "C x,y", "Z" per point, coordinates in hundredths of the box; "|" between paths, with "nf"
// and "ns" after a path that is not filled or not outlined.
std::string Describe(const std::vector<TkwShapePath>& paths) {
  std::ostringstream out;
  for (std::size_t p = 0; p < paths.size(); ++p) {
    if (p > 0) out << " |";
    for (const TkwPathPoint& point : paths[p].Points) {
      static constexpr const char* kNames[] = {"M", "L", "C", "Z"};
      out << (out.tellp() > 0 ? " " : "") << kNames[static_cast<int>(point.Kind)];
      if (point.Kind != TkwPathPointKind::ppClose) out << ' ' << point.X * 100 << ',' << point.Y * 100;
    }
    if (!paths[p].Filled) out << " nf";
    if (!paths[p].Stroked) out << " ns";
  }
  return out.str();
}

TEST(DOCXShapePathsTest, VMLPaths) {
  struct TCase {
    std::string_view Path, Expected;
  };
  const TCase cases[] = {
      // Empty places count 0, after a last comma too; more numbers repeat the command.
      {"m,l,200r200,l200,xe", "M 0,0 L 0,100 L 100,100 L 100,0 Z"},
      {"m100,r,l150,50,200,", "M 50,0 L 50,0 L 75,25 L 100,0"},
      {"m0 0 l 200 200 x e", "M 0,0 L 100,100 Z"},
      // Relative moves, lines and curves go from the current point; a close goes back to the figure's start.
      {"t20,20r20,0v0,20,20,20,20,0xr0,40e", "M 10,10 L 20,10 C 20,20 C 30,20 C 30,10 Z L 10,30"},
      {"m0,0c0,200,200,200,200,0e", "M 0,0 C 0,100 C 100,100 C 100,0"},
      // "e" ends a path; "nf" and "ns" switch the current one's fill and outline off.
      {"m0,0l200,0e nf m0,0l0,200e ns m0,0l200,200e", "M 0,0 L 100,0 | M 0,0 L 0,100 nf | M 0,0 L 100,100 ns"},
      // Lines before a move and paths without a figure draw nothing.
      {"l200,200e m0,0l200,0e", "M 0,0 L 100,0"},
      {"xe", ""},
      {"", ""},
      // Formulas, commands this reader does not follow and numbers before any command: no path at all.
      {"m@4@5l@4@11xe", ""},
      {"m0,0ar0,0,200,200,0,0,0,0e", ""},
      {"10,10l20,20e", ""},
      {"m0,0lfoo,1e", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(Describe(ReadVMLPath(c.Path, 0, 0, 200, 200)), c.Expected);
  }
  // Points far outside the box, relative ones whose sums overflow included, stay within 1000 boxes of it.
  const std::string huge(308, '9');
  EXPECT_EQ(Describe(ReadVMLPath("m0,0r" + huge + ",-" + huge + "r" + huge + ",-" + huge + "e", 0, 0, 200, 200)),
            "M 0,0 L 100000,-100000 L 100000,-100000");
  // The origin maps to the box's corner; a size that is not positive leaves the path out.
  EXPECT_EQ(Describe(ReadVMLPath("m100,50l300,250e", 100, 50, 200, 200)), "M 0,0 L 100,100");
  EXPECT_TRUE(ReadVMLPath("m0,0l1,1e", 0, 0, 0, 200).empty());
  EXPECT_TRUE(ReadVMLPath("m0,0l1,1e", 0, 0, 200, -1).empty());
}

// One "a:custGeom" parsed from its text.
std::vector<TkwShapePath> Custom(std::string_view paths, double extentX = 400, double extentY = 200) {
  TXMLDocument document;
  document.LoadFromBytes(test::Bytes(
      R"(<a:custGeom xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:pathLst>)" +
      std::string(paths) + "</a:pathLst></a:custGeom>"));
  return ReadDOCXCustomGeometry(document.GetDocumentElement(), extentX, extentY);
}

TEST(DOCXShapePathsTest, CustomGeometry) {
  struct TCase {
    std::string_view Xml, Expected;
  };
  const TCase cases[] = {
      {R"(<a:path w="100" h="50"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="100" y="0"/></a:lnTo>)"
       R"(<a:lnTo><a:pt x="50" y="50"/></a:lnTo><a:close/></a:path>)",
       "M 0,0 L 100,0 L 50,100 Z"},
      // Without w and h the points are in the shape's own size.
      {R"(<a:path><a:moveTo><a:pt x="200" y="100"/></a:moveTo><a:cubicBezTo><a:pt x="400" y="100"/>)"
       R"(<a:pt x="400" y="200"/><a:pt x="200" y="200"/></a:cubicBezTo></a:path>)",
       "M 50,50 C 100,50 C 100,100 C 50,100"},
      // A quadratic curve is the cubic one it equals.
      {R"(<a:path w="300" h="300"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:quadBezTo><a:pt x="150" y="300"/>)"
       R"(<a:pt x="300" y="0"/></a:quadBezTo></a:path>)",
       "M 0,0 C 33.3333,66.6667 C 66.6667,66.6667 C 100,0"},
      // Each path keeps its own fill and outline switches.
      {R"(<a:path w="10" h="10" fill="none"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="10" y="10"/>)"
       R"(</a:lnTo></a:path><a:path w="10" h="10" stroke="0"><a:moveTo><a:pt x="10" y="0"/></a:moveTo>)"
       R"(<a:lnTo><a:pt x="0" y="10"/></a:lnTo></a:path>)",
       "M 0,0 L 100,100 nf | M 100,0 L 0,100 ns"},
      // Points named by guides, commands short of points and commands this reader does not follow are left out;
      // a path without a move has no figure.
      {R"(<a:path w="10" h="10"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="r" y="b"/></a:lnTo>)"
       R"(<a:cubicBezTo><a:pt x="1" y="1"/></a:cubicBezTo><a:arcTo wR="5" hR="5" stAng="0" swAng="5400000"/>)"
       R"(<a:lnTo><a:pt x="10" y="10"/></a:lnTo></a:path><a:path w="10" h="10"><a:lnTo><a:pt x="1" y="1"/>)"
       R"(</a:lnTo><a:close/></a:path>)",
       "M 0,0 L 100,100"},
      {R"(<a:path w="0" h="0"><a:moveTo><a:pt x="0" y="0"/></a:moveTo></a:path>)", "M 0,0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Xml);
    EXPECT_EQ(Describe(Custom(c.Xml)), c.Expected);
  }
  // Without any size to measure by, nothing is read.
  EXPECT_TRUE(Custom(R"(<a:path><a:moveTo><a:pt x="0" y="0"/></a:moveTo></a:path>)", 0, 0).empty());
}

// A shape's points are bounded: what comes after the limit is left out, whatever the file holds.
TEST(DOCXShapePathsTest, PointsAreBounded) {
  std::string path = "m0,0l";
  for (std::size_t i = 0; i < kMaxShapePathPoints + 10; ++i) path += "1,1,";
  const std::vector<TkwShapePath> paths = ReadVMLPath(path + "xe", 0, 0, 10, 10);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].Points.size(), kMaxShapePathPoints);
}

}  // namespace
}  // namespace kw
