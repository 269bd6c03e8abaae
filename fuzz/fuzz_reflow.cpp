// The line, group and column analysers, the paragraph builder and the formatter over positioned-text pages read
// from the bytes in the .ptext format (tests/export/rtf/PText.h): any numbers, "nan" and "inf" included, sizes and
// heights of 0, any texts and box counts. Lines "path X Y W H R G B" add a path element (a rule or a shaded box) to
// the page before them, which the column analyser applies to the blocks.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <charconv>
#include <memory>
#include <set>
#include <vector>

#include "PText.h"
#include "ReflowColumnTestUtil.h"
#include "ReflowGroupTestUtil.h"
#include "ReflowTestUtil.h"
#include "kwAnalyzer.h"
#include "kwFormatter.h"
#include "kwParagraphBuilder.h"

namespace {

// Keeps one run within the time libFuzzer allows; the stage's cost on big pages is the benchmark's business.
constexpr int kMaxElements = 3000;
constexpr int kMaxPaths = 200;

struct TPaths {
  std::vector<std::unique_ptr<kw::TkWRectF>> Boxes;
  std::vector<std::unique_ptr<kw::TkwFormatterPathElements>> Elements;
};

double Number(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The "path" lines, each added to the page of the last "page" line before it (the first page without one).
void AddPaths(std::string_view bytes, kw::test::TPTextDocument& pages, TPaths& paths) {
  int page = 0;
  int count = 0;
  for (std::size_t pos = 0; pos < bytes.size() && count < kMaxPaths;) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (line.substr(0, 5) == "page ") ++page;
    if (line.substr(0, 5) != "path " || pages.empty()) continue;
    std::vector<std::string_view> fields;
    for (std::size_t at = 5; at < line.size();) {
      const std::size_t next = std::min(line.find(' ', at), line.size());
      if (next > at) fields.push_back(line.substr(at, next - at));
      at = next + 1;
    }
    if (fields.size() < 7) continue;
    auto element = std::make_unique<kw::TkwFormatterPathElements>();
    paths.Boxes.push_back(std::make_unique<kw::TkWRectF>(Number(fields[0]), Number(fields[1]), Number(fields[2]),
                                                          Number(fields[3])));
    element->SetBoundingRect(paths.Boxes.back().get());
    const auto channel = [](std::string_view field) {
      const double value = Number(field);
      return static_cast<std::uint8_t>(std::isfinite(value) ? std::clamp(value, 0.0, 255.0) : 0.0);
    };
    element->SetFillColor({channel(fields[4]), channel(fields[5]), channel(fields[6])});
    const std::size_t index = std::min<std::size_t>(page > 0 ? page - 1 : 0, pages.size() - 1);
    pages[index]->Page.GetDocItems().Add(element.get());
    paths.Elements.push_back(std::move(element));
    ++count;
  }
}

// The elements of the blocks among items, those in table cells included.
void CountElements(const kw::TkwDocItemList& items, std::size_t& count, std::set<const kw::TkwDocItem*>& seen) {
  for (const kw::TkwDocItem* item : items) {
    if (const auto* table = dynamic_cast<const kw::TkwFormatterTable*>(item)) {
      for (const kw::TkwFormatterTableRow* row : table->GetRows())
        for (const kw::TkwFormatterTableCell* cell : row->GetCells()) CountElements(cell->GetDocItems(), count, seen);
    } else if (const auto* group = dynamic_cast<const kw::TkwFormatterGroup*>(item)) {
      if (group->GetDocItems().IsEmpty() || group->GetBoundingRect() == nullptr) __builtin_trap();
      for (const kw::TkwDocItem* line : group->GetDocItems())
        for (const kw::TkwDocItem* element : static_cast<const kw::TkwFormatterLine*>(line)->GetDocItems()) {
          seen.insert(element);
          ++count;
        }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TPaths paths;
  kw::test::TPTextDocument pages = kw::test::ParsePText(bytes);
  AddPaths(bytes, pages, paths);
  // Fixed widths: font names from the bytes would otherwise each ask the installed fonts.
  kw::test::TFixedSpaceWidths widths;
  int elements = 0;
  for (auto& page : pages) {
    elements += page->Page.GetDocItems().GetCount();
    if (elements > kMaxElements) break;
    {
      // The whole reflow of a copy: every run in at most one paragraph, every section with the page's
      // margins, only paragraphs and tables in sections.
      kw::TkwTextElementStore store;
      kw::CopyTextElements(page->Page.GetDocItems(), store);
      kw::TkwPageData copy;
      copy.SetPageWidth(page->Page.GetPageWidth());
      copy.SetPageHeight(page->Page.GetPageHeight());
      copy.GetPageMargin()->SetLeft(72);
      copy.GetPageMargin()->SetRight(72);
      for (kw::TkwDocItem* item : store.Items) copy.GetDocItems().Add(item);
      std::set<const kw::TkwDocItem*> runs(store.Items.begin(), store.Items.end());
      std::set<const kw::TkwDocItem*> placed;
      kw::TkwFormatter formatter(nullptr, &widths);
      formatter.GetUnformattedData().GetCollection().Add(&copy);
      const auto place = [&](const kw::TkwDocItemList& items, auto& self) -> void {
        for (const kw::TkwDocItem* item : items) {
          if (const auto* table = dynamic_cast<const kw::TkwFormatterTable*>(item)) {
            for (const kw::TkwFormatterTableRow* row : table->GetRows())
              for (const kw::TkwFormatterTableCell* cell : row->GetCells()) {
                self(cell->GetDocItems(), self);
              }
          } else if (const auto* paragraph = dynamic_cast<const kw::TkwFormatterParagraph*>(item)) {
            for (const kw::TkwDocItem* element : paragraph->GetDocItems())
              if (runs.count(element) != 0 && !placed.insert(element).second) __builtin_trap();
          } else {
            __builtin_trap();
          }
        }
      };
      for (const kw::TkwDocItem* item : formatter.GetFormattedData().GetCollection()) {
        const auto* section = dynamic_cast<const kw::TkwFormatterSection*>(item);
        if (section == nullptr || section->GetPageMargin()->GetLeft() != 72) __builtin_trap();
        place(section->GetDocItems(), place);
      }
      copy.GetDocItems().Clear();
    }
    const auto result = kw::test::RunLines(page->Page, widths);
    std::size_t elementCount = 0;
    for (const kw::TkwFormatterLine* line : result.Lines) {
      if (line->GetDocItems().IsEmpty() || line->GetBoundingRect() == nullptr) __builtin_trap();
      elementCount += static_cast<std::size_t>(line->GetDocItems().GetCount());
    }
    {
      // All lines as one block of a single-column page.
      kw::TkwFormatterGroup block;
      for (kw::TkwFormatterLine* line : result.Lines) block.GetDocItems().Add(line);
      kw::TkwPageMargins margins;
      margins.SetLeft(72);
      margins.SetRight(72);
      kw::TkwParagraphAnalyzer builder(nullptr, nullptr, &widths);
      builder.SetPage(&margins, page->Page.GetPageWidth(), page->Page.GetPageHeight());
      for (const kw::TkwFormatterParagraph* paragraph : builder.BuildParagraphs(block, true, false, 0, 0))
        if (paragraph->GetDocItems().IsEmpty() || !std::isfinite(paragraph->GetLineSpacing()) ||
            paragraph->GetLineSpacing() < 240 || !(paragraph->GetSpaceAfter() >= 0))
          __builtin_trap();
      block.GetDocItems().Clear();
    }
    // Blocks: none empty, each with a box, and every element of the lines in exactly one of them.
    const auto groups = kw::test::RunGroups(result.Lines, widths);
    std::set<const kw::TkwDocItem*> seen;
    std::size_t placed = 0;
    for (const kw::TkwFormatterGroup* group : groups.Groups) {
      if (group->GetDocItems().IsEmpty() || group->GetBoundingRect() == nullptr) __builtin_trap();
      for (const kw::TkwDocItem* line : group->GetDocItems())
        for (const kw::TkwDocItem* element : static_cast<const kw::TkwFormatterLine*>(line)->GetDocItems()) {
          seen.insert(element);
          ++placed;
        }
    }
    if (placed != elementCount || seen.size() != elementCount) __builtin_trap();
    // Sections: every block in one column or table cell, no column without items; with path elements, which
    // split and gather blocks, every element of the lines in exactly one block.
    const bool hasPaths = std::any_of(page->Page.GetDocItems().begin(), page->Page.GetDocItems().end(),
                                      [](const kw::TkwDocItem* item) {
                                        return dynamic_cast<const kw::TkwFormatterPathElements*>(item) != nullptr;
                                      });
    const auto sections = kw::test::RunColumns(groups.Groups, hasPaths ? &page->Page : nullptr);
    std::size_t sectionElements = 0;
    std::set<const kw::TkwDocItem*> sectionSeen;
    for (const kw::TkwUnFormattedSection* section : sections.Sections)
      for (const kw::TkwFormatterColumns* column : section->GetColumns())
        CountElements(column->GetDocItems(), sectionElements, sectionSeen);
    if (sectionElements != elementCount || sectionSeen.size() != elementCount) __builtin_trap();
    if (hasPaths) continue;
    std::size_t blocks = 0;
    for (const kw::TkwUnFormattedSection* section : sections.Sections) {
      if (section->GetNumberOfColumns() == 0 || section->GetBoundingRect() == nullptr) __builtin_trap();
      for (const kw::TkwFormatterColumns* column : section->GetColumns()) {
        if (column->GetDocItems().IsEmpty()) __builtin_trap();
        for (const kw::TkwDocItem* item : column->GetDocItems()) {
          if (const auto* table = dynamic_cast<const kw::TkwFormatterTable*>(item)) {
            for (const kw::TkwFormatterTableRow* row : table->GetRows())
              for (const kw::TkwFormatterTableCell* cell : row->GetCells())
                blocks += static_cast<std::size_t>(cell->GetDocItems().GetCount());
          } else {
            ++blocks;
          }
        }
      }
    }
    if (blocks != groups.Groups.size()) __builtin_trap();
  }
  return 0;
}
