// The line, group and column analysers, the paragraph builder and the formatter over positioned-text pages
// read from the bytes in the .ptext format (tests/export/rtf/PText.h): any numbers, "nan" and "inf" included, sizes and heights
// of 0, any texts and box counts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <set>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kw::test::TPTextDocument pages = kw::test::ParsePText(bytes);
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
    // Sections: every block in one column or table cell, no column without items.
    const auto sections = kw::test::RunColumns(groups.Groups);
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
