#pragma once

#include <array>
#include <cstdint>

#include "Streams.h"
#include "kwvBaseStream.h"

namespace kw {

// A buffered window over any platform stream (used for every PDF file read or written). Every refill seeks
// the platform stream itself, so any number of windows can share one platform stream and be read in turn.
// Never frees the platform stream, which must outlive every window over it.
class TkwFileStream : public TkwBaseStream {
 public:
  TkwFileStream(Stream* fileStream, std::int64_t start, std::int64_t length, bool limited);
  ~TkwFileStream() override;

  using TkwStream::Read;
  using TkwStream::Write;
  std::size_t Write(std::span<const std::uint8_t> buffer, std::size_t count) override;
  std::size_t Write(std::uint8_t byte) override;
  int LookChar() override;
  int GetChar() override;
  std::int64_t GetPosition() override { return FPosition + FBufferIndex; }
  std::int64_t GetSize() override;
  void Reset() override;
  // Current is taken from the window's read position, not from the shared platform stream's.
  void SetPosition(std::int64_t position, SeekOrigin direction) override;
  Stream* GetTStream() override { return FFile; }
  void Close() override;
  TkwStreamType GetType() override { return TkwStreamType::stFile; }
  [[nodiscard]] TkwStream* MakeSubStream(std::int64_t start, std::int64_t length, bool limited) override;
  std::int64_t GetStart() override { return FStart; }
  void MoveStart(std::int64_t delta) override;

 private:
  static constexpr std::size_t kBufferSize = 256;

  bool FillBuffer();
  void EmptyBuffer(std::int64_t position);

  Stream* FFile;
  std::int64_t FStart;
  std::int64_t FLength;
  bool FLimited;
  std::array<std::uint8_t, kBufferSize> FBuffer{};
  std::size_t FBufferIndex = 0;
  std::size_t FBufferCount = 0;
  std::int64_t FSavedPos = 0;
  bool FIsSaved = false;
  std::int64_t FPosition;  // absolute position of FBuffer[0]
  std::int64_t FAbsPos;    // absolute position of the next byte to fetch from FFile
};

}  // namespace kw
