#include "kwRuledAndShadedInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kw {

namespace {

bool Near(double a, double b) noexcept { return std::abs(b - a) < TkwRuledAndShadedInput::kNear; }

bool IsHorizontal(const TkwGraphicLine& rule) noexcept { return rule.GetStartY() == rule.GetEndY(); }
bool IsVertical(const TkwGraphicLine& rule) noexcept { return rule.GetStartX() == rule.GetEndX(); }

const TkWRectF* LineBox(const TkwDocItem* item) {
  const auto* line = dynamic_cast<const TkwFormatterLine*>(item);
  return line != nullptr ? line->GetBoundingRect() : nullptr;
}

const TkWRectF* ElementBox(const TkwDocItem* item) {
  if (const auto* text = dynamic_cast<const TkwTextElement*>(item)) return text->GetBoundingRect();
  if (const auto* bounded = dynamic_cast<const TkwFloatBoundsItem*>(item)) return bounded->GetBoundingRect();
  return nullptr;
}

// Moves each item of from to the list pick answers for it (nullptr: it stays), keeping the order of each.
template <typename TPick>
void Distribute(TkwDocItemList& from, TPick pick) {
  std::vector<TkwDocItem*> kept;
  for (int n = 0; n < from.GetCount(); ++n) {
    TkwDocItem* item = from.GetItem(n);
    if (TkwDocItemList* to = pick(n, item))
      to->Add(item);
    else
      kept.push_back(item);
  }
  from.Clear();
  for (TkwDocItem* item : kept) from.Add(item);
}

template <typename TTake>
void MoveItems(TkwDocItemList& from, TkwDocItemList& to, TTake take) {
  Distribute(from, [&](int n, const TkwDocItem* item) { return take(n, item) ? &to : nullptr; });
}

// Whether the rule grows the copy on its level (end to start); grows it when so.
bool GrowHorizontal(TkwGraphicLine& copy, const TkwGraphicLine& other) {
  if (!Near(copy.GetStartY(), other.GetEndY())) return false;
  if (!Near(copy.GetStartX(), other.GetEndX()) && !Near(copy.GetEndX(), other.GetStartX())) return false;
  const double start = std::min(copy.GetStartX(), other.GetStartX());
  const double end = std::max(copy.GetEndX(), other.GetEndX());
  if (!(start < copy.GetStartX() || end > copy.GetEndX())) return false;
  copy.SetStartX(start);
  copy.SetEndX(end);
  return true;
}

bool GrowVertical(TkwGraphicLine& copy, const TkwGraphicLine& other) {
  if (!Near(other.GetEndX(), copy.GetStartX())) return false;
  if (!Near(other.GetEndY(), copy.GetStartY()) && !Near(copy.GetEndY(), other.GetStartY())) return false;
  const double start = std::min(copy.GetStartY(), other.GetStartY());
  const double end = std::max(copy.GetEndY(), other.GetEndY());
  if (!(start < copy.GetStartY() || end > copy.GetEndY())) return false;
  copy.SetStartY(start);
  copy.SetEndY(end);
  return true;
}

}  // namespace

void TkwRuledAndShadedInput::Apply(TGroups& groups, const TkwPageData& page) {
  const std::vector<TkWRectF> boxes = ShadedBoxes(page);
  if (!boxes.empty()) {
    SplitAtShadedBoxes(groups, boxes);
    GatherShadedBoxes(groups, boxes);
  }
  const TRules rules = Rules(page);
  if (!rules.empty()) {
    const TRules consolidated = ConsolidateRules(rules);
    SplitAtHorizontalRules(groups, consolidated);
    SplitAtVerticalRules(groups, consolidated);
  }
}

std::vector<TkWRectF> TkwRuledAndShadedInput::ShadedBoxes(const TkwPageData& page) {
  std::vector<TkWRectF> boxes;
  for (const TkwDocItem* item : page.GetDocItems()) {
    const auto* path = dynamic_cast<const TkwFormatterPathElements*>(item);
    if (path == nullptr || path->GetBoundingRect() == nullptr) continue;
    const TkWRectF& box = *path->GetBoundingRect();
    if (box.GetWidth() > kMinSide && box.GetHeight() > kMinSide && path->GetFillColor() != TkwRGBColor{255, 255, 255})
      boxes.push_back(box);
  }
  return boxes;
}

TkwRuledAndShadedInput::TRules TkwRuledAndShadedInput::Rules(const TkwPageData& page) {
  TRules rules;
  for (const TkwDocItem* item : page.GetDocItems()) {
    const auto* path = dynamic_cast<const TkwFormatterPathElements*>(item);
    if (path == nullptr || path->GetBoundingRect() == nullptr) continue;
    const TkWRectF& box = *path->GetBoundingRect();
    const bool wide = box.GetWidth() > kMinSide;
    const bool high = box.GetHeight() > kMinSide;
    if (wide == high) continue;
    if (box.GetWidth() > box.GetHeight())
      rules.emplace_back(box.GetX(), box.GetY(), box.GetRight(), box.GetY());
    else
      rules.emplace_back(box.GetX(), box.GetY(), box.GetX(), box.GetBottom());
  }
  return rules;
}

void TkwRuledAndShadedInput::SplitAtShadedBoxes(TGroups& groups, const std::vector<TkWRectF>& boxes) {
  for (const TkWRectF& r : boxes) {
    const std::size_t count = groups.size();
    for (std::size_t i = 0; i < count; ++i) {
      TkwFormatterGroup& g = *groups[i];
      if (g.GetBoundingRect() == nullptr) continue;
      const TkWRectF b = *g.GetBoundingRect();
      const bool spans = r.GetX() <= b.GetX() && b.GetRight() <= r.GetRight();
      const bool overTop = b.GetTop() <= r.GetTop() && r.GetTop() <= b.GetBottom();
      const bool overBottom = b.GetTop() <= r.GetBottom() && r.GetBottom() <= b.GetBottom();
      const bool within = b.GetX() <= r.GetX() && r.GetRight() <= b.GetRight() && b.GetY() <= r.GetY() &&
                          r.GetTop() <= b.GetBottom();
      TkwDocItemList inside;
      TkwDocItemList below;
      TkwDocItemList& lines = g.GetDocItems();
      const int last = lines.GetCount() - 1;
      // The lines from the box's top on: those whose baseline lies in the box, and those below it.
      const auto insideOrBelow = [&](int n, const TkwDocItem* item) -> TkwDocItemList* {
        const TkWRectF* lb = LineBox(item);
        if (n == 0 || lb == nullptr || !(lb->GetY() >= r.GetY())) return nullptr;
        return lb->GetY() <= r.GetBottom() ? &inside : &below;
      };
      if (spans && overTop && overBottom) {
        Distribute(lines, insideOrBelow);
      } else if (spans && overTop) {
        MoveItems(lines, below, [&](int n, const TkwDocItem* item) {
          const TkWRectF* lb = LineBox(item);
          return n > 0 && lb != nullptr && lb->GetY() >= r.GetY();
        });
      } else if (spans && overBottom) {
        // The block starts in the box: its lines in the box leave it.
        MoveItems(lines, inside, [&](int n, const TkwDocItem* item) {
          const TkWRectF* lb = LineBox(item);
          return n < last && lb != nullptr && lb->GetY() <= r.GetBottom();
        });
      } else if (within) {
        Distribute(lines, insideOrBelow);
      } else {
        continue;
      }
      SetGroupBounds(g);
      for (TkwDocItemList* moved : {&inside, &below}) {
        if (moved->IsEmpty()) continue;
        TkwFormatterGroup* group = NewGroup();
        for (TkwDocItem* line : *moved) group->GetDocItems().Add(line);
        SetGroupBounds(*group);
        groups.push_back(group);
      }
    }
  }
}

void TkwRuledAndShadedInput::GatherShadedBoxes(TGroups& groups, const std::vector<TkWRectF>& boxes) {
  const auto within = [](const TkWRectF& b, const TkWRectF& r) {
    return (b.GetLeft() >= r.GetLeft() || Near(b.GetLeft(), r.GetLeft())) &&
           (b.GetRight() <= r.GetRight() || Near(b.GetRight(), r.GetRight())) &&
           (b.GetTop() >= r.GetTop() || Near(b.GetTop(), r.GetTop())) &&
           (b.GetBottom() <= r.GetBottom() || Near(b.GetBottom(), r.GetBottom()));
  };
  for (const TkWRectF& r : boxes) {
    TkwFormatterGroup* first = nullptr;
    bool gathered = false;
    for (std::size_t i = 0; i < groups.size();) {
      TkwFormatterGroup* g = groups[i];
      if (g->GetBoundingRect() == nullptr || !within(*g->GetBoundingRect(), r)) {
        ++i;
      } else if (first == nullptr) {
        first = g;
        first->SetMayBeCell(true);
        ++i;
      } else {
        for (TkwDocItem* line : g->GetDocItems()) first->GetDocItems().Add(line);
        g->GetDocItems().Clear();
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
        gathered = true;
      }
    }
    if (!gathered) continue;
    // A later block may lie above the first: the cell reads top to bottom.
    TkwDocItemList& lines = first->GetDocItems();
    std::vector<TkwDocItem*> sorted(lines.begin(), lines.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const TkwDocItem* a, const TkwDocItem* b) {
      const TkWRectF* ba = LineBox(a);
      const TkWRectF* bb = LineBox(b);
      const double ya = ba != nullptr && std::isfinite(ba->GetY()) ? ba->GetY() : std::numeric_limits<double>::infinity();
      const double yb = bb != nullptr && std::isfinite(bb->GetY()) ? bb->GetY() : std::numeric_limits<double>::infinity();
      return ya < yb;
    });
    lines.Clear();
    for (TkwDocItem* line : sorted) lines.Add(line);
    SetGroupBounds(*first);
  }
}

TkwRuledAndShadedInput::TRules TkwRuledAndShadedInput::ConsolidateRules(const TRules& rules) {
  TRules grown;
  for (const bool horizontal : {true, false}) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (horizontal ? !IsHorizontal(rules[i]) : IsHorizontal(rules[i]) || !IsVertical(rules[i])) continue;
      TkwGraphicLine copy = rules[i];
      // Only a growth starts the search over, and each one moves an end to another rule's end: it ends.
      for (bool again = true; again;) {
        again = false;
        for (std::size_t j = 0; j < rules.size() && !again; ++j) {
          if (j == i) continue;
          again = horizontal ? IsHorizontal(rules[j]) && GrowHorizontal(copy, rules[j])
                             : IsVertical(rules[j]) && !IsHorizontal(rules[j]) && GrowVertical(copy, rules[j]);
        }
      }
      grown.push_back(copy);
    }
  }
  TRules exact;
  for (const TkwGraphicLine& rule : grown) {
    const bool duplicate = std::any_of(exact.begin(), exact.end(), [&](const TkwGraphicLine& kept) {
      return kept.GetStartX() == rule.GetStartX() && kept.GetStartY() == rule.GetStartY() &&
             kept.GetEndX() == rule.GetEndX() && kept.GetEndY() == rule.GetEndY();
    });
    if (!duplicate) exact.push_back(rule);
  }
  TRules result;
  for (const TkwGraphicLine& rule : exact) {
    const bool duplicate = std::any_of(result.begin(), result.end(), [&](const TkwGraphicLine& kept) {
      return Near(kept.GetStartX(), rule.GetStartX()) && Near(kept.GetStartY(), rule.GetStartY()) &&
             Near(kept.GetEndX(), rule.GetEndX()) && Near(kept.GetEndY(), rule.GetEndY());
    });
    if (!duplicate) result.push_back(rule);
  }
  return result;
}

void TkwRuledAndShadedInput::SplitAtHorizontalRules(TGroups& groups, const TRules& rules) {
  // Blocks split off go to the end of the list and are split by the rules below them in turn.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    TkwFormatterGroup& g = *groups[i];
    for (const TkwGraphicLine& rule : rules) {
      if (!IsHorizontal(rule) || g.GetBoundingRect() == nullptr) continue;
      const TkWRectF& b = *g.GetBoundingRect();
      const double y = rule.GetStartY();
      if (!(rule.GetStartX() <= b.GetX() && b.GetRight() <= rule.GetEndX() && b.GetY() <= y && y <= b.GetBottom()))
        continue;
      // The cut lies between a line on or above the rule and the next one below it: a rule over the first
      // line (inside the block's box, which reaches a line's height above the first baseline) cuts nothing.
      TkwDocItemList& lines = g.GetDocItems();
      int cut = -1;
      bool above = false;
      for (int n = 0; n < lines.GetCount() && cut < 0; ++n) {
        const TkWRectF* lb = LineBox(lines.GetItem(n));
        if (lb == nullptr) continue;
        if (lb->GetY() <= y)
          above = true;
        else if (n > 0 && above)
          cut = n;
        else
          break;
      }
      if (cut < 0) continue;
      TkwFormatterGroup* rest = NewGroup();
      MoveItems(lines, rest->GetDocItems(), [&](int n, const TkwDocItem*) { return n >= cut; });
      SetGroupBounds(g);
      SetGroupBounds(*rest);
      groups.push_back(rest);
    }
  }
}

void TkwRuledAndShadedInput::SplitAtVerticalRules(TGroups& groups, const TRules& rules) {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    TkwFormatterGroup& g = *groups[i];
    for (const TkwGraphicLine& rule : rules) {
      if (IsHorizontal(rule) || !IsVertical(rule) || g.GetBoundingRect() == nullptr) continue;
      const TkWRectF& b = *g.GetBoundingRect();
      const double x = rule.GetStartX();
      if (!(b.GetX() <= x && x <= b.GetRight() && rule.GetStartY() <= b.GetY() && b.GetBottom() <= rule.GetEndY()))
        continue;
      TkwFormatterGroup* right = nullptr;
      for (TkwDocItem* item : g.GetDocItems()) {
        auto* line = dynamic_cast<TkwFormatterLine*>(item);
        const TkWRectF* lb = line != nullptr ? line->GetBoundingRect() : nullptr;
        if (lb == nullptr || !(lb->GetX() <= x && x <= lb->GetRight() && rule.GetStartY() <= lb->GetY() &&
                               lb->GetY() <= rule.GetEndY()))
          continue;
        TkwDocItemList& elements = line->GetDocItems();
        int cut = -1;
        for (int n = 1; n < elements.GetCount() && cut < 0; ++n) {
          const TkWRectF* eb = ElementBox(elements.GetItem(n));
          if (eb != nullptr && eb->GetX() > x) cut = n;
        }
        if (cut < 0) continue;
        TkwFormatterLine* split = FMakers.Line();
        MoveItems(elements, split->GetDocItems(), [&](int n, const TkwDocItem*) { return n >= cut; });
        SetLineBounds(*line);
        SetLineBounds(*split);
        if (right == nullptr) right = NewGroup();
        right->GetDocItems().Add(split);
      }
      if (right == nullptr) continue;
      SetGroupBounds(g);
      SetGroupBounds(*right);
      groups.push_back(right);
    }
  }
}

TkwFormatterGroup* TkwRuledAndShadedInput::NewGroup() { return FMakers.Group(); }

void TkwRuledAndShadedInput::SetGroupBounds(TkwFormatterGroup& group) {
  const TkWRectF* first = nullptr;
  const TkWRectF* last = nullptr;
  double left = 99999999;
  double right = -99999999;
  for (const TkwDocItem* item : group.GetDocItems()) {
    const TkWRectF* box = LineBox(item);
    if (box == nullptr) continue;
    if (first == nullptr) first = box;
    last = box;
    left = std::min(left, box->GetX());
    right = std::max(right, box->GetRight());
  }
  if (first == nullptr) return;
  TkWRectF* box = group.GetBoundingRect();
  if (box == nullptr) {
    box = FMakers.Box();
    group.SetBoundingRect(box);
  }
  const double top = first->GetY() - first->GetHeight();
  *box = TkWRectF(left, top, right - left, last->GetY() - top);
  group.SetLeft(left);
  group.SetRight(right);
  group.SetCenter(left + (right - left) / 2);
}

void TkwRuledAndShadedInput::SetLineBounds(TkwFormatterLine& line) {
  const TkWRectF* first = nullptr;
  const TkWRectF* last = nullptr;
  double height = 0;
  for (const TkwDocItem* item : line.GetDocItems()) {
    const TkWRectF* box = ElementBox(item);
    if (box == nullptr) continue;
    if (first == nullptr) first = box;
    last = box;
    height = std::max(height, box->GetHeight());
  }
  if (first == nullptr) return;
  TkWRectF* box = line.GetBoundingRect();
  if (box == nullptr) {
    box = FMakers.Box();
    line.SetBoundingRect(box);
  }
  const double width = last->GetRight() - first->GetX();
  *box = TkWRectF(first->GetX(), first->GetY(), width, height);
  line.SetLeft(first->GetX());
  line.SetRight(first->GetX() + width);
  line.SetCenter(first->GetX() + width / 2);
}

}  // namespace kw
