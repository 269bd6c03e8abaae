#pragma once

// Copies of text elements, so that a conversion can reflow a page without changing the page's own elements.

#include <memory>
#include <vector>

#include "kwPageElements.h"
#include "kwWordDOMClasses.h"

namespace kw {

// Elements and the character boxes they point to; frees both. Items lists the elements in the order they
// were copied, not owned, ready to hand to a TkwPageData. Not thread-safe.
struct TkwTextElementStore {
  TkwTextElementStore() = default;
  TkwTextElementStore(const TkwTextElementStore&) = delete;
  TkwTextElementStore& operator=(const TkwTextElementStore&) = delete;
  ~TkwTextElementStore() { Items.Clear(); }

  // Frees the elements' character boxes and advances, which the reflow no longer needs once a page is
  // formatted; the elements keep their text, font, box and breaks.
  void DropCharacterBoxes() noexcept;

  std::vector<std::unique_ptr<TkwTextElement>> Elements;
  TkWRectFStore Boxes;
  TkwDocItemList Items;
};

// A new element in the store with the source's text, font (nil stays nil), box, character boxes (new boxes in
// the store, in order), character advances, alignment, break and colour; appended to store.Items.
TkwTextElement* CopyTextElement(const TkwTextElement& source, TkwTextElementStore& store);

// Copies every text element among items, in order; other items are skipped.
void CopyTextElements(const TkwDocItemList& items, TkwTextElementStore& store);

}  // namespace kw
