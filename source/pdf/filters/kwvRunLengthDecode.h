#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kwvDecodeIntf.h"
#include "kwvEncodeIntf.h"

namespace kw {

class TkwStream;

// RunLengthDecode: a length byte L, then L + 1 literal bytes (L < 128) or one byte repeated 257 - L times
// (L > 128); 128 or the end of the source ends the data. Bytes missing at the end of the source read as
// 255. The source is not owned and must outlive the decoder; a missing or failing source raises
// ExInvalidStream.
class TkwRunLengthDecode : public TkwDecode {
 public:
  explicit TkwRunLengthDecode(TkwStream* stream) noexcept : FStream(stream) {}

  int LookChar() override;
  int GetChar() override;
  void Reset() override;
  std::size_t ReadBlock(std::span<std::uint8_t> buffer) override;

 private:
  bool FillRun();

  TkwStream* FStream;
  std::array<std::uint8_t, 128> FBuffer{};
  int FNextChar = 0;  // next byte of the current run, 0-based
  int FBufEnd = 0;    // one past the run's last byte
  bool FEof = false;
};

// Encodes the source from its current position into RunLengthDecode runs: 2 to 128 equal bytes as one
// repeat run, everything else as literal runs of up to 128 bytes. No end-of-data byte is written.
class TkwRunLengthEncode : public TkwEncode {
 public:
  explicit TkwRunLengthEncode(TkwStream* stream) noexcept : FStream(stream) {}

  // Writes at most count bytes of the encoded data to outStream; answers the number written.
  std::size_t Write(TkwStream& outStream, std::size_t count) override;

 private:
  TkwStream* FStream;
};

}  // namespace kw
