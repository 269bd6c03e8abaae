#pragma once

#include <cstdint>

#include "kwvBaseStream.h"

namespace kw {

// A counted window over another stream (object streams, inline images): it hands out the inner stream's
// bytes, at most length of them when limited. Does not hold a reference of the inner stream, which must
// outlive it. Cannot write, seek, make windows or read in blocks (Read answers 0).
class TkwEmbededStream : public TkwBaseStream {
 public:
  TkwEmbededStream(TkwStream* stream, std::int64_t length, bool limited)
      : FStream(stream), FLength(length), FLimited(limited) {}

  using TkwStream::Read;
  using TkwStream::Write;
  std::size_t Write(std::span<const std::uint8_t>, std::size_t) override { return 0; }
  std::size_t Write(std::uint8_t) override { return 0; }
  std::size_t Read(TBytes&, std::size_t) override { return 0; }
  int LookChar() override;
  int GetChar() override;
  std::int64_t GetPosition() override { return FStream->GetPosition(); }
  std::int64_t GetSize() override { return FLength; }
  void Reset() override {}
  void SetPosition(std::int64_t, SeekOrigin) override {}
  TkwStreamType GetType() override { return TkwStreamType::stWeird; }
  [[nodiscard]] TkwStream* MakeSubStream(std::int64_t, std::int64_t, bool) override { return nullptr; }
  std::int64_t GetStart() override { return 0; }
  void MoveStart(std::int64_t) override {}

 private:
  TkwStream* FStream;
  std::int64_t FLength;  // bytes still allowed
  bool FLimited;
};

}  // namespace kw
