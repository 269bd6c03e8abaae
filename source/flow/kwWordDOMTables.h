#pragma once

// Tables of the flow model: a table holds rows, a row holds cells, a cell holds paragraphs and nested
// tables. Each level has a properties object that readers fill and the style resolver completes; the table
// layout writes its progress (positions, heights, resume indexes) back into rows and cells.
//
// Lengths are pixels at 96 per inch, except a row's Height, which is in twips. Ownership is strict: a table
// owns its rows, properties and tag; a row its cells and both properties objects; a cell its content, the
// drawables the layout made for it (laid-out, shading and border items, until the layout hands them to a
// page), pen, brush, frame and properties; properties objects own their borders and margins. Every copy is
// deep: nothing is shared between a source and its copy. Table styles are referred to, not owned. Not
// thread-safe.

#include <map>
#include <memory>
#include <vector>

#include "Lists.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMProperties.h"

namespace kw {

class TkwStyle;

using TkwTableLook = std::map<TkwTableRegions, bool>;
using TkwTableBorders = std::map<TkwBorderType, std::unique_ptr<TkwBorder>>;

// Formatting of a whole table, or of the rows that carry it as their exception properties.
class TkwTableProperties : public TObject {
 public:
  TkwTableProperties();
  TkwTableProperties(const TkwTableProperties&) = delete;
  TkwTableProperties& operator=(const TkwTableProperties&) = delete;
  ~TkwTableProperties() override;

  int GetTableWidth() const noexcept { return FTableWidth; }
  void SetTableWidth(int value) noexcept { FTableWidth = value; }
  int GetXPos() const noexcept { return FxPos; }
  void SetXPos(int value) noexcept { FxPos = value; }
  int GetYPos() const noexcept { return FyPos; }
  void SetYPos(int value) noexcept { FyPos = value; }
  TkwStyle* GetTableStyle() const noexcept { return FTableStyle; }
  // A style also gives its id and name to StyleID and StyleName.
  void SetTableStyle(TkwStyle* value);
  const UnicodeString& GetStyleID() const noexcept { return FStyleID; }
  void SetStyleID(UnicodeString value) { FStyleID = std::move(value); }
  const UnicodeString& GetStyleName() const noexcept { return FStyleName; }
  void SetStyleName(UnicodeString value) { FStyleName = std::move(value); }
  TkwWidthType GetWidthType() const noexcept { return FWidthType; }
  void SetWidthType(TkwWidthType value) noexcept { FWidthType = value; }
  // The table style's regions this table uses: a region applies when its entry is present and true.
  TkwTableLook& GetLook() noexcept { return FLook; }
  const TkwTableLook& GetLook() const noexcept { return FLook; }
  const TkwTableBorders& GetBorders() const noexcept { return FBorders; }
  // Null when the side has no border.
  TkwBorder* GetBorder(TkwBorderType side) const noexcept;
  // Null removes the side.
  void SetBorder(TkwBorderType side, std::unique_ptr<TkwBorder> value);
  // The default cell margins.
  TkwMargin& GetMargins() const noexcept { return *FMargins; }
  TkwRGBColor GetFillColor() const noexcept { return FFillColor; }
  // Also sets ShadeApplied.
  void SetFillColor(TkwRGBColor value) noexcept;
  bool GetShadeApplied() const noexcept { return FShadeApplied; }
  void SetShadeApplied(bool value) noexcept { FShadeApplied = value; }
  bool GetIsFloatingTable() const noexcept { return FIsFloatTable; }
  void SetIsFloatingTable(bool value) noexcept { FIsFloatTable = value; }
  TkwTableAnchor GetHorizontalAnchor() const noexcept { return FHoriAnchor; }
  void SetHorizontalAnchor(TkwTableAnchor value) noexcept { FHoriAnchor = value; }
  TkwTableAnchor GetVerticalAnchor() const noexcept { return FVertAnchor; }
  void SetVerticalAnchor(TkwTableAnchor value) noexcept { FVertAnchor = value; }
  TkwHAlignment GetTableAlignment() const noexcept { return FTableAlignment; }
  void SetTableAlignment(TkwHAlignment value) noexcept { FTableAlignment = value; }
  int GetIndent() const noexcept { return FIndent; }
  void SetIndent(int value) noexcept { FIndent = value; }
  // A right-to-left table: its cells follow one another from the right, its indent counts from the right.
  bool GetRightToLeft() const noexcept { return FRightToLeft; }
  void SetRightToLeft(bool value) noexcept { FRightToLeft = value; }
  const UnicodeString& GetTableCaption() const noexcept { return FTableCaption; }
  void SetTableCaption(UnicodeString value) { FTableCaption = std::move(value); }

  // Everything but the style link (its id and name are copied); dest's look and borders are replaced by
  // source's, the borders and margins as copies.
  static void Assign(const TkwTableProperties& source, TkwTableProperties& dest);
  std::unique_ptr<TkwTableProperties> Clone() const;

 private:
  int FTableWidth = 0;
  int FxPos = 0;
  int FyPos = 0;
  TkwStyle* FTableStyle = nullptr;
  UnicodeString FStyleID;
  UnicodeString FStyleName;
  TkwWidthType FWidthType = TkwWidthType::wtAuto;
  TkwTableLook FLook;
  TkwTableBorders FBorders;
  std::unique_ptr<TkwMargin> FMargins;
  TkwRGBColor FFillColor{};
  bool FShadeApplied = false;
  bool FIsFloatTable = false;
  TkwTableAnchor FHoriAnchor = TkwTableAnchor::taMargin;
  TkwTableAnchor FVertAnchor = TkwTableAnchor::taMargin;
  TkwHAlignment FTableAlignment = TkwHAlignment::haLeft;
  int FIndent = 0;
  bool FRightToLeft = false;
  UnicodeString FTableCaption;
};

// Formatting of a row.
class TkwTableRowProperties : public TObject {
 public:
  // Twips; how it applies follows HeightSpacingRule.
  int GetHeight() const noexcept { return FHeight; }
  void SetHeight(int value) noexcept { FHeight = value; }
  // Grid columns skipped before and after the row's cells.
  int GetGridBefore() const noexcept { return FGridBefore; }
  void SetGridBefore(int value) noexcept { FGridBefore = value; }
  int GetGridAfter() const noexcept { return FGridAfter; }
  void SetGridAfter(int value) noexcept { FGridAfter = value; }
  TkwSpacingRule GetHeightSpacingRule() const noexcept { return FHeightSpacingRule; }
  void SetHeightSpacingRule(TkwSpacingRule value) noexcept { FHeightSpacingRule = value; }
  bool GetIsHeader() const noexcept { return FIsHeader; }
  void SetIsHeader(bool value) noexcept { FIsHeader = value; }
  bool GetCantSplit() const noexcept { return FCantSplit; }
  void SetCantSplit(bool value) noexcept { FCantSplit = value; }
  // The conditional regions the row belongs to.
  TkwTableLook& GetCnfStyles() noexcept { return FCnfStyles; }
  const TkwTableLook& GetCnfStyles() const noexcept { return FCnfStyles; }
  TkwHAlignment GetTableRowAlignment() const noexcept { return FTableRowAlignment; }
  void SetTableRowAlignment(TkwHAlignment value) noexcept { FTableRowAlignment = value; }
  int GetCellSpacing() const noexcept { return FCellSpacing; }
  void SetCellSpacing(int value) noexcept { FCellSpacing = value; }
  TkwWidthType GetCellSpacingRule() const noexcept { return FCellSpacingRule; }
  void SetCellSpacingRule(TkwWidthType value) noexcept { FCellSpacingRule = value; }

  static void Assign(const TkwTableRowProperties& source, TkwTableRowProperties& dest);
  std::unique_ptr<TkwTableRowProperties> Clone() const;

 private:
  int FHeight = 0;
  int FGridBefore = 0;
  int FGridAfter = 0;
  TkwSpacingRule FHeightSpacingRule = TkwSpacingRule::srAuto;
  bool FIsHeader = false;
  bool FCantSplit = false;
  TkwTableLook FCnfStyles;
  TkwHAlignment FTableRowAlignment = TkwHAlignment::haLeft;
  int FCellSpacing = 0;
  TkwWidthType FCellSpacingRule = TkwWidthType::wtAuto;
};

// Formatting of a cell. New: white fill not applied, spanning one grid column, no margins, no borders.
class TkwTableCellProperties : public TObject {
 public:
  TkwTableCellProperties();
  TkwTableCellProperties(const TkwTableCellProperties&) = delete;
  TkwTableCellProperties& operator=(const TkwTableCellProperties&) = delete;
  ~TkwTableCellProperties() override;

  TkwWidthType GetWidthType() const noexcept { return FWidthType; }
  void SetWidthType(TkwWidthType value) noexcept { FWidthType = value; }
  bool GetNowrap() const noexcept { return FNowrap; }
  void SetNowrap(bool value) noexcept { FNowrap = value; }
  // The conditional regions the cell belongs to.
  TkwTableLook& GetCnfStyles() noexcept { return FCnfStyles; }
  const TkwTableLook& GetCnfStyles() const noexcept { return FCnfStyles; }
  TkwRGBColor GetFillColor() const noexcept { return FFillColor; }
  // Also sets ShadeApplied.
  void SetFillColor(TkwRGBColor value) noexcept;
  bool GetShadeApplied() const noexcept { return FShadeApplied; }
  void SetShadeApplied(bool value) noexcept { FShadeApplied = value; }
  int GetGridSpan() const noexcept { return FGridSpan; }
  void SetGridSpan(int value) noexcept { FGridSpan = value; }
  const TkwTableBorders& GetBorders() const noexcept { return FBorders; }
  // Null when the side has no border.
  TkwBorder* GetBorder(TkwBorderType side) const noexcept;
  // Null removes the side.
  void SetBorder(TkwBorderType side, std::unique_ptr<TkwBorder> value);
  // Null when the cell has no margins of its own.
  TkwMargin* GetCellMargins() const noexcept { return FCellMargins.get(); }
  void SetCellMargins(std::unique_ptr<TkwMargin> value) noexcept { FCellMargins = std::move(value); }
  // Set once the table style has been applied to the cell.
  bool GetIsPropertyUpdated() const noexcept { return FIsPropUpdated; }
  void SetIsPropertyUpdated(bool value) noexcept { FIsPropUpdated = value; }
  int GetWidth() const noexcept { return FWidth; }
  void SetWidth(int value) noexcept { FWidth = value; }
  TkwTextDirection GetTextDirection() const noexcept { return FTextDirection; }
  void SetTextDirection(TkwTextDirection value) noexcept { FTextDirection = value; }
  TkwVAlignment GetCellVerticalAlignment() const noexcept { return FCellVerticalAlignment; }
  void SetCellVerticalAlignment(TkwVAlignment value) noexcept { FCellVerticalAlignment = value; }
  TkwMergeCellsOption GetVMergeCells() const noexcept { return FVMergeCells; }
  void SetVMergeCells(TkwMergeCellsOption value) noexcept { FVMergeCells = value; }
  bool GetFitWidth() const noexcept { return FFitWidth; }
  void SetFitWidth(bool value) noexcept { FFitWidth = value; }

  // dest gets source's values, copies of its margins (when source has them, else dest keeps its own) and of
  // its borders (replacing dest's), and its conditional regions.
  static void Assign(const TkwTableCellProperties& source, TkwTableCellProperties& dest);
  std::unique_ptr<TkwTableCellProperties> Clone() const;

 private:
  TkwWidthType FWidthType = TkwWidthType::wtAuto;
  bool FNowrap = false;
  TkwTableLook FCnfStyles;
  TkwRGBColor FFillColor{255, 255, 255};
  bool FShadeApplied = false;
  int FGridSpan = 1;
  TkwTableBorders FBorders;
  std::unique_ptr<TkwMargin> FCellMargins;
  bool FIsPropUpdated = false;
  int FWidth = 0;
  TkwTextDirection FTextDirection = TkwTextDirection::tdLeftToRight;
  TkwVAlignment FCellVerticalAlignment = TkwVAlignment::vaTop;
  TkwMergeCellsOption FVMergeCells = TkwMergeCellsOption::mcoNone;
  bool FFitWidth = false;
};

// A cell: its content (paragraphs and nested tables) and the layout's state and output for it.
class TkwTableCell : public TObject {
 public:
  // Black pen, white brush, a new frame, no properties.
  explicit TkwTableCell(int cellWidth);
  TkwTableCell(const TkwTableCell&) = delete;
  TkwTableCell& operator=(const TkwTableCell&) = delete;
  ~TkwTableCell() override;

  int GetWidth() const noexcept { return FWidth; }
  void SetWidth(int value) noexcept { FWidth = value; }
  // The Height of the row the cell was put in, as the row gives it.
  int GetHeight() const noexcept { return FHeight; }
  int GetCellLeftMargin() const noexcept { return FCellLeftmargin; }
  void SetCellLeftMargin(int value) noexcept { FCellLeftmargin = value; }
  int GetCellTopMargin() const noexcept { return FCellTopMargin; }
  void SetCellTopMargin(int value) noexcept { FCellTopMargin = value; }
  int GetCellRightMargin() const noexcept { return FCellRightMargin; }
  void SetCellRightMargin(int value) noexcept { FCellRightMargin = value; }
  int GetCellBottomMargin() const noexcept { return FCellBottomMargin; }
  void SetCellBottomMargin(int value) noexcept { FCellBottomMargin = value; }
  int GetActCellWidth() const noexcept { return FActCellWidth; }
  void SetActCellWidth(int value) noexcept { FActCellWidth = value; }
  int GetstartY() const noexcept { return FstartY; }
  void SetstartY(int value) noexcept { FstartY = value; }
  int GetendY() const noexcept { return FendY; }
  void SetendY(int value) noexcept { FendY = value; }
  int GetStartX() const noexcept { return FStartX; }
  void SetStartX(int value) noexcept { FStartX = value; }
  TkwPen& GetPen() const noexcept { return *Fpen; }
  TkwBrush& GetBrush() const noexcept { return *FBrush; }
  TkwHAlignment GetHAlignment() const noexcept { return FHAlignment; }
  void SetHAlignment(TkwHAlignment value) noexcept { FHAlignment = value; }
  TkwVAlignment GetVAlignment() const noexcept { return FVAlignment; }
  void SetVAlignment(TkwVAlignment value) noexcept { FVAlignment = value; }
  // The content in reading order.
  ObjectList<TkwDocItem>& GetDocItems() noexcept { return FDocItems; }
  const ObjectList<TkwDocItem>& GetDocItems() const noexcept { return FDocItems; }
  // Drawables the layout made for the cell: its content, shading and borders. The layout extracts them
  // when it hands them to a page; what is left is freed with the cell.
  ObjectList<TkwDocItem>& GetInternalElements() noexcept { return FInternalElements; }
  const ObjectList<TkwDocItem>& GetInternalElements() const noexcept { return FInternalElements; }
  ObjectList<TkwDocItem>& GetShadingElements() noexcept { return FShadingElements; }
  const ObjectList<TkwDocItem>& GetShadingElements() const noexcept { return FShadingElements; }
  ObjectList<TkwDocItem>& GetBorderElements() noexcept { return FBorderElements; }
  const ObjectList<TkwDocItem>& GetBorderElements() const noexcept { return FBorderElements; }
  TkwBorder& GetFrame() const noexcept { return *FFrame; }
  TkwWidthType GetWidthType() const noexcept { return FWidthType; }
  void SetWidthType(TkwWidthType value) noexcept { FWidthType = value; }
  // Null until the reader supplies them.
  TkwTableCellProperties* GetTableCellProperties() const noexcept { return FTableCellProperties.get(); }
  void SetTableCellProperties(std::unique_ptr<TkwTableCellProperties> value) noexcept {
    FTableCellProperties = std::move(value);
  }
  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }
  // Where the layout resumes inside the content: item, run within it, run item; RowIndex for a nested table.
  int GetItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int value) noexcept { FItemIndex = value; }
  int GetRunIndex() const noexcept { return FRunIndex; }
  void SetRunIndex(int value) noexcept { FRunIndex = value; }
  int GetRowIndex() const noexcept { return FRowIndex; }
  void SetRowIndex(int value) noexcept { FRowIndex = value; }
  int GetRunItemIndex() const noexcept { return FRunItemIndex; }
  void SetRunItemIndex(int value) noexcept { FRunItemIndex = value; }
  bool GetCompletelyRendered() const noexcept { return FCompletelyRendered; }
  void SetCompletelyRendered(bool value) noexcept { FCompletelyRendered = value; }

  // Takes the item; null is ignored.
  void InsertItem(std::unique_ptr<TkwDocItem> item);

  // dest gets source's values and copies of its pen, brush, frame, properties (none when source has none),
  // content and shading and border items, which replace dest's; the laid-out items are not copied.
  // Content copies carry copies of their tags.
  static void Assign(const TkwTableCell& source, TkwTableCell& dest);
  std::unique_ptr<TkwTableCell> Clone() const;

 private:
  friend class TkwTableRow;

  int FWidth = 0;
  int FHeight = 0;
  int FCellLeftmargin = 0;
  int FCellTopMargin = 0;
  int FCellRightMargin = 0;
  int FCellBottomMargin = 0;
  int FActCellWidth = 0;
  int FstartY = 0;
  int FendY = 0;
  int FStartX = 0;
  std::unique_ptr<TkwPen> Fpen;
  std::unique_ptr<TkwBrush> FBrush;
  TkwHAlignment FHAlignment = TkwHAlignment::haLeft;
  TkwVAlignment FVAlignment = TkwVAlignment::vaTop;
  ObjectList<TkwDocItem> FDocItems;
  ObjectList<TkwDocItem> FInternalElements;
  ObjectList<TkwDocItem> FShadingElements;
  ObjectList<TkwDocItem> FBorderElements;
  std::unique_ptr<TkwBorder> FFrame;
  TkwWidthType FWidthType = TkwWidthType::wtAuto;
  std::unique_ptr<TkwTableCellProperties> FTableCellProperties;
  int FPageNumber = 0;
  int FItemIndex = 0;
  int FRunIndex = 0;
  int FRowIndex = 0;
  int FRunItemIndex = 0;
  bool FCompletelyRendered = false;
};

// A row: its cells, its formatting, table formatting for this row only, and the layout's results.
class TkwTableRow : public TObject {
 public:
  TkwTableRow();
  // cellCount cells of width 0, each as high as the row.
  TkwTableRow(int height, int cellCount);
  // As above; every cell's pen takes borderColor and its brush background.
  TkwTableRow(int height, int cellCount, TkwRGBColor borderColor, TkwRGBColor background);
  TkwTableRow(const TkwTableRow&) = delete;
  TkwTableRow& operator=(const TkwTableRow&) = delete;
  ~TkwTableRow() override;

  const ObjectList<TkwTableCell>& GetCells() const noexcept { return FCells; }
  TkwTableRowProperties& GetTableRowProperties() const noexcept { return *FTableRowProperties; }
  // Null is ignored.
  void SetTableRowProperties(std::unique_ptr<TkwTableRowProperties> value) noexcept;
  // The height the layout gave the row, in pixels.
  int GetActRowHeight() const noexcept { return FActRowHeight; }
  void SetActRowHeight(int value) noexcept { FActRowHeight = value; }
  // Null when the table's own properties apply.
  TkwTableProperties* GetTablePropertiesException() const noexcept { return FTablePropertiesException.get(); }
  void SetTablePropertiesException(std::unique_ptr<TkwTableProperties> value) noexcept {
    FTablePropertiesException = std::move(value);
  }
  int GetstartY() const noexcept { return FstartY; }
  void SetstartY(int value) noexcept { FstartY = value; }
  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }

  // Takes the cell and gives it the row's height; null is ignored.
  void InsertCell(std::unique_ptr<TkwTableCell> cell);

  // dest gets copies of source's properties (exception properties included, or none), its layout results,
  // and copies of its cells appended to its own.
  static void Assign(const TkwTableRow& source, TkwTableRow& dest);
  std::unique_ptr<TkwTableRow> Clone() const;

 private:
  ObjectList<TkwTableCell> FCells;
  std::unique_ptr<TkwTableRowProperties> FTableRowProperties;
  int FActRowHeight = 0;
  std::unique_ptr<TkwTableProperties> FTablePropertiesException;
  int FstartY = 0;
  int FPageNumber = 0;
};

namespace flow {

// A table of the flow model: rows, the widths of the grid's columns, the rows repeated as header rows and
// the table's formatting. It draws nothing itself: the layout draws it through the items it produces.
class TkwTable : public TkwDocItem {
 public:
  TkwTable();
  explicit TkwTable(int tableWidth);
  // rowCount rows of colCount cells, each row rowHeight high.
  TkwTable(int rowCount, int colCount, int rowHeight);
  // rowCount rows without cells.
  TkwTable(int rowCount, int rowHeight);
  TkwTable(int rowCount, int colCount, int rowHeight, TkwRGBColor borderColor, TkwRGBColor backgroundColor);
  ~TkwTable() override;

  const ObjectList<TkwTableRow>& GetRows() const noexcept { return FRows; }
  std::vector<int>& GetGridColumnWidths() noexcept { return FGridColumnWidths; }
  const std::vector<int>& GetGridColumnWidths() const noexcept { return FGridColumnWidths; }
  std::vector<int>& GetHeaderRowIndices() noexcept { return FHeaderRowIndices; }
  const std::vector<int>& GetHeaderRowIndices() const noexcept { return FHeaderRowIndices; }
  TkwTableProperties& GetTableProperties() const noexcept { return *FTableProperties; }
  // Null is ignored.
  void SetTableProperties(std::unique_ptr<TkwTableProperties> value) noexcept;
  bool GetCantSplit() const noexcept { return FCantSplit; }
  void SetCantSplit(bool value) noexcept { FCantSplit = value; }
  // Set once the layout has prepared the table.
  bool GetProcessed() const noexcept { return FProcessed; }
  void SetProcessed(bool value) noexcept { FProcessed = value; }
  bool GetRenderHeaderRows() const noexcept { return FRenderHeaderRows; }
  void SetRenderHeaderRows(bool value) noexcept { FRenderHeaderRows = value; }

  // Takes the row and appends it; null is ignored.
  void InsertRow(std::unique_ptr<TkwTableRow> row);
  // Item state, flags, copies of the properties, the tag (referring to dest), the rows (replacing dest's,
  // which are freed) and both integer lists; dest must be a table (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  ObjectList<TkwTableRow> FRows;
  std::vector<int> FGridColumnWidths;
  std::vector<int> FHeaderRowIndices;
  std::unique_ptr<TkwTableProperties> FTableProperties;
  bool FCantSplit = false;
  bool FProcessed = false;
  bool FRenderHeaderRows = true;
};

}  // namespace flow
}  // namespace kw
