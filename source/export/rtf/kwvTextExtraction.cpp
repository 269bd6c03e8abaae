#include "kwvTextExtraction.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "kwColumnAndTableAnalyzer.h"
#include "kwExceptions.h"
#include "kwGroupAnalyzer.h"
#include "kwPageElements.h"
#include "kwUprightText.h"
#include "kwUtils.h"
#include "kwvSpaceWidth.h"
#include "kwvTextDocument.h"
#include "kwvTextElementCopy.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"

namespace kw {

namespace rtf {

namespace {

// Points per pixel at 96 dpi.
constexpr double kPointsPerPixel = 72.0 / 96.0;

bool IsBlank(char16_t c) noexcept {
  return c == u' ' || c == u'\t' || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

// The element placed by its first character: X its left edge, Y its lower edge.
void PlaceByFirstCharacter(TkwTextElement& element) {
  TkWRectF* box = element.GetBoundingRect();
  if (box == nullptr) {
    element.SetBoundingRect(std::make_unique<TkWRectF>(0, 0, 0, 0));
    box = element.GetBoundingRect();
  }
  const TkWRectFList& characters = element.GetCharBoundingRect();
  const TkWRectF* first = characters.IsEmpty() ? nullptr : characters.GetItem(0);
  box->SetX(first != nullptr ? first->GetX() : 0);
  box->SetY(first != nullptr ? first->GetY() + first->GetHeight() : 0);
}

// The width of a space in the element's font, in pixels.
double SpaceWidthOf(const TkwTextElement& element, TkwSpaceWidths& widths) { return widths.Measure(element.GetFont()); }

}  // namespace

TkwLineAnalyzer::TkwLineAnalyzer(TkwDocItemList& textItemList, TWideStrings& finalList, TkwSpaceWidths* spaceWidths) {
  std::unique_ptr<TkwSpaceWidths> own;
  if (spaceWidths == nullptr) {
    own = std::make_unique<TkwSpaceWidths>();
    spaceWidths = own.get();
  }
  TkwPageData page;
  for (TkwDocItem* item : textItemList) {
    auto* element = dynamic_cast<TkwTextElement*>(item);
    if (element == nullptr) continue;
    PlaceByFirstCharacter(*element);
    page.GetDocItems().Add(element);
  }
  TkwDataCollection input;
  TkwDataCollection lineList;
  TkwDataCollection blockList;
  TkwDataCollection bandList;
  input.GetCollection().Add(&page);
  // The stages keep what they made (lines, blocks, bands) until they go.
  kw::TkwLineAnalyzer lines(&input, &lineList, spaceWidths);
  lines.SetScaleScripts(false);
  lines.Analyze(nullptr, 0, 0, nullptr);
  std::vector<const TkwFormatterLine*> byBaseline;
  for (const TkwDocItem* item : lineList.GetCollection())
    byBaseline.push_back(static_cast<const TkwFormatterLine*>(item));
  TkwGroupAnalyzer blocks(&lineList, &blockList, spaceWidths);
  blocks.Analyze(nullptr, 0, 0, nullptr);
  TkwColumnAndTableAnalyzer bands(&blockList, &bandList);
  bands.Analyze(nullptr, 0, 0, nullptr);
  for (const TkwFormatterLine* line : InReadingOrder(byBaseline, bandList))
    finalList.Add(LineText(line->GetDocItems(), *spaceWidths));
}

namespace {

// Gives every line of the items (blocks, and tables of blocks) its region, in the order they stand; each cell
// of a table is a region of its own, row by row, so that a row of cells each holding a column reads cell by
// cell. region ends as the number after the last one given.
void NumberLines(const TkwDocItemList& items, int& region,
                 std::vector<std::pair<int, const TkwFormatterLine*>>& regions) {
  for (const TkwDocItem* item : items) {
    if (const auto* block = dynamic_cast<const TkwFormatterGroup*>(item)) {
      for (const TkwDocItem* line : block->GetDocItems())
        if (const auto* formatterLine = dynamic_cast<const TkwFormatterLine*>(line))
          regions.emplace_back(region, formatterLine);
    } else if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
      ++region;
      for (const TkwFormatterTableRow* row : table->GetRows())
        for (const TkwFormatterTableCell* cell : row->GetCells()) {
          NumberLines(cell->GetDocItems(), region, regions);
          ++region;
        }
    }
  }
  ++region;
}

}  // namespace

std::vector<const TkwFormatterLine*> TkwLineAnalyzer::InReadingOrder(const std::vector<const TkwFormatterLine*>& lines,
                                                                     const TkwDataCollection& bands) {
  std::vector<std::pair<int, const TkwFormatterLine*>> regions;
  int region = 0;
  for (const TkwDocItem* item : bands.GetCollection()) {
    const auto* band = dynamic_cast<const TkwUnFormattedSection*>(item);
    if (band == nullptr) continue;
    for (const TkwFormatterColumns* column : band->GetColumns()) NumberLines(column->GetDocItems(), region, regions);
  }
  // Within a region lines keep the order of the lines their first elements came in (by baseline): the
  // stages join lines and may make new ones of their elements.
  std::unordered_map<const TkwDocItem*, std::size_t> origin;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const TkwDocItem* element : lines[i]->GetDocItems()) origin.emplace(element, i);
  const auto rank = [&](const TkwFormatterLine* line) {
    std::size_t best = lines.size();
    for (const TkwDocItem* element : line->GetDocItems())
      if (const auto at = origin.find(element); at != origin.end()) best = std::min(best, at->second);
    return best;
  };
  struct TKeyed {
    int Region;
    std::size_t Rank;
    const TkwFormatterLine* Line;
  };
  std::vector<TKeyed> keyed;
  std::unordered_set<const TkwDocItem*> placed;
  std::unordered_set<const TkwFormatterLine*> seen;
  for (const auto& [number, line] : regions) {
    if (!seen.insert(line).second) continue;
    keyed.push_back({number, rank(line), line});
    for (const TkwDocItem* element : line->GetDocItems()) placed.insert(element);
  }
  // A line the bands left out stays after the region of the line above it.
  std::unordered_map<std::size_t, int> regionOfRank;
  for (const TKeyed& k : keyed) regionOfRank.emplace(k.Rank, k.Region);
  int previous = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto at = regionOfRank.find(i); at != regionOfRank.end()) previous = at->second;
    const TkwDocItemList& items = lines[i]->GetDocItems();
    if (!std::all_of(items.begin(), items.end(), [&](const TkwDocItem* element) { return placed.contains(element); }))
      keyed.push_back({previous, i, lines[i]});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
    return a.Region != b.Region ? a.Region < b.Region : a.Rank < b.Rank;
  });
  std::vector<const TkwFormatterLine*> result;
  result.reserve(keyed.size());
  for (const TKeyed& k : keyed) result.push_back(k.Line);
  return result;
}

UnicodeString TkwLineAnalyzer::LineText(const TkwDocItemList& items, TkwSpaceWidths& spaceWidths) {
  UnicodeString text;
  const TkwTextElement* previous = nullptr;
  double previousWidth = 0;
  for (const TkwDocItem* item : items) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    if (element == nullptr) continue;
    const UnicodeString& part = element->GetText();
    if (part.empty()) continue;
    const double width = SpaceWidthOf(*element, spaceWidths);
    if (previous != nullptr && !text.empty()) {
      const double gap = element->GetBoundingRect()->GetX() - previous->GetBoundingRect()->GetRight();
      double w = std::min(previousWidth, width);
      if (gap > 2 * w) {
        text += u'\t';
      } else {
        if (w == 1) w = 3.6;
        if (gap > kw::TkwLineAnalyzer::kWordGapFactor * w * kPointsPerPixel && !IsBlank(text.back()) &&
            !IsBlank(part.front()))
          text += u' ';
      }
    }
    text += part;
    previous = element;
    previousWidth = width;
  }
  return text;
}

namespace {

// boxes receives the run's text boxes (a field's result runs keep theirs).
void AppendRunText(const TkwRun& run, UnicodeString& line, TWideStrings& lines,
                   std::vector<const TkwTextBox*>& boxes) {
  for (const TkwDocItem* item : run.GetItems()) {
    if (const auto* box = dynamic_cast<const TkwTextBox*>(item)) {
      boxes.push_back(box);
      continue;
    }
    if (const auto* text = dynamic_cast<const TkwTextitem*>(item)) {
      // Laid-out text carries its tabs as a mark on the piece after each.
      const auto* tag = dynamic_cast<const TkwTextItemTag*>(text->GetTag());
      if (tag != nullptr && tag->GetIsTabbed()) line += u'\t';
      line += text->GetText();
    } else if (const auto* brk = dynamic_cast<const TkwBreak*>(item)) {
      switch (brk->GetBreakType()) {
        case TkwBreakType::btTab: line += u'\t'; break;
        case TkwBreakType::btLine:
        case TkwBreakType::btPage:
        case TkwBreakType::btColumn:
          lines.Add(line);
          line.clear();
          break;
        case TkwBreakType::btNone:
        case TkwBreakType::btPara: break;
      }
    }
  }
}

void AppendParagraphText(const TkwParagraph& paragraph, TWideStrings& lines) {
  UnicodeString line;
  // A list paragraph's label run comes first, set off from the text by the indent.
  const auto* tag = dynamic_cast<const TkwparagraphTag*>(paragraph.GetTag());
  const bool label = tag != nullptr && tag->GetIsNumParagraph();
  std::vector<const TkwTextBox*> boxes;
  for (const TkwDocItem* item : paragraph.GetItems()) {
    if (const auto* run = dynamic_cast<const TkwRun*>(item)) {
      AppendRunText(*run, line, lines, boxes);
      if (label && item == paragraph.GetItem(0)) line += u'\t';
    } else if (const auto* field = dynamic_cast<const TkwField*>(item)) {
      for (const auto& result : field->GetResult()) AppendRunText(*result, line, lines, boxes);
    } else if (const auto* box = dynamic_cast<const TkwTextBox*>(item)) {
      boxes.push_back(box);
    }
  }
  lines.Add(line);
  // The paragraph's text boxes follow it, their paragraphs and tables as the body's.
  for (const TkwTextBox* box : boxes)
    for (const TkwDocItem* content : box->GetItems()) AppendFlowText(*content, lines);
}

void AppendTableText(const flow::TkwTable& table, TWideStrings& lines) {
  for (const auto& row : table.GetRows())
    for (const auto& cell : row->GetCells())
      for (const auto& item : cell->GetDocItems()) AppendFlowText(*item, lines);
}

}  // namespace

bool AppendFlowText(const TkwDocItem& item, TWideStrings& lines) {
  if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(&item)) {
    AppendParagraphText(*paragraph, lines);
    return true;
  }
  if (const auto* table = dynamic_cast<const flow::TkwTable*>(&item)) {
    AppendTableText(*table, lines);
    return true;
  }
  return false;
}

}  // namespace rtf

namespace {

// Text that runs down, up or upside down on the page is turned to read left to right, within the page.
void TurnUpright(TkwPage& page, const TkwBaseDocument& source, TkwDocItemList& elements) {
  const int turns = TextQuarterTurns(elements);
  if (turns == 0) return;
  const TkwPageSize size = page.GetPageSize();
  const double pointsPerUnit = 1 / PointsToUnit(source.GetMeasurementUnit(), 1);
  double width = size.Width * pointsPerUnit;
  double height = size.Height * pointsPerUnit;
  TurnText(elements, turns, width, height);
}

}  // namespace

void TkwTextDocument::Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) {
  const TkwPageRange pages = ParsePageRange(pageRange, sourceDocument.GetPageCount());
  // No page gives no text, not an empty one: Save then fails instead of writing an empty file.
  if (pages.empty()) {
    SetLines(nullptr);
    return;
  }
  SetLines(std::make_unique<TWideStrings>());
  TWideStrings& lines = *GetLines();
  TkwSpaceWidths spaceWidths;
  // Flow elements by the page that gave their text: one split over two pages is written once.
  std::unordered_map<const TkwDocItem*, int> written;
  // The page reflowed last is let go of once the next page's elements are made: freed between two pages that
  // live, its memory serves the next page rather than going back to the system and being asked for again.
  IkwReleasablePageElements* held = nullptr;
  const auto letGo = [&held]() noexcept {
    if (held != nullptr) held->ReleasePageElements();
    held = nullptr;
  };
  struct TLetGo {
    const decltype(letGo)& Run;
    ~TLetGo() { Run(); }
  } const atEnd{letGo};
  for (const int number : pages) {
    lines.Add(u"Page " + UTF8ToUnicode(std::to_string(number)));
    TkwPage* page = sourceDocument.GetPage(number);
    if (page == nullptr) continue;
    auto* releasable = dynamic_cast<IkwReleasablePageElements*>(page);
    if (releasable != nullptr && releasable == held) letGo();
    TkwDocItemList* found = nullptr;
    try {
      found = &page->GetPageElements();
    } catch (const EAbstractError&) {
      // Pages of pictures and metafiles hold no positioned items.
      throw ExNoTextToConvert();
    }
    TkwDocItemList& elements = *found;
    letGo();
    if (elements.IsEmpty()) continue;
    if (dynamic_cast<const TkwTextElement*>(elements.GetItem(0)) == nullptr) {
      for (const TkwDocItem* element : elements) {
        const auto [at, added] = written.emplace(element, number);
        if (added || at->second == number) rtf::AppendFlowText(*element, lines);
      }
      continue;
    }
    // A page that makes its elements again when asked has them reflowed as they stand (the reflow changes
    // them) and let go of, a page's text at a time; another page's are reflowed as copies.
    if (releasable != nullptr) {
      held = releasable;
      TurnUpright(*page, sourceDocument, elements);
      rtf::TkwLineAnalyzer(elements, lines, &spaceWidths);
      continue;
    }
    TkwTextElementStore copies;
    CopyTextElements(elements, copies);
    TurnUpright(*page, sourceDocument, copies.Items);
    rtf::TkwLineAnalyzer(copies.Items, lines, &spaceWidths);
  }
}

}  // namespace kw
