#include "kwvASCIIHexDecode.h"

#include <string>

#include "kwvFilterSource.h"

namespace kw {

namespace {

int Nibble(int c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int NextNonWhite(TkwStream* stream) {
  int c = SourceGetChar(stream);
  while (c >= 0 && IsPDFWhite(c)) c = SourceGetChar(stream);
  return c;
}

}  // namespace

int TkwASCIIHexDecode::LookChar() {
  if (FBuffer >= 0) return FBuffer;
  if (FEof) return -1;
  const int high = NextNonWhite(FStream);
  if (high < 0 || high == '>') {
    FEof = true;
    return -1;
  }
  const int low = NextNonWhite(FStream);
  if (low < 0 || low == '>') FEof = true;
  FBuffer = Nibble(high) * 16 + (low < 0 ? 0 : Nibble(low));
  return FBuffer;
}

int TkwASCIIHexDecode::GetChar() {
  const int c = LookChar();
  FBuffer = -1;
  return c;
}

void TkwASCIIHexDecode::Reset() {
  SourceReset(FStream);
  FBuffer = -1;
  FEof = false;
}

std::size_t TkwASCIIHexEncode::Write(TkwStream& outStream, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr std::size_t kBytesPerLine = 64;
  constexpr std::size_t kFlushAt = 8192;
  CheckedSource(FStream);
  std::size_t written = 0;
  std::string out;
  try {
    for (std::size_t done = 0; done < count; ++done) {
      const int c = FStream->GetChar();
      if (c < 0) break;
      if (done > 0 && done % kBytesPerLine == 0) out += '\r';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
      if (out.size() >= kFlushAt) {
        written += outStream.Write(std::string_view(out));
        out.clear();
      }
    }
    out += '>';
    written += outStream.Write(std::string_view(out));
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  return written;
}

}  // namespace kw
