#pragma once

#include "kwvFilterStreams.h"

namespace kw {

// Stands for a filter that cannot be decoded: it yields no data at all. It borrows its source unless
// created owning it (the filter manager does, so that releasing a chain releases everything below).
class TkwEOFStream : public TkwFilterStream {
 public:
  explicit TkwEOFStream(TkwStream* stream, bool streamOwned = false) noexcept
      : TkwFilterStream(stream, streamOwned) {}

  using TkwFilterStream::Read;
  using TkwFilterStream::Write;
  int LookChar() override { return -1; }
  // The end of the data, as LookChar says; handing out the undecoded source bytes would pass them off as
  // decoded data.
  int GetChar() override { return -1; }
  void Reset() override;
  std::size_t Read(TBytes& buffer, std::size_t count) override { return 0; }
  std::size_t Write(std::span<const std::uint8_t> buffer, std::size_t count) override { return 0; }
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stWeird; }
};

}  // namespace kw
