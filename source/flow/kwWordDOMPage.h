#pragma once

// A laid-out page of a flow document, the column box of multi-column pages, and the page's search text.
//
// Ownership of layout output: a page owns the drawables made for it (text lines, border lines, rectangles,
// clip markers, leader copies, cloned header lines) in its owned list, beside PageElements, which only
// refers to what it paints. Model items painted on it (text items, pictures, text boxes, header and footer
// elements) stay the model's, and body elements in PageRawElements stay the document's. A column owns
// nothing. Header and footer elements and text boxes own the drawables of their latest layout. Pages are
// kept alive by their document type for as long as anything draws or reads them. Not thread-safe.

#include <memory>
#include <vector>

#include "Lists.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMClasses.h"

namespace kw {

class TkwTextitem;

// The text of a laid-out page as the layout gathered it: the texts of its text items concatenated in line
// order without separators, and the items themselves (not owned) in the same order.
class TkwRawPageTextItems : public TObject {
 public:
  // Never filled by the layout.
  std::vector<TRect>& GetBoundingRects() noexcept { return FBoundingRects; }
  const std::vector<TRect>& GetBoundingRects() const noexcept { return FBoundingRects; }
  const UnicodeString& GetTextBuilder() const noexcept { return FTextBuilder; }
  void SetTextBuilder(UnicodeString value) { FTextBuilder = std::move(value); }
  const std::vector<int>& GetParaIndicies() const noexcept { return FParas; }
  RefList<TkwTextitem>& GetItems() noexcept { return FItems; }
  const RefList<TkwTextitem>& GetItems() const noexcept { return FItems; }
  const UnicodeString& GetText() const noexcept { return FText; }
  void SetText(UnicodeString value) { FText = std::move(value); }

  // Appends source's text, bounding rectangles and items; a source with a Text replaces this one's.
  void Insert(const TkwRawPageTextItems& source);

 private:
  std::vector<TRect> FBoundingRects;
  UnicodeString FTextBuilder;
  std::vector<int> FIndexInTextItem;
  std::vector<int> FParas;
  RefList<TkwTextitem> FItems;
  UnicodeString FText;
};

// Search text of a page by page number; the layout never fills it.
class TkwPageText : public TObject {
 public:
  std::vector<TRect>& GetBoundingRects() noexcept { return FtextItems; }
  const std::vector<TRect>& GetBoundingRects() const noexcept { return FtextItems; }
  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }
  const UnicodeString& GetText() const noexcept { return FText; }
  void SetText(UnicodeString value) { FText = std::move(value); }

 private:
  std::vector<TRect> FtextItems;
  int FPageNumber = 0;
  UnicodeString FText;
};

// A page the layout produced: its size in pixels, the drawables it paints in list order, the body elements
// it took from the document, and its search text. The page itself draws nothing: a document type paints
// each item of PageElements in order.
class TkwWordPage : public TkwPage {
 public:
  TkwWordPage();
  TkwWordPage(double width, double height);
  // The margins are not kept.
  TkwWordPage(double width, double height, int leftMargin, int topMargin, int rightMargin, int bottomMargin);
  TkwWordPage(double width, double height, const TkwPageMargins& pageMargin);
  ~TkwWordPage() override;

  // The body elements (paragraphs and tables) laid out on the page, in reading order; not owned.
  const TkwDocItemList& GetPageRawElements() const noexcept { return FpageParagraphs; }
  // Appends every element of elements to PageRawElements.
  void SetRawElements(const TkwDocItemList& elements);
  // The drawables in painting order; not owned. Also what the page hands out as its elements.
  TkwDocItemList& GetPageElements() override { return FpageElements; }
  void SetPageElements(TkwDocItemList value) { FpageElements = std::move(value); }
  // Drawables made for this page, freed with it. Answers item.
  TkwDocItem* AdoptElement(std::unique_ptr<TkwDocItem> item) { return FOwnedElements.Add(std::move(item)); }
  const ObjectList<TkwDocItem>& GetOwnedElements() const noexcept { return FOwnedElements; }
  TkwRawPageTextItems& GetWordPageSearchItems() const noexcept { return *FrawSearchItems; }
  // Null leaves an empty search text.
  void SetWordPageSearchItems(std::unique_ptr<TkwRawPageTextItems> value);
  TkwPageSize GetPageSize() override { return FPageSize; }

  // Both draw nothing: the page's items are painted by the document type.
  void Draw(TkwBaseCanvas& canvas) override;
  void Draw(TkwBaseCanvas& canvas, bool isBackgroundRendering);
  // Copies nothing.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  // Null: a page is not copied.
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  TkwDocItemList FpageParagraphs;
  TkwDocItemList FpageElements;
  std::unique_ptr<TkwRawPageTextItems> FrawSearchItems;
  std::unique_ptr<TkwPageText> FpageSearchItems;
  TkwPageSize FPageSize;
  ObjectList<TkwDocItem> FOwnedElements;
};

// One text column of a multi-column page: the laid-out elements of the column as children, drawn in order.
// Unlike other composites it owns none of its children: they belong to the page.
class TkwColumn : public TkwCompositeDocItem {
 public:
  TkwColumn() = default;
  ~TkwColumn() override;

  void Draw(TkwBaseCanvas& canvas) override;
  // Item state; dest's list is emptied (nothing freed) and refers to source's children.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
};

}  // namespace kw
