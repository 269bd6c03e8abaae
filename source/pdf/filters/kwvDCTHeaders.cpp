#include "kwvDCTDecode.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwvDCTTables.h"
#include "kwvStream.h"

// Source input, marker segments and table definitions of the DCT decoder.

namespace kw {

using namespace dct;

// ---- input ----

void TkwDCTDecode::RefillInput() {
  if (FInEnd) return;
  std::size_t got = 0;
  try {
    if (!FByteReads) {
      got = FStream->Read(FChunk, kDCTInChunk);
      // Windows over a content stream (inline images) cannot read in blocks; they are read one byte at a
      // time, which also leaves their source just behind the JPEG data.
      FByteReads = got == 0;
    }
    if (FByteReads) {
      const int c = FStream->GetChar();
      if (c >= 0) {
        FChunk[0] = static_cast<std::uint8_t>(c);
        got = 1;
      }
    }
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
        // Restart markers outside a scan (left by damaged data, or written after a scan's last interval)
        // are passed over. EOI, the end of the data, and the frame types not decoded (lossless,
        // hierarchical, arithmetic-coded) all end the headers.
        if (marker >= 0xD0 && marker <= 0xD7) break;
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

}  // namespace kw
