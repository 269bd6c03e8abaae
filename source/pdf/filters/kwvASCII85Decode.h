#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kwvDecodeIntf.h"
#include "kwvEncodeIntf.h"

namespace kw {

class TkwStream;

// ASCII85Decode: groups of five characters "!".."u" give four bytes, "z" at the start of a group four zero
// bytes, white space is ignored and "~" ends the data; a final group of k < 5 characters gives k - 1 bytes.
// Characters outside the alphabet are not rejected: the group's value wraps to 32 bits. The source is not
// owned and must outlive the decoder; a missing or failing source raises ExInvalidStream.
class TkwASCII85Decode : public TkwDecode {
 public:
  explicit TkwASCII85Decode(TkwStream* stream) noexcept : FStream(stream) {}

  int LookChar() override;
  int GetChar() override;
  // The source's position; the current group is not disturbed.
  std::int64_t GetPosition() override;
  void Reset() override;

 private:
  bool ReadGroup();

  TkwStream* FStream;
  std::array<int, 5> FCharOut{};
  std::array<std::uint8_t, 4> FBinaryIn{};
  int Findex = 0;  // next byte of FBinaryIn to hand out
  int Fn = 0;      // valid bytes in FBinaryIn
  bool FEof = false;
};

// Writes the source's bytes as ASCII85, four bytes per five characters ("z" for four zero bytes), a final
// group of one to three bytes as two to four characters, then the "~>" marker.
class TkwASCII85Encode : public TkwEncode {
 public:
  explicit TkwASCII85Encode(TkwStream* stream) noexcept : FStream(stream) {}

  // Encodes at most count bytes from the source's beginning into outStream; answers the number of
  // characters written there.
  std::size_t Write(TkwStream& outStream, std::size_t count) override;

 private:
  TkwStream* FStream;
};

}  // namespace kw
