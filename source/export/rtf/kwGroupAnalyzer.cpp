#include "kwGroupAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kwvSpaceWidth.h"

namespace kw {

namespace {

// Size of the font taken for a line without text elements, which the measurer gives "Arial" 10.
constexpr int kDefaultFontSize = 10;

const TkWRectF& Box(const TkwFloatBoundsItem& item) { return *item.GetBoundingRect(); }

TkwFormatterLine* LineAt(const TkwFormatterGroup& group, int index) {
  return static_cast<TkwFormatterLine*>(group.GetDocItems().GetItem(index));
}

TkwFormatterLine* LastLine(const TkwFormatterGroup& group) {
  return LineAt(group, group.GetDocItems().GetCount() - 1);
}

bool Near(double a, double b) noexcept { return std::abs(b - a) <= TkwGroupAnalyzer::kNear; }
bool Close(double a, double b) noexcept { return std::abs(b - a) <= TkwGroupAnalyzer::kClose; }

// h's span lies within g's, an edge within kClose of g's edge counting as inside.
bool Within(const TkwFormatterGroup& h, const TkwFormatterGroup& g) noexcept {
  const double hl = h.GetLeft();
  const double hr = h.GetRight();
  const double gl = g.GetLeft();
  const double gr = g.GetRight();
  return (hl >= gl || Close(hl, gl)) && (hl <= gr || Close(hl, gr)) && (hr >= gl || Close(hr, gl)) &&
         (hr <= gr || Close(hr, gr));
}

// The box reaches into the span [c0, r0] or covers it.
bool Meets(const TkWRectF& box, double c0, double r0) noexcept {
  const double x = box.GetX();
  const double right = box.GetRight();
  return (x >= c0 && x <= r0) || (right >= c0 && right <= r0) || (x <= c0 && right >= r0);
}

// Sort key of an item of a line: its box's X; what has no finite X goes last.
double ItemX(const TkwDocItem* item) noexcept {
  const auto* element = dynamic_cast<const TkwTextElement*>(item);
  const TkWRectF* box = element != nullptr ? element->GetBoundingRect() : nullptr;
  return box != nullptr && std::isfinite(box->GetX()) ? box->GetX() : std::numeric_limits<double>::infinity();
}

// The font of the line's text element with the largest size (the first on ties); nullptr, and the default
// size, when the line has none.
const TkwFont* LargestFont(const TkwFormatterLine& line, int& size) {
  const TkwFont* best = nullptr;
  size = kDefaultFontSize;
  for (const TkwDocItem* item : line.GetDocItems()) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    const TkwFont* font = element != nullptr ? element->GetFont() : nullptr;
    if (font != nullptr && (best == nullptr || font->Size > size)) {
      best = font;
      size = font->Size;
    }
  }
  return best;
}

// Which edge a block and a line share, in the block's order of trial: 1 left, 2 centre, 3 right, 0 none.
int SharedEdge(const TkwFormatterGroup& group, const TkwFormatterLine& line) noexcept {
  const int selected = group.GetSelectedPoint();
  if ((selected == 0 || selected == 1) && Near(group.GetLeft(), line.GetLeft())) return 1;
  if ((selected == 0 || selected == 2) && Near(group.GetCenter(), line.GetCenter())) return 2;
  if ((selected == 0 || selected == 3) && Near(group.GetRight(), line.GetRight())) return 3;
  return 0;
}

// Widens the block's edges for a line it takes on the edge `edge`.
void Widen(TkwFormatterGroup& group, const TkwFormatterLine& line, int edge) {
  const TkWRectF& box = Box(line);
  const int selected = group.GetSelectedPoint();
  const double left = std::min(group.GetLeft(), box.GetX());
  const double right = std::max(group.GetRight(), box.GetRight());
  if (selected == 0) {
    group.SetSelectedPoint(edge);
    group.SetLeft(left);
    group.SetRight(right);
    group.SetCenter(left + (right - left) / 2);
  } else if (selected == 1) {
    group.SetRight(right);
    group.SetCenter(group.GetLeft() + (right - group.GetLeft()) / 2);
  } else if (selected == 2) {
    group.SetLeft(left);
    group.SetRight(right);
  } else {
    group.SetLeft(left);
    group.SetCenter(left + (group.GetRight() - left) / 2);
  }
}

void AppendLines(TkwFormatterGroup& to, const TkwFormatterGroup& from) {
  for (TkwDocItem* line : from.GetDocItems()) to.GetDocItems().Add(line);
}

}  // namespace

TkwGroupAnalyzer::TkwGroupAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData,
                                   TkwSpaceWidths* spaceWidths)
    : TkwAnalyzer(unFormattedData, formattedData), FSpaceWidths(spaceWidths) {
  if (FSpaceWidths == nullptr) {
    FOwnSpaceWidths = std::make_unique<TkwSpaceWidths>();
    FSpaceWidths = FOwnSpaceWidths.get();
  }
}

TkwGroupAnalyzer::~TkwGroupAnalyzer() = default;

TkwFormatterGroup* TkwGroupAnalyzer::NewGroup(TkwFormatterLine* line) {
  auto* group = Make<TkwFormatterGroup>();
  group->SetLeft(line->GetLeft());
  group->SetCenter(line->GetCenter());
  group->SetRight(line->GetRight());
  return group;
}

// The block's box spans all its lines; a box kept from before a line left it would pass on an extent that
// no line has.
void TkwGroupAnalyzer::SetBounds(TkwFormatterGroup& group) {
  TkWRectF* box = group.GetBoundingRect();
  if (box == nullptr) {
    box = Make<TkWRectF>(0, 0, 0, 0);
    group.SetBoundingRect(box);
  }
  const TkwDocItemList& lines = group.GetDocItems();
  if (lines.IsEmpty()) {
    *box = TkWRectF(0, 0, 0, 0);
    group.SetLeft(0);
    group.SetRight(0);
    group.SetCenter(0);
    return;
  }
  double left = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  for (int n = 0; n < lines.GetCount(); ++n) {
    const TkWRectF& line = Box(*LineAt(group, n));
    left = std::min(left, line.GetX());
    right = std::max(right, line.GetRight());
  }
  const TkWRectF& first = Box(*LineAt(group, 0));
  const TkWRectF& last = Box(*LastLine(group));
  const double y = first.GetY() - first.GetHeight();
  *box = TkWRectF(left, y, right - left, last.GetY() - y);
  group.SetLeft(left);
  group.SetRight(right);
  group.SetCenter(left + (right - left) / 2);
}

// The line rule of the line analyser: from the first element's X to the last one's right, as tall as the
// tallest element, on the first element's baseline.
void TkwGroupAnalyzer::SetLineBounds(TkwFormatterLine& line) {
  const TkWRectF* first = nullptr;
  const TkWRectF* last = nullptr;
  double height = 0;
  for (const TkwDocItem* item : line.GetDocItems()) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    const TkWRectF* box = element != nullptr ? element->GetBoundingRect() : nullptr;
    if (box == nullptr) continue;
    if (first == nullptr) first = box;
    last = box;
    height = std::max(height, box->GetHeight());
  }
  if (first == nullptr) return;
  const double width = last->GetRight() - first->GetX();
  TkWRectF* box = line.GetBoundingRect();
  if (box == nullptr) {
    box = Make<TkWRectF>(0, 0, 0, 0);
    line.SetBoundingRect(box);
  }
  *box = TkWRectF(first->GetX(), first->GetY(), width, height);
  line.SetLeft(first->GetX());
  line.SetRight(first->GetX() + width);
  line.SetCenter(first->GetX() + width / 2);
}

TkwGroupAnalyzer::TGroups TkwGroupAnalyzer::PlaceLines(const std::vector<TkwFormatterLine*>& lines) {
  TGroups groups;
  // The open blocks, in list order: only they take lines, conflict or get closed, and a closed block never
  // opens again.
  TGroups open;
  TGroups stillOpen;
  for (TkwFormatterLine* line : lines) {
    // The first open block that shares an edge with the line and whose last line lies close above takes it,
    // unless another open block has an edge within the line's span: then none does.
    bool placed = false;
    for (TkwFormatterGroup* group : open) {
      const int edge = SharedEdge(*group, *line);
      if (edge == 0 || !(Box(*line).GetY() - Box(*LastLine(*group)).GetY() < kLineDistance)) continue;
      const auto inside = [&](double x) { return x >= line->GetLeft() && x <= line->GetRight(); };
      const bool conflict = std::any_of(open.begin(), open.end(), [&](const TkwFormatterGroup* other) {
        return other != group && (inside(other->GetLeft()) || inside(other->GetRight()));
      });
      if (conflict) break;
      Widen(*group, *line, edge);
      group->GetDocItems().Add(line);
      placed = true;
      break;
    }
    if (placed) continue;

    // A new block; the open blocks it overlaps are closed, and give up their last line unless the new line
    // starts below it.
    TkwFormatterGroup* fresh = NewGroup(line);
    stillOpen.clear();
    const std::size_t existing = groups.size();
    for (TkwFormatterGroup* group : open) {
      if (group->GetLeft() > fresh->GetRight() || fresh->GetLeft() > group->GetRight()) {
        stillOpen.push_back(group);
        continue;
      }
      group->SetIsOpen(false);
      TkwFormatterLine* last = LastLine(*group);
      if (Box(*line).GetY() - Box(*line).GetHeight() > Box(*last).GetY()) continue;
      group->GetDocItems().Delete(group->GetDocItems().GetCount() - 1);
      TkwFormatterGroup* own = NewGroup(last);
      own->GetDocItems().Add(last);
      groups.push_back(own);
    }
    stillOpen.insert(stillOpen.end(), groups.begin() + static_cast<std::ptrdiff_t>(existing), groups.end());
    fresh->GetDocItems().Add(line);
    groups.push_back(fresh);
    stillOpen.push_back(fresh);
    std::swap(open, stillOpen);
  }
  // A closed block whose only line left it has no extent; it would reach later stages as geometry.
  std::erase_if(groups, [](const TkwFormatterGroup* group) { return group->GetDocItems().IsEmpty(); });
  return groups;
}

// Neighbouring single-line blocks on one level whose gap is below kJoinSpaces spaces become one line.
void TkwGroupAnalyzer::JoinSingleLines(TGroups& groups) {
  std::size_t i = 0;
  while (i + 1 < groups.size()) {
    TkwFormatterGroup& a = *groups[i];
    TkwFormatterGroup& b = *groups[i + 1];
    if (a.GetDocItems().GetCount() == 1 && b.GetDocItems().GetCount() == 1 &&
        Close(Box(a).GetY(), Box(b).GetY())) {
      TkwFormatterLine& lineA = *LineAt(a, 0);
      const TkwFormatterLine& lineB = *LineAt(b, 0);
      int sizeA = 0;
      int sizeB = 0;
      const TkwFont* fontA = LargestFont(lineA, sizeA);
      const TkwFont* fontB = LargestFont(lineB, sizeB);
      const double w = FSpaceWidths->Measure(sizeA > sizeB ? fontA : fontB);
      if (kJoinSpaces * w > Box(b).GetX() - Box(a).GetRight()) {
        // In reading order: the second block may lie left of the first.
        std::vector<TkwDocItem*> items(lineA.GetDocItems().begin(), lineA.GetDocItems().end());
        items.insert(items.end(), lineB.GetDocItems().begin(), lineB.GetDocItems().end());
        std::stable_sort(items.begin(), items.end(),
                         [](const TkwDocItem* x, const TkwDocItem* y) { return ItemX(x) < ItemX(y); });
        lineA.GetDocItems().Clear();
        for (TkwDocItem* item : items) lineA.GetDocItems().Add(item);
        SetLineBounds(lineA);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        SetBounds(a);
        continue;
      }
    }
    ++i;
  }
}

// A block takes the nearest block above it that lies within its span, when no other block between the two
// reaches into their joint span.
void TkwGroupAnalyzer::MergeUpwards(TGroups& groups) {
  std::size_t i = 1;
  while (i < groups.size()) {
    TkwFormatterGroup* g = groups[i];
    const TkWRectF gb = Box(*g);
    TkwFormatterGroup* t = nullptr;
    std::size_t tIndex = 0;
    for (std::size_t j = 0; j <= i && Box(*groups[j]).GetY() <= gb.GetY(); ++j) {
      TkwFormatterGroup* h = groups[j];
      if (h == g || !Within(*h, *g)) continue;
      if (t == nullptr || Box(*h).GetY() > Box(*t).GetY()) {
        t = h;
        tIndex = j;
      }
    }
    if (t == nullptr) {
      ++i;
      continue;
    }
    const TkWRectF tb = Box(*t);
    const double c0 = gb.GetX() >= tb.GetX() ? tb.GetX() : gb.GetX();
    const double r0 = tb.GetRight() >= gb.GetRight() ? tb.GetRight() : gb.GetRight();
    bool blocked = false;
    for (std::size_t k = 0; k < i && !blocked; ++k) {
      if (groups[k] == t) continue;
      const TkWRectF& kb = Box(*groups[k]);
      if (!Meets(kb, c0, r0)) continue;
      blocked = (tb.GetBottom() <= kb.GetY() && kb.GetY() <= gb.GetBottom()) ||
                (tb.GetY() <= kb.GetBottom() && kb.GetBottom() <= gb.GetY());
    }
    // Holds whenever t lies above g, however far: SplitAtGaps cuts what this joins across a wide gap.
    if (!blocked && tb.GetBottom() - gb.GetY() < kLineDistance) {
      AppendLines(*t, *g);
      groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
      SetBounds(*t);
      i = tIndex;
      continue;
    }
    ++i;
  }
}

// A block takes the nearest block below it that lies within its span, when no other block reaches into
// their joint span between or beside them.
void TkwGroupAnalyzer::MergeDownwards(TGroups& groups) {
  std::size_t i = 0;
  while (i + 1 < groups.size()) {
    TkwFormatterGroup* g = groups[i];
    const TkWRectF gb = Box(*g);
    TkwFormatterGroup* t = nullptr;
    std::size_t tIndex = 0;
    for (std::size_t j = i + 1; j < groups.size() && Box(*groups[j]).GetY() >= gb.GetY(); ++j) {
      TkwFormatterGroup* h = groups[j];
      if (!Within(*h, *g)) continue;
      if (t == nullptr || Box(*h).GetY() < Box(*t).GetY()) {
        t = h;
        tIndex = j;
      }
    }
    if (t == nullptr) {
      ++i;
      continue;
    }
    const TkWRectF tb = Box(*t);
    const double c0 = gb.GetX() < tb.GetX() ? gb.GetX() : tb.GetX();
    const double r0 = tb.GetRight() >= gb.GetRight() ? tb.GetRight() : gb.GetRight();
    bool blocked = false;
    for (std::size_t k = i + 1; k < groups.size() && !blocked && Box(*groups[k]).GetY() <= tb.GetBottom(); ++k) {
      if (groups[k] == t) continue;
      const TkWRectF& kb = Box(*groups[k]);
      if (!Meets(kb, c0, r0)) continue;
      blocked = (gb.GetBottom() <= kb.GetY() && kb.GetY() <= tb.GetBottom()) ||
                (gb.GetY() <= kb.GetBottom() && kb.GetBottom() <= tb.GetY()) || kb.GetY() >= tb.GetY() ||
                kb.GetBottom() >= tb.GetY();
    }
    if (!blocked && gb.GetBottom() - tb.GetY() < kLineDistance) {
      AppendLines(*g, *t);
      groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(tIndex));
      SetBounds(*g);
      continue;
    }
    ++i;
  }
}

// A block is cut before a line that starts more than kLineDistance below the bottom of the line before it.
void TkwGroupAnalyzer::SplitAtGaps(TGroups& groups) {
  std::size_t i = 0;
  while (i < groups.size()) {
    TkwFormatterGroup& group = *groups[i];
    TkwDocItemList& lines = group.GetDocItems();
    int cut = 0;
    for (int n = 1; n < lines.GetCount() && cut == 0; ++n) {
      const TkWRectF& a = Box(*LineAt(group, n - 1));
      const TkWRectF& b = Box(*LineAt(group, n));
      if (b.GetY() - (a.GetY() + a.GetHeight()) > kLineDistance) cut = n;
    }
    if (cut == 0) {
      ++i;
      continue;
    }
    auto* rest = Make<TkwFormatterGroup>();
    for (int n = cut; n < lines.GetCount(); ++n) rest->GetDocItems().Add(lines.GetItem(n));
    while (lines.GetCount() > cut) lines.Delete(lines.GetCount() - 1);
    groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
    SetBounds(group);
    SetBounds(*rest);
  }
}

void TkwGroupAnalyzer::Refine(TGroups& groups) {
  for (TkwFormatterGroup* group : groups) SetBounds(*group);
  // Every pass only removes blocks, so each loop ends.
  for (;;) {
    JoinSingleLines(groups);
    const std::size_t joined = groups.size();
    for (std::size_t before = 0; before != groups.size();) {
      before = groups.size();
      MergeUpwards(groups);
    }
    for (std::size_t before = 0; before != groups.size();) {
      before = groups.size();
      MergeDownwards(groups);
    }
    if (groups.size() == joined) break;
  }
  SplitAtGaps(groups);
}

void TkwGroupAnalyzer::Analyze(TkwPageMargins* pageMargin, double pageWidth, double pageHight, TObject*) {
  FPageMargin = pageMargin;
  FPageWidth = pageWidth;
  FPageHeight = pageHight;
  TkwDataCollection* input = GetUnformattedData();
  if (input == nullptr) return;
  std::vector<TkwFormatterLine*> lines;
  for (TkwDocItem* item : input->GetCollection()) {
    auto* line = dynamic_cast<TkwFormatterLine*>(item);
    if (line != nullptr && line->GetBoundingRect() != nullptr) lines.push_back(line);
  }
  TGroups groups = PlaceLines(lines);
  Refine(groups);
  if (TkwDataCollection* output = GetFormattedData())
    for (TkwFormatterGroup* group : groups) output->GetCollection().Add(group);
}

}  // namespace kw
