#pragma once

#include <cstdint>

#include "kwvStream.h"

namespace kw {

// A byte source that can hand out windows (sub-streams) over its own bytes; it is its own base and
// undecoded stream.
class TkwBaseStream : public TkwStream {
 public:
  TkwStream* GetBaseStream() override { return this; }
  TkwStream* GetUndecodedStream() override { return this; }

  // A new stream (one reference, held by the caller) over the same bytes from the absolute position start;
  // when limited it ends after length bytes, otherwise at the end of the data. nullptr when this kind of
  // stream cannot make windows.
  [[nodiscard]] virtual TkwStream* MakeSubStream(std::int64_t start, std::int64_t length, bool limited) = 0;
  virtual std::int64_t GetStart() = 0;
  // Moves the window start by delta and makes it the read position.
  virtual void MoveStart(std::int64_t delta) = 0;

 protected:
  // a + b kept inside 0..INT64_MAX: positions and lengths come from file values and must neither wrap nor
  // reach the platform stream as negative offsets.
  static std::int64_t ClampedAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : 0;
    return sum < 0 ? 0 : sum;
  }
};

}  // namespace kw
