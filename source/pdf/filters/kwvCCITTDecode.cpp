#include "kwvCCITTDecode.h"

#include <algorithm>
#include <array>
#include <limits>

#include "kwvFaxCodes.h"
#include "kwvFilterSource.h"

namespace kw {

namespace {

// Values of the run tables besides run lengths.
constexpr int kRunEOL = -2;    // the 12-bit end-of-line code
constexpr int kRunNone = -1;   // no code matches
constexpr int kRunEnd = -3;    // ReadRun: the source is exhausted

enum TkwMode : int { kModePass = 100, kModeHorizontal, kModeNone };  // vertical modes: -3..3

constexpr TkwFaxCode kModeCodes[] = {
    {"0001", kModePass}, {"001", kModeHorizontal}, {"1", 0},        {"011", 1},       {"010", -1},
    {"000011", 2},       {"000010", -2},           {"0000011", 3},  {"0000010", -3},
};

constexpr TkwFaxCode kEOLCode[] = {{"000000000001", kRunEOL}};

struct TkwTableEntry {
  std::int16_t Value = kRunNone;
  std::uint8_t Length = 0;
};

template <int Width>
using TkwFaxTable = std::array<TkwTableEntry, std::size_t{1} << Width>;

constexpr int CodeLength(const char* bits) {
  int n = 0;
  while (bits[n] != '\0') ++n;
  return n;
}

// Every Width-bit index that starts with the code maps to it; two codes sharing a prefix fail to compile.
template <int Width>
constexpr void AddCodes(TkwFaxTable<Width>& table, std::span<const TkwFaxCode> codes) {
  for (const TkwFaxCode& code : codes) {
    const int length = CodeLength(code.Bits);
    std::size_t prefix = 0;
    for (int i = 0; i < length; ++i) prefix = prefix << 1 | (code.Bits[i] == '1' ? 1 : 0);
    const std::size_t span = std::size_t{1} << (Width - length);
    for (std::size_t i = prefix * span; i < (prefix + 1) * span; ++i) {
      if (table[i].Length != 0) throw "conflicting fax codes";
      table[i] = {static_cast<std::int16_t>(code.Value), static_cast<std::uint8_t>(length)};
    }
  }
}

template <int Width>
constexpr TkwFaxTable<Width> BuildTable(std::span<const TkwFaxCode> codes, bool withRuns) {
  TkwFaxTable<Width> table{};
  AddCodes<Width>(table, codes);
  if (withRuns) {
    AddCodes<Width>(table, kSharedMakeUpCodes);
    AddCodes<Width>(table, kEOLCode);
  }
  return table;
}

constexpr int kWhiteWidth = 12;
constexpr int kBlackWidth = 13;
constexpr int kModeWidth = 7;
constexpr auto kWhiteTable = BuildTable<kWhiteWidth>(kWhiteCodes, true);
constexpr auto kBlackTable = BuildTable<kBlackWidth>(kBlackCodes, true);
constexpr auto kModeTable = BuildTable<kModeWidth>(kModeCodes, false);

constexpr int kMaxColumns = std::numeric_limits<int>::max() - 4;  // 2^31 - 5

// position + run, no further than columns.
int Advance(int position, int run, int columns) noexcept {
  return run >= columns - position ? columns : position + run;
}

}  // namespace

TkwCCITTDecode::TkwCCITTDecode(TkwStream* stream, int encoding, bool endOfLine, bool byteAlign, int columns,
                               int rows, bool endOfBlock, bool black)
    : FStream(stream),
      FEncoding(encoding),
      FEndOfLine(endOfLine),
      FByteAlign(byteAlign),
      FColumns(columns <= 0 ? 1 : std::min(columns, kMaxColumns)),
      FRows(std::max(rows, 0)),
      FEndOfBlock(endOfBlock),
      FBlack(black) {
  constexpr std::size_t kInitialCapacity = 4096;
  const std::size_t capacity = std::min(static_cast<std::size_t>(FColumns) + 3, kInitialCapacity);
  FRefLine.reserve(capacity);
  FCodingLine.reserve(capacity);
  ResetState();
}

void TkwCCITTDecode::ResetState() {
  FEof = false;
  FStarted = false;
  FNextLine2D = FEncoding < 0;
  FRow = 0;
  FInputBuf = 0;
  FInputBits = 0;
  FSourceEnded = false;
  FRefLine.clear();
  FCodingLine.assign({0, FColumns});
  FRowReady = false;
  FOutPos = 0;
  FOutRun = 0;
  FTotalOut = 0;
  FBuffer = -1;
}

void TkwCCITTDecode::Reset() {
  SourceReset(FStream);
  ResetState();
}

int TkwCCITTDecode::LookBits(int count) {
  while (FInputBits < count) {
    const int c = FSourceEnded ? -1 : SourceGetChar(FStream);
    if (c < 0) {
      FSourceEnded = true;
      if (FInputBits == 0) return -1;
      return static_cast<int>((FInputBuf << (count - FInputBits)) & ((1u << count) - 1));
    }
    FInputBuf = (FInputBuf << 8) | static_cast<std::uint32_t>(c);
    FInputBits += 8;
  }
  return static_cast<int>((FInputBuf >> (FInputBits - count)) & ((1u << count) - 1));
}

void TkwCCITTDecode::EatBits(int count) noexcept {
  FInputBits = std::max(FInputBits - count, 0);
  FInputBuf &= FInputBits >= 32 ? ~0u : (1u << FInputBits) - 1;
}

// A run length in pixels (make-up codes plus the terminating code), at most FColumns; kRunEOL when an EOL
// stands where a code belongs (left unread), kRunEnd when the source is exhausted.
int TkwCCITTDecode::ReadRun(bool white) {
  int run = 0;
  for (;;) {
    const int width = white ? kWhiteWidth : kBlackWidth;
    const int bits = LookBits(width);
    if (bits < 0) return kRunEnd;
    const TkwTableEntry entry = white ? kWhiteTable[static_cast<std::size_t>(bits)]
                                      : kBlackTable[static_cast<std::size_t>(bits)];
    // A code that would need bits past the end of the source means the data ran out mid-row.
    if (FSourceEnded && (entry.Length == 0 || entry.Length > FInputBits)) return kRunEnd;
    if (entry.Value == kRunEOL) return kRunEOL;
    if (entry.Value == kRunNone) {
      EatBits(1);
      return Advance(run, 1, FColumns);
    }
    EatBits(entry.Length);
    run = Advance(run, entry.Value, FColumns);
    if (entry.Value < 64) return run;
  }
}

int TkwCCITTDecode::ReadMode() {
  const int bits = LookBits(kModeWidth);
  if (bits < 0) return kModeNone;
  const TkwTableEntry entry = kModeTable[static_cast<std::size_t>(bits)];
  if (entry.Length == 0 || (FSourceEnded && entry.Length > FInputBits)) return kModeNone;
  EatBits(entry.Length);
  return entry.Value;
}

bool TkwCCITTDecode::ReadTagBit() {
  const int bit = LookBits(1);
  if (bit < 0) {
    FEof = true;
    return false;
  }
  EatBits(1);
  FNextLine2D = bit == 0;
  return true;
}

void TkwCCITTDecode::SkipFill() {
  while (LookBits(12) == 0) EatBits(1);
}

void TkwCCITTDecode::StartData() {
  FStarted = true;
  CheckedSource(FStream);
  SkipFill();
  if (LookBits(12) == 1) EatBits(12);
  if (FEncoding > 0) ReadTagBit();
}

TkwCCITTDecode::TkwRowResult TkwCCITTDecode::DecodeRow1D() {
  bool white = true;
  int a0 = 0;
  for (;;) {
    const int run = ReadRun(white);
    if (run == kRunEnd) return TkwRowResult::rrEndOfData;
    if (run == kRunEOL) return TkwRowResult::rrDamaged;
    // Runs past the width are cut there; the row still counts as damaged.
    const bool overshoot = run > FColumns - a0;
    a0 = Advance(a0, run, FColumns);
    FCodingLine.push_back(a0);
    if (a0 >= FColumns) return overshoot ? TkwRowResult::rrDamaged : TkwRowResult::rrComplete;
    if (FCodingLine.size() > static_cast<std::size_t>(FColumns) + 2) return TkwRowResult::rrDamaged;
    white = !white;
  }
}

TkwCCITTDecode::TkwRowResult TkwCCITTDecode::DecodeRow2D() {
  const auto ref = [this](std::size_t i) { return i < FRefLine.size() ? FRefLine[i] : FColumns; };
  std::size_t b1 = 1;
  int a0 = 0;
  const auto advanceB1 = [&] {
    while (ref(b1) <= a0 && ref(b1) < FColumns) b1 += 2;
  };
  while (FCodingLine.back() < FColumns) {
    if (FCodingLine.size() > static_cast<std::size_t>(FColumns) + 2) return TkwRowResult::rrDamaged;
    const int mode = ReadMode();
    if (mode == kModeNone) return TkwRowResult::rrEndOfData;
    if (mode == kModePass) {
      if (ref(b1) < FColumns) {
        a0 = ref(b1 + 1);
        b1 += 2;
      }
    } else if (mode == kModeHorizontal) {
      const bool white = FCodingLine.size() % 2 == 1;
      const int run1 = ReadRun(white);
      if (run1 == kRunEnd) return TkwRowResult::rrEndOfData;
      if (run1 == kRunEOL) return TkwRowResult::rrDamaged;
      const int run2 = ReadRun(!white);
      if (run2 == kRunEnd) return TkwRowResult::rrEndOfData;
      if (run2 == kRunEOL) {
        FCodingLine.push_back(Advance(a0, run1, FColumns));
        return TkwRowResult::rrDamaged;
      }
      if (run1 == 0 && run2 == 0) continue;
      const int a1 = Advance(a0, run1, FColumns);
      a0 = Advance(a1, run2, FColumns);
      FCodingLine.push_back(a1);
      FCodingLine.push_back(a0);
      advanceB1();
    } else if (mode >= 0) {
      const std::int64_t target = std::int64_t{ref(b1)} + mode;
      if (target >= FColumns) {
        FCodingLine.push_back(FColumns);
      } else if (target >= a0) {
        a0 = static_cast<int>(target);
        FCodingLine.push_back(a0);
        ++b1;
        advanceB1();
      }
    } else {
      const std::int64_t target = std::int64_t{ref(b1)} + mode;
      const bool atStart = FCodingLine.size() == 1 && a0 == 0;
      if (target > a0 || (atStart && target == 0)) {
        a0 = static_cast<int>(target);
        FCodingLine.push_back(a0);
        if (b1 > 0) --b1;
        advanceB1();
      }
    }
  }
  return TkwRowResult::rrComplete;
}

// Fill bits, the EOL and tag bit before the next row, the end-of-block codes and the resynchronisation
// after a damaged row.
void TkwCCITTDecode::FinishRow(bool damaged) {
  if (!FEndOfBlock && FRows > 0 && FRow >= FRows) {
    FEof = true;
    return;
  }
  SkipFill();
  int next = LookBits(12);
  // Writers align either the row or the EOL before it on a byte boundary, and an EOL may end on one
  // (tests/data/pdf/filters/ccitt/*_fill.fax). Fill bits are zeros, so dropping them up to the boundary
  // is needed only when no EOL follows; doing it first could cut into an EOL.
  if (FByteAlign && next != 1) {
    EatBits(FInputBits % 8);
    SkipFill();
    next = LookBits(12);
  }
  if (next < 0) {
    FEof = true;
    return;
  }
  const bool gotEOL = next == 1;
  if (gotEOL) EatBits(12);
  if (FEncoding > 0 && !ReadTagBit()) return;
  if (FEndOfBlock && gotEOL && LookBits(12) == 1) {
    // The rest of RTC (or the second half of EOFB) is consumed so the source stops after the data.
    const int more = FEncoding >= 0 ? 5 : 1;
    for (int i = 0; i < more && LookBits(12) == 1; ++i) {
      EatBits(12);
      if (FEncoding > 0) EatBits(1);
    }
    FEof = true;
    return;
  }
  // A damaged row left the codes out of step; they resume after the next EOL unless one already followed.
  if (damaged && FEndOfLine && !gotEOL) {
    for (int bits = LookBits(12); bits != 1; bits = LookBits(12)) {
      if (bits < 0) {
        FEof = true;
        return;
      }
      EatBits(1);
    }
    EatBits(12);
    if (FEncoding > 0) ReadTagBit();
  }
}

bool TkwCCITTDecode::DecodeRow() {
  if (!FStarted) StartData();
  if (FEof) return false;
  if (FNextLine2D) {
    std::swap(FRefLine, FCodingLine);
    FRefLine.push_back(FColumns);
    FRefLine.push_back(FColumns);
  }
  FCodingLine.clear();
  FCodingLine.push_back(0);
  const TkwRowResult result = FNextLine2D ? DecodeRow2D() : DecodeRow1D();
  if (result == TkwRowResult::rrEndOfData) {
    FEof = true;
    return false;
  }
  bool damaged = result == TkwRowResult::rrDamaged;
  if (FCodingLine.back() != FColumns) {
    FCodingLine.push_back(FColumns);
    damaged = true;
  }
  ++FRow;
  FRowReady = true;
  FOutPos = 0;
  FOutRun = 0;
  FinishRow(damaged);
  return true;
}

bool TkwCCITTDecode::NextByte(std::uint8_t& byte) {
  if (FTotalOut >= kMaxDecodedSize) return false;
  if (!FRowReady || FOutPos >= FColumns) {
    FRowReady = false;
    if (FEof || !DecodeRow()) return false;
  }
  const std::int64_t start = FOutPos;
  const std::int64_t end = std::min<std::int64_t>(start + 8, FColumns);
  unsigned bits = 0;
  for (std::int64_t pos = start; pos < end;) {
    while (FCodingLine[FOutRun + 1] <= pos) ++FOutRun;
    const std::int64_t runEnd = std::min<std::int64_t>(FCodingLine[FOutRun + 1], end);
    if (FOutRun % 2 == 0) bits |= (0xFFu >> (pos - start)) & ~(0xFFu >> (runEnd - start));
    pos = runEnd;
  }
  FOutPos = start + 8;
  ++FTotalOut;
  byte = static_cast<std::uint8_t>(FBlack ? ~bits : bits);
  return true;
}

int TkwCCITTDecode::LookChar() {
  if (FBuffer >= 0) return FBuffer;
  std::uint8_t byte = 0;
  if (!NextByte(byte)) return -1;
  FBuffer = byte;
  return FBuffer;
}

int TkwCCITTDecode::GetChar() {
  const int c = LookChar();
  FBuffer = -1;
  return c;
}

std::size_t TkwCCITTDecode::ReadBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  if (!buffer.empty() && FBuffer >= 0) {
    buffer[done++] = static_cast<std::uint8_t>(FBuffer);
    FBuffer = -1;
  }
  while (done < buffer.size() && NextByte(buffer[done])) ++done;
  return done;
}

}  // namespace kw
