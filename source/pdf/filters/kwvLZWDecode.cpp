#include "kwvLZWDecode.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwvFilterStreams.h"
#include "kwvStream.h"

namespace kw {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kTableSize = 4096;

}  // namespace

TkwLZWDecode::TkwLZWDecode(TkwFilterStream* lzwStream, TkwStream* stream, int predictor, int columns, int color,
                           int bits, int earlyChange)
    // Only 0 and 1 are meaningful; any other value is taken as the default 1 so that the code-width
    // arithmetic cannot overflow.
    : FStream(stream), FEarlyChange(earlyChange == 0 ? 0 : 1) {
  if (predictor != 1) {
    FStreamPredictor = std::make_unique<TkwStreamPredictor>(lzwStream, predictor, color, columns, bits);
    if (!FStreamPredictor->IsOk()) FStreamPredictor.reset();
  }
  ClearTable();
}

TkwLZWDecode::~TkwLZWDecode() = default;

void TkwLZWDecode::ClearTable() {
  FNextCode = 258;
  FNextBits = 9;
  FSeqLength = 0;
  FSeqIndex = 0;
  FPrevCode = -1;
  FFirst = true;
}

void TkwLZWDecode::Reset() {
  if (FStream == nullptr) throw ExInvalidStream();
  try {
    FStream->Reset();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  FEof = false;
  FInputBuf = 0;
  FInputBits = 0;
  FTotalOut = 0;
  ClearTable();
  if (FStreamPredictor) FStreamPredictor->Reset();
}

std::int64_t TkwLZWDecode::GetPosition() {
  if (FStream == nullptr) throw ExInvalidStream();
  try {
    return FStream->GetPosition();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
}

int TkwLZWDecode::ReadCode() {
  if (FStream == nullptr) throw ExInvalidStream();
  while (FInputBits < FNextBits) {
    int c = -1;
    try {
      c = FStream->GetChar();
    } catch (const EStreamError&) {
      throw ExInvalidStream();
    }
    if (c < 0) return -1;
    FInputBuf = (FInputBuf << 8) | static_cast<std::uint32_t>(c);
    FInputBits += 8;
  }
  FInputBits -= FNextBits;
  const auto code = static_cast<int>((FInputBuf >> FInputBits) & ((1u << FNextBits) - 1));
  FInputBuf &= (1u << FInputBits) - 1;
  return code;
}

bool TkwLZWDecode::ProcessNextCode() {
  int code = 0;
  for (;;) {
    code = ReadCode();
    if (code < 0 || code == kEndCode) return false;
    if (code != kClearCode) break;
    ClearTable();
  }
  const int prevLength = FSeqLength;
  if (code < 256) {
    FSeqBuf[0] = static_cast<std::uint8_t>(code);
    FSeqLength = 1;
  } else if (code < FNextCode) {
    const int length = FDecodeTable[static_cast<std::size_t>(code)].length;
    int at = code;
    for (int i = length - 1; i > 0; --i) {
      const TkwLZWEntry& entry = FDecodeTable[static_cast<std::size_t>(at)];
      FSeqBuf[static_cast<std::size_t>(i)] = entry.tail;
      at = entry.head;
    }
    FSeqBuf[0] = static_cast<std::uint8_t>(at);
    FSeqLength = length;
  } else if (code == FNextCode && FPrevCode >= 0 && prevLength < kTableSize) {
    // The previous string is still in FSeqBuf.
    FSeqBuf[static_cast<std::size_t>(prevLength)] = FSeqBuf[0];
    FSeqLength = prevLength + 1;
  } else {
    return false;
  }
  FNewChar = FSeqBuf[0];
  if (FFirst) {
    FFirst = false;
  } else if (FNextCode < kTableSize) {
    FDecodeTable[static_cast<std::size_t>(FNextCode)] = {prevLength + 1, FPrevCode, static_cast<std::uint8_t>(FNewChar)};
    ++FNextCode;
    const int reach = FNextCode + FEarlyChange;
    FNextBits = reach >= 2048 ? 12 : reach >= 1024 ? 11 : reach >= 512 ? 10 : 9;
  }
  FPrevCode = code;
  FSeqIndex = 0;
  FTotalOut += static_cast<std::uint64_t>(FSeqLength);
  return true;
}

bool TkwLZWDecode::FillSequence() {
  while (FSeqIndex >= FSeqLength) {
    if (FEof) return false;
    if (FTotalOut >= kMaxDecodedSize || !ProcessNextCode()) {
      FEof = true;
      FSeqIndex = FSeqLength;
      return false;
    }
  }
  return true;
}

int TkwLZWDecode::ReadRawChar() {
  if (!FillSequence()) return -1;
  return FSeqBuf[static_cast<std::size_t>(FSeqIndex++)];
}

int TkwLZWDecode::GetChar() { return FStreamPredictor ? FStreamPredictor->ReadChar() : ReadRawChar(); }

int TkwLZWDecode::LookChar() {
  if (FStreamPredictor) return FStreamPredictor->LookChar();
  if (!FillSequence()) return -1;
  return FSeqBuf[static_cast<std::size_t>(FSeqIndex)];
}

std::size_t TkwLZWDecode::ReadRawBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size() && FillSequence()) {
    const std::size_t n = std::min(buffer.size() - done, static_cast<std::size_t>(FSeqLength - FSeqIndex));
    std::memcpy(buffer.data() + done, FSeqBuf.data() + FSeqIndex, n);
    done += n;
    FSeqIndex += static_cast<int>(n);
  }
  return done;
}

std::size_t TkwLZWDecode::ReadBlock(std::span<std::uint8_t> buffer) {
  return FStreamPredictor ? FStreamPredictor->ReadBlock(buffer) : ReadRawBlock(buffer);
}

}  // namespace kw
