#include "kwvPageLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kw {
namespace {

// Portrait letter, landscape letter and a small card, at 96 pixels per inch (height first).
const std::vector<TkwPageSize> kMixed = {{1056, 816}, {816, 1056}, {300, 400}};

TkwPageLayout MakeLayout(const std::vector<TkwPageSize>& sizes) {
  TkwPageLayout layout;
  layout.SetActualSizes(sizes);
  return layout;
}

std::vector<TkwPageSize> Squares(int count, double side) {
  return std::vector<TkwPageSize>(static_cast<std::size_t>(count), TkwPageSize{side, side});
}

TEST(TkwPageLayoutTest, ColumnTopsRangesAndRotation) {
  TkwPageLayout layout = MakeLayout(kMixed);
  EXPECT_EQ(layout.GetPageProps(1).Top, 6);
  EXPECT_EQ(layout.GetPageProps(2).Top, 1068);
  EXPECT_EQ(layout.GetPageProps(3).Top, 1890);
  EXPECT_EQ(layout.GetTotalHeight(), 2196);
  EXPECT_EQ(layout.GetTotalWidth(), 1068);  // widest page plus a border each side
  EXPECT_EQ(layout.GetPageScrollPos(1), 0);
  EXPECT_EQ(layout.GetPageScrollPos(3), 1884);
  EXPECT_EQ(layout.GetPageScrollPos(99), 1884);

  layout.SetRotationAngle(TkwRotationAngle::raACW90);
  EXPECT_EQ(layout.GetPageProps(1).Width, 1056);
  EXPECT_EQ(layout.GetPageProps(1).Height, 816);
  EXPECT_EQ(layout.GetPageProps(2).Top, 828);
  EXPECT_EQ(layout.GetPageProps(3).Top, 1890);
  EXPECT_EQ(layout.GetTotalHeight(), 2296);
  EXPECT_EQ(layout.GetActualMaxPageWidth(), 1056);  // the actual sizes stay unrotated

  layout.SetRotationAngle(TkwRotationAngle::ra0);
  layout.SetZoom(50);
  layout.SetResolution(192, 192);  // twice the pixels: back to the zoom-100 sizes
  EXPECT_EQ(layout.GetPageProps(2).Top, 1068);
  layout.SetBorderWidth(0);
  EXPECT_EQ(layout.GetPageProps(2).Top, 1056);
  EXPECT_EQ(layout.GetTotalHeight(), 2172);
}

TEST(TkwPageLayoutTest, OnePageAndNoPage) {
  const TkwPageLayout one = MakeLayout({{1056, 816}});
  EXPECT_EQ(one.GetTotalHeight(), 1056 + 12);
  EXPECT_EQ(one.GetPageWindow(0, 1, 2, 600), (TkwPageWindow{1, 1}));
  EXPECT_EQ(one.GetPageAtScrollPos(5000, 600), 1);

  TkwPageLayout none = MakeLayout({});
  none.SetZoom(75);
  EXPECT_EQ(none.GetTotalHeight(), 0);
  EXPECT_EQ(none.GetTotalWidth(), 0);
  EXPECT_EQ(none.GetPageScrollPos(1), 0);
  EXPECT_EQ(none.GetPageAtScrollPos(100, 600), 1);
  EXPECT_TRUE(none.GetPageWindow(0, 1, 2, 600).IsEmpty());
  // Fit modes have no page to fit: the zoom stays.
  for (TkwZoomMode mode : {TkwZoomMode::zmFitWidth, TkwZoomMode::zmFitHeight, TkwZoomMode::zmFitPage})
    EXPECT_EQ(none.GetStandardZoom(mode, 800, 600), 75);
  EXPECT_EQ(none.CapZoom(3200, 100), 3200);
}

TEST(TkwPageLayoutTest, HalfPixelHeightsRoundToEvenInTops) {
  const TkwPageLayout layout = MakeLayout({{100.5, 50}, {101.5, 50}, {10, 50}});
  EXPECT_EQ(layout.GetPageProps(2).Top, 6 + 100 + 6);
  EXPECT_EQ(layout.GetPageProps(3).Top, 112 + 102 + 6);
}

TEST(TkwPageLayoutTest, PageAtScrollPos) {
  const TkwPageLayout layout = MakeLayout(kMixed);  // page bottoms at 1062, 1884, 2190
  struct TCase { int Pos, ClientHeight, Expected; };
  const TCase cases[] = {
      {0, 600, 1},     {6, 600, 1},      {500, 600, 1},   // most of page 1 in view
      {800, 600, 2},   // page 2 shows more than page 1 does
      {1065, 600, 2},  // in the gap above page 2
      {1884, 600, 3},  {5000, 600, 3},   {-50, 600, 1},
      {100, 2000, 2},  // a tall view shows more of page 2
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pos);
    EXPECT_EQ(layout.GetPageAtScrollPos(c.Pos, c.ClientHeight), c.Expected);
  }
}

TEST(TkwPageLayoutTest, PageWindow) {
  const TkwPageLayout layout = MakeLayout(Squares(10, 100));  // page n's top at 6 + 106 (n - 1)
  struct TCase { int Pos, Current; TkwPageWindow Expected; };
  const TCase cases[] = {
      {0, 1, {1, 5}},      // pages 1 to 3 visible, two more after
      {312, 4, {1, 8}},    // at the top of page 4: three before, 4 to 6 visible
      {530, 6, {3, 10}},
      {450, 5, {2, 9}},    // inside page 5: counted from the top of page 6
      {960, 10, {7, 10}},  // the last page
      {1000, 10, {7, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pos);
    EXPECT_EQ(layout.GetPageWindow(c.Pos, c.Current, 2, 250), c.Expected);
  }
}

TEST(TkwPageLayoutTest, PanelBoundsCentreOnTheWidestPage) {
  const TkwPageLayout layout = MakeLayout(kMixed);
  struct TCase { int Page, ClientWidth, HPos, VPos; TRect Expected; };
  const TCase cases[] = {
      {1, 500, 0, 0, {126, 6, 126 + 816, 6 + 1056}},
      {3, 500, 0, 0, {334, 1890, 334 + 400, 1890 + 300}},
      {2, 500, 100, 1000, {-94, 68, -94 + 1056, 68 + 816}},
      {1, 2000, 0, 0, {592, 6, 592 + 816, 6 + 1056}},  // a wide view centres on itself
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page);
    const TRect r = layout.GetPanelBounds(c.Page, c.ClientWidth, c.HPos, c.VPos);
    EXPECT_EQ(r.Left, c.Expected.Left);
    EXPECT_EQ(r.Top, c.Expected.Top);
    EXPECT_EQ(r.Right, c.Expected.Right);
    EXPECT_EQ(r.Bottom, c.Expected.Bottom);
  }
}

TEST(TkwPageLayoutTest, StandardZoomsFitTheLargestPage) {
  // A viewer of 840 x 612 leaves 828 x 600 inside the borders.
  TkwPageLayout layout = MakeLayout({{300, 400}, {1200, 828}});
  struct TCase { TkwRotationAngle Rotation; int Dpi; double Width, Height, Page; };
  const TCase cases[] = {
      {TkwRotationAngle::ra0, 96, 100, 50, 50},
      {TkwRotationAngle::raCW90, 96, 69, 600 / 828.0 * 100, 69},
      {TkwRotationAngle::raACW270, 96, 69, 600 / 828.0 * 100, 69},
      {TkwRotationAngle::raCW180, 192, 50, 25, 25},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Rotation));
    layout.SetRotationAngle(c.Rotation);
    layout.SetResolution(c.Dpi, c.Dpi);
    EXPECT_DOUBLE_EQ(layout.GetStandardZoom(TkwZoomMode::zmFitWidth, 840, 612), c.Width);
    EXPECT_DOUBLE_EQ(layout.GetStandardZoom(TkwZoomMode::zmFitHeight, 840, 612), c.Height);
    EXPECT_DOUBLE_EQ(layout.GetStandardZoom(TkwZoomMode::zmFitPage, 840, 612), c.Page);
    EXPECT_EQ(layout.GetStandardZoom(TkwZoomMode::zmActualSize, 840, 612), 100);
    EXPECT_EQ(layout.GetStandardZoom(TkwZoomMode::zmCustom, 840, 612), 100);
  }
}

TEST(TkwPageLayoutTest, ZoomLimitsAndSizeCap) {
  struct TLimit { double Value, Expected; };
  const TLimit limits[] = {{0.1, 0.25}, {-4, 0.25}, {5000, 3200}, {100.125, 100.13}, {33.3, 33.3}};
  for (const TLimit& c : limits) EXPECT_DOUBLE_EQ(TkwPageLayout::LimitZoom(c.Value), c.Expected) << c.Value;

  // The largest side is 1200 pixels at zoom 100, so 32767 pixels are reached at 2730.58 %.
  const TkwPageLayout layout = MakeLayout({{300, 400}, {1200, 828}});
  struct TCap { double NewZoom, OldZoom, Expected; };
  const TCap caps[] = {{3200, 100, 2730.58}, {2000, 100, 2000}, {3200, 3300, 3200}, {2730.58, 100, 2730.58}};
  for (const TCap& c : caps) EXPECT_DOUBLE_EQ(layout.CapZoom(c.NewZoom, c.OldZoom), c.Expected) << c.NewZoom;
  // Where the cap lies below the current zoom, zooming in keeps the zoom rather than lowering it.
  const TkwPageLayout huge = MakeLayout({{1e7, 100}});
  EXPECT_DOUBLE_EQ(huge.CapZoom(1, 0.25), 0.33);
  EXPECT_DOUBLE_EQ(huge.CapZoom(1, 0.5), 0.5);
}

TEST(TkwPageLayoutTest, PagesBeyondTheColumnsRangeCannotBeLaidOut) {
  // At kMinZoom a side of 13106800 pixels is 32767 on screen.
  struct TCase { double Height, Width; bool Expected; };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const TCase cases[] = {{1056, 816, true}, {0, 0, true},          {13106800, 1, true}, {1, 13106801, false},
                         {1.6e8, 1.6e8, false}, {nan, 816, false}, {1056, inf, false},  {-1, 816, false}};
  TkwPageLayout layout;
  for (const TCase& c : cases) EXPECT_EQ(layout.CanLayOut({c.Height, c.Width}), c.Expected) << c.Height << " x " << c.Width;
  // At twice the resolution the range halves.
  layout.SetResolution(192, 192);
  EXPECT_FALSE(layout.CanLayOut({7e6, 1}));
}

TEST(TkwPageLayoutTest, PointTransformsRoundTrip) {
  // An 828 x 1200 page at zoom 50; the point (100, 200) of the page lands, per rotation, at:
  TkwPageLayout layout = MakeLayout({{1200, 828}});
  layout.SetZoom(50);
  struct TCase { TkwRotationAngle Rotation; TPoint Expected; };
  const TCase cases[] = {
      {TkwRotationAngle::ra0, {50, 100}},         {TkwRotationAngle::raCW90, {500, 50}},
      {TkwRotationAngle::raACW270, {500, 50}},    {TkwRotationAngle::raCW180, {364, 500}},
      {TkwRotationAngle::raACW180, {364, 500}},   {TkwRotationAngle::raCW270, {100, 364}},
      {TkwRotationAngle::raACW90, {100, 364}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Rotation));
    layout.SetRotationAngle(c.Rotation);
    const TPoint panel = layout.GetTransformedPoint({100, 200}, 1);
    EXPECT_EQ(panel, c.Expected);
    EXPECT_EQ(layout.GetOriginalPoint(panel, 1), (TPoint{100, 200}));
  }
}

}  // namespace
}  // namespace kw
