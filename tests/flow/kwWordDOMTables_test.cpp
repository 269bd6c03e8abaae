/*
 * Pins down the starting state and the copying rules of the flow model's tables, rows, cells and
 * property objects. The first tests build objects through constructors and setters and read the
 * result back. The later ones copy with Clone or with Assign, which takes the source first and the
 * destination second, and compare pointers as well as values to prove that the two sides own
 * separate parts. FilledTable supplies the large case, with tags from TagProbe and TaggedParagraph
 * whose back pointers can be followed. What Assign does with parts the source lacks differs by
 * type, so those cases are checked separately.
 */
#include "kwWordDOMTables.h"

#include <gtest/gtest.h>

#include <memory>

#include "Exceptions.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMStyles.h"

namespace kw {
namespace {

using flow::TkwTable;

constexpr TkwRGBColor kBlack{0, 0, 0};
constexpr TkwRGBColor kWhite{255, 255, 255};
constexpr TkwRGBColor kRed{255, 0, 0};
constexpr TkwRGBColor kBlue{0, 0, 255};

TEST(FlowModelTables, ConstructorsBuildRowsAndCells) {
  struct TCase {
    const char* name;
    std::unique_ptr<TkwTable> table;
    int rows, cells, height;
    TkwRGBColor pen, brush;
  };
  // Two integers mean rows and height, while three mean rows, columns and height. So (4, 30) gives
  // four rows 30 high without a cell, and (3, 2, 20) gives three rows of two cells.
  TCase cases[] = {
      {"empty", std::make_unique<TkwTable>(), 0, 0, 0, kBlack, kWhite},
      {"width", std::make_unique<TkwTable>(500), 0, 0, 0, kBlack, kWhite},
      {"rows and columns", std::make_unique<TkwTable>(3, 2, 20), 3, 2, 20, kBlack, kWhite},
      {"rows only", std::make_unique<TkwTable>(4, 30), 4, 0, 30, kBlack, kWhite},
      {"coloured", std::make_unique<TkwTable>(2, 3, 15, kRed, kBlue), 2, 3, 15, kRed, kBlue},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TkwTable& table = *c.table;
    EXPECT_FALSE(table.GetCantSplit());
    EXPECT_FALSE(table.GetProcessed());
    EXPECT_TRUE(table.GetRenderHeaderRows());
    EXPECT_TRUE(table.GetGridColumnWidths().empty());
    EXPECT_TRUE(table.GetHeaderRowIndices().empty());
    ASSERT_EQ(table.GetRows().GetCount(), c.rows);
    // The loops run zero times for a table without rows and for rows without cells, so the
    // expected height and colours of the first two cases are not compared, nor the colours of
    // "rows only".
    for (const auto& row : table.GetRows()) {
      EXPECT_EQ(row->GetTableRowProperties().GetHeight(), c.height);
      EXPECT_EQ(row->GetTablePropertiesException(), nullptr);
      ASSERT_EQ(row->GetCells().GetCount(), c.cells);
      for (const auto& cell : row->GetCells()) {
        EXPECT_EQ(cell->GetWidth(), 0);
        EXPECT_EQ(cell->GetHeight(), c.height);
        EXPECT_EQ(cell->GetPen().Color, c.pen);
        EXPECT_EQ(cell->GetBrush().Color, c.brush);
        EXPECT_EQ(cell->GetTableCellProperties(), nullptr);
        EXPECT_FALSE(cell->GetCompletelyRendered());
      }
    }
  }
  EXPECT_EQ(cases[1].table->GetTableProperties().GetTableWidth(), 500);
  EXPECT_EQ(cases[0].table->GetTableProperties().GetTableWidth(), 0);
}

TEST(FlowModelTables, InsertCellTakesTheRowHeight) {
  TkwTableRow row(35, 0);
  // A null cell is ignored: the row stays empty and nothing is thrown.
  row.InsertCell(nullptr);
  EXPECT_TRUE(row.GetCells().IsEmpty());
  TkwTableRow shorter(20, 1);
  // The cell belongs to its row, so a clone is taken to get one that can be handed over. It
  // arrives 20 high and InsertCell raises it to the receiving row's 35, which keeps the cell as
  // high as its row.
  auto cell = shorter.GetCells()[0]->Clone();
  EXPECT_EQ(cell->GetHeight(), 20);
  row.InsertCell(std::move(cell));
  ASSERT_EQ(row.GetCells().GetCount(), 1);
  EXPECT_EQ(row.GetCells()[0]->GetHeight(), 35);
}

TEST(FlowModelTables, PropertiesCreationAndFillColour) {
  TkwTableCellProperties cell;
  EXPECT_EQ(cell.GetGridSpan(), 1);
  EXPECT_EQ(cell.GetFillColor(), kWhite);
  EXPECT_FALSE(cell.GetShadeApplied());
  EXPECT_EQ(cell.GetCellMargins(), nullptr);
  EXPECT_TRUE(cell.GetBorders().empty());
  EXPECT_EQ(cell.GetVMergeCells(), TkwMergeCellsOption::mcoNone);
  // Setting a colour also turns the shading flag on, though the default white is reported with the
  // flag off.
  cell.SetFillColor(kRed);
  EXPECT_TRUE(cell.GetShadeApplied());
  EXPECT_EQ(cell.GetFillColor(), kRed);

  TkwTableProperties table;
  EXPECT_FALSE(table.GetShadeApplied());
  EXPECT_EQ(table.GetHorizontalAnchor(), TkwTableAnchor::taMargin);
  EXPECT_EQ(table.GetTableAlignment(), TkwHAlignment::haLeft);
  EXPECT_EQ(table.GetMargins().GetLeft(), 0);
  table.SetFillColor(kBlue);
  EXPECT_TRUE(table.GetShadeApplied());

  // The style is a local passed by address, so the table refers to it without owning it. ID and
  // name are read back through the table, and the ID outlasts the pointer when the style is set to
  // null.
  TkwStyle style;
  style.SetStyleID(u"Grid1");
  style.SetStyleName(u"Table Grid");
  table.SetTableStyle(&style);
  EXPECT_EQ(table.GetStyleID(), u"Grid1");
  EXPECT_EQ(table.GetStyleName(), u"Table Grid");
  table.SetTableStyle(nullptr);
  EXPECT_EQ(table.GetStyleID(), u"Grid1");

  table.SetBorder(TkwBorderType::Top, std::make_unique<TkwBorder>(2));
  ASSERT_NE(table.GetBorder(TkwBorderType::Top), nullptr);
  EXPECT_EQ(table.GetBorder(TkwBorderType::Left), nullptr);
  table.SetBorder(TkwBorderType::Top, nullptr);
  EXPECT_TRUE(table.GetBorders().empty());
}

TEST(FlowModelTables, PropertiesCopiesOwnTheirBorders) {
  TkwStyle style;
  style.SetStyleID(u"S");
  TkwTableProperties table;
  table.SetTableStyle(&style);
  table.SetFillColor(kRed);
  // Must follow SetFillColor, which turns the flag on. Red with the flag off is a state a copy
  // would lose if it set the colour and then left the flag as the setter made it.
  table.SetShadeApplied(false);
  table.SetBorder(TkwBorderType::InsideH, std::make_unique<TkwBorder>(3));
  table.GetLook()[TkwTableRegions::trFirstRow] = true;
  table.GetMargins().SetLeft(7);
  table.SetIndent(12);
  table.SetTableCaption(u"caption");
  auto tableCopy = table.Clone();
  EXPECT_EQ(tableCopy->GetTableStyle(), nullptr);
  EXPECT_EQ(tableCopy->GetStyleID(), u"S");
  EXPECT_EQ(tableCopy->GetFillColor(), kRed);
  EXPECT_FALSE(tableCopy->GetShadeApplied());
  EXPECT_EQ(tableCopy->GetIndent(), 12);
  EXPECT_EQ(tableCopy->GetTableCaption(), u"caption");
  EXPECT_TRUE(tableCopy->GetLook().at(TkwTableRegions::trFirstRow));
  EXPECT_NE(&tableCopy->GetMargins(), &table.GetMargins());
  EXPECT_EQ(tableCopy->GetMargins().GetLeft(), 7);
  ASSERT_NE(tableCopy->GetBorder(TkwBorderType::InsideH), nullptr);
  EXPECT_NE(tableCopy->GetBorder(TkwBorderType::InsideH), table.GetBorder(TkwBorderType::InsideH));
  tableCopy->GetBorder(TkwBorderType::InsideH)->SetBorderWidth(9);
  EXPECT_EQ(table.GetBorder(TkwBorderType::InsideH)->GetBorderWidth(), 3);

  TkwTableCellProperties cell;
  cell.SetBorder(TkwBorderType::Bottom, std::make_unique<TkwBorder>(4));
  cell.GetCnfStyles()[TkwTableRegions::trLastRow] = true;
  cell.SetGridSpan(2);
  // The destination's own borders are replaced; margins stay when the source has none.
  TkwTableCellProperties dest;
  dest.SetBorder(TkwBorderType::Left, std::make_unique<TkwBorder>(1));
  auto margins = std::make_unique<TkwMargin>();
  margins->SetTop(5);
  dest.SetCellMargins(std::move(margins));
  TkwTableCellProperties::Assign(cell, dest);
  EXPECT_EQ(dest.GetBorder(TkwBorderType::Left), nullptr);
  ASSERT_NE(dest.GetBorder(TkwBorderType::Bottom), nullptr);
  EXPECT_NE(dest.GetBorder(TkwBorderType::Bottom), cell.GetBorder(TkwBorderType::Bottom));
  ASSERT_NE(dest.GetCellMargins(), nullptr);
  EXPECT_EQ(dest.GetCellMargins()->GetTop(), 5);
  EXPECT_EQ(dest.GetGridSpan(), 2);
  EXPECT_TRUE(dest.GetCnfStyles().at(TkwTableRegions::trLastRow));
  // Neither side was given a fill colour. A copy that went through SetFillColor would wrongly
  // switch the flag on here.
  EXPECT_FALSE(dest.GetShadeApplied());
}

// A tag that notes the item it belongs to, as the layout's tags do.
class TagProbe : public TkwDocItem {
 public:
  // The clone does not carry over the associated item. Whatever item a copied tag reports must
  // therefore have been set by the code that copied the tag's owner.
  std::unique_ptr<TkwDocItem> Clone() const override { return std::make_unique<TagProbe>(); }
};

// The tag keeps the paragraph's plain address. Returning the unique_ptr moves ownership without
// moving the paragraph, so that address stays right.
std::unique_ptr<TkwParagraph> TaggedParagraph() {
  auto paragraph = std::make_unique<TkwParagraph>();
  auto tag = std::make_unique<TagProbe>();
  tag->SetAssociatedItem(paragraph.get());
  paragraph->SetTag(std::move(tag));
  return paragraph;
}

// Two rows with every owned part filled in, and a nested table in one cell.
std::unique_ptr<TkwTable> FilledTable() {
  auto table = std::make_unique<TkwTable>(2, 2, 300);
  table->SetTag(std::make_unique<TagProbe>());
  table->GetTableProperties().SetBorder(TkwBorderType::Top, std::make_unique<TkwBorder>(1));
  table->GetGridColumnWidths() = {100, 200};
  table->GetHeaderRowIndices() = {0};
  table->SetCantSplit(true);
  const TkwTableRow& first = *table->GetRows()[0];
  first.GetTableRowProperties().SetIsHeader(true);
  auto exception = std::make_unique<TkwTableProperties>();
  exception->SetBorder(TkwBorderType::Bottom, std::make_unique<TkwBorder>(2));
  table->GetRows()[1]->SetTablePropertiesException(std::move(exception));
  for (const auto& row : table->GetRows()) {
    for (const auto& cell : row->GetCells()) {
      auto properties = std::make_unique<TkwTableCellProperties>();
      properties->SetBorder(TkwBorderType::Left, std::make_unique<TkwBorder>(1));
      properties->SetCellMargins(std::make_unique<TkwMargin>());
      cell->SetTableCellProperties(std::move(properties));
      cell->InsertItem(TaggedParagraph());
      cell->GetShadingElements().Add(std::make_unique<TkwVGraphics>());
      cell->GetBorderElements().Add(std::make_unique<TkwLine>(0, 0, 10, 0));
      cell->GetInternalElements().Add(std::make_unique<TkwLine>(1, 1, 2, 2));
    }
  }
  // Comes after the loop, so the cell already holds its tagged paragraph at index 0 and the nested
  // table lands at index 1. The copy test looks for it there.
  first.GetCells()[1]->InsertItem(std::make_unique<TkwTable>(1, 1, 10));
  return table;
}

TEST(FlowModelTables, CopiesShareNothingAndOutliveTheirSource) {
  // Both orders are needed. Freeing the source first exposes pointers in the copy that still lead
  // into the source, and freeing the copy first exposes parts of the source that the copy would
  // free as well.
  for (const bool freeSourceFirst : {true, false}) {
    SCOPED_TRACE(freeSourceFirst ? "source freed first" : "copy freed first");
    auto source = FilledTable();
    auto copyItem = source->Clone();
    auto* copy = dynamic_cast<TkwTable*>(copyItem.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(&copy->GetTableProperties(), &source->GetTableProperties());
    EXPECT_EQ(copy->GetTag()->GetAssociatedItem(), copy);
    EXPECT_EQ(copy->GetGridColumnWidths(), (std::vector<int>{100, 200}));
    EXPECT_EQ(copy->GetHeaderRowIndices(), (std::vector<int>{0}));
    EXPECT_TRUE(copy->GetCantSplit());
    ASSERT_EQ(copy->GetRows().GetCount(), 2);
    for (int r = 0; r < 2; ++r) {
      const TkwTableRow& from = *source->GetRows()[r];
      const TkwTableRow& to = *copy->GetRows()[r];
      EXPECT_NE(&to, &from);
      EXPECT_NE(&to.GetTableRowProperties(), &from.GetTableRowProperties());
      EXPECT_EQ(to.GetTableRowProperties().GetIsHeader(), r == 0);
      ASSERT_EQ(to.GetCells().GetCount(), 2);
      for (int c = 0; c < 2; ++c) {
        const TkwTableCell& fromCell = *from.GetCells()[c];
        const TkwTableCell& toCell = *to.GetCells()[c];
        // Comparing the addresses of the parts catches a shallow copy, which would pass a
        // comparison of values.
        EXPECT_NE(toCell.GetTableCellProperties(), fromCell.GetTableCellProperties());
        EXPECT_NE(toCell.GetTableCellProperties()->GetBorder(TkwBorderType::Left),
                  fromCell.GetTableCellProperties()->GetBorder(TkwBorderType::Left));
        EXPECT_NE(&toCell.GetFrame(), &fromCell.GetFrame());
        ASSERT_EQ(toCell.GetDocItems().GetCount(), fromCell.GetDocItems().GetCount());
        EXPECT_NE(toCell.GetDocItems()[0], fromCell.GetDocItems()[0]);
        // The content's tags follow the copy.
        EXPECT_EQ(toCell.GetDocItems()[0]->GetTag()->GetAssociatedItem(), toCell.GetDocItems()[0]);
        EXPECT_EQ(toCell.GetShadingElements().GetCount(), 1);
        EXPECT_NE(toCell.GetShadingElements()[0], fromCell.GetShadingElements()[0]);
        EXPECT_NE(toCell.GetBorderElements()[0], fromCell.GetBorderElements()[0]);
        // What the layout made for the source is not the copy's.
        EXPECT_TRUE(toCell.GetInternalElements().IsEmpty());
      }
    }
    ASSERT_NE(copy->GetRows()[1]->GetTablePropertiesException(), nullptr);
    EXPECT_NE(copy->GetRows()[1]->GetTablePropertiesException(),
              source->GetRows()[1]->GetTablePropertiesException());
    EXPECT_NE(dynamic_cast<TkwTable*>(copy->GetRows()[0]->GetCells()[1]->GetDocItems()[1]), nullptr);

    // Changing the copy leaves the source alone.
    copy->GetTableProperties().GetBorder(TkwBorderType::Top)->SetBorderWidth(8);
    copy->GetRows()[0]->GetTableRowProperties().SetHeight(999);
    EXPECT_EQ(source->GetTableProperties().GetBorder(TkwBorderType::Top)->GetBorderWidth(), 1);
    EXPECT_EQ(source->GetRows()[0]->GetTableRowProperties().GetHeight(), 300);

    // Under the sanitizers, freeing in either order shows any object still shared.
    if (freeSourceFirst) {
      source.reset();
      // Reads down to a border after the source is gone. With a border still belonging to the
      // source this would touch freed memory.
      EXPECT_EQ(copy->GetRows()[1]->GetCells()[0]->GetTableCellProperties()->GetBorder(TkwBorderType::Left)
                    ->GetBorderWidth(),
                1);
      copyItem.reset();
    } else {
      copyItem.reset();
      EXPECT_EQ(source->GetRows()[0]->GetCells()[0]->GetDocItems().GetCount(), 1);
      source.reset();
    }
  }
}

TEST(FlowModelTables, AssignReplacesTheDestinationsRows) {
  const auto source = FilledTable();
  TkwTable dest(5, 1, 10);
  dest.SetTag(std::make_unique<TagProbe>());
  dest.GetGridColumnWidths() = {1, 2, 3};
  // Assign is a member but reads its source from the first argument. Here the object it is called
  // on is the source, and further down dest makes the call with plain as the source.
  source->Assign(*source, dest);
  EXPECT_EQ(dest.GetRows().GetCount(), 2);
  EXPECT_EQ(dest.GetGridColumnWidths(), (std::vector<int>{100, 200}));
  EXPECT_EQ(dest.GetTag()->GetAssociatedItem(), &dest);

  // A source without a tag leaves dest's.
  const TkwTable plain;
  dest.Assign(plain, dest);
  EXPECT_TRUE(dest.GetRows().IsEmpty());
  EXPECT_NE(dest.GetTag(), nullptr);

  TkwParagraph paragraph;
  // The arguments have the general item type, so a wrong kind is found at run time. The first call
  // has the wrong kind as destination, the second as source.
  EXPECT_THROW(plain.Assign(plain, paragraph), EInvalidCast);
  EXPECT_THROW(plain.Assign(paragraph, dest), EInvalidCast);
}

// Assigning a row adds copies of the source's cells to those already there, 1 + 2 = 3, whereas
// assigning a table replaces its rows. The values checked below are overwritten. A caller that
// wants an exact copy must start from a row without cells.
TEST(FlowModelTables, RowAssignAppendsCellCopies) {
  TkwTableRow source(40, 2);
  source.SetActRowHeight(33);
  source.SetstartY(120);
  source.SetPageNumber(3);
  source.GetTableRowProperties().SetCantSplit(true);
  source.GetTableRowProperties().GetCnfStyles()[TkwTableRegions::trBandedRows] = true;
  TkwTableRow dest(10, 1);
  // The source has no exception properties, so the destination's must be cleared. Cell margins
  // behave the other way and stay when the source has none.
  dest.SetTablePropertiesException(std::make_unique<TkwTableProperties>());
  TkwTableRow::Assign(source, dest);
  EXPECT_EQ(dest.GetCells().GetCount(), 3);
  EXPECT_EQ(dest.GetActRowHeight(), 33);
  EXPECT_EQ(dest.GetstartY(), 120);
  EXPECT_EQ(dest.GetPageNumber(), 3);
  EXPECT_EQ(dest.GetTableRowProperties().GetHeight(), 40);
  EXPECT_TRUE(dest.GetTableRowProperties().GetCantSplit());
  EXPECT_TRUE(dest.GetTableRowProperties().GetCnfStyles().at(TkwTableRegions::trBandedRows));
  EXPECT_EQ(dest.GetTablePropertiesException(), nullptr);
}

TEST(FlowModelTables, CellCopyWithoutPropertiesHasNone) {
  // The constructor argument is the width, not the height as in a row.
  TkwTableCell cell(80);
  cell.SetCellLeftMargin(4);
  cell.SetItemIndex(2);
  cell.SetRunIndex(5);
  cell.SetRunItemIndex(6);
  cell.SetCompletelyRendered(true);
  cell.GetPen().Color = kRed;
  cell.GetFrame().SetBorderWidth(3);
  const auto copy = cell.Clone();
  EXPECT_EQ(copy->GetTableCellProperties(), nullptr);
  EXPECT_EQ(copy->GetWidth(), 80);
  EXPECT_EQ(copy->GetCellLeftMargin(), 4);
  EXPECT_EQ(copy->GetItemIndex(), 2);
  EXPECT_EQ(copy->GetRunIndex(), 5);
  EXPECT_EQ(copy->GetRunItemIndex(), 6);
  EXPECT_TRUE(copy->GetCompletelyRendered());
  EXPECT_EQ(copy->GetPen().Color, kRed);
  EXPECT_NE(&copy->GetPen(), &cell.GetPen());
  EXPECT_EQ(copy->GetFrame().GetBorderWidth(), 3);

  // Over a cell that had properties, none is none too.
  TkwTableCell dest(0);
  dest.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  // Assign has to remove properties the destination already had. Otherwise the cell would keep
  // formatting that its source lacks.
  TkwTableCell::Assign(cell, dest);
  EXPECT_EQ(dest.GetTableCellProperties(), nullptr);
}

}  // namespace
}  // namespace kw
