// The paragraph analyser's walk over sections made by hand: spacing paragraphs, column geometry and table
// layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "ReflowGroupTestUtil.h"
#include "ReflowTestUtil.h"
#include "kwParagraphBuilder.h"

namespace kw {
namespace {

// Sections of one-line blocks; owns everything it makes and what the stage made.
struct TSections {
  TkWRectFStore CharBoxes;
  test::TTestLines Lines;
  std::vector<std::unique_ptr<TObject>> Owned;
  std::vector<TkwUnFormattedSection*> List;

  template <typename T, typename... Args>
  T* New(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = object.get();
    Owned.push_back(std::move(object));
    return result;
  }

  // A block of one line reading `text` whose top-based box runs from (x, top) to (right, bottom); its
  // characters are 5 points wide.
  TkwFormatterGroup* Block(const std::u16string& text, double x, double top, double right, double bottom) {
    TkwFormatterLine* line = Lines.Add(text, x, bottom, right - x, bottom - top);
    auto* element = static_cast<TkwTextElement*>(line->GetDocItems().GetItem(0));
    for (std::size_t i = 0; i < text.size(); ++i)
      element->GetCharBoundingRect().Add(CharBoxes.Add(x + 5 * double(i), top, 5, bottom - top));
    auto* group = New<TkwFormatterGroup>();
    group->GetDocItems().Add(line);
    group->SetBoundingRect(New<TkWRectF>(x, top, right - x, bottom - top));
    group->SetLeft(x);
    group->SetRight(right);
    group->SetCenter((x + right) / 2);
    return group;
  }

  // A table of rows of cells, each cell holding the given blocks.
  TkwFormatterTable* Table(const std::vector<std::vector<std::vector<TkwFormatterGroup*>>>& rows) {
    auto* table = New<TkwFormatterTable>();
    for (const auto& cells : rows) {
      auto* row = New<TkwFormatterTableRow>();
      for (const auto& blocks : cells) {
        auto* cell = New<TkwFormatterTableCell>();
        for (TkwFormatterGroup* block : blocks) {
          block->SetGroupInTable(true);
          cell->GetDocItems().Add(block);
        }
        row->GetCells().Add(cell);
      }
      table->GetRows().Add(row);
    }
    return table;
  }

  // A section of columns of items; each column gets a box spanning its blocks unless `boxes` is false.
  TkwUnFormattedSection* Section(const std::vector<std::vector<TkwDocItem*>>& columns, bool boxes = true) {
    auto* section = New<TkwUnFormattedSection>();
    for (const auto& items : columns) {
      auto* column = New<TkwFormatterColumns>();
      double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
      for (TkwDocItem* item : items) {
        column->GetDocItems().Add(item);
        if (const auto* group = dynamic_cast<const TkwFormatterGroup*>(item)) {
          left = std::min(left, group->GetBoundingRect()->GetLeft());
          top = std::min(top, group->GetBoundingRect()->GetTop());
          right = std::max(right, group->GetBoundingRect()->GetRight());
          bottom = std::max(bottom, group->GetBoundingRect()->GetBottom());
        }
      }
      if (boxes && left < right) column->SetBoundingRect(New<TkWRectF>(left, top, right - left, bottom - top));
      section->GetColumns().Add(column);
    }
    List.push_back(section);
    return section;
  }

  // The stage over the sections on a 612 by 792-point page with 72-point side margins and the given top and
  // bottom ones.
  std::vector<TkwUnFormattedSection*> Run(double top = 0, double bottom = 0) {
    TkwDataCollection input;
    TkwDataCollection output;
    for (TkwUnFormattedSection* section : List) input.GetCollection().Add(section);
    TkwPageMargins margins;
    margins.SetLeft(72);
    margins.SetRight(72);
    margins.SetTop(top);
    margins.SetBottom(bottom);
    test::TFixedSpaceWidths widths;
    TkwParagraphAnalyzer analyzer(&input, &output, &widths);
    analyzer.Analyze(&margins, 612, 792, nullptr);
    for (auto& made : analyzer.ReleaseMadeObjects()) Owned.push_back(std::move(made));
    std::vector<TkwUnFormattedSection*> result;
    for (TkwDocItem* item : output.GetCollection()) result.push_back(static_cast<TkwUnFormattedSection*>(item));
    return result;
  }
};

std::string Text(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string Text(const TkwFormatterParagraph& paragraph) {
  std::string text;
  for (const TkwDocItem* item : paragraph.GetDocItems())
    for (const char16_t c : static_cast<const TkwTextElement*>(item)->GetText())
      if (c != u' ') text += static_cast<char>(c);
  return text;
}

// A column's items: built paragraphs by their text, spacing paragraphs as "+" and their SpaceBefore, the empty
// paragraphs around a table as "_", tables as "T".
std::string Describe(const TkwFormatterColumns& column) {
  std::string text;
  for (const TkwDocItem* item : column.GetDocItems()) {
    if (!text.empty()) text += " ";
    if (dynamic_cast<const TkwFormatterTable*>(item) != nullptr) {
      text += "T";
    } else if (const auto* p = dynamic_cast<const TkwFormatterParagraph*>(item)) {
      if (!p->GetDocItems().IsEmpty()) {
        text += Text(*p);
      } else if (p->GetLineSpacing() == 0 && p->GetSpaceBefore() == 0 && p->GetSpaceAfter() == 0) {
        text += "_";
      } else {
        EXPECT_EQ(p->GetLineSpacing(), 14);
        text += "+" + std::to_string(static_cast<int>(p->GetSpaceBefore()));
      }
    } else {
      text += "?";
    }
  }
  return text;
}

std::vector<std::string> Describe(const TkwUnFormattedSection& section) {
  std::vector<std::string> columns;
  for (const TkwFormatterColumns* column : section.GetColumns()) columns.push_back(Describe(*column));
  return columns;
}

// Blocks 40 points tall at top 100 in one column, the second `gap` points below the first.
TEST(TkwParagraphAnalyzerTest, SpacingBetweenBlocks) {
  struct TCase {
    double Gap;
    const char* Expected;
  };
  const TCase cases[] = {
      {12.4, "A +12 B"}, {12.5, "A +12 B"}, {13.5, "A +14 B"}, {20, "A +20 B"},
      {0, "A B"},        {-5, "A B"},       {0.3, "A +0 B"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Gap);
    TSections s;
    s.Section({{s.Block(u"A", 72, 100, 300, 140), s.Block(u"B", 72, 140 + c.Gap, 300, 180 + c.Gap)}});
    const auto sections = s.Run();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(Describe(*sections[0]), std::vector<std::string>{c.Expected});
  }
}

// A page's gaps shrink, all by one factor, only where its text and gaps would not fit between its top and
// bottom margins (648 points here), keeping a tenth of the text's height to spare (more where its lines, set kLineHeight font sizes
// high, take more): a footer below the bottom margin stays on its page instead of going to one of its own.
TEST(TkwParagraphAnalyzerTest, GapsFitThePage) {
  struct TCase {
    const char* Name;
    double FooterTop;
    double BodyBottom;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {"a footer within the margins", 700, 112, {"A +588 F"}},
      {"a footer that fits only while the text does not grow", 705, 112, {"A +592 F"}},
      {"a footer in the bottom margin", 770, 112, {"A +592 F"}},
      {"a footer at the paper's edge", 780, 112, {"A +592 F"}},
      {"a body filling the page", 770, 700, {"A +0 F"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSections s;
    s.Section({{s.Block(u"A", 72, 72, 540, c.BodyBottom), s.Block(u"F", 300, c.FooterTop, 540, c.FooterTop + 10)}});
    EXPECT_EQ(Describe(*s.Run(72, 72)[0]), c.Expected);
  }
  // Two sections, one under the other: their heights add up, and the gaps of both shrink.
  TSections s;
  s.Section({{s.Block(u"A", 72, 72, 540, 112), s.Block(u"B", 72, 412, 540, 422)}});
  s.Section({{s.Block(u"C", 72, 430, 540, 440), s.Block(u"D", 300, 770, 540, 780)}});
  const auto sections = s.Run(72, 72);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(Describe(*sections[0]), std::vector<std::string>{"A +270 B"});
  EXPECT_EQ(Describe(*sections[1]), std::vector<std::string>{"C +297 D"});
}

// The space after a paragraph is a gap too: where the page would not fit, it shrinks with the spacing
// paragraphs, and what is left fits the page with the lines set as a word processor sets them.
TEST(TkwParagraphAnalyzerTest, SpaceAfterParagraphsFitsThePage) {
  TSections s;
  auto* block = s.New<TkwFormatterGroup>();
  const std::vector<double> baselines = {110, 122, 134, 600, 612, 624};
  for (const double baseline : baselines) block->GetDocItems().Add(s.Lines.Add(u"Name", 72, baseline, 30));
  block->SetBoundingRect(s.New<TkWRectF>(72, 100, 40, 524));
  block->SetLeft(72);
  block->SetRight(112);
  block->SetCenter(92);
  s.Section({{block, s.Block(u"F", 72, 770, 540, 780)}});
  // Margins of 150 points leave 492 for the text.
  const auto sections = s.Run(150, 150);
  ASSERT_EQ(sections.size(), 1u);
  double gaps = 0;
  int texts = 0;
  for (const TkwDocItem* item : sections[0]->GetColumns()[0]->GetDocItems()) {
    const auto* p = dynamic_cast<const TkwFormatterParagraph*>(item);
    ASSERT_NE(p, nullptr);
    gaps += p->GetSpaceBefore() + p->GetSpaceAfter();
    texts += !p->GetDocItems().IsEmpty();
  }
  // Two paragraphs of the block, far apart, and the footer.
  EXPECT_EQ(texts, 3);
  const double lines = TkwParagraphAnalyzer::kLineHeight * 10 * double(baselines.size() + 1);
  EXPECT_LE(gaps + lines, 492);
  EXPECT_GT(gaps, 300);
}

// Items beside a taller one written before them (labels down the margin beside a form's rows): the distance to
// the next item counts from the lowest bottom written so far, not from the item just before.
TEST(TkwParagraphAnalyzerTest, SpacingCountsFromTheLowestItemAbove) {
  TSections s;
  s.Section({{s.Block(u"A", 72, 100, 120, 300), s.Block(u"B", 200, 110, 500, 130), s.Block(u"C", 200, 160, 500, 180),
              s.Block(u"D", 72, 320, 500, 340)}});
  const auto sections = s.Run();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Describe(*sections[0]), std::vector<std::string>{"A B C +20 D"});
}

// A block's two lines 25 points apart in two sizes are two paragraphs; the gap after the first is written
// unless another item's line lies in it beside the block, when only a little space is kept.
TEST(TkwParagraphAnalyzerTest, GapsFilledBesideABlockAreNotWritten) {
  struct TCase {
    const char* Name;
    double BesideBaseline;  // 0: nothing beside
    double After;
  };
  const TCase cases[] = {
      {"nothing beside", 0, 14},
      {"a line beside in the gap", 122, 5},
      {"a line beside the first line only", 110, 14},
      {"a line beside below the gap", 150, 14},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSections s;
    auto* labels = s.New<TkwFormatterGroup>();
    labels->GetDocItems().Add(s.Lines.Add(u"Name", 72, 110, 30));
    labels->GetDocItems().Add(s.Lines.Add(u"Status", 72, 135, 40, 10, 14));
    labels->SetBoundingRect(s.New<TkWRectF>(72, 100, 40, 35));
    labels->SetLeft(72);
    labels->SetRight(112);
    labels->SetCenter(92);
    std::vector<TkwDocItem*> items{labels};
    if (c.BesideBaseline > 0) items.push_back(s.Block(u"Row", 200, c.BesideBaseline - 10, 500, c.BesideBaseline));
    s.Section({items});
    const auto sections = s.Run();
    ASSERT_EQ(sections.size(), 1u);
    const auto* first = dynamic_cast<const TkwFormatterParagraph*>(sections[0]->GetColumns()[0]->GetDocItems()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(*first), "Name");
    EXPECT_EQ(first->GetSpaceAfter(), c.After);
  }
}

// The first block of a column gets the distance from the top of the section's content; the spacing
// paragraph keeps SpaceAfter's default.
TEST(TkwParagraphAnalyzerTest, SpacingAboveTheFirstBlock) {
  TSections s;
  s.Section({{s.Block(u"A", 72, 100, 290, 140)}, {s.Block(u"B", 310, 120, 540, 160), s.Block(u"C", 310, 170, 540, 200)}});
  const auto sections = s.Run();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Describe(*sections[0]), (std::vector<std::string>{"A", "+20 B +10 C"}));
  const auto* spacing = static_cast<const TkwFormatterParagraph*>(sections[0]->GetColumns()[1]->GetDocItems()[0]);
  EXPECT_EQ(spacing->GetSpaceAfter(), 8);
  const auto* between = static_cast<const TkwFormatterParagraph*>(sections[0]->GetColumns()[1]->GetDocItems()[2]);
  EXPECT_EQ(between->GetSpaceAfter(), 0);
}

// Items that are neither blocks nor tables are dropped, and no distance is taken to or from them.
TEST(TkwParagraphAnalyzerTest, OtherItemsAreDroppedWithoutSpacing) {
  TSections s;
  auto* stray = s.New<TkwFormatterParagraph>();
  s.Section({{s.Block(u"A", 72, 100, 300, 140), stray, s.Block(u"B", 72, 160, 300, 200)}});
  const auto sections = s.Run();
  EXPECT_EQ(Describe(*sections[0]), std::vector<std::string>{"A B"});
}

TEST(TkwParagraphAnalyzerTest, WordColumnsOfSeveralColumns) {
  TSections s;
  s.Section({{s.Block(u"A", 72, 100, 290, 140)}, {s.Block(u"B", 310, 100, 540, 140)}});
  s.Section({{s.Block(u"C", 72, 200, 540, 240)}});
  const auto sections = s.Run();
  ASSERT_EQ(sections.size(), 2u);
  const auto& words = sections[0]->GetWordColumns();
  ASSERT_EQ(words.GetCount(), 2);
  EXPECT_EQ(words[0]->GetWidth(), 218);
  EXPECT_EQ(words[0]->GetSpace(), 20);
  EXPECT_EQ(words[1]->GetWidth(), 230);
  EXPECT_EQ(words[1]->GetSpace(), 0);
  EXPECT_EQ(sections[0]->GetColumns()[1]->GetMinX(), 310);
  EXPECT_EQ(sections[0]->GetColumns()[1]->GetMaxX(), 540);
  EXPECT_EQ(sections[1]->GetWordColumns().GetCount(), 0);
}

// Columns and gaps wider than the page's text are scaled down to it, indents with them; narrower columns
// share what is left over.
TEST(TkwParagraphAnalyzerTest, ColumnsFitTheTextWidth) {
  struct TCase {
    const char* Name;
    std::vector<double> Widths;
    std::vector<double> Spaces;
    double TextWidth;
    std::vector<double> FitWidths;
    std::vector<double> FitSpaces;
    double Scale;
  };
  const TCase cases[] = {
      {"as wide as the text", {218, 230}, {20, 0}, 468, {218, 230}, {20, 0}, 1},
      {"wider: scaled", {260, 260}, {20, 0}, 468, {225.33, 225.33}, {17.33, 0}, 0.8667},
      {"narrower: the columns take the rest", {100, 100}, {20, 0}, 468, {224, 224}, {20, 0}, 1},
      {"no text width: as they are", {100, 300}, {20, 0}, 0, {100, 300}, {20, 0}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<double> widths = c.Widths;
    std::vector<double> spaces = c.Spaces;
    double scale = 0;
    EXPECT_TRUE(TkwParagraphAnalyzer::FitColumns(widths, spaces, {}, c.TextWidth, scale));
    EXPECT_NEAR(scale, c.Scale, 0.001);
    for (std::size_t j = 0; j < widths.size(); ++j) {
      EXPECT_NEAR(widths[j], c.FitWidths[j], 0.01);
      EXPECT_NEAR(spaces[j], c.FitSpaces[j], 0.01);
    }
  }
}

// A column narrower than its widest word takes the room from the gaps, down to the least gap, then from the
// widest columns; where the words cannot all be held the columns stay as given.
TEST(TkwParagraphAnalyzerTest, ColumnsHoldTheirWidestWords) {
  struct TCase {
    const char* Name;
    std::vector<double> Widths;
    std::vector<double> Spaces;
    std::vector<double> Minimums;
    bool Fits;
    std::vector<double> FitWidths;
    std::vector<double> FitSpaces;
    double Scale;
  };
  const TCase cases[] = {
      {"from the gap", {300, 5}, {20, 0}, {0, 12}, true, {440.66, 12}, {15.34, 0}, 1},
      {"from the widest column once the gap is down to its least",
       {300, 5}, {4, 0}, {0, 30}, true, {434, 30}, {4, 0}, 1},
      {"scaled down first", {500, 20}, {20, 0}, {0, 30}, true, {432, 30}, {6, 0}, 0.8667},
      {"a word as wide as its column needs nothing", {218, 230}, {20, 0}, {218, 230}, true, {218, 230}, {20, 0}, 1},
      {"the words do not fit", {200, 200}, {20, 0}, {250, 250}, false, {200, 200}, {20, 0}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<double> widths = c.Widths;
    std::vector<double> spaces = c.Spaces;
    double scale = 0;
    EXPECT_EQ(TkwParagraphAnalyzer::FitColumns(widths, spaces, c.Minimums, 468, scale), c.Fits);
    EXPECT_NEAR(scale, c.Scale, 0.001);
    for (std::size_t j = 0; j < widths.size(); ++j) {
      EXPECT_NEAR(widths[j], c.FitWidths[j], 0.01);
      EXPECT_NEAR(spaces[j], c.FitSpaces[j], 0.01);
    }
  }
}

// Two columns whose widest words (50 characters of 5 points, with three tenths more for a wider face) cannot stand
// side by side on the page are one column, the first column's text before the second's.
TEST(TkwParagraphAnalyzerTest, ColumnsTooNarrowForTheirWordsAreOneColumn) {
  TSections s;
  const std::u16string x(50, u'x');
  const std::u16string y(50, u'y');
  s.Section({{s.Block(x, 72, 100, 290, 140), s.Block(u"Z", 72, 150, 290, 160)}, {s.Block(y, 310, 100, 540, 140)}});
  const auto sections = s.Run();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0]->GetWordColumns().GetCount(), 0);
  EXPECT_EQ(Describe(*sections[0]), std::vector<std::string>{Text(x) + " +10 Z " + Text(y)});
}

// A paragraph set against the left of a wide column keeps its widest word in the section's narrowest column,
// where it may come to stand as the text flows on: its right indent gives way.
TEST(TkwParagraphAnalyzerTest, IndentsLeaveTheWidestWordRoomInTheNarrowestColumn) {
  TSections s;
  auto* paragraph = s.New<TkwFormatterGroup>();
  for (int k = 0; k < 3; ++k)
    paragraph->GetDocItems().Add(s.Block(u"abcdefghijkl", 200, 90 + 12 * k, 300, 100 + 12 * k)->GetDocItems()[0]);
  paragraph->SetBoundingRect(s.New<TkWRectF>(200, 90, 100, 34));
  s.Section({{s.Block(u"Name", 72, 90, 172, 100)}, {paragraph, s.Block(u"Wide", 200, 140, 540, 150)}});
  const auto sections = s.Run();
  ASSERT_EQ(sections.size(), 1u);
  const auto& words = sections[0]->GetWordColumns();
  ASSERT_EQ(words.GetCount(), 2);
  EXPECT_NEAR(words[0]->GetWidth(), 100, 0.01);
  const auto* built = dynamic_cast<const TkwFormatterParagraph*>(sections[0]->GetColumns()[1]->GetDocItems()[0]);
  ASSERT_NE(built, nullptr);
  // 100 points are 133 pixels; the word of 60 points needs 80 and three tenths more.
  EXPECT_EQ(built->GetRightIndent(), 29);
  EXPECT_EQ(built->GetLeftIndent(), 0);
}

// A paragraph with a first-line indent as well: the first-line indent gives way before the right one, so the
// paragraph keeps its right edge as far as it can.
TEST(TkwParagraphAnalyzerTest, FirstLineIndentGivesWayFirstInTheNarrowestColumn) {
  TSections s;
  auto* paragraph = s.New<TkwFormatterGroup>();
  for (int k = 0; k < 3; ++k) {
    const double x = k == 0 ? 230 : 200;
    paragraph->GetDocItems().Add(s.Block(u"abcdefghijkl", x, 90 + 12 * k, x + 100, 100 + 12 * k)->GetDocItems()[0]);
  }
  paragraph->SetBoundingRect(s.New<TkWRectF>(200, 90, 130, 34));
  s.Section({{s.Block(u"Name", 72, 90, 172, 100)}, {paragraph, s.Block(u"Wide", 200, 140, 540, 150)}});
  const auto sections = s.Run();
  ASSERT_EQ(sections.size(), 1u);
  ASSERT_EQ(sections[0]->GetWordColumns().GetCount(), 2);
  const auto* built = dynamic_cast<const TkwFormatterParagraph*>(sections[0]->GetColumns()[1]->GetDocItems()[0]);
  ASSERT_NE(built, nullptr);
  // The first line's 30 points (40 pixels) go first; the right indent then gives the rest, as above.
  EXPECT_EQ(built->GetFirstLineIndent(), 0);
  EXPECT_EQ(built->GetRightIndent(), 29);
  EXPECT_EQ(built->GetLeftIndent(), 0);
}

// Cell widths split the gaps between the cell indexes' edges over all rows; the grid is the first row's.
TEST(TkwParagraphAnalyzerTest, TableLayout) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<std::vector<std::pair<double, double>>>> Rows;  // blocks' left and right
    double X0;
    double Indent;
    int MarginLeft;
    std::vector<std::vector<double>> Widths;
    std::vector<int> Grid;
  };
  const TCase cases[] = {
      {"two cells", {{{{72, 200}}, {{250, 500}}}}, 72, 0, 72, {{153, 275}}, {153, 275}},
      {"edges over rows",
       {{{{80, 180}}, {{250, 400}}}, {{{72, 200}}, {{260, 500}}}},
       60,
       12,
       72,
       {{153, 275}, {153, 275}},
       {153, 275}},
      {"short row spans to the right",
       {{{{100, 150}}, {{200, 250}}, {{300, 350}}}, {{{100, 150}}, {{200, 250}}}},
       72,
       28,
       100,
       {{75, 100, 75}, {75, 175}},
       {75, 100, 75}},
      {"one cell keeps 0", {{{{100, 150}}, {{200, 250}}}, {{{100, 150}}}}, 72, 28, 100, {{75, 75}, {0}}, {75, 75}},
      {"index without blocks", {{{{72, 200}}, {}}}, 72, 0, 72, {{128, 0}}, {128, 0}},
      {"halves to even", {{{{72.5, 100}}, {{101, 150}}}}, 0, 72.5, 72, {{28, 49.5}}, {28, 50}},
      {"grid beyond int", {{{{72, 200}}, {{250, 1e12}}}}, 72, 0, 72, {{153, 1e12 - 225}}, {153, 2147483647}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSections s;
    std::vector<std::vector<std::vector<TkwFormatterGroup*>>> rows;
    for (const auto& row : c.Rows) {
      rows.emplace_back();
      for (const auto& cell : row) {
        rows.back().emplace_back();
        for (const auto& [left, right] : cell) rows.back().back().push_back(s.Block(u"x", left, 100, right, 110));
      }
    }
    TkwFormatterTable* table = s.Table(rows);
    table->GetMargin()->SetTop(5);
    TkwParagraphAnalyzer::LayoutTable(*table, c.X0);
    EXPECT_EQ(table->GetIndent(), c.Indent);
    EXPECT_EQ(table->GetMargin()->GetLeft(), c.MarginLeft);
    EXPECT_EQ(table->GetMargin()->GetTop(), 0);
    std::vector<std::vector<double>> widths;
    for (const TkwFormatterTableRow* row : table->GetRows()) {
      widths.emplace_back();
      for (const TkwFormatterTableCell* cell : row->GetCells()) widths.back().push_back(cell->GetWidth());
    }
    EXPECT_EQ(widths, c.Widths);
    EXPECT_EQ(table->GetGridColumnWidths(), c.Grid);
  }
}

// Through the walk: the table between two empty paragraphs, its cells' blocks turned into paragraphs, its
// margins all 0 afterwards, its indent from the page's left margin in a one-column section.
TEST(TkwParagraphAnalyzerTest, TablesInSections) {
  TSections s;
  TkwFormatterTable* table = s.Table({{{s.Block(u"a", 72, 100, 200, 110)}, {s.Block(u"b", 250, 100, 500, 110)}},
                                      {{s.Block(u"c", 72, 120, 190, 130)}, {s.Block(u"d", 250, 120, 480, 130)}}});
  s.Section({{table, s.Block(u"After", 72, 150, 400, 160)}});
  const auto sections = s.Run();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Describe(*sections[0]), std::vector<std::string>{"_ T _ +20 After"});
  EXPECT_EQ(table->GetIndent(), 0);
  EXPECT_EQ(table->GetGridColumnWidths(), (std::vector<int>{153, 275}));
  const TkwPageMargins& m = *table->GetMargin();
  EXPECT_EQ(std::vector<int>({m.GetLeft(), m.GetTop(), m.GetRight(), m.GetBottom()}), std::vector<int>(4, 0));
  std::string cells;
  for (const TkwFormatterTableRow* row : table->GetRows())
    for (const TkwFormatterTableCell* cell : row->GetCells())
      for (const TkwDocItem* item : cell->GetDocItems()) cells += Text(*static_cast<const TkwFormatterParagraph*>(item));
  EXPECT_EQ(cells, "abcd");
}

// A column without a box takes the text area between the page margins: a block ending at the right margin
// reads as set flush right there, the same as in a column boxed by the margins.
TEST(TkwParagraphAnalyzerTest, ColumnWithoutBoxTakesTheTextArea) {
  std::vector<TkwFormatterParagraph*> found;
  for (const bool boxed : {true, false}) {
    TSections s;
    TkwFormatterGroup* block = s.Block(u"Right", 400, 100, 540, 110);
    TkwUnFormattedSection* section = s.Section({{block}, {s.Block(u"Other", 72, 100, 300, 110)}}, false);
    if (boxed) section->GetColumns()[0]->SetBoundingRect(s.New<TkWRectF>(72, 0, 468, 0));
    const auto sections = s.Run();
    const TkWRectF* box = sections[0]->GetColumns()[0]->GetBoundingRect();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLeft(), 72);
    EXPECT_EQ(box->GetRight(), 540);
    const auto* paragraph = static_cast<const TkwFormatterParagraph*>(sections[0]->GetColumns()[0]->GetDocItems()[0]);
    EXPECT_EQ(paragraph->GetHAlignment(), TkwHAlignment::haRight);
    EXPECT_EQ(paragraph->GetRightIndent(), 0);
  }
}

TEST(TkwParagraphAnalyzerTest, OnlySectionsAreRead) {
  TkwDataCollection input;
  TkwDataCollection output;
  TkwFormatterGroup block;
  input.GetCollection().Add(&block);
  TkwParagraphAnalyzer analyzer(&input, &output);
  EXPECT_THROW(analyzer.Analyze(nullptr, 612, 792, nullptr), EInvalidCast);
}

}  // namespace
}  // namespace kw
