/*
 * Holds what the layout produced for a page and for a column, mostly as references to items owned
 * elsewhere. The page itself paints and copies nothing, while a column draws its children and can
 * share them with another column. Search text gathered in pieces is joined by Insert.
 */
#include "kwWordDOMPage.h"

#include "ItemCast.h"

namespace kw {

// TkwRawPageTextItems

void TkwRawPageTextItems::Insert(const TkwRawPageTextItems& source) {
  // Copies first: source may be this object.
  const std::vector<TRect> rects = source.FBoundingRects;
  const std::vector<TkwTextitem*> items(source.FItems.begin(), source.FItems.end());
  FTextBuilder += UnicodeString(source.FTextBuilder);
  if (!source.FText.empty()) FText = source.FText;
  FBoundingRects.insert(FBoundingRects.end(), rects.begin(), rects.end());
  for (TkwTextitem* item : items) FItems.Add(item);
}

// TkwWordPage

TkwWordPage::TkwWordPage() : TkwWordPage(0, 0) {}

TkwWordPage::TkwWordPage(double width, double height)
    : FrawSearchItems(std::make_unique<TkwRawPageTextItems>()),
      FpageSearchItems(std::make_unique<TkwPageText>()),
      FPageSize{height, width} {}

TkwWordPage::TkwWordPage(double width, double height, int, int, int, int) : TkwWordPage(width, height) {}

TkwWordPage::TkwWordPage(double width, double height, const TkwPageMargins&) : TkwWordPage(width, height) {}

TkwWordPage::~TkwWordPage() = default;

void TkwWordPage::SetRawElements(const TkwDocItemList& elements) {
  // Walks a snapshot, because elements may be this page's own raw list, which would grow during
  // the loop.
  const std::vector<TkwDocItem*> copy(elements.begin(), elements.end());
  for (TkwDocItem* element : copy) FpageParagraphs.Add(element);
}

void TkwWordPage::SetWordPageSearchItems(std::unique_ptr<TkwRawPageTextItems> value) {
  // The pointer is never left null, because GetWordPageSearchItems dereferences it unchecked.
  // References obtained from that getter before this call become invalid.
  FrawSearchItems = value ? std::move(value) : std::make_unique<TkwRawPageTextItems>();
}

void TkwWordPage::Draw(TkwBaseCanvas&) {}

void TkwWordPage::Draw(TkwBaseCanvas&, bool) {}

void TkwWordPage::Assign(const TkwDocItem&, TkwDocItem&) const {}

std::unique_ptr<TkwDocItem> TkwWordPage::Clone() const { return nullptr; }

// TkwColumn

TkwColumn::~TkwColumn() {
  // The children are the page's: hand them back before the composite would free them.
  Clear();
}

void TkwColumn::Draw(TkwBaseCanvas& canvas) {
  for (TkwDocItem* child : GetItems())
    if (child != nullptr) child->Draw(canvas);
}

void TkwColumn::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwColumn>(source);
  auto& to = CastItem<TkwColumn>(dest);
  // Without this exit, Clear would empty the very list that is about to be read.
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  to.Clear();
  // Both columns now refer to the same children; neither frees them, so the page must outlive
  // both.
  for (TkwDocItem* child : from.GetItems()) to.Add(child);
}

}  // namespace kw
