/*
 * Checks the step that cuts and joins blocks of text along the rules and shaded boxes drawn on a
 * page. Small pages built by hand go through Apply, which changes the list of blocks in place, and
 * the result is compared as a short text. The functions that find boxes and rules and consolidate
 * the rules are called directly. The last test builds whole grids and runs them through lines,
 * groups and columns, each taking the result of the one before. The lists of items are filled with
 * bare pointers, so the fixtures own the objects.
 */
#include "kwRuledAndShadedInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ReflowColumnChecks.h"
#include "ReflowColumnTestUtil.h"
#include "ReflowGroupTestUtil.h"
#include "ReflowTestUtil.h"
#include "ReflowTruthPage.h"
#include "Strings.h"
#include "kwColumnAndTableAnalyzer.h"

namespace kw {
namespace {

struct TWord {
  std::u16string Text;
  double X;
};
struct TLineSpec {
  double Baseline;
  std::vector<TWord> Words;
};
using TBlockSpec = std::vector<TLineSpec>;

// Unlike a word, a path is placed by its top edge and reaches down from it. The default grey makes
// a large enough path a shaded box, so the white cases have to name their fill.
struct TPathSpec {
  double X, Y, Width, Height;
  TkwRGBColor Fill{200, 200, 200};
};

// Blocks of lines of words made by hand (words 6 points a character, 10 high, on their baseline), the page's
// path elements and the step over them; owns everything.
class TRuledBlocks {
 public:
  // Runs before the members are destroyed, so the page gives up its list while the items in it are
  // still alive.
  ~TRuledBlocks() { FPage.GetDocItems().Clear(); }

  TkwRuledAndShadedInput& Input() { return FInput; }
  TkwPageData& GetPage() { return FPage; }
  std::vector<TkwFormatterGroup*>& Groups() { return FGroups; }

  // Measures from the inside out: words get their rectangles, then each line is boxed, then the
  // block. The Y of a word or line is its baseline, but that of a block is its top: with a first
  // baseline of 100 the block starts at 100 - 10 = 90.
  void AddBlock(const TBlockSpec& spec) {
    auto* group = Keep<TkwFormatterGroup>();
    for (const TLineSpec& lineSpec : spec) {
      auto* line = Keep<TkwFormatterLine>();
      for (const TWord& word : lineSpec.Words) {
        auto element = std::make_unique<TkwTextElement>();
        element->SetText(word.Text);
        element->SetBoundingRect(
            std::make_unique<TkWRectF>(word.X, lineSpec.Baseline, 6.0 * static_cast<double>(word.Text.size()), 10));
        FPage.GetDocItems().Add(element.get());
        line->GetDocItems().Add(element.get());
        FElements.push_back(std::move(element));
      }
      FInput.SetLineBounds(*line);
      group->GetDocItems().Add(line);
    }
    FInput.SetGroupBounds(*group);
    FGroups.push_back(group);
  }

  void AddPath(const TPathSpec& spec) {
    auto* path = Keep<TkwFormatterPathElements>();
    path->SetBoundingRect(Keep<TkWRectF>(spec.X, spec.Y, spec.Width, spec.Height));
    path->SetFillColor(spec.Fill);
    FPage.GetDocItems().Add(path);
  }

  // Blocks apart by " | ", lines by "/", words by " "; a block marked MayBeCell in brackets.
  std::string Text() const {
    std::string text;
    for (const TkwFormatterGroup* group : FGroups) {
      if (!text.empty()) text += " | ";
      std::string block;
      for (const TkwDocItem* line : group->GetDocItems()) {
        if (!block.empty()) block += "/";
        std::string words;
        for (const TkwDocItem* element : static_cast<const TkwFormatterLine*>(line)->GetDocItems())
          words += (words.empty() ? "" : " ") + UnicodeToUTF8(static_cast<const TkwTextElement*>(element)->GetText());
        block += words;
      }
      text += group->GetMayBeCell() ? "[" + block + "]" : block;
    }
    return text;
  }

 private:
  template <typename T, typename... Args>
  T* Keep(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = object.get();
    FMade.push_back(std::move(object));
    return result;
  }

  // Declared first and so destroyed last: blocks, lines and path rectangles outlast the elements,
  // the page and FInput.
  std::vector<std::unique_ptr<TObject>> FMade;
  std::vector<std::unique_ptr<TkwTextElement>> FElements;
  std::vector<TkwFormatterGroup*> FGroups;
  TkwPageData FPage;
  // New blocks, lines and rectangles that Apply needs are made through these three callbacks and
  // end up in FMade. The callbacks capture this, so the fixture must stay where it was built.
  TkwRuledAndShadedInput FInput{{[this] { return Keep<TkwFormatterGroup>(); }, [this] { return Keep<TkwFormatterLine>(); },
                                 [this] { return Keep<TkWRectF>(0, 0, 0, 0); }}};
};

TLineSpec Line(double baseline, std::u16string text, double x = 72) { return {baseline, {{std::move(text), x}}}; }

// The blocks of the page after the step, by the page's path elements.
TEST(TkwRuledAndShadedInput, BlocksByPathElements) {
  // Text is 10 high and the baselines are 12 apart, so r3 reaches from 114 to 124. A rule at 116
  // thus lies within the height of r3 and still has to cut between r2 and r3.
  const TBlockSpec table = {Line(100, u"r1"), Line(112, u"r2"), Line(124, u"r3"), Line(136, u"r4")};
  // The word a ends at 78 and b starts at 200, so a vertical rule at 150 runs between them. The
  // block reaches from 90 to 112: a rule from 80 to 140 spans it, one starting at 95 does not.
  const TBlockSpec twoCells = {{100, {{u"a", 72}, {u"b", 200}}}, {112, {{u"c", 72}, {u"d", 200}}}};
  struct TCase {
    const char* Name;
    std::vector<TBlockSpec> Blocks;
    std::vector<TPathSpec> Paths;
    std::string Expected;
  };
  // The block's left edge is 72. A rule starting at 80 misses it, while halves from 60 to 78 and
  // from 79.5 on leave a gap of 1.5 and count as one; with the second from 80 on, the gap is 2 and
  // they do not. The box from 88 to 104 takes in head, 90 to 100, but not r1, 104 to 114. The
  // order of the blocks counts too: a box over the first line puts head after r1/r2, and lines
  // gathered in one box are sorted down the page.
  const TCase cases[] = {
      {"no paths", {table}, {}, "r1/r2/r3/r4"},
      {"a large white box is no shaded box", {table, {Line(200, u"x")}}, {{0, 0, 600, 800, {255, 255, 255}}},
       "r1/r2/r3/r4 | x"},
      {"a square of 100 is neither box nor rule", {table}, {{0, 0, 100, 100, {255, 255, 255}}}, "r1/r2/r3/r4"},
      {"a square of 4 is neither", {table}, {{72, 116, 4, 4}}, "r1/r2/r3/r4"},
      {"a horizontal rule across the block splits it", {table}, {{60, 116, 300, 1}}, "r1/r2 | r3/r4"},
      {"a rule over the first line cuts nothing", {table}, {{60, 93, 300, 1}}, "r1/r2/r3/r4"},
      {"rules between every line", {table}, {{60, 104, 300, 1}, {60, 116, 300, 1}, {60, 128, 300, 1}},
       "r1 | r2 | r3 | r4"},
      {"a rule that does not span the block", {table}, {{80, 116, 300, 1}}, "r1/r2/r3/r4"},
      {"two halves ending under 2 apart span it", {table}, {{60, 116, 18, 1}, {79.5, 116, 200, 1}},
       "r1/r2 | r3/r4"},
      {"two halves ending 2 apart do not", {table}, {{60, 116, 18, 1}, {80, 116, 200, 1}}, "r1/r2/r3/r4"},
      {"a vertical rule splits the lines", {twoCells}, {{150, 80, 1, 60}}, "a/c | b/d"},
      {"a vertical rule short of the block", {twoCells}, {{150, 95, 1, 60}}, "a b/c d"},
      {"three blocks in one shaded box", {{Line(130, u"mid")}, {Line(100, u"top")}, {Line(160, u"low")}},
       {{60, 80, 300, 100}}, "[top/mid/low]"},
      {"a shaded box over the block's first line", {{Line(100, u"head"), Line(114, u"r1"), Line(128, u"r2")}},
       {{60, 88, 300, 16}}, "r1/r2 | [head]"},
      {"a shaded box inside the block",
       {{Line(80, u"intro"), Line(100, u"head"), Line(114, u"r1"), Line(128, u"r2")}}, {{60, 88, 300, 16}},
       "intro | [head] | r1/r2"},
      {"a shaded box over the block's last line", {{Line(100, u"r1"), Line(114, u"r2"), Line(128, u"foot")}},
       {{60, 118, 300, 16}}, "r1/r2 | [foot]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRuledBlocks blocks;
    for (const TBlockSpec& block : c.Blocks) blocks.AddBlock(block);
    for (const TPathSpec& path : c.Paths) blocks.AddPath(path);
    std::vector<TkWRectF> before;
    for (const TkwFormatterGroup* group : blocks.Groups()) before.push_back(*group->GetBoundingRect());
    blocks.Input().Apply(blocks.Groups(), blocks.GetPage());
    EXPECT_EQ(blocks.Text(), c.Expected);
    if (c.Paths.empty()) {
      ASSERT_EQ(blocks.Groups().size(), before.size());
      for (std::size_t i = 0; i < before.size(); ++i) {
        const TkWRectF& after = *blocks.Groups()[i]->GetBoundingRect();
        EXPECT_TRUE(after.GetX() == before[i].GetX() && after.GetY() == before[i].GetY() &&
                    after.GetWidth() == before[i].GetWidth() && after.GetHeight() == before[i].GetHeight());
      }
    }
    // Every block is boxed around its lines, top-based.
    for (const TkwFormatterGroup* group : blocks.Groups()) {
      ASSERT_FALSE(group->GetDocItems().IsEmpty());
      const auto* first = static_cast<const TkwFormatterLine*>(group->GetDocItems().GetItem(0));
      const auto* last = static_cast<const TkwFormatterLine*>(group->GetDocItems().GetItem(group->GetDocItems().GetCount() - 1));
      // A line's Y is its baseline, so the block's top is 10 above the first baseline and its
      // bottom is the last one. For r1 to r4 in one block that is 90 to 136.
      EXPECT_DOUBLE_EQ(group->GetBoundingRect()->GetY(), first->GetBoundingRect()->GetY() - 10);
      EXPECT_DOUBLE_EQ(group->GetBoundingRect()->GetBottom(), last->GetBoundingRect()->GetY());
    }
  }
}

TEST(TkwRuledAndShadedInput, ShadedBoxesAndRulesOfThePage) {
  struct TCase {
    const char* Name;
    TPathSpec Path;
    int Boxes;
    std::vector<double> Rule;  // start x, start y, end x, end y; empty: none
  };
  // A side of 4 or 6 is thin enough for a rule if the other side is long, while 7 x 7 already
  // makes a box. A rule runs along the path's top or left edge, not its middle: the path 10, 20,
  // 100, 4 becomes (10,20)-(110,20).
  const TCase cases[] = {
      {"100 x 4: horizontal", {10, 20, 100, 4}, 0, {10, 20, 110, 20}},
      {"4 x 100: vertical", {10, 20, 4, 100}, 0, {10, 20, 10, 120}},
      {"4 x 4: neither", {10, 20, 4, 4}, 0, {}},
      {"100 x 100 grey: a shaded box", {10, 20, 100, 100}, 1, {}},
      {"100 x 100 white: neither", {10, 20, 100, 100, {255, 255, 255}}, 0, {}},
      {"7 x 7 black: a shaded box", {10, 20, 7, 7, {0, 0, 0}}, 1, {}},
      {"6 x 100: vertical", {10, 20, 6, 100}, 0, {10, 20, 10, 120}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRuledBlocks blocks;
    blocks.AddPath(c.Path);
    EXPECT_EQ(static_cast<int>(TkwRuledAndShadedInput::ShadedBoxes(blocks.GetPage()).size()), c.Boxes);
    const auto rules = TkwRuledAndShadedInput::Rules(blocks.GetPage());
    ASSERT_EQ(rules.size(), c.Rule.empty() ? 0u : 1u);
    if (c.Rule.empty()) continue;
    EXPECT_EQ((std::vector<double>{rules[0].GetStartX(), rules[0].GetStartY(), rules[0].GetEndX(), rules[0].GetEndY()}),
              c.Rule);
  }
}

std::string RulesText(const TkwRuledAndShadedInput::TRules& rules) {
  std::string text;
  for (const TkwGraphicLine& r : rules) {
    if (!text.empty()) text += " ";
    // The cast drops fractions, so 101.5 would print as 101. It also needs coordinates within the
    // range of int; GrowingEnds, with its 1e20, compares the numbers directly.
    text += "(" + std::to_string(static_cast<int>(r.GetStartX())) + "," + std::to_string(static_cast<int>(r.GetStartY())) +
            ")-(" + std::to_string(static_cast<int>(r.GetEndX())) + "," + std::to_string(static_cast<int>(r.GetEndY())) + ")";
  }
  return text;
}

// Chained, duplicated and overlapping rules: touching rules on one level join, duplicates go, overlapping rules
// that do not touch end to start stay apart; and the growing ends.
TEST(TkwRuledAndShadedInput, ConsolidatedRules) {
  using R = TkwGraphicLine;
  struct TCase {
    const char* Name;
    std::vector<R> Rules;
    std::string Expected;
  };
  // An end joins a start only when close to it: 100 and 101.5 do, 100 and 102 do not, and neither
  // do the end at 100 and the start at 50 of overlapping rules. Levels 10 and 13 are too far apart
  // to join, while rules 1 apart in both directions count as duplicates. Horizontal rules come out
  // before vertical ones, whatever the order they were given in.
  const TCase cases[] = {
      {"ends under 2 apart", {R(0, 10, 100, 10), R(101.5, 10, 200, 10)}, "(0,10)-(200,10)"},
      {"ends 2 apart", {R(0, 10, 100, 10), R(102, 10, 200, 10)}, "(0,10)-(100,10) (102,10)-(200,10)"},
      {"another level", {R(0, 10, 100, 10), R(100, 13, 200, 13)}, "(0,10)-(100,10) (100,13)-(200,13)"},
      {"a chain out of order",
       {R(200, 10, 300, 10), R(0, 10, 100, 10), R(300, 10, 400, 10), R(100, 10, 200, 10)},
       "(0,10)-(400,10)"},
      {"exact duplicates", {R(0, 10, 100, 10), R(0, 10, 100, 10), R(0, 10, 100, 10)}, "(0,10)-(100,10)"},
      {"near duplicates", {R(0, 10, 100, 10), R(1, 11, 101, 11)}, "(0,10)-(100,10)"},
      {"overlapping", {R(0, 10, 100, 10), R(50, 10, 150, 10)}, "(0,10)-(100,10) (50,10)-(150,10)"},
      {"vertical chain", {R(5, 0, 5, 50), R(5, 51, 5, 100), R(5, 100, 5, 160)}, "(5,0)-(5,160)"},
      {"horizontal before vertical", {R(5, 0, 5, 50), R(0, 10, 100, 10)}, "(0,10)-(100,10) (5,0)-(5,50)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RulesText(TkwRuledAndShadedInput::ConsolidateRules(c.Rules)), c.Expected);
  }
}

// Rules whose ends no longer move once far from 0 (their length is lost in the coordinate), many of them
// duplicated and chained in random order: the growing still ends.
TEST(TkwRuledAndShadedInput, GrowingEnds) {
  std::vector<TkwGraphicLine> rules;
  // Doubles near 1e20 are 16384 apart, so 1e20 + 10 is 1e20 again: each rule starts and ends in
  // one point, and joining it with a copy leaves it as it was.
  for (int i = 0; i < 5; ++i) rules.emplace_back(1e20, 10, 1e20 + 10, 10);
  std::mt19937 random(5);
  std::vector<TkwGraphicLine> chain;
  for (int i = 0; i < 120; ++i) chain.emplace_back(i * 10.0, 40, i * 10.0 + 10, 40);
  // Every third piece is doubled, giving 160 rules that cover 0 to 1200; the bound stays 120, so
  // the copies are not copied again.
  for (int i = 0; i < 120; i += 3) chain.push_back(chain[static_cast<std::size_t>(i)]);
  std::shuffle(chain.begin(), chain.end(), random);
  rules.insert(rules.end(), chain.begin(), chain.end());
  const auto consolidated = TkwRuledAndShadedInput::ConsolidateRules(rules);
  ASSERT_EQ(consolidated.size(), 2u);
  EXPECT_EQ(consolidated[0].GetStartX(), 1e20);
  EXPECT_EQ(consolidated[1].GetStartX(), 0);
  EXPECT_EQ(consolidated[1].GetEndX(), 1200);
}

// A grid of three columns and four rows of one-line cells set close (16 points a row), so that without rules
// each column is one block. Ruled: the borders of every cell as thin rectangles; shaded: the header row's
// cells filled grey.
struct TGridPage {
  static constexpr double kLeft = 66;
  static constexpr double kColumn = 130;
  static constexpr double kTop = 88;
  static constexpr double kRow = 16;
  static constexpr int kColumns = 3;
  static constexpr int kRows = 4;

  TGridPage(test::TGranularity granularity, double jitter, bool ruled, bool shaded) : Truth(granularity, jitter) {
    // Listed row by row: entry n lies in row n / 3 and column n % 3, so 3 MB, entry 7, is in row
    // 2, column 1. Its text starts at 66 + 6 + 130 = 202 on the baseline 88 + 12 + 32 = 132.
    const std::vector<std::vector<std::u16string>> cells = {
        {u"Name"}, {u"Size"}, {u"Kind"},       {u"alpha.pdf"}, {u"12", u"kB"}, {u"paper"},
        {u"b"},    {u"3", u"MB"}, {u"scan"}, {u"report"},    {u"800", u"kB"}, {u"tables"}};
    for (int n = 0; n < kRows * kColumns; ++n) {
      const int row = n / kColumns;
      const int column = n % kColumns;
      Truth.Builder.Line(cells[static_cast<std::size_t>(n)], kLeft + 6 + kColumn * column, kTop + 12 + kRow * row,
                         test::TBuildStyle{u"Arial", 10, row == 0});
      // Comes right after the cell's line and once for each cell, so the truth numbers follow n;
      // GridsOfBuilderPages compares them with row * 3 + column.
      Truth.Mark(column);
    }
    const double right = kLeft + kColumn * kColumns;
    const double bottom = kTop + kRow * kRows;
    if (ruled) {
      // Four rows have five borders and three columns have four, hence the <=. Each border is 0.5
      // thick and moved back by 0.25 to lie centred on the cell edge: the top one reaches from
      // 87.75 to 88.25.
      for (int row = 0; row <= kRows; ++row) Path(kLeft, kTop + kRow * row - 0.25, right - kLeft, 0.5);
      for (int column = 0; column <= kColumns; ++column) Path(kLeft + kColumn * column - 0.25, kTop, 0.5, bottom - kTop);
    }
    if (shaded) {
      for (int column = 0; column < kColumns; ++column) Path(kLeft + kColumn * column, kTop, kColumn, kRow, {210, 210, 210});
    }
  }

  void Path(double x, double y, double width, double height, TkwRGBColor fill = {0, 0, 0}) {
    auto path = std::make_unique<TkwFormatterPathElements>();
    Boxes.push_back(std::make_unique<TkWRectF>(x, y, width, height));
    path->SetBoundingRect(Boxes.back().get());
    path->SetFillColor(fill);
    Truth.Builder.GetPage().GetDocItems().Add(path.get());
    Paths.push_back(std::move(path));
  }

  test::TTruthPage Truth;
  std::vector<std::unique_ptr<TkWRectF>> Boxes;
  std::vector<std::unique_ptr<TkwFormatterPathElements>> Paths;
};

// The truth cell (paragraph) of every element of the blocks among items, per block.
void CellsOfBlocks(const TkwDocItemList& items, const test::TTruthPage& truth, std::vector<std::set<int>>& out) {
  for (const TkwDocItem* item : items) {
    if (const auto* group = dynamic_cast<const TkwFormatterGroup*>(item)) {
      // A set, because a cell can consist of several elements, for instance one for each glyph; a
      // block within one cell then still has size 1. An element the truth does not know makes at
      // throw.
      std::set<int> cells;
      for (const TkwDocItem* line : group->GetDocItems())
        for (const TkwDocItem* element : static_cast<const TkwFormatterLine*>(line)->GetDocItems())
          cells.insert(truth.Truth.at(element).first);
      out.push_back(cells);
    } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
      for (const TkwFormatterTableRow* row : table->GetRows())
        for (const TkwFormatterTableCell* cell : row->GetCells()) CellsOfBlocks(cell->GetDocItems(), truth, out);
    }
  }
}

// Ruled grids, and grids whose header row is shaded: every cell of the grid ends in a block of its own, and
// the analyser finds the grid as a table of four rows of three cells. Without rules the close rows stay in one
// block per column.
TEST(TkwRuledAndShadedInput, GridsOfBuilderPages) {
  struct TCase {
    const char* Name;
    bool Ruled;
    bool Shaded;
    bool Grid;
  };
  const TCase cases[] = {{"plain", false, false, false}, {"ruled", true, false, true}, {"ruled and shaded", true, true, true}};
  const std::pair<const char*, test::TGranularity> granularities[] = {
      {"glyph", test::TGranularity::Glyph}, {"word", test::TGranularity::Word}, {"line", test::TGranularity::Line}};
  TkwSpaceWidths widths;
  for (const TCase& c : cases) {
    for (const auto& [granularityName, granularity] : granularities) {
      for (const double jitter : {0.0, 0.005}) {
        SCOPED_TRACE(std::string(c.Name) + ", " + granularityName + (jitter > 0 ? ", jittered" : ""));
        TGridPage page(granularity, jitter, c.Ruled, c.Shaded);
        TkwPageData& data = page.Truth.Builder.GetPage();
        const auto lines = test::RunLines(data, widths);
        const auto groups = test::RunGroups(lines.Lines, widths);
        // The page goes into this step as well, as the rules and shaded boxes are in its item list
        // and not in the groups.
        const auto columns = test::RunColumns(groups.Groups, &data);
        test::ExpectSoundSections(columns.Sections);
        std::vector<std::set<int>> blocks;
        for (const TkwUnFormattedSection* section : columns.Sections)
          for (const TkwFormatterColumns* column : section->GetColumns()) CellsOfBlocks(column->GetDocItems(), page.Truth, blocks);
        std::set<int> seen;
        bool oneCellEach = true;
        for (const std::set<int>& cells : blocks) {
          oneCellEach = oneCellEach && cells.size() == 1;
          seen.insert(cells.begin(), cells.end());
        }
        // Holds for the plain page too: no cell may get lost, even where the four cells of a
        // column share one block.
        EXPECT_EQ(seen.size(), 12u);
        EXPECT_EQ(oneCellEach, c.Grid);
        if (!c.Grid) continue;
        // Twelve blocks of one cell each that together cover twelve cells: no cell is split over
        // two blocks.
        EXPECT_EQ(blocks.size(), 12u);
        ASSERT_EQ(columns.Sections.size(), 1u);
        const TkwUnFormattedSection& section = *columns.Sections[0];
        // The three text columns must not become page columns: the whole grid is one item, a
        // table, in a single column. The asserts also guard the indexes and the pointer used
        // below.
        ASSERT_EQ(section.GetNumberOfColumns(), 1);
        ASSERT_EQ(section.GetColumns()[0]->GetDocItems().GetCount(), 1);
        const auto* table = dynamic_cast<const TkwFormatterTable*>(section.GetColumns()[0]->GetDocItems()[0]);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetRows().GetCount(), TGridPage::kRows);
        for (int r = 0; r < TGridPage::kRows; ++r) {
          ASSERT_EQ(table->GetRows()[r]->GetCells().GetCount(), TGridPage::kColumns);
          for (int col = 0; col < TGridPage::kColumns; ++col) {
            std::vector<std::set<int>> cell;
            CellsOfBlocks(table->GetRows()[r]->GetCells()[col]->GetDocItems(), page.Truth, cell);
            ASSERT_EQ(cell.size(), 1u);
            EXPECT_EQ(*cell[0].begin(), r * TGridPage::kColumns + col);
          }
        }
        // The shaded header cells are marked as cells.
        if (c.Shaded) {
          const auto* header = table->GetRows()[0]->GetCells()[0]->GetDocItems()[0];
          // Only the cell at the top left is looked at; the mark is the one that Text shows as
          // brackets.
          EXPECT_TRUE(static_cast<const TkwFormatterGroup*>(header)->GetMayBeCell());
        }
      }
    }
  }
}

}  // namespace
}  // namespace kw
