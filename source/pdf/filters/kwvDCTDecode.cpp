#include "kwvDCTDecode.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwvDCTTables.h"
#include "kwvStream.h"

namespace kw {

using namespace dct;

namespace {

constexpr int kRST0 = 0xD0, kRST7 = 0xD7;
// Whole-frame coefficients are 2 bytes each; no real document needs more than this.
constexpr std::uint64_t kMaxFrameCoefs = std::uint64_t{1} << 28;
// Dequantised coefficients of 8-bit data stay far inside these bounds; clamping keeps the fixed-point
// arithmetic of corrupt blocks from overflowing.
constexpr std::int64_t kCoefLimit = 32767;
constexpr int kRowLimit = 65535;

// 8-point inverse DCT (Loeffler-Ligtenberg-Moschytz), constants scaled by 4096; results are 2 * the
// one-dimensional transform, scaled by 4096.
constexpr int kSqrt1d2 = 2896, kCos6 = 3784, kSin6 = 1567, kCos1 = 4017, kSin1 = 799, kCos3 = 3406, kSin3 = 2276;

inline void Idct8(int f0, int f1, int f2, int f3, int f4, int f5, int f6, int f7, int out[8]) {
  const int t0 = (f0 + f4) * kSqrt1d2;
  const int t1 = (f0 - f4) * kSqrt1d2;
  const int t2 = f2 * kCos6 + f6 * kSin6;
  const int t3 = f2 * kSin6 - f6 * kCos6;
  const int e0 = t0 + t2, e3 = t0 - t2, e1 = t1 + t3, e2 = t1 - t3;
  const int a = f1 * kCos1 + f7 * kSin1;
  const int d = f1 * kSin1 - f7 * kCos1;
  const int b = f3 * kCos3 + f5 * kSin3;
  const int c = f5 * kCos3 - f3 * kSin3;
  const int o0 = a + b, o3 = d + c;
  const std::int64_t p = std::int64_t{a} - b, q = std::int64_t{d} - c;
  const int o1 = static_cast<int>(((p + q) * kSqrt1d2) >> 12);
  const int o2 = static_cast<int>(((p - q) * kSqrt1d2) >> 12);
  out[0] = e0 + o0;
  out[7] = e0 - o0;
  out[1] = e1 + o1;
  out[6] = e1 - o1;
  out[2] = e2 + o2;
  out[5] = e2 - o2;
  out[3] = e3 + o3;
  out[4] = e3 - o3;
}

struct TkwYCCTables {
  std::array<int, 256> CrR, CbB, CbG, CrG;
};

const TkwYCCTables& YCCTables() {
  static const TkwYCCTables tables = [] {
    TkwYCCTables t{};
    for (int i = 0; i < 256; ++i) {
      const int v = i - 128;
      t.CrR[i] = (91881 * v + 32768) >> 16;
      t.CbB[i] = (116130 * v + 32768) >> 16;
      t.CbG[i] = -22553 * v;
      t.CrG[i] = -46802 * v;
    }
    return t;
  }();
  return tables;
}

inline int Dequantise(int value, int quant) {
  return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{value} * quant, -kCoefLimit, kCoefLimit));
}

constexpr std::array<std::uint16_t, 64> kUnitQuant = [] {
  std::array<std::uint16_t, 64> q{};
  q.fill(1);
  return q;
}();

}  // namespace

TkwDCTDecode::TkwDCTDecode(TkwStream* stream, int colorXForm)
    : FStream(stream), FColorXForm(colorXForm), FColorXFormParam(colorXForm) {
  for (int i = 0; i < 768; ++i) FDctClip[i] = static_cast<std::uint8_t>(i < 256 ? 0 : i < 512 ? i - 256 : 255);
  FdctClipInit = true;
}

TkwDCTDecode::~TkwDCTDecode() { Close(); }

void TkwDCTDecode::Close() {
  FPreparePending = false;
  for (auto& row : FRowBuf) std::vector<std::uint8_t>().swap(row);
  std::vector<std::uint8_t>().swap(FOutRow);
  for (auto& frame : FFrameLines) std::vector<std::vector<std::int16_t>>().swap(frame);
  FOutPos = FOutLen = 0;
  FMode = TkwDCTMode::dmNone;
}

// An image drawn to its last row would otherwise keep its rows, its frame's coefficients and the input
// buffers for as long as the stream object lives.
void TkwDCTDecode::ReleaseState() noexcept {
  Close();
  std::vector<std::uint8_t>().swap(FInBuf);
  TBytes().swap(FChunk);
  std::vector<std::uint8_t>().swap(FSegment);
  FInPos = FInLen = 0;
  FInEnd = true;
}

// ---- decoding setup ----

void TkwDCTDecode::Reset() {
  if (FStream == nullptr) throw ExInvalidStream();
  try {
    FStream->Reset();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  FInBuf.resize(kDCTInChunk + 1);
  FChunk.resize(kDCTInChunk);
  FInPos = FInLen = 0;
  FInEnd = false;
  FByteReads = false;
  FProgressive = FInterleaved = FGotFrame = false;
  FGotJFIFMarker = FGotAdobeMarker = false;
  FWidth = FHeight = FNumComps = 0;
  FCompInfo = {};
  for (auto& frame : FFrameLines) std::vector<std::vector<std::int16_t>>().swap(frame);
  FFrameMCURows = 0;
  FColorXForm = FColorXFormParam;
  FRestartInterval = 0;
  FQuantDefined = {};
  FNumQuantTables = FNumDCHuffTables = FNumACHuffTables = 0;
  for (auto& table : FdcHuffTables) table.Defined = false;
  for (auto& table : FacHuffTables) table.Defined = false;
  FMode = TkwDCTMode::dmNone;
  FOutPos = FOutLen = 0;
  FMCURow = 0;
  // The scans are decoded when the first row is read: a caller that restarts the data and then reads it by
  // other means pays only for the headers.
  FPreparePending = ReadHeaders() == TkwHeaderResult::hrScan;
}

void TkwDCTDecode::FinishReset() {
  FPreparePending = false;
  if (!PrepareDecoding()) FMode = TkwDCTMode::dmNone;
}

bool TkwDCTDecode::PrepareDecoding() {
  if (FNumComps == 1) FCompInfo[0].H = FCompInfo[0].V = 1;
  int maxH = 1, maxV = 1;
  for (int c = 0; c < FNumComps; ++c) {
    maxH = std::max(maxH, FCompInfo[c].H);
    maxV = std::max(maxV, FCompInfo[c].V);
  }
  // Pixel replication needs whole factors.
  for (int c = 0; c < FNumComps; ++c)
    if (maxH % FCompInfo[c].H != 0 || maxV % FCompInfo[c].V != 0) return false;
  if (std::uint64_t{static_cast<std::uint32_t>(FWidth)} * static_cast<std::uint32_t>(FHeight) *
          static_cast<std::uint32_t>(FNumComps) > kMaxDecodedSize)
    return false;
  FMCUWidth = 8 * maxH;
  FMCUHeight = 8 * maxV;
  FMCUsX = (FWidth + FMCUWidth - 1) / FMCUWidth;
  FMCUsY = (FHeight + FMCUHeight - 1) / FMCUHeight;
  FBufWidth = FMCUsX * FMCUWidth;
  FBufHeight = FMCUsY * FMCUHeight;
  if (FColorXForm == -1) {
    if (FNumComps != 3) FColorXForm = 0;
    else if (FGotJFIFMarker) FColorXForm = 1;
    else if (FCompInfo[0].Id == 'R' && FCompInfo[1].Id == 'G' && FCompInfo[2].Id == 'B') FColorXForm = 0;
    else FColorXForm = 1;
  }
  FInterleaved = FScanInfo.NumComps == FNumComps;
  if (!FProgressive && FInterleaved) {
    if (!ScanTablesDefined() || !QuantTablesDefined()) return false;
    AllocateRows();
    ResetRestartState();
    FMode = TkwDCTMode::dmStreaming;
    return true;
  }
  if (!AllocateFrame()) return false;
  for (;;) {
    ReadFrameScan();
    // A damaged or missing header after a scan keeps what the earlier scans gave.
    if (ReadHeaders() != TkwHeaderResult::hrScan) break;
  }
  if (!QuantTablesDefined()) return false;
  AllocateRows();
  FMode = TkwDCTMode::dmFrame;
  return true;
}

void TkwDCTDecode::AllocateRows() {
  try {
    for (int c = 0; c < FNumComps; ++c) FRowBuf[c].assign(static_cast<std::size_t>(FBufWidth) * FMCUHeight, 0);
    FOutRow.resize(static_cast<std::size_t>(FWidth) * FNumComps * FMCUHeight);
  } catch (const std::bad_alloc&) {
    throw ExOutofMemory();
  }
}

bool TkwDCTDecode::AllocateFrame() {
  std::uint64_t total = 0;
  for (int c = 0; c < FNumComps; ++c)
    total += std::uint64_t{static_cast<std::uint32_t>(FMCUsX * FCompInfo[c].H)} *
             static_cast<std::uint32_t>(FMCUsY * FCompInfo[c].V) * 64;
  if (total > kMaxFrameCoefs) return false;
  FFrameMCURows = 0;
  for (int c = 0; c < FNumComps; ++c) {
    TkwDCTCompInfo& comp = FCompInfo[c];
    comp.BlocksPerLine = FMCUsX * comp.H;
    comp.BlockLines = FMCUsY * comp.V;
    FFrameLines[c].assign(static_cast<std::size_t>(comp.BlockLines), {});
  }
  return true;
}

std::int16_t* TkwDCTDecode::FrameBlock(int c, int blockX, int blockY) {
  std::vector<std::int16_t>& line = FFrameLines[c][static_cast<std::size_t>(blockY)];
  if (line.empty()) {
    try {
      line.assign(static_cast<std::size_t>(FCompInfo[c].BlocksPerLine) * 64, 0);
    } catch (const std::bad_alloc&) {
      throw ExOutofMemory();
    }
    FFrameMCURows = std::max(FFrameMCURows, blockY / FCompInfo[c].V + 1);
  }
  return line.data() + static_cast<std::size_t>(blockX) * 64;
}

// ---- entropy data ----

void TkwDCTDecode::ResetIntervalState() {
  FInputBuf = 0;
  FInputBits = 0;
  FPadBits = 0;
  FDataEnded = false;
  FRestartCtr = FRestartInterval;
  for (auto& comp : FCompInfo) comp.PrevDC = 0;
  FEobRun = 0;
}

void TkwDCTDecode::ResetRestartState() {
  ResetIntervalState();
  FRestartMarker = kRST0;
  FUnitsLost = FScanDataEnded = false;
}

// Keeps at least 57 bits buffered. After the entropy data ends (a marker or the end of the source) zero
// bits are appended and counted, so that a data unit that needed them can be told apart (Overrun).
inline void TkwDCTDecode::FillBits() {
  while (FInputBits <= 56) {
    int c = 0;
    if (!FDataEnded) {
      c = ReadByte();
      if (c == 0xFF) {
        const int next = ReadByte();
        if (next != 0) {
          // A marker: leave it, 0xFF included, to the marker search.
          FInPos -= next < 0 ? 1 : 2;
          FDataEnded = true;
          c = 0;
        }
      } else if (c < 0) {
        FDataEnded = true;
        c = 0;
      }
    }
    if (FDataEnded) FPadBits += 8;
    FInputBuf = FInputBuf << 8 | static_cast<std::uint64_t>(c);
    FInputBits += 8;
  }
}

inline int TkwDCTDecode::GetBits(int count) {
  if (count == 0) return 0;
  if (FInputBits < count) FillBits();
  FInputBits -= count;
  return static_cast<int>((FInputBuf >> FInputBits) & ((std::uint64_t{1} << count) - 1));
}

inline int TkwDCTDecode::GetBit() { return GetBits(1); }

// Decodes one Huffman code from the top of buf, which holds bits >= 16 valid bits; -1 for a bad code.
inline int TkwDCTDecode::DecodeFrom(const DCTHuffTable& table, std::uint64_t buf, int& bits) {
  const int peek = static_cast<int>((buf >> (bits - kLookBits)) & ((1 << kLookBits) - 1));
  if (const int entry = table.Look[peek]; entry != 0) {
    bits -= entry >> 8;
    return entry & 0xFF;
  }
  for (int len = kLookBits + 1; len <= 16; ++len) {
    const int code = static_cast<int>((buf >> (bits - len)) & ((1 << len) - 1));
    const int offset = code - table.FirstCode[len];
    if (offset >= 0 && offset < table.NumCodes[len]) {
      bits -= len;
      return table.Sym[table.FirstSym[len] + offset];
    }
  }
  return -1;
}

inline int TkwDCTDecode::DecodeHuff(const DCTHuffTable& table) {
  if (FInputBits < 16) FillBits();
  return DecodeFrom(table, FInputBuf, FInputBits);
}

// Called before each MCU: at the end of a restart interval, moves on to the next one.
void TkwDCTDecode::ProcessRestart() {
  if (FRestartInterval == 0) return;
  if (FRestartCtr == 0) NextInterval();
  --FRestartCtr;
}

// Finds the marker of the next restart interval past any stray bytes and realigns on it, as damaged data
// needs: the marker of one of the next two intervals is left in place, so that the intervals up to it stay
// blank; one of the two intervals before is passed over; any other restart marker is taken as the expected
// one. Another marker or the end of the data leaves the rest of the scan blank.
void TkwDCTDecode::NextInterval() {
  ResetIntervalState();
  const int expected = FRestartMarker;
  FRestartMarker = expected == kRST7 ? kRST0 : expected + 1;
  FUnitsLost = true;
  if (FScanDataEnded) return;
  for (;;) {
    const int marker = ReadMarker();
    if (marker < 0) {
      FScanDataEnded = true;
      return;
    }
    if (marker < kRST0 || marker > kRST7) {
      // Bytes that are no marker at all are passed over; a segment is left to the headers.
      if (marker < kSOF0) continue;
      FInPos -= 2;
      FScanDataEnded = true;
      return;
    }
    const int ahead = (marker - expected) & 7;
    if (ahead == 1 || ahead == 2) {
      FInPos -= 2;
      return;
    }
    if (ahead == 6 || ahead == 7) continue;
    FUnitsLost = false;
    return;
  }
}

// Bad entropy data: the units up to the next restart marker are blank, or, with no restart markers, the
// rest of the scan.
void TkwDCTDecode::LoseUnits() {
  FUnitsLost = true;
  if (FRestartInterval == 0) FScanDataEnded = true;
}

// One sequential data unit into block (natural order), multiplied by quant. The bit buffer lives in locals
// here: block may alias the members, which would otherwise be reloaded after every store.
bool TkwDCTDecode::ReadDataUnit(std::int32_t* block, TkwDCTCompInfo& comp, const DCTHuffTable& dc,
                                const DCTHuffTable& ac, const std::uint16_t* quant, bool& acPresent) {
  std::fill_n(block, 64, 0);
  std::uint64_t buf = FInputBuf;
  int bits = FInputBits;
  // A code and its magnitude take at most 32 bits.
  const auto refill = [&] {
    if (bits >= 32) return;
    FInputBuf = buf;
    FInputBits = bits;
    FillBits();
    buf = FInputBuf;
    bits = FInputBits;
  };
  const auto receive = [&](int size) {
    bits -= size;
    return Extend(static_cast<int>((buf >> bits) & ((std::uint64_t{1} << size) - 1)), size);
  };
  refill();
  const int size = DecodeFrom(dc, buf, bits);
  if (size < 0 || size > 16) return false;
  const int diff = size ? receive(size) : 0;
  comp.PrevDC = static_cast<int>(static_cast<std::uint32_t>(comp.PrevDC) + static_cast<std::uint32_t>(diff));
  block[0] = Dequantise(comp.PrevDC, quant[0]);
  bool anyAC = false;
  for (int k = 1; k < 64; ++k) {
    refill();
    const int peek = static_cast<int>((buf >> (bits - kLookBits)) & ((1 << kLookBits) - 1));
    int run = 0, value = 0;
    if (const int fast = ac.FastAC[peek]; fast != 0) {
      run = (fast >> 4) & 15;
      bits -= fast & 15;
      value = fast >> 8;
    } else {
      const int rs = DecodeFrom(ac, buf, bits);
      if (rs < 0) return false;
      if (rs == 0) break;
      if (rs == 0xF0) {
        k += 15;
        continue;
      }
      run = rs >> 4;
      if ((rs & 15) != 0) value = receive(rs & 15);
    }
    k += run;
    if (value != 0 && k < 64) {
      // |value| < 2^15 and quant < 2^16: the product fits in 32 bits.
      block[kZigZag[k]] = std::clamp(value * quant[kZigZag[k]], -static_cast<int>(kCoefLimit),
                                     static_cast<int>(kCoefLimit));
      anyAC = true;
    }
  }
  FInputBuf = buf;
  FInputBits = bits;
  acPresent = anyAC;
  return !Overrun();
}

// Decodes MCU row FMCURow into the row buffers; false when the row holds no decoded unit because the
// scan's data ended before it.
bool TkwDCTDecode::ReadMCURow() {
  if (FScanDataEnded) return false;
  alignas(16) std::int32_t block[64];
  for (int mx = 0; mx < FMCUsX; ++mx) {
    ProcessRestart();
    for (int c = 0; c < FNumComps; ++c) {
      if (!FScanInfo.Comp[c]) continue;
      TkwDCTCompInfo& comp = FCompInfo[c];
      const DCTHuffTable& dc = FdcHuffTables[FScanInfo.DCHuffTable[c]];
      const DCTHuffTable& ac = FacHuffTables[FScanInfo.ACHuffTable[c]];
      const std::uint16_t* quant = FQuantTables[comp.QuantTable].data();
      for (int by = 0; by < comp.V; ++by) {
        for (int bx = 0; bx < comp.H; ++bx) {
          bool acPresent = false;
          if (!FUnitsLost && !ReadDataUnit(block, comp, dc, ac, quant, acPresent)) LoseUnits();
          if (FUnitsLost) {
            std::fill_n(block, 64, 0);
            acPresent = false;
          }
          PutBlock(c, mx * comp.H + bx, by, block, acPresent);
        }
      }
    }
  }
  return true;
}

// ---- whole frame ----

bool TkwDCTDecode::ScanParamsValid() const {
  if (!FProgressive) return true;
  const DCTScanInfo& s = FScanInfo;
  if (s.AL > 13 || s.AH > 13) return false;
  if (s.FirstCoeff == 0) return s.LastCoeff == 0;
  // AC scans hold a single component.
  return s.FirstCoeff <= s.LastCoeff && s.LastCoeff <= 63 && s.NumComps == 1;
}

// Decodes the current scan into the coefficient buffers. Units in bad data are left as the earlier scans
// made them.
void TkwDCTDecode::ReadFrameScan() {
  ResetRestartState();
  if (!ScanParamsValid() || !ScanTablesDefined()) return;
  if (FScanInfo.NumComps == 1) {
    int c = 0;
    while (!FScanInfo.Comp[c]) ++c;
    const TkwDCTCompInfo& comp = FCompInfo[c];
    // A single-component scan covers only the component's own blocks, not whole MCUs.
    const int maxH = FMCUWidth / 8, maxV = FMCUHeight / 8;
    const int width = (FWidth * comp.H + maxH - 1) / maxH;
    const int height = (FHeight * comp.V + maxV - 1) / maxV;
    const int blocksX = (width + 7) / 8, blocksY = (height + 7) / 8;
    for (int by = 0; by < blocksY; ++by) {
      for (int bx = 0; bx < blocksX; ++bx) {
        ProcessRestart();
        if (FScanDataEnded) return;
        if (!FUnitsLost && !DecodeFrameUnit(c, bx, by)) LoseUnits();
      }
    }
    return;
  }
  for (int my = 0; my < FMCUsY; ++my) {
    for (int mx = 0; mx < FMCUsX; ++mx) {
      ProcessRestart();
      if (FScanDataEnded) return;
      for (int c = 0; c < FNumComps; ++c) {
        if (!FScanInfo.Comp[c]) continue;
        const TkwDCTCompInfo& comp = FCompInfo[c];
        for (int by = 0; by < comp.V; ++by)
          for (int bx = 0; bx < comp.H; ++bx)
            if (!FUnitsLost && !DecodeFrameUnit(c, mx * comp.H + bx, my * comp.V + by)) LoseUnits();
      }
    }
  }
}

bool TkwDCTDecode::DecodeFrameUnit(int c, int blockX, int blockY) {
  TkwDCTCompInfo& comp = FCompInfo[c];
  // A run of ending bands over a line no scan reached leaves its units as they are: all zero.
  if (FProgressive && FScanInfo.FirstCoeff > 0 && FEobRun > 0 &&
      FFrameLines[c][static_cast<std::size_t>(blockY)].empty()) {
    --FEobRun;
    return FScanInfo.AH == 0 || !Overrun();
  }
  std::int16_t* block = FrameBlock(c, blockX, blockY);
  const DCTHuffTable& dc = FdcHuffTables[FScanInfo.DCHuffTable[c]];
  const DCTHuffTable& ac = FacHuffTables[FScanInfo.ACHuffTable[c]];
  if (!FProgressive) {
    std::int32_t values[64];
    bool acPresent = false;
    if (!ReadDataUnit(values, comp, dc, ac, kUnitQuant.data(), acPresent)) return false;
    for (int i = 0; i < 64; ++i) block[i] = static_cast<std::int16_t>(values[i]);
    return true;
  }
  if (FScanInfo.FirstCoeff == 0) return ReadProgressiveDC(block, comp, dc);
  return FScanInfo.AH == 0 ? ReadProgressiveACFirst(block, ac) : ReadProgressiveACRefine(block, ac);
}

bool TkwDCTDecode::ReadProgressiveDC(std::int16_t* block, TkwDCTCompInfo& comp, const DCTHuffTable& dc) {
  const int al = FScanInfo.AL;
  if (FScanInfo.AH == 0) {
    const int size = DecodeHuff(dc);
    if (size < 0 || size > 16) return false;
    const int diff = size ? Extend(GetBits(size), size) : 0;
    comp.PrevDC = static_cast<int>(static_cast<std::uint32_t>(comp.PrevDC) + static_cast<std::uint32_t>(diff));
    block[0] = static_cast<std::int16_t>(static_cast<std::uint32_t>(comp.PrevDC) << al);
  } else if (GetBit()) {
    block[0] = static_cast<std::int16_t>(block[0] | (1 << al));
  }
  return !Overrun();
}

bool TkwDCTDecode::ReadProgressiveACFirst(std::int16_t* block, const DCTHuffTable& ac) {
  if (FEobRun > 0) {
    --FEobRun;
    return true;
  }
  const int al = FScanInfo.AL;
  for (int k = FScanInfo.FirstCoeff; k <= FScanInfo.LastCoeff; ++k) {
    const int rs = DecodeHuff(ac);
    if (rs < 0) return false;
    const int r = rs >> 4, s = rs & 15;
    if (s != 0) {
      k += r;
      const int value = Extend(GetBits(s), s);
      if (k <= FScanInfo.LastCoeff)
        block[kZigZag[k]] = static_cast<std::int16_t>(static_cast<std::uint32_t>(value) << al);
    } else if (r == 15) {
      k += 15;
    } else {
      FEobRun = (1 << r) - 1;
      if (r != 0) FEobRun += GetBits(r);
      break;
    }
  }
  return !Overrun();
}

bool TkwDCTDecode::ReadProgressiveACRefine(std::int16_t* block, const DCTHuffTable& ac) {
  const int p1 = 1 << FScanInfo.AL, m1 = -p1;
  const int last = FScanInfo.LastCoeff;
  // A coefficient already nonzero takes one correction bit, which may move it one step away from zero.
  const auto refine = [&](std::int16_t& coef) {
    if (GetBit() && (coef & p1) == 0) coef = static_cast<std::int16_t>(coef + (coef >= 0 ? p1 : m1));
  };
  int k = FScanInfo.FirstCoeff;
  if (FEobRun == 0) {
    for (; k <= last; ++k) {
      const int rs = DecodeHuff(ac);
      if (rs < 0) return false;
      int r = rs >> 4;
      int value = 0;
      if ((rs & 15) != 0) {
        value = GetBit() ? p1 : m1;
      } else if (r != 15) {
        FEobRun = 1 << r;
        if (r != 0) FEobRun += GetBits(r);
        break;
      }
      // Skip r zero coefficients, refining the nonzero ones passed on the way.
      for (; k <= last; ++k) {
        std::int16_t& coef = block[kZigZag[k]];
        if (coef != 0) refine(coef);
        else if (--r < 0) break;
      }
      if (value != 0 && k <= last) block[kZigZag[k]] = static_cast<std::int16_t>(value);
    }
  }
  if (FEobRun > 0) {
    for (; k <= last; ++k) {
      std::int16_t& coef = block[kZigZag[k]];
      if (coef != 0) refine(coef);
    }
    --FEobRun;
  }
  return !Overrun();
}

// Dequantises and transforms the MCU row FMCURow of every component into the row buffers.
void TkwDCTDecode::TransformFrameRow() {
  alignas(16) std::int32_t block[64];
  for (int c = 0; c < FNumComps; ++c) {
    const TkwDCTCompInfo& comp = FCompInfo[c];
    const std::uint16_t* quant = FQuantTables[comp.QuantTable].data();
    for (int by = 0; by < comp.V; ++by) {
      const std::vector<std::int16_t>& coefLine = FFrameLines[c][static_cast<std::size_t>(FMCURow * comp.V + by)];
      if (coefLine.empty()) {
        // No scan reached these units: their coefficients are all zero.
        std::fill(std::begin(block), std::end(block), 0);
        for (int bx = 0; bx < comp.BlocksPerLine; ++bx) PutBlock(c, bx, by, block, false);
        continue;
      }
      const std::int16_t* line = coefLine.data();
      for (int bx = 0; bx < comp.BlocksPerLine; ++bx) {
        const std::int16_t* coefs = line + static_cast<std::size_t>(bx) * 64;
        int acBits = 0;
        block[0] = Dequantise(coefs[0], quant[0]);
        for (int i = 1; i < 64; ++i) {
          acBits |= coefs[i];
          block[i] = Dequantise(coefs[i], quant[i]);
        }
        PutBlock(c, bx, by, block, acBits != 0);
      }
    }
  }
}

// ---- pixels ----

// Inverse transform of one dequantised block into 8 rows of 8 samples, stride bytes apart.
void TkwDCTDecode::TransformDataUnit(const std::int32_t* block, std::uint8_t* out, int stride,
                                     bool acPresent) const {
  const auto sample = [](int v) {
    // v is the sample * 2^17 before the level shift; values out of range clamp to 0 and 255.
    return static_cast<std::uint8_t>(std::clamp(((v + (1 << 16)) >> 17) + 128, 0, 255));
  };
  if (!acPresent) {
    const int row = std::clamp((block[0] * kSqrt1d2 + 256) >> 9, -kRowLimit, kRowLimit);
    const std::uint8_t value = sample(row * kSqrt1d2);
    for (int y = 0; y < 8; ++y) std::memset(out + y * stride, value, 8);
    return;
  }
  int tmp[64];
  int res[8];
  for (int y = 0; y < 8; ++y) {
    const std::int32_t* in = block + 8 * y;
    int* row = tmp + 8 * y;
    if ((in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]) == 0) {
      const int dc = std::clamp((in[0] * kSqrt1d2 + 256) >> 9, -kRowLimit, kRowLimit);
      for (int x = 0; x < 8; ++x) row[x] = dc;
      continue;
    }
    Idct8(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], res);
    for (int x = 0; x < 8; ++x) row[x] = std::clamp((res[x] + 256) >> 9, -kRowLimit, kRowLimit);
  }
  // Columns side by side, with no branch per column, so that the compiler can vectorise this pass.
  for (int x = 0; x < 8; ++x) {
    const int f0 = tmp[x], f1 = tmp[8 + x], f2 = tmp[16 + x], f3 = tmp[24 + x];
    const int f4 = tmp[32 + x], f5 = tmp[40 + x], f6 = tmp[48 + x], f7 = tmp[56 + x];
    const int t0 = (f0 + f4) * kSqrt1d2;
    const int t1 = (f0 - f4) * kSqrt1d2;
    const int t2 = f2 * kCos6 + f6 * kSin6;
    const int t3 = f2 * kSin6 - f6 * kCos6;
    const int e0 = t0 + t2, e3 = t0 - t2, e1 = t1 + t3, e2 = t1 - t3;
    const int a = f1 * kCos1 + f7 * kSin1;
    const int d = f1 * kSin1 - f7 * kCos1;
    const int b = f3 * kCos3 + f5 * kSin3;
    const int c = f5 * kCos3 - f3 * kSin3;
    const int o0 = a + b, o3 = d + c;
    // Row outputs are at most 2^16, so p + q stays below 2^31; 11 bits are dropped before the multiply
    // to keep it in 32 bits, far below the final rounding.
    const int p = a - b, q = d - c;
    const int o1 = (((p + q) >> 11) * kSqrt1d2) >> 1;
    const int o2 = (((p - q) >> 11) * kSqrt1d2) >> 1;
    out[x] = sample(e0 + o0);
    out[7 * stride + x] = sample(e0 - o0);
    out[stride + x] = sample(e1 + o1);
    out[6 * stride + x] = sample(e1 - o1);
    out[2 * stride + x] = sample(e2 + o2);
    out[5 * stride + x] = sample(e2 - o2);
    out[3 * stride + x] = sample(e3 + o3);
    out[4 * stride + x] = sample(e3 - o3);
  }
}

// Writes a transformed block into the component's row buffer, replicated up to full resolution.
void TkwDCTDecode::PutBlock(int c, int blockX, int blockY, const std::int32_t* block, bool acPresent) {
  const TkwDCTCompInfo& comp = FCompInfo[c];
  const int sx = FMCUWidth / (8 * comp.H);
  const int sy = FMCUHeight / (8 * comp.V);
  std::uint8_t* plane = FRowBuf[c].data();
  if (sx == 1 && sy == 1) {
    TransformDataUnit(block, plane + (static_cast<std::size_t>(blockY) * 8 * FBufWidth + blockX * 8), FBufWidth,
                      acPresent);
    return;
  }
  std::uint8_t samples[64];
  TransformDataUnit(block, samples, 8, acPresent);
  for (int y = 0; y < 8; ++y) {
    std::uint8_t* dest = plane + (static_cast<std::size_t>(blockY * 8 + y) * sy * FBufWidth + blockX * 8 * sx);
    const std::uint8_t* src = samples + 8 * y;
    if (sx == 2) {
      for (int x = 0; x < 8; ++x) dest[2 * x] = dest[2 * x + 1] = src[x];
    } else {
      for (int x = 0; x < 8; ++x) std::memset(dest + x * sx, src[x], static_cast<std::size_t>(sx));
    }
    for (int r = 1; r < sy; ++r) std::memcpy(dest + static_cast<std::size_t>(r) * FBufWidth, dest, 8u * sx);
  }
}

// Interleaves the decoded MCU row into FOutRow, applying the colour transform.
void TkwDCTDecode::ConvertRow() {
  const int rows = std::min(FMCUHeight, FHeight - FMCURow * FMCUHeight);
  const int n = FNumComps;
  std::uint8_t* out = FOutRow.data();
  const TkwYCCTables& t = YCCTables();
  const std::uint8_t* clip = FDctClip.data() + 256;
  const bool convert = FColorXForm != 0 && n >= 3;
  for (int y = 0; y < rows; ++y) {
    const std::size_t base = static_cast<std::size_t>(y) * FBufWidth;
    const std::uint8_t* p0 = FRowBuf[0].data() + base;
    if (n == 1) {
      std::memcpy(out, p0, static_cast<std::size_t>(FWidth));
      out += FWidth;
      continue;
    }
    const std::uint8_t* p1 = FRowBuf[1].data() + base;
    const std::uint8_t* p2 = n > 2 ? FRowBuf[2].data() + base : nullptr;
    const std::uint8_t* p3 = n > 3 ? FRowBuf[3].data() + base : nullptr;
    if (!convert) {
      for (int x = 0; x < FWidth; ++x) {
        *out++ = p0[x];
        *out++ = p1[x];
        if (n > 2) *out++ = p2[x];
        if (n > 3) *out++ = p3[x];
      }
      continue;
    }
    if (n == 3) {
      for (int x = 0; x < FWidth; ++x, out += 3) {
        const int yy = p0[x], cb = p1[x], cr = p2[x];
        out[0] = clip[yy + t.CrR[cr]];
        out[1] = clip[yy + ((t.CbG[cb] + t.CrG[cr] + 32768) >> 16)];
        out[2] = clip[yy + t.CbB[cb]];
      }
      continue;
    }
    // YCCK: the first three come out inverted (CMY), K unchanged.
    for (int x = 0; x < FWidth; ++x, out += 4) {
      const int yy = p0[x], cb = p1[x], cr = p2[x];
      out[0] = static_cast<std::uint8_t>(255 - clip[yy + t.CrR[cr]]);
      out[1] = static_cast<std::uint8_t>(255 - clip[yy + ((t.CbG[cb] + t.CrG[cr] + 32768) >> 16)]);
      out[2] = static_cast<std::uint8_t>(255 - clip[yy + t.CbB[cb]]);
      out[3] = p3[x];
    }
  }
  FOutPos = 0;
  FOutLen = static_cast<std::size_t>(out - FOutRow.data());
}

bool TkwDCTDecode::NextRow() {
  if (FPreparePending) FinishReset();
  if (FMode == TkwDCTMode::dmNone || FMCURow >= FMCUsY) return false;
  if (FMode == TkwDCTMode::dmFrame && FMCURow >= FFrameMCURows) return false;
  if (FMode == TkwDCTMode::dmStreaming) {
    // With the scan's data ended, the image ends after the row where that happened; its blank rest is
    // drawn as the rows that are missing.
    if (!ReadMCURow()) {
      FMode = TkwDCTMode::dmNone;
      return false;
    }
  } else {
    TransformFrameRow();
  }
  ConvertRow();
  ++FMCURow;
  // The trailer (EOI expected, anything accepted) is consumed so that the source ends up behind the image.
  if (FMode == TkwDCTMode::dmStreaming && FMCURow == FMCUsY) {
    FInputBits = FPadBits = 0;
    ReadMarker();
  }
  return true;
}

int TkwDCTDecode::LookChar() {
  if (FOutPos == FOutLen && !NextRow()) return -1;
  return FOutRow[FOutPos];
}

int TkwDCTDecode::GetChar() {
  if (FOutPos == FOutLen && !NextRow()) return -1;
  return FOutRow[FOutPos++];
}

std::size_t TkwDCTDecode::ReadBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    if (FOutPos == FOutLen && !NextRow()) break;
    const std::size_t n = std::min(buffer.size() - done, FOutLen - FOutPos);
    std::memcpy(buffer.data() + done, FOutRow.data() + FOutPos, n);
    FOutPos += n;
    done += n;
  }
  return done;
}

std::int64_t TkwDCTDecode::GetPosition() {
  if (FStream == nullptr) throw ExInvalidStream();
  if (FPreparePending) FinishReset();
  try {
    return FStream->GetPosition() - static_cast<std::int64_t>(FInLen - FInPos);
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
}

}  // namespace kw
