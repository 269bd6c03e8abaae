#pragma once

#include <cstdint>
#include <span>

#include "kwvStream.h"

namespace kw {

// Reads an image's samples row by row, one byte per value. Depths 1, 2, 4 and 8 give the values as they
// are; 16-bit samples give their high byte; the other depths up to 16 read the row's bytes and give 0
// values. Every row starts at a byte boundary. Rows of more than kMaxValues values, depths above 16 and
// shapes that are not positive make an empty row, and GetPixel answers false. Does not own the stream.
// Raises nothing.
class TkwPDImageStream : public TkwObject {
 public:
  static constexpr std::int64_t kMaxValues = std::int64_t{1} << 24;

  TkwPDImageStream(TkwStream* stream, int width, int noComp, int noBits);

  // Reads the next row; a row cut off by the end of the data gets the values of the end value's bytes for
  // what was not read, and the rows after it are made of those without reading.
  const TBytes& GetLine();
  // The same row as its packed bytes, read as GetLine reads it but not spread to a byte a value.
  const TBytes& GetRawLine();
  // The byte that stands for the data past its end (default 0).
  void SetEndValue(std::uint8_t value) noexcept { FEndValue = value; }
  // Whether a row read since the last Reset ran into the end of the data.
  bool AtEnd() const noexcept { return FEnded; }
  // The next noComp values into pix (sized by the caller), reading a row when the last is used up.
  bool GetPixel(std::span<std::uint8_t> pix);
  void SkipLine();
  void Reset();
  TkwStream* GetImageStream() const noexcept { return FStream; }
  TkwStream* GetStream() const noexcept { return FStream; }
  int GetWidth() const noexcept { return FWidth; }
  // Values per row (width × components), 0 for an unusable shape.
  std::int64_t GetNoVals() const noexcept { return FNoVals; }

 private:
  TkwStream* FStream;
  int FWidth;
  int FNoComps;
  int FNoBits;
  std::int64_t FNoVals = 0;
  std::int64_t FRowBytes = 0;
  TBytes FImageLine;
  TBytes FRaw;
  std::int64_t FImgIdx = 0;
  bool FEnded = false;
  std::uint8_t FEndValue = 0;
  bool FZeroRow = false;  // FImageLine holds the row that stands for every row past the end
};

}  // namespace kw
