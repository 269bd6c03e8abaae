#pragma once

// Pages whose positioned items can be let go of and made again, and a store for the many character boxes of a
// page's text.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "kwWordDOMClasses.h"

namespace kw {

// A page that makes its positioned items when GetPageElements is called and can free them, so that a
// conversion walking many pages holds one page's at a time.
class IkwReleasablePageElements {
 public:
  virtual ~IkwReleasablePageElements() = default;
  // Frees the items GetPageElements made; its next call makes them again.
  virtual void ReleasePageElements() noexcept = 0;
};

// Lets go of the page's items where the page can make them again; other pages keep theirs.
inline void ReleasePageElements(TkwPage& page) noexcept {
  if (auto* releasable = dynamic_cast<IkwReleasablePageElements*>(&page)) releasable->ReleasePageElements();
}

// A page that keeps a recording of its drawing to draw again faster, and can free it, so that a conversion
// that draws each page once does not hold every page's recording.
class IkwReleasableDrawing {
 public:
  virtual ~IkwReleasableDrawing() = default;
  // Frees the recording; the next Draw makes it again.
  virtual void ReleaseDrawing() noexcept = 0;
};

// Lets go of the page's recording where it keeps one.
inline void ReleaseDrawing(TkwPage& page) noexcept {
  if (auto* releasable = dynamic_cast<IkwReleasableDrawing*>(&page)) releasable->ReleaseDrawing();
}

// Rectangles made in blocks, for the many character boxes of a page: an allocation per block, not per box,
// blocks small enough to stay on the heap rather than be mapped and unmapped page after page.
// Each rectangle keeps its address until the store is cleared or goes.
class TkWRectFStore {
 public:
  TkWRectF* Add(double x, double y, double width, double height) {
    if (FBlocks.empty() || FBlocks.back().size() == FBlocks.back().capacity()) {
      const std::size_t size = FBlocks.empty() ? kFirstBlock : std::min(kLastBlock, 2 * FBlocks.back().capacity());
      FBlocks.emplace_back().reserve(size);
    }
    ++FCount;
    return &FBlocks.back().emplace_back(x, y, width, height);
  }
  std::size_t GetCount() const noexcept { return FCount; }
  void Clear() noexcept {
    FBlocks.clear();
    FCount = 0;
  }

 private:
  static constexpr std::size_t kFirstBlock = 64;
  static constexpr std::size_t kLastBlock = 1024;
  std::vector<std::vector<TkWRectF>> FBlocks;
  std::size_t FCount = 0;
};

}  // namespace kw
