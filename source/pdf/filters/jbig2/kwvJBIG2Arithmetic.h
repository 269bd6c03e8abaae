#pragma once

#include <array>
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

  int GetSize() const noexcept { return static_cast<int>(Fstates.size()); }
  int Getindex() const noexcept { return Findex; }
  void Setindex(int index) {
    if (static_cast<unsigned>(index) >= Fstates.size()) ThrowOutOfRange();
    Findex = index;
  }
  int Getcx() const noexcept { return Fstates[static_cast<std::size_t>(Findex)] & 0x7F; }
  void Setcx(int value) noexcept {
    auto& s = Fstates[static_cast<std::size_t>(Findex)];
    s = static_cast<std::uint8_t>((s & 0x80) | (value & 0x7F));
  }
  int Mps() const noexcept { return Fstates[static_cast<std::size_t>(Findex)] >> 7; }
  void Togglemps() noexcept { Fstates[static_cast<std::size_t>(Findex)] ^= 0x80; }
  // Every context's state byte: state in bits 0..6, more probable symbol in bit 7.
  std::uint8_t* States() noexcept { return Fstates.data(); }

 private:
  friend class TkwArithmeticDecoder;
  [[noreturn]] static void ThrowOutOfRange();

  int Findex = 0;
  std::vector<std::uint8_t> Fstates;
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
  virtual int Decode(TkwCX& cx) { return DecodeDecision(cx); }

 protected:
  // The registers A, C and CT, copied out so that a run of decisions keeps them in registers.
  struct Registers {
    std::uint32_t A;
    std::uint32_t C;
    int CT;
  };
  Registers LoadRegisters() const noexcept { return {Fa, Fc, Fct}; }
  void StoreRegisters(const Registers& r) noexcept {
    Fa = r.A;
    Fc = r.C;
    Fct = r.CT;
  }

  // Decode's own work; callers that know the decoder is no subclass call it without the virtual dispatch.
  int DecodeDecision(TkwCX& cx) {
    Registers r = LoadRegisters();
    const int decision = DecodeWith(r, cx.Fstates[static_cast<std::size_t>(cx.Findex)]);
    StoreRegisters(r);
    return decision;
  }

  // One decision with the context's state byte (see TkwCX) and registers held by the caller.
  int DecodeWith(Registers& r, std::uint8_t& context) {
    const std::uint8_t s = context;
    const Qe& state = kQeTable[s & 0x7F];
    const int mps = s >> 7;
    const std::uint32_t qe = state.Value;
    r.A -= qe;
    if ((r.C >> 16) >= qe) {
      r.C -= qe << 16;
      if (r.A >= 0x8000) return mps;
      if (r.A < qe) return Lps(r, context, state, mps);
      context = static_cast<std::uint8_t>((s & 0x80) | state.Nmps);
      RenormD(r);
      return mps;
    }
    if (r.A < qe) {
      r.A = qe;
      context = static_cast<std::uint8_t>((s & 0x80) | state.Nmps);
      RenormD(r);
      return mps;
    }
    r.A = qe;
    return Lps(r, context, state, mps);
  }

 private:
  // Probability estimation: Qe, next state after an MPS and after an LPS renormalisation, MPS exchange.
  struct Qe {
    std::uint32_t Value;
    std::uint8_t Nmps;
    std::uint8_t Nlps;
    std::uint8_t Switch;
  };
  static const std::array<Qe, 128> kQeTable;  // states above 46 read as 46

  int Lps(Registers& r, std::uint8_t& context, const Qe& state, int mps) {
    const int flip = state.Switch == 1 ? 0x80 : 0;
    context = static_cast<std::uint8_t>(((context & 0x80) ^ flip) | state.Nlps);
    RenormD(r);
    return 1 - mps;
  }
  void RenormD(Registers& r) {
    do {
      if (r.CT == 0) {
        StoreRegisters(r);
        ByteIn();
        r = LoadRegisters();
      }
      r.A <<= 1;
      r.C <<= 1;
      --r.CT;
    } while (r.A < 0x8000);
  }
  void ByteIn();

  friend class TkwGenericRegion;
  friend class TkwGenericRefinementRegion;

  int Fct = 0;
  std::uint32_t Fa = 0;
  int Fb = 0;
  std::uint32_t Fc = 0;  // the C register; arithmetic wraps at 32 bits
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
