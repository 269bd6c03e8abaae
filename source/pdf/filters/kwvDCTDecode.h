#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kwvDecodeIntf.h"
#include "kwvEncodeIntf.h"
#include "kwvStream.h"

namespace kw {

// DCTDecode: Huffman-coded 8-bit JPEG (baseline, extended sequential, progressive) decoded into interleaved
// samples, one byte per component, with the JFIF/Adobe colour transforms applied. Baseline images whose first
// scan holds every component stream one MCU row at a time; all others are entropy-decoded whole when the first
// row is read and transformed one MCU row at a time afterwards, the image ending after the last MCU row the scans
// reached.
// The source is not owned and must outlive the decoder.
// Corrupt data never raises: a bad header gives an empty image. Bad entropy data leaves its units blank up to
// the next restart marker, where decoding resumes; with no marker to come, the rest of the scan is blank and a
// streamed image ends after the MCU row where that happened. A missing or failing source raises ExInvalidStream. Not thread-safe.
class TkwDCTDecode : public TkwDecode {
 public:
  TkwDCTDecode(TkwStream* stream, int colorXForm);
  ~TkwDCTDecode() override;

  int LookChar() override;
  int GetChar() override;
  std::int64_t GetPosition() override;
  void Reset() override;
  std::size_t ReadBlock(std::span<std::uint8_t> buffer) override;
  // Frees the row buffers; reads then answer the end of the data until the next Reset.
  void Close();
  // Close, and the input buffers too.
  void ReleaseState() noexcept override;

  int GetWidth() const noexcept { return FWidth; }
  int GetHeight() const noexcept { return FHeight; }
  int GetNumComps() const noexcept { return FNumComps; }

 private:
  struct TkwDCTCompInfo {
    int Id = 0;
    int H = 1, V = 1;
    int QuantTable = 0;
    int PrevDC = 0;
    // whole-frame mode: data units per line and lines of data units in FFrameBuf
    int BlocksPerLine = 0, BlockLines = 0;
  };
  struct DCTScanInfo {
    std::array<bool, 4> Comp{};
    int NumComps = 0;
    std::array<int, 4> DCHuffTable{}, ACHuffTable{};
    int FirstCoeff = 0, LastCoeff = 63;
    int AH = 0, AL = 0;
  };
  struct DCTHuffTable {
    bool Defined = false;
    std::array<std::uint16_t, 17> FirstSym{};  // per length 1..16
    std::array<std::uint16_t, 17> FirstCode{};
    std::array<std::uint16_t, 17> NumCodes{};
    std::array<std::uint8_t, 256> Sym{};
    // codes of up to kLookBits bits resolved at once: length << 8 | symbol, 0 for longer codes
    std::array<std::uint16_t, 512> Look{};
    // AC tables: a code and its value bits within kLookBits resolved together: value << 8 | run << 4 | bits
    // used; 0 where that does not fit
    std::array<std::int16_t, 512> FastAC{};
  };
  enum class TkwDCTMode : std::uint8_t { dmNone, dmStreaming, dmFrame };
  enum class TkwHeaderResult : std::uint8_t { hrScan, hrFail };

  // input
  int ReadByte() {
    if (FInPos == FInLen) {
      RefillInput();
      if (FInPos == FInLen) return -1;
    }
    return FInBuf[FInPos++];
  }
  int ReadMarker();
  int Read16();
  bool ReadSegment(std::vector<std::uint8_t>& data);
  void RefillInput();
  // headers
  TkwHeaderResult ReadHeaders();
  bool ReadFrameHeader(bool progressive);
  bool ReadHuffmanTables();
  static void BuildFastAC(DCTHuffTable& table);
  bool ReadQuantTables();
  bool ReadRestartInterval();
  void ReadJFIFMarker();
  void ReadAdobeMarker();
  bool ReadScanHeader();
  bool ScanTablesDefined() const;
  bool QuantTablesDefined() const;
  bool PrepareDecoding();
  // The part of Reset that decodes: run before the first row is read.
  void FinishReset();
  void AllocateRows();
  bool AllocateFrame();
  // entropy data
  void FillBits();
  int GetBits(int count);
  int GetBit();
  int DecodeHuff(const DCTHuffTable& table);
  static int DecodeFrom(const DCTHuffTable& table, std::uint64_t buf, int& bits);
  bool Overrun() const noexcept { return FInputBits < FPadBits; }
  // The bit buffer, the restart counter, the DC predictors and the EOB run, as an interval starts them.
  void ResetIntervalState();
  void ResetRestartState();
  void ProcessRestart();
  void NextInterval();
  void LoseUnits();
  bool ReadDataUnit(std::int32_t* block, TkwDCTCompInfo& comp, const DCTHuffTable& dc, const DCTHuffTable& ac,
                    const std::uint16_t* quant, bool& acPresent);
  bool ReadMCURow();
  // whole frame
  void ReadFrameScan();
  bool ScanParamsValid() const;
  bool DecodeFrameUnit(int c, int blockX, int blockY);
  // The coefficients of a data unit, its line allocated when new.
  std::int16_t* FrameBlock(int c, int blockX, int blockY);
  bool ReadProgressiveDC(std::int16_t* block, TkwDCTCompInfo& comp, const DCTHuffTable& dc);
  bool ReadProgressiveACFirst(std::int16_t* block, const DCTHuffTable& ac);
  bool ReadProgressiveACRefine(std::int16_t* block, const DCTHuffTable& ac);
  void TransformFrameRow();
  // pixels
  void TransformDataUnit(const std::int32_t* block, std::uint8_t* out, int stride, bool acPresent) const;
  void PutBlock(int c, int blockX, int blockY, const std::int32_t* block, bool acPresent);
  void ConvertRow();
  bool NextRow();

  TkwStream* FStream;
  bool FProgressive = false;
  bool FInterleaved = false;
  int FWidth = 0, FHeight = 0;
  int FMCUWidth = 8, FMCUHeight = 8;
  int FBufWidth = 0, FBufHeight = 0;
  int FMCUsX = 0, FMCUsY = 0;
  std::array<TkwDCTCompInfo, 4> FCompInfo;
  DCTScanInfo FScanInfo;
  int FNumComps = 0;
  int FColorXForm;
  int FColorXFormParam;
  bool FGotJFIFMarker = false, FGotAdobeMarker = false;
  bool FGotFrame = false;
  int FRestartInterval = 0;
  std::array<std::array<std::uint16_t, 64>, 4> FQuantTables{};
  std::array<bool, 4> FQuantDefined{};
  int FNumQuantTables = 0;
  std::array<DCTHuffTable, 4> FdcHuffTables, FacHuffTables;
  int FNumDCHuffTables = 0, FNumACHuffTables = 0;
  // one MCU row per component at full resolution, then the same row interleaved and colour-converted
  std::array<std::vector<std::uint8_t>, 4> FRowBuf;
  // whole-frame mode: per component and line of data units, 64 quantised coefficients per data unit in
  // natural order (16 bits hold every coefficient of 8-bit data); a line is allocated when the entropy data
  // first reaches it, so that data too short for the frame it declares costs no more than it reaches
  std::array<std::vector<std::vector<std::int16_t>>, 4> FFrameLines;
  // MCU rows that the scans reached: the image ends after them
  int FFrameMCURows = 0;
  std::vector<std::uint8_t> FOutRow;
  std::size_t FOutPos = 0, FOutLen = 0;
  // Reset read the headers of a scan; PrepareDecoding has yet to run.
  bool FPreparePending = false;
  TkwDCTMode FMode = TkwDCTMode::dmNone;
  int FMCURow = 0;      // next MCU row to decode or transform
  int FRestartCtr = 0;
  int FRestartMarker = 0xD0;
  int FEobRun = 0;
  bool FUnitsLost = false;       // bad data: units are blank up to the next restart marker
  bool FScanDataEnded = false;   // no more data for this scan: its remaining units are blank
  std::uint64_t FInputBuf = 0;
  int FInputBits = 0;
  int FPadBits = 0;     // zero bits appended to FInputBuf after the entropy data ended
  bool FDataEnded = false;
  std::array<std::uint8_t, 768> FDctClip{};
  bool FdctClipInit = false;
  std::vector<std::uint8_t> FInBuf;
  std::size_t FInPos = 0, FInLen = 0;
  bool FInEnd = false;
  bool FByteReads = false;  // the source cannot read in blocks
  TBytes FChunk;
  std::vector<std::uint8_t> FSegment;
};

// JPEG data is never produced.
class TkwDCTEncode : public TkwEncode {};

}  // namespace kw
