#include "kwColumnAndTableAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "ReflowColumnChecks.h"
#include "ReflowColumnTestUtil.h"
#include "ReflowGroupTestUtil.h"
#include "ReflowTestUtil.h"
#include "ReflowTruthPage.h"
#include "Strings.h"

namespace kw {
namespace {

using test::TTestBlocks;

struct TBlockSpec {
  std::string Name;
  double X;
  double Top;
  double Right;
  double Bottom;
  int Lines = 3;
};

// Sections as text: "[" columns "]", columns apart by " | ", a column's items apart by " "; a table is
// "T(" rows apart by "; " ")", a row's cells apart by ",", a cell's blocks joined by "+".
TEST(TkwColumnAndTableAnalyzerTest, SectionsFromBlocks) {
  struct TCase {
    const char* Name;
    std::vector<TBlockSpec> Blocks;
    std::string Sections;
  };
  const TCase cases[] = {
      {"single block", {{"A", 72, 100, 300, 150}}, "[A]"},
      {"one-column bands become one section", {{"A", 72, 100, 300, 150}, {"B", 72, 200, 300, 250}}, "[A B]"},
      // Two short blocks side by side: a one-row table, joined with the one-column sections around it.
      {"two short blocks side by side",
       {{"H", 72, 60, 500, 80}, {"A", 72, 100, 250, 130}, {"B", 300, 100, 500, 130}, {"F", 72, 160, 500, 200}},
       "[H T(A,B) F]"},
      {"a block of six lines keeps two columns",
       {{"H", 72, 60, 500, 80}, {"A", 72, 100, 250, 160, 6}, {"B", 300, 100, 500, 130}, {"F", 72, 180, 500, 200}},
       "[H] [A | B] [F]"},
      {"a block of five lines makes a table", {{"A", 72, 100, 250, 160, 5}, {"B", 300, 100, 500, 130}},
       "[T(A,B)]"},
      // B starts left of A's column and reaches into it.
      {"a block reaching into a column joins it", {{"A", 100, 100, 200, 150}, {"B", 50, 120, 150, 160}}, "[A B]"},
      // C starts in A's column and reaches into B's: the two merge, and the merged column reaches B's right
      // edge, so D, right of C but within B, joins it too.
      {"a block spanning two columns merges them",
       {{"A", 50, 100, 150, 150}, {"B", 300, 100, 400, 150}, {"C", 60, 120, 350, 170}, {"D", 360, 130, 395, 140}},
       "[A B C D]"},
      {"candidate bands with agreeing gaps: one table of two rows",
       {{"A", 50, 100, 150, 120}, {"B", 200, 100, 300, 120}, {"C", 50, 140, 150, 160}, {"D", 200, 140, 300, 160}},
       "[T(A,B; C,D)]"},
      {"candidate bands whose gaps differ: two tables",
       {{"A", 50, 100, 150, 120}, {"B", 200, 100, 300, 120}, {"C", 50, 140, 250, 160}, {"D", 270, 140, 300, 160}},
       "[T(A,B) T(C,D)]"},
      {"three columns of two rows",
       {{"A", 50, 100, 100, 120}, {"B", 150, 100, 200, 120}, {"C", 250, 100, 300, 120}, {"D", 50, 140, 100, 160},
        {"E", 150, 140, 200, 160}, {"F", 250, 140, 300, 160}},
       "[T(A,B,C; D,E,F)]"},
      // Beside a tall block R, a heading H and below it bullets beside their text: one column holding H and a
      // row of two cells, the bullets read first.
      {"side-by-side blocks inside a column",
       {{"H", 50, 90, 300, 100, 1}, {"R", 350, 90, 500, 140, 6}, {"b1", 50, 110, 55, 120, 1},
        {"t", 65, 110, 300, 135}, {"b2", 50, 122, 55, 132, 1}},
       "[H T(b1+b2,t) | R]"},
      // The same with one bullet: a candidate inside the column, a table all the same.
      {"a candidate inside a column",
       {{"H", 50, 90, 300, 100, 1}, {"R", 350, 90, 500, 140, 6}, {"b1", 50, 110, 55, 120, 1},
        {"t", 65, 110, 300, 135}},
       "[H T(b1,t) | R]"},
      {"two-column article",
       {{"L1", 72, 100, 290, 300, 15}, {"R1", 320, 100, 540, 250, 12}, {"R2", 320, 262, 540, 300, 4}},
       "[L1 | R1 R2]"},
      {"blocks on one top, ordered by X", {{"B", 300, 100, 500, 130, 8}, {"A", 72, 100, 250, 130, 8}}, "[A | B]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestBlocks blocks;
    for (const TBlockSpec& b : c.Blocks) blocks.Add(b.Name, b.X, b.Top, b.Right, b.Bottom, b.Lines);
    const auto result = test::RunColumns(blocks);
    EXPECT_EQ(blocks.Describe(result.Sections), c.Sections);
    test::ExpectSoundSections(result.Sections);
    // A block in a table cell is marked, and only then.
    std::map<const TkwFormatterGroup*, bool> inTable;
    for (const TkwUnFormattedSection* section : result.Sections)
      for (const TkwFormatterColumns* column : section->GetColumns())
        for (const TkwDocItem* item : column->GetDocItems())
          if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item))
            for (const TkwFormatterTableRow* row : table->GetRows())
              for (const TkwFormatterTableCell* cell : row->GetCells())
                for (const TkwDocItem* group : cell->GetDocItems())
                  inTable[static_cast<const TkwFormatterGroup*>(group)] = true;
    for (const auto& group : blocks.Groups) EXPECT_EQ(group->GetGroupInTable(), inTable[group.get()]);
  }
}

TEST(TkwColumnAndTableAnalyzerTest, AdditionalInfoMustBeThePageCollection) {
  TTestBlocks blocks;
  blocks.Add("A", 72, 100, 300, 150, 2);
  TkwPageData page;
  TkwDataCollection pages;
  pages.GetCollection().Add(&page);
  TkwDataCollection empty;
  struct TCase {
    const char* Name;
    TObject* Info;
    bool Raises;
  };
  const TCase cases[] = {{"the page collection", &pages, false},
                         {"an empty collection", &empty, false},
                         {"none", nullptr, false},
                         {"the page itself", &page, true},
                         {"a block", blocks.Groups[0].get(), true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwDataCollection input;
    TkwDataCollection output;
    input.GetCollection().Add(blocks.Groups[0].get());
    TkwColumnAndTableAnalyzer analyzer(&input, &output);
    if (c.Raises) {
      EXPECT_THROW(analyzer.Analyze(nullptr, 0, 0, c.Info), EInvalidCast);
      EXPECT_TRUE(output.GetCollection().IsEmpty());
    } else {
      TkwPageMargins margins;
      analyzer.Analyze(&margins, 612, 792, c.Info);
      EXPECT_EQ(output.GetCollection().GetCount(), 1);
      EXPECT_EQ(analyzer.GetPageMargin(), &margins);
      EXPECT_EQ(analyzer.GetPageWidth(), 612);
      EXPECT_EQ(analyzer.GetPageHeight(), 792);
    }
  }
}

TEST(TkwColumnAndTableAnalyzerTest, InputOtherThanBlocks) {
  TTestBlocks blocks;
  blocks.Add("A", 72, 100, 300, 150, 2);
  TkwFormatterGroup boxless;
  TkwFormatterLine line;
  {
    TkwDataCollection input;
    TkwDataCollection output;
    input.GetCollection().Add(&boxless);
    input.GetCollection().Add(blocks.Groups[0].get());
    TkwColumnAndTableAnalyzer analyzer(&input, &output);
    analyzer.Analyze(nullptr, 0, 0, nullptr);
    ASSERT_EQ(output.GetCollection().GetCount(), 1);
    EXPECT_EQ(blocks.Describe({static_cast<TkwUnFormattedSection*>(output.GetCollection().GetItem(0))}), "[A]");
  }
  TkwDataCollection input;
  TkwDataCollection output;
  input.GetCollection().Add(&line);
  TkwColumnAndTableAnalyzer analyzer(&input, &output);
  EXPECT_THROW(analyzer.Analyze(nullptr, 0, 0, nullptr), EInvalidCast);
  TkwDataCollection none;
  TkwColumnAndTableAnalyzer idle(&none, &output);
  idle.Analyze(nullptr, 0, 0, nullptr);
  EXPECT_TRUE(output.GetCollection().IsEmpty());
}

// The band and the columns of a table candidate, before it becomes a table.
TEST(TkwColumnAndTableAnalyzerTest, ColumnsOfABand) {
  TTestBlocks blocks;
  blocks.Add("A", 50, 100, 150, 150, 2);
  blocks.Add("B", 300, 100, 400, 150, 2);
  blocks.Add("C", 60, 120, 350, 170, 2);
  TkwColumnAndTableAnalyzer analyzer(nullptr, nullptr);
  TkwColumnAndTableAnalyzer::TGroups groups;
  for (const auto& group : blocks.Groups) groups.push_back(group.get());
  TkwColumnAndTableAnalyzer::Order(groups);
  const auto bands = TkwColumnAndTableAnalyzer::Bands(groups);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].Bottom, 170);
  const auto sections = analyzer.BuildColumns(bands, true);
  ASSERT_EQ(sections.size(), 1u);
  ASSERT_EQ(sections[0]->GetNumberOfColumns(), 1);
  const TkwFormatterColumns& column = *sections[0]->GetColumns()[0];
  EXPECT_EQ(column.GetMinX(), 50);
  EXPECT_EQ(column.GetMaxX(), 400);  // the absorbed column's right edge
  EXPECT_EQ(column.GetBoundingRect()->GetRight(), 400);
  EXPECT_EQ(column.GetBoundingRect()->GetBottom(), 170);
}

// A column narrower than its widest word (at 0.4 of the font size a letter) joins the neighbour it lies closer
// to; wider ones stay, however narrow.
TEST(TkwColumnAndTableAnalyzerTest, ColumnsNarrowerThanAWordJoinTheirNeighbour) {
  struct TColumnSpec {
    double MinX;
    double MaxX;
    std::u16string Text;  // one block of one line, 10 points
    double Top = 100;
  };
  struct TCase {
    const char* Name;
    std::vector<TColumnSpec> Columns;
    std::vector<std::string> Expected;  // "MinX-MaxX:texts top to bottom"
  };
  const TCase cases[] = {
      {"text turned up the margin",
       {{20, 22.2, u"Reproduced from Journal", 50}, {40, 290, u"Abstract"}, {310, 560, u"Body"}},
       {"20-290:Reproduced from Journal,Abstract", "310-560:Body"}},
      {"closer to the right", {{40, 290, u"Left"}, {300, 302, u"a word"}, {304, 560, u"Right", 90}},
       {"40-290:Left", "300-560:Right,a word"}},
      {"two columns become one", {{40, 290, u"Left"}, {300, 303, u"word"}}, {"40-303:Left,word"}},
      {"a column of one-digit numbers stays", {{20, 26, u"1"}, {40, 290, u"Text"}}, {"20-26:1", "40-290:Text"}},
      {"a column without words stays", {{20, 21, u" "}, {40, 290, u"Text"}}, {"20-21: ", "40-290:Text"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTestLines lines;
    std::vector<std::unique_ptr<TObject>> owned;
    TkwFormatterColumnsList columns;
    for (const TColumnSpec& spec : c.Columns) {
      auto group = std::make_unique<TkwFormatterGroup>();
      group->GetDocItems().Add(lines.Add(spec.Text, spec.MinX, spec.Top + 10, spec.MaxX - spec.MinX));
      auto box = std::make_unique<TkWRectF>(spec.MinX, spec.Top, spec.MaxX - spec.MinX, 12);
      group->SetBoundingRect(box.get());
      auto column = std::make_unique<TkwFormatterColumns>();
      column->SetMinX(spec.MinX);
      column->SetMaxX(spec.MaxX);
      column->GetDocItems().Add(group.get());
      columns.Add(column.get());
      owned.push_back(std::move(group));
      owned.push_back(std::move(box));
      owned.push_back(std::move(column));
    }
    TkwColumnAndTableAnalyzer::JoinNarrowColumns(columns);
    std::vector<std::string> found;
    for (const TkwFormatterColumns* column : columns) {
      std::ostringstream text;
      text << column->GetMinX() << "-" << column->GetMaxX() << ":";
      for (int i = 0; i < column->GetDocItems().GetCount(); ++i) {
        const auto* group = static_cast<const TkwFormatterGroup*>(column->GetDocItems()[i]);
        const auto* line = static_cast<const TkwFormatterLine*>(group->GetDocItems()[0]);
        const std::u16string& t = static_cast<const TkwTextElement*>(line->GetDocItems()[0])->GetText();
        text << (i > 0 ? "," : "") << std::string(t.begin(), t.end());
      }
      found.push_back(text.str());
    }
    EXPECT_EQ(found, c.Expected);
    for (const auto& object : owned)
      if (auto* group = dynamic_cast<TkwFormatterGroup*>(object.get())) group->GetDocItems().Clear();
  }
}

// On a page: a line turned up the margin, its box 2.2 points wide, beside two columns of text is no column of
// its own.
TEST(TkwColumnAndTableAnalyzerTest, TextUpTheMarginIsNoColumn) {
  test::TTestLines lines;
  std::vector<std::unique_ptr<TObject>> owned;
  std::vector<TkwFormatterGroup*> groups;
  const auto block = [&](double x, double top, double width, int count, const std::u16string& text) {
    auto group = std::make_unique<TkwFormatterGroup>();
    for (int k = 0; k < count; ++k) group->GetDocItems().Add(lines.Add(text, x, top + 10 + 12 * k, width));
    auto box = std::make_unique<TkWRectF>(x, top, width, 12 * count);
    group->SetBoundingRect(box.get());
    groups.push_back(group.get());
    owned.push_back(std::move(group));
    owned.push_back(std::move(box));
  };
  block(20, 90, 2.2, 1, u"Reproduced from the Journal of Environmental Quality");
  block(40, 100, 250, 8, u"Lines of the left column");
  block(310, 105, 250, 8, u"Lines of the right column");
  const test::TColumnsResult result = test::RunColumns(groups);
  ASSERT_EQ(result.Sections.size(), 1u);
  ASSERT_EQ(result.Sections[0]->GetNumberOfColumns(), 2);
  EXPECT_EQ(result.Sections[0]->GetColumns()[0]->GetDocItems().GetCount(), 2);
  for (const auto& object : owned)
    if (auto* group = dynamic_cast<TkwFormatterGroup*>(object.get())) group->GetDocItems().Clear();
}

// ---------------------------------------------------------------------------------------------------------
// Pages set by the layout builder, through the line and group analysers.

using test::TBuildStyle;
using test::TGranularity;
using test::TTruthPage;

const char16_t* const kText =
    u"The reflow rebuilds flowing text from positioned runs. Every run lies on one baseline, and the "
    u"analyser gathers the runs of a page into lines, from left to right, before blocks, columns and "
    u"paragraphs are found. Gaps between character boxes become blanks again where the producer left them out.";

struct TPipeline {
  test::TLinesResult Lines;
  test::TGroupsResult Groups;
  test::TColumnsResult Columns;
};

TPipeline Reflow(TTruthPage& page, TkwSpaceWidths& widths) {
  TPipeline p;
  p.Lines = test::RunLines(page.Builder.GetPage(), widths);
  p.Groups = test::RunGroups(p.Lines.Lines, widths);
  p.Columns = test::RunColumns(p.Groups.Groups);
  return p;
}

// The elements of the blocks among items, those in tables included.
void ElementsOf(const TkwDocItemList& items, std::vector<const TkwDocItem*>& out) {
  for (const TkwDocItem* item : items) {
    if (const auto* group = dynamic_cast<const TkwFormatterGroup*>(item)) {
      for (const TkwDocItem* line : group->GetDocItems())
        for (const TkwDocItem* element : static_cast<const TkwFormatterLine*>(line)->GetDocItems())
          out.push_back(element);
    } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
      for (const TkwFormatterTableRow* row : table->GetRows())
        for (const TkwFormatterTableCell* cell : row->GetCells()) ElementsOf(cell->GetDocItems(), out);
    }
  }
}

int CountTables(const std::vector<TkwUnFormattedSection*>& sections) {
  int tables = 0;
  for (const TkwUnFormattedSection* section : sections)
    for (const TkwFormatterColumns* column : section->GetColumns())
      for (const TkwDocItem* item : column->GetDocItems()) tables += dynamic_cast<const TkwFormatterTable*>(item) != nullptr;
  return tables;
}

const std::pair<const char*, TGranularity> kGranularities[] = {
    {"glyph", TGranularity::Glyph}, {"word", TGranularity::Word}, {"line", TGranularity::Line}};

// A heading over two columns of paragraphs and a footer line: a two-column section whose columns hold the
// page's columns, and no table. With a gutter narrower than two spaces the columns' lines share baselines
// (and a heading of the right column one of the left column's): no line holds text of both columns.
TEST(TkwColumnAndTableAnalyzerTest, TwoColumnArticle) {
  TkwSpaceWidths widths;
  for (const double gutter : {36.0, 10.0}) {
    for (const auto& [granularityName, granularity] : kGranularities) {
      for (const double jitter : {0.0, 0.005}) {
        SCOPED_TRACE(std::string(granularityName) + (jitter > 0 ? ", jittered" : "") + ", gutter " +
                     std::to_string(gutter));
        TTruthPage page(granularity, jitter);
        page.Builder.Line({u"Reflow", u"of", u"positioned", u"text"}, 200, 70, TBuildStyle{u"Arial", 16, true});
        page.Mark(-1);
        double bottom = 0;
        for (int column = 0; column < 2; ++column) {
          const double x = 72 + column * (210 + gutter);
          double y = page.Builder.Paragraph(kText, x, 110, 210, TBuildStyle{}, true);
          page.Mark(column);
          if (column == 1) {
            // On the baseline of the second line of the left column's second paragraph.
            page.Builder.Line({u"2", u"Structures"}, x, y + 16, TBuildStyle{u"Arial", 14, true});
            page.Mark(column);
            y += 24;
          }
          y = page.Builder.Paragraph(kText, x + 12, y + 4, 198, TBuildStyle{}, true);
          page.Mark(column);
          bottom = std::max(bottom, page.Builder.Paragraph(kText, x, y + 4, 210, TBuildStyle{}, false));
          page.Mark(column);
        }
        page.Builder.Line({u"page", u"1"}, 280, bottom + 40, TBuildStyle{u"Arial", 9, false});
        page.Mark(-1);
        const TPipeline p = Reflow(page, widths);
        for (const TkwFormatterLine* line : p.Lines.Lines) {
          std::set<int> columns;
          for (const TkwDocItem* element : line->GetDocItems()) columns.insert(page.Truth.at(element).second);
          EXPECT_EQ(columns.size(), 1u) << "a line across the gutter at " << line->GetBoundingRect()->GetY();
        }
        test::ExpectSoundSections(p.Columns.Sections);
        EXPECT_EQ(CountTables(p.Columns.Sections), 0);
        int twoColumn = 0;
        for (const TkwUnFormattedSection* section : p.Columns.Sections) {
          if (section->GetNumberOfColumns() != 2) continue;
          ++twoColumn;
          for (int c = 0; c < 2; ++c) {
            std::vector<const TkwDocItem*> elements;
            ElementsOf(section->GetColumns()[c]->GetDocItems(), elements);
            for (const TkwDocItem* element : elements) EXPECT_EQ(page.Truth.at(element).second, c);
          }
        }
        EXPECT_EQ(twoColumn, 1);
      }
    }
  }
}

// A grid of three columns and four rows of short cells, rows far enough apart to be blocks of their own: one
// table of four rows of three cells, each cell holding one grid cell.
TEST(TkwColumnAndTableAnalyzerTest, GridOfShortCells) {
  const std::vector<std::vector<std::u16string>> cells = {
      {u"Name"}, {u"Size"}, {u"Kind"}, {u"alpha.pdf"}, {u"12", u"kB"}, {u"paper"},
      {u"b"}, {u"3", u"MB"}, {u"scan", u"of", u"a", u"book"}, {u"report"}, {u"800", u"kB"}, {u"tables"}};
  TkwSpaceWidths widths;
  for (const auto& [granularityName, granularity] : kGranularities) {
    for (const double jitter : {0.0, 0.005}) {
      SCOPED_TRACE(std::string(granularityName) + (jitter > 0 ? ", jittered" : ""));
      TTruthPage page(granularity, jitter);
      for (std::size_t n = 0; n < cells.size(); ++n) {
        page.Builder.Line(cells[n], 72 + 130.0 * (n % 3), 100 + 45.0 * (n / 3), TBuildStyle{u"Arial", 10, false});
        page.Mark(static_cast<int>(n % 3));
      }
      const TPipeline p = Reflow(page, widths);
      test::ExpectSoundSections(p.Columns.Sections);
      ASSERT_EQ(p.Columns.Sections.size(), 1u);
      const TkwUnFormattedSection& section = *p.Columns.Sections[0];
      ASSERT_EQ(section.GetNumberOfColumns(), 1);
      ASSERT_EQ(section.GetColumns()[0]->GetDocItems().GetCount(), 1);
      const auto* table = dynamic_cast<const TkwFormatterTable*>(section.GetColumns()[0]->GetDocItems()[0]);
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->GetRows().GetCount(), 4);
      for (int r = 0; r < 4; ++r) {
        ASSERT_EQ(table->GetRows()[r]->GetCells().GetCount(), 3);
        for (int c = 0; c < 3; ++c) {
          std::vector<const TkwDocItem*> elements;
          ElementsOf(table->GetRows()[r]->GetCells()[c]->GetDocItems(), elements);
          EXPECT_FALSE(elements.empty());
          for (const TkwDocItem* element : elements) EXPECT_EQ(page.Truth.at(element).first, r * 3 + c);
        }
      }
    }
  }
}

// Entries of three columns whose rows lie close enough to make one block per column, below a heading. Rows
// twice a line apart are a table's: a row of three cells per entry row. Rows a line apart are a tabbed list's: one block per row whose line holds the row's entries left
// to right. Either way the heading stays a block of its own above them.
TEST(TkwColumnAndTableAnalyzerTest, SideBySideBlocksWithSharedBaselines) {
  const std::vector<std::vector<std::u16string>> rows = {{u"Apples", u"red", u"12"}, {u"Pears", u"green", u"7"},
                                                         {u"Plums", u"blue", u"30"}, {u"Cherries", u"dark", u"125"}};
  const TBuildStyle style{u"Arial", 11, false};
  TkwSpaceWidths widths;
  for (const double pitch : {26.0, 14.5}) {
    const bool table = pitch > 20;
    for (const auto& [granularityName, granularity] : kGranularities) {
      SCOPED_TRACE(std::string(granularityName) + (table ? ", table" : ", list"));
      TTruthPage page(granularity, 0);
      page.Builder.Line({u"Fruit", u"in", u"stock"}, 72, 90, TBuildStyle{u"Arial", 13, true});
      page.Mark(-1);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const double y = 120 + pitch * static_cast<double>(r);
        for (int c = 0; c < 3; ++c) {
          page.Builder.Line({rows[r][static_cast<std::size_t>(c)]}, 90 + 160.0 * c, y, style);
        }
        page.Mark(static_cast<int>(r));
      }
      const TPipeline p = Reflow(page, widths);
      test::ExpectSoundSections(p.Columns.Sections);
      std::vector<const TkwDocItem*> items;
      for (const TkwUnFormattedSection* section : p.Columns.Sections) {
        ASSERT_EQ(section->GetNumberOfColumns(), 1);
        for (const TkwDocItem* item : section->GetColumns()[0]->GetDocItems()) items.push_back(item);
      }
      ASSERT_EQ(items.size(), table ? 2u : 5u);
      const auto* first = dynamic_cast<const TkwFormatterGroup*>(items[0]);
      ASSERT_NE(first, nullptr);
      for (const TkwDocItem* line : first->GetDocItems())
        for (const TkwDocItem* element : static_cast<const TkwFormatterLine*>(line)->GetDocItems())
          EXPECT_EQ(page.Truth.at(element).second, -1);
      if (table) {
        const auto* found = dynamic_cast<const TkwFormatterTable*>(items[1]);
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->GetRows().GetCount(), 4);
        for (int r = 0; r < 4; ++r) {
          ASSERT_EQ(found->GetRows()[r]->GetCells().GetCount(), 3);
          for (int c = 0; c < 3; ++c) {
            std::vector<const TkwDocItem*> elements;
            ElementsOf(found->GetRows()[r]->GetCells()[c]->GetDocItems(), elements);
            EXPECT_FALSE(elements.empty()) << "row " << r << " cell " << c;
            for (const TkwDocItem* element : elements) EXPECT_EQ(page.Truth.at(element).second, r);
          }
        }
      } else {
        for (std::size_t r = 0; r < rows.size(); ++r) {
          const auto* block = dynamic_cast<const TkwFormatterGroup*>(items[r + 1]);
          ASSERT_NE(block, nullptr);
          ASSERT_EQ(block->GetDocItems().GetCount(), 1);
          const auto* line = static_cast<const TkwFormatterLine*>(block->GetDocItems()[0]);
          std::u16string text;
          for (const TkwDocItem* element : line->GetDocItems()) {
            EXPECT_EQ(page.Truth.at(element).second, static_cast<int>(r));
            text += static_cast<const TkwTextElement*>(element)->GetText();
          }
          EXPECT_EQ(text, rows[r][0] + rows[r][1] + rows[r][2]);
        }
      }
    }
  }
}

// Tables whose rows hold a cell spanning columns, set on a page and reflowed, with and without vertical rules
// between the cells. The spanning line is a cell of its row, not a bridge that makes the columns one, so every
// row stays a row of the table; the cell spans the columns between the rules beside it, else the columns whose
// combined extent centres it, else those it reaches. Rows as text: cells apart by ",", a cell's text without
// blanks, ":n" after a cell spanning n columns.
TEST(TkwColumnAndTableAnalyzerTest, CellsSpanningColumns) {
  struct TCell {
    std::u16string Text;
    double X;
  };
  struct TCase {
    const char* Name;
    std::vector<std::vector<TCell>> Rows;
    // Where vertical rules stand between cells, and for each row those left out (inside a spanning cell).
    std::vector<double> Rules;
    std::vector<std::vector<double>> Open;
    std::vector<std::string> Expected;
  };
  const std::vector<std::vector<TCell>> fourColumns = {
      {{u"Indonesia", 150}, {u"Germany", 230}, {u"Austria", 306}, {u"France", 362}},
      {{u"Continent", 72}, {u"Asia", 150}, {u"Europe", 330}},
      {{u"Capital", 72}, {u"Jakarta", 150}, {u"Berlin", 230}, {u"Vienna", 306}, {u"Paris", 362}},
      {{u"Currency", 72}, {u"Rupia", 150}, {u"EUR", 316}},
  };
  // "Europe" centred over Germany to Vatican, "EUR (€)" over Germany to France; "8,935,112" reaches past
  // Austria's other lines, so that "Europe" starts in Austria's column and reaches into France's.
  const std::vector<std::vector<TCell>> fiveColumns = {
      {{u"Indonesia", 147}, {u"Germany", 230.25}, {u"Austria", 306}, {u"France", 377.25}, {u"Vatican", 452.25}},
      {{u"Continent", 77.25}, {u"Asia", 147}, {u"Europe", 355.8}},
      {{u"Capital", 77.25}, {u"Jakarta", 147}, {u"Berlin", 230.25}, {u"Vienna", 306}, {u"Paris", 377.25},
       {u"Vatican City", 452.25}},
      {{u"Currency", 77.25}, {u"Rupia", 147}, {u"EUR (€)", 316.15}, {u"-", 452.25}},
      {{u"Population", 77.25}, {u"273.879.750", 155}, {u"83,190,556", 236.8}, {u"8,935,112", 315},
       {u"67,413,000", 386.7}, {u"453", 498.4}},
  };
  const std::vector<std::string> fiveRows = {",Indonesia,Germany,Austria,France,Vatican",
                                             "Continent,Asia,Europe:4,,,",
                                             "Capital,Jakarta,Berlin,Vienna,Paris,VaticanCity",
                                             "Currency,Rupia,,EUR(€),,-",
                                             "Population,273.879.750,83,190,556,8,935,112,67,413,000,453"};
  std::vector<std::string> fiveRuled = fiveRows;
  fiveRuled[3] = "Currency,Rupia,EUR(€):3,,,-";
  const std::vector<TCase> cases = {
      {"a centred cell over two of four columns", fourColumns, {}, {},
       {",Indonesia,Germany,Austria,France", "Continent,Asia,,Europe:2,", "Capital,Jakarta,Berlin,Vienna,Paris",
        "Currency,Rupia,,EUR,"}},
      // Unruled, "EUR (€)" within Austria's column tells nothing of a span.
      {"a centred cell over four of five columns", fiveColumns, {}, {}, fiveRows},
      {"ruled: cells span the columns between the rules beside them", fiveColumns,
       {72, 141, 224, 300, 371, 446, 516}, {{}, {300, 371, 446}, {}, {300, 371}, {}}, fiveRuled},
      {"a spanning cell in the first row",
       {{{u"Region", 72}, {u"Asia", 150}, {u"European Union", 247}},
        {{u"Country", 72}, {u"Indonesia", 150}, {u"Germany", 230}, {u"Austria", 306}},
        {{u"Capital", 72}, {u"Jakarta", 150}, {u"Berlin", 230}, {u"Vienna", 306}}},
       {}, {},
       {"Region,Asia,EuropeanUnion:2,", "Country,Indonesia,Germany,Austria", "Capital,Jakarta,Berlin,Vienna"}},
      // Not centred over more: the columns it reaches.
      {"a left-aligned cell reaching into the next column",
       {fourColumns[0], {{u"Continent", 72}, {u"Asia", 150}, {u"Western Europe", 306}}, fourColumns[2]}, {}, {},
       {",Indonesia,Germany,Austria,France", "Continent,Asia,,WesternEurope:2,",
        "Capital,Jakarta,Berlin,Vienna,Paris"}},
  };
  const TBuildStyle style{u"Arial", 11, false};
  TkwSpaceWidths widths;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [granularityName, granularity] : kGranularities) {
      SCOPED_TRACE(granularityName);
      TTruthPage page(granularity, 0);
      for (std::size_t r = 0; r < c.Rows.size(); ++r) {
        for (const TCell& cell : c.Rows[r]) {
          std::vector<std::u16string> words;
          std::u16string word;
          for (const char16_t ch : cell.Text + u' ') {
            if (ch != u' ') {
              word += ch;
            } else if (!word.empty()) {
              words.push_back(std::move(word));
              word.clear();
            }
          }
          page.Builder.Line(words, cell.X, 120 + 24.0 * double(r), style);
        }
        page.Mark(static_cast<int>(r));
      }
      // The rules of each row, from 16 points above its baseline to 8 below.
      TkwPageData rules;
      std::vector<std::unique_ptr<TObject>> owned;
      for (std::size_t r = 0; !c.Rules.empty() && r < c.Rows.size(); ++r) {
        for (const double x : c.Rules) {
          const std::vector<double>& open = c.Open[r];
          if (std::find(open.begin(), open.end(), x) != open.end()) continue;
          auto path = std::make_unique<TkwFormatterPathElements>();
          auto box = std::make_unique<TkWRectF>(x, 120 + 24.0 * double(r) - 16, 0.75, 24);
          path->SetBoundingRect(box.get());
          rules.GetDocItems().Add(path.get());
          owned.push_back(std::move(path));
          owned.push_back(std::move(box));
        }
      }
      TPipeline p;
      p.Lines = test::RunLines(page.Builder.GetPage(), widths);
      p.Groups = test::RunGroups(p.Lines.Lines, widths);
      p.Columns = test::RunColumns(p.Groups.Groups, c.Rules.empty() ? nullptr : &rules);
      test::ExpectSoundSections(p.Columns.Sections);
      const TkwFormatterTable* table = nullptr;
      for (const TkwUnFormattedSection* section : p.Columns.Sections)
        for (const TkwFormatterColumns* column : section->GetColumns())
          for (const TkwDocItem* item : column->GetDocItems())
            if (const auto* found = dynamic_cast<const TkwFormatterTable*>(item)) table = found;
      ASSERT_NE(table, nullptr);
      std::vector<std::string> rows;
      for (int r = 0; r < table->GetRows().GetCount(); ++r) {
        std::string row;
        const auto& cells = table->GetRows()[r]->GetCells();
        for (int k = 0; k < cells.GetCount(); ++k) {
          std::vector<const TkwDocItem*> elements;
          ElementsOf(cells[k]->GetDocItems(), elements);
          std::u16string text;
          for (const TkwDocItem* element : elements) {
            EXPECT_EQ(page.Truth.at(element).second, r);
            for (const char16_t ch : static_cast<const TkwTextElement*>(element)->GetText())
              if (ch != u' ') text += ch;
          }
          row += (k > 0 ? "," : "") + UnicodeToUTF8(text);
          if (const auto* spanning = dynamic_cast<const TkwSpanningCell*>(cells[k]); spanning != nullptr)
            row += ":" + std::to_string(spanning->GetSpan());
        }
        rows.push_back(row);
      }
      EXPECT_EQ(rows, c.Expected);
    }
  }
}

// Columns of blocks of lines on given baselines (11 high, text "w" repeated `letters` times), and the rows found
// in them as text: rows apart by "; ", cells by ",", a cell's lines (their baselines) by "+"; "head:"/"tail:"
// lines before and after; "-" for none found.
struct TAlignedCase {
  const char* Name;
  std::vector<std::vector<std::vector<double>>> Columns;  // column -> block -> baselines
  int Letters;
  const char* Expected;
  int FirstColumnSize = 10;  // font size of the first column's lines; the others' are 10
  double Width = 30;         // of every line; columns start 150 apart
};

TEST(TkwColumnAndTableAnalyzerTest, FindAlignedRows) {
  const std::vector<TAlignedCase> cases = {
      {"table rows", {{{100, 126, 152}}, {{100, 126, 152}}}, 5, "table 100,100; 126,126; 152,152"},
      {"list rows", {{{100, 114, 128}}, {{100, 114.4, 127.8}}}, 5, "list 100,100; 114,114.4; 128,127.8"},
      {"a cell of two lines", {{{100, 138, 164}}, {{100, 112, 138, 164}}}, 5, "table 100,100+112; 138,138; 164,164"},
      {"a missing cell", {{{100, 126, 152}}, {{100, 152}}, {{100, 126, 152}}}, 5, "table 100,100,100; 126,,126; 152,152,152"},
      {"heading and note", {{{80, 100, 126, 152, 170}}, {{100, 126, 152}}}, 5, "head:80 table 100,100; 126,126; 152,152 tail:170"},
      {"two blocks of a column", {{{100}, {126, 152}}, {{100, 126, 152}}}, 5, "table 100,100; 126,126; 152,152"},
      {"one shared baseline", {{{100, 114}}, {{100, 130}}}, 5, "-"},
      {"two lines on one baseline", {{{100}, {100.5, 126}}, {{100, 126}}}, 5, "-"},
      {"lines above in two columns", {{{70, 100, 126}}, {{80, 100, 126}}}, 5, "-"},
      {"long lines of text columns", {{{100, 114, 128}}, {{100, 114, 128}}}, 40, "-"},
      {"list rows of a slightly larger size", {{{100, 114, 128}}, {{100, 114.4, 127.8}}}, 5,
       "list 100,100; 114,114.4; 128,127.8", 12},
      {"a heading beside a line", {{{100, 114}}, {{100, 114}}}, 5, "-", 14},
      {"narrow columns of text apart at a gutter", {{{100, 114, 128, 142}}, {{100, 114, 128, 142}}}, 20, "-", 10, 130},
  };
  for (const TAlignedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::unique_ptr<TObject>> kept;
    std::vector<std::unique_ptr<TkWRectF>> boxes;
    std::map<const TkwFormatterLine*, double> baselineOf;
    TkwFormatterColumnsList columns;
    for (std::size_t j = 0; j < c.Columns.size(); ++j) {
      auto column = std::make_unique<TkwFormatterColumns>();
      for (const std::vector<double>& block : c.Columns[j]) {
        auto group = std::make_unique<TkwFormatterGroup>();
        for (const double baseline : block) {
          auto element = std::make_unique<TkwTextElement>();
          element->SetText(std::u16string(static_cast<std::size_t>(c.Letters), u'w'));
          auto font = std::make_unique<TkwFont>();
          font->Size = j == 0 ? c.FirstColumnSize : 10;
          element->SetFont(std::move(font));
          element->SetBoundingRect(std::make_unique<TkWRectF>(72 + 150.0 * j, baseline, c.Width, 11));
          auto line = std::make_unique<TkwFormatterLine>();
          line->GetDocItems().Add(element.get());
          boxes.push_back(std::make_unique<TkWRectF>(72 + 150.0 * j, baseline, c.Width, 11));
          line->SetBoundingRect(boxes.back().get());
          group->GetDocItems().Add(line.get());
          baselineOf[line.get()] = baseline;
          kept.push_back(std::move(element));
          kept.push_back(std::move(line));
        }
        column->GetDocItems().Add(group.get());
        kept.push_back(std::move(group));
      }
      columns.Add(column.get());
      kept.push_back(std::move(column));
    }
    const auto rows = TkwColumnAndTableAnalyzer::FindAlignedRows(columns);
    std::ostringstream text;
    const auto lines = [&](const std::vector<TkwFormatterLine*>& cell) {
      for (std::size_t k = 0; k < cell.size(); ++k) text << (k > 0 ? "+" : "") << baselineOf.at(cell[k]);
    };
    if (!rows) {
      text << "-";
    } else {
      if (!rows->Head.empty()) text << "head:", lines(rows->Head), text << " ";
      text << (rows->Table ? "table " : "list ");
      for (std::size_t r = 0; r < rows->Rows.size(); ++r) {
        if (r > 0) text << "; ";
        for (std::size_t k = 0; k < rows->Rows[r].size(); ++k) {
          if (k > 0) text << ",";
          lines(rows->Rows[r][k]);
        }
      }
      if (!rows->Tail.empty()) text << " tail:", lines(rows->Tail);
    }
    EXPECT_EQ(text.str(), c.Expected);
  }
}

}  // namespace
}  // namespace kw
