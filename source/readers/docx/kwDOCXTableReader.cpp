// The table readers of the DOCX element readers: "w:tbl", "w:tr", "w:tc" and their property elements into
// the flow model's tables, rows, cells and properties objects.
#include "kwDOCXTableReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "Numbers.h"
#include "kwUtils.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMTables.h"

namespace kw {
namespace {

// Margins a table's own properties do not give: the style's, or none.
constexpr int kUnsetMargin = INT_MIN;
// The column a table without grid shares out when its widths are relative: 6.5 inches at 96 per inch.
constexpr int kNominalTextWidth = 624;
// Percentages beyond this many fiftieths (twenty times the width) are no widths.
constexpr long double kMaxFiftieths = 100000;
// A twip is 1/1440 inch, so this bounds a length to 22 inches either way. The clamp comes before
// Round, whose cast to int is undefined for a value outside int's range.
constexpr long double kMaxTwips = 31680;

// An on/off element: present and not switched off by its value.
bool IsOn(PXMLNode element) { return DOCXOnOff(element).value_or(false); }

// Rounds by the current floating-point mode, by default to the nearest with ties going to the even
// number: 2.5 gives 2, 3.5 gives 4. The value must fit an int, so callers bound it first.
int Round(long double value) noexcept { return static_cast<int>(std::nearbyintl(value)); }

// The integer "w:val" of the child; nothing when absent or not an integer.
std::optional<int> ChildInt(PXMLNode element, std::string_view name) {
  const auto value = DOCXChildVal(element, name);
  if (!value) return std::nullopt;
  // StrToInt reports bad text by raising. Catching that here turns a malformed number into an
  // absent one, so the caller's property keeps its default and the rest of the element is still
  // read.
  try {
    return StrToInt(*value);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// A width element ("w:tcW", "w:tblW", "w:tblCellSpacing"): "w:w" by "w:type" (twips, the default, become
// pixels; percentages stay in fiftieths, "NN%" included). A value that is no number is not read.
template <typename SetWidth, typename SetType>
void ReadWidth(PXMLNode element, TkwWidthType nilType, SetWidth&& setWidth, SetType&& setType) {
  // The two setters are called independently: a type can be set without a width when the number is
  // missing or unreadable, and a width without a type when the type is unknown. What is not set
  // keeps the caller's default.
  const auto type = DOCXAttr(element, "w:type").value_or("dxa");
  const auto value = DOCXAttr(element, "w:w");
  // A percent sign outranks the declared type: w="50%" with type="dxa" is read as a percentage,
  // giving 2500 fiftieths.
  if (type == "pct" || (value && value->ends_with('%'))) {
    setType(TkwWidthType::wtPercent);
    if (const auto fiftieths = value ? DOCXPercentFiftieths(*value) : std::nullopt)
      setWidth(Round(std::clamp(*fiftieths, -kMaxFiftieths, kMaxFiftieths)));
    return;
  }
  const auto twips = value ? DOCXMeasureTwips(*value) : std::nullopt;
  // The pixel conversion belongs to this type alone. It has to return here, or the code below
  // would overwrite the pixels with the plain twips.
  if (type == "dxa") {
    setType(TkwWidthType::wtUnits);
    if (twips) setWidth(DOCXTwipsToPixels(*twips));
    return;
  }
  // For "auto", "nil" and unknown types the number is kept in twips, not pixels. Whoever reads the
  // width must therefore check the width type first, as ReadCell and ReadGrid do.
  if (twips) setWidth(Round(std::clamp(*twips, -kMaxTwips, kMaxTwips)));
  if (type == "auto") setType(TkwWidthType::wtAuto);
  // What "nil" means depends on the element, so the caller chooses: wtNoWidth for a table, wtAuto
  // for a cell or for cell spacing.
  if (type == "nil") setType(nilType);
}

// Serves table fills for "auto" and is also handed to DOCXShading for cell fills, so both kinds of
// shading start from the same white.
constexpr TkwRGBColor kWhite{255, 255, 255};

// The fill of a table's "w:shd" (its pattern is not read), white for "auto"; nothing for an empty or
// unreadable value.
std::optional<TkwRGBColor> TableFill(PXMLNode shd) {
  const auto value = DOCXAttr(shd, "w:fill");
  // Returning nothing, instead of a colour, lets the caller leave the fill unset, which stays
  // distinct from an explicit white.
  if (!value || value->empty()) return std::nullopt;
  if (*value == "auto") return kWhite;
  return DOCXColor(UTF8ToUnicode(*value));
}

// A template because table and cell properties share no type here; each needs just a SetBorder
// taking a side and a border.
template <typename TProperties>
void ReadBorders(PXMLNode bordersElement, TProperties& properties) {
  static constexpr std::pair<std::string_view, TkwBorderType> kSides[] = {
      {"w:top", TkwBorderType::Top},         {"w:bottom", TkwBorderType::Bottom},
      {"w:left", TkwBorderType::Left},       {"w:right", TkwBorderType::Right},
      {"w:insideH", TkwBorderType::InsideH}, {"w:insideV", TkwBorderType::InsideV}};
  // Walks the children in document order instead of looking up each side, so a side given twice is
  // set twice and the later one is applied last. Elements with other names are passed over.
  for (PXMLNode child = bordersElement.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    for (const auto& [name, side] : kSides)
      if (child.GetNodeName() == name) properties.SetBorder(side, TkwDOCXHelperFunctions::GetBorder(child));
  }
}

// An empty optional compares unequal to each of these strings, so an absent attribute takes the
// same way out as an unknown word: nothing, and the caller leaves its anchor alone.
std::optional<TkwTableAnchor> Anchor(std::optional<std::string_view> value) noexcept {
  if (value == "margin") return TkwTableAnchor::taMargin;
  if (value == "page") return TkwTableAnchor::taPage;
  if (value == "text") return TkwTableAnchor::taText;
  return std::nullopt;
}

// A twips attribute in pixels; nothing when absent or no length.
std::optional<int> TwipsAttrPixels(PXMLNode element, std::string_view name) {
  const auto value = DOCXAttr(element, name);
  const auto twips = value ? DOCXMeasureTwips(*value) : std::nullopt;
  if (!twips) return std::nullopt;
  return DOCXTwipsToPixels(*twips);
}

// Changes a region only when its attribute is present, so whatever the look held before stays for
// the others.
void ReadLook(PXMLNode look, TkwTableLook& regions) {
  // A value that cannot be read as on or off counts as off.
  const auto isTrue = [](std::string_view value) { return DOCXOnOffValue(value).value_or(false); };
  static constexpr std::pair<std::string_view, TkwTableRegions> kFlags[] = {
      {"w:firstRow", TkwTableRegions::trFirstRow},
      {"w:firstColumn", TkwTableRegions::trFirstColumn},
      {"w:lastRow", TkwTableRegions::trLastRow},
      {"w:lastColumn", TkwTableRegions::trLastColumn}};
  for (const auto& [name, region] : kFlags)
    if (const auto v = DOCXAttr(look, name)) regions[region] = isTrue(*v);
  // "noVBand"/"noHBand" switch the banding off; present with any other value, it is on.
  const auto band = [&](std::string_view name, TkwTableRegions odd, TkwTableRegions even) {
    // The attribute is negative, so its value is inverted, and odd and even bands move together:
    // noVBand="1" clears both column bandings, noVBand="0" sets both.
    if (const auto v = DOCXAttr(look, name)) regions[odd] = regions[even] = !isTrue(*v);
  };
  band("w:noVBand", TkwTableRegions::trBandedColumns, TkwTableRegions::trEvenColumnBanding);
  band("w:noHBand", TkwTableRegions::trBandedRows, TkwTableRegions::trEvenRowBanding);
}

// Content controls and custom XML around rows or cells are followed this deep.
constexpr int kMaxWrapperNesting = 16;

// Appends matches in document order, looking through wrappers but not into other elements. The
// table itself is depth 0 and wrappers are entered down to depth 16. A content control takes two
// levels, "w:sdt" and "w:sdtContent", so eight of them may be nested.
void CollectBlockChildren(PXMLNode element, std::string_view name, int depth, std::vector<PXMLNode>& found) {
  for (PXMLNode child = element.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    const std::string_view childName = child.GetNodeName();
    // A match is not searched further. This keeps the rows of a table nested in a cell from being
    // counted as rows of the outer table.
    if (childName == name) {
      found.push_back(child);
    } else if ((childName == "w:sdt" || childName == "w:sdtContent" || childName == "w:customXml") &&
               depth < kMaxWrapperNesting) {
      CollectBlockChildren(child, name, depth + 1, found);
    }
  }
}

// The children named name, those inside row- and cell-level content controls and custom XML included.
std::vector<PXMLNode> BlockChildren(PXMLNode element, std::string_view name) {
  std::vector<PXMLNode> found;
  CollectBlockChildren(element, name, 0, found);
  return found;
}

// The number of grid columns spans and skipped columns are kept within: the grid's, or without grid the
// first row's cells.
int GridColumnCount(PXMLNode tableElement) {
  // A grid that is present decides, even with no usable column: the result is then 0 and the first
  // row is not consulted. Columns without "w:w" are skipped just as in ReadGrid, so this count
  // equals the number of widths stored there.
  if (const PXMLNode grid = tableElement.FindChild("w:tblGrid")) {
    int count = 0;
    for (PXMLNode column = grid.GetFirstChild(); column; column = column.GetNextSibling())
      if (column.IsElement() && DOCXAttr(column, "w:w")) ++count;
    return count;
  }
  // Counts cells, not the columns they span. A table without rows gives 0, which later holds
  // skipped columns to 0 and spans to 1.
  const std::vector<PXMLNode> rows = BlockChildren(tableElement, "w:tr");
  return rows.empty() ? 0 : static_cast<int>(BlockChildren(rows.front(), "w:tc").size());
}

// The table element of a row or cell element; nil outside a table.
PXMLNode EnclosingTable(PXMLNode element) {
  // Starts at the parent and stops at the first table met, so a row of a nested table is measured
  // against its own table, not the outer one.
  for (PXMLNode node = element.GetParent(); node; node = node.GetParent())
    if (node.IsElement() && node.GetNodeName() == "w:tbl") return node;
  return {};
}

// Reads downwards: ReadTable calls ReadRow, which calls ReadCell, which passes each block to
// ReadDOCXBlock one level deeper. It keeps references to the helper and the context, so both must
// outlive it; here it is made as a temporary for a single call.
class TTableReader {
 public:
  TTableReader(const TkwDOCXHelperFunctions& helper, const TkwDOCXReadContext& context, int depth)
      : FHelper(helper), FContext(context), FDepth(depth) {}

  std::unique_ptr<flow::TkwTable> ReadTable(PXMLNode element) {
    auto table = std::make_unique<flow::TkwTable>();
    auto tag = std::make_unique<TkwTableTag>(table.get());
    // The reference is taken while the local pointer still owns the tag, because the next line
    // gives that pointer away and the header indices are filled in later.
    TkwTableTag& tableTag = *tag;
    table->SetTag(std::move(tag));
    // Must come before ReadGrid, which looks at the table's width and width type when there is no
    // grid.
    table->SetTableProperties(TkwDOCXHelperFunctions::GetTableProperties(element.FindChild("w:tblPr")));
    // Counted once for the whole table, so its rows and cells are held to the same limit.
    const int columns = GridColumnCount(element);
    int index = 0;
    for (const PXMLNode rowElement : BlockChildren(element, "w:tr")) {
      std::unique_ptr<TkwTableRow> row = ReadRow(rowElement, *table, columns);
      // Looks at the header flag before the row is moved into the table. The indices are
      // zero-based and ascending, and count rows found inside content controls too.
      if (row->GetTableRowProperties().GetIsHeader()) tableTag.GetHeaderRowIndices().push_back(index);
      table->InsertRow(std::move(row));
      ++index;
    }
    // Comes last because, without a grid, the widths are taken from the first row, which must
    // already be in the table.
    ReadGrid(element, *table);
    return table;
  }

  // The table is passed on to the cells' content and is not changed here; the caller inserts the
  // returned row.
  std::unique_ptr<TkwTableRow> ReadRow(PXMLNode element, flow::TkwTable& table, int columns) {
    auto row = std::make_unique<TkwTableRow>();
    if (auto properties = TkwDOCXHelperFunctions::GetRowProperties(element.FindChild("w:trPr"))) {
      // Bounds what the file claims, since GetRowProperties does not know the column count. With 3
      // columns, 500 becomes 3 and -1 becomes 0.
      properties->SetGridBefore(std::clamp(properties->GetGridBefore(), 0, columns));
      properties->SetGridAfter(std::clamp(properties->GetGridAfter(), 0, columns));
      row->SetTableRowProperties(std::move(properties));
    }
    // Exceptions to the table's properties go through the same reader as "w:tblPr", so margins not
    // given there also carry kUnsetMargin. Without the element the row receives a null pointer.
    row->SetTablePropertiesException(TkwDOCXHelperFunctions::GetTableProperties(element.FindChild("w:tblPrEx")));
    for (const PXMLNode cellElement : BlockChildren(element, "w:tc"))
      row->InsertCell(ReadCell(cellElement, table, *row, columns));
    return row;
  }

  std::unique_ptr<TkwTableCell> ReadCell(PXMLNode element, flow::TkwTable& table, TkwTableRow& row, int columns) {
    std::unique_ptr<TkwTableCellProperties> properties =
        TkwDOCXHelperFunctions::GetCellProperties(element.FindChild("w:tcPr"));
    // A cell gets a properties object even without "w:tcPr", so the lines below need no null check
    // and the span is always at least 1.
    if (!properties) properties = std::make_unique<TkwTableCellProperties>();
    // std::clamp needs its lower bound not to exceed the upper one, hence the inner max when the
    // table has 0 columns. In a table of 4 columns a span of 9 becomes 4, and 0 becomes 1.
    properties->SetGridSpan(std::clamp(properties->GetGridSpan(), 1, std::max(columns, 1)));
    // Percentages and automatic widths are not in pixels, so such a cell starts at 0 and its
    // properties keep the number. The width is read here because the properties are moved away
    // just below.
    const bool units = properties->GetWidthType() == TkwWidthType::wtUnits;
    auto cell = std::make_unique<TkwTableCell>(units ? properties->GetWidth() : 0);
    cell->SetTableCellProperties(std::move(properties));

    static constexpr std::string_view kBlocks[] = {"w:p", "w:tbl"};
    std::vector<PXMLNode> blocks;
    // The cell's properties were read above and are left out of the search for content. The
    // remaining children are searched one after another, which keeps the blocks in document order.
    for (PXMLNode child = element.GetFirstChild(); child; child = child.GetNextSibling()) {
      if (child.IsElement() && child.GetNodeName() != "w:tcPr")
        TkwDOCXHelperFunctions::GetNodes(child, kBlocks, blocks);
    }
    for (const PXMLNode block : blocks) {
      // An item that fails is left out; the cell's other content stays.
      std::vector<std::unique_ptr<TkwDocItem>> items;
      // The item list is declared outside the try, so items already added before a block raised
      // are still inserted below. Exceptions not derived from Exception pass through to the
      // caller.
      try {
        // The table, row and cell are lent as plain pointers while still being built; this cell is
        // not yet in its row. The added level lets nested tables be told from outer ones by depth.
        ReadDOCXBlock(FHelper, block, FContext, &table, &row, cell.get(), FDepth + 1, items);
      } catch (const Exception&) {
      }
      for (std::unique_ptr<TkwDocItem>& item : items) cell->InsertItem(std::move(item));
    }
    return cell;
  }

 private:
  // Grid column widths: the grid's, in pixels; without grid, the first row's cell widths.
  static void ReadGrid(PXMLNode element, flow::TkwTable& table) {
    std::vector<int>& widths = table.GetGridColumnWidths();
    // An existing grid settles the widths, even if it yields none; the first row is a fallback for
    // a missing grid element, not for an empty one.
    if (const PXMLNode grid = element.FindChild("w:tblGrid")) {
      for (PXMLNode column = grid.GetFirstChild(); column; column = column.GetNextSibling()) {
        if (!column.IsElement()) continue;
        const auto value = DOCXAttr(column, "w:w");
        // GridColumnCount makes the same test; changing one without the other would let spans
        // refer to columns that have no width.
        if (!value) continue;
        // A width that is no length keeps its column, empty.
        const auto twips = DOCXMeasureTwips(*value);
        widths.push_back(twips ? DOCXTwipsToPixels(*twips) : 0);
      }
      return;
    }
    if (table.GetRows().IsEmpty()) return;
    const ObjectList<TkwTableCell>& cells = table.GetRows().GetItem(0)->GetCells();
    // Also protects the division by the cell count further down.
    if (cells.IsEmpty()) return;
    // Relative and automatic widths take their share of the table's width when it is fixed, otherwise of a
    // usual text column: a percentage read as pixels would squeeze the other cells out.
    const TkwTableProperties& properties = table.GetTableProperties();
    // The table's number is in pixels only for wtUnits; for other types it may be fiftieths or
    // twips and cannot serve as a base.
    const int base = properties.GetWidthType() == TkwWidthType::wtUnits && properties.GetTableWidth() > 0
                         ? properties.GetTableWidth()
                         : kNominalTextWidth;
    for (const auto& cell : cells) {
      const TkwTableCellProperties* own = cell->GetTableCellProperties();
      const TkwWidthType type = own != nullptr ? own->GetWidthType() : TkwWidthType::wtAuto;
      const int width = own != nullptr ? own->GetWidth() : 0;
      if (type == TkwWidthType::wtUnits) {
        widths.push_back(width);
      } else if (type == TkwWidthType::wtPercent && width > 0) {
        // 5000 fiftieths are the full width, and larger values are cut to it. With a base of 624,
        // a cell of 2500 gets 312 pixels and one of 8000 gets 624. The product is formed as a long
        // double, so it cannot overflow an int.
        widths.push_back(Round(static_cast<long double>(base) * std::min<long double>(width, 5000) / 5000));
      } else {
        // An equal share in whole pixels, the remainder being dropped: 624 over 5 cells is 124
        // each. Percentages of zero or less end up here as well.
        widths.push_back(base / cells.GetCount());
      }
    }
  }

  const TkwDOCXHelperFunctions& FHelper;
  const TkwDOCXReadContext& FContext;
  int FDepth;
};

}  // namespace

// Gives null for a missing node or another element, so callers must check the result. The depth is
// the nesting level of the table itself; its cells' content is read one level deeper.
std::unique_ptr<flow::TkwTable> ReadDOCXTable(const TkwDOCXHelperFunctions& helper, PXMLNode tableElement,
                                              const TkwDOCXReadContext& context, int depth) {
  if (!tableElement || tableElement.GetNodeName() != "w:tbl") return nullptr;
  return TTableReader(helper, context, depth).ReadTable(tableElement);
}

std::unique_ptr<TkwTableRow> TkwDOCXHelperFunctions::GetTableRow(PXMLNode tableRow, flow::TkwTable& tbl,
                                                                 TkwDocumentMediator& mediator,
                                                                 const TkwDOCXPackage& package,
                                                                 TkwResourceCollection& rc,
                                                                 const TkwDocXPackagePart* part) const {
  if (!tableRow || tableRow.GetNodeName() != "w:tr") return nullptr;
  const TkwDOCXReadContext context{mediator, package, rc, part};
  // A row read alone takes its column limit from the table element around it, so spans and skipped
  // columns are bounded as in a full table read. Depth starts at 0 wherever the row lies.
  return TTableReader(*this, context, 0).ReadRow(tableRow, tbl, GridColumnCount(EnclosingTable(tableRow)));
}

std::unique_ptr<TkwTableCell> TkwDOCXHelperFunctions::GetTableCell(PXMLNode cell, flow::TkwTable& tbl,
                                                                   TkwTableRow& currentRow,
                                                                   TkwDocumentMediator& mediator,
                                                                   const TkwDOCXPackage& package,
                                                                   TkwResourceCollection& rc,
                                                                   const TkwDocXPackagePart* part) const {
  if (!cell || cell.GetNodeName() != "w:tc") return nullptr;
  // The context is a named local because the reader stores only a reference to it; it lives until
  // ReadCell has returned.
  const TkwDOCXReadContext context{mediator, package, rc, part};
  return TTableReader(*this, context, 0).ReadCell(cell, tbl, currentRow, GridColumnCount(EnclosingTable(cell)));
}

std::unique_ptr<TkwTableProperties> TkwDOCXHelperFunctions::GetTableProperties(PXMLNode tblPropElement) {
  if (!tblPropElement) return nullptr;
  auto properties = std::make_unique<TkwTableProperties>();
  TkwTableProperties& p = *properties;
  TkwMargin& margins = p.GetMargins();
  // Margins start out as kUnsetMargin because 0 is a real margin; code that uses them must test
  // for this value before calculating with it.
  margins.SetTop(kUnsetMargin);
  margins.SetLeft(kUnsetMargin);
  margins.SetBottom(kUnsetMargin);
  margins.SetRight(kUnsetMargin);

  if (const auto v = DOCXChildVal(tblPropElement, "w:tblCaption")) p.SetTableCaption(UTF8ToUnicode(*v));
  // The alignment is changed just for the words tested here; with another value the default stays.
  if (const auto v = DOCXChildVal(tblPropElement, "w:jc")) {
    if (*v == "center") p.SetTableAlignment(TkwHAlignment::haCenter);
    if (*v == "start") p.SetTableAlignment(TkwHAlignment::haLeft);
    if (*v == "end" || *v == "right") p.SetTableAlignment(TkwHAlignment::haRight);
  }
  // The presence of the element alone makes the table float. Anchors and positions are optional
  // and keep their defaults when absent or unreadable.
  if (const PXMLNode floating = tblPropElement.FindChild("w:tblpPr")) {
    p.SetIsFloatingTable(true);
    if (const auto anchor = Anchor(DOCXAttr(floating, "w:horzAnchor"))) p.SetHorizontalAnchor(*anchor);
    if (const auto anchor = Anchor(DOCXAttr(floating, "w:vertAnchor"))) p.SetVerticalAnchor(*anchor);
    if (const auto v = TwipsAttrPixels(floating, "w:tblInd")) p.SetIndent(*v);
    if (const auto v = TwipsAttrPixels(floating, "w:tblpX")) p.SetXPos(*v);
    if (const auto v = TwipsAttrPixels(floating, "w:tblpY")) p.SetYPos(*v);
  }
  if (const PXMLNode width = tblPropElement.FindChild("w:tblW")) {
    ReadWidth(
        width, TkwWidthType::wtNoWidth, [&](int value) { p.SetTableWidth(value); },
        [&](TkwWidthType type) { p.SetWidthType(type); });
  }
  // Follows the floating position on purpose of order: an indent given here replaces one set from
  // "w:tblpPr".
  if (const auto v = TwipsAttrPixels(tblPropElement.FindChild("w:tblInd"), "w:w")) p.SetIndent(*v);
  // An explicit "off" is stored too, while a missing element leaves the default.
  if (const auto rightToLeft = DOCXOnOff(tblPropElement.FindChild("w:bidiVisual"))) p.SetRightToLeft(*rightToLeft);
  if (const auto v = DOCXChildVal(tblPropElement, "w:tblStyle")) p.SetStyleID(UTF8ToUnicode(*v));
  if (const PXMLNode borders = tblPropElement.FindChild("w:tblBorders")) ReadBorders(borders, p);
  if (const PXMLNode look = tblPropElement.FindChild("w:tblLook")) ReadLook(look, p.GetLook());
  // kUnsetMargin is passed along so that sides missing from "w:tblCellMar" can still be told from
  // sides set to 0.
  if (const auto cellMargins = GetMargins(tblPropElement.FindChild("w:tblCellMar"), kUnsetMargin)) {
    margins.SetTop(cellMargins->GetTop());
    margins.SetLeft(cellMargins->GetLeft());
    margins.SetBottom(cellMargins->GetBottom());
    margins.SetRight(cellMargins->GetRight());
  }
  // The table's shading has no pattern.
  if (const auto fill = TableFill(tblPropElement.FindChild("w:shd"))) p.SetFillColor(*fill);
  return properties;
}

// Returns the column skips as written in the file. ReadRow bounds them, so a caller using this
// method directly must do that itself.
std::unique_ptr<TkwTableRowProperties> TkwDOCXHelperFunctions::GetRowProperties(PXMLNode rowPrElement) {
  if (!rowPrElement) return nullptr;
  auto properties = std::make_unique<TkwTableRowProperties>();
  TkwTableRowProperties& p = *properties;
  if (const PXMLNode height = rowPrElement.FindChild("w:trHeight")) {
    const auto value = DOCXAttr(height, "w:val");
    if (const auto twips = value ? DOCXMeasureTwips(*value) : std::nullopt) {
      // Twips as written: the layout converts them.
      p.SetHeight(Round(std::clamp(*twips, -kMaxTwips, kMaxTwips)));
    }
    // A height element means "at least" unless "w:hRule" says "auto" or "exact". The default is
    // therefore set first, and an unknown rule leaves it in place.
    p.SetHeightSpacingRule(TkwSpacingRule::srAtleast);
    if (const auto rule = DOCXAttr(height, "w:hRule")) {
      if (*rule == "auto") p.SetHeightSpacingRule(TkwSpacingRule::srAuto);
      if (*rule == "exact") p.SetHeightSpacingRule(TkwSpacingRule::srExact);
    }
  }
  if (const auto v = DOCXChildVal(rowPrElement, "w:jc")) {
    if (*v == "center") p.SetTableRowAlignment(TkwHAlignment::haCenter);
    if (*v == "start") p.SetTableRowAlignment(TkwHAlignment::haLeft);
    if (*v == "end") p.SetTableRowAlignment(TkwHAlignment::haRight);
  }
  if (const auto v = ChildInt(rowPrElement, "w:gridAfter")) p.SetGridAfter(*v);
  if (const auto v = ChildInt(rowPrElement, "w:gridBefore")) p.SetGridBefore(*v);
  if (const PXMLNode spacing = rowPrElement.FindChild("w:tblCellSpacing")) {
    ReadWidth(
        spacing, TkwWidthType::wtAuto, [&](int value) { p.SetCellSpacing(value); },
        [&](TkwWidthType type) { p.SetCellSpacingRule(type); });
  }
  // Sets the flag only when the element is on; "off" and absent both leave the default. ReadTable
  // relies on this flag to collect the header rows.
  if (IsOn(rowPrElement.FindChild("w:tblHeader"))) p.SetIsHeader(true);
  if (const PXMLNode cnf = rowPrElement.FindChild("w:cnfStyle")) ReadConditionalFormat(cnf, p.GetCnfStyles());
  if (IsOn(rowPrElement.FindChild("w:cantSplit"))) p.SetCantSplit(true);
  return properties;
}

// Returns null without an element, for which ReadCell substitutes default properties. The span is
// stored unbounded here and is limited in ReadCell, where the column count is known.
std::unique_ptr<TkwTableCellProperties> TkwDOCXHelperFunctions::GetCellProperties(PXMLNode cellPrElement) {
  if (!cellPrElement) return nullptr;
  auto properties = std::make_unique<TkwTableCellProperties>();
  TkwTableCellProperties& p = *properties;
  if (const auto v = DOCXChildVal(cellPrElement, "w:vAlign")) {
    if (*v == "top") p.SetCellVerticalAlignment(TkwVAlignment::vaTop);
    if (*v == "center") p.SetCellVerticalAlignment(TkwVAlignment::vaCenter);
    if (*v == "bottom") p.SetCellVerticalAlignment(TkwVAlignment::vaBottom);
    if (*v == "both") p.SetCellVerticalAlignment(TkwVAlignment::vaBoth);
  }
  if (const auto v = ChildInt(cellPrElement, "w:gridSpan")) p.SetGridSpan(*v);
  if (const PXMLNode width = cellPrElement.FindChild("w:tcW")) {
    ReadWidth(
        width, TkwWidthType::wtAuto, [&](int value) { p.SetWidth(value); },
        [&](TkwWidthType type) { p.SetWidthType(type); });
  }
  if (const auto on = DOCXOnOff(cellPrElement.FindChild("w:tcFitText"))) p.SetFitWidth(*on);
  // A direction not in the list matches no entry and leaves the default.
  if (const auto v = DOCXChildVal(cellPrElement, "w:textDirection")) {
    static constexpr std::pair<std::string_view, TkwTextDirection> kDirections[] = {
        {"lr", TkwTextDirection::tdLeftToRight},         {"lrV", TkwTextDirection::tdLeftToRightRotated},
        {"rl", TkwTextDirection::tdRightToLeft},         {"rlV", TkwTextDirection::tdRightToLeftRotated},
        {"tb", TkwTextDirection::tdTopToBottom},         {"tbV", TkwTextDirection::tdTopToBottomRotated}};
    for (const auto& [name, direction] : kDirections)
      if (*v == name) p.SetTextDirection(direction);
  }
  if (IsOn(cellPrElement.FindChild("w:noWrap"))) p.SetNowrap(true);
  if (const PXMLNode cnf = cellPrElement.FindChild("w:cnfStyle")) ReadConditionalFormat(cnf, p.GetCnfStyles());
  // Cell shading goes through DOCXShading, unlike the table's, which TableFill reads from the fill
  // attribute alone.
  if (const auto fill = DOCXShading(cellPrElement.FindChild("w:shd"), kWhite)) p.SetFillColor(*fill);
  if (const PXMLNode borders = cellPrElement.FindChild("w:tcBorders")) ReadBorders(borders, p);
  // Called whether or not "w:tcMar" exists, and without kUnsetMargin, so cell margins do not
  // follow the table's rule for unset sides.
  p.SetCellMargins(GetMargins(cellPrElement.FindChild("w:tcMar")));
  if (const PXMLNode merge = cellPrElement.FindChild("w:vMerge")) {
    const auto v = DOCXAttr(merge, "w:val");
    // A merge element without a value continues the cell above, just as "continue" does; "restart"
    // begins a new merged group, and another value means no merge. Without the element the default
    // is kept.
    p.SetVMergeCells(!v || *v == "continue" ? TkwMergeCellsOption::mcoContinue
                     : *v == "restart"      ? TkwMergeCellsOption::mcoRestart
                                            : TkwMergeCellsOption::mcoNone);
  }
  return properties;
}

}  // namespace kw
