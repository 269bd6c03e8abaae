#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "FilterTestUtil.h"

namespace kw::test {

inline void PutBE(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One segment of an embedded JBIG2 stream; referred-to numbers take the size the segment number asks for.
inline Bytes Segment(std::uint32_t number, int type, std::uint32_t page, const Bytes& data,
                     const std::vector<std::uint32_t>& referred = {}) {
  Bytes out;
  PutBE(out, number, 4);
  out.push_back(static_cast<std::uint8_t>(type | (page > 255 ? 0x40 : 0)));
  out.push_back(static_cast<std::uint8_t>(referred.size() << 5));
  const int size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  for (std::uint32_t r : referred) PutBE(out, r, size);
  PutBE(out, page, page > 255 ? 4 : 1);
  PutBE(out, data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline Bytes PageInfo(std::uint32_t width, std::uint32_t height, std::uint8_t flags, std::uint16_t striping = 0) {
  Bytes out;
  PutBE(out, width, 4);
  PutBE(out, height, 4);
  PutBE(out, 72, 4);
  PutBE(out, 72, 4);
  out.push_back(flags);
  PutBE(out, striping, 2);
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The MQ encoder: the counterpart of the decoder, written from the same probability table.
class MQEncoder {
 public:
  MQEncoder() : FState(65536), FMps(65536) {}

  void Encode(int context, int d) {
    static constexpr std::array<std::array<std::uint32_t, 4>, 47> kQe = {{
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
    }};
    auto& state = FState[static_cast<std::size_t>(context)];
    auto& mps = FMps[static_cast<std::size_t>(context)];
    const auto& row = kQe[state];
    const std::uint32_t qe = row[0];
    FA -= qe;
    if (d == mps) {
      if ((FA & 0x8000) != 0) {
        FC += qe;
        return;
      }
      if (FA < qe) FA = qe;
      else FC += qe;
      state = static_cast<std::uint8_t>(row[1]);
    } else {
      if (FA < qe) FC += qe;
      else FA = qe;
      if (row[3] == 1) mps = static_cast<std::uint8_t>(1 - mps);
      state = static_cast<std::uint8_t>(row[2]);
    }
    do {
      FA <<= 1;
      FC <<= 1;
      if (--FCT == 0) ByteOut();
    } while ((FA & 0x8000) == 0);
  }

  // A new coded segment: registers and output start afresh, the states of contexts below keptContexts
  // stay as this encoder left them (contexts retained from an earlier segment), the others are reset.
  void Restart(int keptContexts) {
    std::fill(FState.begin() + keptContexts, FState.end(), 0);
    std::fill(FMps.begin() + keptContexts, FMps.end(), 0);
    FA = 0x8000;
    FC = 0;
    FCT = 12;
    FOut = Bytes{0};
  }

  Bytes Finish() {
    const std::uint32_t tempC = FC + FA;
    FC |= 0xFFFF;
    if (FC >= tempC) FC -= 0x8000;
    FC <<= FCT;
    ByteOut();
    FC <<= FCT;
    ByteOut();
    if (FOut.back() != 0xFF) FOut.push_back(0xFF);
    FOut.push_back(0xAC);
    return Bytes(FOut.begin() + 1, FOut.end());  // the first byte is the encoder's scratch byte
  }

 private:
  void ByteOut() {
    if (FOut.back() == 0xFF) {
      Put(20, 7);
    } else if (FC < 0x8000000) {
      Put(19, 8);
    } else {
      ++FOut.back();
      if (FOut.back() == 0xFF) {
        FC &= 0x7FFFFFF;
        Put(20, 7);
      } else {
        Put(19, 8);
      }
    }
  }
  void Put(int shift, int ct) {
    FOut.push_back(static_cast<std::uint8_t>(FC >> shift));
    FC &= (1U << shift) - 1;
    FCT = ct;
  }

  std::vector<std::uint8_t> FState;
  std::vector<std::uint8_t> FMps;
  std::uint32_t FA = 0x8000;
  std::uint32_t FC = 0;
  int FCT = 12;
  Bytes FOut{0};
};

}  // namespace kw::test
