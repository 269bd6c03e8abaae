#pragma once

// Compact descriptions of the flow items the DOCX readers make, for the reader tests.

#include <string>

#include "Strings.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMTables.h"

namespace kw::test {

// "P[...]" paragraph, "R[...]" run, 'text' text item, "line"/"page"/"tab"/"none" breaks,
// "F<INSTRUCTION>{runs}" field, "T[...]" table of "(cell | cell)" rows, "nil" for no item; children separated
// by spaces.
inline std::string DescribeItem(const TkwDocItem* item) {
  if (item == nullptr) return "nil";
  const auto children = [](const TkwCompositeDocItem& composite) {
    std::string text;
    for (const TkwDocItem* child : composite.GetItems()) text += (text.empty() ? "" : " ") + DescribeItem(child);
    return text;
  };
  if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(item)) return "P[" + children(*paragraph) + "]";
  if (const auto* run = dynamic_cast<const TkwRun*>(item)) return "R[" + children(*run) + "]";
  if (const auto* text = dynamic_cast<const TkwTextitem*>(item)) return "'" + UnicodeToUTF8(text->GetText()) + "'";
  if (const auto* field = dynamic_cast<const TkwField*>(item)) {
    std::string result;
    for (const auto& run : field->GetResult()) result += (result.empty() ? "" : " ") + DescribeItem(run.get());
    return "F<" + UnicodeToUTF8(field->GetFieldCode().GetInstruction()) + ">{" + result + "}";
  }
  if (const auto* table = dynamic_cast<const flow::TkwTable*>(item)) {
    std::string rows;
    for (const auto& row : table->GetRows()) {
      std::string cells;
      for (int index = 0; index < row->GetCells().GetCount(); ++index) {
        std::string content;
        for (const auto& child : row->GetCells()[index]->GetDocItems())
          content += (content.empty() ? "" : " ") + DescribeItem(child.get());
        cells += (index == 0 ? "" : " | ") + content;
      }
      rows += (rows.empty() ? "(" : " (") + cells + ")";
    }
    return "T[" + rows + "]";
  }
  if (const auto* br = dynamic_cast<const TkwBreak*>(item)) {
    switch (br->GetBreakType()) {
      case TkwBreakType::btLine: return "line";
      case TkwBreakType::btPage: return "page";
      case TkwBreakType::btTab: return "tab";
      case TkwBreakType::btNone: return "none";
      default: return "break";
    }
  }
  return "?";
}

// The text of an item: text items as written, a space for each tab and line break, fields by their results,
// tables by their cells' content in reading order.
inline void AppendItemText(const TkwDocItem* item, std::u16string& out) {
  if (item == nullptr) return;
  if (const auto* table = dynamic_cast<const flow::TkwTable*>(item)) {
    for (const auto& row : table->GetRows())
      for (const auto& cell : row->GetCells())
        for (const auto& child : cell->GetDocItems()) AppendItemText(child.get(), out);
    return;
  }
  if (const auto* text = dynamic_cast<const TkwTextitem*>(item)) {
    out += text->GetText();
  } else if (const auto* br = dynamic_cast<const TkwBreak*>(item)) {
    if (br->GetBreakType() != TkwBreakType::btNone) out += u' ';
  } else if (const auto* field = dynamic_cast<const TkwField*>(item)) {
    for (const auto& run : field->GetResult()) AppendItemText(run.get(), out);
  } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
    for (const TkwDocItem* child : composite->GetItems()) AppendItemText(child, out);
  }
}

}  // namespace kw::test
