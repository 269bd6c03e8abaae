#pragma once

// Regions made of rectangles, the way device-context clip regions are.

#include <cstdint>
#include <span>
#include <vector>

#include "Geometry.h"

namespace kw {

enum class RegionOp : std::uint8_t { And, Or, Xor, Diff, Copy };

// A set of non-overlapping rectangles (right and bottom exclusive) in device pixels, kept in horizontal
// bands. Results are capped at kMaxRects rectangles so hostile region data cannot blow up the work; past
// the cap the rest of a combination is dropped. A value type.
class RectRegion {
 public:
  static constexpr std::size_t kMaxRects = 4096;
  static constexpr std::size_t kMaxInputRects = 1024;  // taken from a rectangle list
  // Coordinates are clamped to +-kLimit, which also stands for "everywhere".
  static constexpr int kLimit = 1 << 28;

  RectRegion() = default;
  explicit RectRegion(const TRect& rect);
  static RectRegion Everywhere() { return RectRegion(TRect{-kLimit, -kLimit, kLimit, kLimit}); }
  // Rectangles in any order, overlapping or not.
  static RectRegion FromRects(std::span<const TRect> rects);

  bool IsEmpty() const noexcept { return FRects.empty(); }
  std::span<const TRect> GetRects() const noexcept { return FRects; }
  TRect GetBounds() const noexcept;
  void Offset(int dx, int dy) noexcept;

  [[nodiscard]] static RectRegion Combine(const RectRegion& a, const RectRegion& b, RegionOp op);
  friend bool operator==(const RectRegion&, const RectRegion&) = default;

 private:
  std::vector<TRect> FRects;
};

}  // namespace kw
