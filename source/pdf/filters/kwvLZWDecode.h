#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "kwvDecodeIntf.h"
#include "kwvEncodeIntf.h"
#include "kwvStreamPredictor.h"

namespace kw {

class TkwStream;
class TkwFilterStream;

// LZWDecode with 9- to 12-bit codes, EarlyChange and an optional predictor. The source is not owned and
// must outlive the decoder. A full table (code 4095 assigned) takes no further entries until the next
// clear code. Corrupt data ends the data; a missing or failing source raises ExInvalidStream.
class TkwLZWDecode : public TkwDecode {
 public:
  TkwLZWDecode(TkwFilterStream* lzwStream, TkwStream* stream, int predictor, int columns, int color, int bits,
               int earlyChange);
  ~TkwLZWDecode() override;

  int LookChar() override;
  int GetChar() override;
  std::int64_t GetPosition() override;
  int ReadRawChar() override;
  void Reset() override;
  std::size_t ReadBlock(std::span<std::uint8_t> buffer) override;
  std::size_t ReadRawBlock(std::span<std::uint8_t> buffer) override;

 private:
  struct TkwLZWEntry {
    int length;
    int head;
    std::uint8_t tail;
  };

  void ClearTable();
  int ReadCode();
  bool ProcessNextCode();
  bool FillSequence();

  TkwStream* FStream;
  std::unique_ptr<TkwStreamPredictor> FStreamPredictor;
  int FEarlyChange;
  bool FEof = false;
  std::uint32_t FInputBuf = 0;
  int FInputBits = 0;
  std::array<TkwLZWEntry, 4096> FDecodeTable{};
  int FNextCode = 258;
  int FNextBits = 9;
  int FPrevCode = -1;
  int FNewChar = 0;
  std::array<std::uint8_t, 4096> FSeqBuf{};
  int FSeqLength = 0;
  int FSeqIndex = 0;
  bool FFirst = true;
  std::uint64_t FTotalOut = 0;
};

// LZW data is never produced.
class TkwLZWEncode : public TkwEncode {};

}  // namespace kw
