/*
 * Checks how a line of text places the items added to it: vertically by MoveToBaseLine,
 * horizontally by JustifyTextLine and as a whole by the shift methods. The line refers to items
 * that others own, and frees the clip items it puts in itself. A caller sets bounding rectangles,
 * adds the items, sets the line's heights and spacing rule, and then calls the placing method,
 * which rewrites the rectangles. Clone differs in that the new line owns its copies.
 */
#include "kwWordDOMTextLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ItemCast.h"
#include "Lists.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMParagraphs.h"

namespace kw {
namespace {

// A line over items the fixture owns, as the page owns them in the layout.
class FlowModelTextLine : public ::testing::Test {
 protected:
  // Adds an item whose top is at FTop and whose run properties stay in the fixture, because the
  // item takes just a pointer to them.
  TkwTextitem& Text(UnicodeString text, int x, int width, int height,
                    TkwTextAlignment alignment = TkwTextAlignment::taBaseline) {
    auto& properties = *FProperties.Add(std::make_unique<TkwRunProperties>());
    properties.SetTextAlignment(alignment);
    auto& item = static_cast<TkwTextitem&>(*FItems.Add(std::make_unique<TkwTextitem>(std::move(text), &properties)));
    item.SetBoundingRect(TRect{x, FTop, x + width, FTop + height});
    FLine.Add(&item);
    return item;
  }

  static constexpr int FTop = 100;
  // Members are destroyed in reverse order: the line goes first, then the items it points to, then
  // the properties those point to. Keep this order.
  ObjectList<TkwRunProperties> FProperties;
  ObjectList<TkwDocItem> FItems;
  TkwTextLine FLine;
};

TEST_F(FlowModelTextLine, RaiseOnlySetters) {
  FLine.SetLineHeight(20);
  FLine.SetLineHeight(12);
  EXPECT_EQ(FLine.GetLineHeight(), 20);
  EXPECT_EQ(FLine.GetHeight(), 20);
  FLine.SetTextHeight(9);
  FLine.SetTextHeight(3);
  EXPECT_EQ(FLine.GetTextHeight(), 9);
}

TEST_F(FlowModelTextLine, ItemsKeepTheirHeightOnEveryRow) {
  struct Case {
    TkwSpacingRule Rule;
    int ActualLineHeight;
    TkwTextAlignment Alignment;
    int Bottom;  // relative to the line's top
  };
  // Line height 20, item 12 high. Exact and at-least spacing give the bottom; automatic spacing the top.
  const std::vector<Case> cases = {
      {TkwSpacingRule::srAuto, 0, TkwTextAlignment::taBaseline, 20},
      {TkwSpacingRule::srAuto, 0, TkwTextAlignment::taSuperscript, -5 + 12},
      {TkwSpacingRule::srAuto, 0, TkwTextAlignment::taSubscript, 10 + 12},
      {TkwSpacingRule::srExact, 20, TkwTextAlignment::taBaseline, 20},
      {TkwSpacingRule::srExact, 30, TkwTextAlignment::taBaseline, 25},
      {TkwSpacingRule::srExact, 16, TkwTextAlignment::taBaseline, 16},
      {TkwSpacingRule::srExact, 20, TkwTextAlignment::taSuperscript, 20},
      {TkwSpacingRule::srExact, 20, TkwTextAlignment::taSubscript, 20},
      {TkwSpacingRule::srAtleast, 20, TkwTextAlignment::taBaseline, 20},
      {TkwSpacingRule::srAtleast, 24, TkwTextAlignment::taSuperscript, 24},
      {TkwSpacingRule::srAtleast, 24, TkwTextAlignment::taSubscript, 24},
  };
  // The item starts 12 high at the line's top. Automatic spacing moves a baseline item's bottom to
  // 20, lifts a superscript 5 above the top (-5 to 7) and starts a subscript 10 below it (10 to
  // 22). Exact spacing of 30 over a line height of 20 gives 25, adding half of the ten extra
  // pixels, and 16 gives 16, so the item ends within the reduced height.
  for (const Case& c : cases) {
    TkwTextLine line;
    TkwRunProperties properties;
    properties.SetTextAlignment(c.Alignment);
    TkwTextitem item(u"x", &properties);
    item.SetBoundingRect(TRect{5, FTop, 15, FTop + 12});
    line.Add(&item);
    line.SetLineHeight(20);
    line.SetSpacingRule(c.Rule);
    line.SetActualLineHeight(c.ActualLineHeight);
    int endY = FTop;
    line.MoveToBaseLine(endY);
    EXPECT_EQ(item.GetHeight(), 12) << static_cast<int>(c.Rule) << "/" << static_cast<int>(c.Alignment);
    EXPECT_EQ(item.GetBoundingRect().Bottom - FTop, c.Bottom)
        << static_cast<int>(c.Rule) << "/" << c.ActualLineHeight << "/" << static_cast<int>(c.Alignment);
    EXPECT_EQ(item.GetX(), 5);
    // The item is destroyed before the line, being declared later, so the line has to let go of it
    // first.
    line.Clear();
  }
}

TEST_F(FlowModelTextLine, AutomaticLineAlignsBottoms) {
  TkwTextitem& small = Text(u"a", 0, 10, 10);
  TkwTextitem& large = Text(u"b", 10, 10, 19);
  FLine.SetLineHeight(19);
  int endY = FTop;
  FLine.MoveToBaseLine(endY);
  EXPECT_EQ(small.GetBoundingRect().Bottom, FTop + 19);
  EXPECT_EQ(large.GetBoundingRect().Bottom, FTop + 19);
  EXPECT_EQ(FLine.GetCount(), 2) << "no clip";
}

TEST_F(FlowModelTextLine, ExactLineClippedWhenMoreThanTenPixelsLower) {
  // The two values sit on both sides of the limit: 20 - 9 = 11 is clipped, 20 - 10 = 10 is not.
  for (const int alh : {9, 10}) {
    TkwTextLine line;
    TkwRunProperties properties;
    TkwTextitem item(u"x", &properties);
    item.SetBoundingRect(TRect{5, FTop, 25, FTop + 20});
    line.Add(&item);
    line.SetLineHeight(20);
    line.SetSpacingRule(TkwSpacingRule::srExact);
    line.SetActualLineHeight(alh);
    int endY = FTop;
    line.MoveToBaseLine(endY);
    const bool clipped = 20 - alh > 10;
    // Clipping wraps the item: the clip at index 0, the item at 1 and the reset at 2.
    ASSERT_EQ(line.GetCount(), clipped ? 3 : 1) << alh;
    if (clipped) {
      auto& clip = CastItem<TkwClipRect>(*line.GetItem(0));
      EXPECT_EQ(clip.GetCombineMode(), TkwCombineMode::cmIntersect);
      EXPECT_EQ(clip.GetBoundingRect(), (TRect{5, FTop, 25, FTop + alh}));
      EXPECT_NE(dynamic_cast<TkwResetClip*>(line.GetItem(2)), nullptr);
    }
    line.Clear();
    line.Add(&item);  // the line frees only its own clip items
    line.Clear();
  }
}

TEST_F(FlowModelTextLine, JustifyWidensAfterSingleSpaces) {
  // "ab" " " "cd" " " "ef": 7 pixels over two gaps, the extra pixel to the last.
  TkwTextitem& a = Text(u"ab", 0, 12, 10);
  Text(u" ", 12, 6, 10);
  TkwTextitem& c = Text(u"cd", 18, 12, 10);
  Text(u" ", 30, 6, 10);
  TkwTextitem& e = Text(u"ef", 36, 12, 10);
  // 7 / 2 gives 3 with 1 left over. The first gap gets 3 and the last 4, so "cd" moves by 3 and
  // "ef" by 3 + 4 = 7.
  FLine.JustifyTextLine(7);
  EXPECT_EQ(a.GetX(), 0);
  EXPECT_EQ(c.GetX(), 18 + 3);
  EXPECT_EQ(e.GetX(), 36 + 7);
  EXPECT_EQ(e.GetBoundingRect().Right, 48 + 7) << "the line ends at its edge";
}

TEST_F(FlowModelTextLine, JustifyIgnoresWordsWithSpacesAndNonPositiveShifts) {
  // A leading space joined into a word is not a gap: nothing moves past the edge.
  TkwTextitem& first = Text(u" ab", 0, 18, 10);
  TkwTextitem& second = Text(u"cd", 18, 12, 10);
  FLine.JustifyTextLine(10);
  EXPECT_EQ(first.GetX(), 0);
  EXPECT_EQ(second.GetX(), 18);
  // Now there is a real gap, so the negative shift alone explains why nothing moves.
  Text(u" ", 30, 6, 10);
  TkwTextitem& last = Text(u"x", 36, 6, 10);
  FLine.JustifyTextLine(-4);
  EXPECT_EQ(last.GetX(), 36);
}

TEST_F(FlowModelTextLine, ShiftsMoveTextAndImagesOnly) {
  TkwTextitem& text = Text(u"a", 10, 10, 12);
  auto& image = static_cast<TkwDocImage&>(*FItems.Add(std::make_unique<TkwDocImage>(static_cast<TkwResourceCollection*>(nullptr))));
  // The image starts at 90 and the text at 100. ShiftYPosTo gives both the top 200 and does not
  // move them by a common distance; their heights of 20 and 12 stay.
  image.SetBoundingRect(TRect{20, 90, 50, 110});
  FLine.Add(&image);
  auto& rect = *FItems.Add(std::make_unique<TkwGraphicRect>(0, 0, 5, 5));
  FLine.Add(&rect);
  FLine.ShiftTextItems(3, 4);
  EXPECT_EQ(text.GetBoundingRect(), (TRect{13, FTop + 4, 23, FTop + 16}));
  EXPECT_EQ(image.GetBoundingRect(), (TRect{23, 94, 53, 114}));
  EXPECT_EQ(rect.GetBoundingRect(), (TRect{0, 0, 5, 5}));
  FLine.ShiftYPosTo(200);
  EXPECT_EQ(text.GetBoundingRect(), (TRect{13, 200, 23, 212}));
  EXPECT_EQ(image.GetBoundingRect(), (TRect{23, 200, 53, 220}));
}

TEST_F(FlowModelTextLine, CloneOwnsCopiesOfItsItems) {
  Text(u"a", 10, 10, 12);
  FLine.SetLineHeight(14);
  FLine.SetSpacingRule(TkwSpacingRule::srExact);
  FLine.SetActualLineHeight(16);
  FLine.SetTabCounter(2);
  std::unique_ptr<TkwDocItem> copy = FLine.Clone();
  auto& line = CastItem<TkwTextLine>(*copy);
  ASSERT_EQ(line.GetCount(), 1);
  // A shared pointer here would leave the copy dependent on the fixture's items.
  EXPECT_NE(line.GetItem(0), FLine.GetItem(0));
  EXPECT_EQ(CastItem<TkwTextitem>(*line.GetItem(0)).GetText(), u"a");
  EXPECT_EQ(line.GetLineHeight(), 14);
  EXPECT_EQ(line.GetActualLineHeight(), 16);
  EXPECT_EQ(line.GetSpacingRule(), TkwSpacingRule::srExact);
  EXPECT_EQ(line.GetTabCounter(), 2);
}

}  // namespace
}  // namespace kw
