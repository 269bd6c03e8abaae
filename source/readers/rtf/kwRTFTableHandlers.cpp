// The table handlers of the RTF tag handler: row and cell definitions, cell borders, shading, widths,
// margins, vertical alignment and merges, and the rows and nested rows that cell content is gathered into.

#include <algorithm>
#include <limits>
#include <utility>

#include "kwRTFTagHandlers.h"
#include "kwWordDOMLayoutTags.h"

namespace kw::readers {

namespace {

// The width of a cell that no "\cellx" gave a right edge.
constexpr int kUndefinedCellWidth = 96;
// Until the row ends, a cell's StartX holds its right edge ("\cellx"), which may be negative or 0; this marks none.
constexpr int kNoEdge = std::numeric_limits<int>::min();

std::unique_ptr<TkwTableCell> NewCell() {
  auto cell = std::make_unique<TkwTableCell>(0);
  cell->SetStartX(kNoEdge);
  cell->SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  return cell;
}

// The row's borders as the table's own: the row keeps its set.
void CopyBorders(const TkwTableProperties& from, TkwTableProperties& to) {
  for (const auto& [side, border] : from.GetBorders())
    if (border) to.SetBorder(side, border->Clone());
}

std::unique_ptr<flow::TkwTable> NewTable(const TkwTableRow& firstRow) {
  auto table = std::make_unique<flow::TkwTable>();
  table->SetTag(std::make_unique<TkwTableTag>(table.get()));
  if (const TkwTableProperties* exception = firstRow.GetTablePropertiesException()) {
    CopyBorders(*exception, table->GetTableProperties());
    table->GetTableProperties().SetTableAlignment(exception->GetTableAlignment());
    table->GetTableProperties().SetIndent(exception->GetIndent());
  }
  return table;
}

// Appends from's items to to's, in order, in time linear in their number.
void MoveItems(ObjectList<TkwDocItem>& from, ObjectList<TkwDocItem>& to) {
  if (to.IsEmpty()) {
    to = std::move(from);
    from.Clear();
    return;
  }
  std::vector<std::unique_ptr<TkwDocItem>> items;
  while (!from.IsEmpty()) items.push_back(from.Extract(from.GetCount() - 1));
  for (auto item = items.rbegin(); item != items.rend(); ++item) to.Add(std::move(*item));
}

const TkwRTFSpecificProperties* SpecificOf(const TkwParagraph& paragraph) {
  const TkwParagraphProperties* properties = paragraph.GetParagraphProperties();
  return properties != nullptr ? dynamic_cast<const TkwRTFSpecificProperties*>(properties->GetAdditionalInfo())
                               : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwRTFTableInfo

TkwRTFTableInfo::TkwRTFTableInfo() : FRow(std::make_unique<TkwTableRow>()) {
  FRow->SetTablePropertiesException(std::make_unique<TkwTableProperties>());
  FDefinedCells.push_back(NewCell());
}

TkwRTFTableInfo::~TkwRTFTableInfo() = default;

ObjectList<TkwDocItem>& TkwRTFTableInfo::GetCellContent(int index) {
  const auto wanted = static_cast<std::size_t>(std::max(index, 0)) + 1;
  if (FCells.size() < wanted) FCells.resize(wanted);
  return FCells[wanted - 1];
}

std::unique_ptr<TkwRTFTableInfo> TkwRTFTableInfo::CloneDefinition() const {
  auto copy = std::make_unique<TkwRTFTableInfo>();
  if (FRow) copy->FRow = FRow->Clone();
  copy->FPropertyIndex = FPropertyIndex;
  copy->FCellBottomMargin = FCellBottomMargin;
  copy->FCellTopMargin = FCellTopMargin;
  copy->FCellLeftMargin = FCellLeftMargin;
  copy->FCellRightMargin = FCellRightMargin;
  copy->FDefinedCells.clear();
  for (const auto& cell : FDefinedCells) copy->FDefinedCells.push_back(cell->Clone());
  if (copy->FDefinedCells.empty()) copy->FDefinedCells.push_back(NewCell());
  return copy;
}

void TkwRTFTableInfo::ResetDefinition() {
  FRow = std::make_unique<TkwTableRow>();
  FRow->SetTablePropertiesException(std::make_unique<TkwTableProperties>());
  FPropertyIndex = 0;
  FCellBottomMargin = FCellTopMargin = FCellLeftMargin = FCellRightMargin = 0;
  FDefinedCells.clear();
  FDefinedCells.push_back(NewCell());
}

TkwTableCell& TkwRTFTableInfo::GetDefinedCell() {
  const auto wanted = static_cast<std::size_t>(std::max(FPropertyIndex, 0)) + 1;
  while (FDefinedCells.size() < wanted) FDefinedCells.push_back(NewCell());
  return *FDefinedCells[wanted - 1];
}

// ---------------------------------------------------------------------------------------------------------
// Rows under construction

TkwRTFTableInfo& TkwRTFTagHandler::TableInfoAt(int level) {
  std::unique_ptr<TkwRTFTableInfo>& info = FTableInfoCollection[level];
  if (!info) {
    // A row keeps the definitions of the row before it at its level until "\trowd" starts new ones.
    const auto previous = FRowDefinitions.find(level);
    info = previous != FRowDefinitions.end() ? previous->second->CloneDefinition()
                                             : std::make_unique<TkwRTFTableInfo>();
  }
  return *info;
}

TkwRTFTableInfo& TkwRTFTagHandler::TableInfo() {
  if (FTableLevel < 1) FTableLevel = 1;
  return TableInfoAt(FTableLevel);
}

void TkwRTFTagHandler::DropTableInfo(int level) {
  // The border being defined may belong to the row or a cell that goes with the info.
  FBorder = nullptr;
  FTableInfoCollection.erase(level);
}

bool TkwRTFTagHandler::TakeTableParagraph(std::unique_ptr<TkwParagraph>& paragraph) {
  const TkwRTFSpecificProperties* specific = SpecificOf(*paragraph);
  if (specific == nullptr || !specific->GetInTable()) {
    if (FTableLevel == 1) {
      FTable = nullptr;
      FTableLevel = -1;
    }
    return false;
  }
  TkwRTFTableInfo& info = TableInfo();
  info.GetCellContent(info.GetCurrentCell()).Add(std::move(paragraph));
  return true;
}

void TkwRTFTagHandler::EndCell() {
  // The paragraph a cell mark ends stands in the table, whether or not "\intbl" said so.
  TkwRTFSpecificProperties* specific = dynamic_cast<TkwRTFSpecificProperties*>(ParaProperties().GetAdditionalInfo());
  if (specific != nullptr && !specific->GetInTable()) {
    specific->SetInTable(true);
    if (specific->GetNestedLevel() == 0) specific->SetNestedLevel(1);
  }
  EndParagraph();
  TkwRTFTableInfo& info = TableInfo();
  info.SetCurrentCell(info.GetCurrentCell() + 1);
}

std::unique_ptr<TkwTableRow> TkwRTFTagHandler::FinishRow(TkwRTFTableInfo& info) {
  FBorder = nullptr;
  std::vector<std::unique_ptr<TkwTableCell>>& cells = info.GetDefinedCells();
  std::vector<ObjectList<TkwDocItem>>& content = info.GetCells();
  // The last cell is the spare that no definition described; content needs at least one cell.
  if (!cells.empty()) cells.pop_back();
  if (cells.empty() && !content.empty()) cells.push_back(NewCell());
  // Content for more cells than were defined goes to the last cell.
  for (std::size_t i = cells.size(); i < content.size(); ++i) MoveItems(content[i], content[cells.size() - 1]);
  std::unique_ptr<TkwTableRow> row = info.TakeRow();
  // Edges count from the page's margin; the row starts at "\trleft".
  const TkwTableProperties* exception = row->GetTablePropertiesException();
  int previousEdge = exception != nullptr ? exception->GetIndent() : 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    TkwTableCell& cell = *cells[i];
    if (i < content.size()) MoveItems(content[i], cell.GetDocItems());
    const int edge = cell.GetStartX() != kNoEdge ? cell.GetStartX() : previousEdge + kUndefinedCellWidth;
    if (cell.GetActCellWidth() == 0) cell.SetActCellWidth(std::max(edge - previousEdge, 0));
    cell.SetWidth(cell.GetActCellWidth());
    cell.SetStartX(0);
    previousEdge = edge;
    row->InsertCell(std::move(cells[i]));
  }
  cells.clear();
  content.clear();
  return row;
}

void TkwRTFTagHandler::EndRow() {
  // Nested levels still open are closed into their parent cells first, deepest first.
  while (!FTableInfoCollection.empty() && FTableInfoCollection.rbegin()->first > 1) {
    const int level = FTableInfoCollection.rbegin()->first;
    if (FTableInfoCollection.rbegin()->second->HasContent()) {
      FTableLevel = level;
      EndNestedRow();
    } else {
      DropTableInfo(level);
    }
  }
  FTableLevel = 1;
  FRowDefinitions[1] = TableInfoAt(1).CloneDefinition();
  std::unique_ptr<TkwTableRow> row = FinishRow(TableInfoAt(1));
  DropTableInfo(1);
  TableInfoAt(1);
  if (row->GetCells().IsEmpty()) return;
  // The table goes on only while it is the last body item: the body list may have been exchanged meanwhile.
  if (FTable == nullptr || FElements.IsEmpty() || FElements.GetItem(FElements.GetCount() - 1) != FTable) {
    std::unique_ptr<flow::TkwTable> table = NewTable(*row);
    FTable = table.get();
    FElements.Add(std::move(table));
  }
  FTable->InsertRow(std::move(row));
}

void TkwRTFTagHandler::EndNestedRow() {
  const int level = std::min(FTableLevel, kMaxTableLevel);
  if (level <= 1) {
    EndRow();
    return;
  }
  TkwRTFTableInfo& parent = TableInfoAt(level - 1);
  ObjectList<TkwDocItem>& parentCell = parent.GetCellContent(parent.GetCurrentCell());
  FRowDefinitions[level] = TableInfoAt(level).CloneDefinition();
  std::unique_ptr<TkwTableRow> row = FinishRow(TableInfoAt(level));
  DropTableInfo(level);
  FTableLevel = level - 1;
  if (row->GetCells().IsEmpty()) return;
  auto* table = parentCell.IsEmpty() ? nullptr
                                     : dynamic_cast<flow::TkwTable*>(parentCell.GetItem(parentCell.GetCount() - 1));
  if (table == nullptr) table = static_cast<flow::TkwTable*>(parentCell.Add(NewTable(*row)));
  table->InsertRow(std::move(row));
}

void TkwRTFTagHandler::EndOpenTable() {
  for (const auto& [level, info] : FTableInfoCollection)
    if (info->HasContent()) {
      EndRow();
      return;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Borders

void TkwRTFTagHandler::DefineBorder() {
  auto border = std::make_unique<TkwBorder>();
  TkwBorder* const defined = border.get();
  switch (FBorderFor) {
    case TkwBorderFor::bfRow:
      TableInfo().GetRow().GetTablePropertiesException()->SetBorder(FBorderType, std::move(border));
      break;
    case TkwBorderFor::bfCell:
      TableInfo().GetDefinedCell().GetTableCellProperties()->SetBorder(FBorderType, std::move(border));
      break;
    default:  // paragraph, run and page borders have no words of their own here
      FBorder = nullptr;
      return;
  }
  FBorder = defined;
}

// ---------------------------------------------------------------------------------------------------------
// Handler table

void TkwRTFTagHandler::AddTableHandlers() {
  const auto withInt = [](auto action) {
    return [action](std::string_view argument) {
      if (const auto value = ArgumentToInt(argument)) action(*value);
    };
  };
  const auto cellProperties = [this]() -> TkwTableCellProperties& {
    return *TableInfo().GetDefinedCell().GetTableCellProperties();
  };

  AddTagHandler("\\trowd", [this](std::string_view) {
    FBorder = nullptr;
    TableInfo().ResetDefinition();
  });
  // The row's place between the margins; the first row's is the table's.
  const std::pair<const char*, TkwHAlignment> rowAlignments[] = {
      {"\\trql", TkwHAlignment::haLeft}, {"\\trqc", TkwHAlignment::haCenter}, {"\\trqr", TkwHAlignment::haRight}};
  for (const auto& [word, alignment] : rowAlignments)
    AddTagHandler(word, [this, alignment = alignment](std::string_view) {
      TableInfo().GetRow().GetTablePropertiesException()->SetTableAlignment(alignment);
    });
  AddTagHandler("\\trleft", withInt([this](int twips) {
    TableInfo().GetRow().GetTablePropertiesException()->SetIndent(TwipsToPixels(twips));
  }));
  AddTagHandler("\\itap", withInt([this](int level) {
    level = std::clamp(level, 0, kMaxTableLevel);
    if (auto* specific = dynamic_cast<TkwRTFSpecificProperties*>(ParaProperties().GetAdditionalInfo()))
      specific->SetNestedLevel(level);
    if (level == 0) return;
    FTableLevel = level;
    for (int l = 1; l <= level; ++l) TableInfoAt(l);
  }));
  AddTagHandler("\\intbl", [this](std::string_view) {
    if (auto* specific = dynamic_cast<TkwRTFSpecificProperties*>(ParaProperties().GetAdditionalInfo())) {
      specific->SetInTable(true);
      if (specific->GetNestedLevel() == 0) specific->SetNestedLevel(1);
    }
  });
  using TMarginSetter = void (TkwRTFTableInfo::*)(int);
  const std::pair<const char*, TMarginSetter> margins[] = {{"\\trpaddl", &TkwRTFTableInfo::SetCellLeftMargin},
                                                           {"\\trpaddr", &TkwRTFTableInfo::SetCellRightMargin},
                                                           {"\\trpaddt", &TkwRTFTableInfo::SetCellTopMargin},
                                                           {"\\trpaddb", &TkwRTFTableInfo::SetCellBottomMargin}};
  for (const auto& [word, setter] : margins)
    AddTagHandler(word, withInt([this, setter = setter](int twips) { (TableInfo().*setter)(TwipsToPixels(twips)); }));

  // Cell words describe the cell that the next "\cellx" closes.
  const std::pair<const char*, TkwMergeCellsOption> merges[] = {{"\\clvmgf", TkwMergeCellsOption::mcoRestart},
                                                                {"\\clvmrg", TkwMergeCellsOption::mcoContinue}};
  for (const auto& [word, merge] : merges)
    AddTagHandler(word, [cellProperties, merge = merge](std::string_view) { cellProperties().SetVMergeCells(merge); });
  const std::pair<const char*, TkwVAlignment> alignments[] = {{"\\clvertalt", TkwVAlignment::vaTop},
                                                              {"\\clvertalc", TkwVAlignment::vaCenter},
                                                              {"\\clvertalb", TkwVAlignment::vaBottom}};
  for (const auto& [word, alignment] : alignments)
    AddTagHandler(word, [this, alignment = alignment](std::string_view) {
      TkwTableCell& cell = TableInfo().GetDefinedCell();
      cell.SetVAlignment(alignment);
      // The table layout aligns by the cell's properties.
      cell.GetTableCellProperties()->SetCellVerticalAlignment(alignment);
    });
  AddTagHandler("\\clcbpat", withInt([this, cellProperties](int index) {
    if (index >= 1 && index <= static_cast<int>(FColorTable.size()))
      cellProperties().SetFillColor(FColorTable[index - 1]);
  }));
  AddTagHandler("\\clwWidth",
                withInt([cellProperties](int twips) { cellProperties().SetWidth(TwipsToPixels(twips)); }));
  AddTagHandler("\\clftsWidth", withInt([cellProperties](int type) {
    static constexpr TkwWidthType kTypes[] = {TkwWidthType::wtFixed, TkwWidthType::wtAuto, TkwWidthType::wtPercent,
                                              TkwWidthType::wtUnits};
    if (type >= 0 && type < static_cast<int>(std::size(kTypes))) cellProperties().SetWidthType(kTypes[type]);
  }));
  AddTagHandler("\\cellx", withInt([this](int twips) {
    TkwRTFTableInfo& info = TableInfo();
    TkwTableCell& cell = info.GetDefinedCell();
    cell.SetStartX(TwipsToPixels(twips));
    auto margin = std::make_unique<TkwMargin>();
    margin->SetLeft(info.GetCellLeftMargin());
    margin->SetRight(info.GetCellRightMargin());
    margin->SetTop(info.GetCellTopMargin());
    margin->SetBottom(info.GetCellBottomMargin());
    cell.GetTableCellProperties()->SetCellMargins(std::move(margin));
    info.SetPropertyIndex(info.GetPropertyIndex() + 1);
    info.GetDefinedCell();  // the spare that the next definition describes
  }));

  const auto endCell = [this](std::string_view) { EndCell(); };
  AddTagHandler("\\cell", endCell);
  AddTagHandler("\\nestcell", endCell);
  // The destination that holds a nested row's definition and its end is read like the text around it.
  AddTagHandler("\\nesttableprops", [](std::string_view) {});
  AddTagHandler("\\row", [this](std::string_view) { EndRow(); });
  AddTagHandler("\\nestrow", [this](std::string_view) { EndNestedRow(); });

  // A side word starts a new border definition: width and colour words before the next "\brdrs" have no
  // border to act on.
  const std::pair<const char*, TkwBorderType> sides[] = {{"t", TkwBorderType::Top},
                                                         {"b", TkwBorderType::Bottom},
                                                         {"l", TkwBorderType::Left},
                                                         {"r", TkwBorderType::Right}};
  const std::pair<const char*, TkwBorderFor> targets[] = {{"\\trbrdr", TkwBorderFor::bfRow},
                                                         {"\\clbrdr", TkwBorderFor::bfCell}};
  for (const auto& [letter, side] : sides)
    for (const auto& [prefix, target] : targets)
      AddTagHandler(std::string(prefix) + letter, [this, side = side, target = target](std::string_view) {
        FBorderType = side;
        FBorderFor = target;
        FBorder = nullptr;
      });
  AddTagHandler("\\brdrs", [this](std::string_view) { DefineBorder(); });
  AddTagHandler("\\brdrw", withInt([this](int twips) {
    // The model's border widths are whole pixels; a hairline stays visible. Word's widest border line is
    // 12 points: wider values are damage, which would paint the page over its text.
    constexpr int kMaxBorderTwips = 240;
    if (FBorder != nullptr)
      FBorder->SetBorderWidth(twips > 0 ? std::max(TwipsToPixels(std::min(twips, kMaxBorderTwips)), 1) : 0);
  }));
  AddTagHandler("\\brdrcf", withInt([this](int index) {
    if (FBorder != nullptr && index >= 1 && index <= static_cast<int>(FColorTable.size()))
      FBorder->SetColor(FColorTable[index - 1]);
  }));
}

}  // namespace kw::readers
