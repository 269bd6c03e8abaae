#include "kwvRunLengthDecode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kwvFilterSource.h"

namespace kw {

namespace {

constexpr int kEndOfData = 128;
constexpr int kMissingByte = 255;

}  // namespace

bool TkwRunLengthDecode::FillRun() {
  while (FNextChar >= FBufEnd) {
    if (FEof) return false;
    FNextChar = 0;
    FBufEnd = 0;
    const int length = SourceGetChar(FStream);
    if (length < 0 || length == kEndOfData) {
      FEof = true;
      return false;
    }
    if (length < kEndOfData) {
      FBufEnd = length + 1;
      for (int i = 0; i < FBufEnd; ++i) {
        const int c = SourceGetChar(FStream);
        FBuffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c < 0 ? kMissingByte : c);
      }
    } else {
      FBufEnd = 257 - length;
      const int c = SourceGetChar(FStream);
      std::memset(FBuffer.data(), c < 0 ? kMissingByte : c, static_cast<std::size_t>(FBufEnd));
    }
  }
  return true;
}

int TkwRunLengthDecode::LookChar() { return FillRun() ? FBuffer[static_cast<std::size_t>(FNextChar)] : -1; }

int TkwRunLengthDecode::GetChar() { return FillRun() ? FBuffer[static_cast<std::size_t>(FNextChar++)] : -1; }

std::size_t TkwRunLengthDecode::ReadBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size() && FillRun()) {
    const std::size_t n = std::min(buffer.size() - done, static_cast<std::size_t>(FBufEnd - FNextChar));
    std::memcpy(buffer.data() + done, FBuffer.data() + FNextChar, n);
    done += n;
    FNextChar += static_cast<int>(n);
  }
  return done;
}

void TkwRunLengthDecode::Reset() {
  SourceReset(FStream);
  FNextChar = 0;
  FBufEnd = 0;
  FEof = false;
}

namespace {

// Collects encoded bytes for outStream, keeping at most limit of them in all.
class TkwRunSink {
 public:
  TkwRunSink(TkwStream& outStream, std::size_t limit) : FOut(outStream), FLeft(limit) {}
  bool IsFull() const noexcept { return FLeft == 0; }
  void Put(const std::uint8_t* data, std::size_t size) {
    const std::size_t n = std::min(size, FLeft);
    FPending.append(reinterpret_cast<const char*>(data), n);
    FLeft -= n;
    if (FPending.size() >= 8192) Flush();
  }
  void Flush() {
    FWritten += FOut.Write(std::string_view(FPending));
    FPending.clear();
  }
  std::size_t GetWritten() const noexcept { return FWritten; }

 private:
  TkwStream& FOut;
  std::size_t FLeft;
  std::string FPending;
  std::size_t FWritten = 0;
};

}  // namespace

std::size_t TkwRunLengthEncode::Write(TkwStream& outStream, std::size_t count) {
  constexpr int kMaxRun = 128;
  TkwStream& source = CheckedSource(FStream);
  TkwRunSink sink(outStream, count);
  try {
    // literal[0] is the length byte of the pending literal run.
    std::array<std::uint8_t, kMaxRun + 1> literal{};
    int literalCount = 0;
    auto flushLiteral = [&] {
      if (literalCount == 0) return;
      literal[0] = static_cast<std::uint8_t>(literalCount - 1);
      sink.Put(literal.data(), static_cast<std::size_t>(literalCount) + 1);
      literalCount = 0;
    };
    int c = source.GetChar();
    while (c >= 0 && !sink.IsFull()) {
      int run = 1;
      int next = source.GetChar();
      while (next == c && run < kMaxRun) {
        ++run;
        next = source.GetChar();
      }
      if (run >= 2) {
        flushLiteral();
        const std::uint8_t repeat[2] = {static_cast<std::uint8_t>(257 - run), static_cast<std::uint8_t>(c)};
        sink.Put(repeat, 2);
      } else {
        literal[static_cast<std::size_t>(++literalCount)] = static_cast<std::uint8_t>(c);
        if (literalCount == kMaxRun) flushLiteral();
      }
      c = next;
    }
    flushLiteral();
    sink.Flush();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  return sink.GetWritten();
}

}  // namespace kw
