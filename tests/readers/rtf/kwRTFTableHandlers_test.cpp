#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwRTFTagHandlers.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMTables.h"

namespace kw::readers {
namespace {

std::string TextOf(const TkwParagraph& paragraph) {
  std::u16string text;
  for (TkwDocItem* run : paragraph.GetItems())
    for (TkwDocItem* item : dynamic_cast<TkwRun&>(*run).GetItems())
      if (auto* textItem = dynamic_cast<TkwTextitem*>(item)) text += textItem->GetText();
  return UnicodeToUTF8(text);
}

// A body item in short: a paragraph as its text; a table as "[" rows "]", rows apart by "/", cells by "|",
// the items of a cell by ";".
std::string Describe(const TkwDocItem& item) {
  if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(&item)) return TextOf(*paragraph);
  const auto* table = dynamic_cast<const flow::TkwTable*>(&item);
  if (table == nullptr) return "?";
  std::string text = "[";
  for (int r = 0; r < table->GetRows().GetCount(); ++r) {
    if (r > 0) text += "/";
    const auto& cells = table->GetRows()[r]->GetCells();
    for (int c = 0; c < cells.GetCount(); ++c) {
      if (c > 0) text += "|";
      const auto& items = cells[c]->GetDocItems();
      for (int i = 0; i < items.GetCount(); ++i) text += (i > 0 ? ";" : "") + Describe(*items[i]);
    }
  }
  return text + "]";
}

struct TParsed {
  TkwDocumentMediator Mediator{nullptr};
  TkwRTFTagHandler Handler{Mediator};
  std::string Document;

  explicit TParsed(std::string_view input, bool wrap = true)
      : Document(wrap ? "{\\rtf1 " + std::string(input) + "}" : std::string(input)) {
    TkwRTFTokenizer tokenizer(Document, false);
    Handler.StartParsing(tokenizer);
  }

  std::vector<std::string> Items() {
    std::vector<std::string> items;
    for (const auto& item : Handler.GetElements()) items.push_back(Describe(*item));
    return items;
  }

  flow::TkwTable& Table(int index = 0) { return dynamic_cast<flow::TkwTable&>(*Handler.GetElements()[index]); }
  TkwTableCell& Cell(int row, int column, int table = 0) { return *Table(table).GetRows()[row]->GetCells()[column]; }
  TkwTableCellProperties& CellProperties(int row, int column) { return *Cell(row, column).GetTableCellProperties(); }
};

using TItems = std::vector<std::string>;

TEST(TkwRTFTableTest, RowsCellsAndNesting) {
  const struct {
    const char* Input;
    TItems Expected;
  } cases[] = {
      {"\\trowd\\cellx2880\\cellx5760\\pard\\intbl A\\cell B\\cell\\row\\pard after\\par", {"[A|B]", "after"}},
      // Consecutive rows make one table; a paragraph between them ends it.
      {"\\trowd\\cellx1000\\pard\\intbl A\\cell\\row\\trowd\\cellx1000\\pard\\intbl B\\cell\\row", {"[A/B]"}},
      {"\\trowd\\cellx1000\\pard\\intbl A\\cell\\row\\pard x\\par\\trowd\\cellx1000\\pard\\intbl B\\cell\\row",
       {"[A]", "x", "[B]"}},
      // The row definition repeated before "\row" redefines the same cells.
      {"\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\pard\\intbl{\\trowd\\cellx1000\\cellx2000\\row}",
       {"[A|B]"}},
      // Several paragraphs in a cell, and an empty cell.
      {"\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl A\\par A2\\cell\\cell C\\cell\\row", {"[A;A2||C]"}},
      // A nested row in the second cell, between that cell's paragraphs, as Word and the office suite write it;
      // a second nested row of the same cell continues the nested table.
      {"\\trowd\\cellx3000\\cellx6000\\pard\\intbl A\\cell\\pard\\intbl B\\par"
       "\\pard\\intbl\\itap2 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
       "{\\nonesttables\\par}\\pard\\intbl\\itap2 z\\nestcell w\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
       "\\pard\\intbl\\itap1 C\\cell\\row\\pard end\\par",
       {"[A|B;[x|y/z|w];C]", "end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TParsed(c.Input).Items(), c.Expected) << c.Input;
}

TEST(TkwRTFTableTest, MalformedRowsKeepTheirContent) {
  const struct {
    const char* Input;
    TItems Expected;
  } cases[] = {
      {"\\pard\\intbl A\\cell\\row", {"[A]"}},                                   // no "\trowd"
      {"\\clvmgf\\clbrdrt\\brdrs\\cell\\row", {"[]"}},                             // cell words first
      {"\\trowd\\cellx1000\\pard\\intbl A\\cell B\\cell C\\cell\\row", {"[A;B;C]"}},  // more content than cells
      {"\\trowd\\cellx1000 A\\cell\\row", {"[A]"}},                               // a cell mark without "\intbl"
      {"\\trowd\\cellx1000\\pard\\intbl A\\cell\\nestrow\\pard x\\par", {"[A]", "x"}},  // "\nestrow" at level 1
      {"\\trowd\\cellx1000\\pard\\intbl\\itap2 x\\nestcell\\row", {"[[x]]"}},       // nested level left open
      {"\\trowd\\cellx1000\\pard\\intbl A\\cell", {"[A]"}},                       // the input ends in the row
      {"\\trowd\\cellx1000\\row\\pard x\\par", {"[]", "x"}},                       // a defined row without content
      {"\\row\\nestrow\\cell", {"[]"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TParsed(c.Input).Items(), c.Expected) << c.Input;
}

TEST(TkwRTFTableTest, NestingIsBounded) {
  TParsed parsed("\\pard\\intbl\\itap2000000000 deep\\nestcell\\nestrow\\row");
  const TItems items = parsed.Items();
  ASSERT_EQ(items.size(), 1U);
  EXPECT_EQ(std::count(items[0].begin(), items[0].end(), '['), TkwRTFTagHandler::kMaxTableLevel);
  EXPECT_NE(items[0].find("deep"), std::string::npos);
}

TEST(TkwRTFTableTest, CellWidthsMarginsAndCellWords) {
  TParsed parsed(
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\trowd\\trpaddl108\\trpaddr45\\clvmgf\\clvertalc\\clcbpat2\\clftsWidth3\\clwWidth2880\\cellx2880"
      "\\clvertalb\\clcbpat9\\clftsWidth2\\cellx5760\\cellx5760"
      "\\pard\\intbl A\\cell B\\cell C\\cell D\\cell\\row"
      "\\trowd\\clvmrg\\cellx2880\\cellx5760\\pard\\intbl\\cell E\\cell\\row");
  ASSERT_EQ(parsed.Items(), (TItems{"[A|B|C;D/|E]"}));
  const struct {
    int Width;
    TkwVAlignment Alignment;
    TkwMergeCellsOption Merge;
    TkwWidthType WidthType;
  } expected[] = {{192, TkwVAlignment::vaCenter, TkwMergeCellsOption::mcoRestart, TkwWidthType::wtUnits},
                  {192, TkwVAlignment::vaBottom, TkwMergeCellsOption::mcoNone, TkwWidthType::wtPercent},
                  {0, TkwVAlignment::vaTop, TkwMergeCellsOption::mcoNone, TkwWidthType::wtAuto}};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    TkwTableCell& cell = parsed.Cell(0, c);
    EXPECT_EQ(cell.GetWidth(), expected[c].Width);
    EXPECT_EQ(cell.GetActCellWidth(), expected[c].Width);
    EXPECT_EQ(cell.GetStartX(), 0);
    EXPECT_EQ(cell.GetVAlignment(), expected[c].Alignment);
    EXPECT_EQ(cell.GetTableCellProperties()->GetCellVerticalAlignment(), expected[c].Alignment);
    EXPECT_EQ(cell.GetTableCellProperties()->GetVMergeCells(), expected[c].Merge);
    EXPECT_EQ(cell.GetTableCellProperties()->GetWidthType(), expected[c].WidthType);
    // "\trpaddl108": 7.2 pixels.
    ASSERT_NE(cell.GetTableCellProperties()->GetCellMargins(), nullptr);
    EXPECT_EQ(cell.GetTableCellProperties()->GetCellMargins()->GetLeft(), 7);
    EXPECT_EQ(cell.GetTableCellProperties()->GetCellMargins()->GetRight(), 3);
  }
  EXPECT_EQ(parsed.CellProperties(0, 0).GetWidth(), 192);
  EXPECT_TRUE(parsed.CellProperties(0, 0).GetShadeApplied());
  EXPECT_EQ(parsed.CellProperties(0, 0).GetFillColor(), (TkwRGBColor{0, 0, 255}));
  EXPECT_FALSE(parsed.CellProperties(0, 1).GetShadeApplied());  // colour 9 does not exist
  EXPECT_EQ(parsed.CellProperties(1, 0).GetVMergeCells(), TkwMergeCellsOption::mcoContinue);
  // A new row starts without the margins of the last.
  EXPECT_EQ(parsed.CellProperties(1, 0).GetCellMargins()->GetLeft(), 0);
}

TEST(TkwRTFTableTest, CellsWithoutARightEdgeGetADefaultWidth) {
  TParsed parsed("\\trowd\\cellx1500\\pard\\intbl A\\cell B\\cell\\row");
  ASSERT_EQ(parsed.Items(), (TItems{"[A;B]"}));
  EXPECT_EQ(parsed.Cell(0, 0).GetWidth(), 100);
  TParsed undefined("\\pard\\intbl C\\cell\\row");
  ASSERT_EQ(undefined.Items(), (TItems{"[C]"}));
  EXPECT_EQ(undefined.Cell(0, 0).GetWidth(), 96);
}

// A row without "\trowd" and "\cellx" of its own takes the definition of the row before it at its level;
// "\trowd" starts a new one, without what the last row defined.
TEST(TkwRTFTableTest, RowsWithoutADefinitionTakeThePreviousRows) {
  const std::string twoCells = "\\trowd\\trqc\\trpaddl150\\clcbpat1\\clbrdrt\\brdrs\\cellx1500\\cellx3000";
  const struct {
    std::string Input;
    TItems Expected;
    std::vector<int> SecondRowWidths;
    bool SecondRowShaded;
  } cases[] = {
      {twoCells + "\\pard\\intbl A\\cell B\\cell\\row\\pard\\intbl C\\cell D\\cell\\row"
                  "\\pard\\intbl E\\cell F\\cell\\row",
       {"[A|B/C|D/E|F]"}, {100, 100}, true},
      // The definition goes on across a paragraph between tables.
      {twoCells + "\\pard\\intbl A\\cell B\\cell\\row\\pard x\\par\\pard\\intbl C\\cell D\\cell\\row",
       {"[A|B]", "x", "[C|D]"}, {100, 100}, true},
      {twoCells + "\\pard\\intbl A\\cell B\\cell\\row\\trowd\\cellx4500\\pard\\intbl C\\cell\\row",
       {"[A|B/C]"}, {300}, false},
      // The definition written again after the content, as Word does, redefines the same row.
      {twoCells + "\\pard\\intbl A\\cell B\\cell\\pard\\intbl{" + twoCells + "\\row}"
                  "\\pard\\intbl C\\cell D\\cell\\pard\\intbl{\\trowd\\cellx750\\cellx3000\\row}",
       {"[A|B/C|D]"}, {50, 150}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TParsed parsed("{\\colortbl;\\red255\\green0\\blue0;}" + c.Input);
    ASSERT_EQ(parsed.Items(), c.Expected);
    const flow::TkwTable& table = parsed.Table(static_cast<int>(c.Expected.size()) - 1);
    const TkwTableRow& row = *table.GetRows()[table.GetRows().GetCount() - 1];
    ASSERT_EQ(row.GetCells().GetCount(), static_cast<int>(c.SecondRowWidths.size()));
    for (int i = 0; i < row.GetCells().GetCount(); ++i) EXPECT_EQ(row.GetCells()[i]->GetWidth(), c.SecondRowWidths[i]);
    const TkwTableCellProperties& first = *row.GetCells()[0]->GetTableCellProperties();
    EXPECT_EQ(first.GetShadeApplied(), c.SecondRowShaded);
    EXPECT_EQ(first.GetBorder(TkwBorderType::Top) != nullptr, c.SecondRowShaded);
    ASSERT_NE(first.GetCellMargins(), nullptr);
    EXPECT_EQ(first.GetCellMargins()->GetLeft(), c.SecondRowShaded ? 10 : 0);
    EXPECT_EQ(row.GetTablePropertiesException()->GetTableAlignment(),
              c.SecondRowShaded ? TkwHAlignment::haCenter : TkwHAlignment::haLeft);
  }
}

// "\cellx" edges count from the margin and the row starts at "\trleft", which may lie left of the margin: a
// negative edge is an edge like any other.
TEST(TkwRTFTableTest, RowsStartAtTheirLeftEdge) {
  const struct {
    const char* Row;
    int Indent;
    std::vector<int> Widths;
  } cases[] = {
      {"\\trowd\\cellx1500\\cellx3000", 0, {100, 100}},
      {"\\trowd\\trleft-1570\\cellx-70\\cellx1430", -105, {100, 100}},
      {"\\trowd\\trleft-108\\cellx0\\cellx1500", -7, {7, 100}},
      {"\\trowd\\trleft720\\cellx2220\\cellx3720", 48, {100, 100}},
      // An edge left of the one before it makes an empty cell, not a negative one.
      {"\\trowd\\cellx1500\\cellx750", 0, {100, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row);
    TParsed parsed(std::string(c.Row) + "\\pard\\intbl A\\cell B\\cell\\row");
    ASSERT_EQ(parsed.Items(), (TItems{"[A|B]"}));
    EXPECT_EQ(parsed.Table().GetTableProperties().GetIndent(), c.Indent);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(parsed.Cell(0, i).GetWidth(), c.Widths[static_cast<std::size_t>(i)]);
  }
}

// "\trqc" and "\trqr" place the table between the margins; the first row's word is the table's.
TEST(TkwRTFTableTest, RowAlignment) {
  const struct {
    const char* Word;
    TkwHAlignment Expected;
  } cases[] = {{"", TkwHAlignment::haLeft},
               {"\\trql", TkwHAlignment::haLeft},
               {"\\trqc", TkwHAlignment::haCenter},
               {"\\trqr", TkwHAlignment::haRight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    TParsed parsed(std::string("\\trowd") + c.Word + "\\cellx2000 a\\cell\\row");
    EXPECT_EQ(parsed.Table().GetTableProperties().GetTableAlignment(), c.Expected);
  }
}

TEST(TkwRTFTableTest, BorderWords) {
  TParsed parsed(
      "{\\colortbl;\\red255\\green0\\blue0;}"
      "\\trowd\\trbrdrt\\brdrs\\brdrw30\\brdrcf1\\trbrdrl\\brdrw45\\brdrs"
      "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrb\\brdrw60\\brdrcf1\\clbrdrr\\brdrs\\brdrw0\\cellx1000"
      "\\clbrdrl\\brdrs\\brdrw-5\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
      "\\pard\\brdrw90\\brdrs\\brdrw90 x\\par");
  ASSERT_EQ(parsed.Items(), (TItems{"[A|B]", "x"}));
  const flow::TkwTable& table = parsed.Table();
  const TkwTableProperties& row = *table.GetRows()[0]->GetTablePropertiesException();
  // Row borders: "\brdrw" is in twips; the left side's width came before its "\brdrs".
  ASSERT_NE(row.GetBorder(TkwBorderType::Top), nullptr);
  EXPECT_EQ(row.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 2);
  EXPECT_EQ(row.GetBorder(TkwBorderType::Top)->GetColor(), (TkwRGBColor{255, 0, 0}));
  ASSERT_NE(row.GetBorder(TkwBorderType::Left), nullptr);
  EXPECT_EQ(row.GetBorder(TkwBorderType::Left)->GetBorderWidth(), 0);
  // The table has the first row's borders as its own copies.
  const TkwTableProperties& own = table.GetTableProperties();
  ASSERT_EQ(own.GetBorders().size(), 2U);
  EXPECT_NE(own.GetBorder(TkwBorderType::Top), row.GetBorder(TkwBorderType::Top));
  EXPECT_EQ(own.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 2);

  const TkwTableCellProperties& first = parsed.CellProperties(0, 0);
  ASSERT_NE(first.GetBorder(TkwBorderType::Top), nullptr);
  EXPECT_EQ(first.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 1);  // 10 twips: a hairline, still a pixel
  EXPECT_EQ(first.GetBorder(TkwBorderType::Top)->GetColor(), (TkwRGBColor{255, 0, 0}));
  EXPECT_EQ(first.GetBorder(TkwBorderType::Bottom), nullptr);  // never "\brdrs"
  ASSERT_NE(first.GetBorder(TkwBorderType::Right), nullptr);
  EXPECT_EQ(first.GetBorder(TkwBorderType::Right)->GetBorderWidth(), 0);
  const TkwTableCellProperties& second = parsed.CellProperties(0, 1);
  ASSERT_EQ(second.GetBorders().size(), 1U);
  EXPECT_EQ(second.GetBorder(TkwBorderType::Left)->GetBorderWidth(), 0);
}

// "\brdrw" past 12 points, the widest border line Word draws, is damage: the width stops there (16 px), so
// that the border cannot paint the page over the text.
TEST(TkwRTFTableTest, BorderWidthsStopAtTwelvePoints) {
  const struct {
    const char* Width;
    int Pixels;
  } cases[] = {{"75", 5}, {"240", 16}, {"241", 16}, {"10000", 16}, {"2147483647", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    TParsed parsed(std::string("\\trowd\\trbrdrt\\brdrs\\brdrw") + c.Width + "\\clbrdrl\\brdrs\\brdrw" + c.Width +
                   "\\cellx2000\\pard\\intbl A\\cell\\row");
    const TkwTableProperties& row = *parsed.Table().GetRows()[0]->GetTablePropertiesException();
    ASSERT_NE(row.GetBorder(TkwBorderType::Top), nullptr);
    EXPECT_EQ(row.GetBorder(TkwBorderType::Top)->GetBorderWidth(), c.Pixels);
    ASSERT_NE(parsed.CellProperties(0, 0).GetBorder(TkwBorderType::Left), nullptr);
    EXPECT_EQ(parsed.CellProperties(0, 0).GetBorder(TkwBorderType::Left)->GetBorderWidth(), c.Pixels);
  }
}

TEST(TkwRTFTableTest, RowsAfterAnExchangedBodyListStartANewTable) {
  // A later row must never reach a table of a body list that is no longer the handler's.
  TkwDocumentMediator mediator{nullptr};
  TkwRTFTagHandler handler(mediator);
  std::string text = "{\\rtf1 \\trowd\\cellx1000\\pard\\intbl A\\cell\\row}";
  TkwRTFTokenizer first(text, false);
  handler.ParseTokens(first);
  ObjectList<TkwDocItem> taken = std::move(handler.GetElements());
  handler.SetElements({});
  taken.Clear();
  std::string more = "{\\rtf1 \\trowd\\cellx1000\\pard\\intbl B\\cell\\row}";
  TkwRTFTokenizer second(more, false);
  handler.StartParsing(second);
  ASSERT_EQ(handler.GetElements().GetCount(), 1);
  EXPECT_EQ(Describe(*handler.GetElements()[0]), "[B]");
}

// The corpus document's table read in the order in which the second reader of the word references
// (tests/data/word/refs/corpus) prints it: a row a line, each cell after a tab.
TEST(TkwRTFTableTest, CorpusTableInTheSecondReadersOrder) {
  KW_SKIP_WITHOUT_CORPUS();
  std::ifstream reference(std::string(KW_TEST_DATA_DIR) + "/word/refs/corpus/rtf/testTextConversion.rtf.second.txt");
  std::string expected;
  for (std::string line; std::getline(reference, line);) {
    if (line.size() < 2 || line[0] != '\t') continue;
    std::replace(line.begin(), line.end(), '\t', '|');
    expected += (expected.empty() ? "[" : "/") + line.substr(1);
  }
  ASSERT_FALSE(expected.empty());
  expected += "]";

  std::ifstream in(test::CorpusFile("rtf/testTextConversion.rtf"), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  TParsed parsed(content.str(), false);
  std::vector<std::string> tables;
  for (const std::string& item : parsed.Items())
    if (!item.empty() && item.front() == '[') tables.push_back(item);
  EXPECT_EQ(tables, (TItems{expected}));
}

}  // namespace
}  // namespace kw::readers
