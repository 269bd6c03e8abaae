#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kwDOCXHelper.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMTables.h"
#include "readers/docx/DocxItemText.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

constexpr std::string_view kNs = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

const TkwDOCXPackage& EmptyPackage() {
  static const std::vector<std::uint8_t> bytes = test::MakeFolderPackage({{"word/document.xml", "<w:document/>"}});
  static MemoryStream stream(bytes);
  static const TkwDOCXPackage package(stream, TkwFileMode::tfOpened);
  return package;
}

std::string Cell(std::string_view text, std::string_view tcPr = {}) {
  return "<w:tc>" + (tcPr.empty() ? std::string() : "<w:tcPr>" + std::string(tcPr) + "</w:tcPr>") +
         "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p></w:tc>";
}

// The text of every cell, row by row: "a|b/c|d"; a nested table shows in braces.
std::string CellTexts(const flow::TkwTable& table) {
  std::string out;
  for (const auto& row : table.GetRows()) {
    if (!out.empty()) out += "/";
    std::string cells;
    for (int index = 0; index < row->GetCells().GetCount(); ++index) {
      const TkwTableCell* cell = row->GetCells()[index];
      if (index > 0) cells += "|";
      for (const auto& item : cell->GetDocItems()) {
        if (const auto* nested = dynamic_cast<const flow::TkwTable*>(item.get())) {
          cells += "{" + CellTexts(*nested) + "}";
        } else {
          std::u16string text;
          test::AppendItemText(item.get(), text);
          cells += UnicodeToUTF8(text);
        }
      }
    }
    out += cells;
  }
  return out;
}

class TableReaderTest : public ::testing::Test {
 protected:
  // The table of a "w:tbl" element read by the item reader over an empty document context.
  std::unique_ptr<flow::TkwTable> Read(std::string_view xml) {
    FDocument.LoadFromBytes(test::Bytes("<w:root " + std::string(kNs) + ">" + std::string(xml) + "</w:root>"));
    PXMLNode element = FDocument.GetDocumentElement().GetFirstChild();
    while (element && !element.IsElement()) element = element.GetNextSibling();
    std::unique_ptr<TkwDocItem> item = FHelper.GetParsedDocItem(
        element, FMediator, EmptyPackage(), FMediator.GetResourceCollection(), nullptr, nullptr, nullptr, nullptr);
    auto* table = dynamic_cast<flow::TkwTable*>(item.get());
    if (table != nullptr) item.release();
    return std::unique_ptr<flow::TkwTable>(table);
  }
  // The first element below the root of xml, kept alive with the fixture's document.
  PXMLNode Element(std::string_view xml) {
    FDocument.LoadFromBytes(test::Bytes("<w:root " + std::string(kNs) + ">" + std::string(xml) + "</w:root>"));
    return FDocument.GetDocumentElement().FindChild(xml.substr(1, xml.find_first_of(" />") - 1));
  }

  TkwDocumentMediator FMediator{nullptr};
  TXMLDocument FDocument;
  TkwDOCXHelperFunctions FHelper;
};

TEST_F(TableReaderTest, RowsCellsGridAndHeaderRows) {
  const auto table = Read(
      "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
      "<w:tblGrid><w:gridCol w:w=\"2880\"/><w:gridCol/><w:gridCol w:w=\"1440\"/></w:tblGrid>"
      "<w:tr>" + Cell("a") + Cell("b") + "</w:tr>"
      "<w:tr><w:trPr><w:tblHeader/><w:trHeight w:val=\"400\"/></w:trPr>" + Cell("c") + Cell("d") + "</w:tr>"
      "<w:tr><w:trPr><w:tblHeader w:val=\"0\"/></w:trPr><w:tc><w:tcPr/></w:tc></w:tr></w:tbl>");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CellTexts(*table), "a|b/c|d/");
  // A grid column without width is no column.
  EXPECT_EQ(table->GetGridColumnWidths(), (std::vector<int>{192, 96}));
  auto* tag = dynamic_cast<TkwTableTag*>(table->GetTag());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetHeaderRowIndices(), std::vector<int>{1});
  EXPECT_EQ(table->GetTableProperties().GetTableWidth(), 5000);
  EXPECT_EQ(table->GetTableProperties().GetWidthType(), TkwWidthType::wtPercent);
  const TkwTableRowProperties& second = table->GetRows()[1]->GetTableRowProperties();
  EXPECT_EQ(second.GetHeight(), 400);
  EXPECT_EQ(second.GetHeightSpacingRule(), TkwSpacingRule::srAtleast);
  // Every cell has properties, the model's defaults when it gives none.
  EXPECT_NE(table->GetRows()[0]->GetCells()[0]->GetTableCellProperties(), nullptr);
}

TEST_F(TableReaderTest, GridWithoutGridElement) {
  const struct {
    std::string tblPr, tcPr1, tcPr2;
    std::vector<int> grid;
  } cases[] = {
      {"", R"(<w:tcW w:w="2880" w:type="dxa"/>)", R"(<w:tcW w:w="2880" w:type="dxa"/>)", {192, 192}},
      // Percentages share the table's fixed width, or a usual text column; so do automatic widths.
      {R"(<w:tblW w:w="9000" w:type="dxa"/>)", R"(<w:tcW w:w="25%" w:type="pct"/>)",
       R"(<w:tcW w:w="3750" w:type="pct"/>)", {150, 450}},
      {R"(<w:tblW w:w="100%" w:type="pct"/>)", R"(<w:tcW w:w="50%" w:type="pct"/>)", R"(<w:tcW w:type="auto"/>)",
       {312, 312}},
  };
  for (const auto& c : cases) {
    const auto table = Read("<w:tbl><w:tblPr>" + c.tblPr + "</w:tblPr><w:tr>" + Cell("a", c.tcPr1) +
                            Cell("b", c.tcPr2) + "</w:tr><w:tr>" + Cell("c") + "</w:tr></w:tbl>");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetGridColumnWidths(), c.grid) << c.tcPr1;
  }
}

// Values a generator may write that are no plain integers: units, per-cent signs, nonsense. None of them
// loses the table.
TEST_F(TableReaderTest, UnconvertibleValuesSkipOnlyTheirItem) {
  const auto table = Read(
      R"(<w:tbl><w:tblPr><w:tblW w:w="wide" w:type="dxa"/><w:jc w:val="center"/><w:tblInd w:w="0.5in"/>)"
      R"(<w:tblCellMar><w:left w:w="2.5mm"/></w:tblCellMar></w:tblPr>)"
      R"(<w:tblGrid><w:gridCol w:w="2in"/><w:gridCol w:w="x"/></w:tblGrid>)"
      R"(<w:tr><w:trPr><w:trHeight w:val="1cm" w:hRule="exact"/><w:gridBefore w:val="one"/></w:trPr>)" +
      Cell("a", R"(<w:gridSpan w:val="2.5"/><w:tcW w:w="12pt" w:type="dxa"/><w:vAlign w:val="center"/>)") +
      "</w:tr></w:tbl>");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CellTexts(*table), "a");
  const TkwTableProperties& properties = table->GetTableProperties();
  EXPECT_EQ(properties.GetTableWidth(), 0);
  EXPECT_EQ(properties.GetWidthType(), TkwWidthType::wtUnits);
  EXPECT_EQ(properties.GetTableAlignment(), TkwHAlignment::haCenter);
  EXPECT_EQ(properties.GetIndent(), 48);
  EXPECT_EQ(properties.GetMargins().GetLeft(), 9);
  EXPECT_EQ(table->GetGridColumnWidths(), (std::vector<int>{192, 0}));
  const TkwTableRowProperties& row = table->GetRows()[0]->GetTableRowProperties();
  EXPECT_EQ(row.GetHeight(), 567);
  EXPECT_EQ(row.GetHeightSpacingRule(), TkwSpacingRule::srExact);
  EXPECT_EQ(row.GetGridBefore(), 0);
  const TkwTableCellProperties& cell = *table->GetRows()[0]->GetCells()[0]->GetTableCellProperties();
  EXPECT_EQ(cell.GetGridSpan(), 1);
  EXPECT_EQ(cell.GetWidth(), 16);
  EXPECT_EQ(cell.GetCellVerticalAlignment(), TkwVAlignment::vaCenter);
}

// Spans and skipped columns stay within the grid, however large or negative they are written.
TEST_F(TableReaderTest, SpansAreKeptWithinTheGrid) {
  const struct {
    std::string grid, trPr, span;
    int before, after, spanRead;
  } cases[] = {
      {R"(<w:tblGrid><w:gridCol w:w="100"/><w:gridCol w:w="100"/><w:gridCol w:w="100"/></w:tblGrid>)",
       R"(<w:gridBefore w:val="1000000000"/><w:gridAfter w:val="2"/>)", "1000000000", 3, 2, 3},
      {R"(<w:tblGrid><w:gridCol w:w="100"/><w:gridCol w:w="100"/></w:tblGrid>)",
       R"(<w:gridBefore w:val="-4"/><w:gridAfter w:val="-1"/>)", "0", 0, 0, 1},
      {R"(<w:tblGrid><w:gridCol w:w="100"/><w:gridCol w:w="100"/></w:tblGrid>)", "", "-7", 0, 0, 1},
      // Without grid, the first row's cells are the columns.
      {"", R"(<w:gridBefore w:val="5"/>)", "9", 1, 0, 1},
  };
  for (const auto& c : cases) {
    const auto table = Read("<w:tbl>" + c.grid + "<w:tr><w:trPr>" + c.trPr + "</w:trPr>" +
                            Cell("a", "<w:gridSpan w:val=\"" + c.span + "\"/>") + "</w:tr></w:tbl>");
    ASSERT_NE(table, nullptr);
    const TkwTableRow& row = *table->GetRows()[0];
    EXPECT_EQ(row.GetTableRowProperties().GetGridBefore(), c.before) << c.trPr;
    EXPECT_EQ(row.GetTableRowProperties().GetGridAfter(), c.after) << c.trPr;
    EXPECT_EQ(row.GetCells()[0]->GetTableCellProperties()->GetGridSpan(), c.spanRead) << c.span;
  }
}

TEST_F(TableReaderTest, CellProperties) {
  using Check = std::function<void(const TkwTableCellProperties&)>;
  const struct {
    std::string tcPr;
    Check check;
  } cases[] = {
      // A percentage pattern shows that share of its colour over the fill.
      {R"(<w:shd w:val="pct25" w:color="00FF00" w:fill="FF0000"/>)",
       [](const auto& p) { EXPECT_EQ(p.GetFillColor(), MakeRGBColor(191, 64, 0)); }},
      {R"(<w:shd w:val="pct10" w:color="auto" w:fill="FF0000"/>)",
       [](const auto& p) { EXPECT_EQ(p.GetFillColor(), MakeRGBColor(230, 0, 0)); }},
      {R"(<w:shd w:val="solid" w:color="00FF00" w:fill="FF0000"/>)",
       [](const auto& p) { EXPECT_EQ(p.GetFillColor(), MakeRGBColor(0, 255, 0)); }},
      {R"(<w:shd w:val="clear" w:color="00FF00" w:fill="FF0000"/>)",
       [](const auto& p) { EXPECT_EQ(p.GetFillColor(), MakeRGBColor(255, 0, 0)); }},
      {R"(<w:shd w:val="clear" w:fill="auto"/>)",
       [](const auto& p) {
         EXPECT_TRUE(p.GetShadeApplied());
         EXPECT_EQ(p.GetFillColor(), MakeRGBColor(255, 255, 255));
       }},
      {R"(<w:shd w:val="clear" w:fill=""/>)", [](const auto& p) { EXPECT_FALSE(p.GetShadeApplied()); }},
      {R"(<w:tcW w:w="2880" w:type="dxa"/>)",
       [](const auto& p) {
         EXPECT_EQ(p.GetWidth(), 192);
         EXPECT_EQ(p.GetWidthType(), TkwWidthType::wtUnits);
       }},
      {R"(<w:tcW w:w="2500" w:type="pct"/>)",
       [](const auto& p) {
         EXPECT_EQ(p.GetWidth(), 2500);
         EXPECT_EQ(p.GetWidthType(), TkwWidthType::wtPercent);
       }},
      {R"(<w:tcW w:w="0" w:type="nil"/>)", [](const auto& p) { EXPECT_EQ(p.GetWidthType(), TkwWidthType::wtAuto); }},
      {R"(<w:vMerge/>)", [](const auto& p) { EXPECT_EQ(p.GetVMergeCells(), TkwMergeCellsOption::mcoContinue); }},
      {R"(<w:vMerge w:val="restart"/>)",
       [](const auto& p) { EXPECT_EQ(p.GetVMergeCells(), TkwMergeCellsOption::mcoRestart); }},
      {R"(<w:vMerge w:val="other"/>)",
       [](const auto& p) { EXPECT_EQ(p.GetVMergeCells(), TkwMergeCellsOption::mcoNone); }},
      {R"(<w:tcFitText/><w:noWrap/><w:textDirection w:val="tbV"/><w:vAlign w:val="bottom"/>)",
       [](const auto& p) {
         EXPECT_TRUE(p.GetFitWidth());
         EXPECT_TRUE(p.GetNowrap());
         EXPECT_EQ(p.GetTextDirection(), TkwTextDirection::tdTopToBottomRotated);
         EXPECT_EQ(p.GetCellVerticalAlignment(), TkwVAlignment::vaBottom);
       }},
      {R"(<w:tcFitText w:val="off"/><w:noWrap w:val="false"/>)",
       [](const auto& p) {
         EXPECT_FALSE(p.GetFitWidth());
         EXPECT_FALSE(p.GetNowrap());
       }},
      // A side written twice: the later one counts.
      {R"(<w:tcBorders><w:top w:sz="4"/><w:insideV w:sz="12"/><w:top w:sz="24" w:color="FF0000"/>)"
       R"(<w:start w:sz="8"/></w:tcBorders>)",
       [](const auto& p) {
         ASSERT_NE(p.GetBorder(TkwBorderType::Top), nullptr);
         EXPECT_EQ(p.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 4);
         EXPECT_EQ(p.GetBorder(TkwBorderType::Top)->GetColor(), MakeRGBColor(255, 0, 0));
         ASSERT_NE(p.GetBorder(TkwBorderType::InsideV), nullptr);
         EXPECT_EQ(p.GetBorder(TkwBorderType::InsideV)->GetBorderWidth(), 3);
         EXPECT_EQ(p.GetBorders().size(), 2u);
       }},
      {R"(<w:tcMar><w:left w:w="720" w:type="dxa"/><w:top w:w="144"/></w:tcMar>)",
       [](const auto& p) {
         ASSERT_NE(p.GetCellMargins(), nullptr);
         EXPECT_EQ(p.GetCellMargins()->GetLeft(), 48);
         EXPECT_EQ(p.GetCellMargins()->GetTop(), 10);
         EXPECT_EQ(p.GetCellMargins()->GetRight(), 0);
       }},
      {R"(<w:cnfStyle w:firstRow="1" w:oddHBand="true" w:lastRow="0"/>)",
       [](const auto& p) {
         EXPECT_EQ(p.GetCnfStyles(), (TkwTableLook{{TkwTableRegions::trBandedRows, true},
                                                   {TkwTableRegions::trFirstRow, true}}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tcPr);
    const auto properties = TkwDOCXHelperFunctions::GetCellProperties(Element("<w:tcPr>" + c.tcPr + "</w:tcPr>"));
    ASSERT_NE(properties, nullptr);
    c.check(*properties);
  }
  EXPECT_EQ(TkwDOCXHelperFunctions::GetCellProperties({}), nullptr);
}

TEST_F(TableReaderTest, TableAndRowProperties) {
  const auto table = TkwDOCXHelperFunctions::GetTableProperties(Element(
      R"(<w:tblPr><w:tblStyle w:val="Grid"/><w:tblCaption w:val="Prices"/><w:jc w:val="end"/>)"
      R"(<w:tblpPr w:horzAnchor="page" w:vertAnchor="text" w:tblpX="1440" w:tblpY="-720"/>)"
      R"(<w:tblInd w:w="720" w:type="dxa"/><w:tblW w:w="0" w:type="nil"/><w:bidiVisual/>)"
      R"(<w:tblBorders><w:insideH w:val="none" w:sz="8"/><w:left w:sz="8"/><w:left w:sz="16"/></w:tblBorders>)"
      R"(<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:noVBand="1" w:noHBand="0"/>)"
      R"(<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108"/></w:tblCellMar>)"
      R"(<w:shd w:val="pct50" w:color="00FF00" w:fill="0000FF"/></w:tblPr>)"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetStyleID(), u"Grid");
  EXPECT_EQ(table->GetTableCaption(), u"Prices");
  EXPECT_EQ(table->GetTableAlignment(), TkwHAlignment::haRight);
  EXPECT_TRUE(table->GetIsFloatingTable());
  EXPECT_EQ(table->GetHorizontalAnchor(), TkwTableAnchor::taPage);
  EXPECT_EQ(table->GetVerticalAnchor(), TkwTableAnchor::taText);
  EXPECT_EQ(table->GetXPos(), 96);
  EXPECT_EQ(table->GetYPos(), -48);
  EXPECT_EQ(table->GetIndent(), 48);
  EXPECT_TRUE(table->GetRightToLeft());
  EXPECT_EQ(table->GetWidthType(), TkwWidthType::wtNoWidth);
  ASSERT_NE(table->GetBorder(TkwBorderType::Left), nullptr);
  EXPECT_EQ(table->GetBorder(TkwBorderType::Left)->GetBorderWidth(), 3);
  ASSERT_NE(table->GetBorder(TkwBorderType::InsideH), nullptr);
  EXPECT_EQ(table->GetBorder(TkwBorderType::InsideH)->GetBorderWidth(), 0);
  EXPECT_EQ(table->GetLook(), (TkwTableLook{{TkwTableRegions::trFirstRow, true},
                                            {TkwTableRegions::trLastRow, false},
                                            {TkwTableRegions::trBandedColumns, false},
                                            {TkwTableRegions::trEvenColumnBanding, false},
                                            {TkwTableRegions::trBandedRows, true},
                                            {TkwTableRegions::trEvenRowBanding, true}}));
  // Margins the table does not give stay unset, so that its style's show through.
  EXPECT_EQ(table->GetMargins().GetLeft(), 7);
  EXPECT_EQ(table->GetMargins().GetRight(), 7);
  EXPECT_EQ(table->GetMargins().GetTop(), INT_MIN);
  // The table's shading has no pattern.
  EXPECT_EQ(table->GetFillColor(), MakeRGBColor(0, 0, 255));

  const auto row = TkwDOCXHelperFunctions::GetRowProperties(Element(
      R"(<w:trPr><w:cantSplit/><w:jc w:val="center"/><w:trHeight w:val="300" w:hRule="auto"/>)"
      R"(<w:tblCellSpacing w:w="144" w:type="dxa"/><w:cnfStyle w:lastRow="1"/></w:trPr>)"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->GetCantSplit());
  EXPECT_FALSE(row->GetIsHeader());
  EXPECT_EQ(row->GetTableRowAlignment(), TkwHAlignment::haCenter);
  EXPECT_EQ(row->GetHeight(), 300);
  EXPECT_EQ(row->GetHeightSpacingRule(), TkwSpacingRule::srAuto);
  EXPECT_EQ(row->GetCellSpacing(), 10);
  EXPECT_EQ(row->GetCellSpacingRule(), TkwWidthType::wtUnits);
  EXPECT_EQ(row->GetCnfStyles(), (TkwTableLook{{TkwTableRegions::trLastRow, true}}));
}

TEST_F(TableReaderTest, CellContentAndNestedTables) {
  // Paragraphs in content controls are the cell's; those of a nested table are the nested table's.
  const auto table = Read("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p>"
                          "<w:sdt><w:sdtContent><w:p><w:r><w:t>ctl</w:t></w:r></w:p></w:sdtContent></w:sdt>"
                          "<w:tbl><w:tr>" + Cell("in1") + Cell("in2") + "</w:tr></w:tbl><w:p/></w:tc>"
                          "</w:tr><w:sdt><w:sdtContent><w:tr>" + Cell("wrapped") + "</w:tr></w:sdtContent></w:sdt>"
                          "</w:tbl>");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CellTexts(*table), "xctl{in1|in2}/wrapped");
  const TkwTableCell& cell = *table->GetRows()[0]->GetCells()[0];
  ASSERT_EQ(cell.GetDocItems().GetCount(), 4);
  // The cell's paragraphs are resolved; the nested table is a table of its own.
  EXPECT_NE(dynamic_cast<const TkwParagraph&>(*cell.GetDocItems()[0]).GetFinalParagraphProperties(), nullptr);
  EXPECT_NE(dynamic_cast<const flow::TkwTable*>(cell.GetDocItems()[2]), nullptr);
}

// Tables nested far deeper than the reader follows keep their text: from the bound on, the deeper tables'
// paragraphs are those of the cell holding them, one item each, in document order; nothing exhausts the stack.
TEST_F(TableReaderTest, DeepNestingIsFlattenedKeepingItsText) {
  for (const int depth : {200, 5000}) {
    // Level i: a cell "d<i>", a cell holding level i + 1 and then "e<i>"; "leaf" innermost.
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<w:tbl><w:tr>" + Cell("d" + std::to_string(i)) + "<w:tc>";
    xml += "<w:p><w:r><w:t>leaf</w:t></w:r></w:p>";
    for (int i = depth; i-- > 0;) xml += "<w:p><w:r><w:t>e" + std::to_string(i) + "</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    const auto table = Read(xml);
    ASSERT_NE(table, nullptr);

    std::vector<std::string> expected;
    for (int i = 0; i < depth; ++i) expected.push_back("d" + std::to_string(i));
    expected.push_back("leaf");
    for (int i = depth; i-- > 0;) expected.push_back("e" + std::to_string(i));
    std::vector<std::string> texts;
    int levels = 0;
    const TkwTableCell* deepest = nullptr;
    const std::function<void(const flow::TkwTable&, int)> walk = [&](const flow::TkwTable& level, int at) {
      levels = std::max(levels, at);
      for (const auto& row : level.GetRows())
        for (const auto& cell : row->GetCells())
          for (const auto& item : cell->GetDocItems()) {
            if (const auto* nested = dynamic_cast<const flow::TkwTable*>(item.get())) {
              walk(*nested, at + 1);
              continue;
            }
            std::u16string text;
            test::AppendItemText(item.get(), text);
            texts.push_back(UnicodeToUTF8(text));
            if (cell->GetDocItems().GetCount() > 2) deepest = cell.get();
          }
    };
    walk(*table, 1);
    EXPECT_EQ(texts, expected) << depth;
    EXPECT_GT(levels, 10) << depth;
    EXPECT_LT(levels, 50) << depth;
    // The flattened levels are paragraphs of the deepest cell, read as its own.
    ASSERT_NE(deepest, nullptr);
    for (const auto& item : deepest->GetDocItems()) {
      const auto* paragraph = dynamic_cast<const TkwParagraph*>(item.get());
      ASSERT_NE(paragraph, nullptr);
      EXPECT_NE(paragraph->GetFinalParagraphProperties(), nullptr);
    }
  }
}

}  // namespace
}  // namespace kw
