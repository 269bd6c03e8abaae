#include "kwWordDOMSections.h"

#include <typeinfo>

#include "ItemCast.h"
#include "kwWordDOMParagraphs.h"

namespace kw {

// TkwHeaderFooterElement

void TkwHeaderFooterElement::Draw(TkwBaseCanvas& canvas) {
  for (TkwDocItem* item : FlayoutedElements)
    if (item != nullptr) item->Draw(canvas);
}

void TkwHeaderFooterElement::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwHeaderFooterElement>(source);
  auto& to = CastItem<TkwHeaderFooterElement>(dest);
  if (typeid(from) != typeid(to)) throw EInvalidCast();
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  // A source not laid out yet has an empty list, and so has the copy.
  TkwDocItemList layouted;
  ObjectList<TkwDocItem> copies;
  CloneItemsInto(from.FlayoutedElements, layouted, copies);
  to.FlayoutedElements = std::move(layouted);
  to.FOwnedLayoutItems = std::move(copies);
  for (const auto& item : from.Felements) {
    if (item == nullptr) continue;
    if (auto copy = item->Clone()) to.Felements.Add(std::move(copy));
  }
}

std::unique_ptr<TkwDocItem> TkwHeader::Clone() const { return CloneItem(*this); }

std::unique_ptr<TkwDocItem> TkwFooter::Clone() const { return CloneItem(*this); }

// TkwSection

TkwSection::TkwSection()
    : FPageMargin(std::make_unique<TkwPageMargins>()),
      FFirstPageHeader(std::make_unique<TkwHeader>()),
      FEvenPageHeader(std::make_unique<TkwHeader>()),
      FOddPageHeader(std::make_unique<TkwHeader>()),
      FFirstPageFooter(std::make_unique<TkwFooter>()),
      FEvenPageFooter(std::make_unique<TkwFooter>()),
      FOddPageFooter(std::make_unique<TkwFooter>()) {
  FPageMargin->SetLeft(96);
  FPageMargin->SetTop(96);
  FPageMargin->SetRight(96);
  FPageMargin->SetBottom(96);
}

TkwSection::~TkwSection() = default;

void TkwSection::AssignSettings(const TkwSection& source, TkwSection& dest) {
  dest.FBiDi = source.FBiDi;
  if (source.FPageBorder) dest.FPageBorder = source.FPageBorder->Clone();
  dest.FColumnsCount = source.FColumnsCount;
  dest.FEvenPageFooter = CloneItem(*source.FEvenPageFooter);
  dest.FEvenPageHeader = CloneItem(*source.FEvenPageHeader);
  dest.FFirstPageFooter = CloneItem(*source.FFirstPageFooter);
  dest.FFirstPageHeader = CloneItem(*source.FFirstPageHeader);
  dest.FOddPageFooter = CloneItem(*source.FOddPageFooter);
  dest.FOddPageHeader = CloneItem(*source.FOddPageHeader);
  dest.FIsEvenOddHeaders = source.FIsEvenOddHeaders;
  dest.FIsTitlePage = source.FIsTitlePage;
  dest.FOrientation = source.FOrientation;
  dest.FPageHeight = source.FPageHeight;
  dest.FPageWidth = source.FPageWidth;
  auto margins = std::make_unique<TkwPageMargins>();
  source.FPageMargin->Assign(*source.FPageMargin, *margins);
  dest.FPageMargin = std::move(margins);
  dest.FSectionType = source.FSectionType;
  dest.FSpaceBetweenColumns = source.FSpaceBetweenColumns;
  ObjectList<TkwWordColumn> columns;
  for (const auto& column : source.FColumns)
    if (column != nullptr) columns.Add(column->Clone());
  dest.FColumns = std::move(columns);
}

void TkwSection::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwSection>(source);
  auto& to = CastItem<TkwSection>(dest);
  if (&from == &to) return;
  TkwCompositeDocItem::Assign(source, dest);
  AssignSettings(from, to);
  // Only the link: the copied paragraphs keep their own section-end marks.
  for (TkwDocItem* child : to.GetItems())
    if (auto* paragraph = dynamic_cast<TkwParagraph*>(child)) paragraph->FSection = &to;
}

std::unique_ptr<TkwDocItem> TkwSection::Clone() const {
  return CloneItem(*this);
}

std::unique_ptr<TkwSection> TkwSection::CloneSettings() const {
  auto copy = std::make_unique<TkwSection>();
  TkwDocItem::Assign(*this, *copy);
  AssignSettings(*this, *copy);
  return copy;
}

}  // namespace kw
