#pragma once

#include <cstdint>
#include <vector>

namespace kw {

class TkwIOStream;

// A set of adaptive contexts (probability state 0..46 and more probable symbol each) with a cursor. Each
// decoding procedure owns its sets. Setindex raises EArgumentOutOfRangeException outside the set.
class TkwCX {
 public:
  TkwCX(int size, int index);
  void CX(int size, int index);

  int GetSize() const noexcept { return static_cast<int>(Fcxrenamed.size()); }
  int Getindex() const noexcept { return FInexRenamed; }
  void Setindex(int index);
  int Getcx() const noexcept { return Fcxrenamed[static_cast<std::size_t>(FInexRenamed)] & 0x7F; }
  void Setcx(int value) noexcept { Fcxrenamed[static_cast<std::size_t>(FInexRenamed)] = static_cast<std::int8_t>(value & 0x7F); }
  int Mps() const noexcept { return FmpsRenamed[static_cast<std::size_t>(FInexRenamed)]; }
  void Togglemps() noexcept {
    auto& mps = FmpsRenamed[static_cast<std::size_t>(FInexRenamed)];
    mps = static_cast<std::int8_t>(1 - mps);
  }

 private:
  int FInexRenamed = 0;
  std::vector<std::int8_t> Fcxrenamed;
  std::vector<std::int8_t> FmpsRenamed;
};

// The MQ adaptive binary arithmetic decoder over a bit reader, from the reader's position at creation to the
// end of its window; past the end it is fed as at a marker, so it never raises and never reads beyond the
// window. The reader is not owned. Not thread-safe.
class TkwArithmeticDecoder {
 public:
  TkwArithmeticDecoder() = default;
  explicit TkwArithmeticDecoder(TkwIOStream& iis);
  virtual ~TkwArithmeticDecoder() = default;

  // One decision in the current context of cx.
  virtual int Decode(TkwCX& cx);

 private:
  void ByteIn();
  void RenormD();

  int Fct = 0;
  std::uint32_t Fa = 0;
  int Fb = 0;
  std::int64_t Fc = 0;
  std::int64_t FstreamPos0 = 0;
  TkwIOStream* Fiis = nullptr;
};

// The integer (IAx) and symbol identifier (IAID) procedures over an arithmetic decoder it does not own.
class TkwArithmeticIntegerDecoder {
 public:
  // IAx's out-of-band value.
  static constexpr std::int64_t kOOB = INT64_MAX;

  explicit TkwArithmeticIntegerDecoder(TkwArithmeticDecoder& decoder) noexcept : Fdecoder(decoder) {}
  virtual ~TkwArithmeticIntegerDecoder() = default;

  // One integer, or kOOB. cxIAX needs 512 contexts; nullptr decodes with a fresh set.
  virtual std::int64_t Decode(TkwCX* cxIAX);
  // A symbol identifier of symCodeLen bits; cxIAID needs 2^symCodeLen contexts. Raises
  // EArgumentOutOfRangeException when it has fewer or symCodeLen is outside 0..30.
  virtual int DecodeIAID(TkwCX& cxIAID, std::int64_t symCodeLen);

 private:
  int DecodeBit(TkwCX& cx);

  TkwArithmeticDecoder& Fdecoder;
  int Fprev = 0;
};

}  // namespace kw
