/*
 * Copies sections with their headers and footers, draws laid-out headers and footers, and bounds
 * page geometry. A full section copy clones the children and then the settings; a settings-only
 * copy shares the second step and leaves the children out. Layout copies keep two lists in step,
 * one to draw and one that owns the drawables.
 */
#include "kwWordDOMSections.h"

#include <algorithm>
#include <cstdlib>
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
  // The casts accept the common base, so this exact comparison is what stops a header from being
  // assigned to a footer.
  if (typeid(from) != typeid(to)) throw EInvalidCast();
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  // A source not laid out yet has an empty list, and so has the copy.
  TkwDocItemList layouted;
  // Both lists are built aside and then moved in, the drawing list first, so that it no longer
  // refers to the former drawables when those are freed.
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

namespace {

using TkwMarginSetter = void (TkwPageMargins::*)(int);

// Shrinks two opposite margins in proportion so that they leave `text` of `extent`.
void FitMargins(int extent, int text, TkwPageMargins& margins, int first, int second, TkwMarginSetter setFirst,
                TkwMarginSetter setSecond) {
  // Widened to 64 bits, so the size of the smallest int and the product below cannot overflow.
  const long long a = std::llabs(first);
  const long long b = std::llabs(second);
  const long long room = static_cast<long long>(extent) - text;
  if (a + b <= room) return;
  // Extent 816 with 96 of text leaves room for 720: margins of 600 and 300 become 600 * 720 / 900
  // = 480 and 720 - 480 = 240. Giving the second margin the remainder makes the sum exactly the
  // room despite integer division. The test for room <= 0 also keeps two zero margins from
  // dividing by zero.
  const long long keptA = room <= 0 ? 0 : a * room / (a + b);
  const long long keptB = room <= 0 ? 0 : room - keptA;
  (margins.*setFirst)(static_cast<int>(first < 0 ? -keptA : keptA));
  (margins.*setSecond)(static_cast<int>(second < 0 ? -keptB : keptB));
}

}  // namespace

// All six headers and footers and the margins exist from the start, because their getters
// dereference them unchecked.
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

// The order matters: margins are fitted to the clamped page extents, and column limits are taken
// from the fitted margins. Each step relies on the one before for an upper bound that is not below
// its lower bound, which std::clamp requires.
void TkwSection::FitPageGeometry() {
  FPageWidth = std::clamp(FPageWidth, kMinPageExtent, kMaxPageExtent);
  FPageHeight = std::clamp(FPageHeight, kMinPageExtent, kMaxPageExtent);
  TkwPageMargins& m = *FPageMargin;
  FitMargins(FPageWidth, kMinTextExtent, m, m.GetLeft(), m.GetRight(), &TkwPageMargins::SetLeft,
             &TkwPageMargins::SetRight);
  FitMargins(FPageHeight, kMinTextExtent, m, m.GetTop(), m.GetBottom(), &TkwPageMargins::SetTop,
             &TkwPageMargins::SetBottom);
  m.SetHeader(std::clamp(m.GetHeader(), 0, FPageHeight));
  m.SetFooter(std::clamp(m.GetFooter(), 0, FPageHeight));
  m.SetGutter(std::clamp(m.GetGutter(), 0, FPageWidth - kMinTextExtent));
  const int text = FPageWidth - std::abs(m.GetLeft()) - std::abs(m.GetRight());
  // -1 means no gap was given; clamping it would turn it into an explicit gap of 0.
  if (FSpaceBetweenColumns != -1) FSpaceBetweenColumns = std::clamp(FSpaceBetweenColumns, 0, text);
  for (const auto& column : FColumns) {
    if (column == nullptr) continue;
    // On a page 816 wide with side margins of 96 the text width is 624, so a column of 700 becomes
    // 624 and one of 0 becomes 1.
    column->SetWidth(std::clamp(column->GetWidth(), 1, text));
    column->Setspace(std::clamp(column->Getspace(), 0, text));
  }
}

void TkwSection::SetPageNumberStart(int value) noexcept {
  // -5 is stored as -1, while 0 is kept as a real start number. The upper limit of 1 << 30 leaves
  // page counting ample space below the int maximum.
  FPageNumberStart = value < 0 ? kContinuePageNumbers : std::min(value, kMaxPageNumberStart);
}

// References to dest's former margins, headers, footers or columns end here, since those objects
// are replaced.
void TkwSection::AssignSettings(const TkwSection& source, TkwSection& dest) {
  dest.FBiDi = source.FBiDi;
  if (source.FPageBorder) dest.FPageBorder = source.FPageBorder->Clone();
  dest.FColumnsCount = source.FColumnsCount;
  // Headers and footers are replaced by new clones because their Assign appends content: assigning
  // onto the existing ones would add to what dest already holds.
  dest.FEvenPageFooter = CloneItem(*source.FEvenPageFooter);
  dest.FEvenPageHeader = CloneItem(*source.FEvenPageHeader);
  dest.FFirstPageFooter = CloneItem(*source.FFirstPageFooter);
  dest.FFirstPageHeader = CloneItem(*source.FFirstPageHeader);
  dest.FOddPageFooter = CloneItem(*source.FOddPageFooter);
  dest.FOddPageHeader = CloneItem(*source.FOddPageHeader);
  dest.FIsEvenOddHeaders = source.FIsEvenOddHeaders;
  dest.FPageColor = source.FPageColor;
  dest.FIsTitlePage = source.FIsTitlePage;
  dest.FPageNumberStart = source.FPageNumberStart;
  dest.FPageNumberFormat = source.FPageNumberFormat;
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
  // Children come first, since the loop at the end can link only paragraphs already in dest.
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
  // The qualified call bypasses both the section's and the composite's Assign, which is how the
  // children stay out of the copy.
  TkwDocItem::Assign(*this, *copy);
  AssignSettings(*this, *copy);
  return copy;
}

}  // namespace kw
