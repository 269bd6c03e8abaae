#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kwvDecodeIntf.h"
#include "kwvEncodeIntf.h"

namespace kw {

class TkwStream;

// CCITTFaxDecode: Group 3 one-dimensional (K 0), mixed (K > 0, a tag bit before each row) and Group 4
// (K < 0) data into rows of 1-bit pixels, 1 = white (0 with BlackIs1), each row padded to whole bytes.
// Bad run codes count as one pixel, short rows are completed to the full width (and resynchronised at the
// next EOL when EndOfLine is set), and a bad mode code or the end of the source ends the data; nothing is
// raised for corrupt data. Changing elements are kept as 32-bit positions in arrays that grow with the
// data, so any width up to 2^31 - 5 columns costs memory only in proportion to the coded input.
// The source is not owned and must outlive the decoder; a missing or failing source raises
// ExInvalidStream. Not thread-safe.
class TkwCCITTDecode : public TkwDecode {
 public:
  TkwCCITTDecode(TkwStream* stream, int encoding, bool endOfLine, bool byteAlign, int columns, int rows,
                 bool endOfBlock, bool black);

  int LookChar() override;
  int GetChar() override;
  void Reset() override;
  std::size_t ReadBlock(std::span<std::uint8_t> buffer) override;

  int GetColumns() const noexcept { return FColumns; }

 private:
  enum class TkwRowResult : std::uint8_t { rrComplete, rrDamaged, rrEndOfData };

  int LookBits(int count);
  void EatBits(int count) noexcept;
  int ReadRun(bool white);
  int ReadMode();
  void ResetState();
  void SkipFill();
  void StartData();
  bool DecodeRow();
  TkwRowResult DecodeRow1D();
  TkwRowResult DecodeRow2D();
  void FinishRow(bool damaged);
  bool ReadTagBit();
  bool NextByte(std::uint8_t& byte);

  TkwStream* FStream;
  int FEncoding;
  bool FEndOfLine;
  bool FByteAlign;
  int FColumns;
  int FRows;
  bool FEndOfBlock;
  bool FBlack;
  bool FEof = false;
  bool FStarted = false;  // the EOL and tag bit before the first row have been read
  bool FNextLine2D = false;
  int FRow = 0;
  std::uint32_t FInputBuf = 0;
  int FInputBits = 0;
  bool FSourceEnded = false;  // the source has answered -1; held bits are all that is left
  // Changing elements of the previous and the current row: [0, first change, ..., FColumns]; even
  // indices start white runs. Each holds at most FColumns + 3 entries.
  std::vector<int> FRefLine;
  std::vector<int> FCodingLine;
  bool FRowReady = false;      // FCodingLine holds a decoded row whose output is not finished
  std::int64_t FOutPos = 0;    // first pixel of the next output byte
  std::size_t FOutRun = 0;     // index of the run holding FOutPos
  std::uint64_t FTotalOut = 0;
  int FBuffer = -1;            // decoded byte not yet consumed
};

// CCITT fax data from rows of pixels: the one-dimensional modified Huffman coding without end-of-line
// codes or row alignment (CCITTFaxDecode K 0), or the two-dimensional coding of Group 4 (K -1) ending with
// the end-of-facsimile-block code. Rows are fed one at a time; Finish pads the last byte with 0 bits and
// hands the data over. Not thread-safe.
class TkwCCITTEncode : public TkwEncode {
 public:
  // columns below 1 count as 1. The filter stream's encoder is a default one, whose Write calls do nothing.
  explicit TkwCCITTEncode(int columns = 1, bool twoDimensional = false);

  int GetColumns() const noexcept { return FColumns; }
  // One row of GetColumns() pixels, one byte each, non-zero for black; missing pixels are white, extra
  // ones are ignored.
  void EncodeRow(std::span<const std::uint8_t> black);
  // The coded rows; the encoder starts afresh afterwards.
  [[nodiscard]] std::vector<std::uint8_t> Finish();

  // All rows of a top-down image of columns x rows pixels, one byte each, non-zero for black.
  [[nodiscard]] static std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> black, int columns, int rows,
                                                        bool twoDimensional);

 private:
  void PutBits(std::uint32_t code, int length);
  void PutRun(int length, bool black);
  void EncodeRow1D(std::span<const std::uint8_t> row);
  void EncodeRow2D(std::span<const std::uint8_t> row);

  int FColumns;
  bool FTwoDimensional;
  std::uint64_t FBitBuffer = 0;
  int FBitCount = 0;
  std::vector<std::uint8_t> FData;
  // The row above the one being coded (all white before the first row), one byte per pixel, 1 for black.
  std::vector<std::uint8_t> FReference;
  std::vector<std::uint8_t> FCurrent;
};

}  // namespace kw
