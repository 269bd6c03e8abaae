#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "kwvDecodeIntf.h"
#include "kwvStreamPredictor.h"

namespace kw {

class TkwStream;
class TkwFilterStream;

// One entry of a Huffman lookup table. A symbol entry holds the symbol and its whole code length (0: no
// code ends there); a link entry of the first level holds where its second-level table starts and how many
// bits past the first level index it. Trivial, so tables can be left uninitialised until built.
struct TkwFlateCode {
  std::uint16_t Value;
  std::uint8_t Bits;
  bool Link;
};

// A two-level lookup table: the first level is indexed by the next RootBits input bits as they arrive (least
// significant bit first), codes longer than that continue in the second-level table a link entry names.
struct TkwFlateHuffManTab {
  const TkwFlateCode* Codes = nullptr;
  int maxLen = 0;  // the longest code
  int RootBits = 0;
};

// Inflate (zlib format) with an optional PNG or TIFF predictor on its output. The source is not owned and
// must outlive the decoder. The window and block tables are allocated when decoding starts and freed when
// the data ends, so finished streams cost little memory. Corrupt data ends the data after the bytes
// already decoded; a missing source raises ExInvalidStream. The source is read one byte at a time and
// never more than two bytes past the last code used, so a stream embedded in other data (inline images)
// leaves the bytes after it unread; only CheckData reads the check value that follows the data.
class TkwFlateDecode : public TkwDecode {
 public:
  TkwFlateDecode(TkwFilterStream* flateStream, TkwStream* stream, int predictor, int columns, int colors, int bits);
  ~TkwFlateDecode() override;

  int LookChar() override;
  int GetChar() override;
  int ReadRawChar() override;
  void Reset() override;
  void ReleaseState() noexcept override;
  std::size_t ReadBlock(std::span<std::uint8_t> buffer) override;
  std::size_t ReadRawBlock(std::span<std::uint8_t> buffer) override;
  void SetCheckData(bool value) override { FChecking = value; }
  // Compares the Adler-32 of the data with the one after the last block: dcDamaged as well when the data
  // broke off (a code that is invalid, a source that ended early), dcUnknown while the data has not ended,
  // after ReleaseState, past the output cap, when the source ends before the check value, or without
  // SetCheckData before the data was read.
  TkwDataCheck CheckData() override;

 private:
  struct TkwFlateWork;
  enum class TEnd : std::uint8_t { kRunning, kEnded, kFailed, kStopped };

  void Start();
  bool NeedBits(int count);
  std::uint32_t TakeBits(int count);
  int DecodeSymbol(const TkwFlateHuffManTab& table);
  // Makes FRemaining positive, or answers false at the end of the data.
  bool FillWindow();
  bool StartBlock();
  bool ReadDynamicTables();
  void DecodeSymbols();
  void CopyStored();
  void Fail();
  // Adds count bytes of the window from from on to FAdler.
  void AddToCheck(std::uint32_t from, std::uint32_t count);

  TkwStream* FStream;
  std::unique_ptr<TkwFlateWork> FWork;  // window and dynamic tables while decoding
  std::uint32_t Findex = 0;
  std::uint32_t FRemaining = 0;
  std::uint64_t FCodeBuffer = 0;
  int FCodeSize = 0;
  TkwFlateHuffManTab FLitCodeTable;
  TkwFlateHuffManTab FDistCodeTable;
  bool FCompressedBlock = false;
  std::uint32_t FBlockLength = 0;
  bool FEndOfBlock = true;
  bool FEof = true;
  bool FStarted = false;
  std::uint64_t FTotalOut = 0;
  TEnd FEnd = TEnd::kRunning;
  bool FChecking = false;
  bool FCheckedFromStart = false;  // FAdler covers the data from its first byte
  std::uint32_t FAdler = 1;
  std::optional<TkwDataCheck> FCheck;  // once the check value was read
  std::unique_ptr<TkwStreamPredictor> FStreamPred;
};

}  // namespace kw
