#include "kwvTextElementCopy.h"

namespace kw {

TkwTextElement* CopyTextElement(const TkwTextElement& source, TkwTextElementStore& store) {
  auto copy = std::make_unique<TkwTextElement>();
  copy->SetText(source.GetText());
  if (const TkwFont* font = source.GetFont()) {
    auto copyFont = std::make_unique<TkwFont>();
    copyFont->Assign(font);
    copyFont->FontIndex = font->FontIndex;
    copy->SetFont(std::move(copyFont));
  } else {
    copy->SetFont(nullptr);
  }
  if (const TkWRectF* box = source.GetBoundingRect())
    copy->SetBoundingRect(std::make_unique<TkWRectF>(box->GetX(), box->GetY(), box->GetWidth(), box->GetHeight()));
  // The list copied whole (one allocation), then each box replaced by its copy.
  TkWRectFList& boxes = copy->GetCharBoundingRect();
  boxes = source.GetCharBoundingRect();
  for (int i = 0; i < boxes.GetCount(); ++i)
    if (const TkWRectF* box = boxes.GetItem(i))
      boxes.SetItem(i, store.Boxes.Add(box->GetX(), box->GetY(), box->GetWidth(), box->GetHeight()));
  copy->GetCharAdvances() = source.GetCharAdvances();
  copy->SetTextAlignment(source.GetTextAlignment());
  copy->SetTextBreak(source.GetTextBreak());
  copy->SetColor(source.GetColor());
  TkwTextElement* result = store.Elements.emplace_back(std::move(copy)).get();
  store.Items.Add(result);
  return result;
}

void TkwTextElementStore::DropCharacterBoxes() noexcept {
  for (const auto& element : Elements) {
    // Clear would keep the list's storage, a pointer per character of every page kept.
    element->GetCharBoundingRect() = TkWRectFList();
    std::vector<double>().swap(element->GetCharAdvances());
  }
  Boxes.Clear();
}

void CopyTextElements(const TkwDocItemList& items, TkwTextElementStore& store) {
  for (TkwDocItem* item : items)
    if (const auto* element = dynamic_cast<const TkwTextElement*>(item)) CopyTextElement(*element, store);
}

}  // namespace kw
