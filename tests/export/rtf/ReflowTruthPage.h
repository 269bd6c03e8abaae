#pragma once

// A page set by the layout builder with the paragraph and the column (or table cell) each element belongs to.

#include <map>
#include <utility>

#include "ReflowLayoutBuilder.h"

namespace kw::test {

struct TTruthPage {
  TTruthPage(TGranularity granularity, double jitter) : Builder(granularity, jitter) {}
  TLayoutBuilder Builder;
  std::map<const TkwDocItem*, std::pair<int, int>> Truth;  // paragraph, column
  int Marked = 0;
  int Paragraphs = 0;

  // The elements placed since the last mark form one paragraph in `column`.
  void Mark(int column) {
    const TkwDocItemList& items = Builder.GetPage().GetDocItems();
    for (; Marked < items.GetCount(); ++Marked) Truth[items.GetItem(Marked)] = {Paragraphs, column};
    ++Paragraphs;
  }
};

}  // namespace kw::test
