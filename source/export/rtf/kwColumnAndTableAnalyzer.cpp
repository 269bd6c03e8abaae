#include "kwColumnAndTableAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "kwRuledAndShadedInput.h"

namespace kw {

namespace {

const TkWRectF& Box(const TkwFloatBoundsItem& item) { return *item.GetBoundingRect(); }
const TkWRectF& Box(const TkwTextElement& element) { return *element.GetBoundingRect(); }

constexpr double kNoNeighbour = std::numeric_limits<double>::infinity();
// The most lines of a band without rows that are cut into cells again.
constexpr std::size_t kMostLinesToSplit = 600;

// Sort key of a coordinate: what is not finite goes last.
double Key(double value) noexcept { return std::isfinite(value) ? value : std::numeric_limits<double>::infinity(); }

bool Above(const TkwDocItem* a, const TkwDocItem* b) {
  const TkWRectF& ra = Box(*static_cast<const TkwFormatterGroup*>(a));
  const TkWRectF& rb = Box(*static_cast<const TkwFormatterGroup*>(b));
  const double ya = Key(ra.GetY());
  const double yb = Key(rb.GetY());
  if (ya != yb) return ya < yb;
  return Key(ra.GetX()) < Key(rb.GetX());
}

// The column's blocks by Y, and by X among blocks of the same Y; stable. The first `inOrder` items are in that
// order already (as the call before left them, items added since follow them): the list is sorted anew only
// when one after them is out of order. `inOrder` becomes the count of items.
void SortItems(TkwDocItemList& items, int& inOrder) {
  const int count = items.GetCount();
  bool ordered = true;
  for (int k = std::max(inOrder, 1); k < count && ordered; ++k)
    ordered = !Above(items.GetItem(k), items.GetItem(k - 1));
  inOrder = count;
  if (ordered) return;
  std::vector<TkwDocItem*> sorted(items.begin(), items.end());
  std::stable_sort(sorted.begin(), sorted.end(), Above);
  items.Clear();
  for (TkwDocItem* item : sorted) items.Add(item);
}

// A running union of boxes.
struct TUnion {
  double X = std::numeric_limits<double>::infinity();
  double Y = std::numeric_limits<double>::infinity();
  double Right = -std::numeric_limits<double>::infinity();
  double Bottom = -std::numeric_limits<double>::infinity();
  bool Any = false;

  void Add(const TkWRectF& box) {
    X = std::min(X, box.GetX());
    Y = std::min(Y, box.GetY());
    Right = std::max(Right, box.GetRight());
    Bottom = std::max(Bottom, box.GetBottom());
    Any = true;
  }
  // The blocks among items, those in the cells of tables included.
  void AddItems(const TkwDocItemList& items) {
    for (const TkwDocItem* item : items) {
      if (const auto* group = dynamic_cast<const TkwFormatterGroup*>(item)) {
        if (group->GetBoundingRect() != nullptr) Add(Box(*group));
      } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
        for (const TkwFormatterTableRow* row : table->GetRows())
          for (const TkwFormatterTableCell* cell : row->GetCells()) AddItems(cell->GetDocItems());
      }
    }
  }
  void Set(TkWRectF& box) const { box = TkWRectF(X, Y, Right - X, Bottom - Y); }
};

// A line of one of a band's columns, on its baseline.
struct TPlacedLine {
  TkwFormatterLine* Line;
  int Column;
  double Baseline;
  double Height;
};

// Lines of several columns on one baseline, at most one of each column.
struct TBaseline {
  std::vector<TkwFormatterLine*> ByColumn;
  double Baseline = 0;
  double Height = 0;
  int Count = 0;
};

int Letters(const TkwFormatterLine& line) {
  int letters = 0;
  for (const TkwDocItem* item : line.GetDocItems())
    if (const auto* element = dynamic_cast<const TkwTextElement*>(item))
      for (const char16_t c : element->GetText()) letters += c != u' ' && c != u'\t' && c != 0xA0;
  return letters;
}

// The largest font size among the line's text elements; 0 for none.
int LargestSize(const TkwFormatterLine& line) {
  int size = 0;
  for (const TkwDocItem* item : line.GetDocItems())
    if (const auto* element = dynamic_cast<const TkwTextElement*>(item); element != nullptr && element->GetFont())
      size = std::max(size, element->GetFont()->Size);
  return size;
}

// The least width (points) a word of the column's blocks takes: its letters at kLeastLetterWidth of their font
// size each (elements without a font as if set in 10 points).
double WidestWord(const TkwFormatterColumns& column) {
  double widest = 0;
  for (const TkwDocItem* item : column.GetDocItems()) {
    const auto* group = dynamic_cast<const TkwFormatterGroup*>(item);
    if (group == nullptr) continue;
    for (const TkwDocItem* member : group->GetDocItems()) {
      const auto* line = dynamic_cast<const TkwFormatterLine*>(member);
      if (line == nullptr) continue;
      for (const TkwDocItem* entry : line->GetDocItems()) {
        const auto* element = dynamic_cast<const TkwTextElement*>(entry);
        if (element == nullptr) continue;
        const double size = element->GetFont() != nullptr && element->GetFont()->Size > 0 ? element->GetFont()->Size : 10;
        int letters = 0;
        for (const char16_t c : element->GetText() + u' ') {
          if (c == u' ' || c == u'\t' || c == 0xA0) {
            widest = std::max(widest, letters * TkwColumnAndTableAnalyzer::kLeastLetterWidth * size);
            letters = 0;
          } else {
            ++letters;
          }
        }
      }
    }
  }
  return widest;
}

bool IsOneLine(const TkwFormatterGroup& group) {
  return group.GetDocItems().GetCount() == 1 && dynamic_cast<const TkwFormatterLine*>(group.GetDocItems()[0]) != nullptr;
}

// The pieces of a line, left to right: its elements cut where one starts further after the one before than half
// the smaller font size (a blank or two of the text, at least 5 points without sizes); none when an item is no
// text element with a box.
std::vector<std::vector<TkwTextElement*>> Pieces(const TkwFormatterLine& line) {
  std::vector<TkwTextElement*> elements;
  for (TkwDocItem* item : line.GetDocItems()) {
    auto* element = dynamic_cast<TkwTextElement*>(item);
    if (element == nullptr || element->GetBoundingRect() == nullptr || !std::isfinite(Box(*element).GetX()) ||
        !std::isfinite(Box(*element).GetRight()))
      return {};
    elements.push_back(element);
  }
  std::stable_sort(elements.begin(), elements.end(),
                   [](const TkwTextElement* a, const TkwTextElement* b) { return Box(*a).GetX() < Box(*b).GetX(); });
  const auto size = [](const TkwTextElement* element) {
    return element->GetFont() != nullptr && element->GetFont()->Size > 0 ? double(element->GetFont()->Size) : 10.0;
  };
  std::vector<std::vector<TkwTextElement*>> pieces;
  double right = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const TkWRectF& box = Box(*elements[k]);
    if (pieces.empty() || box.GetX() - right > 0.5 * std::min(size(elements[k - 1]), size(elements[k])))
      pieces.emplace_back();
    pieces.back().push_back(elements[k]);
    right = std::max(right, box.GetRight());
  }
  return pieces;
}

// Each cell's lines follow each other at no more than 1.5 times the taller one's height.
bool CellsOfLines(const TkwColumnAndTableAnalyzer::TAlignedRows& rows) {
  for (const auto& row : rows.Rows) {
    for (const auto& cell : row) {
      for (std::size_t k = 1; k < cell.size(); ++k) {
        const TkWRectF& above = *cell[k - 1]->GetBoundingRect();
        const TkWRectF& below = *cell[k]->GetBoundingRect();
        if (below.GetY() - above.GetY() > 1.5 * std::max(above.GetHeight(), below.GetHeight())) return false;
      }
    }
  }
  return true;
}

// Lines (blocks of one line each, in page order) by the count of lines on their baseline, most first; stable.
void FullestRowsFirst(std::vector<TkwFormatterGroup*>& lines) {
  std::vector<std::pair<double, std::size_t>> baselines;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto* line = static_cast<const TkwFormatterLine*>(lines[k]->GetDocItems()[0]);
    baselines.emplace_back(line->GetBoundingRect() != nullptr ? Key(line->GetBoundingRect()->GetY())
                                                              : std::numeric_limits<double>::infinity(),
                           k);
  }
  std::stable_sort(baselines.begin(), baselines.end());
  std::vector<std::size_t> counts(lines.size(), 0);
  for (std::size_t from = 0; from < baselines.size();) {
    std::size_t to = from + 1;
    const auto* first = static_cast<const TkwFormatterLine*>(lines[baselines[from].second]->GetDocItems()[0]);
    const double height = first->GetBoundingRect() != nullptr ? first->GetBoundingRect()->GetHeight() : 0;
    while (to < baselines.size() && baselines[to].first - baselines[from].first <= std::max(1.0, 0.3 * height)) ++to;
    for (std::size_t k = from; k < to; ++k) counts[baselines[k].second] = to - from;
    from = to;
  }
  std::vector<std::size_t> order(lines.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
  std::vector<TkwFormatterGroup*> sorted;
  sorted.reserve(lines.size());
  for (const std::size_t k : order) sorted.push_back(lines[k]);
  lines = std::move(sorted);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

// A list of columns a section keeps as a row of a table candidate.
struct TkwColumnAndTableAnalyzer::TRowList : TObject {
  TkwFormatterColumnsList List;
};

TkwColumnAndTableAnalyzer::~TkwColumnAndTableAnalyzer() = default;

void TkwColumnAndTableAnalyzer::ApplyRuledAndShaded(TGroups& groups, TkwPageData* page) {
  if (page == nullptr) return;
  TkwRuledAndShadedInput input({[this] { return Make<TkwFormatterGroup>(); }, [this] { return Make<TkwFormatterLine>(); },
                                [this] { return Make<TkWRectF>(0, 0, 0, 0); }});
  input.Apply(groups, *page);
  FVerticalRules.clear();
  const TkwRuledAndShadedInput::TRules rules = TkwRuledAndShadedInput::Rules(*page);
  if (rules.empty()) return;
  for (const TkwGraphicLine& rule : TkwRuledAndShadedInput::ConsolidateRules(rules))
    if (rule.GetStartX() == rule.GetEndX() && rule.GetStartY() != rule.GetEndY()) FVerticalRules.push_back(rule);
}

void TkwColumnAndTableAnalyzer::Order(TGroups& groups) {
  std::stable_sort(groups.begin(), groups.end(),
                   [](const TkwFormatterGroup* a, const TkwFormatterGroup* b) { return Above(a, b); });
}

std::vector<TkwColumnAndTableAnalyzer::TBand> TkwColumnAndTableAnalyzer::Bands(const TGroups& groups) {
  std::vector<TBand> bands;
  for (TkwFormatterGroup* group : groups) {
    const TkWRectF& box = Box(*group);
    if (bands.empty() || !(bands.back().Y <= box.GetY() && box.GetY() <= bands.back().Bottom)) {
      TBand band;
      band.X = box.GetX();
      band.Y = box.GetY();
      band.Right = box.GetRight();
      band.Bottom = box.GetBottom();
      bands.push_back(std::move(band));
    } else {
      TBand& band = bands.back();
      band.X = std::min(band.X, box.GetX());
      band.Y = std::min(band.Y, box.GetY());
      band.Right = std::max(band.Right, box.GetRight());
      band.Bottom = std::max(band.Bottom, box.GetBottom());
    }
    bands.back().Groups.push_back(group);
  }
  return bands;
}

TkwFormatterColumns* TkwColumnAndTableAnalyzer::NewColumn(TkwFormatterGroup* group) {
  auto* column = Make<TkwFormatterColumns>();
  column->SetMinX(Box(*group).GetX());
  column->SetMaxX(Box(*group).GetRight());
  column->GetDocItems().Add(group);
  return column;
}

void TkwColumnAndTableAnalyzer::SetColumnBox(TkwFormatterColumns& column) {
  TUnion box;
  box.AddItems(column.GetDocItems());
  if (!box.Any) return;
  if (column.GetBoundingRect() == nullptr) column.SetBoundingRect(Make<TkWRectF>(0, 0, 0, 0));
  box.Set(*column.GetBoundingRect());
}

void TkwColumnAndTableAnalyzer::SetSectionBox(TkwUnFormattedSection& section) {
  TUnion box;
  for (const TkwFormatterColumns* column : section.GetColumns())
    if (column->GetBoundingRect() != nullptr) box.Add(Box(*column));
  for (const TkwFormatterColumnsList* row : section.GetRows())
    for (const TkwFormatterColumns* column : *row)
      if (column->GetBoundingRect() != nullptr) box.Add(Box(*column));
  if (!box.Any) return;
  if (section.GetBoundingRect() == nullptr) section.SetBoundingRect(Make<TkWRectF>(0, 0, 0, 0));
  box.Set(*section.GetBoundingRect());
}

void TkwColumnAndTableAnalyzer::PlaceBlocks(const TGroups& groups, TkwFormatterColumnsList& columns,
                                            std::unordered_map<const TkwFormatterGroup*, int>* spans) {
  std::unordered_map<const TkwFormatterColumns*, int> inOrder;
  for (TkwFormatterGroup* group : groups) {
    const TkWRectF& r = Box(*group);
    // The first column the block starts in, or that starts within the block.
    int found = -1;
    for (int k = 0; k < columns.GetCount() && found < 0; ++k) {
      const TkwFormatterColumns& c = *columns.GetItem(k);
      if ((c.GetMinX() <= r.GetX() && r.GetX() <= c.GetMaxX()) ||
          (r.GetX() < c.GetMinX() && c.GetMinX() < r.GetRight()))
        found = k;
    }
    if (found < 0) {
      columns.Add(NewColumn(group));
    } else {
      TkwFormatterColumns& c = *columns.GetItem(found);
      // A line reaching into the columns after it spans them, where spans are kept.
      if (spans != nullptr && IsOneLine(*group) && found + 1 < columns.GetCount() &&
          columns.GetItem(found + 1)->GetMinX() <= r.GetRight()) {
        int last = found + 1;
        while (last + 1 < columns.GetCount() && columns.GetItem(last + 1)->GetMinX() <= r.GetRight()) ++last;
        (*spans)[group] = last - found + 1;
        SortItems(c.GetDocItems(), inOrder[&c]);
        c.GetDocItems().Add(group);
        continue;
      }
      // The columns after it that start within the block become part of it; the merged column reaches as far
      // right as any of them.
      while (found + 1 < columns.GetCount() && columns.GetItem(found + 1)->GetMinX() <= r.GetRight()) {
        const TkwFormatterColumns& next = *columns.GetItem(found + 1);
        for (TkwDocItem* item : next.GetDocItems()) c.GetDocItems().Add(item);
        c.SetMaxX(std::max(c.GetMaxX(), next.GetMaxX()));
        columns.Delete(found + 1);
      }
      SortItems(c.GetDocItems(), inOrder[&c]);
      c.GetDocItems().Add(group);
      if (r.GetX() < c.GetMinX()) c.SetMinX(r.GetX());
      if (r.GetRight() > c.GetMaxX()) c.SetMaxX(r.GetRight());
    }
    std::vector<TkwFormatterColumns*> sorted(columns.begin(), columns.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const TkwFormatterColumns* a, const TkwFormatterColumns* b) {
      return Key(a->GetMinX()) < Key(b->GetMinX());
    });
    columns.Clear();
    for (TkwFormatterColumns* column : sorted) columns.Add(column);
  }
}

TkwColumnAndTableAnalyzer::TGroups TkwColumnAndTableAnalyzer::SplitAtColumns(const TGroups& groups, bool& cut) {
  // Blocks overlapping [left, right] by more than a point.
  const auto overlaps = [](const TkWRectF& box, double left, double right) {
    return std::min(box.GetRight(), right) - std::max(box.GetX(), left) > 1;
  };
  TGroups result;
  cut = false;
  TkwRuledAndShadedInput bounds({[this] { return Make<TkwFormatterGroup>(); }, [this] { return Make<TkwFormatterLine>(); },
                                 [this] { return Make<TkWRectF>(0, 0, 0, 0); }});
  for (TkwFormatterGroup* group : groups) {
    const auto* line = IsOneLine(*group) ? static_cast<const TkwFormatterLine*>(group->GetDocItems()[0]) : nullptr;
    const std::vector<std::vector<TkwTextElement*>> pieces =
        line != nullptr ? Pieces(*line) : std::vector<std::vector<TkwTextElement*>>{};
    // Every piece has a block of the band above or below it that no other piece of the line reaches.
    bool apart = pieces.size() >= 2;
    for (std::size_t p = 0; apart && p < pieces.size(); ++p) {
      const double left = Box(*pieces[p].front()).GetX();
      double right = left;
      for (const TkwTextElement* element : pieces[p]) right = std::max(right, Box(*element).GetRight());
      bool witnessed = false;
      for (const TkwFormatterGroup* other : groups) {
        if (other == group || !overlaps(Box(*other), left, right)) continue;
        bool alone = true;
        for (std::size_t q = 0; alone && q < pieces.size(); ++q) {
          if (q == p) continue;
          double qRight = Box(*pieces[q].front()).GetX();
          for (const TkwTextElement* element : pieces[q]) qRight = std::max(qRight, Box(*element).GetRight());
          alone = !overlaps(Box(*other), Box(*pieces[q].front()).GetX(), qRight);
        }
        witnessed = alone;
        if (witnessed) break;
      }
      apart = witnessed;
    }
    if (!apart) {
      result.push_back(group);
      continue;
    }
    cut = true;
    for (const std::vector<TkwTextElement*>& piece : pieces) {
      auto* part = Make<TkwFormatterLine>();
      for (TkwTextElement* element : piece) part->GetDocItems().Add(element);
      part->SetBreakType(line->GetBreakType());
      bounds.SetLineBounds(*part);
      result.push_back(NewGroup({part}));
    }
  }
  if (cut) Order(result);
  return result;
}

TkwColumnAndTableAnalyzer::TSections TkwColumnAndTableAnalyzer::BuildColumns(const std::vector<TBand>& bands,
                                                                             bool outer) {
  TSections sections;
  for (const TBand& band : bands) {
    auto* section = Make<TkwUnFormattedSection>();
    sections.push_back(section);
    TkwFormatterColumnsList& columns = section->GetColumns();
    PlaceBlocks(band.Groups, columns, nullptr);
    JoinNarrowColumns(columns);
    for (TkwFormatterColumns* column : columns) SetColumnBox(*column);
    std::optional<TAlignedRows> rows = FindAlignedRows(columns, FGutters.get());
    // Where no rows were found, a line that reaches across columns whose other lines make a table's rows may
    // have merged them: it is a cell spanning them instead, and a line of pieces that each stand over or under
    // a column of their own is a cell per piece.
    if (!rows && band.Groups.size() >= 3) {
      // Rows are lines: each line a block of its own.
      TGroups lines;
      for (TkwFormatterGroup* group : band.Groups) {
        if (IsOneLine(*group)) {
          lines.push_back(group);
          continue;
        }
        for (TkwDocItem* item : group->GetDocItems())
          if (auto* line = dynamic_cast<TkwFormatterLine*>(item); line != nullptr && line->GetBoundingRect() != nullptr)
            lines.push_back(NewGroup({line}));
      }
      Order(lines);
      bool cut = false;
      // Lines are weighed against each other: past a table's size the band is left as it is.
      TGroups pieces = lines.size() <= kMostLinesToSplit ? SplitAtColumns(lines, cut) : lines;
      // The lines placed down the page; where that gives no rows, and up to a table's size, the lines of the
      // fullest rows first, so that the columns stand before a line spanning some of them comes above them, and
      // then only rows whose cells hold lines of text, not lines of several rows.
      for (const bool fullestFirst : {false, true}) {
        if (fullestFirst && lines.size() > kMostLinesToSplit) break;
        if (fullestFirst) FullestRowsFirst(pieces);
        TkwFormatterColumnsList trial;
        std::unordered_map<const TkwFormatterGroup*, int> spans;
        PlaceBlocks(pieces, trial, &spans);
        if (!cut && spans.empty()) continue;
        if (fullestFirst) {
          for (TkwFormatterColumns* column : trial) {
            int inOrder = 0;
            SortItems(column->GetDocItems(), inOrder);
          }
        }
        JoinNarrowColumns(trial);
        for (TkwFormatterColumns* column : trial) SetColumnBox(*column);
        // Rows of a table, more than one.
        if (std::optional<TAlignedRows> found = FindAlignedRows(trial, FGutters.get());
            found && found->Table && found->Rows.size() >= 2 && (!fullestFirst || CellsOfLines(*found))) {
          columns.Clear();
          for (TkwFormatterColumns* column : trial) columns.Add(column);
          rows = std::move(found);
          break;
        }
      }
    }
    for (TkwUnFormattedSection* built : sections) SetSectionBox(*built);
    if (rows) {
      SplitAlignedRows(*rows, sections);
      continue;
    }

    // A table candidate: several columns of as many blocks each; on the page, short first blocks only.
    const int n = columns.GetItem(0)->GetDocItems().GetCount();
    bool candidate = columns.GetCount() > 1;
    for (const TkwFormatterColumns* column : columns) {
      candidate = candidate && column->GetDocItems().GetCount() == n;
      if (candidate && outer)
        candidate = static_cast<const TkwFormatterGroup*>(column->GetDocItems().GetItem(0))->GetDocItems().GetCount() <=
                    kMaxCellLines;
    }
    if (candidate) {
      section->SetMayBeTable(true);
      auto* row = Make<TRowList>();
      for (TkwFormatterColumns* column : columns) row->List.Add(column);
      section->GetRows().Add(&row->List);
    }
  }
  JoinSections(sections);
  MakeTables(sections);
  return sections;
}

// Consecutive sections of as many columns, whose gaps agree and that are both candidates or both not, become
// one: a candidate gains the other's rows, else each column takes the blocks of the other's column.
void TkwColumnAndTableAnalyzer::JoinSections(TSections& sections) {
  std::size_t i = 0;
  while (i + 1 < sections.size()) {
    TkwUnFormattedSection& s = *sections[i];
    const TkwUnFormattedSection& next = *sections[i + 1];
    const int n = s.GetNumberOfColumns();
    bool join = n == next.GetNumberOfColumns() && s.GetMayBeTable() == next.GetMayBeTable();
    const auto boxOf = [](const TkwUnFormattedSection& section, int j) {
      return section.GetColumns()[j]->GetBoundingRect();
    };
    for (int j = 0; join && j < n; ++j) join = boxOf(s, j) != nullptr && boxOf(next, j) != nullptr;
    // Each column of one lies within the gaps around the same column of the other.
    for (int j = 0; join && j < n; ++j) {
      const TkWRectF& nj = *boxOf(next, j);
      if (j + 1 < n) join = join && boxOf(s, j + 1)->GetLeft() > nj.GetRight();
      if (j > 0) join = join && boxOf(s, j - 1)->GetRight() < nj.GetLeft();
    }
    if (!join) {
      ++i;
      continue;
    }
    if (s.GetMayBeTable()) {
      for (TkwFormatterColumnsList* row : next.GetRows()) s.GetRows().Add(row);
    } else {
      for (int j = 0; j < n; ++j)
        for (TkwDocItem* item : next.GetColumns()[j]->GetDocItems()) s.GetColumns()[j]->GetDocItems().Add(item);
    }
    for (TkwFormatterColumns* column : s.GetColumns()) SetColumnBox(*column);
    SetSectionBox(s);
    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

void TkwColumnAndTableAnalyzer::JoinNarrowColumns(TkwFormatterColumnsList& columns) {
  for (int k = 0; k < columns.GetCount() && columns.GetCount() > 1;) {
    TkwFormatterColumns& narrow = *columns.GetItem(k);
    if (!(narrow.GetMaxX() - narrow.GetMinX() < WidestWord(narrow))) {
      ++k;
      continue;
    }
    // Into the neighbour it lies closer to.
    const double before = k > 0 ? narrow.GetMinX() - columns.GetItem(k - 1)->GetMaxX() : kNoNeighbour;
    const double after = k + 1 < columns.GetCount() ? columns.GetItem(k + 1)->GetMinX() - narrow.GetMaxX() : kNoNeighbour;
    TkwFormatterColumns& into = *columns.GetItem(before <= after ? k - 1 : k + 1);
    for (TkwDocItem* item : narrow.GetDocItems()) into.GetDocItems().Add(item);
    int inOrder = 0;
    SortItems(into.GetDocItems(), inOrder);
    into.SetMinX(std::min(into.GetMinX(), narrow.GetMinX()));
    into.SetMaxX(std::max(into.GetMaxX(), narrow.GetMaxX()));
    columns.Delete(k);
    k = 0;
  }
}

TkwFormatterTableCell* TkwColumnAndTableAnalyzer::NewCell(const TkwFormatterColumns& column) {
  TkwFormatterTableCell* cell = nullptr;
  if (const auto at = FColumnSpans.find(&column); at != FColumnSpans.end()) {
    auto* spanning = Make<TkwSpanningCell>();
    spanning->SetSpan(at->second);
    cell = spanning;
  } else {
    cell = Make<TkwFormatterTableCell>();
  }
  for (TkwDocItem* item : column.GetDocItems()) {
    cell->GetDocItems().Add(item);
    if (auto* group = dynamic_cast<TkwFormatterGroup*>(item)) group->SetGroupInTable(true);
  }
  return cell;
}

// Each candidate becomes a table of its rows, in a single column as wide as the section.
void TkwColumnAndTableAnalyzer::MakeTables(const TSections& sections) {
  for (TkwUnFormattedSection* section : sections) {
    if (!section->GetMayBeTable()) continue;
    auto* table = Make<TkwFormatterTable>();
    for (const TkwFormatterColumnsList* columns : section->GetRows()) {
      auto* row = Make<TkwFormatterTableRow>();
      for (const TkwFormatterColumns* column : *columns) row->GetCells().Add(NewCell(*column));
      table->GetRows().Add(row);
    }
    section->GetColumns().Clear();
    auto* column = Make<TkwFormatterColumns>();
    column->GetDocItems().Add(table);
    SetColumnBox(*column);
    if (const TkWRectF* box = column->GetBoundingRect()) {
      column->SetMinX(box->GetLeft());
      column->SetMaxX(box->GetRight());
    }
    section->GetColumns().Add(column);
  }
}

std::optional<TkwColumnAndTableAnalyzer::TAlignedRows> TkwColumnAndTableAnalyzer::FindAlignedRows(
    const TkwFormatterColumnsList& columns, const TkwGutterIndex* pageGutters) {
  const int n = columns.GetCount();
  if (n < 2) return std::nullopt;
  std::vector<TPlacedLine> lines;
  for (int j = 0; j < n; ++j) {
    for (TkwDocItem* item : columns[j]->GetDocItems()) {
      const auto* group = dynamic_cast<const TkwFormatterGroup*>(item);
      if (group == nullptr) return std::nullopt;
      for (TkwDocItem* member : group->GetDocItems()) {
        auto* line = dynamic_cast<TkwFormatterLine*>(member);
        const TkWRectF* box = line != nullptr ? line->GetBoundingRect() : nullptr;
        if (box == nullptr || !std::isfinite(box->GetY()) || !std::isfinite(box->GetHeight()) || box->GetHeight() <= 0)
          return std::nullopt;
        lines.push_back({line, j, box->GetY(), box->GetHeight()});
      }
    }
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TPlacedLine& a, const TPlacedLine& b) { return a.Baseline < b.Baseline; });
  std::vector<TBaseline> baselines;
  for (const TPlacedLine& line : lines) {
    if (baselines.empty() ||
        line.Baseline - baselines.back().Baseline > std::max(1.0, 0.3 * baselines.back().Height)) {
      baselines.emplace_back();
      baselines.back().ByColumn.assign(static_cast<std::size_t>(n), nullptr);
      baselines.back().Baseline = line.Baseline;
    }
    TBaseline& at = baselines.back();
    TkwFormatterLine*& slot = at.ByColumn[static_cast<std::size_t>(line.Column)];
    if (slot != nullptr) return std::nullopt;
    slot = line.Line;
    at.Height = std::max(at.Height, line.Height);
    ++at.Count;
  }
  std::size_t first = baselines.size();
  std::size_t last = 0;
  int shared = 0;
  for (std::size_t k = 0; k < baselines.size(); ++k) {
    if (baselines[k].Count < 2) continue;
    first = std::min(first, k);
    last = k;
    ++shared;
  }
  if (shared < 2) return std::nullopt;

  TAlignedRows rows;
  // Lines above and below the rows: one column's only.
  const auto single = [&](std::size_t from, std::size_t to, TAlignedRows::TCell& out) {
    int column = -1;
    for (std::size_t k = from; k < to; ++k) {
      for (int j = 0; j < n; ++j) {
        TkwFormatterLine* line = baselines[k].ByColumn[static_cast<std::size_t>(j)];
        if (line == nullptr) continue;
        if (column >= 0 && column != j) return false;
        column = j;
        out.push_back(line);
      }
    }
    return true;
  };
  if (!single(0, first, rows.Head) || !single(last + 1, baselines.size(), rows.Tail)) return std::nullopt;

  std::vector<double> heights;
  double letters = 0;
  for (std::size_t k = first; k <= last; ++k) {
    for (const TkwFormatterLine* line : baselines[k].ByColumn) {
      if (line == nullptr) continue;
      heights.push_back(line->GetBoundingRect()->GetHeight());
      letters += Letters(*line);
    }
  }
  if (letters / static_cast<double>(heights.size()) > kMaxRowChars) return std::nullopt;
  const double height = Median(heights);
  std::vector<double> pitches;
  std::size_t previous = first;
  for (std::size_t k = first + 1; k <= last; ++k) {
    if (baselines[k].Count < 2) continue;
    pitches.push_back(baselines[k].Baseline - baselines[previous].Baseline);
    previous = k;
  }
  rows.Table = Median(pitches) >= kMinRowPitch * height;
  // A list's entries on one baseline are set in one size and stand in no text column: a heading beside a line
  // of text, or lines of two columns of text, share their baselines by chance.
  if (!rows.Table) {
    std::vector<TkwFormatterLine*> all;
    for (const TPlacedLine& line : lines) all.push_back(line.Line);
    const TkwGutterIndex bandGutters(all);
    const TkwGutterIndex& gutters = pageGutters != nullptr ? *pageGutters : bandGutters;
    for (std::size_t k = first; k <= last; ++k) {
      const TkwFormatterLine* before = nullptr;
      for (const TkwFormatterLine* line : baselines[k].ByColumn) {
        if (line == nullptr) continue;
        if (before != nullptr && gutters.IsGutter(*before, *line)) return std::nullopt;
        before = line;
      }
    }
    for (std::size_t k = first; k <= last; ++k) {
      int smallest = std::numeric_limits<int>::max();
      int largest = 0;
      for (const TkwFormatterLine* line : baselines[k].ByColumn) {
        if (line == nullptr) continue;
        const int size = LargestSize(*line);
        if (size <= 0) continue;
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
      }
      if (largest > 0 && largest > kMaxListSizeRatio * smallest) return std::nullopt;
    }
  }

  // A table's row goes on while its lines follow at a text line's distance (cells of several lines); a list's
  // row while the lines are one column's.
  for (std::size_t k = first; k <= last; ++k) {
    const TBaseline& at = baselines[k];
    const bool starts = k == first || (rows.Table ? at.Baseline - baselines[k - 1].Baseline > 1.5 * height
                                                  : at.Count >= 2);
    if (starts) rows.Rows.emplace_back(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
      if (TkwFormatterLine* line = at.ByColumn[static_cast<std::size_t>(j)])
        rows.Rows.back()[static_cast<std::size_t>(j)].push_back(line);
  }
  return rows;
}

TkwFormatterGroup* TkwColumnAndTableAnalyzer::NewGroup(const std::vector<TkwFormatterLine*>& lines) {
  auto* group = Make<TkwFormatterGroup>();
  for (TkwFormatterLine* line : lines) group->GetDocItems().Add(line);
  TkwRuledAndShadedInput bounds({[this] { return Make<TkwFormatterGroup>(); }, [this] { return Make<TkwFormatterLine>(); },
                                 [this] { return Make<TkWRectF>(0, 0, 0, 0); }});
  bounds.SetGroupBounds(*group);
  return group;
}

void TkwColumnAndTableAnalyzer::SplitAlignedRows(const TAlignedRows& rows, TSections& sections) {
  const TkwUnFormattedSection& band = *sections.back();
  sections.pop_back();
  const int n = band.GetNumberOfColumns();
  TkwRuledAndShadedInput bounds({[this] { return Make<TkwFormatterGroup>(); }, [this] { return Make<TkwFormatterLine>(); },
                                 [this] { return Make<TkWRectF>(0, 0, 0, 0); }});
  // One column of blocks.
  const auto addColumn = [&](const std::vector<TkwFormatterGroup*>& groups) {
    auto* section = Make<TkwUnFormattedSection>();
    TkwFormatterColumns* column = NewColumn(groups.front());
    for (std::size_t k = 1; k < groups.size(); ++k) {
      column->GetDocItems().Add(groups[k]);
      column->SetMinX(std::min(column->GetMinX(), Box(*groups[k]).GetX()));
      column->SetMaxX(std::max(column->GetMaxX(), Box(*groups[k]).GetRight()));
    }
    SetColumnBox(*column);
    section->GetColumns().Add(column);
    SetSectionBox(*section);
    sections.push_back(section);
  };
  if (!rows.Head.empty()) addColumn({NewGroup(rows.Head)});
  if (rows.Table) {
    auto* section = Make<TkwUnFormattedSection>();
    for (int j = 0; j < n; ++j) {
      auto* whole = Make<TkwFormatterColumns>();
      whole->SetMinX(band.GetColumns()[j]->GetMinX());
      whole->SetMaxX(band.GetColumns()[j]->GetMaxX());
      section->GetColumns().Add(whole);
    }
    // Each column's two leftmost left edges and two rightmost right edges among the rows' lines, so that a
    // column's edges without any one line of it are at hand.
    struct TEdges {
      double Left[2] = {kNoNeighbour, kNoNeighbour};
      double Right[2] = {-kNoNeighbour, -kNoNeighbour};
      const TkwFormatterLine* LeftLine = nullptr;
      const TkwFormatterLine* RightLine = nullptr;
    };
    std::vector<TEdges> edges(static_cast<std::size_t>(n));
    for (const std::vector<TAlignedRows::TCell>& cells : rows.Rows) {
      for (int j = 0; j < n; ++j) {
        TEdges& at = edges[static_cast<std::size_t>(j)];
        for (const TkwFormatterLine* line : cells[static_cast<std::size_t>(j)]) {
          const TkWRectF& box = *line->GetBoundingRect();
          if (!std::isfinite(box.GetX()) || !std::isfinite(box.GetRight())) continue;
          if (box.GetX() < at.Left[0]) {
            at.Left[1] = at.Left[0];
            at.Left[0] = box.GetX();
            at.LeftLine = line;
          } else {
            at.Left[1] = std::min(at.Left[1], box.GetX());
          }
          if (box.GetRight() > at.Right[0]) {
            at.Right[1] = at.Right[0];
            at.Right[0] = box.GetRight();
            at.RightLine = line;
          } else {
            at.Right[1] = std::max(at.Right[1], box.GetRight());
          }
        }
      }
    }
    // The columns' edges without the line's own; a column of no other line has the edges of the band's column.
    const auto edgesWithout = [&](const TkwFormatterLine* line) {
      std::vector<std::pair<double, double>> result;
      for (int j = 0; j < n; ++j) {
        const TEdges& at = edges[static_cast<std::size_t>(j)];
        const double left = at.Left[at.LeftLine == line ? 1 : 0];
        const double right = at.Right[at.RightLine == line ? 1 : 0];
        if (std::isfinite(left) && std::isfinite(right))
          result.emplace_back(left, right);
        else
          result.emplace_back(band.GetColumns()[j]->GetMinX(), band.GetColumns()[j]->GetMaxX());
      }
      return result;
    };
    for (const std::vector<TAlignedRows::TCell>& given : rows.Rows) {
      // A line alone in its cell that spans empty cells around it moves to the first of them.
      std::vector<TAlignedRows::TCell> cells = given;
      std::vector<int> spans(static_cast<std::size_t>(n), 1);
      std::vector<bool> taken(static_cast<std::size_t>(n));
      for (int j = 0; j < n; ++j) taken[static_cast<std::size_t>(j)] = !cells[static_cast<std::size_t>(j)].empty();
      for (int j = 0; j < n; ++j) {
        if (given[static_cast<std::size_t>(j)].size() != 1) continue;
        const TkwFormatterLine* line = given[static_cast<std::size_t>(j)].front();
        const auto [first, last] = SpannedColumns(*line, j, taken, edgesWithout(line));
        if (first == last) continue;
        std::swap(cells[static_cast<std::size_t>(first)], cells[static_cast<std::size_t>(j)]);
        spans[static_cast<std::size_t>(first)] = last - first + 1;
        for (int k = first; k <= last; ++k) taken[static_cast<std::size_t>(k)] = true;
      }
      auto* row = Make<TRowList>();
      for (int j = 0; j < n; ++j) {
        auto* column = Make<TkwFormatterColumns>();
        column->SetMinX(band.GetColumns()[j]->GetMinX());
        column->SetMaxX(band.GetColumns()[j]->GetMaxX());
        const TAlignedRows::TCell& cell = cells[static_cast<std::size_t>(j)];
        if (spans[static_cast<std::size_t>(j)] > 1) FColumnSpans[column] = spans[static_cast<std::size_t>(j)];
        if (!cell.empty()) {
          TkwFormatterGroup* group = NewGroup(cell);
          column->GetDocItems().Add(group);
          section->GetColumns()[j]->GetDocItems().Add(group);
        }
        SetColumnBox(*column);
        row->List.Add(column);
      }
      section->GetRows().Add(&row->List);
    }
    for (TkwFormatterColumns* column : section->GetColumns()) SetColumnBox(*column);
    section->SetMayBeTable(true);
    SetSectionBox(*section);
    sections.push_back(section);
  } else {
    // A block per row; the lines on one baseline joined left to right, so that their gaps become tabs.
    std::vector<TkwFormatterGroup*> groups;
    for (const std::vector<TAlignedRows::TCell>& cells : rows.Rows) {
      std::vector<TkwFormatterLine*> lines;
      std::vector<std::size_t> next(cells.size(), 0);
      for (;;) {
        // The lowest baseline not yet taken, and every cell's line on it.
        double baseline = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < cells.size(); ++j)
          if (next[j] < cells[j].size()) baseline = std::min(baseline, cells[j][next[j]]->GetBoundingRect()->GetY());
        if (!std::isfinite(baseline)) break;
        std::vector<TkwFormatterLine*> parts;
        for (std::size_t j = 0; j < cells.size(); ++j) {
          if (next[j] >= cells[j].size()) continue;
          TkwFormatterLine* line = cells[j][next[j]];
          if (line->GetBoundingRect()->GetY() - baseline > std::max(1.0, 0.3 * line->GetBoundingRect()->GetHeight()))
            continue;
          parts.push_back(line);
          ++next[j];
        }
        if (parts.size() == 1) {
          lines.push_back(parts.front());
          continue;
        }
        auto* joined = Make<TkwFormatterLine>();
        for (const TkwFormatterLine* part : parts)
          for (TkwDocItem* element : part->GetDocItems()) joined->GetDocItems().Add(element);
        joined->SetBreakType(parts.back()->GetBreakType());
        bounds.SetLineBounds(*joined);
        lines.push_back(joined);
      }
      groups.push_back(NewGroup(lines));
    }
    addColumn(groups);
  }
  if (!rows.Tail.empty()) addColumn({NewGroup(rows.Tail)});
}

std::pair<int, int> TkwColumnAndTableAnalyzer::SpannedColumns(
    const TkwFormatterLine& line, int own, const std::vector<bool>& taken,
    const std::vector<std::pair<double, double>>& columns) const {
  const int n = static_cast<int>(columns.size());
  const TkWRectF& box = *line.GetBoundingRect();
  if (!std::isfinite(box.GetX()) || !std::isfinite(box.GetRight())) return {own, own};
  // The run of columns free to span.
  int low = own;
  while (low > 0 && !taken[static_cast<std::size_t>(low - 1)]) --low;
  int high = own;
  while (high + 1 < n && !taken[static_cast<std::size_t>(high + 1)]) ++high;
  const auto minX = [&](int k) { return columns[static_cast<std::size_t>(k)].first; };
  const auto maxX = [&](int k) { return columns[static_cast<std::size_t>(k)].second; };

  // The nearest rules left and right of the line that run past its middle and its baseline.
  constexpr double kNear = TkwRuledAndShadedInput::kNear;
  const double middle = box.GetY() - box.GetHeight() / 2;
  double left = -std::numeric_limits<double>::infinity();
  double right = std::numeric_limits<double>::infinity();
  for (const TkwGraphicLine& rule : FVerticalRules) {
    if (!(std::min(rule.GetStartY(), rule.GetEndY()) <= middle &&
          box.GetY() <= std::max(rule.GetStartY(), rule.GetEndY())))
      continue;
    const double x = rule.GetStartX();
    if (x <= box.GetX() + kNear) left = std::max(left, x);
    if (x >= box.GetRight() - kNear) right = std::min(right, x);
  }
  if (std::isfinite(left) && std::isfinite(right)) {
    int first = own;
    while (first > low && minX(first - 1) >= left - kNear) --first;
    int last = own;
    while (last < high && minX(last + 1) < right - kNear) ++last;
    return {first, last};
  }

  // The columns whose lines the line reaches into, its own among them.
  int from = own;
  while (from > low && maxX(from - 1) > box.GetX() + kNear) --from;
  int to = own;
  while (to < high && minX(to + 1) < box.GetRight() - kNear) ++to;
  if (from == to) return {own, own};
  // A column's edges lie in the gaps beside its lines: the first column's left edge at most the usual gap
  // before it, the last one's right edge as far after it.
  std::vector<double> gaps;
  for (int k = 0; k + 1 < n; ++k) gaps.push_back(std::max(0.0, minX(k + 1) - maxX(k)));
  const double gap = Median(gaps);
  const double centre = (box.GetX() + box.GetRight()) / 2;
  const double slack = std::max(1.0, 0.2 * box.GetHeight());
  std::pair<int, int> best{from, to};
  for (int first = low; first <= from; ++first) {
    for (int last = to; last <= high; ++last) {
      const double leftLow = first > 0 ? maxX(first - 1) : minX(first) - gap;
      const double rightHigh = last + 1 < n ? minX(last + 1) : maxX(last) + gap;
      const bool centred =
          (leftLow + maxX(last)) / 2 - slack <= centre && centre <= (minX(first) + rightHigh) / 2 + slack;
      if (centred && last - first > best.second - best.first) best = {first, last};
    }
  }
  return best;
}

void TkwColumnAndTableAnalyzer::AnalyzeColumns(const TSections& sections) {
  for (TkwUnFormattedSection* section : sections) {
    if (section->GetMayBeTable()) continue;
    for (TkwFormatterColumns* column : section->GetColumns()) {
      TGroups groups;
      for (TkwDocItem* item : column->GetDocItems())
        if (auto* group = dynamic_cast<TkwFormatterGroup*>(item)) groups.push_back(group);
      const TSections subSections = BuildColumns(Bands(groups), false);
      column->GetDocItems().Clear();
      for (const TkwUnFormattedSection* sub : subSections) {
        const TkwFormatterColumnsList& subColumns = sub->GetColumns();
        if (sub->GetMayBeTable() || subColumns.GetCount() == 1) {
          for (TkwDocItem* item : subColumns[0]->GetDocItems()) column->GetDocItems().Add(item);
          continue;
        }
        // Side-by-side blocks that are no table candidate: one row of cells.
        auto* table = Make<TkwFormatterTable>();
        auto* row = Make<TkwFormatterTableRow>();
        for (const TkwFormatterColumns* subColumn : subColumns) row->GetCells().Add(NewCell(*subColumn));
        table->GetRows().Add(row);
        column->GetDocItems().Add(table);
      }
    }
  }
}

void TkwColumnAndTableAnalyzer::JoinOneColumnSections(TSections& sections) {
  std::size_t j = 0;
  while (j + 1 < sections.size()) {
    TkwUnFormattedSection& first = *sections[j];
    const TkwUnFormattedSection& second = *sections[j + 1];
    if (first.GetNumberOfColumns() != 1 || second.GetNumberOfColumns() != 1) {
      ++j;
      continue;
    }
    TkwFormatterColumns& column = *first.GetColumns()[0];
    for (TkwDocItem* item : second.GetColumns()[0]->GetDocItems()) column.GetDocItems().Add(item);
    SetColumnBox(column);
    SetSectionBox(first);
    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(j) + 1);
  }
}

void TkwColumnAndTableAnalyzer::Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight,
                                        TObject* additionalInfo) {
  TkwPageData* page = nullptr;
  if (additionalInfo != nullptr) {
    auto* pages = dynamic_cast<TkwDataCollection*>(additionalInfo);
    if (pages == nullptr) throw EInvalidCast();
    if (!pages->GetCollection().IsEmpty()) page = dynamic_cast<TkwPageData*>(pages->GetCollection().GetItem(0));
  }
  FPageMargin = pageMargin;
  FPageWidth = pageWidth;
  FPageHeight = pageHight;
  TkwDataCollection* input = GetUnformattedData();
  if (input == nullptr) return;
  TGroups groups;
  for (TkwDocItem* item : input->GetCollection()) {
    auto* group = dynamic_cast<TkwFormatterGroup*>(item);
    if (group == nullptr) throw EInvalidCast();
    if (group->GetBoundingRect() != nullptr && !group->GetDocItems().IsEmpty()) groups.push_back(group);
  }
  ApplyRuledAndShaded(groups, page);
  std::vector<TkwFormatterLine*> lines;
  for (const TkwFormatterGroup* group : groups)
    for (TkwDocItem* item : group->GetDocItems())
      if (auto* line = dynamic_cast<TkwFormatterLine*>(item); line != nullptr && line->GetBoundingRect() != nullptr)
        lines.push_back(line);
  FGutters = std::make_unique<TkwGutterIndex>(lines);
  Order(groups);
  TSections sections = BuildColumns(Bands(groups), true);
  AnalyzeColumns(sections);
  JoinOneColumnSections(sections);
  if (TkwDataCollection* output = GetFormattedData())
    for (TkwUnFormattedSection* section : sections) output->GetCollection().Add(section);
}

}  // namespace kw
