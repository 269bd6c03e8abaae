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
  std::uint8_t group[4];
  std::size_t held = 0;  // bytes of the current group
  const auto encode = [&out](const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word = word << 8 | (i < n ? bytes[i] : 0);
    if (word == 0 && n == 4) {
      out += 'z';
      return;
    }
    char digits[5];
    for (int i = 4; i >= 0; --i) {
      digits[i] = static_cast<char>('!' + word % 85);
      word /= 85;
    }
    out.append(digits, n + 1);  // a final group of n bytes keeps n + 1 digits
  };
  try {
    std::size_t left = count;
    while (left > 0) {
      const std::size_t want = std::min(kBlock, left);
      const std::size_t got = FStream->Read(block, want);
      left -= got;
      for (std::size_t at = 0; at < got; ++at) {
        group[held++] = block[at];
        if (held == 4) {
          encode(group, 4);
          held = 0;
        }
      }
      written += outStream.Write(std::string_view(out));
      out.clear();
      if (got < want) break;
    }
    // The last one to three bytes and the end marker: nothing of the source is lost, and the data ends
    // where the decoder expects it.
    if (held > 0) encode(group, held);
    out += "~>";
    written += outStream.Write(std::string_view(out));
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  return written;
}

}  // namespace kw
