#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kwvJBIG2Bitmap.h"

namespace kw {

class TkwIOStream;

inline constexpr const char* kMsgMMRCodeTableOverflow = "code table overflow MMrDecompressor";
inline constexpr const char* kMsgMMRReadFailure = "Corrupted RLE data caused by an IOException while reading raw data:";

// One code of the MMR lookup tables: its length in bits, the code word and its run length (the mode
// number in the mode table; -1 EOL, -2 and -3 invalid codes). A first-level entry of a code longer than
// eight bits carries the second-level table indexed by the next five bits.
class TkwCodei {
 public:
  TkwCodei(int bitLength, int codeWord, int runLength) noexcept
      : FbitLength(bitLength), FcodeWord(codeWord), FrunLength(runLength) {}

  int GetBitLength() const noexcept { return FbitLength; }
  int GetCodeWord() const noexcept { return FcodeWord; }
  int GetRunLength() const noexcept { return FrunLength; }
  std::vector<const TkwCodei*>& GetSubTable() noexcept { return FsubTable; }
  const std::vector<const TkwCodei*>& GetSubTable() const noexcept { return FsubTable; }
  // "bitLength/codeWord/runLength".
  std::string ToString() const;
  bool Equals(const TkwCodei& other) const noexcept {
    return FbitLength == other.FbitLength && FcodeWord == other.FcodeWord && FrunLength == other.FrunLength;
  }

 private:
  std::vector<const TkwCodei*> FsubTable;  // entries not owned: the codes live in the process-wide tables
  int FbitLength;
  int FcodeWord;
  int FrunLength;
};

// Decodes two-dimensional (MMR) coded data into a bitmap of 1 = black. Reads the whole data window of
// the stream it is given, from the window's start; the reader must outlive the decompressor. Not
// thread-safe; the code tables it looks up are built once per process and shared.
class TkwMMRDecompressor {
 public:
  // The mode numbers of the mode table.
  enum TkwMode : int { kPass = 0, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kExt2D, kExt1D };
  static constexpr int kEOL = -1;

  // The bits of a window, zero bits past its end, looked up in the code tables.
  class TkwRunData {
   public:
    static constexpr std::int64_t kMaxBufferSize = 131072;

    explicit TkwRunData(TkwIOStream& stream);
    // The code at bit FOffset of the table (256 first-level entries), or nullptr; FOffset does not move.
    const TkwCodei* UncompressGetCode(const std::vector<const TkwCodei*>& table);
    // The 24 bits from bit FOffset on, first bit most significant.
    int UncompressGetNextCodeLittleEndian();
    // Loads the buffer with up to kMaxBufferSize bytes from byte offset on.
    void LoadRunBuffer(std::int64_t offset);
    std::int64_t GetLength() const noexcept { return Flength; }

    std::int64_t FOffset = 0;  // bit position of the next code

   private:
    int ByteAt(std::int64_t index);

    TkwIOStream& Fstream;
    std::int64_t Flength;
    std::int64_t FlastOffset = -1;
    int FlastCode = 0;
    std::vector<std::uint8_t> FBuffer;
    std::int64_t FbufferBase = 0;
    std::int64_t FbufferTop = 0;  // bytes usable in FBuffer
  };

  TkwMMRDecompressor(int width, int height, TkwIOStream& stream);
  TkwMMRDecompressor(const TkwMMRDecompressor&) = delete;
  TkwMMRDecompressor& operator=(const TkwMMRDecompressor&) = delete;
  ~TkwMMRDecompressor();

  // The whole bitmap. Rows after the end of the data, or after an end-of-block, stay white. Raises
  // TkwJBIG2Exception for a bitmap too large and kw::Exception with a report of the decoder's state for
  // a line whose codes go backwards or overflow the line.
  [[nodiscard]] std::unique_ptr<TkwImageBitmap> Uncompress();
  // Whole bytes of the data that the decoding used, for callers with more data behind this bitmap's.
  std::int64_t GetConsumedBytes() const noexcept;

 private:
  // Fills lineOffsets with the changing elements of one line coded against referenceOffsets (which holds
  // refCount of them); answers their number, or -1 when the data have ended.
  int Uncompress2D(int refCount, std::vector<int>& referenceOffsets, std::vector<int>& lineOffsets);
  // One line of alternating white and black runs; answers the number of changing elements.
  int Uncompress1D(std::vector<int>& lineOffsets);
  // A run of the colour's codes (make-up codes added up, ended by a terminating code); a negative run
  // length for EOL or an invalid code.
  int ReadRun(bool white);
  static void FillBitmap(TkwImageBitmap& bitmap, int line, const std::vector<int>& offsets, int count);
  std::string StateReport(bool white, const TkwCodei* code, int refIndex, int curCount, int a0) const;

  int Fheight;
  int Fwidth;
  std::int64_t FdataBits;  // the data's length in bits
  std::unique_ptr<TkwRunData> Fdata;
  std::vector<int> FreferenceOffsets;
  std::vector<int> FrunOffsets;
};

}  // namespace kw
