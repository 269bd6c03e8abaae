/*
 * Checks where a layout engine puts floating drawings on a page, and which rectangles it marks for
 * text to keep out of. The fixture supplies one section, one engine with fixed anchors and one
 * display region. Its helpers build a fresh picture, set its reference and alignment, have the
 * engine place it and read back the coordinate. The wrap tests skip placement: they give the
 * picture its rectangle, then have the engine fill its region from the wrap kind, the text side
 * and the distances. Expected values are literal pixels worked out from the fixture's page, so
 * changing a margin, anchor or default size means recalculating the tables.
 */
#include "kwWordDrawingLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kwWordDOMImages.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTextBoxes.h"

namespace kw {
namespace {

using H = TkwHRelativePosition;
using HA = TkwDrawingHAlignment;
using V = TkwVRelativePosition;
using VA = TkwDrawingVAlignment;

// A page 800 x 1000 with margins left 100, top 50, right 60, bottom 40; the display region is the column
// (100, 80)-(740, 960). The anchors: run right 300, run top 200, paragraph top 180.
class DrawingLayoutTest : public ::testing::Test {
 protected:
  // The four margins and the three anchors all differ, so most mix-ups of one reference with
  // another show up as a wrong number. The margins put the text area at (100, 50)-(740, 960), as
  // 800 - 60 = 740 and 1000 - 40 = 960.
  void SetUp() override {
    FSection.SetPageWidth(800);
    FSection.SetPageHeight(1000);
    TkwPageMargins& m = FSection.GetPageMargin();
    m.SetLeft(100);
    m.SetTop(50);
    m.SetRight(60);
    m.SetBottom(40);
    // These anchors are the origins for character, line and paragraph positions. With the
    // picture's offsets they give 300 + 7 = 307, 200 + 11 = 211 and 180 + 11 = 191.
    FEngine.SetCurrentRunRight(300);
    FEngine.SetCurrentRunTop(200);
    FEngine.SetCurrentParaTop(180);
  }

  // A floating picture w x h with offsets (7, 11).
  std::unique_ptr<TkwWordImage> Picture(int w = 40, int h = 30) {
    // The cast keeps the argument a typed pointer: make_unique would forward a bare nullptr as
    // std::nullptr_t, which converts to any pointer parameter.
    auto picture = std::make_unique<TkwWordImage>(static_cast<TkwResourceCollection*>(nullptr));
    picture->SetWidth(w);
    picture->SetHeight(h);
    picture->SetPositionX(7);
    picture->SetPositionY(11);
    return picture;
  }

  // Uses a new picture for each call, so no earlier placement can affect the result. The page
  // number stays in the engine afterwards, which is why it is set again before each placement.
  // Only X is meaningful here, since the vertical reference is left as constructed.
  int PlaceX(H relative, HA alignment, int page, int w = 40) {
    auto picture = Picture(w);
    picture->SetHRelativePosition(relative);
    picture->SetHAlignment(alignment);
    FEngine.SetPageNumber(page);
    FEngine.PositionDrawing(*picture, &FSection, kRegion);
    return picture->GetX();
  }

  int PlaceY(V relative, VA alignment, int page) {
    auto picture = Picture();
    picture->SetVRelativePosition(relative);
    picture->SetVAlignment(alignment);
    FEngine.SetPageNumber(page);
    FEngine.PositionDrawing(*picture, &FSection, kRegion);
    return picture->GetY();
  }

  // The region's top, 80, lies below the top margin, 50. That lets the vertical table show that
  // margin positions start from the section's margin: 50 + 11 = 61, not 91.
  static constexpr TRect kRegion{100, 80, 740, 960};
  TkwSection FSection;
  TkwDrawingLayoutEngine FEngine;
};

TEST_F(DrawingLayoutTest, HorizontalPositions) {
  struct Case {
    H Relative;
    HA Alignment;
    int Odd, Even;
  };
  // Without alignment the offset 7 is added to the reference's left edge; with left, right or
  // centre it is ignored. For the right margin strip, 740 to 800, that gives 747 unaligned, 740
  // left, 800 - 40 = 760 right and 770 - 20 = 750 centred. The character anchor has no width:
  // right alignment ends the picture at 300, so X is 260. Inside and outside margins swap strips
  // between odd and even pages.
  const Case cases[] = {
      {H::hrpCharacter, HA::dhaNoAlignment, 307, 307},   {H::hrpColumn, HA::dhaNoAlignment, 107, 107},
      {H::hrpMargin, HA::dhaNoAlignment, 107, 107},      {H::hrpLeftMargin, HA::dhaNoAlignment, 7, 7},
      {H::hrpPage, HA::dhaNoAlignment, 7, 7},            {H::hrpRightMargin, HA::dhaNoAlignment, 747, 747},
      {H::hrpInsideMargin, HA::dhaNoAlignment, 747, 7},  {H::hrpOutsideMargin, HA::dhaNoAlignment, 7, 747},
      {H::hrpCharacter, HA::dhaLeft, 300, 300},          {H::hrpColumn, HA::dhaLeft, 100, 100},
      {H::hrpMargin, HA::dhaLeft, 100, 100},             {H::hrpLeftMargin, HA::dhaLeft, 0, 0},
      {H::hrpRightMargin, HA::dhaLeft, 740, 740},        {H::hrpPage, HA::dhaLeft, 0, 0},
      {H::hrpInsideMargin, HA::dhaLeft, 740, 0},         {H::hrpOutsideMargin, HA::dhaLeft, 0, 740},
      {H::hrpCharacter, HA::dhaRight, 260, 260},         {H::hrpColumn, HA::dhaRight, 700, 700},
      {H::hrpMargin, HA::dhaRight, 700, 700},            {H::hrpLeftMargin, HA::dhaRight, 60, 60},
      {H::hrpRightMargin, HA::dhaRight, 760, 760},       {H::hrpPage, HA::dhaRight, 760, 760},
      {H::hrpInsideMargin, HA::dhaRight, 760, 60},       {H::hrpOutsideMargin, HA::dhaRight, 60, 760},
      {H::hrpCharacter, HA::dhaCenter, 280, 280},        {H::hrpColumn, HA::dhaCenter, 400, 400},
      {H::hrpMargin, HA::dhaCenter, 400, 400},           {H::hrpLeftMargin, HA::dhaCenter, 30, 30},
      {H::hrpRightMargin, HA::dhaCenter, 750, 750},      {H::hrpPage, HA::dhaCenter, 380, 380},
      {H::hrpInsideMargin, HA::dhaCenter, 750, 30},      {H::hrpOutsideMargin, HA::dhaCenter, 30, 750},
      // Inside and outside alignments keep the offset.
      {H::hrpPage, HA::dhaInside, 7, 7},                 {H::hrpMargin, HA::dhaOutside, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Relative) << "/" << int(c.Alignment));
    // Pages 1 and 2 represent the odd and even cases.
    EXPECT_EQ(PlaceX(c.Relative, c.Alignment, 1), c.Odd);
    EXPECT_EQ(PlaceX(c.Relative, c.Alignment, 2), c.Even);
  }
  // Halves go to the even neighbour: 400 - 21.5.
  EXPECT_EQ(PlaceX(H::hrpPage, HA::dhaCenter, 1, 43), 378);
  // Column offsets stop where the drawing would pass the page's right edge.
  EXPECT_EQ(PlaceX(H::hrpColumn, HA::dhaNoAlignment, 1, 750), 50);
}

TEST_F(DrawingLayoutTest, VerticalPositions) {
  struct Case {
    V Relative;
    VA Alignment;
    int Odd, Even;
  };
  // The picture is 30 high. Centred between the margins it starts at (50 + 960) / 2 - 15 = 490,
  // and at their bottom at 960 - 30 = 930. Inside alignment means the top on odd pages and the
  // bottom on even ones, and outside the reverse, so the margin rows read 50, 930 and 930, 50.
  const Case cases[] = {
      {V::vrpLine, VA::dvaNoAlignment, 211, 211},          {V::vrpBottomMargin, VA::dvaNoAlignment, 971, 971},
      {V::vrpMargin, VA::dvaNoAlignment, 61, 61},          {V::vrpParagraph, VA::dvaNoAlignment, 191, 191},
      {V::vrpTopMargin, VA::dvaNoAlignment, 11, 11},       {V::vrpPage, VA::dvaNoAlignment, 11, 11},
      {V::vrpBottomMargin, VA::dvaTop, 960, 960},          {V::vrpInsideMargin, VA::dvaTop, 0, 960},
      {V::vrpMargin, VA::dvaTop, 50, 50},                  {V::vrpTopMargin, VA::dvaTop, 0, 0},
      {V::vrpPage, VA::dvaTop, 0, 0},                      {V::vrpBottomMargin, VA::dvaCenter, 965, 965},
      {V::vrpOutsideMargin, VA::dvaCenter, 10, 965},       {V::vrpMargin, VA::dvaCenter, 490, 490},
      {V::vrpTopMargin, VA::dvaCenter, 10, 10},            {V::vrpPage, VA::dvaCenter, 485, 485},
      {V::vrpBottomMargin, VA::dvaBottom, 970, 970},       {V::vrpInsideMargin, VA::dvaBottom, 20, 970},
      {V::vrpMargin, VA::dvaBottom, 930, 930},             {V::vrpTopMargin, VA::dvaBottom, 20, 20},
      {V::vrpPage, VA::dvaBottom, 970, 970},               {V::vrpBottomMargin, VA::dvaInside, 960, 970},
      {V::vrpMargin, VA::dvaInside, 50, 930},              {V::vrpTopMargin, VA::dvaInside, 0, 20},
      {V::vrpPage, VA::dvaInside, 0, 970},                 {V::vrpBottomMargin, VA::dvaOutside, 970, 960},
      {V::vrpMargin, VA::dvaOutside, 930, 50},             {V::vrpTopMargin, VA::dvaOutside, 20, 0},
      {V::vrpPage, VA::dvaOutside, 970, 0},                {V::vrpInsideMargin, VA::dvaInside, 11, 11},
      // Aligned to the line or the paragraph, a drawing keeps its offset from it.
      {V::vrpLine, VA::dvaTop, 211, 211},                  {V::vrpParagraph, VA::dvaCenter, 191, 191},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Relative) << "/" << int(c.Alignment));
    EXPECT_EQ(PlaceY(c.Relative, c.Alignment, 1), c.Odd);
    EXPECT_EQ(PlaceY(c.Relative, c.Alignment, 2), c.Even);
  }
}

// The paragraph's top plus the offset is 180 - 500 = -320, which is held at 0.
TEST_F(DrawingLayoutTest, ParagraphOffsetAboveThePageStartsAtItsTop) {
  auto picture = Picture();
  picture->SetVRelativePosition(V::vrpParagraph);
  picture->SetVAlignment(VA::dvaNoAlignment);
  picture->SetPositionY(-500);
  FEngine.PositionDrawing(*picture, &FSection, kRegion);
  EXPECT_EQ(picture->GetY(), 0);
}

// The stored offsets must survive placement. If the result were written back into them, a second
// pass would start from 107 instead of 7 and the drawing would drift.
TEST_F(DrawingLayoutTest, PlacingAgainGivesTheSamePlace) {
  // A header laid out for every page, or a page laid out again, places its drawings once more.
  auto picture = Picture();
  picture->SetHRelativePosition(H::hrpMargin);
  picture->SetHAlignment(HA::dhaNoAlignment);
  picture->SetVRelativePosition(V::vrpMargin);
  picture->SetVAlignment(VA::dvaNoAlignment);
  TkwTextBox box;
  box.SetWidth(40);
  box.SetHeight(30);
  box.SetPositionX(7);
  box.SetPositionY(11);
  box.SetHRelativePosition(H::hrpMargin);
  box.SetHAlignment(HA::dhaNoAlignment);
  box.SetVRelativePosition(V::vrpMargin);
  box.SetVAlignment(VA::dvaNoAlignment);
  for (int pass = 0; pass < 3; ++pass) {
    FEngine.PositionDrawing(*picture, &FSection, kRegion);
    FEngine.PositionDrawing(box, &FSection, kRegion);
    EXPECT_EQ(picture->GetBoundingRect(), (TRect{107, 61, 147, 91}));
    EXPECT_EQ(box.GetBoundingRect(), (TRect{107, 61, 147, 91}));
  }
  // An inline drawing is not placed.
  picture->SetIsInLine(true);
  // 1 differs from the 107 that placement would give, so an unchanged value proves the inline
  // drawing was skipped.
  picture->SetX(1);
  FEngine.PositionDrawing(*picture, &FSection, kRegion);
  EXPECT_EQ(picture->GetX(), 1);
}

// Lists the rectangles one by one in path order, so the comparison also catches a wrong count or
// order that a joint bounding box would hide.
std::vector<TRect> RegionRects(const TkwPath& path) {
  std::vector<TRect> rects;
  for (const auto& item : path.GetPathItems()) rects.push_back(item->GetBoundingRect());
  return rects;
}

TEST_F(DrawingLayoutTest, WrapRegions) {
  // The picture (200, 300)-(260, 340) with distances 5, 6, 7, 8; another at (600, 300) has less room on its
  // right than on its left.
  struct Case {
    const char* Name;
    std::unique_ptr<TkwGraphicsWrap> (*Wrap)();
    TkwWrapText Side;
    int Left;
    std::vector<TRect> Expected;
  };
  // The lambdas capture nothing, so they convert to the function pointer in Case. The spelled-out
  // return type is needed because make_unique returns a pointer to the derived wrap.
  auto square = []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapSquare>(); };
  auto tight = []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapTight>(); };
  auto through = []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapThrough>(); };
  auto topBottom = []() -> std::unique_ptr<TkwGraphicsWrap> { return std::make_unique<TkwWrapTopAndBottom>(); };
  auto none = []() -> std::unique_ptr<TkwGraphicsWrap> { return nullptr; };
  const TRect b{200, 300, 260, 340};
  std::vector<Case> cases;
  cases.push_back({"none", none, TkwWrapText::wtBothSides, 200, {{0, 0, 0, 0}}});
  // Square regions grow by the distances: 200 - 5, 300 - 6, 260 + 7, 340 + 8. Naming a side for
  // the text extends the region over the other side to the column's edge. Largest compares the
  // room: at 200 there is 100 on the left and 480 on the right, so the left is blocked; at 600 it
  // is 500 against 80, so the right is.
  cases.push_back({"square", square, TkwWrapText::wtBothSides, 200, {{195, 294, 267, 348}}});
  cases.push_back({"square left", square, TkwWrapText::wtLeft, 200, {{195, 294, 740, 348}}});
  cases.push_back({"square right", square, TkwWrapText::wtRight, 200, {{100, 294, 267, 348}}});
  cases.push_back({"square largest", square, TkwWrapText::wtLargest, 200, {{100, 294, 267, 348}}});
  cases.push_back({"square largest", square, TkwWrapText::wtLargest, 600, {{595, 294, 740, 348}}});
  cases.push_back({"top and bottom", topBottom, TkwWrapText::wtBothSides, 200, {{100, 294, 740, 348}}});
  // Tight and through regions ignore the distances and hold two rectangles: the picture itself and
  // the blocked strip beside it, at the picture's height.
  cases.push_back({"tight", tight, TkwWrapText::wtBothSides, 200, {b, {260, 300, 740, 340}}});
  cases.push_back({"tight right", tight, TkwWrapText::wtRight, 200, {b, {100, 300, 200, 340}}});
  cases.push_back({"through largest", through, TkwWrapText::wtLargest, 600,
                   {{600, 300, 660, 340}, {660, 300, 740, 340}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto picture = Picture(60, 40);
    // Sets the final rectangle directly, so the region is tested apart from positioning.
    picture->SetBoundingRect(TRect{c.Left, 300, c.Left + 60, 340});
    picture->SetDistL(5);
    picture->SetDistT(6);
    picture->SetDistR(7);
    picture->SetDistB(8);
    auto wrap = c.Wrap();
    // The "none" case yields a null wrap, which has no side to set but is still handed to the
    // picture.
    if (wrap) wrap->SetWrapText(c.Side);
    picture->SetWrap(std::move(wrap));
    FEngine.InitializeDrawingRegion(*picture, &FSection, kRegion);
    EXPECT_EQ(RegionRects(picture->GetRegion()), c.Expected);
  }
}

// A zero-sized rectangle, as the "none" wrap produces, counts as no region while it is alone. Once
// a real rectangle joins it, it still takes part in the union, so the box starts at (0, 0) rather
// than (20, 20).
TEST(DrawingRegionBox, EmptyRegionKeepsNothingClear) {
  TkwPath path;
  TRect box{};
  EXPECT_FALSE(GetRegionBox(path, box));
  path.AddRectangle(TRect{0, 0, 0, 0});
  EXPECT_FALSE(GetRegionBox(path, box));
  path.AddRectangle(TRect{20, 20, 30, 30});
  ASSERT_TRUE(GetRegionBox(path, box));
  EXPECT_EQ(box, (TRect{0, 0, 30, 30}));
}

}  // namespace
}  // namespace kw
