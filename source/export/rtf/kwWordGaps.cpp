#include "kwWordGaps.h"

#include <algorithm>
#include <cmath>

#include "kwWordDOMClasses.h"

namespace kw {

namespace {

bool IsLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// Letters and digits, roughly: what is not ASCII or Latin-1 punctuation, general punctuation, symbols and
// arrows, or CJK punctuation. Leader dots and rules set at their own pitch are no letter spacing.
bool IsLetter(char16_t c) noexcept {
  if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  if (c < 0x100) return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  return !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F) && !(c >= 0xFF00 && c <= 0xFF0F);
}

}  // namespace

TkwWordGaps::TkwWordGaps(const TkwTextElement& element, double fallback) : FElement(element), FFallback(fallback) {
  const UnicodeString& text = element.GetText();
  const TkWRectFList& boxes = element.GetCharBoundingRect();
  const TkwFont* font = element.GetFont();
  if (font == nullptr || font->Size <= 0 || text.size() < 2 || boxes.GetCount() != static_cast<int>(text.size()))
    return;
  for (const TkWRectF* box : boxes)
    if (box == nullptr) return;
  FEm = font->Size;
  FAdvances = element.GetCharAdvances().size() == text.size();
  FGaps.reserve(text.size());
  for (std::size_t j = 0; j + 1 < text.size(); ++j)
    if (Counted(j)) FGaps.push_back(Gap(j));
  std::sort(FGaps.begin(), FGaps.end());
}

// Between two letters only: a blank's box spans the blank, a low surrogate repeats its high one's box, and
// boxes that step back start another line.
bool TkwWordGaps::Counted(std::size_t j) const {
  const UnicodeString& text = FElement.GetText();
  if (!IsLetter(text[j]) || !IsLetter(text[j + 1]) || IsLowSurrogate(text[j + 1])) return false;
  const double gap = Gap(j);
  return std::isfinite(gap) && gap > -FEm;
}

double TkwWordGaps::Typical(std::size_t j, double gap) const {
  // The lower median of the others: the gap itself is left out, so that one gap alone is no spacing.
  const std::size_t count = FGaps.size() - (Counted(j) ? 1 : 0);
  if (count == 0) return 0;
  const std::size_t m = (count - 1) / 2;
  const double typical = Counted(j) && gap <= FGaps[m] ? FGaps[m + 1] : FGaps[m];
  return std::max(0.0, typical);
}

double TkwWordGaps::Gap(std::size_t j) const {
  const TkWRectFList& boxes = FElement.GetCharBoundingRect();
  return boxes.GetItem(static_cast<int>(j + 1))->GetX() - boxes.GetItem(static_cast<int>(j))->GetRight();
}

bool TkwWordGaps::After(std::size_t j) const {
  const TkWRectFList& boxes = FElement.GetCharBoundingRect();
  if (j + 1 >= static_cast<std::size_t>(boxes.GetCount()) || boxes.GetItem(static_cast<int>(j)) == nullptr ||
      boxes.GetItem(static_cast<int>(j + 1)) == nullptr)
    return false;
  const double gap = Gap(j);
  // Between two marks (a rule of underscores, leader dots) the fixed gap holds: their pitch is no word gap.
  const UnicodeString& text = FElement.GetText();
  if (FEm <= 0 || (!IsLetter(text[j]) && !IsLetter(text[j + 1]))) return gap > FFallback;
  const double least = kWordShare * FEm;
  if (!(gap > least)) return false;
  if (gap >= Typical(j, gap) + least) return true;
  if (!FAdvances) return false;
  // Positioning beyond the advance, which holds the letter spacing.
  const TkWRectF& c = *boxes.GetItem(static_cast<int>(j));
  const TkWRectF& n = *boxes.GetItem(static_cast<int>(j + 1));
  return n.GetX() - (c.GetX() + FElement.GetCharAdvances()[j]) >= least;
}

}  // namespace kw
