#include "kwAnalyzer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "Exceptions.h"
#include "kwWordGaps.h"
#include "kwvSpaceWidth.h"

namespace kw {

namespace {

// Points per pixel at 96 dpi.
constexpr double kPointsPerPixel = 72.0 / 96.0;
// Superscript and subscript runs are set in a font this much larger, as the line they join.
constexpr double kScriptScale = 1.53;
constexpr int kMaxFontSize = std::numeric_limits<int>::max() / 2;

TkwTextElement* AsElement(TkwDocItem* item) noexcept { return dynamic_cast<TkwTextElement*>(item); }

bool IsUsable(const TkwTextElement& element) noexcept {
  const TkWRectF* box = element.GetBoundingRect();
  return box != nullptr && std::isfinite(box->GetX()) && std::isfinite(box->GetY()) &&
         std::isfinite(box->GetWidth()) && std::isfinite(box->GetHeight());
}

const TkWRectF& BoxOf(const TkwDocItem* item) { return *static_cast<const TkwTextElement*>(item)->GetBoundingRect(); }

const TkWRectF& LineBox(const TkwFormatterLine& line) { return *line.GetBoundingRect(); }

TkwTextElement* LastElement(const TkwFormatterLine& line) {
  return static_cast<TkwTextElement*>(line.GetDocItems().GetItem(line.GetDocItems().GetCount() - 1));
}

// Stable, by the X of the element boxes.
void SortByX(TkwDocItemList& items) {
  std::vector<TkwDocItem*> sorted(items.begin(), items.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TkwDocItem* a, const TkwDocItem* b) { return BoxOf(a).GetX() < BoxOf(b).GetX(); });
  items.Clear();
  for (TkwDocItem* item : sorted) items.Add(item);
}

// Appends the items of `from` and sorts the whole by X, stably. Both lists are already in X order (every line
// is kept so), so a merge gives what sorting the joined list would.
void AppendSortedByX(TkwDocItemList& to, const TkwDocItemList& from) {
  std::vector<TkwDocItem*> items(to.begin(), to.end());
  const auto middle = static_cast<std::ptrdiff_t>(items.size());
  items.insert(items.end(), from.begin(), from.end());
  std::inplace_merge(items.begin(), items.begin() + middle, items.end(),
                     [](const TkwDocItem* a, const TkwDocItem* b) { return BoxOf(a).GetX() < BoxOf(b).GetX(); });
  to.Clear();
  for (TkwDocItem* item : items) to.Add(item);
}

bool IsBlank(char16_t c) noexcept {
  return c == u' ' || c == u'\t' || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

// A mark that leaders are made of: a run of one of them, close together, leads the eye along a row.
bool IsLeaderMark(char16_t c) noexcept {
  return c == u'.' || c == u'_' || c == u'-' || c == 0x00B7 || (c >= 0x2024 && c <= 0x2027) || c == 0x2219 ||
         c == 0x22C5;
}

// For each character, whether the gap before it lies inside a leader: a run of one mark (blanks between them
// aside), each at most two ems from the one before, and the gaps between it and the glyphs before and after it
// where these are no farther than the run's step (a leader set on a grid starts and ends within a step of its
// text). Marks farther apart (a dash in each cell of a row) are no leader.
std::vector<bool> InsideLeaders(const UnicodeString& text, const TkWRectFList& boxes, double em) {
  std::vector<bool> inside(text.size(), false);
  std::vector<int> marks;  // the characters that are no blanks
  for (int j = 0; j < static_cast<int>(text.size()); ++j)
    if (!IsBlank(text[static_cast<std::size_t>(j)])) marks.push_back(j);
  if (marks.size() < 2) return inside;
  const auto same = [&](std::size_t k) {  // marks k and k + 1 are one leader mark
    const char16_t c = text[static_cast<std::size_t>(marks[k])];
    return IsLeaderMark(c) && text[static_cast<std::size_t>(marks[k + 1])] == c;
  };
  const auto x = [&](std::size_t k) { return boxes.GetItem(marks[k])->GetX(); };
  const auto pitch = [&](std::size_t k) { return x(k + 1) - x(k); };
  const auto mark = [&](int from, int to) {  // the gaps before the characters (from, to]
    for (int j = from + 1; j <= to; ++j) inside[static_cast<std::size_t>(j)] = true;
  };
  std::vector<bool> paired(marks.size() - 1, false);
  for (std::size_t k = 0; k + 1 < marks.size(); ++k) paired[k] = same(k) && pitch(k) > 0 && pitch(k) <= 2 * em;
  for (std::size_t k = 0; k < paired.size();) {
    if (!paired[k]) {
      ++k;
      continue;
    }
    std::size_t last = k;  // the leader's marks are k to last + 1
    while (last + 1 < paired.size() && paired[last + 1]) ++last;
    mark(marks[k], marks[last + 1]);
    const double step = (x(last + 1) - x(k)) / static_cast<double>(last + 1 - k);
    if (k > 0 && x(k) - boxes.GetItem(marks[k - 1])->GetRight() <= 1.1 * step) mark(marks[k - 1], marks[k]);
    if (last + 2 < marks.size() && x(last + 2) - boxes.GetItem(marks[last + 1])->GetRight() <= 1.1 * step)
      mark(marks[last + 1], marks[last + 2]);
    k = last + 1;
  }
  return inside;
}

bool IsHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// Folds a superscript or subscript run into the line it belongs to: the line's baseline and height, and
// with `scale` a larger font.
void MakeScript(TkwDocItemList& items, TkwTextAlignment alignment, const TkWRectF& target, bool scale) {
  for (TkwDocItem* item : items) {
    auto* element = static_cast<TkwTextElement*>(item);
    element->SetTextAlignment(alignment);
    if (TkwFont* font = element->GetFont(); font != nullptr && scale) {
      const double scaled = std::ceil(font->Size * kScriptScale);
      font->Size = static_cast<int>(std::clamp(scaled, -double(kMaxFontSize), double(kMaxFontSize)));
    }
    TkWRectF* box = element->GetBoundingRect();
    box->SetY(target.GetY());
    box->SetHeight(target.GetHeight());
  }
}

// The font of the element with the largest size (the first on ties); nullptr when none has a font.
const TkwTextElement* LargestFontElement(const TkwFormatterLine& line, int& size) {
  const TkwTextElement* best = nullptr;
  size = std::numeric_limits<int>::min();
  for (TkwDocItem* item : line.GetDocItems()) {
    const auto* element = static_cast<const TkwTextElement*>(item);
    if (element->GetFont() != nullptr && (best == nullptr || element->GetFont()->Size > size)) {
      best = element;
      size = element->GetFont()->Size;
    }
  }
  return best;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

TkwAnalyzer::~TkwAnalyzer() = default;

TkwGutterIndex::TkwGutterIndex(const std::vector<TkwFormatterLine*>& lines) {
  FByBaseline.reserve(lines.size());
  for (const TkwFormatterLine* line : lines)
    if (line->GetBoundingRect() != nullptr && std::isfinite(LineBox(*line).GetY()))
      FByBaseline.emplace_back(LineBox(*line).GetY(), line);
  std::stable_sort(FByBaseline.begin(), FByBaseline.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  FLevelOf.resize(FByBaseline.size());
  FEntryOf.reserve(FByBaseline.size());
  for (std::size_t e = 0; e < FByBaseline.size(); ++e) {
    if (e == 0 || FByBaseline[e].first != FByBaseline[e - 1].first) FLevelStart.push_back(e);
    FLevelOf[e] = FLevelStart.size() - 1;
    FEntryOf.emplace_back(FByBaseline[e].second, e);
  }
  FLevelStart.push_back(FByBaseline.size());
  std::sort(FEntryOf.begin(), FEntryOf.end());
  FInk.resize(FByBaseline.size());
  FLevels.resize(FLevelStart.size() - 1);
}

TkwGutterIndex::~TkwGutterIndex() = default;

bool TkwGutterIndex::IsGutter(const TkwFormatterLine& left, const TkwFormatterLine& right, double rightEnd) const {
  const TkWRectF& a = LineBox(left);
  const TkWRectF& b = LineBox(right);
  return Ask({a.GetY(), std::max(a.GetHeight(), b.GetHeight()), a.GetX(), a.GetRight(), b.GetX(),
              std::max(rightEnd, b.GetRight()), &left, &right});
}

bool TkwGutterIndex::IsGutter(const TkwFormatterLine& line, double gapLeft, double gapRight) const {
  const TkWRectF& box = LineBox(line);
  return Ask({box.GetY(), box.GetHeight(), box.GetX(), gapLeft, gapRight, box.GetRight(), &line, nullptr});
}

void TkwGutterIndex::Changed(const TkwFormatterLine& line) {
  auto it = std::lower_bound(FEntryOf.begin(), FEntryOf.end(), std::make_pair(&line, std::size_t{0}));
  for (; it != FEntryOf.end() && it->first == &line; ++it) {
    FInk[it->second].Valid = false;
    FLevels[FLevelOf[it->second]].Valid = false;
  }
}

const TkwGutterIndex::TInk& TkwGutterIndex::InkOf(std::size_t entry) const {
  TInk& ink = FInk[entry];
  const TkwFormatterLine& line = *FByBaseline[entry].second;
  if (ink.Valid && ink.Items == line.GetDocItems().GetCount()) return ink;
  ink.Valid = true;
  ink.Items = line.GetDocItems().GetCount();
  ink.Boxes.clear();
  for (const TkwDocItem* item : line.GetDocItems()) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    if (element == nullptr || element->GetBoundingRect() == nullptr) continue;
    const TkWRectF& box = *element->GetBoundingRect();
    if (std::isfinite(box.GetX()) && std::isfinite(box.GetRight())) ink.Boxes.emplace_back(box.GetX(), box.GetRight());
  }
  std::sort(ink.Boxes.begin(), ink.Boxes.end());
  ink.Reach.resize(ink.Boxes.size());
  ink.Regular = true;
  ink.Low = std::numeric_limits<double>::infinity();
  ink.High = -std::numeric_limits<double>::infinity();
  double reach = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < ink.Boxes.size(); ++k) {
    const auto [x, right] = ink.Boxes[k];
    reach = std::max(reach, right);
    ink.Reach[k] = reach;
    ink.Regular = ink.Regular && right >= x;
    ink.Low = std::min({ink.Low, x, right});
    ink.High = std::max({ink.High, x, right});
  }
  return ink;
}

const TkwGutterIndex::TLevel& TkwGutterIndex::LevelAt(std::size_t index) const {
  TLevel& level = FLevels[index];
  if (level.Valid) return level;
  level.Valid = true;
  level.Entries.clear();
  for (std::size_t e = FLevelStart[index]; e < FLevelStart[index + 1]; ++e) level.Entries.push_back(e);
  for (std::size_t e : level.Entries) InkOf(e);
  std::stable_sort(level.Entries.begin(), level.Entries.end(),
                   [&](std::size_t a, std::size_t b) { return FInk[a].Low < FInk[b].Low; });
  level.Lows.clear();
  for (std::size_t e : level.Entries) level.Lows.push_back(FInk[e].Low);
  level.Leaves = 1;
  while (level.Leaves < level.Entries.size()) level.Leaves *= 2;
  const double none = -std::numeric_limits<double>::infinity();
  level.MaxHigh.assign(2 * level.Leaves, none);
  level.MaxWidth.assign(2 * level.Leaves, none);
  for (std::size_t k = 0; k < level.Entries.size(); ++k) {
    const TInk& ink = FInk[level.Entries[k]];
    level.MaxHigh[level.Leaves + k] = ink.High;
    // A line without finite boxes has no width (its Low is infinite, its High minus infinite).
    level.MaxWidth[level.Leaves + k] = ink.Boxes.empty() ? none : ink.High - ink.Low;
  }
  for (std::size_t node = level.Leaves - 1; node >= 1; --node) {
    level.MaxHigh[node] = std::max(level.MaxHigh[2 * node], level.MaxHigh[2 * node + 1]);
    level.MaxWidth[node] = std::max(level.MaxWidth[2 * node], level.MaxWidth[2 * node + 1]);
  }
  return level;
}

namespace {

// Calls visit(entry), in order of left ends, for the lines among the first `count` of `level` whose right end
// passes `highAbove` and whose width is at least `minWidth`, until visit returns true; whether one did.
template <typename TLevel, typename TVisit>
bool VisitLines(const TLevel& level, std::size_t count, double highAbove, double minWidth, TVisit&& visit) {
  if (count == 0) return false;
  // Node `node` covers the leaves [first, first + size).
  const auto walk = [&](const auto& self, std::size_t node, std::size_t first, std::size_t size) -> bool {
    if (first >= count || !(level.MaxHigh[node] > highAbove) || !(level.MaxWidth[node] >= minWidth)) return false;
    if (size == 1) return visit(level.Entries[first]);
    const std::size_t half = size / 2;
    return self(self, 2 * node, first, half) || self(self, 2 * node + 1, first + half, half);
  };
  return walk(walk, 1, 0, level.Leaves);
}

}  // namespace

// What the lines near the gap show beside the strip: the literal walk over one line's boxes, and the same
// answer from the boxes near the strip only, for lines whose boxes all end right of their X.
struct TkwGutterIndex::TSides {
  double StripLeft;
  double StripRight;
  double TextLeft;
  double TextRight;
  double Column;

  double Strip() const { return StripRight - StripLeft; }

  void Walk(const TInk& ink, bool& left, bool& right) const {
    const double strip = Strip();
    double runLeft = 0;
    double runRight = -std::numeric_limits<double>::infinity();
    double runStart = std::numeric_limits<double>::infinity();
    double runEnd = 0;
    for (const auto& [x, r] : ink.Boxes) {
      if (r <= StripLeft) {
        if (x - runRight >= strip) runLeft = x;
        runRight = std::max(runRight, r);
      } else if (x >= StripRight) {
        if (!std::isfinite(runStart)) runStart = runEnd = x;
        else if (x - runEnd >= strip) break;
        runEnd = std::max(runEnd, r);
      }
    }
    left = std::isfinite(runRight) && runRight - runLeft >= Column && runRight > TextLeft;
    right = std::isfinite(runStart) && runEnd - runStart >= Column && runStart < TextRight;
  }

  bool Fast(const TInk& ink) const { return ink.Regular && std::isfinite(Strip()) && std::isfinite(Column); }

  // The boxes with X left of the strip's right edge.
  static std::size_t Before(const TInk& ink, double x) {
    return static_cast<std::size_t>(
        std::lower_bound(ink.Boxes.begin(), ink.Boxes.end(), x, [](const auto& box, double v) { return box.first < v; }) -
        ink.Boxes.begin());
  }

  bool Left(const TInk& ink) const {
    if (!Fast(ink)) {
      bool left = false;
      bool right = false;
      Walk(ink, left, right);
      return left;
    }
    // The boxes that end left of the strip all come before the strip's right edge; those before `clean` all
    // end left of the strip, so the walk over them is known from the running right end: the run ends at the
    // last of them and starts at the last box clear of all before it by the strip's width (or, where the run
    // is found a column wide before that, anywhere left of where it was found).
    const double strip = Strip();
    const std::size_t before = Before(ink, StripRight);
    const std::size_t clean = static_cast<std::size_t>(
        std::partition_point(ink.Reach.begin(), ink.Reach.begin() + static_cast<std::ptrdiff_t>(before),
                             [&](double reach) { return reach <= StripLeft; }) -
        ink.Reach.begin());
    double runLeft = 0;
    double runRight = -std::numeric_limits<double>::infinity();
    if (clean > 0) {
      runRight = ink.Reach[clean - 1];
      for (std::size_t k = clean - 1;; --k) {
        const double x = ink.Boxes[k].first;
        const double reach = k > 0 ? ink.Reach[k - 1] : -std::numeric_limits<double>::infinity();
        if (x - reach >= strip || runRight - x >= Column || k == 0) {
          runLeft = x;
          break;
        }
      }
    }
    for (std::size_t k = clean; k < before; ++k) {
      const auto [x, r] = ink.Boxes[k];
      if (r > StripLeft) continue;
      if (x - runRight >= strip) runLeft = x;
      runRight = std::max(runRight, r);
    }
    return std::isfinite(runRight) && runRight - runLeft >= Column && runRight > TextLeft;
  }

  bool Right(const TInk& ink) const {
    if (!Fast(ink)) {
      bool left = false;
      bool right = false;
      Walk(ink, left, right);
      return right;
    }
    const double strip = Strip();
    std::size_t k = Before(ink, StripRight);
    if (k == ink.Boxes.size()) return false;
    const double runStart = ink.Boxes[k].first;
    double runEnd = std::max(runStart, ink.Boxes[k].second);
    for (++k; k < ink.Boxes.size() && !(runEnd - runStart >= Column); ++k) {
      const auto [x, r] = ink.Boxes[k];
      if (x - runEnd >= strip) break;
      runEnd = std::max(runEnd, r);
    }
    return runEnd - runStart >= Column && runStart < TextRight;
  }
};

bool TkwGutterIndex::Ask(const TQuery& q) const {
  if (!(q.GapRight > q.GapLeft) || !std::isfinite(q.Y) || !(q.Height > 0)) return false;
  const double reach = kGutterReach * q.Height;
  const double level = std::max(0.5, 0.5 * q.Height);
  const double column = kMinColumnRun * q.Height;
  // The entries near: within reach, less those on the asked line's level and the lines asked about.
  const auto sameLevel = [&](const auto& entry) { return std::abs(entry.first - q.Y) <= level; };
  const auto begin = FByBaseline.begin();
  const auto from = std::lower_bound(begin, FByBaseline.end(), q.Y - reach,
                                     [](const auto& entry, double y) { return entry.first < y; });
  const auto to = std::upper_bound(begin, FByBaseline.end(), q.Y + reach,
                                   [](double y, const auto& entry) { return y < entry.first; });
  const auto levelFrom = std::partition_point(begin, FByBaseline.end(),
                                              [&](const auto& entry) { return entry.first < q.Y && !sameLevel(entry); });
  const auto levelTo = std::partition_point(levelFrom, FByBaseline.end(), sameLevel);
  std::array<std::pair<std::size_t, std::size_t>, 2> ranges{
      std::make_pair(static_cast<std::size_t>(from - begin), static_cast<std::size_t>(std::min(levelFrom, to) - begin)),
      std::make_pair(static_cast<std::size_t>(std::max(levelTo, from) - begin), static_cast<std::size_t>(to - begin))};
  std::size_t nearCount = 0;
  for (auto& [first, last] : ranges) {
    last = std::max(first, last);
    nearCount += last - first;
  }
  const auto skipped = [&](const TkwFormatterLine* line) { return line == q.Skip1 || line == q.Skip2; };
  for (const TkwFormatterLine* skip : {q.Skip1, q.Skip2}) {
    if (skip == nullptr || (skip == q.Skip2 && q.Skip1 == q.Skip2)) continue;
    auto it = std::lower_bound(FEntryOf.begin(), FEntryOf.end(), std::make_pair(skip, std::size_t{0}));
    for (; it != FEntryOf.end() && it->first == skip; ++it)
      for (const auto& [first, last] : ranges)
        if (it->second >= first && it->second < last) --nearCount;
  }
  // The levels of the near entries, top down.
  std::vector<std::size_t> levels;
  for (const auto& [first, last] : ranges)
    if (first < last)
      for (std::size_t l = FLevelOf[first]; l <= FLevelOf[last - 1]; ++l) levels.push_back(l);

  // The strip of the gap that no line near inks: the widest free piece where one divides it. Where a line is
  // near, the strip must be wide enough however little it is narrowed.
  double stripLeft = q.GapLeft;
  double stripRight = q.GapRight;
  const double minStrip = kMinStrip * std::max(q.Height, q.GapRight - q.GapLeft);
  if (nearCount > 0 && stripRight - stripLeft < minStrip) return false;
  std::vector<std::size_t> inking;
  for (const std::size_t l : levels) {
    const TLevel& at = LevelAt(l);
    const auto count = static_cast<std::size_t>(
        std::lower_bound(at.Lows.begin(), at.Lows.end(), q.GapRight) - at.Lows.begin());
    VisitLines(at, count, q.GapLeft, -std::numeric_limits<double>::infinity(), [&](std::size_t entry) {
      if (skipped(FByBaseline[entry].second)) return false;
      const TInk& ink = InkOf(entry);
      const std::size_t before = TSides::Before(ink, q.GapRight);
      if (before > 0 && ink.Reach[before - 1] > q.GapLeft) inking.push_back(entry);
      return false;
    });
  }
  std::sort(inking.begin(), inking.end());
  for (const std::size_t entry : inking) {
    const TInk& ink = InkOf(entry);
    double bestLeft = stripLeft;
    double bestRight = stripLeft;
    double free = stripLeft;
    // Boxes that end left of the strip or start right of it change nothing.
    const std::size_t first = static_cast<std::size_t>(
        std::partition_point(ink.Reach.begin(), ink.Reach.end(), [&](double r) { return r <= stripLeft; }) -
        ink.Reach.begin());
    const std::size_t last = TSides::Before(ink, stripRight);
    for (std::size_t k = first; k < last; ++k) {
      const auto [x, right] = ink.Boxes[k];
      if (right <= stripLeft || x >= stripRight) continue;
      if (x - free > bestRight - bestLeft) bestLeft = free, bestRight = x;
      free = std::max(free, right);
    }
    if (stripRight - free > bestRight - bestLeft) bestLeft = free, bestRight = stripRight;
    stripLeft = bestLeft;
    stripRight = bestRight;
    if (stripRight - stripLeft < minStrip) return false;
  }
  // Baselines with a column's text beside the strip: a run of boxes closer to each other than the strip is
  // wide, ending at the strip under the text before the gap, or starting at it under the text after the gap.
  // Only lines a column's run wide can hold one. Left and right text are needed on at least two baselines
  // each, more than `level` apart: the highest and the lowest baseline that have it are enough.
  const TSides sides{stripLeft, stripRight, q.TextLeft, q.TextRight, column};
  const auto hasLeft = [&](std::size_t l) {
    const TLevel& at = LevelAt(l);
    const auto count = static_cast<std::size_t>(
        std::upper_bound(at.Lows.begin(), at.Lows.end(), stripLeft) - at.Lows.begin());
    return VisitLines(at, count, q.TextLeft, column, [&](std::size_t entry) {
      return !skipped(FByBaseline[entry].second) && sides.Left(InkOf(entry));
    });
  };
  const auto hasRight = [&](std::size_t l) {
    const TLevel& at = LevelAt(l);
    const auto count = static_cast<std::size_t>(
        std::lower_bound(at.Lows.begin(), at.Lows.end(), q.TextRight) - at.Lows.begin());
    // A run starting at or right of the strip ends there or further right.
    const double below = std::nextafter(stripRight, -std::numeric_limits<double>::infinity());
    return VisitLines(at, count, below, column, [&](std::size_t entry) {
      return !skipped(FByBaseline[entry].second) && sides.Right(InkOf(entry));
    });
  };
  const auto spread = [&](const auto& has) {
    const auto top = std::find_if(levels.begin(), levels.end(), has);
    if (top == levels.end()) return false;
    const auto bottom = std::find_if(levels.rbegin(), levels.rend(), has);
    return FLevelStart.size() > 0 &&
           FByBaseline[FLevelStart[*bottom]].first - FByBaseline[FLevelStart[*top]].first > level;
  };
  return spread(hasLeft) && spread(hasRight);
}

void TkwAnalyzer::Analyze(TkwPageMargins*, double, double, TObject*) { throw EAbstractError(); }

std::vector<std::unique_ptr<TObject>> TkwAnalyzer::ReleaseMadeObjects() noexcept {
  return std::exchange(FMadeObjects, {});
}

// ---------------------------------------------------------------------------------------------------------

TkwLineAnalyzer::TkwLineAnalyzer(TkwDataCollection* unFormattedData, TkwDataCollection* formattedData,
                                 TkwSpaceWidths* spaceWidths)
    : TkwAnalyzer(unFormattedData, formattedData), FSpaceWidths(spaceWidths) {
  if (FSpaceWidths == nullptr) {
    FOwnSpaceWidths = std::make_unique<TkwSpaceWidths>();
    FSpaceWidths = FOwnSpaceWidths.get();
  }
}

TkwLineAnalyzer::~TkwLineAnalyzer() = default;

double TkwLineAnalyzer::SpaceWidth(const TkwTextElement* element) {
  return FSpaceWidths->Measure(element != nullptr ? element->GetFont() : nullptr);
}

void TkwLineAnalyzer::SetBounds(TkwFormatterLine& line) {
  const TkwDocItemList& items = line.GetDocItems();
  if (items.IsEmpty()) return;
  double height = 0;
  for (const TkwDocItem* item : items) height = std::max(height, BoxOf(item).GetHeight());
  SetBounds(line, height);
}

// The line's bounds with the height of its tallest element already known.
void TkwLineAnalyzer::SetBounds(TkwFormatterLine& line, double height) {
  const TkwDocItemList& items = line.GetDocItems();
  const TkWRectF& first = BoxOf(items.GetItem(0));
  const TkWRectF& last = BoxOf(items.GetItem(items.GetCount() - 1));
  const double width = (last.GetX() + last.GetWidth()) - first.GetX();
  TkWRectF* box = line.GetBoundingRect();
  if (box == nullptr) {
    box = Make<TkWRectF>(0, 0, 0, 0);
    line.SetBoundingRect(box);
  }
  box->SetX(first.GetX());
  box->SetY(first.GetY());
  box->SetWidth(width);
  box->SetHeight(height);
  line.SetLeft(first.GetX());
  line.SetRight(first.GetX() + width);
  line.SetCenter(first.GetX() + width / 2);
}

void TkwLineAnalyzer::SplitWideGaps(TkwPageData& page) {
  TkwDocItemList& items = page.GetDocItems();
  std::vector<TkwDocItem*> result;
  bool split = false;
  for (TkwDocItem* item : items) {
    result.push_back(item);
    TkwTextElement* element = AsElement(item);
    if (element == nullptr || !IsUsable(*element)) continue;
    const UnicodeString& text = element->GetText();
    const TkWRectFList& boxes = element->GetCharBoundingRect();
    const int count = boxes.GetCount();
    if (count < 2 || count != static_cast<int>(text.size())) continue;
    bool boxed = true;
    for (const TkWRectF* box : boxes) boxed = boxed && box != nullptr;
    if (!boxed) continue;
    const double space = SpaceWidth(element);
    const std::vector<double>& advances = element->GetCharAdvances();
    const bool advanced = advances.size() == text.size();
    // The shift before each character beyond what the string's own spacing gives: the advance holds the
    // glyph's width and the word and character spacing, so only a positioning shift or a move is left.
    std::vector<double> shifts(static_cast<std::size_t>(count), 0.0);
    std::vector<double> wordShifts;
    for (int j = 1; j < count; ++j) {
      const TkWRectF& c = *boxes.GetItem(j - 1);
      const TkWRectF& n = *boxes.GetItem(j);
      const double end = advanced ? std::max(c.GetRight(), c.GetX() + advances[static_cast<std::size_t>(j - 1)])
                                  : c.GetRight();
      const double shift = n.GetX() - end;
      shifts[static_cast<std::size_t>(j)] = shift;
      if (IsBlank(text[static_cast<std::size_t>(j - 1)]) || shift > 0.25 * space) wordShifts.push_back(shift);
    }
    std::sort(wordShifts.begin(), wordShifts.end());
    // Where a piece starts: after a shift wider than two spaces and than twice the string's usual word shift
    // (the median of the others: justified text shifts every word alike) or than three ems, which no word gap
    // is, along one level of boxes.
    const double em = element->GetFont() != nullptr && element->GetFont()->Size > 0
                          ? element->GetFont()->Size
                          : std::numeric_limits<double>::infinity();
    // Which pieces are blanks alone; an element of blanks only stays as it is.
    std::vector<int> glyphsBefore(static_cast<std::size_t>(count) + 1, 0);
    for (int j = 0; j < count; ++j)
      glyphsBefore[static_cast<std::size_t>(j) + 1] =
          glyphsBefore[static_cast<std::size_t>(j)] + (IsBlank(text[static_cast<std::size_t>(j)]) ? 0 : 1);
    const auto blanks = [&glyphsBefore](int first, int end) {
      return glyphsBefore[static_cast<std::size_t>(end)] == glyphsBefore[static_cast<std::size_t>(first)];
    };
    if (blanks(0, count)) continue;
    // The evenly spaced marks of a leader are one piece, however wide their spacing.
    // The font size, or the glyphs' height where the size is smaller (a font scaled by the text matrix).
    double size = element->GetFont() != nullptr && element->GetFont()->Size > 0 ? element->GetFont()->Size : 0;
    for (const TkWRectF* box : boxes) size = std::max(size, box->GetHeight());
    const std::vector<bool> leader = InsideLeaders(text, boxes, size);
    // The pieces, [first, end) each; the element keeps the first.
    std::vector<std::pair<int, int>> pieces;
    int start = 0;
    for (int j = 1; j < count; ++j) {
      const TkWRectF& c = *boxes.GetItem(j - 1);
      const TkWRectF& n = *boxes.GetItem(j);
      const double shift = shifts[static_cast<std::size_t>(j)];
      if (!(shift > 2 * space) || leader[static_cast<std::size_t>(j)]) continue;
      double usual = 0;
      if (wordShifts.size() > 1) {
        const std::size_t m = (wordShifts.size() - 2) / 2;
        usual = shift <= wordShifts[m] ? wordShifts[m + 1] : wordShifts[m];
      }
      const double height = std::max(c.GetHeight(), n.GetHeight());
      if (!((shift > 2 * usual || shift > 3 * em) && std::abs(n.GetY() - c.GetY()) <= 0.1 * height &&
            !IsLowSurrogate(text[static_cast<std::size_t>(j)])))
        continue;
      // Blanks alone make no piece. Before a shift wider than three ems they are dropped, so that the text
      // after it starts at its own glyph; before a narrower one (a justified line's word gap, set by
      // positioning) they stay with the text after it. Blanks after the last shift stay with the text before
      // it (an entry of a table of contents reaches its page number so).
      if (blanks(j, count)) break;
      if (blanks(start, j)) {
        if (shift > 3 * em) start = j;
        continue;
      }
      pieces.emplace_back(start, j);
      start = j;
    }
    pieces.emplace_back(start, count);
    if (pieces.size() == 1 && start == 0) continue;
    split = true;
    const TkWRectF& bounds = *element->GetBoundingRect();
    const double baseline = bounds.GetY();
    const auto piece = [&](TkwTextElement& to, int first, int end) {
      to.SetText(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
      double height = 0;
      for (int j = first; j < end; ++j) height = std::max(height, boxes.GetItem(j)->GetHeight());
      const double left = boxes.GetItem(first)->GetX();
      to.SetBoundingRect(
          std::make_unique<TkWRectF>(left, baseline, boxes.GetItem(end - 1)->GetRight() - left, height));
    };
    for (std::size_t s = 1; s < pieces.size(); ++s) {
      const auto [from, to] = pieces[s];
      auto* made = Make<TkwTextElement>();
      piece(*made, from, to);
      for (int j = from; j < to; ++j) made->GetCharBoundingRect().Add(boxes.GetItem(j));
      if (advanced)
        made->GetCharAdvances().assign(advances.begin() + from, advances.begin() + to);
      if (element->GetFont() != nullptr) {
        auto font = std::make_unique<TkwFont>();
        font->Assign(element->GetFont());
        font->FontIndex = element->GetFont()->FontIndex;
        made->SetFont(std::move(font));
      }
      made->SetColor(element->GetColor());
      made->SetTextAlignment(element->GetTextAlignment());
      if (s + 1 == pieces.size()) {
        made->SetTextBreak(element->GetTextBreak());
        element->SetTextBreak(TkwBreakType{});
      }
      result.push_back(made);
    }
    // The element keeps its first piece.
    const auto [begin, firstEnd] = pieces.front();
    const UnicodeString whole = text;
    TkwTextElement& first = *element;
    first.SetText(whole.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(firstEnd - begin)));
    double height = 0;
    for (int j = begin; j < firstEnd; ++j) height = std::max(height, boxes.GetItem(j)->GetHeight());
    TkWRectF& box = *first.GetBoundingRect();
    const double left = begin > 0 ? boxes.GetItem(begin)->GetX() : box.GetX();
    box.SetX(left);
    box.SetWidth(boxes.GetItem(firstEnd - 1)->GetRight() - left);
    box.SetHeight(height);
    TkWRectFList& glyphs = first.GetCharBoundingRect();
    while (glyphs.GetCount() > firstEnd) glyphs.Delete(glyphs.GetCount() - 1);
    if (begin > 0) {
      std::vector<TkWRectF*> kept;
      for (int j = begin; j < firstEnd; ++j) kept.push_back(glyphs.GetItem(j));
      glyphs.Clear();
      for (TkWRectF* glyph : kept) glyphs.Add(glyph);
    }
    if (advanced) {
      std::vector<double>& own = first.GetCharAdvances();
      own.resize(static_cast<std::size_t>(firstEnd));
      own.erase(own.begin(), own.begin() + begin);
    }
  }
  if (!split) return;
  items.Clear();
  for (TkwDocItem* item : result) items.Add(item);
}

// The page's items sorted by baseline in place (stable; what is no usable text element goes last), and the
// usable text elements among them.
std::vector<TkwTextElement*> TkwLineAnalyzer::SortedElements(TkwPageData& page) const {
  TkwDocItemList& items = page.GetDocItems();
  std::vector<std::pair<double, TkwDocItem*>> keyed;
  keyed.reserve(items.GetCount());
  for (TkwDocItem* item : items) {
    const TkwTextElement* element = AsElement(item);
    const bool usable = element != nullptr && IsUsable(*element);
    keyed.emplace_back(usable ? element->GetBoundingRect()->GetY() : std::numeric_limits<double>::infinity(), item);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TkwTextElement*> elements;
  items.Clear();
  for (const auto& [key, item] : keyed) {
    items.Add(item);
    TkwTextElement* element = AsElement(item);
    if (element != nullptr && IsUsable(*element)) elements.push_back(element);
  }
  return elements;
}

// Buckets of equal Y, each sorted by X, cut into lines where two neighbours are more than two spaces apart.
std::vector<TkwFormatterLine*> TkwLineAnalyzer::BuildLines(const std::vector<TkwTextElement*>& elements) {
  std::vector<std::unique_ptr<TkwDictionary>> buckets;
  for (TkwTextElement* element : elements) {
    const double y = element->GetBoundingRect()->GetY();
    // Sorted by Y: only the last bucket can have this key.
    if (buckets.empty() || buckets.back()->GetKey() != y) {
      buckets.push_back(std::make_unique<TkwDictionary>());
      buckets.back()->SetKey(y);
    }
    buckets.back()->GetValue().Add(element);
  }
  std::vector<TkwFormatterLine*> lines;
  for (const auto& bucket : buckets) {
    SortByX(bucket->GetValue());
    TkwFormatterLine* line = Make<TkwFormatterLine>();
    lines.push_back(line);
    const TkwTextElement* previous = nullptr;
    for (TkwDocItem* item : bucket->GetValue()) {
      const auto* element = static_cast<const TkwTextElement*>(item);
      if (previous != nullptr) {
        const TkWRectF& p = *previous->GetBoundingRect();
        const TkWRectF& e = *element->GetBoundingRect();
        const double w = SpaceWidth(p.GetHeight() >= e.GetHeight() ? previous : element);
        if (e.GetX() - p.GetRight() > 2 * w) {
          line = Make<TkwFormatterLine>();
          lines.push_back(line);
        }
      }
      line->GetDocItems().Add(item);
      previous = element;
    }
  }
  for (TkwFormatterLine* line : lines) SetBounds(*line);
  return lines;
}

// ---------------------------------------------------------------------------------------------------------
// Merging fragments, superscripts and subscripts.
//
// Each line L, in list order, is compared with every earlier line P; after a merge the scan resumes at P's
// index, and the first matching pair in that order decides. Two observations keep this fast without changing
// the outcome: a pair can match only when P's baseline lies within reach of L's (|dY| < 0.2, or P above L by
// less than 0.75 of L's height), so only lines found through a baseline index are compared; and a pair of
// lines that both stayed unchanged since they were compared cannot match now, so on the way back to the
// first line never examined, a line that did not change is compared only with the lines that did. Every match
// also needs the two lines to lie within a space and two points of each other across the page, so the baseline
// index is ordered by X within each baseline and split by line width: many lines on one baseline (the columns
// of a wide table) are not all compared with each other.

struct TkwLineAnalyzer::TWorkLine {
  TkwFormatterLine* Line = nullptr;
  std::int64_t Order = 0;
  bool Examined = false;  // compared with every earlier line while unchanged
  bool Dirty = false;     // changed since the scan last passed the first line never examined
  // Where the line is in the index: its baseline, and the least and greatest X of its box and element boxes.
  double Y = 0;
  double Left = 0;
  double Right = 0;
  int Band = 0;  // the index's band of line widths; kLooseBand for a line whose extent is not finite
};

class TkwLineAnalyzer::TMerger {
 public:
  TMerger(TkwLineAnalyzer& owner, const std::vector<TkwFormatterLine*>& lines) : FOwner(owner) {
    FList.reserve(lines.size());
    std::int64_t order = 0;
    for (TkwFormatterLine* line : lines) {
      auto& work = FStore.emplace_back(std::make_unique<TWorkLine>());
      work->Line = line;
      work->Order = order++;
      Enter(*work);
      FList.push_back(work.get());
    }
  }

  std::vector<TkwFormatterLine*> Run() {
    std::vector<TWorkLine*> candidates;
    std::size_t i = 0;
    while (i < FList.size()) {
      TWorkLine* l = FList[i];
      if (!l->Examined) {
        for (TWorkLine* d : FDirty) d->Dirty = false;
        FDirty.clear();
      }
      Candidates(*l, !l->Examined || l->Dirty, candidates);
      bool merged = false;
      for (TWorkLine* p : candidates) {
        const TMatch match = Test(*p, *l);
        if (match == TMatch::None) continue;
        const std::size_t k = IndexOf(p);
        Merge(match, *p, *l);
        i = k;
        merged = true;
        break;
      }
      if (!merged) {
        l->Examined = true;
        ++i;
      }
    }
    std::vector<TkwFormatterLine*> result;
    result.reserve(FList.size());
    for (const TWorkLine* work : FList) result.push_back(work->Line);
    return result;
  }

 private:
  enum class TMatch { None, SameLine, Superscript, Subscript };

  TMatch Test(const TWorkLine& earlier, const TWorkLine& later) {
    const TkWRectF& p = LineBox(*earlier.Line);
    const TkWRectF& l = LineBox(*later.Line);
    const double w = FOwner.SpaceWidth(p.GetHeight() >= l.GetHeight() ? LastElement(*earlier.Line)
                                                                       : LastElement(*later.Line));
    if (std::abs(l.GetY() - p.GetY()) < 0.2 &&
        (std::abs(p.GetX() - l.GetRight()) < w + 2 || std::abs(l.GetX() - p.GetRight()) < w + 2))
      return TMatch::SameLine;
    // Within three quarters of the later line's height above it, and of its font size: glyph boxes taller than
    // the text would otherwise reach the line above.
    int size = 0;
    LargestFontElement(*later.Line, size);
    const double reach = size > 0 ? std::min(l.GetHeight(), double(size)) : l.GetHeight();
    const bool vertical = l.GetY() - 0.75 * reach < p.GetY() && p.GetY() < l.GetY();
    if (!vertical) return TMatch::None;
    const bool horizontal = (p.GetX() > l.GetX() && l.GetRight() > p.GetRight()) ||
                            std::abs(l.GetRight() - p.GetX()) < w || std::abs(p.GetRight() - l.GetX()) < w;
    if (l.GetHeight() > p.GetHeight() && (horizontal || (p.GetX() >= l.GetX() && p.GetRight() <= l.GetRight())))
      return TMatch::Superscript;
    if (l.GetHeight() < p.GetHeight() && (horizontal || (l.GetX() >= p.GetX() && l.GetRight() <= p.GetRight())))
      return TMatch::Subscript;
    return Touching(*earlier.Line, *later.Line, w) ? TMatch::SameLine : TMatch::None;
  }

  // Whether two fragments of one line of text meet end to start on nearly the same baseline: slightly tilted
  // text, or a glyph set a little lower or higher within a word. The baselines compared are those of the two
  // elements that meet.
  static bool Touching(const TkwFormatterLine& earlier, const TkwFormatterLine& later, double w) {
    const TkWRectF& p = LineBox(earlier);
    const TkWRectF& l = LineBox(later);
    const TkwDocItemList& li = later.GetDocItems();
    const double firstY = BoxOf(li.GetItem(0)).GetY();
    const double lastY = BoxOf(li.GetItem(li.GetCount() - 1)).GetY();
    // The element of `earlier` nearest to `later` beside it; one that overlaps it by more than a little of
    // either's width (letters set one above the other) rules the pair out.
    double gap = std::numeric_limits<double>::infinity();
    double dy = 0;
    for (const TkwDocItem* item : earlier.GetDocItems()) {
      const TkWRectF& e = BoxOf(item);
      const double overlap = std::min(w, 0.3 * std::min(e.GetWidth(), l.GetWidth()));
      double d = 0;
      double y = 0;
      if (e.GetX() >= l.GetRight() - overlap) {
        d = e.GetX() - l.GetRight();
        y = lastY - e.GetY();
      } else if (l.GetX() >= e.GetRight() - overlap) {
        d = l.GetX() - e.GetRight();
        y = firstY - e.GetY();
      } else {
        return false;
      }
      if (d < gap) {
        gap = d;
        dy = y;
      }
    }
    if (!(gap < w + 2)) return false;
    int sizeP = 0;
    int sizeL = 0;
    LargestFontElement(earlier, sizeP);
    LargestFontElement(later, sizeL);
    const double size = std::min({double(sizeP), double(sizeL), std::max(p.GetHeight(), l.GetHeight())});
    return size > 0 && std::abs(dy) <= kTiltShare * size;
  }

  void Merge(TMatch match, TWorkLine& earlier, TWorkLine& later) {
    TWorkLine* into = &earlier;
    TWorkLine* from = &later;
    if (match == TMatch::Superscript) {
      MakeScript(earlier.Line->GetDocItems(), TkwTextAlignment::taSuperscript, LineBox(*later.Line),
                 FOwner.FScaleScripts);
      std::swap(into, from);
    } else if (match == TMatch::Subscript) {
      MakeScript(later.Line->GetDocItems(), TkwTextAlignment::taSubscript, LineBox(*earlier.Line),
                 FOwner.FScaleScripts);
    }
    AppendSortedByX(into->Line->GetDocItems(), from->Line->GetDocItems());
    FOwner.SetBounds(*into->Line);
    Remove(from);
    Leave(*into);
    Enter(*into);
    if (!into->Dirty) {
      into->Dirty = true;
      FDirty.push_back(into);
    }
  }

  // Earlier lines within reach of l's baseline, in list order: all of them, or only the changed ones.
  void Candidates(const TWorkLine& l, bool all, std::vector<TWorkLine*>& out) const {
    out.clear();
    const TkWRectF& box = LineBox(*l.Line);
    const double slack = 1e-9 * (1 + std::abs(box.GetY()));
    const double low = box.GetY() - std::max(0.2, 0.75 * box.GetHeight()) - slack;
    const double high = box.GetY() + 0.2 + slack;
    if (all) {
      constexpr double kInf = std::numeric_limits<double>::infinity();
      // A line within reach across the page: its extent and l's no further apart than the widest space and
      // two points, with room for rounding. Any line on the baseline may be within reach of one whose extent is
      // not finite.
      const bool loose = l.Band == kLooseBand;
      const double reach = FMaxSpace + 3 + 1e-6 * (std::abs(l.Left) + std::abs(l.Right));
      const double from = loose ? -kInf : l.Left - reach;
      const double to = loose ? kInf : l.Right + reach;
      for (int band = 0; band < kLooseBand; ++band) {
        const std::set<TEntry>& index = FIndex[static_cast<std::size_t>(band)];
        // The lines of a band start no further left of `from` than the band's greatest width.
        const double first = loose ? -kInf : band == 0 ? from - 1 : from - std::ldexp(1.0, band);
        auto it = index.lower_bound({low, -kInf, nullptr});
        while (it != index.end() && it->Y <= high) {
          if (it->Left < first) {
            it = index.lower_bound({it->Y, first, nullptr});
          } else if (it->Left > to) {
            it = index.upper_bound({it->Y, kInf, nullptr});
          } else {
            if (it->Work->Order < l.Order && it->Work->Right >= from) out.push_back(it->Work);
            ++it;
          }
        }
      }
      for (TWorkLine* work : FLoose)
        if (work->Order < l.Order && work->Y >= low && work->Y <= high) out.push_back(work);
    } else {
      for (TWorkLine* d : FDirty) {
        const double y = LineBox(*d->Line).GetY();
        if (d->Order < l.Order && y >= low && y <= high) out.push_back(d);
      }
    }
    std::sort(out.begin(), out.end(), [](const TWorkLine* a, const TWorkLine* b) { return a->Order < b->Order; });
  }

  std::size_t IndexOf(const TWorkLine* work) const {
    const auto it = std::lower_bound(FList.begin(), FList.end(), work->Order,
                                     [](const TWorkLine* a, std::int64_t order) { return a->Order < order; });
    return static_cast<std::size_t>(it - FList.begin());
  }

  void Remove(TWorkLine* work) {
    FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(IndexOf(work)));
    Leave(*work);
    std::erase(FDirty, work);
  }

  // Puts a line in the index by its box and elements as they stand; the widest space grows with its elements'.
  void Enter(TWorkLine& work) {
    const TkWRectF& box = LineBox(*work.Line);
    work.Y = box.GetY();
    work.Left = std::min(box.GetX(), box.GetRight());
    work.Right = std::max(box.GetX(), box.GetRight());
    for (const TkwDocItem* item : work.Line->GetDocItems()) {
      const auto* element = static_cast<const TkwTextElement*>(item);
      const TkWRectF& e = *element->GetBoundingRect();
      work.Left = std::min({work.Left, e.GetX(), e.GetRight()});
      work.Right = std::max({work.Right, e.GetX(), e.GetRight()});
      FMaxSpace = std::max(FMaxSpace, FOwner.SpaceWidth(element));
    }
    // Band b > 0 holds widths below 2^b (and from 2^(b-1)); band 0 those below 1.
    const double width = work.Right - work.Left;
    work.Band = !std::isfinite(width) || !std::isfinite(work.Y) ? kLooseBand
                : width < 1                                     ? 0
                                                                : std::min(kLooseBand, std::ilogb(width) + 1);
    if (work.Band == kLooseBand)
      FLoose.push_back(&work);
    else
      FIndex[static_cast<std::size_t>(work.Band)].insert({work.Y, work.Left, &work});
  }

  void Leave(TWorkLine& work) {
    if (work.Band == kLooseBand)
      std::erase(FLoose, &work);
    else
      FIndex[static_cast<std::size_t>(work.Band)].erase({work.Y, work.Left, &work});
  }

  // An index entry: by baseline, then left edge, then list order (a null line goes before every line).
  struct TEntry {
    double Y;
    double Left;
    TWorkLine* Work;
    bool operator<(const TEntry& other) const {
      if (Y != other.Y) return Y < other.Y;
      if (Left != other.Left) return Left < other.Left;
      const std::int64_t a = Work != nullptr ? Work->Order : -1;
      const std::int64_t b = other.Work != nullptr ? other.Work->Order : -1;
      return a < b;
    }
  };
  static constexpr int kLooseBand = 64;

  TkwLineAnalyzer& FOwner;
  std::vector<std::unique_ptr<TWorkLine>> FStore;
  std::vector<TWorkLine*> FList;
  std::array<std::set<TEntry>, kLooseBand> FIndex;
  std::vector<TWorkLine*> FLoose;
  double FMaxSpace = 0;
  std::vector<TWorkLine*> FDirty;
};

// ---------------------------------------------------------------------------------------------------------

// Puts back the blanks the source expressed only as a gap between two character boxes.
void TkwLineAnalyzer::Respace(TkwTextElement& element) {
  const UnicodeString& text = element.GetText();
  const TkWRectFList& boxes = element.GetCharBoundingRect();
  if (text.empty() || boxes.GetCount() != static_cast<int>(text.size())) return;
  for (const TkWRectF* box : boxes)
    if (box == nullptr) return;
  double w = SpaceWidth(&element);
  if (w == 1) w = 3.6;
  const TkwWordGaps wordGaps(element, kWordGapFactor * w * kPointsPerPixel);
  // Whether a blank goes after character j.
  const auto gapAfter = [&](std::size_t j) {
    const TkWRectF& c = *boxes.GetItem(static_cast<int>(j));
    const TkWRectF& n = *boxes.GetItem(static_cast<int>(j + 1));
    const bool apart = wordGaps.After(j) || n.GetX() < c.GetX();
    return apart && !IsBlank(text[j]) && !IsBlank(text[j + 1]) &&
           !(IsHighSurrogate(text[j]) && IsLowSurrogate(text[j + 1]));
  };
  // Most elements keep their text: it is built anew only from the first blank put back.
  std::size_t first = 0;
  while (first + 1 < text.size() && !gapAfter(first)) ++first;
  if (first + 1 >= text.size()) return;
  UnicodeString result;
  result.reserve(text.size() + text.size() / 2);
  result.append(text, 0, first + 1);
  result += u' ';
  for (std::size_t j = first + 1; j + 1 < text.size(); ++j) {
    result += text[j];
    if (gapAfter(j)) result += u' ';
  }
  result += text.back();
  element.SetText(std::move(result));
}

// Lines by baseline, and from left to right among lines whose baselines lie within kSameBaseline of the next
// one's. Fragments of one line whose baselines differ a little (rounding in the producer) would otherwise come
// in the order of their baselines, and only neighbours in the list are joined.
void TkwLineAnalyzer::OrderByBaseline(std::vector<TkwFormatterLine*>& lines) {
  const auto y = [](const TkwFormatterLine* line) { return LineBox(*line).GetY(); };
  std::stable_sort(lines.begin(), lines.end(), [&](auto* a, auto* b) { return y(a) < y(b); });
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t end = first + 1;
    while (end < lines.size() && y(lines[end]) - y(lines[end - 1]) <= kSameBaseline) ++end;
    std::stable_sort(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(end),
                     [](auto* a, auto* b) { return LineBox(*a).GetX() < LineBox(*b).GetX(); });
    first = end;
  }
}

// Cuts lines where a gap of at least a space is the gutter between two columns: text of two columns set on
// one baseline lands in one bucket, and a narrow gutter is no wider than two spaces.
void TkwLineAnalyzer::SplitAtGutters(std::vector<TkwFormatterLine*>& lines) {
  // Every cut is found on the lines as they stand, then made.
  const TkwGutterIndex gutters(lines);
  std::vector<std::pair<std::size_t, std::vector<int>>> cuts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TkwDocItemList& items = lines[i]->GetDocItems();
    std::vector<int> at;
    for (int k = 1; k < items.GetCount(); ++k) {
      const auto* previous = AsElement(items.GetItem(k - 1));
      const auto* element = AsElement(items.GetItem(k));
      if (previous == nullptr || element == nullptr) continue;
      const TkWRectF& p = *previous->GetBoundingRect();
      const TkWRectF& e = *element->GetBoundingRect();
      const double space = kPointsPerPixel * SpaceWidth(p.GetHeight() <= e.GetHeight() ? previous : element);
      if (e.GetX() - p.GetRight() >= kGutterSpaces * space && gutters.IsGutter(*lines[i], p.GetRight(), e.GetX())) at.push_back(k);
    }
    if (!at.empty()) cuts.emplace_back(i, std::move(at));
  }
  // From the last line back, so that the indexes of the lines still to cut stand.
  for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
    TkwFormatterLine& line = *lines[cut->first];
    std::vector<TkwDocItem*> items(line.GetDocItems().begin(), line.GetDocItems().end());
    std::vector<TkwFormatterLine*> parts{&line};
    line.GetDocItems().Clear();
    std::size_t next = 0;
    for (int k = 0; k < static_cast<int>(items.size()); ++k) {
      if (next < cut->second.size() && cut->second[next] == k) {
        parts.push_back(Make<TkwFormatterLine>());
        ++next;
      }
      parts.back()->GetDocItems().Add(items[static_cast<std::size_t>(k)]);
    }
    for (TkwFormatterLine* part : parts) SetBounds(*part);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cut->first) + 1, parts.begin() + 1, parts.end());
  }
}

namespace {

// The right edge of the fragments from lines[first] on along its baseline, each nearer than three spaces of
// `w` pixels to the one before: the text a gutter would have on its right.
double RunEnd(const std::vector<TkwFormatterLine*>& lines, std::size_t first, double w) {
  double right = LineBox(*lines[first]).GetRight();
  for (std::size_t k = first + 1; k < lines.size(); ++k) {
    const TkWRectF& box = LineBox(*lines[k]);
    if (std::abs(box.GetY() - LineBox(*lines[first]).GetY()) > TkwLineAnalyzer::kSameBaseline ||
        box.GetX() - right >= 3 * w)
      break;
    right = std::max(right, box.GetRight());
  }
  return right;
}

// RunEnd of the lines from `first` on, which stand as they are until asked, asked for `first` rising. The run
// from a line that the next one on its very baseline continues, and that reaches no further right than that
// one, ends where the next one's run ends: a long row of fragments is walked once, not once a fragment.
class TRunEnds {
 public:
  explicit TRunEnds(const std::vector<TkwFormatterLine*>& lines)
      : FLines(lines), FEnd(lines.size(), 0), FW(lines.size(), std::numeric_limits<double>::quiet_NaN()) {}

  double operator()(std::size_t first, double w) {
    std::size_t last = first;
    while (!(FW[last] == w) && last + 1 < FLines.size() && Continues(last, w)) ++last;
    if (!(FW[last] == w)) {
      FEnd[last] = RunEnd(FLines, last, w);
      FW[last] = w;
    }
    for (std::size_t k = first; k < last; ++k) {
      FEnd[k] = FEnd[last];
      FW[k] = w;
    }
    return FEnd[first];
  }

 private:
  bool Continues(std::size_t k, double w) const {
    const TkWRectF& box = LineBox(*FLines[k]);
    const TkWRectF& next = LineBox(*FLines[k + 1]);
    return next.GetY() == box.GetY() && next.GetX() - box.GetRight() < 3 * w && box.GetRight() <= next.GetRight();
  }

  const std::vector<TkwFormatterLine*>& FLines;
  std::vector<double> FEnd;  // the run's end from each line, for spaces of FW[k] (NaN: not known)
  std::vector<double> FW;
};

// The largest font of a line and its height (the tallest element's) as SetBounds sets it, kept up to date as
// lines are appended to it.
struct TJoinedLine {
  const TkwTextElement* Font = nullptr;
  int Size = 0;
  double Height = 0;
  bool Sorted = false;  // its items in X order

  void Measure(const TkwFormatterLine& line) {
    Font = LargestFontElement(line, Size);
    Height = 0;
    for (const TkwDocItem* item : line.GetDocItems()) Height = std::max(Height, BoxOf(item).GetHeight());
    Sorted = InOrder(line.GetDocItems(), -std::numeric_limits<double>::infinity());
  }

  // Whether the items are in X order from `x` on.
  static bool InOrder(const TkwDocItemList& items, double x) {
    for (const TkwDocItem* item : items) {
      if (!(BoxOf(item).GetX() >= x)) return false;
      x = BoxOf(item).GetX();
    }
    return true;
  }
};

}  // namespace

// Joins neighbouring lines on one baseline whose gap is small, or whose widths differ much and whose gap is
// not too large. A line that text is appended to keeps its largest font and height up to date, so that a long
// row of fragments joins in time linear in its length.
void TkwLineAnalyzer::JoinLines(std::vector<TkwFormatterLine*>& lines) {
  OrderByBaseline(lines);
  if (lines.empty()) return;
  TkwGutterIndex gutters(lines);
  TRunEnds runEnds(lines);
  // lines[0, kept] are the lines made so far, lines[kept] the one that the next may join; from `next` on the
  // lines stand as they came.
  std::size_t kept = 0;
  TJoinedLine joined;
  joined.Measure(*lines[0]);
  for (std::size_t next = 1; next < lines.size(); ++next) {
    TkwFormatterLine& a = *lines[kept];
    TkwFormatterLine& b = *lines[next];
    const TkWRectF& ab = LineBox(a);
    const TkWRectF& bb = LineBox(b);
    const double dy = std::abs(ab.GetY() - bb.GetY());
    if (dy <= kSameBaseline && ab.GetX() < bb.GetX()) {
      const int sizeA = joined.Font != nullptr ? joined.Size : std::numeric_limits<int>::min();
      int sizeB = 0;
      const TkwTextElement* fontB = LargestFontElement(b, sizeB);
      const double w = SpaceWidth(sizeA > sizeB ? joined.Font : fontB);
      const double gap = bb.GetX() - ab.GetRight();
      const double wider = ab.GetWidth() > bb.GetWidth() ? ab.GetWidth() : bb.GetWidth();
        if (((3 * w > gap && dy <= 0.01) ||
           (std::abs(ab.GetWidth() - bb.GetWidth()) > 0.8 * wider && 10 * w > gap)) &&
          !gutters.IsGutter(a, b, runEnds(next, w))) {
        // Items in X order that all go after a's: merging them by X is appending them.
        if (joined.Sorted && !a.GetDocItems().IsEmpty() && !b.GetDocItems().IsEmpty() &&
            TJoinedLine::InOrder(b.GetDocItems(), BoxOf(a.GetDocItems().GetItem(a.GetDocItems().GetCount() - 1)).GetX())) {
          double height = 0;
          for (TkwDocItem* item : b.GetDocItems()) {
            a.GetDocItems().Add(item);
            height = std::max(height, BoxOf(item).GetHeight());
          }
          // The first of the largest fonts: b's only where it is larger than a's.
          if (fontB != nullptr && (joined.Font == nullptr || sizeB > joined.Size)) {
            joined.Font = fontB;
            joined.Size = sizeB;
          }
          joined.Height = std::max(joined.Height, height);
          SetBounds(a, joined.Height);
        } else {
          AppendSortedByX(a.GetDocItems(), b.GetDocItems());
          SetBounds(a);
          joined.Measure(a);
        }
        gutters.Changed(a);
        continue;
      }
    }
    lines[++kept] = &b;
    joined.Measure(b);
  }
  lines.resize(kept + 1);
}

namespace {

// A letter as stacked words are made of: ASCII letters and the letters of other scripts, not digits, marks,
// punctuation, symbols or the private use area of symbol fonts.
bool IsStackLetter(char16_t c) noexcept {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;
  if (c >= 0xD800 && c <= 0xF8FF) return false;
  return c < 0xFE00;
}

// The element of a line that holds one letter and nothing else but blanks; nullptr for any other line.
TkwTextElement* SingleLetter(const TkwFormatterLine& line) {
  if (line.GetDocItems().GetCount() != 1) return nullptr;
  TkwTextElement* element = AsElement(line.GetDocItems().GetItem(0));
  if (element == nullptr || !IsUsable(*element)) return nullptr;
  int letters = 0;
  for (char16_t c : element->GetText()) {
    if (IsBlank(c)) continue;
    if (!IsStackLetter(c) || ++letters > 1) return nullptr;
  }
  return letters == 1 ? element : nullptr;
}

// Drops the blanks around the one letter of a stacked element, and their glyph boxes where there is one box a
// character.
void TrimToLetter(TkwTextElement& element) {
  const UnicodeString& text = element.GetText();
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  std::size_t end = text.size();
  while (end > first && IsBlank(text[end - 1])) --end;
  if (first == 0 && end == text.size()) return;
  TkWRectFList& glyphs = element.GetCharBoundingRect();
  if (static_cast<std::size_t>(glyphs.GetCount()) == text.size()) {
    for (std::size_t i = text.size(); i > end; --i) glyphs.Delete(static_cast<int>(i) - 1);
    for (std::size_t i = 0; i < first; ++i) glyphs.Delete(0);
  }
  element.SetText(text.substr(first, end - first));
}

}  // namespace

// Letters stacked down the page at one X, each below the one before by about a glyph's height, are one word:
// they become one line, laid out left to right in their order from the top from the stack's X, with a space's
// width between letters where the step down is wider than the stack's pitch (a blank between words). The line
// takes the lowest of the letters' baselines where it stays clear of other text (the last one when none is), so
// that it is read after the text beside the stack, as a note in the margin is, and is not mistaken for a part
// of another line.
void TkwLineAnalyzer::JoinStacks(std::vector<TkwFormatterLine*>& lines) {
  std::vector<TkwTextElement*> letters(lines.size(), nullptr);
  for (std::size_t i = 0; i < lines.size(); ++i) letters[i] = SingleLetter(*lines[i]);
  std::vector<bool> removed(lines.size(), false);
  std::vector<bool> inStack(lines.size(), false);
  // The lines by top (baseline less height), for the text on a stacked word's level; a line whose top is NaN
  // is looked at always.
  std::multimap<double, std::size_t> byTop;
  std::vector<std::multimap<double, std::size_t>::iterator> byTopEntry(lines.size(), byTop.end());
  std::vector<std::size_t> unordered;
  const auto enter = [&](std::size_t k) {
    const TkWRectF& box = LineBox(*lines[k]);
    const double lineTop = box.GetY() - box.GetHeight();
    if (std::isnan(lineTop))
      unordered.push_back(k);
    else
      byTopEntry[k] = byTop.emplace(lineTop, k);
  };
  for (std::size_t k = 0; k < lines.size(); ++k) enter(k);
  for (std::size_t start = 0; start < lines.size(); ++start) {
    if (letters[start] == nullptr || removed[start]) continue;
    const TkWRectF& top = *letters[start]->GetBoundingRect();
    if (!(top.GetHeight() > 0) || !(top.GetWidth() > 0)) continue;
    const double center = top.GetX() + top.GetWidth() / 2;
    const double height = top.GetHeight();
    std::vector<std::size_t> stack{start};
    double pitch = 0;  // the narrowest step so far
    for (std::size_t k = start + 1; k < lines.size(); ++k) {
      const TkWRectF& last = *letters[stack.back()]->GetBoundingRect();
      const double step = LineBox(*lines[k]).GetY() - last.GetY();
      const double reach = (pitch > 0 ? pitch : kStackPitch * height) * (kStackSpace + 1);
      if (step > reach) break;
      if (letters[k] == nullptr || removed[k]) continue;
      const TkWRectF& box = *letters[k]->GetBoundingRect();
      const double width = std::max(box.GetWidth(), top.GetWidth());
      if (std::abs(box.GetX() + box.GetWidth() / 2 - center) > width / 2) continue;
      if (std::abs(box.GetHeight() - height) > 0.2 * height) continue;
      if (step < 0.7 * height) continue;
      // The first step sets the pitch: a letter's height or a little more.
      if (pitch == 0) {
        if (step > kStackPitch * height) break;
        pitch = step;
      } else if (step < pitch / kStackSpace) {
        break;
      }
      pitch = std::min(pitch, step);
      stack.push_back(k);
    }
    if (stack.size() < kStackMinimum) continue;
    // Each step is a letter's pitch or a word gap; a step of neither kind ends the stack before it.
    std::size_t count = 1;
    while (count < stack.size()) {
      const double step = letters[stack[count]]->GetBoundingRect()->GetY() -
                          letters[stack[count - 1]]->GetBoundingRect()->GetY();
      if (step > pitch * (kStackSpace + 1)) break;
      ++count;
    }
    if (count < kStackMinimum) continue;
    stack.resize(count);
    // Letters that mostly have text beside them on their own baselines begin lines (the marks of a lettered
    // list, a column of codes in a table): they are no word.
    // The lines are in baseline order: those on a letter's baseline are its neighbours in the list.
    std::size_t beside = 0;
    for (std::size_t n : stack) {
      const TkWRectF& box = *letters[n]->GetBoundingRect();
      const double reach = kStackBeside * box.GetHeight();
      const auto near = [&](std::size_t k) {
        const TkWRectF& other = LineBox(*lines[k]);
        return !removed[k] && other.GetX() < box.GetRight() + reach && box.GetX() - reach < other.GetRight();
      };
      const auto level = [&](std::size_t k) {
        return std::abs(LineBox(*lines[k]).GetY() - box.GetY()) <= kStackBaseline;
      };
      bool found = false;
      for (std::size_t k = n; !found && k-- > 0 && level(k);) found = near(k);
      for (std::size_t k = n + 1; !found && k < lines.size() && level(k); ++k) found = near(k);
      if (found) ++beside;
    }
    if (2 * beside >= stack.size()) continue;

    std::vector<double> baselines;
    for (std::size_t n : stack) baselines.push_back(letters[n]->GetBoundingRect()->GetY());
    // The word's width when laid out, and the baseline of the stack it takes: the lowest one where no other
    // text on its level runs into it or comes so close that the two would be read as one line.
    double wordWidth = 0;
    for (std::size_t n = 0; n < stack.size(); ++n) {
      const TkwTextElement& element = *letters[stack[n]];
      wordWidth += element.GetBoundingRect()->GetWidth();
      if (n > 0 && baselines[n] - baselines[n - 1] > pitch * kStackSpace) wordWidth += SpaceWidth(&element);
    }
    for (std::size_t n : stack) inStack[n] = true;
    const double reach = kStackReach * SpaceWidth(letters[start]);
    const auto isFree = [&](double baseline) {
      const double level = baseline - height;
      const auto runsInto = [&](std::size_t k) {
        if (removed[k] || inStack[k]) return false;
        const TkWRectF& other = LineBox(*lines[k]);
        if (std::abs((other.GetY() - other.GetHeight()) - level) > kStackLevel) return false;
        return other.GetX() < top.GetX() + wordWidth + reach && top.GetX() - reach < other.GetRight();
      };
      if (std::isnan(level)) {
        for (std::size_t k = 0; k < lines.size(); ++k)
          if (runsInto(k)) return false;
        return true;
      }
      for (const std::size_t k : unordered)
        if (runsInto(k)) return false;
      const double slack = kStackLevel + 1 + 1e-6 * std::abs(level);
      for (auto it = byTop.lower_bound(level - slack); it != byTop.end() && it->first <= level + slack; ++it)
        if (runsInto(it->second)) return false;
      return true;
    };
    std::size_t at = stack.size() - 1;
    while (at > 0 && !isFree(baselines[at])) --at;
    if (!isFree(baselines[at])) at = stack.size() - 1;
    for (std::size_t n : stack) inStack[n] = false;
    TkwFormatterLine& line = *lines[start];
    double x = top.GetX();
    const double y = baselines[at];
    for (std::size_t n = 0; n < stack.size(); ++n) {
      TkwTextElement& element = *letters[stack[n]];
      TrimToLetter(element);
      TkWRectF& box = *element.GetBoundingRect();
      if (n > 0) {
        if (baselines[n] - baselines[n - 1] > pitch * kStackSpace) x += SpaceWidth(&element);
      }
      const double dx = x - box.GetX();
      const double dy = y - box.GetY();
      for (TkWRectF* glyph : element.GetCharBoundingRect()) {
        if (glyph == nullptr) continue;
        glyph->SetX(glyph->GetX() + dx);
        glyph->SetY(glyph->GetY() + dy);
      }
      box.SetX(x);
      box.SetY(y);
      x += box.GetWidth();
      if (n > 0) {
        line.GetDocItems().Add(&element);
        removed[stack[n]] = true;
      }
    }
    SetBounds(line);
    // In the list by its new baseline: where the line of the letter on that baseline stood.
    removed[start] = true;
    lines[stack[at]] = &line;
    letters[stack[at]] = nullptr;
    removed[stack[at]] = false;
    for (std::size_t n : stack) {
      if (byTopEntry[n] == byTop.end()) continue;
      byTop.erase(byTopEntry[n]);
      byTopEntry[n] = byTop.end();
    }
    enter(stack[at]);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!removed[i]) lines[kept++] = lines[i];
  lines.resize(kept);
}

void TkwLineAnalyzer::Analyze(TkwPageMargins*, double, double, TObject*) {
  TkwDataCollection* input = GetUnformattedData();
  if (input == nullptr || input->GetCollection().IsEmpty()) return;
  auto* page = dynamic_cast<TkwPageData*>(input->GetCollection().GetItem(0));
  if (page == nullptr) throw EInvalidCast();
  SplitWideGaps(*page);
  std::vector<TkwFormatterLine*> lines = BuildLines(SortedElements(*page));
  lines = TMerger(*this, lines).Run();
  SplitAtGutters(lines);
  for (TkwFormatterLine* line : lines)
    for (int e = 0; e < line->GetDocItems().GetCount(); ++e)
      Respace(*static_cast<TkwTextElement*>(line->GetDocItems().GetItem(e)));
  JoinLines(lines);
  JoinStacks(lines);
  if (TkwDataCollection* output = GetFormattedData())
    for (TkwFormatterLine* line : lines) output->GetCollection().Add(line);
}

}  // namespace kw
