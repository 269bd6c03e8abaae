#include "kwWordLayoutManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "kwWordDOMTextLine.h"

namespace kw {
namespace {

using flowtest::FixedWidthCanvas;
using flowtest::FlowDocumentBuilder;

// 10 points on the fixed-width canvas: 6 pixels a character, 16 high.
constexpr int kCharWidth = 6;
constexpr int kLineHeight = 16;

struct LaidLine {
  std::u16string Text;
  int Left = 0;
  int Top = 0;
};

std::u16string LineText(const TkwTextLine& line) {
  std::u16string text;
  for (TkwDocItem* item : line.GetItems())
    if (auto* piece = dynamic_cast<TkwTextitem*>(item)) text += piece->GetText();
  return text;
}

TkwTab Stop(TkwTabStopValue kind, int position, TkwTabStopChar leader = TkwTabStopChar::tscNone) {
  TkwTab tab;
  tab.SetTabStopValue(kind);
  tab.SetPosition(position);
  tab.SetLeadingChar(leader);
  return tab;
}

std::unique_ptr<TkwBorder> Side(int width, int space) {
  auto side = std::make_unique<TkwBorder>(width);
  side->Setspace(space);
  return side;
}

class PageLayoutEngineTest : public ::testing::Test {
 protected:
  TkwParagraph& Paragraph(TkwHAlignment alignment = TkwHAlignment::haLeft) { return FBuilder.Paragraph(alignment); }
  TkwParagraphProperties& Props(TkwParagraph& paragraph) { return *paragraph.GetFinalParagraphProperties(); }

  // Lays the body out in region until the region is full; true when it is.
  bool Layout(const TRect& region, int pageNumber = 1) {
    FBody = FBuilder.TakeBody();
    FEngine = std::make_unique<TkwPageLayoutEngine>(nullptr, region, pageNumber, 0, FCanvas);
    bool full = false;
    for (const auto& item : FBody) {
      auto* paragraph = dynamic_cast<TkwParagraph*>(item.get());
      if (paragraph == nullptr) continue;
      TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
      full = FEngine->ProcessParagraph(*paragraph, cause, &FNumPages);
      if (full) break;
    }
    FEngine->FinalizeLayout();
    FOwned = FEngine->TakeOwnedElements();
    return full;
  }

  std::vector<LaidLine> Lines() const {
    std::vector<LaidLine> lines;
    for (TkwDocItem* item : FEngine->GetPageElements())
      if (auto* line = dynamic_cast<TkwTextLine*>(item))
        lines.push_back({LineText(*line), line->GetCount() > 0 ? line->GetItem(0)->GetX() : 0, line->GetY()});
    return lines;
  }

  std::vector<TkwLine*> BorderLines() const {
    std::vector<TkwLine*> lines;
    for (TkwDocItem* item : FEngine->GetPageElements())
      if (auto* line = dynamic_cast<TkwLine*>(item)) lines.push_back(line);
    return lines;
  }

  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  FixedWidthCanvas FCanvas;
  ObjectList<TkwDocItem> FBody;
  std::vector<TkwNumPages*> FNumPages;
  std::unique_ptr<TkwPageLayoutEngine> FEngine;
  ObjectList<TkwDocItem> FOwned;
};

TEST_F(PageLayoutEngineTest, WordFitsUpToTwoPixelsBeforeTheRightEdge) {
  // "aaaa " and "bbbb" end at 54: the line holds them while 54 <= right - 2.
  struct Case {
    int Right;
    std::size_t Lines;
  };
  for (const Case c : {Case{56, 1}, Case{57, 1}, Case{55, 2}}) {
    SCOPED_TRACE(c.Right);
    FBuilder.Run(Paragraph(), u"aaaa bbbb");
    Layout(TRect{0, 0, c.Right, 1000});
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), c.Lines);
    if (c.Lines == 2) {
      EXPECT_EQ(lines[1].Text, u"bbbb");
      EXPECT_EQ(lines[1].Top, kLineHeight);
    }
  }
}

TEST_F(PageLayoutEngineTest, TabStopsPlaceTheTextAfterTheTab) {
  // 16 characters bring the pen to x = 100 in a region starting at 4.
  const std::u16string lead(16, u'x');
  struct Case {
    const char* Name;
    TkwTabList Stops;
    int DefaultStop;
    std::u16string After;
    int Expected;  // left of the text after the tab
  };
  const Case cases[] = {
      {"default stop", {}, 48, u"word", 144},
      {"no stop at all", {}, 0, u"word", 100},
      {"left stop", {Stop(TkwTabStopValue::tsvStart, 200)}, 48, u"word", 204},
      {"centre stop", {Stop(TkwTabStopValue::tsvCenter, 200)}, 0, u"word four", 204 - 27},
      {"end stop", {Stop(TkwTabStopValue::tsvEnd, 300)}, 0, u"two words", 304 - 54},
      {"stop left of the pen is passed", {Stop(TkwTabStopValue::tsvStart, 50), Stop(TkwTabStopValue::tsvStart, 150)}, 0,
       u"word", 154},
      {"clear and bar stops are skipped",
       {Stop(TkwTabStopValue::tsvClear, 120), Stop(TkwTabStopValue::tsvBar, 130), Stop(TkwTabStopValue::tsvStart, 160)},
       0, u"word", 164},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwParagraph& paragraph = Paragraph();
    Props(paragraph).GetTabs() = c.Stops;
    Props(paragraph).SetDefaultTabStop(c.DefaultStop);
    FBuilder.Run(paragraph, lead);
    FBuilder.Break(paragraph, TkwBreakType::btTab);
    TkwRun& after = FBuilder.Run(paragraph, c.After);
    Layout(TRect{4, 0, 1000, 1000});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(after.GetItem(0)->GetX(), c.Expected);
  }
}

TEST_F(PageLayoutEngineTest, DecimalStopAlignsThePoint) {
  TkwParagraph& paragraph = Paragraph();
  Props(paragraph).GetTabs().push_back(Stop(TkwTabStopValue::tsvDecimal, 300));
  FBuilder.Run(paragraph, u"a");
  FBuilder.Break(paragraph, TkwBreakType::btTab);
  TkwRun& number = FBuilder.Run(paragraph, u"1234.5");
  Layout(TRect{0, 0, 1000, 1000});
  ASSERT_EQ(number.GetCount(), 3);  // "1234", ".", "5"
  EXPECT_EQ(number.GetItem(1)->GetX(), 300);
  EXPECT_EQ(number.GetItem(0)->GetX(), 300 - 4 * kCharWidth);
}

TEST_F(PageLayoutEngineTest, DotLeaderFillsTheTabGapButItsLastTwoCharacters) {
  TkwParagraph& paragraph = Paragraph();
  Props(paragraph).GetTabs().push_back(Stop(TkwTabStopValue::tsvStart, 66, TkwTabStopChar::tscDot));
  FBuilder.Run(paragraph, u"a");
  FBuilder.Break(paragraph, TkwBreakType::btTab);
  FBuilder.Run(paragraph, u"b");
  Layout(TRect{0, 0, 1000, 1000});
  // The gap from 6 to 66 takes a dot every 6 pixels while two more would still fit: 8 dots.
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Text, u"a........b");
}

// A face whose full stop has no width.
class NoDotCanvas : public FixedWidthCanvas {
 public:
  TSize Measure(const UnicodeString& text) override {
    TSize size = FixedWidthCanvas::Measure(text);
    if (text == u".") size.cx = 0;
    return size;
  }
};

TEST(PageLayoutEngineLeader, ZeroWidthLeaderCharacterGivesNoLeader) {
  TkwDocumentMediator mediator{nullptr};
  FlowDocumentBuilder builder{mediator};
  NoDotCanvas canvas;
  TkwParagraph& paragraph = builder.Paragraph();
  paragraph.GetFinalParagraphProperties()->GetTabs().push_back(
      Stop(TkwTabStopValue::tsvStart, 66, TkwTabStopChar::tscDot));
  builder.Run(paragraph, u"a");
  builder.Break(paragraph, TkwBreakType::btTab);
  TkwRun& after = builder.Run(paragraph, u"b");
  ObjectList<TkwDocItem> body = builder.TakeBody();
  TkwPageLayoutEngine engine(nullptr, TRect{0, 0, 1000, 1000}, 1, 0, canvas);
  TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
  EXPECT_FALSE(engine.ProcessParagraph(paragraph, cause));
  ASSERT_EQ(engine.GetPageElements().GetCount(), 1);
  EXPECT_EQ(LineText(static_cast<TkwTextLine&>(*engine.GetPageElements().GetItem(0))), u"ab");
  EXPECT_EQ(after.GetItem(0)->GetX(), 66);
}

TEST_F(PageLayoutEngineTest, RightAlignedListLabelEndsAtTheFirstLineStart) {
  TkwParagraph& paragraph = Paragraph();
  Props(paragraph).SetLeftIndent(48);
  Props(paragraph).SetHanging(24);
  ParagraphTagOf(paragraph).SetIsNumParagraph(true);
  ParagraphTagOf(paragraph).SetNumberAlignment(TkwHAlignment::haRight);
  TkwRun& label = FBuilder.Run(paragraph, u"12.");
  TkwRun& text = FBuilder.Run(paragraph, u"item");
  Layout(TRect{0, 0, 1000, 1000});
  EXPECT_EQ(label.GetItem(0)->GetBoundingRect().Right, 24);
  EXPECT_EQ(text.GetItem(0)->GetX(), 48);  // the end of the hanging space
}

TEST_F(PageLayoutEngineTest, LineBreakStartsANewLineBox) {
  TkwParagraph& first = Paragraph();
  FBuilder.Run(first, u"one");
  FBuilder.Break(first, TkwBreakType::btLine);
  FBuilder.Run(first, u"two");
  FBuilder.Run(Paragraph(), u"three");
  Layout(TRect{0, 0, 1000, 1000});
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].Text, u"two");
  EXPECT_EQ(lines[1].Top, kLineHeight);
  EXPECT_EQ(lines[2].Top, 2 * kLineHeight);  // below "two", not over it
}

TEST_F(PageLayoutEngineTest, LineBreakAtTheBottomLeavesTheRestOver) {
  TkwParagraph& paragraph = Paragraph();
  FBuilder.Run(paragraph, u"one");
  FBuilder.Break(paragraph, TkwBreakType::btLine);
  FBuilder.Run(paragraph, u"two");
  EXPECT_TRUE(Layout(TRect{0, 0, 1000, kLineHeight + 10}));
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(FEngine->GetPrevPara(), &paragraph);
  EXPECT_EQ(FEngine->GetLeftOverRunIndex(), 2);
  EXPECT_EQ(FEngine->GetLeftOverRunItemIndex(), 0);
}

TEST_F(PageLayoutEngineTest, FirstItemOfAFreshRegionIsTakenWhateverItsHeight) {
  FBuilder.Run(Paragraph(), u"tall", 40);
  TkwParagraph& second = Paragraph();
  FBuilder.Run(second, u"next");
  EXPECT_TRUE(Layout(TRect{0, 0, 1000, 20}));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Text, u"tall");
  EXPECT_EQ(FEngine->GetPrevPara(), &second);
  EXPECT_EQ(FEngine->GetLeftOverRunIndex(), 0);
}

TEST_F(PageLayoutEngineTest, FreshRegionTakesAnInlinePictureTallerThanIt) {
  FBuilder.Picture(Paragraph(), u"pic", TSize{50, 500});
  EXPECT_FALSE(Layout(TRect{0, 0, 1000, 100}));
  ASSERT_EQ(FEngine->GetPageElements().GetCount(), 1);
  EXPECT_EQ(FEngine->GetY(), 500);
}

TEST_F(PageLayoutEngineTest, PageBreakBeforeLeavesTheParagraphForTheNextRegion) {
  TkwParagraph& first = Paragraph();
  Props(first).SetPageBreakBefore(true);
  FBuilder.Run(first, u"top");
  TkwParagraph& second = Paragraph();
  Props(second).SetPageBreakBefore(true);
  FBuilder.Run(second, u"later");
  EXPECT_TRUE(Layout(TRect{0, 0, 1000, 1000}));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Text, u"top");
  EXPECT_EQ(FEngine->GetPrevPara(), &second);
  EXPECT_EQ(FEngine->GetLeftOverRunIndex(), 0);
}

TEST_F(PageLayoutEngineTest, PageBreakInARunOfItsOwnLeavesTheFollowingRuns) {
  TkwParagraph& paragraph = Paragraph();
  FBuilder.Run(paragraph, u"before");
  FBuilder.Break(paragraph, TkwBreakType::btPage);
  FBuilder.Run(paragraph, u"after");
  EXPECT_TRUE(Layout(TRect{0, 0, 1000, 1000}));
  EXPECT_TRUE(FEngine->GetPageBreakEncountered());
  EXPECT_EQ(FEngine->GetPrevPara(), &paragraph);
  EXPECT_EQ(FEngine->GetLeftOverRunIndex(), 2);
  EXPECT_EQ(FEngine->GetLeftOverRunItemIndex(), 0);
}

TEST_F(PageLayoutEngineTest, SpacingBetweenParagraphsCollapsesToTheLarger) {
  struct Case {
    bool Contextual;
    int Gap;
  };
  for (const Case c : {Case{false, 20}, Case{true, 0}}) {
    SCOPED_TRACE(c.Contextual);
    TkwParagraph& first = Paragraph();
    Props(first).SetSpaceAfter(12);
    Props(first).SetContextualSpace(c.Contextual);
    FBuilder.Run(first, u"a");
    TkwParagraph& second = Paragraph();
    Props(second).SetSpaceBefore(20);
    Props(second).SetContextualSpace(c.Contextual);
    FBuilder.Run(second, u"b");
    Layout(TRect{0, 0, 1000, 1000});
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[1].Top - kLineHeight, c.Gap);
  }
}

TEST_F(PageLayoutEngineTest, LineSpacingRules) {
  struct Case {
    TkwSpacingRule Rule;
    int Spacing;
    int LineHeight;
    int Expected;
  };
  const Case cases[] = {
      {TkwSpacingRule::srAuto, 360, 20, 30},       {TkwSpacingRule::srAuto, 480, 20, 40},
      {TkwSpacingRule::srExact, 300, 35, 20},      {TkwSpacingRule::srAtleast, 300, 25, 25},
      {TkwSpacingRule::srAtleast, 300, 15, 20},    {TkwSpacingRule::srAuto, 0, 20, 20},
      {TkwSpacingRule::srAuto, kUnset, 20, 20},    {TkwSpacingRule::srAuto, 2147483646, 20, kMaxLayoutLength},
      {TkwSpacingRule::srExact, 2147483646, 20, kMaxLayoutLength},
  };
  TkwPageLayoutEngine engine(nullptr, TRect{0, 0, 100, 100}, 1, 0, FCanvas);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Spacing);
    TkwParagraphProperties properties;
    properties.SetLineSpacingRule(c.Rule);
    properties.SetLineSpacing(c.Spacing);
    EXPECT_EQ(engine.GetLineSpacing(&properties, c.LineHeight), c.Expected);
  }
  EXPECT_EQ(engine.GetLineSpacing(nullptr, 17), 17);
}

TEST_F(PageLayoutEngineTest, HugeLengthsAreClamped) {
  TkwParagraph& paragraph = Paragraph();
  Props(paragraph).SetSpaceBefore(2147483646);
  Props(paragraph).SetSpaceAfter(2147483646);
  FBuilder.Run(paragraph, u"far");
  FBuilder.Run(Paragraph(), u"farther");
  EXPECT_TRUE(Layout(TRect{0, 0, 1000, 1000}));
  EXPECT_LE(FEngine->GetY(), 3 * kMaxLayoutLength);
}

TEST_F(PageLayoutEngineTest, EmptyParagraphTakesTheHeightOfItsMark) {
  Paragraph();
  FBuilder.Run(Paragraph(), u"after");
  Layout(TRect{0, 0, 1000, 1000});
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Top, kLineHeight);
}

TEST_F(PageLayoutEngineTest, Alignment) {
  struct Case {
    TkwHAlignment Alignment;
    std::vector<int> Lefts;  // of the pieces of the first line, then of the last line's first piece
  };
  // Region 0..44: "aa bb " ends at 36, "cc" goes to the second line.
  const Case cases[] = {
      {TkwHAlignment::haLeft, {0, 18, 0}},
      {TkwHAlignment::haCenter, {4, 22, 16}},  // (44 - 36) / 2 and (44 - 12) / 2
      {TkwHAlignment::haRight, {8, 32, 32}},   // the trailing space hangs past the edge
      {TkwHAlignment::haJustify, {0, 32, 0}},  // the last line is not stretched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Alignment));
    TkwParagraph& paragraph = Paragraph(c.Alignment);
    FBuilder.Run(paragraph, u"aa bb cc");
    TkwRun& run = *static_cast<TkwRun*>(paragraph.GetItem(0));
    Layout(TRect{0, 0, 44, 1000});
    ASSERT_EQ(Lines().size(), 2u);
    std::vector<int> lefts;
    for (TkwDocItem* item : static_cast<TkwTextLine*>(FEngine->GetPageElements().GetItem(0))->GetItems())
      if (dynamic_cast<TkwTextitem*>(item)->GetText() != u" ") lefts.push_back(item->GetX());
    lefts.push_back(Lines()[1].Left);
    EXPECT_EQ(lefts, c.Lefts);
    EXPECT_GT(run.GetCount(), 0);
  }
}

TEST_F(PageLayoutEngineTest, ParagraphBoxSpansItsWidestLine) {
  TkwParagraph& paragraph = Paragraph();
  FBuilder.Run(paragraph, u"aaaaaaaa b");
  Layout(TRect{0, 0, 60, 1000});
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(paragraph.GetBoundingRect(), (TRect{0, 0, 54, 2 * kLineHeight}));
}

TEST_F(PageLayoutEngineTest, ParagraphsWithTheSameBorderShareOneBox) {
  for (const char16_t* text : {u"a", u"b", u"c"}) {
    TkwParagraph& paragraph = Paragraph();
    auto border = std::make_unique<TkwParaBorder>();
    border->SetTop(Side(1, 2));
    border->SetBottom(Side(1, 2));
    border->SetLeft(Side(1, 4));
    border->SetRight(Side(1, 4));
    paragraph.GetParagraphProperties()->SetParaBorder(std::move(border));
    FBuilder.Run(paragraph, text);
  }
  Layout(TRect{10, 10, 200, 1000});
  const auto lines = BorderLines();
  ASSERT_EQ(lines.size(), 4u);
  int horizontal = 0;
  for (const TkwLine* line : lines) horizontal += line->GetstartY() == line->GetendY() ? 1 : 0;
  EXPECT_EQ(horizontal, 2);
  // The top side's space and width above the first line; each paragraph below keeps the bottom side's width.
  EXPECT_EQ(Lines()[0].Top, 13);
  EXPECT_EQ(Lines()[2].Top, 13 + 2 * (kLineHeight + 1));
}

TEST_F(PageLayoutEngineTest, BottomBorderAloneIsDrawn) {
  TkwParagraph& paragraph = Paragraph();
  auto border = std::make_unique<TkwParaBorder>();
  border->SetBottom(Side(2, 1));
  paragraph.GetParagraphProperties()->SetParaBorder(std::move(border));
  FBuilder.Run(paragraph, u"rule below");
  Layout(TRect{0, 0, 200, 1000});
  const auto lines = BorderLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->GetstartY(), kLineHeight + 1);
  EXPECT_EQ(FEngine->GetY(), kLineHeight + 3);
}

TEST_F(PageLayoutEngineTest, PageFieldsShowTheEnginesPageNumber) {
  struct Case {
    int Page;
    std::u16string Shown;
  };
  for (const Case& c : {Case{0, u"***"}, Case{7, u"7"}}) {
    TkwParagraph& paragraph = Paragraph();
    FBuilder.Run(paragraph, u"page ");
    auto& page = static_cast<TkwLayoutNumberField&>(FBuilder.Field(paragraph, u"PAGE", u"1"));
    auto& pages = static_cast<TkwNumPages&>(FBuilder.Field(paragraph, u"NUMPAGES", u"1"));
    Layout(TRect{0, 0, 1000, 1000}, c.Page);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].Text, u"page " + c.Shown + u"***");
    ASSERT_NE(page.GetTextItem(), nullptr);
    EXPECT_EQ(page.GetTextItem()->GetText(), c.Shown);
    EXPECT_EQ(FNumPages, std::vector<TkwNumPages*>{&pages});
    FNumPages.clear();
  }
}

}  // namespace
}  // namespace kw
