#pragma once

#include <cstdint>
#include <memory>

#include "Streams.h"
#include "kwvBaseStream.h"

namespace kw {

// A window over a platform memory stream. Reads go through the memory stream's own position, so windows
// over one memory stream must not be read alternately. Owns the memory stream only when created owning.
class TkwMemoryStream : public TkwBaseStream {
 public:
  TkwMemoryStream(MemoryStream* memStream, std::int64_t start, std::int64_t length, bool limited, bool isOwned);
  TkwMemoryStream(std::unique_ptr<MemoryStream> memStream, std::int64_t start, std::int64_t length, bool limited);
  ~TkwMemoryStream() override;

  using TkwStream::Read;
  using TkwStream::Write;
  std::size_t Write(std::span<const std::uint8_t> buffer, std::size_t count) override;
  std::size_t Write(std::uint8_t byte) override;
  int LookChar() override;
  int GetChar() override;
  std::int64_t GetPosition() override;
  std::int64_t GetSize() override;
  void Reset() override;
  void SetPosition(std::int64_t position, SeekOrigin direction) override;
  Stream* GetTStream() override { return FMemStream; }
  void Close() override;
  TkwStreamType GetType() override { return TkwStreamType::stFile; }
  [[nodiscard]] TkwStream* MakeSubStream(std::int64_t start, std::int64_t length, bool limited) override;
  std::int64_t GetStart() override { return FStart; }
  void MoveStart(std::int64_t delta) override;

 private:
  MemoryStream* FMemStream;
  std::unique_ptr<MemoryStream> FOwnedStream;
  std::int64_t FStart;
  std::int64_t FLength;
  std::int64_t FSavedPos = 0;
  bool FLimited;
  bool FisSaved = false;
};

}  // namespace kw
