#pragma once

// Lines made by hand for the group analyser, and the stage over a list of lines.

#include <memory>
#include <string>
#include <vector>

#include "kwGroupAnalyzer.h"
#include "kwvSpaceWidth.h"

namespace kw::test {

// Lines of one text element each; owns the elements, lines and boxes.
struct TTestLines {
  std::vector<std::unique_ptr<TkwTextElement>> Elements;
  std::vector<std::unique_ptr<TkwFormatterLine>> Made;
  std::vector<std::unique_ptr<TkWRectF>> Boxes;
  std::vector<TkwFormatterLine*> Lines;

  // A line on the baseline y from x, `width` wide and `height` tall, in "Arial" of `size`.
  TkwFormatterLine* Add(const std::u16string& text, double x, double y, double width, double height = 10,
                        int size = 10) {
    auto element = std::make_unique<TkwTextElement>();
    auto font = std::make_unique<TkwFont>();
    font->Name = u"Arial";
    font->Size = size;
    element->SetFont(std::move(font));
    element->SetText(text);
    element->SetBoundingRect(std::make_unique<TkWRectF>(x, y, width, height));
    auto line = std::make_unique<TkwFormatterLine>();
    line->GetDocItems().Add(element.get());
    Boxes.push_back(std::make_unique<TkWRectF>(x, y, width, height));
    line->SetBoundingRect(Boxes.back().get());
    line->SetLeft(x);
    line->SetRight(x + width);
    line->SetCenter(x + width / 2);
    Elements.push_back(std::move(element));
    Lines.push_back(line.get());
    Made.push_back(std::move(line));
    return Lines.back();
  }
};

struct TGroupsResult {
  std::vector<TkwFormatterGroup*> Groups;
  std::vector<std::unique_ptr<TObject>> Made;
};

inline TGroupsResult RunGroups(const std::vector<TkwFormatterLine*>& lines, TkwSpaceWidths& widths) {
  TkwDataCollection input;
  TkwDataCollection output;
  for (TkwFormatterLine* line : lines) input.GetCollection().Add(line);
  TkwGroupAnalyzer analyzer(&input, &output, &widths);
  analyzer.Analyze(nullptr, 0, 0, nullptr);
  TGroupsResult result;
  result.Made = analyzer.ReleaseMadeObjects();
  for (TkwDocItem* item : output.GetCollection()) result.Groups.push_back(static_cast<TkwFormatterGroup*>(item));
  return result;
}

// A block as text: its lines joined by "|", the elements of a line by "/".
inline std::u16string GroupText(const TkwFormatterGroup& group) {
  std::u16string text;
  for (const TkwDocItem* line : group.GetDocItems()) {
    if (!text.empty()) text += u'|';
    bool first = true;
    for (const TkwDocItem* item : static_cast<const TkwFormatterLine*>(line)->GetDocItems()) {
      if (!first) text += u'/';
      first = false;
      text += static_cast<const TkwTextElement*>(item)->GetText();
    }
  }
  return text;
}

inline std::vector<std::u16string> GroupTexts(const std::vector<TkwFormatterGroup*>& groups) {
  std::vector<std::u16string> texts;
  for (const TkwFormatterGroup* group : groups) texts.push_back(GroupText(*group));
  return texts;
}

}  // namespace kw::test
