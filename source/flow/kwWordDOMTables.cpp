/*
 * Builds tables from counts and sizes and deep-copies them at each level. A table's Assign clones
 * its rows, a row's clones its cells, and a cell's clones its content through the items' virtual
 * Clone, which leads back to the table's own Clone when a table is nested. Parts that a
 * constructor makes and no setter can null, such as margins, pens and a row's or table's
 * properties, are dereferenced without a test; optional parts are tested first. A row passes its
 * height on only while a cell is being inserted, so the height has to be set before that.
 */
#include "kwWordDOMTables.h"

#include "ItemCast.h"
#include "kwWordDOMStyles.h"

namespace kw {
namespace {

// Looks the side up without operator[], which would add an empty entry for a missing side. The map
// keeps ownership of the result, so the pointer dies when that side is replaced or removed.
TkwBorder* BorderOf(const TkwTableBorders& borders, TkwBorderType side) noexcept {
  const auto it = borders.find(side);
  return it == borders.end() ? nullptr : it->second.get();
}

void PutBorder(TkwTableBorders& borders, TkwBorderType side, std::unique_ptr<TkwBorder> value) {
  // An absent border is stored as no entry at all, never as a null one, so the map lists just the
  // sides that have a border. Erasing a side that isn't there does nothing.
  if (value)
    borders[side] = std::move(value);
  else
    borders.erase(side);
}

TkwTableBorders CopyBorders(const TkwTableBorders& source) {
  TkwTableBorders copy;
  for (const auto& [side, border] : source)
    if (border) copy.emplace(side, border->Clone());
  return copy;
}

// dest's items are freed and replaced by copies of source's; items that make no copy are left out.
void CopyItems(const ObjectList<TkwDocItem>& source, ObjectList<TkwDocItem>& dest) {
  // The copies are gathered aside, so if a Clone throws, dest still has its old items.
  ObjectList<TkwDocItem> copies;
  for (const auto& item : source) {
    if (item == nullptr) continue;
    if (auto copy = item->Clone()) copies.Add(std::move(copy));
  }
  dest = std::move(copies);
}

}  // namespace

// TkwTableProperties

TkwTableProperties::TkwTableProperties() : FMargins(std::make_unique<TkwMargin>()) {}

TkwTableProperties::~TkwTableProperties() = default;

void TkwTableProperties::SetTableStyle(TkwStyle* value) {
  FTableStyle = value;
  // Clearing the link stops here, so the id and name of the previous style stay as they were.
  if (value == nullptr) return;
  FStyleID = value->GetStyleID();
  FStyleName = value->GetStyleName();
}

TkwBorder* TkwTableProperties::GetBorder(TkwBorderType side) const noexcept { return BorderOf(FBorders, side); }

void TkwTableProperties::SetBorder(TkwBorderType side, std::unique_ptr<TkwBorder> value) {
  PutBorder(FBorders, side, std::move(value));
}

void TkwTableProperties::SetFillColor(TkwRGBColor value) noexcept {
  FFillColor = value;
  FShadeApplied = true;
}

void TkwTableProperties::Assign(const TkwTableProperties& source, TkwTableProperties& dest) {
  if (&source == &dest) return;
  dest.SetFillColor(source.FFillColor);
  // Has to follow SetFillColor, which turns the flag on. In the other order, a source whose fill
  // is not applied would give a copy whose fill is.
  dest.FShadeApplied = source.FShadeApplied;
  dest.FHoriAnchor = source.FHoriAnchor;
  dest.FVertAnchor = source.FVertAnchor;
  dest.FIndent = source.FIndent;
  dest.FRightToLeft = source.FRightToLeft;
  dest.FIsFloatTable = source.FIsFloatTable;
  // Margins exist from construction on and have no setter, so source always has some to clone.
  dest.FMargins = source.FMargins->Clone();
  dest.FStyleID = source.FStyleID;
  dest.FStyleName = source.FStyleName;
  dest.FTableAlignment = source.FTableAlignment;
  dest.FTableCaption = source.FTableCaption;
  dest.FTableWidth = source.FTableWidth;
  dest.FWidthType = source.FWidthType;
  dest.FxPos = source.FxPos;
  dest.FyPos = source.FyPos;
  dest.FLook = source.FLook;
  dest.FBorders = CopyBorders(source.FBorders);
}

std::unique_ptr<TkwTableProperties> TkwTableProperties::Clone() const { return CloneByAssign(*this); }

// TkwTableRowProperties

void TkwTableRowProperties::Assign(const TkwTableRowProperties& source, TkwTableRowProperties& dest) {
  // A field added to the class is copied here without further work, as long as its type can be
  // copied.
  dest = source;  // every field is a value
}

std::unique_ptr<TkwTableRowProperties> TkwTableRowProperties::Clone() const { return CloneByAssign(*this); }

// TkwTableCellProperties

TkwTableCellProperties::TkwTableCellProperties() = default;

TkwTableCellProperties::~TkwTableCellProperties() = default;

void TkwTableCellProperties::SetFillColor(TkwRGBColor value) noexcept {
  FFillColor = value;
  FShadeApplied = true;
}

TkwBorder* TkwTableCellProperties::GetBorder(TkwBorderType side) const noexcept {
  return BorderOf(FBorders, side);
}

void TkwTableCellProperties::SetBorder(TkwBorderType side, std::unique_ptr<TkwBorder> value) {
  PutBorder(FBorders, side, std::move(value));
}

void TkwTableCellProperties::Assign(const TkwTableCellProperties& source, TkwTableCellProperties& dest) {
  if (&source == &dest) return;
  // Margins are optional for a cell, unlike those of a table, so they are tested before cloning.
  if (source.FCellMargins) dest.FCellMargins = source.FCellMargins->Clone();
  dest.FCellVerticalAlignment = source.FCellVerticalAlignment;
  dest.SetFillColor(source.FFillColor);
  // Restores source's flag after SetFillColor has forced it to true.
  dest.FShadeApplied = source.FShadeApplied;
  dest.FFitWidth = source.FFitWidth;
  dest.FGridSpan = source.FGridSpan;
  // A copy of a cell that already had its table style applied counts as styled too.
  dest.FIsPropUpdated = source.FIsPropUpdated;
  dest.FNowrap = source.FNowrap;
  dest.FTextDirection = source.FTextDirection;
  dest.FVMergeCells = source.FVMergeCells;
  dest.FWidth = source.FWidth;
  dest.FWidthType = source.FWidthType;
  dest.FCnfStyles = source.FCnfStyles;
  dest.FBorders = CopyBorders(source.FBorders);
}

std::unique_ptr<TkwTableCellProperties> TkwTableCellProperties::Clone() const { return CloneByAssign(*this); }

// TkwTableCell

TkwTableCell::TkwTableCell(int cellWidth)
    : FWidth(cellWidth),
      Fpen(std::make_unique<TkwPen>()),
      FBrush(std::make_unique<TkwBrush>()),
      FFrame(std::make_unique<TkwBorder>()) {
  Fpen->Color = MakeRGBColor(0, 0, 0);
  FBrush->Color = MakeRGBColor(255, 255, 255);
}

TkwTableCell::~TkwTableCell() = default;

void TkwTableCell::InsertItem(std::unique_ptr<TkwDocItem> item) {
  if (item) FDocItems.Add(std::move(item));
}

void TkwTableCell::Assign(const TkwTableCell& source, TkwTableCell& dest) {
  if (&source == &dest) return;
  dest.FActCellWidth = source.FActCellWidth;
  // Pen, brush and frame are made by the constructor and have no setter, so source has all three.
  dest.FBrush = CopyAttribute(*source.FBrush);
  dest.FCellLeftmargin = source.FCellLeftmargin;
  dest.FCellTopMargin = source.FCellTopMargin;
  dest.FCellRightMargin = source.FCellRightMargin;
  dest.FCellBottomMargin = source.FCellBottomMargin;
  dest.FCompletelyRendered = source.FCompletelyRendered;
  dest.FendY = source.FendY;
  dest.FFrame = source.FFrame->Clone();
  dest.FHAlignment = source.FHAlignment;
  dest.FHeight = source.FHeight;
  // The resume indexes go along with the positions, so a cell copied partway through layout, say
  // at item 2, gives a copy that also stands at item 2.
  dest.FItemIndex = source.FItemIndex;
  dest.FPageNumber = source.FPageNumber;
  dest.Fpen = CopyAttribute(*source.Fpen);
  dest.FRowIndex = source.FRowIndex;
  dest.FRunIndex = source.FRunIndex;
  dest.FRunItemIndex = source.FRunItemIndex;
  dest.FStartX = source.FStartX;
  dest.FstartY = source.FstartY;
  // A cell without properties gives a copy without them.
  dest.FTableCellProperties = source.FTableCellProperties ? source.FTableCellProperties->Clone() : nullptr;
  dest.FVAlignment = source.FVAlignment;
  dest.FWidth = source.FWidth;
  dest.FWidthType = source.FWidthType;
  CopyItems(source.FBorderElements, dest.FBorderElements);
  CopyItems(source.FShadingElements, dest.FShadingElements);
  CopyItems(source.FDocItems, dest.FDocItems);
}

std::unique_ptr<TkwTableCell> TkwTableCell::Clone() const {
  // The width 0 is a placeholder that Assign overwrites with this cell's width.
  auto copy = std::make_unique<TkwTableCell>(0);
  Assign(*this, *copy);
  return copy;
}

// TkwTableRow

TkwTableRow::TkwTableRow() : FTableRowProperties(std::make_unique<TkwTableRowProperties>()) {}

TkwTableRow::TkwTableRow(int height, int cellCount) : TkwTableRow() {
  // Must come before the loop, since InsertCell reads the height from the properties. With height
  // 300 and cellCount 2, both cells get height 300; in the other order they would get 0.
  FTableRowProperties->SetHeight(height);
  for (int i = 0; i < cellCount; ++i) InsertCell(std::make_unique<TkwTableCell>(0));
}

TkwTableRow::TkwTableRow(int height, int cellCount, TkwRGBColor borderColor, TkwRGBColor background)
    : TkwTableRow(height, cellCount) {
  // The delegated constructor has already added the cells, and InsertCell lets no null in, so each
  // one can be used directly.
  for (const auto& cell : FCells) {
    cell->GetPen().Color = borderColor;
    cell->GetBrush().Color = background;
  }
}

TkwTableRow::~TkwTableRow() = default;

void TkwTableRow::SetTableRowProperties(std::unique_ptr<TkwTableRowProperties> value) noexcept {
  // Cells already in the row keep the height they were given, even if the new properties hold
  // another one.
  if (value) FTableRowProperties = std::move(value);
}

void TkwTableRow::InsertCell(std::unique_ptr<TkwTableCell> cell) {
  if (!cell) return;
  // Overwrites any height the cell had. It is a one-time copy: a later SetHeight on the row's
  // properties doesn't reach the cell.
  cell->FHeight = FTableRowProperties->GetHeight();
  FCells.Add(std::move(cell));
}

void TkwTableRow::Assign(const TkwTableRow& source, TkwTableRow& dest) {
  if (&source == &dest) return;
  dest.FTableRowProperties = source.FTableRowProperties->Clone();
  dest.FTablePropertiesException =
      source.FTablePropertiesException ? source.FTablePropertiesException->Clone() : nullptr;
  dest.FstartY = source.FstartY;
  dest.FActRowHeight = source.FActRowHeight;
  dest.FPageNumber = source.FPageNumber;
  // Bypasses InsertCell, so each copy keeps the height of its original cell instead of taking the
  // row's current one.
  for (const auto& cell : source.FCells)
    if (cell) dest.FCells.Add(cell->Clone());
}

std::unique_ptr<TkwTableRow> TkwTableRow::Clone() const {
  // Starts from a row without cells because Assign appends: 3 source cells put into a row that has
  // 2 would make 5, while here they make exactly 3.
  auto copy = std::make_unique<TkwTableRow>();
  Assign(*this, *copy);
  return copy;
}

namespace flow {

// TkwTable

TkwTable::TkwTable() : FTableProperties(std::make_unique<TkwTableProperties>()) {}

TkwTable::TkwTable(int tableWidth) : TkwTable() { FTableProperties->SetTableWidth(tableWidth); }

TkwTable::TkwTable(int rowCount, int colCount, int rowHeight) : TkwTable() {
  for (int i = 0; i < rowCount; ++i) FRows.Add(std::make_unique<TkwTableRow>(rowHeight, colCount));
}

// The second number is the row height, not a column count: (3, 400) makes three empty rows of
// height 400.
TkwTable::TkwTable(int rowCount, int rowHeight) : TkwTable(rowCount, 0, rowHeight) {}

// The colours end up in the pens and brushes of the cells; the table's properties keep their
// defaults and the cells still have no properties object.
TkwTable::TkwTable(int rowCount, int colCount, int rowHeight, TkwRGBColor borderColor,
                   TkwRGBColor backgroundColor)
    : TkwTable() {
  for (int i = 0; i < rowCount; ++i)
    FRows.Add(std::make_unique<TkwTableRow>(rowHeight, colCount, borderColor, backgroundColor));
}

TkwTable::~TkwTable() = default;

void TkwTable::SetTableProperties(std::unique_ptr<TkwTableProperties> value) noexcept {
  if (value) FTableProperties = std::move(value);
}

void TkwTable::InsertRow(std::unique_ptr<TkwTableRow> row) {
  if (row) FRows.Add(std::move(row));
}

void TkwTable::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  // Works on the two arguments, not on this object. Both casts come before the first change, so a
  // wrong type throws while dest is still untouched.
  const auto& from = CastItem<TkwTable>(source);
  auto& to = CastItem<TkwTable>(dest);
  if (&from == &to) return;
  // The qualified name is needed: a plain Assign call would dispatch back to this override and
  // recurse without end.
  TkwDocItem::Assign(source, dest);
  to.FCantSplit = from.FCantSplit;
  // A copy of a table that the layout has prepared counts as prepared as well.
  to.FProcessed = from.FProcessed;
  to.FRenderHeaderRows = from.FRenderHeaderRows;
  to.FTableProperties = from.FTableProperties->Clone();
  CopyTag(from, to);
  // Filled completely before it replaces dest's rows, which therefore survive if a row's Clone
  // throws.
  ObjectList<TkwTableRow> rows;
  for (const auto& row : from.FRows)
    if (row) rows.Add(row->Clone());
  to.FRows = std::move(rows);
  to.FHeaderRowIndices = from.FHeaderRowIndices;
  to.FGridColumnWidths = from.FGridColumnWidths;
}

std::unique_ptr<TkwDocItem> TkwTable::Clone() const {
  return CloneItem(*this);
}

}  // namespace flow
}  // namespace kw
