/*
 * Applies the table modifiers of a Word binary document to the table, row and cell objects being
 * built from it. ApplyTableSprm is the entry: it finds the table through the paragraph's record,
 * handles the codes that concern the whole table and passes the others to ApplyRowSprm for the
 * last row. That method picks a helper by code, and the helper reads its operand field by field
 * and reaches the cells through ForCells. The reads in a helper must keep the order of the
 * operand's layout. The order of modifiers matters too, because some width modifiers fill only
 * cells whose width is still 0.
 */
#include "kwvDOCParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Numbers.h"
#include "kwDOCLists.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMSections.h"

#include "kwDOCOperands.h"

namespace kw::readers {
using namespace sprm;
namespace {

constexpr std::array<TkwBorderType, 6> kTableSides = {TkwBorderType::Top,     TkwBorderType::Left,
                                                      TkwBorderType::Bottom,  TkwBorderType::Right,
                                                      TkwBorderType::InsideH, TkwBorderType::InsideV};

// The operand holds six border records in the order of kTableSides, so changing that array would
// put borders on the wrong sides. The record reader is a parameter because two modifier codes
// share these six sides but code a single border differently.
void ApplyTableBorders(flow::TkwTable& table, TOperand& operand, TBorderValues (*readBorder)(TOperand&)) {
  std::array<TBorderValues, kTableSides.size()> values;
  for (TBorderValues& value : values) value = readBorder(operand);
  for (std::size_t i = 0; i < kTableSides.size(); ++i)
    ApplyBorder(EnsureBorder(table.GetTableProperties(), kTableSides[i]), values[i]);
}

// Creates the properties on first use and leaves them owned by the cell, so a helper can set one
// value without dropping what an earlier modifier stored there.
TkwTableCellProperties& EnsureCellProperties(TkwTableCell& cell) {
  if (cell.GetTableCellProperties() == nullptr) cell.SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  return *cell.GetTableCellProperties();
}

// Calls f for the cells first to lim - 1 of the row that exist.
template <typename F>
void ForCells(const TkwTableRow& row, int first, int lim, F f) {
  // The range comes from the document, so both ends are cut to the cells the row has: first 2 and
  // lim 9 on a row of 4 cells visit cells 2 and 3. A range whose first is not below lim visits
  // none.
  const int end = std::min(lim, row.GetCells().GetCount());
  for (int i = std::max(first, 0); i < end; ++i) f(*row.GetCells()[i]);
}

// Code 3 gives wtUnits for a table but wtFixed for a cell, hence the separate WidthTypeOfCell. A
// code outside the list keeps the type already set.
TkwWidthType WidthTypeOfTable(int fts, TkwWidthType current) {
  switch (fts) {
    case 1: return TkwWidthType::wtAuto;
    case 2: return TkwWidthType::wtPercent;
    case 3: return TkwWidthType::wtUnits;
    default: return current;
  }
}

TkwWidthType WidthTypeOfCell(int fts, TkwWidthType current) {
  switch (fts) {
    case 1: return TkwWidthType::wtAuto;
    case 2: return TkwWidthType::wtPercent;
    case 3: return TkwWidthType::wtFixed;
    case 19: return TkwWidthType::wtUnits;
    default: return current;
  }
}

// A width for its type: fiftieths of a percent stay as they are, lengths become pixels.
int WidthOf(TkwWidthType type, int width) { return type == TkwWidthType::wtPercent ? width : PxRound(width); }

// sprmTDyaRowHeight: above zero a minimum, below zero an exact height, zero automatic; twips.
void SetRowHeight(TkwTableRow& row, TOperand& operand) {
  // The sign only selects the rule and is then dropped: -300 gives srExact with height 300, and
  // 300 gives srAtleast with height 300. Heights stay in twips here, while cell widths go through
  // PxRound.
  const int value = operand.SignedWord();
  const TkwSpacingRule rule = value > 0   ? TkwSpacingRule::srAtleast
                              : value < 0 ? TkwSpacingRule::srExact
                                          : TkwSpacingRule::srAuto;
  row.GetTableRowProperties().SetHeightSpacingRule(rule);
  row.GetTableRowProperties().SetHeight(std::abs(value));
  row.SetActRowHeight(std::abs(value));
}

// sprmTDefTable: the cell boundaries give the widths of cells that have none yet; the cell descriptions
// after them are not read.
void DefineCellWidths(TkwTableRow& row, TOperand& operand) {
  const int itcMac = operand.Byte();
  std::vector<int> boundaries;
  boundaries.reserve(static_cast<std::size_t>(itcMac) + 1);
  // A row of itcMac cells has one boundary more than it has cells. Boundaries 0, 1440 and 3600
  // describe two cells of 1440 and 2160 twips, which are then rounded to pixels.
  for (int n = 0; n <= itcMac; ++n) boundaries.push_back(operand.SignedWord());
  // The limit itcMac keeps boundaries[n + 1] inside the vector; the cell count keeps n inside the
  // row.
  const int count = std::min(itcMac, row.GetCells().GetCount());
  for (int n = 0; n < count; ++n) {
    TkwTableCell& cell = *row.GetCells()[n];
    // A width from an earlier modifier wins over the boundaries. SetColumnWidth, in contrast,
    // replaces whatever width is there.
    if (cell.GetWidth() != 0) continue;
    cell.SetWidth(PxRound(std::abs(boundaries[n + 1] - boundaries[n])));
    cell.SetActCellWidth(cell.GetWidth());
  }
}

// Shading records of 10 bytes from cell 0.
void ShadeCells(TkwTableRow& row, TOperand& operand) {
  // The operand size gives the number of records, so 30 bytes shade at most cells 0 to 2. Each
  // visited cell consumes one record, and record and cell stay paired only because the walk starts
  // at cell 0 and skips none.
  ForCells(row, 0, static_cast<int>(operand.GetSize() / 10), [&](TkwTableCell& cell) {
    const auto shown = ReadShading(operand);
    TkwTableCellProperties& properties = EnsureCellProperties(cell);
    if (shown)
      properties.SetFillColor(*shown);
    else
      properties.SetShadeApplied(false);
  });
}

void SetColumnWidth(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  // The operand has one width for the whole range, so it is read once before the loop and not per
  // cell.
  const int width = PxRound(operand.SignedWord());
  ForCells(row, first, lim, [&](TkwTableCell& cell) {
    cell.SetWidth(width);
    cell.SetActCellWidth(width);
    EnsureCellProperties(cell).SetWidth(width);
  });
}

void MergeCell(TkwTableRow& row, TOperand& operand) {
  const int itc = operand.Byte();
  const int flags = operand.Byte();
  // For a vertical merge, 3 starts a merged block and 1 continues it; other values, 0 and 2
  // included, take the cell out of any merge.
  const TkwMergeCellsOption option = flags == 1   ? TkwMergeCellsOption::mcoContinue
                                     : flags == 3 ? TkwMergeCellsOption::mcoRestart
                                                  : TkwMergeCellsOption::mcoNone;
  // A range of one cell lets ForCells do the bounds check, so an index past the row's end changes
  // nothing.
  ForCells(row, itc, itc + 1, [&](TkwTableCell& cell) { EnsureCellProperties(cell).SetVMergeCells(option); });
}

void AlignCells(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  const int value = operand.Byte();
  const TkwVAlignment alignment = value == 1   ? TkwVAlignment::vaCenter
                                  : value == 2 ? TkwVAlignment::vaBottom
                                               : TkwVAlignment::vaTop;
  ForCells(row, first, lim,
           [&](TkwTableCell& cell) { EnsureCellProperties(cell).SetCellVerticalAlignment(alignment); });
}

// sprmTSetBrc: a cell range, a side mask (1 top, 2 left, 4 bottom, 8 right) and one border.
void SetCellBorders(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  const int mask = operand.Byte();
  const TBorderValues values = ReadBorder(operand);
  static constexpr struct {
    int Bit;
    TkwBorderType Side;
  } kSides[] = {
      {1, TkwBorderType::Top}, {2, TkwBorderType::Left}, {4, TkwBorderType::Bottom}, {8, TkwBorderType::Right}};
  ForCells(row, first, lim, [&](TkwTableCell& cell) {
    // Several bits may be set at once: a mask of 5 puts the same border on top and bottom and
    // leaves left and right as they were. Bits above 8 are ignored.
    for (const auto& side : kSides)
      if ((mask & side.Bit) != 0) ApplyBorder(EnsureBorder(EnsureCellProperties(cell), side.Side), values);
  });
}

// sprmTCellPadding(Default): every cell of the row, whatever the range; the margins object holds only the
// sides of the latest modifier, the cell's own margins all sides set so far.
void SetCellPadding(TkwTableRow& row, TOperand& operand) {
  operand.Skip(2);
  const int mask = operand.Byte();
  operand.Skip(1);
  const int width = PxRound(operand.Word());
  ForCells(row, 0, row.GetCells().GetCount(), [&](TkwTableCell& cell) {
    // Each cell gets its own margins object because the cell's properties take ownership of it at
    // the end of the loop body; one shared object could be moved only once.
    auto margins = std::make_unique<TkwMargin>();
    if ((mask & 1) != 0) {
      cell.SetCellTopMargin(width);
      margins->SetTop(width);
    }
    if ((mask & 2) != 0) {
      cell.SetCellLeftMargin(width);
      margins->SetLeft(width);
    }
    if ((mask & 4) != 0) {
      cell.SetCellBottomMargin(width);
      margins->SetBottom(width);
    }
    if ((mask & 8) != 0) {
      cell.SetCellRightMargin(width);
      margins->SetRight(width);
    }
    EnsureCellProperties(cell).SetCellMargins(std::move(margins));
  });
}

// sprmTCellWidth: the width type of each cell in the range, and the width of those that have none yet.
void SetCellWidths(TkwTableRow& row, TOperand& operand) {
  const int first = operand.Byte();
  const int lim = operand.Byte();
  const int fts = operand.Byte();
  const int width = operand.Word();
  ForCells(row, first, lim, [&](TkwTableCell& cell) {
    TkwTableCellProperties& properties = EnsureCellProperties(cell);
    // The type is settled first because WidthOf depends on it: with type code 2 a width of 2500
    // stays 2500, which is 50 percent, while a length is converted to pixels.
    properties.SetWidthType(WidthTypeOfCell(fts, properties.GetWidthType()));
    cell.SetWidthType(properties.GetWidthType());
    if (cell.GetWidth() == 0) {
      const int value = WidthOf(properties.GetWidthType(), width);
      cell.SetWidth(value);
      cell.SetActCellWidth(value);
      properties.SetWidth(value);
    }
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Tables

void TkwDOCHelperFunctions::ApplyTableSprm(TkwParagraph& paragraph, TkwBinaryReader& binaryReader,
                                           const TkwPRL& prl) const {
  TkwDocSpecificProperties* record = RecordOf(paragraph.GetParagraphProperties()->GetAdditionalInfo());
  // Without a record on the paragraph there is no table to change, so the modifier is dropped.
  if (record == nullptr) return;
  flow::TkwTable& table = record->EnsureTable();
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 5: ApplyTableBorders(table, operand, ReadBorder80); break;
    case 19: ApplyTableBorders(table, operand, ReadBorder); break;
    case 20: {
      const int fts = operand.Byte();
      const int width = operand.Word();
      TkwTableProperties& properties = table.GetTableProperties();
      properties.SetWidthType(WidthTypeOfTable(fts, properties.GetWidthType()));
      // A width of 0 changes only the type and keeps the table width set before.
      if (width != 0) properties.SetTableWidth(WidthOf(properties.GetWidthType(), width));
      break;
    }
    case 11: table.GetTableProperties().SetRightToLeft(operand.Word() != 0); break;  // sprmTFBiDi
    // The style index as decimal text is the same form of id that the style sheet reader gives its
    // styles, so the table can be matched to its style.
    case 58: table.GetTableProperties().SetStyleID(AnsiToUnicode(IntToStr(operand.Word()))); break;
    default:
      // Row and cell modifiers go to the row added last, so that row and its cells must exist
      // before its modifiers are applied. With no row yet, they are ignored.
      if (!table.GetRows().IsEmpty()) ApplyRowSprm(*table.GetRows()[table.GetRows().GetCount() - 1], binaryReader, prl);
      break;
  }
}

// Builds its own operand from the same modifier, so its helpers start at the operand's first
// field. Codes 8 and 53 fill in only missing widths while 35 overwrites them, so the result
// depends on the sequence of calls.
void TkwDOCHelperFunctions::ApplyRowSprm(TkwTableRow& row, TkwBinaryReader& binaryReader, const TkwPRL& prl) const {
  TOperand operand(binaryReader, prl);
  switch (prl.GetIspmd()) {
    case 4: row.GetTableRowProperties().SetIsHeader(operand.Byte() != 0); break;
    case 7: SetRowHeight(row, operand); break;
    case 8: DefineCellWidths(row, operand); break;
    case 18:
    case 112: ShadeCells(row, operand); break;
    case 35: SetColumnWidth(row, operand); break;
    case 43: MergeCell(row, operand); break;
    case 44: AlignCells(row, operand); break;
    case 47: SetCellBorders(row, operand); break;
    case 50:
    case 52: SetCellPadding(row, operand); break;
    case 53: SetCellWidths(row, operand); break;
    default: break;
  }
}
}  // namespace kw::readers
