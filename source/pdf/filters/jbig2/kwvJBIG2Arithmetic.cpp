/*
 * Decodes arithmetic-coded bits and builds integers and symbol identifiers from them. The
 * decoder's constructor primes the registers from the reader, and ByteIn refills C when RenormD in
 * the header finds CT at 0. Learned probabilities live in the caller's TkwCX, while the integer
 * decoder picks the context for the next bit, so values must be decoded in the order they were
 * coded.
 */
#include "kwvJBIG2Arithmetic.h"

#include "Exceptions.h"
#include "kwvJBIG2IOStream.h"

namespace kw {

const std::array<TkwArithmeticDecoder::Qe, 128> TkwArithmeticDecoder::kQeTable = [] {
  // Qe, next state after an MPS and after an LPS renormalisation, MPS exchange.
  constexpr Qe kStates[47] = {
      {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
      {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
      {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
      {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
      {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
      {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
      {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
      {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
      {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
      {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
  };
  std::array<Qe, 128> table{};  // the state is 7 bits wide
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = kStates[i < 47 ? i : 46];
  return table;
}();

TkwCX::TkwCX(int size, int index) { CX(size, index); }

// Forgets whatever the contexts have learned. The assignment comes before Setindex because the
// index is checked against the new size.
void TkwCX::CX(int size, int index) {
  if (size < 1) throw EArgumentOutOfRangeException();
  Fstates.assign(static_cast<std::size_t>(size), 0);
  Setindex(index);
}

void TkwCX::ThrowOutOfRange() { throw EArgumentOutOfRangeException(); }

TkwArithmeticDecoder::TkwArithmeticDecoder(TkwIOStream& iis) : Fiis(&iis) {
  FstreamPos0 = iis.GetStreamPos();
  const int first = iis.Read();
  Fb = first < 0 ? 0xFF : first;
  Fc = static_cast<std::uint32_t>(Fb) << 16;
  ByteIn();
  Fc <<= 7;
  // ByteIn left CT at 8 or 7 and C has just moved by 7, so 1 or 0 shifts remain; at 0 the next
  // renormalisation begins with another ByteIn.
  Fct -= 7;
  Fa = 0x8000;
}

void TkwArithmeticDecoder::ByteIn() {
  // The reader stays one byte after the current byte B; step back so that B is read again.
  if (Fiis->GetStreamPos() > FstreamPos0) Fiis->StepBack();
  const int b = Fiis->Read();
  if (b < 0) {
    Fc += 0xFF00;
    Fct = 8;
  } else if (b == 0xFF) {
    const int b1 = Fiis->Read();
    if (b1 < 0 || b1 > 0x8F) {
      // A marker (or the end): feed 1 bits and stay on the 0xFF, so every later BYTEIN does the same.
      Fc += 0xFF00;
      Fct = 8;
      if (b1 >= 0) Fiis->Seek(-1, SeekOrigin::Current);
    } else {
      Fb = b1;
      // The byte after 0xFF brings 7 new bits because its top bit is stuffed, hence the shift by 9
      // instead of 8 and a CT of 7.
      Fc += static_cast<std::uint32_t>(b1) << 9;
      Fct = 7;
    }
  } else {
    const int next = Fiis->Read();
    if (next < 0) {
      Fc += 0xFF00;
      Fct = 8;
    } else {
      Fb = next;
      Fc += static_cast<std::uint32_t>(next) << 8;
      Fct = 8;
    }
  }
}

int TkwArithmeticIntegerDecoder::DecodeBit(TkwCX& cx) {
  cx.Setindex(Fprev);
  const int d = Fdecoder.Decode(cx);
  // The leading 1 marks how many bits came before; from 256 on, the last eight bits are kept below
  // a fixed bit 8. With 300 and d = 1, 601 & 511 = 89 and 89 | 256 = 345, so the index stays below
  // 512.
  Fprev = Fprev < 256 ? (Fprev << 1) | d : (((Fprev << 1) | d) & 511) | 256;
  return d;
}

std::int64_t TkwArithmeticIntegerDecoder::Decode(TkwCX* cxIAX) {
  TkwCX fresh(cxIAX == nullptr ? 512 : 1, 0);
  TkwCX& cx = cxIAX != nullptr ? *cxIAX : fresh;
  if (cx.GetSize() < 512) throw EArgumentOutOfRangeException();
  Fprev = 1;
  const int s = DecodeBit(cx);
  int bits = 2;
  std::int64_t offset = 0;
  if (DecodeBit(cx) == 1) {
    bits = 4;
    offset = 4;
    if (DecodeBit(cx) == 1) {
      bits = 6;
      offset = 20;
      if (DecodeBit(cx) == 1) {
        bits = 8;
        offset = 84;
        if (DecodeBit(cx) == 1) {
          bits = 12;
          offset = 340;
          if (DecodeBit(cx) == 1) {
            bits = 32;
            offset = 4436;
          }
        }
      }
    }
  }
  std::int64_t v = 0;
  for (int i = 0; i < bits; ++i) v = (v << 1) | DecodeBit(cx);
  v += offset;
  // Sign 0, prefix 1 0 and bits 0101 give 5 + 4 = 9; with sign 1 the result is -9. A negative zero
  // is the code for kOOB.
  if (s == 0) return v;
  return v > 0 ? -v : kOOB;
}

int TkwArithmeticIntegerDecoder::DecodeIAID(TkwCX& cxIAID, std::int64_t symCodeLen) {
  if (symCodeLen < 0 || symCodeLen > 30 || cxIAID.GetSize() < (1 << symCodeLen)) throw EArgumentOutOfRangeException();
  // The leading 1 gives each prefix its own context. With symCodeLen 3 and bits 1, 0, 1, prev runs
  // 1, 3, 6, 13 and 13 - 8 = 5; length 0 reads nothing and returns 0.
  int prev = 1;
  for (std::int64_t i = 0; i < symCodeLen; ++i) {
    cxIAID.Setindex(prev);
    prev = (prev << 1) | Fdecoder.Decode(cxIAID);
  }
  return prev - (1 << symCodeLen);
}

}  // namespace kw
