#include "kwvPDImageStream.h"

#include <algorithm>

namespace kw {

TkwPDImageStream::TkwPDImageStream(TkwStream* stream, int width, int noComp, int noBits)
    : FStream(stream), FWidth(width), FNoComps(noComp), FNoBits(noBits) {
  if (width <= 0 || noComp <= 0 || noBits <= 0 || noBits > 16) return;
  const std::int64_t values = static_cast<std::int64_t>(width) * noComp;
  if (values > kMaxValues) return;
  FNoVals = values;
  FRowBytes = (values * noBits + 7) / 8;
  // 1-bit rows are unpacked a whole byte at a time.
  FImageLine.assign(static_cast<std::size_t>(noBits == 1 ? (values + 7) / 8 * 8 : values), 0);
  FRaw.assign(static_cast<std::size_t>(FRowBytes), 0);
  FImgIdx = FNoVals;
}

const TBytes& TkwPDImageStream::GetRawLine() {
  if (FNoVals == 0 || FStream == nullptr) return FRaw;
  if (FEnded && FZeroRow) return FRaw;  // past the end the data is not asked again
  // Decoders hand out whole blocks; windows that cannot read in blocks answer 0 and go byte by byte.
  std::size_t got = FStream->Read(FRaw, FRaw.size());
  for (; got < FRaw.size(); ++got) {
    const int c = FStream->GetChar();
    if (c < 0) break;
    FRaw[got] = static_cast<std::uint8_t>(c);
  }
  // The first row past the end is made like any other, then kept.
  FZeroRow = FEnded;
  FEnded = got < FRaw.size();
  std::fill(FRaw.begin() + static_cast<std::ptrdiff_t>(got), FRaw.end(), FEndValue);
  return FRaw;
}

const TBytes& TkwPDImageStream::GetLine() {
  if (FNoVals == 0 || FStream == nullptr) return FImageLine;
  if (FEnded && FZeroRow) return FImageLine;  // past the end the data is not asked again
  GetRawLine();
  const std::uint8_t* raw = FRaw.data();
  std::uint8_t* out = FImageLine.data();
  switch (FNoBits) {
    case 1:
      for (std::size_t i = 0; i < FRaw.size(); ++i)
        for (int b = 0; b < 8; ++b) out[i * 8 + static_cast<std::size_t>(b)] = (raw[i] >> (7 - b)) & 1;
      break;
    case 2:
    case 4: {
      const int perByte = 8 / FNoBits;
      const int mask = (1 << FNoBits) - 1;
      for (std::int64_t i = 0; i < FNoVals; ++i) {
        const std::uint8_t byte = raw[i / perByte];
        const int shift = 8 - FNoBits * static_cast<int>(i % perByte + 1);
        out[i] = static_cast<std::uint8_t>((byte >> shift) & mask);
      }
      break;
    }
    case 8:
      std::copy(FRaw.begin(), FRaw.end(), FImageLine.begin());
      break;
    case 16:
      for (std::int64_t i = 0; i < FNoVals; ++i) out[i] = raw[i * 2];
      break;
    default:
      std::fill(FImageLine.begin(), FImageLine.end(), std::uint8_t{0});
      break;
  }
  return FImageLine;
}

bool TkwPDImageStream::GetPixel(std::span<std::uint8_t> pix) {
  if (FNoVals == 0) return false;
  if (FImgIdx + FNoComps > FNoVals) {
    GetLine();
    FImgIdx = 0;
  }
  const std::size_t n = std::min(pix.size(), static_cast<std::size_t>(FNoComps));
  std::copy_n(FImageLine.begin() + FImgIdx, n, pix.begin());
  FImgIdx += FNoComps;
  return true;
}

void TkwPDImageStream::SkipLine() {
  if (FStream == nullptr) return;
  for (std::int64_t i = 0; i < FRowBytes; ++i)
    if (FStream->GetChar() < 0) return;
}

void TkwPDImageStream::Reset() {
  if (FStream != nullptr) FStream->Reset();
  FEnded = false;
  FZeroRow = false;
  FImgIdx = FNoVals;
}

}  // namespace kw
