#include "kwvASCII85Decode.h"

#include <algorithm>
#include <string>

#include "kwvFilterSource.h"

namespace kw {

namespace {

int NextNonWhite(TkwStream* stream) {
  int c = SourceGetChar(stream);
  while (c >= 0 && IsPDFWhite(c)) c = SourceGetChar(stream);
  return c;
}

}  // namespace

bool TkwASCII85Decode::ReadGroup() {
  Findex = 0;
  Fn = 0;
  const int first = NextNonWhite(FStream);
  if (first < 0 || first == '~') return false;
  if (first == 'z') {
    FBinaryIn.fill(0);
    Fn = 4;
    return true;
  }
  FCharOut[0] = first;
  int k = 1;
  while (k < 5) {
    const int c = NextNonWhite(FStream);
    if (c < 0 || c == '~') break;
    FCharOut[static_cast<std::size_t>(k++)] = c;
  }
  for (int i = k; i < 5; ++i) FCharOut[static_cast<std::size_t>(i)] = 'u';
  // Characters outside "!".."u" are not checked; the sum may leave 32 bits and wraps.
  std::int64_t value = 0;
  for (const int c : FCharOut) value = value * 85 + (c - 33);
  const auto word = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
  for (std::size_t i = 0; i < 4; ++i) FBinaryIn[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
  Fn = k - 1;
  if (k < 5) FEof = true;
  return Fn > 0;
}

int TkwASCII85Decode::LookChar() {
  if (Findex < Fn) return FBinaryIn[static_cast<std::size_t>(Findex)];
  if (FEof) return -1;
  CheckedSource(FStream);
  if (!ReadGroup()) {
    FEof = true;
    return -1;
  }
  return FBinaryIn[static_cast<std::size_t>(Findex)];
}

int TkwASCII85Decode::GetChar() {
  const int c = LookChar();
  if (c >= 0) ++Findex;
  return c;
}

std::int64_t TkwASCII85Decode::GetPosition() { return SourcePosition(FStream); }

void TkwASCII85Decode::Reset() {
  SourceReset(FStream);
  Findex = 0;
  Fn = 0;
  FEof = false;
}

std::size_t TkwASCII85Encode::Write(TkwStream& outStream, std::size_t count) {
  constexpr std::size_t kBlock = 1024;
  SourceReset(FStream);
  std::size_t written = 0;
  std::string out;
  TBytes block;
  try {
    std::size_t left = count;
    while (left >= 4) {
      const std::size_t want = std::min(kBlock, left);
      const std::size_t got = FStream->Read(block, want);
      left -= got;
      for (std::size_t at = 0; at + 4 <= got; at += 4) {
        const std::uint32_t word = std::uint32_t{block[at]} << 24 | std::uint32_t{block[at + 1]} << 16 |
                                   std::uint32_t{block[at + 2]} << 8 | block[at + 3];
        if (word == 0) {
          out += 'z';
          continue;
        }
        char group[5];
        std::uint32_t rest = word;
        for (int i = 4; i >= 0; --i) {
          group[i] = static_cast<char>('!' + rest % 85);
          rest /= 85;
        }
        out.append(group, 5);
      }
      if (got < want) break;
      written += outStream.Write(std::string_view(out));
      out.clear();
    }
    written += outStream.Write(std::string_view(out));
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  return written;
}

}  // namespace kw
