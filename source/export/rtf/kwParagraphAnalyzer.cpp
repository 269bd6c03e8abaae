// The walk of the paragraph analyser over the sections of one page: column geometry, spacing paragraphs
// between items, and table layout.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Exceptions.h"
#include "kwParagraphBuilder.h"

namespace kw {

namespace {

constexpr double kNoLeft = 99999999;
constexpr double kNoRight = -99999999;

double Round(double value) noexcept { return std::nearbyint(value); }

// Round within the range of int; NaN gives 0.
int RoundInt(double value) noexcept {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = std::numeric_limits<int>::max();
  return static_cast<int>(Round(std::clamp(value, -kLimit, kLimit)));
}

// A running union of the boxes of blocks, those in the cells of tables included.
struct TSpan {
  double Left = kNoLeft;
  double Top = kNoLeft;
  double Right = kNoRight;
  double Bottom = kNoRight;

  bool Any() const noexcept { return Left != kNoLeft; }

  void Add(const TkWRectF& box) noexcept {
    Left = std::min(Left, box.GetLeft());
    Top = std::min(Top, box.GetTop());
    Right = std::max(Right, box.GetRight());
    Bottom = std::max(Bottom, box.GetBottom());
  }
  void AddItem(const TkwDocItem* item) {
    if (const auto* group = dynamic_cast<const TkwFormatterGroup*>(item)) {
      if (group->GetBoundingRect() != nullptr) Add(*group->GetBoundingRect());
    } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
      for (const TkwFormatterTableRow* row : table->GetRows())
        for (const TkwFormatterTableCell* cell : row->GetCells()) AddItems(cell->GetDocItems());
    }
  }
  void AddItems(const TkwDocItemList& items) {
    for (const TkwDocItem* item : items) AddItem(item);
  }
};

// The vertical extents (top, baseline) of the lines of a block, or of the blocks in the cells of a table.
// The height (points) a word processor gives the block's lines, each kLineHeight times its largest font size
// (lines without a sized element as if set in 10 points); 0 for other items.
double WrittenHeight(const TkwDocItem* item) {
  const auto* group = dynamic_cast<const TkwFormatterGroup*>(item);
  if (group == nullptr) return 0;
  double height = 0;
  for (const TkwDocItem* member : group->GetDocItems()) {
    const auto* line = dynamic_cast<const TkwFormatterLine*>(member);
    if (line == nullptr) continue;
    int size = 0;
    for (const TkwDocItem* entry : line->GetDocItems())
      if (const auto* element = dynamic_cast<const TkwTextElement*>(entry); element != nullptr && element->GetFont())
        size = std::max(size, element->GetFont()->Size);
    height += TkwParagraphAnalyzer::kLineHeight * (size > 0 ? size : 10);
  }
  return height;
}

void AddLineExtents(const TkwDocItem* item, std::vector<std::pair<double, double>>& extents) {
  if (const auto* group = dynamic_cast<const TkwFormatterGroup*>(item)) {
    for (const TkwDocItem* entry : group->GetDocItems())
      if (const auto* line = dynamic_cast<const TkwFormatterLine*>(entry))
        if (const TkWRectF* box = line->GetBoundingRect())
          extents.emplace_back(box->GetY() - box->GetHeight(), box->GetY());
  } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
    for (const TkwFormatterTableRow* row : table->GetRows())
      for (const TkwFormatterTableCell* cell : row->GetCells())
        for (const TkwDocItem* block : cell->GetDocItems()) AddLineExtents(block, extents);
  }
}

// The lowest baseline and the largest font size among the text elements of a paragraph.
bool ParagraphFoot(const TkwFormatterParagraph& paragraph, double& baseline, double& size) {
  baseline = kNoRight;
  size = 0;
  for (const TkwDocItem* item : paragraph.GetDocItems()) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    if (element == nullptr || element->GetBoundingRect() == nullptr) continue;
    baseline = std::max(baseline, element->GetBoundingRect()->GetY());
    if (element->GetFont() != nullptr) size = std::max(size, static_cast<double>(element->GetFont()->Size));
  }
  return baseline != kNoRight;
}

TSpan SpanOf(const TkwDocItem* item) {
  TSpan span;
  span.AddItem(item);
  return span;
}

void ZeroMargins(TkwPageMargins& margins) noexcept {
  margins.SetLeft(0);
  margins.SetTop(0);
  margins.SetRight(0);
  margins.SetBottom(0);
  margins.SetHeader(0);
  margins.SetFooter(0);
  margins.SetGutter(0);
}

}  // namespace

void TkwParagraphAnalyzer::LayoutTable(TkwFormatterTable& table, double x0) {
  ZeroMargins(*table.GetMargin());
  std::vector<double> rights;
  std::vector<double> lefts;
  for (const TkwFormatterTableRow* row : table.GetRows()) {
    const int count = row->GetCells().GetCount();
    if (static_cast<std::size_t>(count) > rights.size()) {
      rights.resize(count, kNoRight);
      lefts.resize(count, kNoLeft);
    }
    for (int i = 0; i < count; ++i) {
      // A cell spanning the next ones tells nothing of its own column's edges.
      if (const auto* spanning = dynamic_cast<const TkwSpanningCell*>(row->GetCells()[i]);
          spanning != nullptr && spanning->GetSpan() > 1)
        continue;
      TSpan span;
      span.AddItems(row->GetCells()[i]->GetDocItems());
      rights[i] = std::max(rights[i], span.Right);
      lefts[i] = std::min(lefts[i], span.Left);
    }
  }
  // An index no block reaches would put its edges 10^8 points away.
  for (std::size_t i = 0; i < lefts.size(); ++i) {
    if (lefts[i] != kNoLeft) continue;
    lefts[i] = i > 0 ? rights[i - 1] : x0;
    rights[i] = lefts[i];
  }
  table.GetGridColumnWidths().clear();
  if (lefts.empty()) {
    table.SetIndent(0);
    return;
  }
  table.SetIndent(lefts[0] - x0);
  table.GetMargin()->SetLeft(RoundInt(lefts[0]));
  for (TkwFormatterTableRow* row : table.GetRows()) {
    const int count = row->GetCells().GetCount();
    double e = lefts[0];
    for (int i = 0; i + 1 < count; ++i) {
      const double b = rights[i] + (lefts[i + 1] - rights[i]) / 2;
      row->GetCells()[i]->SetWidth(b - e);
      e = b;
      if (i + 2 == count) row->GetCells()[count - 1]->SetWidth(rights.back() - e);
    }
  }
  if (!table.GetRows().IsEmpty())
    for (const TkwFormatterTableCell* cell : table.GetRows()[0]->GetCells())
      table.GetGridColumnWidths().push_back(RoundInt(cell->GetWidth()));
  // A spanning cell takes the widths of the empty cells it reaches over, which leave the row.
  for (TkwFormatterTableRow* row : table.GetRows()) {
    for (int i = 0; i < row->GetCells().GetCount(); ++i) {
      const auto* spanning = dynamic_cast<const TkwSpanningCell*>(row->GetCells()[i]);
      if (spanning == nullptr) continue;
      TkwFormatterTableCell* cell = row->GetCells()[i];
      for (int k = 1; k < spanning->GetSpan() && i + 1 < row->GetCells().GetCount(); ++k) {
        TkwFormatterTableCell* next = row->GetCells()[i + 1];
        if (!next->GetDocItems().IsEmpty()) break;
        cell->SetWidth(cell->GetWidth() + next->GetWidth());
        row->GetCells().Delete(i + 1);
      }
    }
  }
}

TkwFormatterParagraph* TkwParagraphAnalyzer::SpacingParagraph(double spaceBefore, double spaceAfter,
                                                              double lineSpacing) {
  auto* paragraph = Make<TkwFormatterParagraph>();
  paragraph->SetSpaceBefore(spaceBefore);
  paragraph->SetSpaceAfter(spaceAfter);
  paragraph->SetLineSpacing(lineSpacing);
  return paragraph;
}

bool TkwParagraphAnalyzer::FitColumns(std::vector<double>& widths, std::vector<double>& spaces,
                                      const std::vector<double>& minimums, double textWidth, double& scale) {
  scale = 1;
  double total = 0;
  double columns = 0;
  for (std::size_t j = 0; j < widths.size(); ++j) {
    total += widths[j] + spaces[j];
    columns += widths[j];
  }
  if (!(textWidth > 0) || !(total > 0)) return true;
  const double fit = total > textWidth ? textWidth / total : 1;
  // The least each gap keeps: as it comes out of the scaling, or kMinColumnGap where that is more.
  std::vector<double> floors(spaces.size());
  double least = 0;
  for (std::size_t j = 0; j < widths.size(); ++j) {
    floors[j] = std::min(spaces[j] * fit, kMinColumnGap);
    least += floors[j] + (j < minimums.size() ? std::max(minimums[j], 0.0) : 0.0);
  }
  if (least > textWidth) return false;
  if (total > textWidth) {
    scale = fit;
    for (std::size_t j = 0; j < widths.size(); ++j) {
      widths[j] *= scale;
      spaces[j] *= scale;
    }
  } else if (columns > 0) {
    // The text's width left over goes to the columns, as room for a wider face.
    const double extra = textWidth - total;
    for (double& width : widths) width += extra * width / columns;
  }
  double missing = 0;
  for (std::size_t j = 0; j < widths.size() && j < minimums.size(); ++j) {
    if (!(minimums[j] > widths[j])) continue;
    missing += minimums[j] - widths[j];
    widths[j] = minimums[j];
  }
  for (std::size_t j = 0; j < spaces.size() && missing > 0; ++j) {
    const double taken = std::clamp(spaces[j] - floors[j], 0.0, missing);
    spaces[j] -= taken;
    missing -= taken;
  }
  // The widest columns first: the room they give up hurts their lines least.
  std::vector<std::size_t> order(widths.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return widths[a] > widths[b]; });
  for (const std::size_t j : order) {
    if (!(missing > 0)) break;
    const double minimum = j < minimums.size() ? std::max(minimums[j], 0.0) : 0.0;
    const double taken = std::clamp(widths[j] - minimum, 0.0, missing);
    widths[j] -= taken;
    missing -= taken;
  }
  return true;
}

void TkwParagraphAnalyzer::AnalyzeSection(TkwUnFormattedSection& section, std::vector<TColumnGaps>& gaps) {
  FScale = 1;
  const double marginLeft = FPageMargin != nullptr ? FPageMargin->GetLeft() : 0;
  const double marginRight = FPageMargin != nullptr ? FPageMargin->GetRight() : 0;

  const double textWidth = FPageWidth - marginLeft - marginRight;
  FNarrowest = textWidth;
  if (section.GetNumberOfColumns() > 1) {
    for (TkwFormatterColumns* column : section.GetColumns()) {
      TSpan span;
      span.AddItems(column->GetDocItems());
      if (span.Any()) {
        column->SetMinX(span.Left);
        column->SetMaxX(span.Right);
      }
    }
    auto& columns = section.GetColumns();
    std::vector<double> widths;
    std::vector<double> spaces;
    std::vector<double> minimums;
    for (int j = 0; j < columns.GetCount(); ++j) {
      widths.push_back(std::max(0.0, columns[j]->GetMaxX() - columns[j]->GetMinX()));
      spaces.push_back(j + 1 < columns.GetCount() ? std::max(0.0, columns[j + 1]->GetMinX() - columns[j]->GetMaxX())
                                                  : 0.0);
      double widest = 0;
      for (const TkwDocItem* item : columns[j]->GetDocItems()) widest = std::max(widest, WidestWord(*item));
      minimums.push_back(widest);
    }
    if (FitColumns(widths, spaces, minimums, textWidth, FScale)) {
      for (std::size_t j = 0; j < widths.size(); ++j) {
        auto* word = Make<TkwFormatterWordColumns>();
        word->SetWidth(widths[j]);
        word->SetSpace(spaces[j]);
        section.GetWordColumns().Add(word);
      }
      if (!widths.empty()) FNarrowest = *std::min_element(widths.begin(), widths.end());
    } else {
      // Columns that cannot each hold their widest word are written one after the other across the page.
      TkwFormatterColumns& first = *columns[0];
      for (int j = 1; j < columns.GetCount(); ++j)
        for (TkwDocItem* item : columns[j]->GetDocItems()) first.GetDocItems().Add(item);
      while (columns.GetCount() > 1) columns.Delete(columns.GetCount() - 1);
    }
  }
  const bool single = section.GetNumberOfColumns() == 1;

  TSpan content;
  for (const TkwFormatterColumns* column : section.GetColumns()) content.AddItems(column->GetDocItems());

  for (TkwFormatterColumns* column : section.GetColumns()) {
    TColumnGaps& columnGaps = gaps.emplace_back();
    if (column->GetBoundingRect() == nullptr)
      column->SetBoundingRect(Make<TkWRectF>(marginLeft, 0, FPageWidth - marginLeft - marginRight, 0));
    const TkWRectF& box = *column->GetBoundingRect();
    const std::vector<TkwDocItem*> items(column->GetDocItems().begin(), column->GetDocItems().end());
    // Taken before the cells of tables trade their blocks for paragraphs.
    std::vector<TSpan> spans;
    for (const TkwDocItem* item : items) spans.push_back(SpanOf(item));
    std::vector<std::vector<std::pair<double, double>>> extents(items.size());
    for (std::size_t d = 0; d < items.size(); ++d) AddLineExtents(items[d], extents[d]);
    // Whether a line of another item of the column lies in the band from `from` to `to`.
    const auto besideOthers = [&](std::size_t self, double from, double to) {
      for (std::size_t d = 0; d < items.size(); ++d) {
        if (d == self) continue;
        for (const auto& [lineTop, lineBottom] : extents[d])
          if (lineTop < to && lineBottom > from) return true;
      }
      return false;
    };
    // The lowest bottom of the items written so far.
    double written = kNoRight;
    TkwDocItemList& result = column->GetDocItems();
    result.Clear();
    for (std::size_t d = 0; d < items.size(); ++d) {
      TkwDocItem* item = items[d];
      if (auto* table = dynamic_cast<TkwFormatterTable*>(item)) {
        LayoutTable(*table, single ? marginLeft : box.GetLeft());
        for (TkwFormatterTableRow* row : table->GetRows()) {
          double x = table->GetMargin()->GetLeft();
          for (TkwFormatterTableCell* cell : row->GetCells()) {
            const std::vector<TkwDocItem*> blocks(cell->GetDocItems().begin(), cell->GetDocItems().end());
            cell->GetDocItems().Clear();
            for (TkwDocItem* block : blocks)
              if (auto* group = dynamic_cast<TkwFormatterGroup*>(block))
                for (TkwFormatterParagraph* paragraph :
                     BuildParagraphs(*group, single, true, x, x + cell->GetWidth()))
                  cell->GetDocItems().Add(paragraph);
            x += cell->GetWidth();
          }
        }
        result.Add(SpacingParagraph(0, 0, 0));
        result.Add(table);
        result.Add(SpacingParagraph(0, 0, 0));
        ZeroMargins(*table->GetMargin());
      } else if (auto* group = dynamic_cast<TkwFormatterGroup*>(item)) {
        if (d == 0 && group->GetBoundingRect() != nullptr && content.Any()) {
          const double above = group->GetBoundingRect()->GetTop() - content.Top;
          if (above > 0) {
            columnGaps.Spacers.push_back(SpacingParagraph(Round(above), 8, kSpacingLineSpacing));
            columnGaps.Gaps += columnGaps.Spacers.back()->GetSpaceBefore();
            result.Add(columnGaps.Spacers.back());
          }
        }
        columnGaps.Written += WrittenHeight(group);
        const bool bounded = box.GetWidth() != 0 && !single;
        for (TkwFormatterParagraph* paragraph : BuildParagraphs(*group, single, false, bounded ? box.GetLeft() : 0,
                                                                bounded ? box.GetRight() : 0)) {
          // The column is written item after item: a gap within this block that another item's text fills
          // beside it on the page is not blank, and that text is written elsewhere.
          double baseline = 0;
          double size = 0;
          if (paragraph->GetSpaceAfter() > 0 && ParagraphFoot(*paragraph, baseline, size) &&
              besideOthers(d, baseline, baseline + paragraph->GetSpaceAfter()))
            paragraph->SetSpaceAfter(std::min(paragraph->GetSpaceAfter(), Round(size / 2)));
          if (paragraph->GetSpaceAfter() > 0) {
            columnGaps.Spaced.push_back(paragraph);
            columnGaps.Gaps += paragraph->GetSpaceAfter();
          }
          result.Add(paragraph);
        }
      }
      // Between two items whose blocks are known: the distance from the bottom of one to the top of the next.
      // An item that starts beside one written before it is not apart from it: the distance counts from the
      // lowest bottom of all the items written so far.
      if (spans[d].Any()) written = std::max(written, spans[d].Bottom);
      if (d + 1 < items.size()) {
        const TSpan& below = spans[d + 1];
        if (spans[d].Any() && below.Any() && below.Top - written > 0) {
          columnGaps.Spacers.push_back(SpacingParagraph(Round(below.Top - written), 0, kSpacingLineSpacing));
          columnGaps.Gaps += columnGaps.Spacers.back()->GetSpaceBefore();
          result.Add(columnGaps.Spacers.back());
        }
      }
    }
    if (content.Any() && written != kNoRight) columnGaps.Height = std::max(0.0, written - content.Top);
    columnGaps.Height = std::max(columnGaps.Height, columnGaps.Gaps);
  }
}

void TkwParagraphAnalyzer::FitGaps(const TPageGaps& page) const {
  const double top = FPageMargin != nullptr ? FPageMargin->GetTop() : 0;
  const double bottom = FPageMargin != nullptr ? FPageMargin->GetBottom() : 0;
  const double area = FPageHeight - top - bottom;
  if (!(area > 0) || !std::isfinite(area)) return;
  // The sections follow one another down the page; a section is as high as its highest column.
  double text = 0;
  double gaps = 0;
  double lines = 0;
  for (const std::vector<TColumnGaps>& section : page) {
    double sectionText = 0;
    double sectionGaps = 0;
    double sectionLines = 0;
    for (const TColumnGaps& column : section) {
      sectionText = std::max(sectionText, std::max(kTextGrowth * (column.Height - column.Gaps), column.Written));
      double columnGaps = column.Gaps;
      double columnLines = 0;
      for (const TkwFormatterParagraph* spacer : column.Spacers) {
        columnLines += kSpacerLine;
        columnGaps += spacer->GetSpaceAfter();
      }
      sectionGaps = std::max(sectionGaps, columnGaps);
      sectionLines = std::max(sectionLines, columnLines);
    }
    text += sectionText;
    gaps += sectionGaps;
    lines += sectionLines;
  }
  if (!(gaps > 0) || text + gaps + lines <= area) return;
  const double factor = std::clamp((area - text - lines) / gaps, 0.0, 1.0);
  for (const std::vector<TColumnGaps>& section : page) {
    for (const TColumnGaps& column : section) {
      for (TkwFormatterParagraph* spacer : column.Spacers) {
        spacer->SetSpaceBefore(std::floor(spacer->GetSpaceBefore() * factor));
        spacer->SetSpaceAfter(std::floor(spacer->GetSpaceAfter() * factor));
      }
      for (TkwFormatterParagraph* paragraph : column.Spaced)
        paragraph->SetSpaceAfter(std::floor(paragraph->GetSpaceAfter() * factor));
    }
  }
}

void TkwParagraphAnalyzer::Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight, TObject*) {
  SetPage(pageMargin, pageWidth, pageHight);
  TkwDataCollection* input = GetUnformattedData();
  if (input == nullptr) return;
  const std::vector<TkwDocItem*> items(input->GetCollection().begin(), input->GetCollection().end());
  TPageGaps gaps;
  for (TkwDocItem* item : items) {
    auto* section = dynamic_cast<TkwUnFormattedSection*>(item);
    if (section == nullptr) throw EInvalidCast();
    AnalyzeSection(*section, gaps.emplace_back());
    if (TkwDataCollection* output = GetFormattedData()) output->GetCollection().Add(section);
  }
  FitGaps(gaps);
}

}  // namespace kw
