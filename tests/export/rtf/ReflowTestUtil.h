#pragma once

// Pages of text elements made by hand for the reflow tests, and a space measurer with fixed widths.

#include <memory>
#include <string>
#include <vector>

#include "kwAnalyzer.h"
#include "kwvSpaceWidth.h"
#include "kwvTextElementCopy.h"

namespace kw::test {

// " " is a fixed share of the size, in whole pixels, at least 1; counts its calls.
class TFixedSpaceWidths : public TkwSpaceWidths {
 public:
  explicit TFixedSpaceWidths(double perPoint = 0.3) : FPerPoint(perPoint) {}
  int Calls = 0;

 protected:
  int MeasureSpace(const UnicodeString&, int size, bool, bool) override {
    ++Calls;
    const int width = static_cast<int>(size * FPerPoint + 0.5);
    return width < 1 ? 1 : width;
  }

 private:
  double FPerPoint;
};

// A page whose elements and boxes the test owns.
struct TTestPage {
  TkwTextElementStore Store;
  TkwPageData Page;

  // An element at (x, y) (y on the baseline) of `height`, one box per character, each `advance` wide; a
  // character of `text` equal to '|' is not kept but moves the next box `gap` further.
  TkwTextElement* Add(const std::u16string& text, double x, double y, double advance = 5, double height = 10,
                      int size = 10, double gap = 4) {
    TkwTextElement element;
    auto font = std::make_unique<TkwFont>();
    font->Name = u"Arial";
    font->Size = size;
    element.SetFont(std::move(font));
    std::u16string kept;
    std::vector<std::unique_ptr<TkWRectF>> boxes;
    double cx = x;
    for (const char16_t c : text) {
      if (c == u'|') {
        cx += gap;
        continue;
      }
      kept += c;
      boxes.push_back(std::make_unique<TkWRectF>(cx, y - height, advance, height));
      cx += advance;
    }
    for (const auto& box : boxes) element.GetCharBoundingRect().Add(box.get());
    element.SetText(kept);
    element.SetBoundingRect(std::make_unique<TkWRectF>(x, y, cx - x, height));
    TkwTextElement* copy = CopyTextElement(element, Store);
    Page.GetDocItems().Add(copy);
    return copy;
  }
};

// The stage over one page: the lines' texts, elements joined by "/".
struct TLinesResult {
  std::vector<std::u16string> Texts;
  std::vector<TkwFormatterLine*> Lines;
  std::vector<std::unique_ptr<TObject>> Made;
};

inline TLinesResult RunLines(TkwPageData& page, TkwSpaceWidths& widths) {
  TkwDataCollection input;
  TkwDataCollection output;
  input.GetCollection().Add(&page);
  TkwLineAnalyzer analyzer(&input, &output, &widths);
  analyzer.Analyze(nullptr, 0, 0, nullptr);
  TLinesResult result;
  result.Made = analyzer.ReleaseMadeObjects();
  for (TkwDocItem* item : output.GetCollection()) {
    auto* line = static_cast<TkwFormatterLine*>(item);
    result.Lines.push_back(line);
    std::u16string text;
    for (TkwDocItem* element : line->GetDocItems()) {
      if (!text.empty()) text += u'/';
      text += static_cast<TkwTextElement*>(element)->GetText();
    }
    result.Texts.push_back(text);
  }
  return result;
}

}  // namespace kw::test
