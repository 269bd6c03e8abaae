#include "kwGroupAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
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

// The blocks of one merging pass by slot, their place in the list when the pass began: blocks only leave the
// list during a pass, so the slots keep the list's order. A tree over the slots finds the first block from a
// slot on whose top lies beyond a level. Two grids of the same cells over the page find blocks near a place:
// one holds each block in every cell its box has covered during the pass, the other in the cell of its top
// left corner (its top never changes; a changed left edge adds the new cell). Entries are never taken away:
// a search looks at no fewer blocks than it must, and tests each found exactly.
class TBlockIndex {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  explicit TBlockIndex(const TkwGroupAnalyzer::TGroups& groups)
      : FGroups(groups), FLive(groups.size(), true), FNext(groups.size() + 1), FSeen(groups.size(), 0),
        FCells(groups.size()) {
    for (std::size_t slot = 0; slot <= groups.size(); ++slot) FNext[slot] = slot;
    FTreeSize = 1;
    while (FTreeSize < groups.size()) FTreeSize *= 2;
    FTree.assign(2 * FTreeSize, TNode{});
    for (std::size_t slot = 0; slot < groups.size(); ++slot) FTree[FTreeSize + slot] = Leaf(slot);
    for (std::size_t node = FTreeSize - 1; node > 0; --node) FTree[node] = Join(FTree[2 * node], FTree[2 * node + 1]);
    PlaceGrid();
    for (std::size_t slot = 0; slot < groups.size(); ++slot) Enter(slot);
  }

  std::size_t Size() const noexcept { return FGroups.size(); }
  TkwFormatterGroup* At(std::size_t slot) const noexcept { return FGroups[slot]; }
  bool Live(std::size_t slot) const noexcept { return FLive[slot]; }

  // The first live slot at or after `slot`; Size() when none.
  std::size_t LiveFrom(std::size_t slot) {
    std::size_t root = slot;
    while (FNext[root] != root) root = FNext[root];
    while (FNext[slot] != root) slot = std::exchange(FNext[slot], root);
    return root;
  }

  void Remove(std::size_t slot) {
    FLive[slot] = false;
    FNext[slot] = slot + 1;
    std::size_t node = FTreeSize + slot;
    FTree[node] = TNode{};
    for (node /= 2; node > 0; node /= 2) FTree[node] = Join(FTree[2 * node], FTree[2 * node + 1]);
  }

  // After the block's box changed; its top stays where it was.
  void Update(std::size_t slot) { Enter(slot); }

  // The first live slot in [from, to) whose block's top is not at or above y (not `top <= y`); `to` when none.
  std::size_t FirstNotAtOrAbove(std::size_t from, std::size_t to, double y) const {
    return First(1, 0, FTreeSize, from, to, [y](const TNode& node) {
      return node.Live > 0 && (std::isnan(y) || node.Unordered > 0 || node.Highest > y);
    });
  }

  // The first live slot in [from, to) whose block's top is not at or below y (not `top >= y`); `to` when none.
  std::size_t FirstNotAtOrBelow(std::size_t from, std::size_t to, double y) const {
    return First(1, 0, FTreeSize, from, to, [y](const TNode& node) {
      return node.Live > 0 && (std::isnan(y) || node.Unordered > 0 || node.Lowest < y);
    });
  }

  int Column(double x) const noexcept { return Cell(x, FLeft, FCellWidth, FColumns); }
  int Row(double y) const noexcept { return Cell(y, FTop, FCellHeight, FRows); }
  int Rows() const noexcept { return FRows; }

  // Starts a search: every block is handed to it once at most.
  void NewSearch() noexcept {
    if (++FStamp == 0) {
      std::fill(FSeen.begin(), FSeen.end(), 0);
      FStamp = 1;
    }
  }

  // Calls visit(slot) for the live blocks whose top left corner lies in the cells of columns [x0, x1] (in
  // points; a NaN end takes every column on its side) of row `row`, not handed to the search before. A block
  // whose top or left edge is NaN is in no cell.
  template <typename F>
  void VisitCorners(double x0, double x1, int row, F&& visit) {
    Visit(FCorners, x0, x1, row, [&](std::size_t slot) {
      visit(slot);
      return false;
    });
  }

  // Calls visit(slot) for the live blocks whose boxes reach into the cells of columns [x0, x1] (as
  // VisitCorners) of the rows from y0's to y1's, not handed to the search before; nothing when y0 or y1 is NaN
  // or y1 lies above y0. Stops when visit answers true, and answers whether it did.
  template <typename F>
  bool VisitBoxes(double x0, double x1, double y0, double y1, F&& visit) {
    if (!(y0 <= y1)) return false;
    for (int row = Row(y0), last = Row(y1); row <= last; ++row)
      if (Visit(FBoxes, x0, x1, row, visit)) return true;
    return false;
  }

  TkwGroupAnalyzer::TGroups LiveGroups() const {
    TkwGroupAnalyzer::TGroups groups;
    for (std::size_t slot = 0; slot < FGroups.size(); ++slot)
      if (FLive[slot]) groups.push_back(FGroups[slot]);
    return groups;
  }

 private:
  // Over the live slots below a node: the highest and lowest top among the ordered ones, and how many tops
  // are NaN.
  struct TNode {
    double Highest = -std::numeric_limits<double>::infinity();
    double Lowest = std::numeric_limits<double>::infinity();
    std::size_t Unordered = 0;
    std::size_t Live = 0;
  };
  // The cells a block is entered in, columns and rows from first to last.
  struct TSpan {
    int Column0 = 0;
    int Column1 = -1;
    int Row0 = 0;
    int Row1 = -1;
  };

  TNode Leaf(std::size_t slot) const {
    TNode node;
    node.Live = 1;
    const double y = Box(*FGroups[slot]).GetY();
    if (std::isnan(y)) {
      node.Unordered = 1;
    } else {
      node.Highest = y;
      node.Lowest = y;
    }
    return node;
  }

  static TNode Join(const TNode& a, const TNode& b) noexcept {
    return {std::max(a.Highest, b.Highest), std::min(a.Lowest, b.Lowest), a.Unordered + b.Unordered, a.Live + b.Live};
  }

  template <typename P>
  std::size_t First(std::size_t node, std::size_t lo, std::size_t hi, std::size_t from, std::size_t to,
                    const P& matches) const {
    if (hi <= from || to <= lo || !matches(FTree[node])) return to;
    if (hi - lo == 1) return lo;
    const std::size_t middle = lo + (hi - lo) / 2;
    const std::size_t left = First(2 * node, lo, middle, from, to, matches);
    return left != to ? left : First(2 * node + 1, middle, hi, from, to, matches);
  }

  using TGrid = std::vector<std::vector<std::uint32_t>>;

  template <typename F>
  bool Visit(const TGrid& grid, double x0, double x1, int row, F&& visit) {
    const int first = std::isnan(x0) ? 0 : Column(x0);
    const int last = std::isnan(x1) ? FColumns - 1 : Column(x1);
    for (int column = first; column <= last; ++column) {
      for (const std::uint32_t slot : grid[static_cast<std::size_t>(row) * FColumns + column]) {
        if (FSeen[slot] == FStamp || !FLive[slot]) continue;
        FSeen[slot] = FStamp;
        if (visit(std::size_t{slot})) return true;
      }
    }
    return false;
  }

  static int Cell(double value, double origin, double size, int count) noexcept {
    const double at = std::floor((value - origin) / size);
    if (!(at >= 0)) return 0;
    if (at >= count - 1) return count - 1;
    return static_cast<int>(at);
  }

  // The extent of a block's box and edges; false when one of them is NaN.
  bool Extent(std::size_t slot, double& x0, double& x1, double& y0, double& y1) const {
    const TkwFormatterGroup& group = *FGroups[slot];
    const TkWRectF& box = Box(group);
    const double xs[] = {box.GetX(), box.GetRight(), group.GetLeft(), group.GetRight()};
    const double ys[] = {box.GetY(), box.GetBottom()};
    for (const double v : xs)
      if (std::isnan(v)) return false;
    for (const double v : ys)
      if (std::isnan(v)) return false;
    x0 = *std::min_element(std::begin(xs), std::end(xs));
    x1 = *std::max_element(std::begin(xs), std::end(xs));
    y0 = std::min(ys[0], ys[1]);
    y1 = std::max(ys[0], ys[1]);
    return true;
  }

  // About as many cells as blocks, near square, over the finite extent of the boxes.
  void PlaceGrid() {
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double top = left;
    double bottom = -left;
    for (std::size_t slot = 0; slot < FGroups.size(); ++slot) {
      double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      if (!Extent(slot, x0, x1, y0, y1)) continue;
      for (const double x : {x0, x1})
        if (std::isfinite(x)) left = std::min(left, x), right = std::max(right, x);
      for (const double y : {y0, y1})
        if (std::isfinite(y)) top = std::min(top, y), bottom = std::max(bottom, y);
    }
    const double count = std::max<double>(1, static_cast<double>(FGroups.size()));
    double width = right - left;
    double height = bottom - top;
    if (!(width > 0) || !std::isfinite(width)) width = 0;
    if (!(height > 0) || !std::isfinite(height)) height = 0;
    FLeft = std::isfinite(left) ? left : 0;
    FTop = std::isfinite(top) ? top : 0;
    double columns = 1;
    double rows = 1;
    if (width > 0 && height > 0) {
      const double side = std::sqrt(width * height / count);
      columns = std::ceil(width / side);
      rows = std::ceil(height / side);
    } else if (width > 0) {
      columns = count;
    } else if (height > 0) {
      rows = count;
    }
    FColumns = static_cast<int>(std::clamp(columns, 1.0, count));
    FRows = static_cast<int>(std::clamp(rows, 1.0, count));
    FCellWidth = width > 0 ? width / FColumns : 1;
    FCellHeight = height > 0 ? height / FRows : 1;
    FBoxes.assign(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows), {});
    FCorners.assign(FBoxes.size(), {});
    FCorner.assign(FGroups.size(), -1);
  }

  // Enters the block in the cells its box covers that it is not in yet (a block with a NaN edge goes in every
  // cell), and its corner in its cell when it is not there yet.
  void Enter(std::size_t slot) {
    const TkwFormatterGroup& group = *FGroups[slot];
    const double left = group.GetLeft();
    const double top = Box(group).GetY();
    if (!std::isnan(left) && !std::isnan(top)) {
      const std::ptrdiff_t cell = static_cast<std::ptrdiff_t>(Row(top)) * FColumns + Column(left);
      if (FCorner[slot] != cell) {
        FCorners[static_cast<std::size_t>(cell)].push_back(static_cast<std::uint32_t>(slot));
        FCorner[slot] = cell;
      }
    }
    TSpan span{0, FColumns - 1, 0, FRows - 1};
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (Extent(slot, x0, x1, y0, y1)) span = {Column(x0), Column(x1), Row(y0), Row(y1)};
    const TSpan old = FCells[slot];
    const bool empty = old.Column1 < old.Column0;
    const TSpan joined = empty ? span
                               : TSpan{std::min(old.Column0, span.Column0), std::max(old.Column1, span.Column1),
                                       std::min(old.Row0, span.Row0), std::max(old.Row1, span.Row1)};
    for (int row = joined.Row0; row <= joined.Row1; ++row)
      for (int column = joined.Column0; column <= joined.Column1; ++column) {
        if (!empty && row >= old.Row0 && row <= old.Row1 && column >= old.Column0 && column <= old.Column1) continue;
        FBoxes[static_cast<std::size_t>(row) * FColumns + column].push_back(static_cast<std::uint32_t>(slot));
      }
    FCells[slot] = joined;
  }

  TkwGroupAnalyzer::TGroups FGroups;
  std::vector<bool> FLive;
  std::vector<std::size_t> FNext;  // towards the next live slot
  std::size_t FTreeSize = 1;
  std::vector<TNode> FTree;
  std::vector<std::uint32_t> FSeen;
  std::uint32_t FStamp = 0;
  std::vector<TSpan> FCells;
  TGrid FBoxes;
  TGrid FCorners;
  std::vector<std::ptrdiff_t> FCorner;  // the cell each block's corner was last entered in
  double FLeft = 0;
  double FTop = 0;
  double FCellWidth = 1;
  double FCellHeight = 1;
  int FColumns = 1;
  int FRows = 1;
};

// Nearly equal edges: the search for blocks within another's span reaches this much further than kClose.
double Slack(double a, double b) noexcept {
  return 1 + 1e-6 * (std::abs(a) + std::abs(b));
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
  std::vector<TkwFormatterLine*> lines;
  for (const TkwFormatterGroup* group : groups)
    for (TkwDocItem* item : group->GetDocItems()) lines.push_back(static_cast<TkwFormatterLine*>(item));
  TkwGutterIndex gutters(lines);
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
      // A block listed after one to its right joins it whatever the distance (a row of a form), but not across
      // the gutter between two columns of text.
      const bool reversed = Box(b).GetX() < Box(a).GetX();
      if (kJoinSpaces * w > Box(b).GetX() - Box(a).GetRight() &&
          !gutters.IsGutter(reversed ? lineB : lineA, reversed ? lineA : lineB)) {
        // In reading order: the second block may lie left of the first. Each line is mostly in order already:
        // two ordered lines are merged, which gives what sorting the joined list would.
        std::vector<std::pair<double, TkwDocItem*>> items;
        items.reserve(static_cast<std::size_t>(lineA.GetDocItems().GetCount() + lineB.GetDocItems().GetCount()));
        for (TkwDocItem* item : lineA.GetDocItems()) items.emplace_back(ItemX(item), item);
        const auto first = static_cast<std::ptrdiff_t>(items.size());
        for (TkwDocItem* item : lineB.GetDocItems()) items.emplace_back(ItemX(item), item);
        const auto middle = items.begin() + first;
        const auto byX = [](const auto& x, const auto& y) { return x.first < y.first; };
        if (std::is_sorted(items.begin(), middle, byX) && std::is_sorted(middle, items.end(), byX))
          std::inplace_merge(items.begin(), middle, items.end(), byX);
        else
          std::stable_sort(items.begin(), items.end(), byX);
        lineA.GetDocItems().Clear();
        for (const auto& item : items) lineA.GetDocItems().Add(item.second);
        SetLineBounds(lineA);
        gutters.Changed(lineA);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        SetBounds(a);
        continue;
      }
    }
    ++i;
  }
}

// A block takes the nearest block above it that lies within its span, when no other block between the two
// reaches into their joint span. Blocks are taken in list order; after a merge the walk goes on from the
// block that took the other. Only the blocks near each one are looked at (TBlockIndex).
void TkwGroupAnalyzer::MergeUpwards(TGroups& groups) {
  if (groups.size() < 2) return;
  TBlockIndex index(groups);
  std::size_t i = 1;
  while (i < index.Size()) {
    TkwFormatterGroup* g = index.At(i);
    const TkWRectF gb = Box(*g);
    // Only the blocks listed before the first one whose top lies below g's are in reach, g's own aside.
    const std::size_t reach = index.FirstNotAtOrAbove(0, i + 1, gb.GetY());
    // The lowest top among them (the first listed of equal ones): the rows of cells from g's up, until the
    // best found lies in the row just searched.
    std::size_t tSlot = TBlockIndex::kNone;
    double tTop = 0;
    const double slack = kClose + Slack(g->GetLeft(), g->GetRight());
    index.NewSearch();
    for (int row = index.Row(gb.GetY()); row >= 0 && reach > 0; --row) {
      index.VisitCorners(g->GetLeft() - slack, g->GetRight() + slack, row, [&](std::size_t slot) {
        if (slot >= reach || slot == i) return;
        const TkwFormatterGroup& h = *index.At(slot);
        if (!Within(h, *g)) return;
        const double top = Box(h).GetY();
        if (tSlot == TBlockIndex::kNone || top > tTop || (top == tTop && slot < tSlot)) {
          tSlot = slot;
          tTop = top;
        }
      });
      if (tSlot != TBlockIndex::kNone && index.Row(tTop) >= row) break;
    }
    if (tSlot == TBlockIndex::kNone) {
      i = index.LiveFrom(i + 1);
      continue;
    }
    TkwFormatterGroup* t = index.At(tSlot);
    const TkWRectF tb = Box(*t);
    // Holds whenever t lies above g, however far: SplitAtGaps cuts what this joins across a wide gap.
    if (tb.GetBottom() - gb.GetY() < kLineDistance) {
      const double c0 = gb.GetX() >= tb.GetX() ? tb.GetX() : gb.GetX();
      const double r0 = tb.GetRight() >= gb.GetRight() ? tb.GetRight() : gb.GetRight();
      const auto blocks = [&](std::size_t k) {
        if (k >= i || k == tSlot) return false;
        const TkWRectF& kb = Box(*index.At(k));
        if (!Meets(kb, c0, r0)) return false;
        return (tb.GetBottom() <= kb.GetY() && kb.GetY() <= gb.GetBottom()) ||
               (tb.GetY() <= kb.GetBottom() && kb.GetBottom() <= gb.GetY());
      };
      index.NewSearch();
      const bool blocked = index.VisitBoxes(c0, r0, tb.GetBottom(), gb.GetBottom(), blocks) ||
                           index.VisitBoxes(c0, r0, tb.GetY(), gb.GetY(), blocks);
      if (!blocked) {
        AppendLines(*t, *g);
        index.Remove(i);
        SetBounds(*t);
        index.Update(tSlot);
        i = tSlot;
        continue;
      }
    }
    i = index.LiveFrom(i + 1);
  }
  groups = index.LiveGroups();
}

// A block takes the nearest block below it that lies within its span, when no other block reaches into
// their joint span between or beside them. Blocks are taken in list order, each until it takes no more. Only
// the blocks near each one are looked at (TBlockIndex).
void TkwGroupAnalyzer::MergeDownwards(TGroups& groups) {
  if (groups.size() < 2) return;
  TBlockIndex index(groups);
  std::size_t i = 0;
  while (i < index.Size() && index.LiveFrom(i + 1) < index.Size()) {
    TkwFormatterGroup* g = index.At(i);
    const TkWRectF gb = Box(*g);
    // Only the blocks listed after g and before the first one whose top lies above g's are in reach.
    const std::size_t reach = index.FirstNotAtOrBelow(i + 1, index.Size(), gb.GetY());
    // The highest top among them (the first listed of equal ones): the rows of cells from g's down.
    std::size_t tSlot = TBlockIndex::kNone;
    double tTop = 0;
    const double slack = kClose + Slack(g->GetLeft(), g->GetRight());
    index.NewSearch();
    for (int row = index.Row(gb.GetY()); row < index.Rows() && reach > i + 1; ++row) {
      index.VisitCorners(g->GetLeft() - slack, g->GetRight() + slack, row, [&](std::size_t slot) {
        if (slot <= i || slot >= reach) return;
        const TkwFormatterGroup& h = *index.At(slot);
        if (!Within(h, *g)) return;
        const double top = Box(h).GetY();
        if (tSlot == TBlockIndex::kNone || top < tTop || (top == tTop && slot < tSlot)) {
          tSlot = slot;
          tTop = top;
        }
      });
      if (tSlot != TBlockIndex::kNone && index.Row(tTop) <= row) break;
    }
    if (tSlot == TBlockIndex::kNone) {
      i = index.LiveFrom(i + 1);
      continue;
    }
    TkwFormatterGroup* t = index.At(tSlot);
    const TkWRectF tb = Box(*t);
    if (gb.GetBottom() - tb.GetY() < kLineDistance) {
      const double c0 = gb.GetX() < tb.GetX() ? gb.GetX() : tb.GetX();
      const double r0 = tb.GetRight() >= gb.GetRight() ? tb.GetRight() : gb.GetRight();
      // Only the blocks listed after g and before the first one whose top lies below t's bottom may block.
      const std::size_t end = index.FirstNotAtOrAbove(i + 1, index.Size(), tb.GetBottom());
      const auto blocks = [&](std::size_t k) {
        if (k <= i || k >= end || k == tSlot) return false;
        const TkWRectF& kb = Box(*index.At(k));
        if (!Meets(kb, c0, r0)) return false;
        return (gb.GetBottom() <= kb.GetY() && kb.GetY() <= tb.GetBottom()) ||
               (gb.GetY() <= kb.GetBottom() && kb.GetBottom() <= tb.GetY()) || kb.GetY() >= tb.GetY() ||
               kb.GetBottom() >= tb.GetY();
      };
      // A block that blocks has its top between g's bottom and t's, its bottom between g's top and t's, or
      // (listed before `end`, so its top at or above t's bottom) its box over some of t's height.
      index.NewSearch();
      const bool blocked = index.VisitBoxes(c0, r0, gb.GetBottom(), tb.GetBottom(), blocks) ||
                           index.VisitBoxes(c0, r0, gb.GetY(), tb.GetY(), blocks) ||
                           index.VisitBoxes(c0, r0, std::min(tb.GetY(), tb.GetBottom()),
                                           std::max(tb.GetY(), tb.GetBottom()), blocks);
      if (!blocked) {
        AppendLines(*g, *t);
        index.Remove(tSlot);
        SetBounds(*g);
        index.Update(i);
        continue;
      }
    }
    i = index.LiveFrom(i + 1);
  }
  groups = index.LiveGroups();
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
