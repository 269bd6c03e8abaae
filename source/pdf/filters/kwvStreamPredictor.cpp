#include "kwvStreamPredictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "kwExceptions.h"
#include "kwvFilterStreams.h"

namespace kw {

namespace {

// 32 components of 16 bits: the widest pixel any colour space describes.
constexpr int kMaxPixBytes = 64;
// Rows are allocated from file values before any data is seen; wider rows than this are no image.
constexpr std::int64_t kMaxRowBytes = std::int64_t{1} << 26;

int Paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int pa = std::abs(p - left);
  const int pb = std::abs(p - up);
  const int pc = std::abs(p - upLeft);
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? up : upLeft;
}

}  // namespace

TkwStreamPredictor::TkwStreamPredictor(TkwFilterStream* stream, int predictor, int components, int width, int bits)
    : FStream(stream), FPredictor(predictor), FWidth(width), FComps(components), FBits(bits) {
  constexpr int kMax = std::numeric_limits<int>::max();
  if (width <= 0 || components <= 0 || bits <= 0 || components >= kMax / bits || width >= kMax / components / bits)
    return;
  FValues = width * components;
  const std::int64_t pixBytes = (std::int64_t{components} * bits + 7) / 8;
  const std::int64_t rowBytes = (std::int64_t{FValues} * bits + 7) / 8 + pixBytes;
  if (pixBytes > kMaxPixBytes || rowBytes > kMaxRowBytes) return;
  FPixBytes = static_cast<int>(pixBytes);
  FRowBytes = static_cast<int>(rowBytes);
  try {
    FLine.assign(static_cast<std::size_t>(FRowBytes), 0);
    FPrevLine.assign(static_cast<std::size_t>(FRowBytes), 0);
  } catch (const std::bad_alloc&) {
    throw ExOutofMemory();
  }
  FLineIndex = FRowBytes;
  FOk = true;
}

void TkwStreamPredictor::Reset() {
  std::fill(FLine.begin(), FLine.end(), 0);
  std::fill(FPrevLine.begin(), FPrevLine.end(), 0);
  FIsEOF = false;
  FLineIndex = FRowBytes;
}

bool TkwStreamPredictor::FetchRow() {
  if (FIsEOF) return false;
  int rowPredictor = FPredictor;
  if (FPredictor >= 10) {
    const int tag = FStream->ReadRawChar();
    if (tag < 0) {
      FIsEOF = true;
      return false;
    }
    rowPredictor = 10 + tag;
  }
  FLine.swap(FPrevLine);
  const auto dataBytes = static_cast<std::size_t>(FRowBytes - FPixBytes);
  if (FStream->ReadRawBlock(std::span<std::uint8_t>(FLine.data() + FPixBytes, dataBytes)) < dataBytes) {
    FIsEOF = true;
    return false;
  }
  ApplyPng(rowPredictor);
  if (FPredictor == 2) ApplyTiff();
  FLineIndex = FPixBytes;
  return true;
}

void TkwStreamPredictor::ApplyPng(int rowPredictor) {
  std::uint8_t* const line = FLine.data();
  const std::uint8_t* const prev = FPrevLine.data();
  const int bpp = FPixBytes;
  switch (rowPredictor) {
    case 11:
      for (int i = bpp; i < FRowBytes; ++i) line[i] = static_cast<std::uint8_t>(line[i] + line[i - bpp]);
      break;
    case 12:
      for (int i = bpp; i < FRowBytes; ++i) line[i] = static_cast<std::uint8_t>(line[i] + prev[i]);
      break;
    case 13:
      for (int i = bpp; i < FRowBytes; ++i) line[i] = static_cast<std::uint8_t>(line[i] + (line[i - bpp] + prev[i]) / 2);
      break;
    case 14:
      for (int i = bpp; i < FRowBytes; ++i)
        line[i] = static_cast<std::uint8_t>(line[i] + Paeth(line[i - bpp], prev[i], prev[i - bpp]));
      break;
    default:
      break;
  }
}

void TkwStreamPredictor::ApplyTiff() {
  std::uint8_t* const data = FLine.data() + FPixBytes;
  if (FBits == 8) {
    for (int i = FComps; i < FValues; ++i) data[i] = static_cast<std::uint8_t>(data[i] + data[i - FComps]);
    return;
  }
  if (FBits > 16) return;
  // Samples packed most significant bit first; the bits after the last sample stay as read.
  const unsigned mask = (1u << FBits) - 1;
  auto get = [&](std::int64_t index) {
    const std::int64_t bit = index * FBits;
    unsigned value = 0;
    for (int b = 0; b < FBits; ++b) {
      const std::int64_t at = bit + b;
      value = (value << 1) | ((data[at >> 3] >> (7 - (at & 7))) & 1u);
    }
    return value;
  };
  auto set = [&](std::int64_t index, unsigned value) {
    const std::int64_t bit = index * FBits;
    for (int b = FBits - 1; b >= 0; --b, value >>= 1) {
      const std::int64_t at = bit + b;
      const auto shift = static_cast<unsigned>(7 - (at & 7));
      data[at >> 3] = static_cast<std::uint8_t>((data[at >> 3] & ~(1u << shift)) | ((value & 1u) << shift));
    }
  };
  for (std::int64_t i = FComps; i < FValues; ++i) set(i, (get(i) + get(i - FComps)) & mask);
}

int TkwStreamPredictor::ReadChar() {
  if (FLineIndex >= FRowBytes && !FetchRow()) return -1;
  return FLine[static_cast<std::size_t>(FLineIndex++)];
}

int TkwStreamPredictor::LookChar() {
  if (FLineIndex >= FRowBytes && !FetchRow()) return -1;
  return FLine[static_cast<std::size_t>(FLineIndex)];
}

std::size_t TkwStreamPredictor::ReadBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    if (FLineIndex >= FRowBytes && !FetchRow()) break;
    const std::size_t n = std::min(buffer.size() - done, static_cast<std::size_t>(FRowBytes - FLineIndex));
    std::memcpy(buffer.data() + done, FLine.data() + FLineIndex, n);
    done += n;
    FLineIndex += static_cast<int>(n);
  }
  return done;
}

}  // namespace kw
