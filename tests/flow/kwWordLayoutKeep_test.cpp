// Where the page layout engine breaks a paragraph that does not fit its region: widow and orphan control,
// lines kept together, and a paragraph moved whole laid out as a new one; spacing and exact line pitch at
// their fractions of a pixel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "kwWordDOMTextLine.h"
#include "kwWordLayoutManager.h"

namespace kw {
namespace {

using flowtest::FixedWidthCanvas;
using flowtest::FlowDocumentBuilder;

// 10 points on the fixed-width canvas: 6 pixels a character, 16 high. A region 30 wide holds one of the
// three-letter words below a line.
constexpr int kLineHeight = 16;
constexpr int kOneWordWide = 30;
const char16_t* const kWords[] = {u"one ", u"two ", u"six ", u"ten ", u"red ", u"tan "};

class KeepTest : public ::testing::Test {
 protected:
  TkwParagraph& Paragraph() { return FBuilder.Paragraph(); }
  TkwParagraphProperties& Props(TkwParagraph& paragraph) { return *paragraph.GetFinalParagraphProperties(); }
  // A paragraph of the first count words, one a line in the narrow region.
  TkwParagraph& Words(int count) {
    TkwParagraph& paragraph = Paragraph();
    std::u16string text;
    for (int i = 0; i < count; ++i) text += kWords[i];
    FBuilder.Run(paragraph, text);
    return paragraph;
  }

  // Lays the body out in region until it is full; true when it is.
  bool Layout(const TRect& region) {
    FBody = FBuilder.TakeBody();
    FEngine = std::make_unique<TkwPageLayoutEngine>(nullptr, region, 1, 0, FCanvas);
    bool full = false;
    for (const auto& item : FBody) {
      auto* paragraph = dynamic_cast<TkwParagraph*>(item.get());
      if (paragraph == nullptr) continue;
      TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
      full = FEngine->ProcessParagraph(*paragraph, cause);
      if (full) break;
    }
    FEngine->FinalizeLayout();
    FOwned = FEngine->TakeOwnedElements();
    return full;
  }

  std::vector<TkwTextLine*> Lines() const {
    std::vector<TkwTextLine*> lines;
    for (TkwDocItem* item : FEngine->GetPageElements())
      if (auto* line = dynamic_cast<TkwTextLine*>(item)) lines.push_back(line);
    return lines;
  }

  TkwDocumentMediator FMediator{nullptr};
  FlowDocumentBuilder FBuilder{FMediator};
  FixedWidthCanvas FCanvas;
  ObjectList<TkwDocItem> FBody;
  std::unique_ptr<TkwPageLayoutEngine> FEngine;
  ObjectList<TkwDocItem> FOwned;
};

TEST_F(KeepTest, WidowsOrphansAndLinesKeptTogetherMoveTheBreak) {
  struct Case {
    const char* Name;
    bool Above;  // a one-line paragraph above, so the region is not fresh
    int Words;
    int Room;  // lines of the paragraph the region's end leaves room for
    bool Widows;
    bool Together;
    int Kept;  // lines of the paragraph left in the region
  };
  const Case cases[] = {
      {"no control: the region fills", true, 4, 3, false, false, 3},
      {"a widow: one more line goes with it", true, 4, 3, true, false, 2},
      {"no widow: two lines go on", true, 5, 3, true, false, 3},
      {"an orphan: the paragraph goes whole", true, 3, 1, true, false, 0},
      {"an orphan once the widow moves", true, 3, 2, true, false, 0},
      {"two lines stay above two", true, 4, 2, true, false, 2},
      {"kept together", true, 4, 3, false, true, 0},
      {"kept together in a region of its own", false, 6, 3, false, true, 3},
      {"an orphan in a region of its own", false, 3, 1, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Above) FBuilder.Run(Paragraph(), u"top");
    TkwParagraph& paragraph = Words(c.Words);
    Props(paragraph).SetWidowControl(c.Widows);
    Props(paragraph).SetKeepLinesTogetherInSamePage(c.Together);
    const int above = c.Above ? 1 : 0;
    EXPECT_TRUE(Layout(TRect{0, 0, kOneWordWide, (above + c.Room) * kLineHeight}));
    const std::vector<TkwTextLine*> lines = Lines();
    ASSERT_EQ(static_cast<int>(lines.size()), above + c.Kept);
    // The paragraph goes on with the first word not laid out, and the lines kept are where they were.
    EXPECT_EQ(FEngine->GetPrevPara(), &paragraph);
    EXPECT_EQ(FEngine->GetLeftOverRunIndex(), 0);
    EXPECT_EQ(FEngine->GetLeftOverRunItemIndex(), c.Kept);
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) EXPECT_EQ(lines[i]->GetY(), i * kLineHeight);
  }
}

TEST_F(KeepTest, TheTrialLayoutLeavesAPageBreakOfTheRestOpen) {
  // Widow control lays the whole paragraph out to count its lines; a page break further on stays to be
  // taken in the next region.
  FBuilder.Run(Paragraph(), u"top");
  TkwParagraph& paragraph = Paragraph();
  Props(paragraph).SetWidowControl(true);
  FBuilder.Run(paragraph, u"one two six ten ");
  TkwBreak& pageBreak = FBuilder.Break(paragraph, TkwBreakType::btPage);
  FBuilder.Run(paragraph, u"red");
  EXPECT_TRUE(Layout(TRect{0, 0, kOneWordWide, 3 * kLineHeight}));
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_FALSE(pageBreak.GetBreakApplied());
  EXPECT_FALSE(FEngine->GetPageBreakEncountered());
  EXPECT_TRUE(FEngine->GetAppliedBreaks().empty());
}

TEST_F(KeepTest, AParagraphResumedFromItsStartIsLaidOutAsNew) {
  // Moved whole to the next region, a paragraph keeps its first-line indent; resumed inside, it has none.
  struct Case {
    int StartItem;
    int FirstLeft;
  };
  for (const Case c : {Case{0, 24}, Case{1, 0}}) {
    SCOPED_TRACE(c.StartItem);
    TkwParagraph& paragraph = Words(3);
    Props(paragraph).SetFirstLineIndent(24);
    FBody = FBuilder.TakeBody();
    ParagraphTagOf(paragraph).SetOverflowedParagraph(true);
    FEngine = std::make_unique<TkwPageLayoutEngine>(nullptr, TRect{0, 0, 1000, 1000}, 2, 0, FCanvas);
    TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
    FEngine->ProcessParagraph(paragraph, cause, nullptr, nullptr, 0, -1, c.StartItem);
    FEngine->FinalizeLayout();
    FOwned = FEngine->TakeOwnedElements();
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0]->GetItem(0)->GetX(), c.FirstLeft);
  }
}

TEST_F(KeepTest, SpacingAndExactLinePitchKeepTheirFractions) {
  // 13 1/3 pixels after each paragraph: the tops gain the thirds instead of losing them.
  for (int i = 0; i < 4; ++i) {
    TkwParagraph& paragraph = Paragraph();
    Props(paragraph).SetSpaceAfterExact(200 / 15.0);
    FBuilder.Run(paragraph, u"x");
  }
  Layout(TRect{0, 0, 1000, 1000});
  std::vector<int> tops;
  for (const TkwTextLine* line : Lines()) tops.push_back(line->GetY());
  EXPECT_EQ(tops, (std::vector<int>{0, 29, 59, 88}));

  // Lines exactly 290 twips (19 1/3 pixels) apart.
  TkwParagraph& exact = Paragraph();
  Props(exact).SetLineSpacingRule(TkwSpacingRule::srExact);
  Props(exact).SetLineSpacing(290);
  FBuilder.Run(exact, u"one two six ten");
  Layout(TRect{0, 0, kOneWordWide, 1000});
  tops.clear();
  for (const TkwTextLine* line : Lines()) tops.push_back(line->GetY());
  EXPECT_EQ(tops, (std::vector<int>{0, 19, 39, 58}));
}

}  // namespace
}  // namespace kw
