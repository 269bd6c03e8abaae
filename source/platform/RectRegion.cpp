#include "RectRegion.h"

#include <algorithm>

namespace kw {

namespace {

int Clamp(std::int64_t v) noexcept {
  return int(std::clamp<std::int64_t>(v, -RectRegion::kLimit, RectRegion::kLimit));
}

TRect Normalised(const TRect& r) noexcept {
  return {Clamp(std::min(r.Left, r.Right)), Clamp(std::min(r.Top, r.Bottom)), Clamp(std::max(r.Left, r.Right)),
          Clamp(std::max(r.Top, r.Bottom))};
}

struct Span {
  int From;
  int To;
};

// The x spans of the rectangles that cover the band [top, bottom).
void SpansInBand(std::span<const TRect> rects, int top, int bottom, std::vector<int>& edges,
                 std::vector<Span>& out) {
  out.clear();
  for (const TRect& r : rects)
    if (r.Top <= top && r.Bottom >= bottom) out.push_back({r.Left, r.Right});
  for (const Span& s : out) {
    edges.push_back(s.From);
    edges.push_back(s.To);
  }
}

bool Covered(const std::vector<Span>& spans, int x) noexcept {
  return std::any_of(spans.begin(), spans.end(), [x](const Span& s) { return s.From <= x && x < s.To; });
}

bool Apply(RegionOp op, bool a, bool b) noexcept {
  switch (op) {
    case RegionOp::And: return a && b;
    case RegionOp::Or: return a || b;
    case RegionOp::Xor: return a != b;
    case RegionOp::Diff: return a && !b;
    case RegionOp::Copy: return a;
  }
  return false;
}

}  // namespace

RectRegion::RectRegion(const TRect& rect) {
  const TRect r = Normalised(rect);
  if (r.Left < r.Right && r.Top < r.Bottom) FRects.push_back(r);
}

RectRegion RectRegion::FromRects(std::span<const TRect> rects) {
  // The band sweep accepts overlapping input, so one pass normalises the whole list.
  RectRegion raw;
  for (const TRect& r : rects.first(std::min(rects.size(), kMaxInputRects))) {
    const TRect n = Normalised(r);
    if (n.Left < n.Right && n.Top < n.Bottom) raw.FRects.push_back(n);
  }
  return Combine(raw, RectRegion(), RegionOp::Or);
}

TRect RectRegion::GetBounds() const noexcept {
  if (FRects.empty()) return {};
  TRect b = FRects.front();
  for (const TRect& r : FRects) {
    b.Left = std::min(b.Left, r.Left);
    b.Top = std::min(b.Top, r.Top);
    b.Right = std::max(b.Right, r.Right);
    b.Bottom = std::max(b.Bottom, r.Bottom);
  }
  return b;
}

void RectRegion::Offset(int dx, int dy) noexcept {
  for (TRect& r : FRects)
    r = {Clamp(std::int64_t(r.Left) + dx), Clamp(std::int64_t(r.Top) + dy), Clamp(std::int64_t(r.Right) + dx),
         Clamp(std::int64_t(r.Bottom) + dy)};
  std::erase_if(FRects, [](const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; });
}

RectRegion RectRegion::Combine(const RectRegion& a, const RectRegion& b, RegionOp op) {
  if (op == RegionOp::Copy) return a;
  std::vector<int> ys;
  for (const auto* region : {&a, &b})
    for (const TRect& r : region->FRects) {
      ys.push_back(r.Top);
      ys.push_back(r.Bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  RectRegion result;
  std::vector<Span> spansA, spansB;
  std::vector<int> xs;
  for (std::size_t i = 0; i + 1 < ys.size() && result.FRects.size() < kMaxRects; ++i) {
    const int top = ys[i], bottom = ys[i + 1];
    xs.clear();
    SpansInBand(a.FRects, top, bottom, xs, spansA);
    SpansInBand(b.FRects, top, bottom, xs, spansB);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    int runStart = 0;
    bool inRun = false;
    for (std::size_t j = 0; j < xs.size(); ++j) {
      const bool inside = j + 1 < xs.size() && Apply(op, Covered(spansA, xs[j]), Covered(spansB, xs[j]));
      if (inside && !inRun) runStart = xs[j], inRun = true;
      if (!inside && inRun) {
        inRun = false;
        // Join with the rectangle of the band above when it has the same span, so bands stay few.
        auto above = std::find_if(result.FRects.rbegin(), result.FRects.rend(), [&](const TRect& r) {
          return r.Bottom == top && r.Left == runStart && r.Right == xs[j];
        });
        if (above != result.FRects.rend())
          above->Bottom = bottom;
        else if (result.FRects.size() < kMaxRects)
          result.FRects.push_back({runStart, top, xs[j], bottom});
      }
    }
  }
  return result;
}

}  // namespace kw
