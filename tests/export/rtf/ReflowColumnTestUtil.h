/*
 * Runs the column and table analyser over hand-made groups and turns the resulting sections into
 * one compact string, so that a test can compare a layout as text. TTestBlocks owns the groups and
 * remembers a name for each, RunColumns feeds them to the analyser, and Describe maps the groups
 * found in the sections back to their names. Groups travel as raw pointers and names are looked up
 * by address, so the blocks must outlive the result that is described.
 */
#pragma once

// Blocks made by hand for the column and table analyser, and the stage over a list of blocks.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kwColumnAndTableAnalyzer.h"

namespace kw::test {

// Sections holds raw pointers while Made owns what was taken over from the analyser; keep the two
// together for as long as the sections are read.
struct TColumnsResult {
  std::vector<TkwUnFormattedSection*> Sections;
  std::vector<std::unique_ptr<TObject>> Made;
};

// page: the page whose path elements (rules, shaded boxes) apply; nullptr for none.
inline TColumnsResult RunColumns(const std::vector<TkwFormatterGroup*>& groups, TkwPageData* page = nullptr) {
  TkwDataCollection input;
  TkwDataCollection output;
  TkwDataCollection pages;
  for (TkwFormatterGroup* group : groups) input.GetCollection().Add(group);
  if (page != nullptr) pages.GetCollection().Add(page);
  TkwColumnAndTableAnalyzer analyzer(&input, &output);
  analyzer.Analyze(nullptr, 0, 0, page != nullptr ? &pages : nullptr);
  TColumnsResult result;
  // The analyser is local, so the ownership of what it made has to move into the result before the
  // function returns.
  result.Made = analyzer.ReleaseMadeObjects();
  for (TkwDocItem* item : output.GetCollection()) result.Sections.push_back(static_cast<TkwUnFormattedSection*>(item));
  return result;
}

// Named blocks of empty lines; owns them.
struct TTestBlocks {
  std::vector<std::unique_ptr<TkwFormatterGroup>> Groups;
  std::vector<std::unique_ptr<TkwFormatterLine>> Lines;
  std::vector<std::unique_ptr<TkWRectF>> Boxes;
  std::map<const TkwDocItem*, std::string> Names;

  // A block of `lines` lines whose top-based box runs from (x, top) to (right, bottom).
  TkwFormatterGroup* Add(const std::string& name, double x, double top, double right, double bottom, int lines = 3) {
    auto group = std::make_unique<TkwFormatterGroup>();
    for (int n = 0; n < lines; ++n) {
      Lines.push_back(std::make_unique<TkwFormatterLine>());
      group->GetDocItems().Add(Lines.back().get());
    }
    // The rectangle takes a width and a height: x 72, right 272, top 100 and bottom 136 give a box
    // 200 wide and 36 tall, with its centre at 172.
    Boxes.push_back(std::make_unique<TkWRectF>(x, top, right - x, bottom - top));
    group->SetBoundingRect(Boxes.back().get());
    group->SetLeft(x);
    group->SetRight(right);
    group->SetCenter((x + right) / 2);
    Names[group.get()] = name;
    Groups.push_back(std::move(group));
    // The group itself lives on the heap, so this pointer stays valid when later calls make the
    // vector grow.
    return Groups.back().get();
  }

  std::vector<TkwFormatterGroup*> List() const {
    std::vector<TkwFormatterGroup*> list;
    for (const auto& group : Groups) list.push_back(group.get());
    return list;
  }

  // Rows are parted by "; ", cells by "," and the items of one cell by "+", so a 2 by 2 table
  // reads "T(a,b; c,d)". The call recurses, so a table nested in a cell is written out too; an
  // item without a name gives "?".
  std::string Item(const TkwDocItem* item) const {
    if (const auto* table = dynamic_cast<const TkwFormatterTable*>(item)) {
      std::string text = "T(";
      for (int r = 0; r < table->GetRows().GetCount(); ++r) {
        if (r > 0) text += "; ";
        const auto& cells = table->GetRows()[r]->GetCells();
        for (int c = 0; c < cells.GetCount(); ++c) {
          if (c > 0) text += ",";
          for (int g = 0; g < cells[c]->GetDocItems().GetCount(); ++g)
            text += (g > 0 ? "+" : "") + Item(cells[c]->GetDocItems()[g]);
        }
      }
      return text + ")";
    }
    const auto it = Names.find(item);
    return it != Names.end() ? it->second : "?";
  }

  // Two columns, the first holding a and b and the second c, followed by a section with just d,
  // read "[a b | c] [d]".
  std::string Describe(const std::vector<TkwUnFormattedSection*>& sections) const {
    std::string text;
    for (const TkwUnFormattedSection* section : sections) {
      if (!text.empty()) text += " ";
      text += "[";
      for (int c = 0; c < section->GetColumns().GetCount(); ++c) {
        if (c > 0) text += " | ";
        const auto& items = section->GetColumns()[c]->GetDocItems();
        for (int i = 0; i < items.GetCount(); ++i) text += (i > 0 ? " " : "") + Item(items[i]);
      }
      text += "]";
    }
    return text;
  }
};

inline TColumnsResult RunColumns(const TTestBlocks& blocks) { return RunColumns(blocks.List()); }

}  // namespace kw::test
