/*
 * Places the items of one line of text: sets them on the baseline, spreads them to justify the
 * line, moves them and draws them. MoveToBaseLine works from the line's height, actual height,
 * descent and spacing rule, so these must be final before it runs. The item list only refers to
 * its items; those the line makes itself, clip marks and the clones of a copied line, are kept
 * alive by FOwnedItems.
 */
#include "kwWordDOMTextLine.h"

#include <cmath>

#include "ItemCast.h"
#include "Numbers.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMParagraphs.h"

namespace kw {

namespace {

bool IsShifted(const TkwDocItem* item) noexcept {
  return dynamic_cast<const TkwTextitem*>(item) != nullptr || dynamic_cast<const TkwDocImage*>(item) != nullptr;
}

}  // namespace

TkwTextLine::~TkwTextLine() {
  // The items belong to the page, or to FOwnedItems.
  Clear();
}

// The height only grows: a smaller or equal value changes nothing, so the tallest value given
// wins.
void TkwTextLine::SetLineHeight(int value) noexcept {
  if (value <= FLineHeight) return;
  FLineHeight = value;
  SetHeight(value);
}

// The fractional height counts only while it still rounds to the whole one. With 13.8 and a height
// of 14 the result is 13.8; once the height has grown to 18, it is 18.
double TkwTextLine::GetExactLineHeight() const noexcept {
  return std::lround(FExactLineHeight) == FLineHeight ? FExactLineHeight : FLineHeight;
}

void TkwTextLine::MoveToBaseLine(int& endY) {
  const double lh = FLineHeight;
  const double alh = FActualLineHeight;
  const double ld = FLineDescent;
  bool clip = false;
  bool any = false;
  TRect united{};
  for (TkwDocItem* item : GetItems()) {
    if (auto* text = dynamic_cast<TkwTextitem*>(item)) {
      const double t = text->GetY();
      const int h = text->GetHeight();
      const double bo = text->GetbaseLineOffset();
      const TkwTextAlignment alignment = text->GetRunProperties() != nullptr
                                             ? text->GetRunProperties()->GetTextAlignment()
                                             : TkwTextAlignment::taBaseline;
      // Every item keeps its height: automatic lines give its top, exact and at-least lines its bottom.
      int top = 0;
      int bottom = 0;
      // On an automatic line, baseline text ends the descent above the line's bottom: with Y 100,
      // line height 20, descent 4, no offset and an item 12 high, top is 104 and bottom 116.
      if (FSpacingRule == TkwSpacingRule::srAuto) {
        switch (alignment) {
          case TkwTextAlignment::taBaseline: top = RoundInt(t + lh - ld - bo - h); break;
          case TkwTextAlignment::taSuperscript: top = RoundInt(t - RoundInt(lh * 25 / 100) - ld - bo); break;
          case TkwTextAlignment::taSubscript: top = RoundInt(t + RoundInt(lh * 50 / 100) + ld - bo); break;
        }
        bottom = top + h;
      } else {
        // With Y 100, actual height 30, line height 20, descent 4 and no offset, baseline text
        // ends at 126 on an at-least line and at 100 + 30 - (30 - 20 - 8) / 2 = 129 on an exact
        // one.
        const bool exact = FSpacingRule == TkwSpacingRule::srExact;
        switch (alignment) {
          case TkwTextAlignment::taBaseline:
            if (!exact) bottom = RoundInt(t + alh - ld - bo);
            else if (alh < lh) bottom = RoundInt(t + alh - bo);
            else bottom = RoundInt(t + alh - (alh - lh - 2 * ld) / 2 - bo);
            break;
          case TkwTextAlignment::taSuperscript:
            bottom = exact ? RoundInt(t + alh - (alh - lh) / 2 - bo) : RoundInt(t + alh - ld - bo);
            break;
          case TkwTextAlignment::taSubscript:
            bottom = exact ? RoundInt(t + alh + (alh - lh - 2 * ld) / 2 - bo) : RoundInt(t + alh + ld - bo);
            break;
        }
        top = bottom - h;
        // Only baseline text on an exact line more than 10 units lower than its line height asks
        // for clipping, for instance 12 against 30.
        if (exact && alignment == TkwTextAlignment::taBaseline && alh < lh && lh - alh > 10) clip = true;
      }
      const TRect placed{text->GetX(), top, text->GetX() + text->GetWidth(), bottom};
      text->SetBoundingRect(placed);
      // The first rectangle starts the union; starting from the zero one would stretch it to the
      // origin.
      if (!any) {
        united = placed;
        any = true;
      } else {
        united.Left = std::min(united.Left, placed.Left);
        united.Top = std::min(united.Top, placed.Top);
        united.Right = std::max(united.Right, placed.Right);
        united.Bottom = std::max(united.Bottom, placed.Bottom);
      }
    } else if (auto* image = dynamic_cast<TkwDocImage*>(item)) {
      // A lower image moves down until its bottom meets the line's: at Y 100, 12 high in a line of
      // 20, it goes to 108. endY follows the lowest such top and never moves up.
      if (image->GetHeight() < FLineHeight) {
        image->SetY(image->GetY() + FLineHeight - image->GetHeight());
        if (image->GetY() > endY) endY = image->GetY();
      }
    }
  }
  if (clip) {
    // Added after the loop, as the list must not change while it is walked, and because endY is
    // final only then. The union gives just the left edge and width. Draw follows list order, so
    // the clip has to come first and its reset last.
    auto* clipRect = FOwnedItems.Add(std::make_unique<TkwClipRect>(united.Left, endY, united.Right - united.Left,
                                                                   FActualLineHeight, TkwCombineMode::cmIntersect));
    Insert(0, clipRect);
    Add(FOwnedItems.Add(std::make_unique<TkwResetClip>()));
  }
}

void TkwTextLine::JustifyTextLine(int shiftX) {
  if (shiftX <= 0) return;
  // A gap is an item holding exactly one space; blanks inside longer items do not stretch.
  auto isGap = [](const TkwDocItem* item) {
    const auto* text = dynamic_cast<const TkwTextitem*>(item);
    return text != nullptr && text->GetText() == u" ";
  };
  // Blanks before the first word and after the last one widen nothing.
  const int count = GetCount();
  int first = 0;
  while (first < count && isGap(GetItem(first))) ++first;
  int end = count;
  while (end > first && isGap(GetItem(end - 1))) --end;
  int n = 0;
  for (int i = first; i < end; ++i) n += isGap(GetItem(i)) ? 1 : 0;
  // A line with a single word stays as it is, and the division below is spared a zero.
  if (n == 0) return;
  const int e = shiftX / n;
  const int r = shiftX - n * e;
  int shift = 0;
  int k = 0;
  // Runs to the end of the list so that trailing blanks move along with the last word. An item
  // moves before its own gap is added, so a gap shifts only what follows it.
  for (int i = first; i < count; ++i) {
    TkwDocItem* item = GetItem(i);
    if (IsShifted(item)) item->SetX(item->GetX() + shift);
    if (i < end && isGap(item)) {
      // The last r gaps take one unit more, so nothing is lost to rounding: 11 over 4 gaps gives e
      // = 2 and r = 3, hence 2, 3, 3, 3.
      shift += e + (n - k - 1 < r ? 1 : 0);
      ++k;
    }
  }
}

void TkwTextLine::ShiftTextItemsHorizontally(int shiftX) { ShiftTextItems(shiftX, 0); }

void TkwTextLine::ShiftTextItems(int offsetX, int offsetY) {
  for (TkwDocItem* item : GetItems())
    if (IsShifted(item)) item->ShiftByOffset(offsetX, offsetY);
}

// Gives the items one common Y rather than adding to the one they have.
void TkwTextLine::ShiftYPosTo(int yOffset) {
  for (TkwDocItem* item : GetItems())
    if (IsShifted(item)) item->SetY(yOffset);
}

void TkwTextLine::MoveTextItems(int shiftX, int shiftY) {
  int x = shiftX;
  int previousLeft = 0;
  bool first = true;
  for (TkwDocItem* item : GetItems()) {
    if (dynamic_cast<TkwTextitem*>(item) == nullptr) continue;
    // The first text item lands on shiftX and the others keep their distances: 10, 35, 60 moved to
    // 100 become 100, 125, 150. The old left edge is therefore saved before SetX overwrites it.
    if (!first) x += item->GetX() - previousLeft;
    first = false;
    previousLeft = item->GetX();
    item->SetX(x);
    item->SetY(shiftY + GetY() - item->GetY());
  }
}

void TkwTextLine::Draw(TkwBaseCanvas& canvas) {
  for (TkwDocItem* item : GetItems()) item->Draw(canvas);
}

void TkwTextLine::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  TkwDocItem::Assign(source, dest);
  const auto& from = CastItem<TkwTextLine>(source);
  auto& to = CastItem<TkwTextLine>(dest);
  // The list is emptied before the owned items are freed, so it does not point at deleted ones.
  to.Clear();
  to.FOwnedItems = ObjectList<TkwDocItem>();
  TkwDocItemList copies;
  CloneItemsInto(from.GetItems(), copies, to.FOwnedItems);
  // Naming the base class bypasses any Add of the line's own; the line's measures are copied below
  // instead.
  for (TkwDocItem* item : copies) to.TkwCompositeDocItem::Add(item);
  to.FActualLineHeight = from.FActualLineHeight;
  to.SetLineAscent(from.FLineAscent);
  to.SetLineDescent(from.FLineDescent);
  to.SetLineHeight(from.FLineHeight);
  to.FExactLineHeight = from.FExactLineHeight;
  to.FLineSpace = from.FLineSpace;
  to.FSpacingRule = from.FSpacingRule;
  to.FTabCounter = from.FTabCounter;
  to.SetTextHeight(from.FTextHeight);
  to.SetPageNumber(from.GetPageNumber());
}

std::unique_ptr<TkwDocItem> TkwTextLine::Clone() const {
  auto copy = std::make_unique<TkwTextLine>();
  Assign(*this, *copy);
  return copy;
}

}  // namespace kw
