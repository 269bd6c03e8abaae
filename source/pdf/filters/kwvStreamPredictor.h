#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kwvObject.h"

namespace kw {

class TkwFilterStream;

// PNG (Predictor 10 and up, a filter-type byte per row) and TIFF (Predictor 2) prediction over the raw
// output of a filter stream, row by row. The filter stream owns the predictor's decoder and outlives it.
// Parameters that describe no usable row leave IsOk false. A row cut short by the end of the data is
// dropped. Raises ExOutofMemory when the row buffers cannot be allocated.
class TkwStreamPredictor : public TkwObject {
 public:
  TkwStreamPredictor(TkwFilterStream* stream, int predictor, int components, int width, int bits);

  bool IsOk() const noexcept { return FOk; }
  int LookChar();
  int ReadChar();
  std::size_t ReadBlock(std::span<std::uint8_t> buffer);
  // Back to the first row.
  void Reset();

 private:
  bool FetchRow();
  void ApplyPng(int rowPredictor);
  void ApplyTiff();

  TkwFilterStream* FStream;
  int FPredictor;
  int FWidth;
  int FComps;
  int FBits;
  int FValues = 0;
  int FPixBytes = 0;
  int FLineIndex = 0;
  int FRowBytes = 0;
  // Rows start with FPixBytes zero bytes, the left neighbour of the first pixel.
  std::vector<std::uint8_t> FLine;
  std::vector<std::uint8_t> FPrevLine;
  bool FOk = false;
  bool FIsEOF = false;
};

}  // namespace kw
