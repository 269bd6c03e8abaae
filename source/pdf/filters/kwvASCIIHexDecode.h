#pragma once

#include <cstddef>
#include <cstdint>

#include "kwvDecodeIntf.h"
#include "kwvEncodeIntf.h"

namespace kw {

class TkwStream;

// ASCIIHexDecode: pairs of hexadecimal digits, white space ignored, ">" ends the data. Digits that are not
// hexadecimal count as 0 and an odd final digit is completed with 0; malformed data never raises. The
// source is not owned and must outlive the decoder; a missing or failing source raises ExInvalidStream.
class TkwASCIIHexDecode : public TkwDecode {
 public:
  explicit TkwASCIIHexDecode(TkwStream* stream) noexcept : FStream(stream) {}

  int LookChar() override;
  int GetChar() override;
  void Reset() override;

 private:
  TkwStream* FStream;
  int FBuffer = -1;  // decoded byte not yet consumed
  bool FEof = false;
};

// Writes the source's bytes as upper-case hexadecimal pairs, a carriage return before every further 64
// bytes, and ">" at the end. The source (not owned) is read from its current position.
class TkwASCIIHexEncode : public TkwEncode {
 public:
  explicit TkwASCIIHexEncode(TkwStream* stream) noexcept : FStream(stream) {}

  // Encodes at most count bytes of the source into outStream; answers the number of bytes written there.
  std::size_t Write(TkwStream& outStream, std::size_t count) override;

 private:
  TkwStream* FStream;
};

}  // namespace kw
