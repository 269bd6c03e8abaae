#include "kwvDCTDecode.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwvStream.h"

namespace kw {

namespace {

constexpr int kSOI = 0xD8, kSOF0 = 0xC0, kSOF1 = 0xC1, kSOF2 = 0xC2, kDHT = 0xC4, kDQT = 0xDB, kDRI = 0xDD,
              kSOS = 0xDA, kAPP0 = 0xE0, kAPP14 = 0xEE, kRST0 = 0xD0, kRST7 = 0xD7;
constexpr std::size_t kInChunk = 16384;
constexpr int kLookBits = 9;
// Whole-frame coefficients are 2 bytes each; no real document needs more than this.
constexpr std::uint64_t kMaxFrameCoefs = std::uint64_t{1} << 28;
// Dequantised coefficients of 8-bit data stay far inside these bounds; clamping keeps the fixed-point
// arithmetic of corrupt blocks from overflowing.
constexpr std::int64_t kCoefLimit = 32767;
constexpr int kRowLimit = 65535;

constexpr std::uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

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

inline int Extend(int value, int size) { return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value; }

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
  for (auto& row : FRowBuf) std::vector<std::uint8_t>().swap(row);
  std::vector<std::uint8_t>().swap(FOutRow);
  FOutPos = FOutLen = 0;
  FMode = TkwDCTMode::dmNone;
}

// ---- input ----

void TkwDCTDecode::RefillInput() {
  if (FInEnd) return;
  std::size_t got = 0;
  try {
    got = FStream->Read(FChunk, kInChunk);
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  if (got == 0) {
    FInEnd = true;
    return;
  }
  // The last byte stays in front so that a marker's 0xFF can be put back across a refill.
  const std::uint8_t keep = FInLen > 0 ? FInBuf[FInLen - 1] : 0;
  FInBuf[0] = keep;
  std::memcpy(FInBuf.data() + 1, FChunk.data(), got);
  FInPos = 1;
  FInLen = 1 + got;
}

inline int TkwDCTDecode::ReadByte() {
  if (FInPos == FInLen) {
    RefillInput();
    if (FInPos == FInLen) return -1;
  }
  return FInBuf[FInPos++];
}

int TkwDCTDecode::ReadMarker() {
  int c = 0;
  do {
    do {
      c = ReadByte();
      if (c < 0) return -1;
    } while (c != 0xFF);
    do {
      c = ReadByte();
      if (c < 0) return -1;
    } while (c == 0xFF);
  } while (c == 0x00);
  return c;
}

int TkwDCTDecode::Read16() {
  const int hi = ReadByte();
  const int lo = ReadByte();
  return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
}

bool TkwDCTDecode::ReadSegment(std::vector<std::uint8_t>& data) {
  const int length = Read16();
  if (length < 2) return false;
  data.resize(static_cast<std::size_t>(length - 2));
  for (auto& byte : data) {
    const int c = ReadByte();
    if (c < 0) return false;
    byte = static_cast<std::uint8_t>(c);
  }
  return true;
}

// ---- headers ----

TkwDCTDecode::TkwHeaderResult TkwDCTDecode::ReadHeaders() {
  for (;;) {
    const int marker = ReadMarker();
    switch (marker) {
      case kSOI:
        break;
      case kSOF0:
      case kSOF1:
      case kSOF2:
        if (!ReadFrameHeader(marker == kSOF2)) return TkwHeaderResult::hrFail;
        break;
      case kDHT:
        if (!ReadHuffmanTables()) return TkwHeaderResult::hrFail;
        break;
      case kDQT:
        if (!ReadQuantTables()) return TkwHeaderResult::hrFail;
        break;
      case kDRI:
        if (!ReadRestartInterval()) return TkwHeaderResult::hrFail;
        break;
      case kSOS:
        return ReadScanHeader() ? TkwHeaderResult::hrScan : TkwHeaderResult::hrFail;
      default:
        // EOI, the end of the data, RSTn outside a scan, and the frame types not decoded (lossless,
        // hierarchical, arithmetic-coded) all end the headers.
        if (marker < kAPP0) return TkwHeaderResult::hrFail;
        if (!ReadSegment(FSegment)) return TkwHeaderResult::hrFail;
        if (marker == kAPP0) ReadJFIFMarker();
        if (marker == kAPP14) ReadAdobeMarker();
        break;
    }
  }
}

bool TkwDCTDecode::ReadFrameHeader(bool progressive) {
  if (FGotFrame || !ReadSegment(FSegment)) return false;
  const auto& s = FSegment;
  if (s.size() < 6 || s[0] != 8) return false;
  FHeight = s[1] << 8 | s[2];
  FWidth = s[3] << 8 | s[4];
  FNumComps = s[5];
  if (FNumComps < 1 || FNumComps > 4 || s.size() < 6 + 3 * static_cast<std::size_t>(FNumComps)) return false;
  // A height of 0 would announce a DNL segment, which is not supported.
  if (FWidth == 0 || FHeight == 0) return false;
  for (int i = 0; i < FNumComps; ++i) {
    TkwDCTCompInfo& comp = FCompInfo[i];
    comp.Id = s[6 + 3 * i];
    comp.H = s[7 + 3 * i] >> 4;
    comp.V = s[7 + 3 * i] & 15;
    comp.QuantTable = s[8 + 3 * i];
    if (comp.QuantTable > 3) return false;
    // Factors of 0 would divide by zero when the MCU is laid out; a single component's are not used.
    if (FNumComps > 1 && (comp.H < 1 || comp.H > 4 || comp.V < 1 || comp.V > 4)) return false;
  }
  FProgressive = progressive;
  FGotFrame = true;
  return true;
}

bool TkwDCTDecode::ReadHuffmanTables() {
  if (!ReadSegment(FSegment)) return false;
  const auto& s = FSegment;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (s.size() - pos < 17) return false;
    const int index = s[pos] & 15;
    if (index > 3) return false;
    const bool ac = (s[pos] & 0x10) != 0;
    DCTHuffTable& table = ac ? FacHuffTables[index] : FdcHuffTables[index];
    int total = 0;
    for (int len = 1; len <= 16; ++len) total += s[pos + static_cast<std::size_t>(len)];
    // More than 256 symbols would overrun the symbol table.
    if (total > 256 || s.size() - pos - 17 < static_cast<std::size_t>(total)) return false;
    table = DCTHuffTable{};
    int code = 0, sym = 0;
    for (int len = 1; len <= 16; ++len) {
      const int count = s[pos + static_cast<std::size_t>(len)];
      // An overfull length would give codes longer than the length itself.
      if (code + count > (1 << len)) return false;
      table.FirstSym[len] = static_cast<std::uint16_t>(sym);
      table.FirstCode[len] = static_cast<std::uint16_t>(code);
      table.NumCodes[len] = static_cast<std::uint16_t>(count);
      for (int i = 0; i < count; ++i) {
        table.Sym[sym + i] = s[pos + 17 + static_cast<std::size_t>(sym + i)];
        if (len <= kLookBits) {
          const int shift = kLookBits - len;
          const int first = (code + i) << shift;
          const auto entry = static_cast<std::uint16_t>(len << 8 | table.Sym[sym + i]);
          std::fill_n(table.Look.begin() + first, 1 << shift, entry);
        }
      }
      sym += count;
      code = (code + count) << 1;
    }
    if (ac) BuildFastAC(table);
    table.Defined = true;
    int& numTables = ac ? FNumACHuffTables : FNumDCHuffTables;
    numTables = std::max(numTables, index + 1);
    pos += 17 + static_cast<std::size_t>(total);
  }
  return true;
}

void TkwDCTDecode::BuildFastAC(DCTHuffTable& table) {
  for (int peek = 0; peek < (1 << kLookBits); ++peek) {
    const int entry = table.Look[peek];
    if (entry == 0) continue;
    const int length = entry >> 8, run = (entry >> 4) & 15, size = entry & 15;
    if (size == 0 || length + size > kLookBits) continue;
    const int bits = (peek >> (kLookBits - length - size)) & ((1 << size) - 1);
    const int value = Extend(bits, size);
    if (value < -128 || value > 127) continue;
    table.FastAC[peek] = static_cast<std::int16_t>(value * 256 + (run << 4) + length + size);
  }
}

bool TkwDCTDecode::ReadQuantTables() {
  if (!ReadSegment(FSegment)) return false;
  const auto& s = FSegment;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const int precision = s[pos] >> 4;
    const int index = s[pos] & 15;
    if (precision > 1 || index > 3) return false;
    const std::size_t size = precision ? 128 : 64;
    if (s.size() - pos - 1 < size) return false;
    auto& table = FQuantTables[index];
    for (std::size_t i = 0; i < 64; ++i) {
      const std::size_t at = pos + 1 + (precision ? 2 * i : i);
      table[kZigZag[i]] = static_cast<std::uint16_t>(precision ? s[at] << 8 | s[at + 1] : s[at]);
    }
    FQuantDefined[index] = true;
    FNumQuantTables = std::max(FNumQuantTables, index + 1);
    pos += 1 + size;
  }
  return true;
}

bool TkwDCTDecode::ReadRestartInterval() {
  if (Read16() != 4) return false;
  const int interval = Read16();
  if (interval < 0) return false;
  FRestartInterval = interval;
  return true;
}

void TkwDCTDecode::ReadJFIFMarker() {
  static constexpr std::uint8_t kJFIF[5] = {'J', 'F', 'I', 'F', 0};
  if (FSegment.size() > 4 && std::equal(kJFIF, kJFIF + 5, FSegment.begin())) FGotJFIFMarker = true;
}

void TkwDCTDecode::ReadAdobeMarker() {
  // Other writers use APP14 too; only the Adobe segment means anything here, the rest is skipped.
  static constexpr std::uint8_t kAdobe[5] = {'A', 'd', 'o', 'b', 'e'};
  if (FSegment.size() < 12 || !std::equal(kAdobe, kAdobe + 5, FSegment.begin())) return;
  FGotAdobeMarker = true;
  FColorXForm = FSegment[11];
}

bool TkwDCTDecode::ReadScanHeader() {
  if (!FGotFrame || !ReadSegment(FSegment)) return false;
  const auto& s = FSegment;
  if (s.empty()) return false;
  const int n = s[0];
  if (n < 1 || n > 4 || s.size() != 4 + 2 * static_cast<std::size_t>(n)) return false;
  FScanInfo = DCTScanInfo{};
  for (int i = 0; i < n; ++i) {
    const int id = s[1 + 2 * i];
    const int tables = s[2 + 2 * i];
    int comp = 0;
    while (comp < FNumComps && (FCompInfo[comp].Id != id || FScanInfo.Comp[comp])) ++comp;
    if (comp == FNumComps || (tables >> 4) > 3 || (tables & 15) > 3) return false;
    FScanInfo.Comp[comp] = true;
    FScanInfo.DCHuffTable[comp] = tables >> 4;
    FScanInfo.ACHuffTable[comp] = tables & 15;
  }
  FScanInfo.NumComps = n;
  FScanInfo.FirstCoeff = s[1 + 2 * n];
  FScanInfo.LastCoeff = s[2 + 2 * n];
  FScanInfo.AH = s[3 + 2 * n] >> 4;
  FScanInfo.AL = s[3 + 2 * n] & 15;
  return true;
}

// Huffman tables a scan uses must exist before its data is decoded.
bool TkwDCTDecode::ScanTablesDefined() const {
  const bool dcScan = FScanInfo.FirstCoeff == 0;
  const bool needDC = !FProgressive || (dcScan && FScanInfo.AH == 0);
  const bool needAC = !FProgressive || !dcScan;
  for (int c = 0; c < FNumComps; ++c) {
    if (!FScanInfo.Comp[c]) continue;
    if (needDC && !FdcHuffTables[FScanInfo.DCHuffTable[c]].Defined) return false;
    if (needAC && !FacHuffTables[FScanInfo.ACHuffTable[c]].Defined) return false;
  }
  return true;
}

bool TkwDCTDecode::QuantTablesDefined() const {
  for (int c = 0; c < FNumComps; ++c)
    if (!FQuantDefined[FCompInfo[c].QuantTable]) return false;
  return true;
}

// ---- decoding setup ----

void TkwDCTDecode::Reset() {
  if (FStream == nullptr) throw ExInvalidStream();
  try {
    FStream->Reset();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
  FInBuf.resize(kInChunk + 1);
  FInPos = FInLen = 0;
  FInEnd = false;
  FProgressive = FInterleaved = FGotFrame = false;
  FGotJFIFMarker = FGotAdobeMarker = false;
  FWidth = FHeight = FNumComps = 0;
  FCompInfo = {};
  FColorXForm = FColorXFormParam;
  FRestartInterval = 0;
  FQuantDefined = {};
  FNumQuantTables = FNumDCHuffTables = FNumACHuffTables = 0;
  for (auto& table : FdcHuffTables) table.Defined = false;
  for (auto& table : FacHuffTables) table.Defined = false;
  FMode = TkwDCTMode::dmNone;
  FOutPos = FOutLen = 0;
  FMCURow = 0;
  if (ReadHeaders() != TkwHeaderResult::hrScan || !PrepareDecoding()) FMode = TkwDCTMode::dmNone;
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
  try {
    for (int c = 0; c < FNumComps; ++c) {
      TkwDCTCompInfo& comp = FCompInfo[c];
      comp.BlocksPerLine = FMCUsX * comp.H;
      comp.BlockLines = FMCUsY * comp.V;
      comp.Coefs.assign(static_cast<std::size_t>(comp.BlocksPerLine) * comp.BlockLines * 64, 0);
    }
  } catch (const std::bad_alloc&) {
    throw ExOutofMemory();
  }
  return true;
}

// ---- entropy data ----

void TkwDCTDecode::ResetRestartState() {
  FInputBuf = 0;
  FInputBits = 0;
  FPadBits = 0;
  FDataEnded = false;
  FRestartCtr = FRestartInterval;
  for (auto& comp : FCompInfo) comp.PrevDC = 0;
  FEobRun = 0;
  FRestartMarker = kRST0;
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

inline int TkwDCTDecode::DecodeHuff(const DCTHuffTable& table) {
  if (FInputBits < 16) FillBits();
  const int peek = static_cast<int>((FInputBuf >> (FInputBits - kLookBits)) & ((1 << kLookBits) - 1));
  if (const int entry = table.Look[peek]; entry != 0) {
    FInputBits -= entry >> 8;
    return entry & 0xFF;
  }
  for (int len = kLookBits + 1; len <= 16; ++len) {
    const int code = static_cast<int>((FInputBuf >> (FInputBits - len)) & ((1 << len) - 1));
    const int offset = code - table.FirstCode[len];
    if (offset >= 0 && offset < table.NumCodes[len]) {
      FInputBits -= len;
      return table.Sym[table.FirstSym[len] + offset];
    }
  }
  return -1;
}

// Called before each MCU; false when a restart was due and its marker is not the expected one.
bool TkwDCTDecode::ProcessRestart() {
  if (FRestartInterval == 0) return true;
  if (FRestartCtr == 0) {
    FInputBits = 0;
    FPadBits = 0;
    FDataEnded = false;
    const int marker = ReadMarker();
    if (marker != FRestartMarker) {
      // Put the marker back: in whole-frame mode it may start the next segment.
      if (marker >= 0) FInPos -= 2;
      return false;
    }
    FRestartMarker = FRestartMarker == kRST7 ? kRST0 : FRestartMarker + 1;
    FRestartCtr = FRestartInterval;
    for (auto& comp : FCompInfo) comp.PrevDC = 0;
    FEobRun = 0;
  }
  --FRestartCtr;
  return true;
}

// One sequential data unit into block (natural order), multiplied by quant.
bool TkwDCTDecode::ReadDataUnit(std::int32_t* block, TkwDCTCompInfo& comp, const DCTHuffTable& dc,
                                const DCTHuffTable& ac, const std::uint16_t* quant, bool& acPresent) {
  std::memset(block, 0, 64 * sizeof(std::int32_t));
  const int size = DecodeHuff(dc);
  if (size < 0 || size > 16) return false;
  const int diff = size ? Extend(GetBits(size), size) : 0;
  comp.PrevDC = static_cast<int>(static_cast<std::uint32_t>(comp.PrevDC) + static_cast<std::uint32_t>(diff));
  block[0] = Dequantise(comp.PrevDC, quant[0]);
  bool anyAC = false;
  for (int k = 1; k < 64;) {
    if (FInputBits < 16) FillBits();
    const int peek = static_cast<int>((FInputBuf >> (FInputBits - kLookBits)) & ((1 << kLookBits) - 1));
    if (const int fast = ac.FastAC[peek]; fast != 0) {
      k += (fast >> 4) & 15;
      FInputBits -= fast & 15;
      if (k < 64) {
        block[kZigZag[k]] = Dequantise(fast >> 8, quant[kZigZag[k]]);
        anyAC = true;
      }
      ++k;
      continue;
    }
    const int rs = DecodeHuff(ac);
    if (rs <= 0) {
      if (rs < 0) return false;
      break;
    }
    if (rs == 0xF0) {
      k += 16;
      continue;
    }
    k += rs >> 4;
    const int s = rs & 15;
    if (s != 0) {
      const int value = Extend(GetBits(s), s);
      if (k < 64) {
        block[kZigZag[k]] = Dequantise(value, quant[kZigZag[k]]);
        anyAC = true;
      }
    }
    ++k;
  }
  acPresent = anyAC;
  return !Overrun();
}

bool TkwDCTDecode::ReadMCURow() {
  alignas(16) std::int32_t block[64];
  for (int mx = 0; mx < FMCUsX; ++mx) {
    if (!ProcessRestart()) return false;
    for (int c = 0; c < FNumComps; ++c) {
      if (!FScanInfo.Comp[c]) continue;
      TkwDCTCompInfo& comp = FCompInfo[c];
      const DCTHuffTable& dc = FdcHuffTables[FScanInfo.DCHuffTable[c]];
      const DCTHuffTable& ac = FacHuffTables[FScanInfo.ACHuffTable[c]];
      const std::uint16_t* quant = FQuantTables[comp.QuantTable].data();
      for (int by = 0; by < comp.V; ++by) {
        for (int bx = 0; bx < comp.H; ++bx) {
          bool acPresent = false;
          if (!ReadDataUnit(block, comp, dc, ac, quant, acPresent)) return false;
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

// Decodes the current scan into the coefficient buffers; bad data ends the scan, keeping what came before.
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
    for (int by = 0; by < blocksY; ++by)
      for (int bx = 0; bx < blocksX; ++bx)
        if (!ProcessRestart() || !DecodeFrameUnit(c, bx, by)) return;
    return;
  }
  for (int my = 0; my < FMCUsY; ++my) {
    for (int mx = 0; mx < FMCUsX; ++mx) {
      if (!ProcessRestart()) return;
      for (int c = 0; c < FNumComps; ++c) {
        if (!FScanInfo.Comp[c]) continue;
        const TkwDCTCompInfo& comp = FCompInfo[c];
        for (int by = 0; by < comp.V; ++by)
          for (int bx = 0; bx < comp.H; ++bx)
            if (!DecodeFrameUnit(c, mx * comp.H + bx, my * comp.V + by)) return;
      }
    }
  }
}

bool TkwDCTDecode::DecodeFrameUnit(int c, int blockX, int blockY) {
  TkwDCTCompInfo& comp = FCompInfo[c];
  std::int16_t* block = comp.Coefs.data() + (static_cast<std::size_t>(blockY) * comp.BlocksPerLine + blockX) * 64;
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
      const std::int16_t* line =
          comp.Coefs.data() + static_cast<std::size_t>(FMCURow * comp.V + by) * comp.BlocksPerLine * 64;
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
  for (int x = 0; x < 8; ++x) {
    const int* col = tmp + x;
    if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
      const std::uint8_t value = sample(col[0] * kSqrt1d2);
      for (int y = 0; y < 8; ++y) out[y * stride + x] = value;
      continue;
    }
    Idct8(col[0], col[8], col[16], col[24], col[32], col[40], col[48], col[56], res);
    for (int y = 0; y < 8; ++y) out[y * stride + x] = sample(res[y]);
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
  if (FMode == TkwDCTMode::dmNone || FMCURow >= FMCUsY) return false;
  if (FMode == TkwDCTMode::dmStreaming) {
    if (!ReadMCURow()) {
      FMode = TkwDCTMode::dmNone;
      return false;
    }
  } else {
    TransformFrameRow();
  }
  ConvertRow();
  ++FMCURow;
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
  try {
    return FStream->GetPosition() - static_cast<std::int64_t>(FInLen - FInPos);
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
}

}  // namespace kw
