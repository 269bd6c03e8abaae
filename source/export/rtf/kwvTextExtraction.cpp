#include "kwvTextExtraction.h"

#include <algorithm>
#include <memory>
#include <string>

#include "kwUtils.h"
#include "kwvSpaceWidth.h"
#include "kwvTextDocument.h"
#include "kwvTextElementCopy.h"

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
  TkwDataCollection output;
  input.GetCollection().Add(&page);
  kw::TkwLineAnalyzer lines(&input, &output, spaceWidths);
  lines.SetScaleScripts(false);
  lines.Analyze(nullptr, 0, 0, nullptr);
  for (const TkwDocItem* item : output.GetCollection())
    finalList.Add(LineText(static_cast<const TkwFormatterLine*>(item)->GetDocItems(), *spaceWidths));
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

}  // namespace rtf

void TkwTextDocument::Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) {
  const TkwPageRange pages = ParsePageRange(pageRange, sourceDocument.GetPageCount());
  SetLines(std::make_unique<TWideStrings>());
  TWideStrings& lines = *GetLines();
  TkwSpaceWidths spaceWidths;
  for (const int number : pages) {
    lines.Add(u"Page " + UTF8ToUnicode(std::to_string(number)));
    TkwPage* page = sourceDocument.GetPage(number);
    if (page == nullptr) continue;
    const TkwDocItemList& elements = page->GetPageElements();
    if (elements.IsEmpty() || dynamic_cast<const TkwTextElement*>(elements.GetItem(0)) == nullptr) continue;
    TkwTextElementStore copies;
    CopyTextElements(elements, copies);
    rtf::TkwLineAnalyzer(copies.Items, lines, &spaceWidths);
  }
}

}  // namespace kw
