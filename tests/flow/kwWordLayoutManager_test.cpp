#include "kwWordLayoutManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "Fonts.h"
#include "Numbers.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMTextLine.h"
#include "kwvCanvas.h"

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

TEST_F(PageLayoutEngineTest, WordFitsUpToTheRightEdge) {
  // "aaaa " and "bbbb " end at 60, "bbbb" without its blank at 54: the word stays while 54 <= right, its
  // blank hanging past the edge.
  struct Case {
    int Right;
    std::u16string SecondLine;
  };
  for (const Case& c : {Case{55, u"cc"}, Case{54, u"cc"}, Case{53, u"bbbb cc"}}) {
    SCOPED_TRACE(c.Right);
    FBuilder.Run(Paragraph(), u"aaaa bbbb cc");
    Layout(TRect{0, 0, c.Right, 1000});
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Text, c.SecondLine);
    EXPECT_EQ(lines[1].Top, kLineHeight);
  }
}

// Characters 3.5 pixels wide: "aa " measures 10.5 and rounds to 11.
class HalfPixelCanvas : public FixedWidthCanvas {
 public:
  TSize Measure(const UnicodeString& text) override {
    return {static_cast<int>(std::lround(MeasureWidth(text))), FixedWidthCanvas::Measure(text).cy};
  }
  double MeasureWidth(const UnicodeString& text) override { return 3.5 * static_cast<double>(text.size()); }
};

TEST(PageLayoutEngineWidths, WordsAddUpUnrounded) {
  // Ten words, nine of them "aa " (10.5 each): the last ends at 101.5, where the rounded widths would add up
  // to 106. The pen follows the exact sum, so the words sit at 0, 11, 21, 32, ... and the last at 95.
  struct Case {
    int Right;
    std::size_t Lines;
  };
  for (const Case& c : {Case{102, 1}, Case{101, 2}}) {
    SCOPED_TRACE(c.Right);
    TkwDocumentMediator mediator{nullptr};
    FlowDocumentBuilder builder{mediator};
    builder.Run(builder.Paragraph(TkwHAlignment::haLeft), u"aa aa aa aa aa aa aa aa aa aa");
    ObjectList<TkwDocItem> body = builder.TakeBody();
    HalfPixelCanvas canvas;
    TkwPageLayoutEngine engine(nullptr, TRect{0, 0, c.Right, 1000}, 1, 0, canvas);
    TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
    EXPECT_FALSE(engine.ProcessParagraph(static_cast<TkwParagraph&>(**body.begin()), cause));
    engine.FinalizeLayout();
    const ObjectList<TkwDocItem> owned = engine.TakeOwnedElements();
    std::vector<int> lefts;
    std::size_t lines = 0;
    for (TkwDocItem* item : engine.GetPageElements())
      if (auto* line = dynamic_cast<TkwTextLine*>(item)) {
        ++lines;
        for (TkwDocItem* piece : line->GetItems())
          if (dynamic_cast<TkwTextitem*>(piece) != nullptr) lefts.push_back(piece->GetX());
      }
    EXPECT_EQ(lines, c.Lines);
    ASSERT_EQ(lefts.size(), 10u);
    EXPECT_EQ(std::vector<int>(lefts.begin(), lefts.begin() + 4), (std::vector<int>{0, 11, 21, 32}));
    EXPECT_EQ(lefts[8], 84);
    EXPECT_EQ(lefts[9], c.Lines == 1 ? 95 : 0);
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
    int Indent = 0;
  };
  const Case cases[] = {
      // Default stops repeat from the region's left edge (the margin).
      {"default stop", {}, 48, u"word", 148},
      {"default stops do not move with the indent", {}, 48, u"word", 148, 12},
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
    Props(paragraph).SetLeftIndent(c.Indent);
    FBuilder.Run(paragraph, lead);
    FBuilder.Break(paragraph, TkwBreakType::btTab);
    TkwRun& after = FBuilder.Run(paragraph, c.After);
    Layout(TRect{4, 0, 1000, 1000});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(after.GetItem(0)->GetX(), c.Expected);
  }
}

// A page number after a tab stands at the stop like any text: a footer's date, tab, page number and a full
// stop show the number at the right stop, not run on after the date.
TEST_F(PageLayoutEngineTest, PageNumberAfterATabStandsAtTheStop) {
  TkwParagraph& paragraph = Paragraph();
  Props(paragraph).GetTabs().push_back(Stop(TkwTabStopValue::tsvEnd, 300));
  FBuilder.Run(paragraph, u"15/12/26");
  FBuilder.Break(paragraph, TkwBreakType::btTab);
  auto& page = static_cast<TkwLayoutNumberField&>(FBuilder.Field(paragraph, u"PAGE", u"0"));
  TkwRun& stop = FBuilder.Run(paragraph, u".");
  Layout(TRect{4, 0, 1000, 1000});
  ASSERT_EQ(Lines().size(), 1u);
  ASSERT_NE(page.GetTextItem(), nullptr);
  const int digits = int(page.GetTextItem()->GetText().size());
  EXPECT_EQ(page.GetTextItem()->GetX(), 304 - (digits + 1) * kCharWidth);
  EXPECT_EQ(stop.GetItem(0)->GetX(), 304 - kCharWidth);
}

// A stop at the right margin aligns its text to the line's edge instead of pushing the last word onto a line
// of its own.
TEST_F(PageLayoutEngineTest, StopsAtTheMarginKeepTheirTextOnTheLine) {
  struct Case {
    const char* Name;
    TkwTabStopValue Kind;
    int Expected;  // left of "two words" (54 wide): its end at the edge at 304
  };
  for (const Case& c : {Case{"end stop", TkwTabStopValue::tsvEnd, 304 - 54},
                        Case{"centre stop", TkwTabStopValue::tsvCenter, 304 - 54}}) {
    SCOPED_TRACE(c.Name);
    TkwParagraph& paragraph = Paragraph();
    Props(paragraph).GetTabs().push_back(Stop(c.Kind, 300));
    FBuilder.Run(paragraph, u"left");
    FBuilder.Break(paragraph, TkwBreakType::btTab);
    TkwRun& after = FBuilder.Run(paragraph, u"two words");
    Layout(TRect{4, 0, 304, 1000});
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
  Props(paragraph).GetTabs().push_back(Stop(TkwTabStopValue::tsvStart, 34, TkwTabStopChar::tscDot));
  FBuilder.Run(paragraph, u"a", 6);  // 4 pixels a character
  FBuilder.Break(paragraph, TkwBreakType::btTab);
  FBuilder.Run(paragraph, u"b", 6);
  Layout(TRect{0, 0, 1000, 1000});
  // The 30 pixels from 4 to 34 take a dot every 4 pixels while two more would still fit: 6 dots.
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Text, u"a......b");
}

// Each leader kind draws its character; a heavy line is drawn as a line, a middle dot at mid-height.
TEST(PageLayoutEngineLeader, EachLeaderKindItsCharacter) {
  const struct {
    TkwTabStopChar Leader;
    const char16_t* Expected;
  } cases[] = {{TkwTabStopChar::tscHyphen, u"a------b"},
               {TkwTabStopChar::tscUnderscore, u"a______b"},
               {TkwTabStopChar::tscHeavy, u"a______b"},
               {TkwTabStopChar::tscMiddleDot, u"a\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7b"},
               {TkwTabStopChar::tscNone, u"ab"}};
  for (const auto& c : cases) {
    TkwDocumentMediator mediator{nullptr};
    FlowDocumentBuilder builder{mediator};
    FixedWidthCanvas canvas;
    TkwParagraph& paragraph = builder.Paragraph();
    paragraph.GetFinalParagraphProperties()->GetTabs().push_back(Stop(TkwTabStopValue::tsvStart, 34, c.Leader));
    builder.Run(paragraph, u"a", 6);
    builder.Break(paragraph, TkwBreakType::btTab);
    builder.Run(paragraph, u"b", 6);
    ObjectList<TkwDocItem> body = builder.TakeBody();
    TkwPageLayoutEngine engine(nullptr, TRect{0, 0, 1000, 1000}, 1, 0, canvas);
    TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
    EXPECT_FALSE(engine.ProcessParagraph(paragraph, cause));
    ASSERT_EQ(engine.GetPageElements().GetCount(), 1);
    EXPECT_EQ(LineText(static_cast<TkwTextLine&>(*engine.GetPageElements().GetItem(0))), c.Expected)
        << static_cast<int>(c.Leader);
  }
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

// Default tab stops repeat from the region's edge (the margin) whatever the left indent: the text after the
// tab stands at 100 + 2 x 48 for each indent.
TEST_F(PageLayoutEngineTest, DefaultTabStopsCountFromTheMargin) {
  for (const int indent : {20, 0, -12}) {
    SCOPED_TRACE(indent);
    TkwParagraph& paragraph = Paragraph();
    Props(paragraph).SetLeftIndent(indent);
    Props(paragraph).SetDefaultTabStop(48);
    FBuilder.Run(paragraph, u"abcdefghij");  // 60 wide
    FBuilder.Break(paragraph, TkwBreakType::btTab);
    TkwRun& after = FBuilder.Run(paragraph, u"x");
    Layout(TRect{100, 0, 1000, 1000});
    EXPECT_EQ(after.GetItem(0)->GetX(), 100 + 96);
  }
}

// Indents that leave the line less than the minimum width are shrunk in proportion; the text keeps words
// on its lines instead of a character a line.
TEST_F(PageLayoutEngineTest, AbsurdIndentsLeaveTheMinimumLine) {
  const struct {
    int Left, Right, FirstLine;
    int ExpectedLeft;  // where the lines start
  } cases[] = {{2000000, 0, 0, 400 - TkwPageLayoutEngine::kMinLineWidth},
               {2000000, 2000000, 0, (400 - TkwPageLayoutEngine::kMinLineWidth) / 2},
               {0, 2000000, 0, 0},
               {-2000000, 0, 0, -400},
               {0, 0, 2000000, 400 - TkwPageLayoutEngine::kMinLineWidth}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Left) + " " + std::to_string(c.Right) + " " + std::to_string(c.FirstLine));
    TkwParagraph& paragraph = Paragraph();
    Props(paragraph).SetLeftIndent(c.Left);
    Props(paragraph).SetRightIndent(c.Right);
    Props(paragraph).SetFirstLineIndent(c.FirstLine);
    FBuilder.Run(paragraph, u"aaa bbb ccc ddd eee fff");
    Layout(TRect{0, 0, 400, 10000});
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 6u);
    EXPECT_EQ(lines.front().Left, c.ExpectedLeft);
    for (const LaidLine& line : lines) EXPECT_GE(line.Text.size(), 3u);
  }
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

// The tab after a label ends at the hanging indent where the label ends before it, else at the paragraph's
// next stop, else at the next default stop; never right after the label.
TEST_F(PageLayoutEngineTest, TextAfterAListLabelStartsAtTheNextStop) {
  const struct Case {
    const char* Name;
    int Hanging;  // below 0: a first line left of the left indent without a hanging indent
    TkwTabList Stops;
    int DefaultStop;
    int Expected;  // left of the text
  } cases[] = {
      {"hanging indent", 60, {Stop(TkwTabStopValue::tsvStart, 90)}, 48, 60},
      {"stop past the label", 0, {Stop(TkwTabStopValue::tsvStart, 90)}, 48, 90},
      {"stop under the label is passed", 0, {Stop(TkwTabStopValue::tsvStart, 2), Stop(TkwTabStopValue::tsvStart, 70)},
       48, 70},
      {"default stop", 0, {}, 48, 48},
      {"left indent past the label, hanging unset", -1, {Stop(TkwTabStopValue::tsvStart, 90)}, 48, 30},
      {"left indent left of the margin is no stop", -2, {Stop(TkwTabStopValue::tsvStart, 90)}, 48, 90},
      {"hanging narrower than the label: default stops from the margin", 2, {}, 48, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwParagraph& paragraph = Paragraph();
    if (c.Hanging >= 0) {
      Props(paragraph).SetLeftIndent(c.Hanging);
      Props(paragraph).SetHanging(c.Hanging);
    } else {
      // The label starts at the margin, or 60 left of it.
      Props(paragraph).SetLeftIndent(c.Hanging == -1 ? 30 : -10);
      Props(paragraph).SetFirstLineIndent(c.Hanging == -1 ? -30 : -50);
    }
    Props(paragraph).GetTabs() = c.Stops;
    Props(paragraph).SetDefaultTabStop(c.DefaultStop);
    ParagraphTagOf(paragraph).SetIsNumParagraph(true);
    TkwRun& label = FBuilder.Run(paragraph, u"1.");
    TkwRun& text = FBuilder.Run(paragraph, u"item");
    Layout(TRect{100, 0, 1100, 1000});
    const int labelAt = c.Hanging == -2 ? -60 : 0;
    EXPECT_EQ(label.GetItem(0)->GetX(), 100 + labelAt);
    ASSERT_LT(label.GetItem(0)->GetBoundingRect().Right, 100 + labelAt + 25);
    EXPECT_EQ(text.GetItem(0)->GetX(), 100 + c.Expected);
  }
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

TEST_F(PageLayoutEngineTest, InlineTextBoxSitsOnTheLineWithItsContentInside) {
  TkwParagraph& paragraph = Paragraph();
  FBuilder.Run(paragraph, u"before ");
  TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{100, 50});
  auto insets = std::make_unique<TkwBodyProperties>();
  insets->SetLeftInset(4);
  insets->SetTopInset(3);
  box.SetBodyProperties(std::move(insets));
  TkwRun& inside = FBuilder.Run(FBuilder.Paragraph(box), u"inside");
  FBuilder.Run(Paragraph(), u"next");
  Layout(TRect{10, 20, 1000, 1000});
  EXPECT_EQ(box.GetBoundingRect(), (TRect{52, 20, 152, 70}));
  EXPECT_EQ(inside.GetItem(0)->GetX(), 52 + 4);
  EXPECT_EQ(inside.GetItem(0)->GetY(), 20 + 3);
  // Frame, clip, the content's line and the end of the clip.
  ASSERT_EQ(box.GetLayoutedDocItems().GetCount(), 4);
  EXPECT_NE(dynamic_cast<TkwClipRect*>(box.GetLayoutedDocItems().GetItem(1)), nullptr);
  EXPECT_NE(dynamic_cast<TkwResetClip*>(box.GetLayoutedDocItems().GetItem(3)), nullptr);
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[1].Top, 70);
}

// The frame is filled white by default, with the shape's colour, or not at all where the fill is switched off.
TEST_F(PageLayoutEngineTest, TextBoxFrameFillsOnlyWhenItsFillIsOn) {
  for (const bool filled : {true, false}) {
    TkwParagraph& paragraph = Paragraph();
    TkwTextBox& box = FBuilder.TextBox(paragraph, TSize{100, 50});
    auto shape = std::make_unique<TkwShapeProperties>();
    shape->SetSolidFill(TkwRGBColor{0, 200, 100});
    shape->SetFilled(filled);
    box.SetShapeProperties(std::move(shape));
    FBuilder.Run(FBuilder.Paragraph(box), u"inside");
    Layout(TRect{10, 20, 1000, 1000});
    ASSERT_GT(box.GetLayoutedDocItems().GetCount(), 0);
    const auto* frame = dynamic_cast<TkwGraphicRect*>(box.GetLayoutedDocItems().GetItem(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetIsFill(), filled);
    EXPECT_EQ(frame->GetBrush().Color, (TkwRGBColor{0, 200, 100}));
  }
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

TEST_F(PageLayoutEngineTest, AtLeastLineGrowsWithTallerText) {
  // At least 150 twips (10 pixels) with text 16 high: each line is 16 high, its text inside it.
  TkwParagraph& paragraph = Paragraph();
  Props(paragraph).SetLineSpacingRule(TkwSpacingRule::srAtleast);
  Props(paragraph).SetLineSpacing(150);
  TkwRun& run = FBuilder.Run(paragraph, u"one two");
  Layout(TRect{0, 0, 30, 1000});
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(run.GetItem(0)->GetBoundingRect(), (TRect{0, 0, 24, kLineHeight}));
  EXPECT_EQ(run.GetItem(1)->GetBoundingRect(), (TRect{0, kLineHeight, 18, 2 * kLineHeight}));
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

TEST_F(PageLayoutEngineTest, HugeFontSizeIsMeasuredAt1638Points) {
  TkwRun& huge = FBuilder.Run(Paragraph(), u"x", 1000000);
  Layout(TRect{0, 0, 5000, 5000});
  EXPECT_EQ(huge.GetItem(0)->GetHeight(), RoundInt(1.2 * FixedWidthCanvas::Ppem(1638)));
}

TEST_F(PageLayoutEngineTest, ParagraphWithoutFormattingIsLaidOut) {
  TkwParagraph& paragraph = Paragraph();
  paragraph.SetParagraphProperties(nullptr);
  FBuilder.Run(paragraph, u"plain");
  Layout(TRect{5, 0, 1000, 1000});
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Left, 5);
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
      {TkwHAlignment::haCenter, {7, 25, 16}},  // (44 - 30) / 2 and (44 - 12) / 2: the trailing space hangs
      {TkwHAlignment::haRight, {14, 32, 32}},  // the trailing space hangs past the edge, the letters keep their gap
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

// Region 0..44, letters 6 wide: seven to a line. A line breaks at blanks, hyphens and between ideographs only,
// never between the runs of a word that fits a line; a word wider than a line goes to a line of its own and
// breaks at the last letter that fits, wherever its runs change. The letters are all kept, in order.
TEST_F(PageLayoutEngineTest, LinesBreakOnlyWhereTheTextAllows) {
  struct Case {
    const char* Name;
    std::vector<std::u16string> Runs;
    std::vector<std::u16string> Lines;
    int Indent = 0;
    int Right = 44;
  };
  const Case cases[] = {
      {"word split by its runs", {u"aa bb c", u"cc"}, {u"aa bb ", u"ccc"}},
      {"split word that fits", {u"aa b", u"b cc"}, {u"aa bb ", u"cc"}},
      {"blanks hang at the line's end", {u"aa bb", u"   ", u"cc"}, {u"aa bb   ", u"cc"}},
      {"after a hyphen", {u"aa bb-", u"cc"}, {u"aa bb-", u"cc"}},
      {"between ideographs", {u"aa bbb\u4E00", u"\u4E01"}, {u"aa bbb\u4E00", u"\u4E01"}},
      {"word wider than a line", {u"aa bbbb", u"bbbbb"}, {u"aa ", u"bbbbbbb", u"bb"}},
      {"fill line of two runs", {u"______", u"_____"}, {u"_______", u"____"}},
      {"fill line of two runs that fits", {u"___", u"____"}, {u"_______"}},
      {"wider than two lines", {u"aa", u"bbbbbbbbbbbbbbbbb"}, {u"aabbbbb", u"bbbbbbb", u"bbbbb"}},
      // Nine letters to a line from 56 to 110; the run, narrower than the region, is cut where it is placed.
      {"one run wider than an indented line", {u"aaaaaaaaaaaaaaa"}, {u"aaaaaaaaa", u"aaaaaa"}, 56, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwParagraph& paragraph = Paragraph();
    Props(paragraph).SetLeftIndent(c.Indent);
    for (const std::u16string& text : c.Runs) FBuilder.Run(paragraph, text);
    Layout(TRect{0, 0, c.Right, 1000});
    std::vector<std::u16string> lines;
    for (const LaidLine& line : Lines()) lines.push_back(line.Text);
    EXPECT_EQ(lines, c.Lines);
  }
}

// Region 0..44, letters and hyphens 6 wide. An optional hyphen takes no width; a line breaks at one only where
// the hyphen it then shows fits, and only that one shows ("-" marks it in the lines below).
TEST_F(PageLayoutEngineTest, LinesBreakAtOptionalHyphens) {
  struct Case {
    const char* Name;
    std::vector<std::u16string> Runs;
    std::vector<std::u16string> Lines;
    int FirstLineRight;
  };
  const Case cases[] = {
      {"unbroken, no width", {u"ab\u00ADcd e\u00ADf"}, {u"abcd ef"}, 42},
      {"broken, hyphen shown", {u"abc de\u00ADfghij"}, {u"abc de-", u"fghij"}, 42},
      {"hyphen needs room", {u"x abcde\u00ADfgh"}, {u"x ", u"abcde-", u"fgh"}, 12},
      {"last of several", {u"ab\u00ADcd\u00ADef\u00ADgh"}, {u"abcdef-", u"gh"}, 42},
      {"hyphen in a run of its own", {u"abc de", u"\u00AD", u"fghij"}, {u"abc de-", u"fghij"}, 42},
      {"rest of the word fits", {u"abcd\u00ADef"}, {u"abcdef"}, 36},
      {"each line up to its last hyphen", {u"ab\u00ADab\u00ADab\u00ADab\u00ADab\u00ADab\u00ADab"},
       {u"ababab-", u"ababab-", u"ab"}, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwParagraph& paragraph = Paragraph();
    for (const std::u16string& text : c.Runs) FBuilder.Run(paragraph, text);
    Layout(TRect{0, 0, 44, 1000});
    std::vector<std::u16string> lines;
    int firstRight = -1;
    for (TkwDocItem* item : FEngine->GetPageElements()) {
      auto* line = dynamic_cast<TkwTextLine*>(item);
      if (line == nullptr) continue;
      std::u16string text;
      for (TkwDocItem* each : line->GetItems()) {
        auto* piece = dynamic_cast<TkwTextitem*>(each);
        if (piece == nullptr) continue;
        text += WithoutSoftHyphens(piece->GetText());
        if (piece->GetHyphenAtBreak()) text += u'-';
      }
      if (firstRight < 0 && line->GetCount() > 0)
        firstRight = line->GetItem(line->GetCount() - 1)->GetBoundingRect().Right;
      lines.push_back(text);
    }
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(firstRight, c.FirstLineRight);
  }
}

TEST_F(PageLayoutEngineTest, ParagraphBoxSpansItsWidestLine) {
  TkwParagraph& paragraph = Paragraph();
  FBuilder.Run(paragraph, u"aaaaaaaa b");
  Layout(TRect{0, 0, 59, 1000});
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
  // Below the space, along the middle of the band the line's width takes.
  EXPECT_EQ(lines[0]->GetstartY(), kLineHeight + 2);
  EXPECT_EQ(FEngine->GetY(), kLineHeight + 3);
}

// A wide border (12 pt, 16 px) fills the band the layout keeps for it outside the text: drawn along the
// band's inner edge instead, half of it would cover the text.
TEST_F(PageLayoutEngineTest, WideBordersStayOutsideTheText) {
  TkwParagraph& paragraph = Paragraph();
  auto border = std::make_unique<TkwParaBorder>();
  border->SetTop(Side(16, 0));
  border->SetBottom(Side(16, 0));
  border->SetLeft(Side(16, 0));
  border->SetRight(Side(16, 0));
  paragraph.GetParagraphProperties()->SetParaBorder(std::move(border));
  FBuilder.Run(paragraph, u"wide");
  Layout(TRect{20, 10, 200, 1000});
  ASSERT_EQ(Lines().size(), 1u);
  const LaidLine text = Lines()[0];
  EXPECT_EQ(text.Top, 10 + 16);
  std::vector<int> horizontals, verticals;
  for (const TkwLine* line : BorderLines()) {
    EXPECT_EQ(line->GetWidth(), 16);
    if (line->GetstartY() == line->GetendY()) horizontals.push_back(line->GetstartY());
    else verticals.push_back(line->GetStartX());
  }
  std::sort(horizontals.begin(), horizontals.end());
  std::sort(verticals.begin(), verticals.end());
  EXPECT_EQ(horizontals, (std::vector<int>{text.Top - 8, text.Top + kLineHeight + 8}));
  EXPECT_EQ(verticals, (std::vector<int>{text.Left - 8, 200 + 8}));
  EXPECT_EQ(FEngine->GetY(), text.Top + kLineHeight + 16);
}

// The resolved borders draw (those a style gives as well as the paragraph's own); a side of no width, as a
// paragraph states to take a style's side away, draws nothing and takes no room.
TEST_F(PageLayoutEngineTest, ResolvedBordersDrawAndSidesOfNoWidthDoNot) {
  TkwParagraph& styled = Paragraph();
  FBuilder.Run(styled, u"heading");
  auto resolved = styled.GetParagraphProperties()->Clone();
  auto box = std::make_unique<TkwParaBorder>();
  box->SetTop(Side(2, 1));
  box->SetBottom(Side(2, 1));
  box->SetLeft(Side(0, 4));
  resolved->SetParaBorder(std::move(box));
  styled.SetFinalParagraphProperties(std::move(resolved));
  Layout(TRect{0, 0, 200, 1000});
  const auto lines = BorderLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const TkwLine* line : lines) {
    EXPECT_EQ(line->GetstartY(), line->GetendY());
    EXPECT_EQ(line->GetStartX(), 0);  // the left side of no width moves nothing out
  }
  EXPECT_EQ(Lines()[0].Top, 3);
}

TEST_F(PageLayoutEngineTest, RunsWithTheSameCharacterBorderShareOneBox) {
  TkwParagraph& paragraph = Paragraph();
  for (const char16_t* text : {u"ab", u"cd"})
    FBuilder.Run(paragraph, text).GetFinalRunProperties()->SetRunBorder(Side(1, 2));
  TkwRun& plain = FBuilder.Run(paragraph, u"e");
  Layout(TRect{0, 10, 1000, 1000});
  // The text starts after the border's space and width: "ab" 3..15, "cd" 15..27.
  EXPECT_EQ(plain.GetItem(0)->GetX(), 27);
  std::vector<int> verticals;
  std::vector<std::pair<int, int>> horizontals;
  for (const TkwLine* line : BorderLines()) {
    if (line->GetStartX() == line->GetEndX()) verticals.push_back(line->GetStartX());
    else horizontals.push_back({line->GetStartX(), line->GetEndX()});
  }
  EXPECT_EQ(verticals, (std::vector<int>{1, 29}));
  EXPECT_EQ(horizontals, (std::vector<std::pair<int, int>>{{1, 29}, {1, 29}}));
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

TEST_F(PageLayoutEngineTest, DateFieldIsBroughtUpToDateAndMeasured) {
  TkwParagraph& paragraph = Paragraph();
  TkwField& field = FBuilder.Field(paragraph, uR"(DATE \@ "d MMMM yyyy")", u"1999");
  TkwBaseDocumentHandler document;
  document.SetDocumentInfo(std::make_unique<TkwWordDocumentInfo>());
  field.SetDocument(&document);
  field.SetClock([] { return DateTimeParts{2008, 2, 29, 19, 5, 30, 0}; });
  TkwRun& after = FBuilder.Run(paragraph, u"!");
  Layout(TRect{0, 0, 1000, 1000});
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Text, u"29 February 2008!");
  EXPECT_EQ(after.GetItem(0)->GetX(), 16 * kCharWidth);
}

// ---------------------------------------------------------------------------------------------------------
// The cases of tests/data/flow/layout_cases.txt against the lines a reference word processor laid out
// (layout_lines.txt, made by scripts/flow_oracle.py).

struct OracleLine {
  double Top = 0;
  std::string Word;
};

using OracleCases = std::vector<std::pair<std::string, std::vector<OracleLine>>>;

int PointsToPixels(double points) { return RoundInt(points * 4 / 3); }

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// The paragraph of a case line "para KEY=VALUE... | TEXT", texts of "def" lines replaced.
void BuildOracleParagraph(FlowDocumentBuilder& builder, const std::string& settings, std::string text,
                          const std::map<std::string, std::string>& texts) {
  std::map<std::string, std::string> keys;
  std::istringstream words(settings);
  for (std::string word; words >> word;) {
    const std::size_t eq = word.find('=');
    std::string value = word.substr(eq + 1);
    for (char& c : value) c = c == '_' ? ' ' : c;
    keys[word.substr(0, eq)] = value;
  }
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
    std::size_t end = at + 1;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    text.replace(at, end - at, texts.at(text.substr(at + 1, end - at - 1)));
  }
  auto number = [&keys](const char* key, double fallback) {
    return keys.count(key) ? std::stod(keys.at(key)) : fallback;
  };
  const std::map<std::string, TkwHAlignment> aligns = {{"left", TkwHAlignment::haLeft},
      {"center", TkwHAlignment::haCenter}, {"right", TkwHAlignment::haRight}, {"both", TkwHAlignment::haJustify}};
  TkwParagraph& paragraph = builder.Paragraph(aligns.at(keys.count("align") ? keys.at("align") : "left"));
  TkwParagraphProperties& p = *paragraph.GetFinalParagraphProperties();
  p.SetStyleID(u"Normal");
  p.SetSpaceBefore(PointsToPixels(number("before", 0)));
  p.SetSpaceAfter(PointsToPixels(number("after", 0)));
  p.SetLeftIndent(PointsToPixels(number("left", 0)));
  p.SetRightIndent(PointsToPixels(number("right", 0)));
  p.SetFirstLineIndent(PointsToPixels(number("first", 0)));
  p.SetHanging(PointsToPixels(number("hanging", 0)));
  p.SetDefaultTabStop(48);
  p.SetContextualSpace(keys.count("contextual") > 0);
  if (keys.count("line")) {
    const std::string& line = keys.at("line");
    const std::string rule = line.substr(0, line.find(':'));
    const double value = std::stod(line.substr(line.find(':') + 1));
    p.SetLineSpacingRule(rule == "auto" ? TkwSpacingRule::srAuto
                         : rule == "exact" ? TkwSpacingRule::srExact : TkwSpacingRule::srAtleast);
    p.SetLineSpacing(RoundInt(rule == "auto" ? value * 240 : value * 20));
  }
  if (keys.count("tabs")) {
    const std::map<std::string, TkwTabStopValue> kinds = {{"left", TkwTabStopValue::tsvStart},
        {"center", TkwTabStopValue::tsvCenter}, {"right", TkwTabStopValue::tsvEnd},
        {"decimal", TkwTabStopValue::tsvDecimal}};
    const std::map<std::string, TkwTabStopChar> leaders = {{"dot", TkwTabStopChar::tscDot},
        {"hyphen", TkwTabStopChar::tscHyphen}, {"underscore", TkwTabStopChar::tscUnderscore}};
    std::istringstream stops(keys.at("tabs"));
    for (std::string stop; std::getline(stops, stop, ',');) {
      std::vector<std::string> parts;
      std::istringstream fields(stop);
      for (std::string part; std::getline(fields, part, ':');) parts.push_back(part);
      p.GetTabs().push_back(Stop(kinds.at(parts[0]), PointsToPixels(std::stod(parts[1])),
                                 parts.size() > 2 ? leaders.at(parts[2]) : TkwTabStopChar::tscNone));
    }
  }
  if (keys.count("border")) {
    const std::string& border = keys.at("border");
    const int width = PointsToPixels(std::stod(border.substr(0, border.find(':'))));
    const int space = PointsToPixels(std::stod(border.substr(border.find(':') + 1)));
    auto sides = std::make_unique<TkwParaBorder>();
    sides->SetTop(Side(width, space));
    sides->SetBottom(Side(width, space));
    sides->SetLeft(Side(width, space));
    sides->SetRight(Side(width, space));
    p.SetParaBorder(std::move(sides));
  }
  const UnicodeString font = UTF8ToUnicode(keys.count("font") ? keys.at("font") : "Liberation Serif");
  const int size = static_cast<int>(number("size", 12));
  auto setFont = [&](TkwRunProperties& properties) {
    properties.SetFontName(font);
    properties.SetFontSize(size);
    properties.GetFont()->Name = font;
    properties.GetFont()->Size = size;
  };
  setFont(*p.GetRunProperties());
  std::string piece;
  auto flush = [&]() {
    if (!piece.empty()) setFont(*builder.Run(paragraph, UTF8ToUnicode(piece), size).GetFinalRunProperties());
    piece.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == 'n')) {
      flush();
      builder.Break(paragraph, text[i + 1] == 't' ? TkwBreakType::btTab : TkwBreakType::btLine);
      ++i;
    } else {
      piece.push_back(text[i]);
    }
  }
  flush();
}

OracleCases ReadOracleLines() {
  OracleCases cases;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/layout_lines.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("case ", 0) == 0) {
      cases.push_back({Trimmed(line.substr(5)), {}});
    } else if (!cases.empty() && !line.empty()) {
      const std::size_t blank = line.find(' ');
      cases.back().second.push_back({std::stod(line.substr(0, blank)), Trimmed(line.substr(blank + 1))});
    }
  }
  return cases;
}

// The first word of a line and the top of its text; leader copies and blanks are passed over.
OracleLine FirstWord(const TkwTextLine& line) {
  for (TkwDocItem* item : line.GetItems()) {
    auto* piece = dynamic_cast<TkwTextitem*>(item);
    if (piece == nullptr) continue;
    std::string text = Trimmed(UnicodeToUTF8(piece->GetText()));
    if (text.empty() || text.find_first_not_of("._-") == std::string::npos) continue;
    return {static_cast<double>(piece->GetY()), text};
  }
  return {};
}

// Measures as a word processor that lays out at device-independent resolution: advances and the line height
// (the face's line gap included) at 64 times the size, scaled back.
class ScaledMetricsCanvas : public TkwBaseCanvas {
 public:
  TSize Measure(const UnicodeString& text) override {
    const auto face = Face();
    const TextMetrics& metrics = face->GetTextMetrics();
    return {RoundInt(MeasureWidth(text)), RoundInt((metrics.tmHeight + metrics.tmExternalLeading) / double(kScale))};
  }
  double MeasureWidth(const UnicodeString& text) override { return Face()->GetTextWidth(text) / double(kScale); }

 private:
  static constexpr int kScale = 64;
  std::shared_ptr<const FontFace> Face() const {
    const TkwFont& font = *GetFont();
    FontStyles style;
    if (font.Style.Contains(TkwFontStyle::fsBold)) style.Include(FontStyle::Bold);
    if (font.Style.Contains(TkwFontStyle::fsItalic)) style.Include(FontStyle::Italic);
    return Fonts::GetFace(font.Name, style, -RoundInt(font.Size * 4.0 / 3.0 * kScale));
  }
};

struct OracleFigures {
  int Lines = 0;
  int SameWord = 0;
  int SameTop = 0;
};

// Lays every case out with canvas and counts the reference's lines that start with the same word as ours and
// whose tops lie within 3 pixels of ours.
OracleFigures CompareWithReference(TkwBaseCanvas& canvas, bool printDifferences) {
  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> paragraphs;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/layout_cases.txt");
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("def ", 0) == 0) {
      const std::size_t blank = line.find(' ', 4);
      texts[line.substr(4, blank - 4)] = line.substr(blank + 1);
    } else if (line.rfind("case ", 0) == 0) {
      current = Trimmed(line.substr(5));
    } else if (line.rfind("para", 0) == 0) {
      const std::size_t bar = line.find('|');
      paragraphs[current].push_back({line.substr(4, bar - 4), Trimmed(line.substr(bar + 1))});
    }
  }
  OracleFigures figures;
  for (const auto& [name, lines] : ReadOracleLines()) {
    SCOPED_TRACE(name);
    TkwDocumentMediator mediator{nullptr};
    FlowDocumentBuilder builder{mediator};
    for (const auto& [settings, text] : paragraphs.at(name)) BuildOracleParagraph(builder, settings, text, texts);
    ObjectList<TkwDocItem> body = builder.TakeBody();
    TkwPageLayoutEngine engine(nullptr, TRect{96, 96, 720, 960}, 1, 0, canvas);
    for (const auto& item : body) {
      TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
      EXPECT_FALSE(engine.ProcessParagraph(static_cast<TkwParagraph&>(*item), cause));
    }
    engine.FinalizeLayout();
    const ObjectList<TkwDocItem> owned = engine.TakeOwnedElements();
    std::vector<OracleLine> ours;
    for (TkwDocItem* item : engine.GetPageElements())
      if (auto* line = dynamic_cast<TkwTextLine*>(item)) ours.push_back(FirstWord(*line));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ++figures.Lines;
      if (i >= ours.size()) continue;
      const bool word = ours[i].Word == lines[i].Word;
      const bool top = std::abs(ours[i].Top - lines[i].Top) <= 3;
      figures.SameWord += word ? 1 : 0;
      figures.SameTop += top ? 1 : 0;
      if (printDifferences && (!word || !top))
        std::printf("  %s line %zu: ours %.0f \"%s\", reference %.1f \"%s\"\n", name.c_str(), i + 1, ours[i].Top,
                    ours[i].Word.c_str(), lines[i].Top, lines[i].Word.c_str());
    }
  }
  return figures;
}

TEST(PageLayoutEngineOracle, LinesAgreeWithTheReference) {
  // With the reference's own metrics the layout itself is compared: breaks, spacing, indents, tabs, borders.
  ScaledMetricsCanvas scaled;
  const OracleFigures layout = CompareWithReference(scaled, true);
  std::printf("scaled metrics: %d lines, %d with the same first word, %d with the top within 3 px\n", layout.Lines,
              layout.SameWord, layout.SameTop);
  ASSERT_GT(layout.Lines, 0);
  EXPECT_GE(layout.SameWord * 100, layout.Lines * 95);
  // Lines are whole pixels apart where the reference's are not (18 against 18.4 for 12-point Liberation
  // Serif), so the tops of long paragraphs drift past 3 pixels after about eight lines.
  EXPECT_GE(layout.SameTop * 100, layout.Lines * 90);

  // The screen canvas measures with the fonts installed here, which differ in places from the reference's;
  // these figures only guard against getting worse.
  TkwVCLCanvas screen;
  const OracleFigures drawn = CompareWithReference(screen, false);
  std::printf("screen canvas: %d lines, %d with the same first word, %d with the top within 3 px\n", drawn.Lines,
              drawn.SameWord, drawn.SameTop);
  EXPECT_GE(drawn.SameWord * 100, drawn.Lines * 90);
}

}  // namespace
}  // namespace kw
