#include "kwvFlateDecode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "kwExceptions.h"
#include "kwvFilterStreams.h"
#include "kwvStream.h"

namespace kw {

namespace {

constexpr std::uint32_t kWindowSize = 32768;
constexpr std::uint32_t kWindowMask = kWindowSize - 1;
constexpr std::uint32_t kMaxMatch = 258;
constexpr int kMaxCodeLen = 15;
constexpr int kLitCodes = 288;
constexpr int kDistCodes = 30;

struct TkwCodeBase {
  std::uint8_t Extra;
  std::uint16_t Base;
};

// Codes 286 and 287 never occur in valid data; they decode like 285.
constexpr TkwCodeBase kLengthDecode[31] = {
    {0, 3},   {0, 4},   {0, 5},   {0, 6},   {0, 7},   {0, 8},   {0, 9},   {0, 10},  {1, 11},  {1, 13}, {1, 15},
    {1, 17},  {2, 19},  {2, 23},  {2, 27},  {2, 31},  {3, 35},  {3, 43},  {3, 51},  {3, 59},  {4, 67}, {4, 83},
    {4, 99},  {4, 115}, {5, 131}, {5, 163}, {5, 195}, {5, 227}, {0, 258}, {0, 258}, {0, 258}};

constexpr TkwCodeBase kDistDecode[kDistCodes] = {
    {0, 1},     {0, 2},     {0, 3},      {0, 4},      {1, 5},      {1, 7},     {2, 9},     {2, 13},
    {3, 17},    {3, 25},    {4, 33},     {4, 49},     {5, 65},     {5, 97},    {6, 129},   {6, 193},
    {7, 257},   {7, 385},   {8, 513},    {8, 769},    {9, 1025},   {9, 1537},  {10, 2049}, {10, 3073},
    {11, 4097}, {11, 6145}, {12, 8193},  {12, 12289}, {13, 16385}, {13, 24577}};

constexpr std::uint8_t kCodeLenCodeMap[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// First-level index bits of the tables: most codes are found in one look-up, and a first level of literal
// and length codes (4 KiB) stays in the processor's nearest cache.
constexpr int kLitRootBits = 10;
constexpr int kDistRootBits = 8;
constexpr int kCodeLenRootBits = 7;  // code-length codes have at most 7 bits

// Entries a table can need: its first level, and a second-level table of at most 2^(maxCodeLen - rootBits)
// entries under each first-level index that starts a longer code (no more of them than symbols).
constexpr int TableCapacity(int rootBits, int symbols, int maxCodeLen) {
  return (1 << rootBits) + (maxCodeLen > rootBits ? std::min(1 << rootBits, symbols) << (maxCodeLen - rootBits) : 0);
}

constexpr int kLitTableSize = TableCapacity(kLitRootBits, kLitCodes, kMaxCodeLen);
constexpr int kDistTableSize = TableCapacity(kDistRootBits, kDistCodes, kMaxCodeLen);

// Canonical Huffman codes from code lengths into a two-level table with room for TableCapacity entries.
// Over-subscribed lengths would give codes that do not fit their length and are rejected; incomplete sets
// leave invalid entries, which fail only when the data uses them.
bool BuildTable(const std::uint8_t* lengths, int count, int rootBits, TkwFlateCode* table, TkwFlateHuffManTab& tab) {
  int lengthCount[kMaxCodeLen + 1] = {};
  int maxLen = 0;
  for (int i = 0; i < count; ++i) {
    ++lengthCount[lengths[i]];
    maxLen = std::max<int>(maxLen, lengths[i]);
  }
  lengthCount[0] = 0;
  int left = 1;
  int nextCode[kMaxCodeLen + 2] = {};
  for (int len = 1; len <= kMaxCodeLen; ++len) {
    left = (left << 1) - lengthCount[len];
    if (left < 0) return false;
    nextCode[len + 1] = (nextCode[len] + lengthCount[len]) << 1;
  }
  // Codes as they arrive, first bit lowest.
  unsigned reversedCodes[kLitCodes];
  for (int symbol = 0; symbol < count; ++symbol) {
    const int len = lengths[symbol];
    if (len == 0) continue;
    unsigned code = static_cast<unsigned>(nextCode[len]++);
    unsigned reversed = 0;
    for (int i = 0; i < len; ++i, code >>= 1) reversed = (reversed << 1) | (code & 1);
    reversedCodes[symbol] = reversed;
  }
  // The first level: codes that fit it, and under each index that starts a longer code the bits its
  // second-level table needs.
  const unsigned rootSize = 1u << rootBits;
  std::fill_n(table, rootSize, TkwFlateCode{});
  for (int symbol = 0; symbol < count; ++symbol) {
    const int len = lengths[symbol];
    if (len == 0) continue;
    const unsigned reversed = reversedCodes[symbol];
    if (len <= rootBits) {
      const TkwFlateCode entry{static_cast<std::uint16_t>(symbol), static_cast<std::uint8_t>(len), false};
      for (unsigned i = reversed; i < rootSize; i += 1u << len) table[i] = entry;
    } else {
      TkwFlateCode& link = table[reversed & (rootSize - 1)];
      link.Link = true;
      link.Bits = std::max(link.Bits, static_cast<std::uint8_t>(len - rootBits));
    }
  }
  if (maxLen > rootBits) {
    unsigned next = rootSize;
    for (unsigned i = 0; i < rootSize; ++i) {
      if (!table[i].Link) continue;
      table[i].Value = static_cast<std::uint16_t>(next);
      std::fill_n(table + next, 1u << table[i].Bits, TkwFlateCode{});
      next += 1u << table[i].Bits;
    }
    for (int symbol = 0; symbol < count; ++symbol) {
      const int len = lengths[symbol];
      if (len <= rootBits) continue;
      const unsigned reversed = reversedCodes[symbol];
      const TkwFlateCode& link = table[reversed & (rootSize - 1)];
      TkwFlateCode* const second = table + link.Value;
      const TkwFlateCode entry{static_cast<std::uint16_t>(symbol), static_cast<std::uint8_t>(len), false};
      for (unsigned i = reversed >> rootBits; i < 1u << link.Bits; i += 1u << (len - rootBits)) second[i] = entry;
    }
  }
  tab = {table, maxLen, rootBits};
  return true;
}

// Copies length bytes from distance bytes back to dst, as byte by byte forward: a copy that overlaps
// itself repeats the last distance bytes.
inline void CopyMatch(std::uint8_t* dst, std::uint32_t distance, std::uint32_t length) {
  const std::uint8_t* const src = dst - distance;
  if (distance >= length) {
    std::memcpy(dst, src, length);
  } else if (distance == 1) {
    std::memset(dst, *src, length);
  } else {
    // Every copy doubles the run of the pattern behind dst + done, so done stays a multiple of distance.
    for (std::uint32_t done = 0; done < length;) {
      const std::uint32_t n = std::min(distance + done, length - done);
      std::memcpy(dst + done, src, n);
      done += n;
    }
  }
}

struct TkwFixedTables {
  std::array<TkwFlateCode, 1 << kLitRootBits> Lit{};
  std::array<TkwFlateCode, 1 << kDistRootBits> Dist{};
  TkwFlateHuffManTab LitTable;
  TkwFlateHuffManTab DistTable;

  TkwFixedTables() {
    std::uint8_t lengths[kLitCodes];
    std::fill_n(lengths, 144, 8);
    std::fill_n(lengths + 144, 112, 9);
    std::fill_n(lengths + 256, 24, 7);
    std::fill_n(lengths + 280, 8, 8);
    BuildTable(lengths, kLitCodes, kLitRootBits, Lit.data(), LitTable);
    std::fill_n(lengths, kDistCodes, 5);
    BuildTable(lengths, kDistCodes, kDistRootBits, Dist.data(), DistTable);
  }
};

// Immutable once built; C++ guarantees a thread-safe first initialisation.
const TkwFixedTables& FixedTables() {
  static const TkwFixedTables tables;
  return tables;
}

}  // namespace

struct TkwFlateDecode::TkwFlateWork {
  // Left uninitialised (some 90 KiB per stream): the window is read only where it was written since the
  // last start (distances reaching before the first byte read zeros, DecodeSymbols), and the code tables
  // only within the part BuildTable fills.
  std::array<std::uint8_t, kWindowSize> FBuffer;
  std::array<TkwFlateCode, kLitTableSize> FLitCodes;
  std::array<TkwFlateCode, kDistTableSize> FDistCodes;
  std::array<std::uint8_t, kLitCodes + kDistCodes> FCodeLengths{};
};

TkwFlateDecode::TkwFlateDecode(TkwFilterStream* flateStream, TkwStream* stream, int predictor, int columns,
                               int colors, int bits)
    : FStream(stream) {
  FixedTables();
  if (predictor != 1) {
    FStreamPred = std::make_unique<TkwStreamPredictor>(flateStream, predictor, colors, columns, bits);
    if (!FStreamPred->IsOk()) FStreamPred.reset();
  }
}

TkwFlateDecode::~TkwFlateDecode() = default;

void TkwFlateDecode::Reset() {
  if (FStream == nullptr) throw ExInvalidStream();
  FStream->Reset();
  Start();
  if (FStreamPred) FStreamPred->Reset();
}

// The window and tables take some 90 KiB; a reader that stops before the end of the data (an image read
// to its last row) would otherwise keep them for as long as the stream object lives.
void TkwFlateDecode::ReleaseState() noexcept {
  FWork.reset();
  FRemaining = 0;
  FEndOfBlock = true;
  FEof = true;
  FStarted = true;
  FEnd = TEnd::kStopped;
  // The predictor's row would still hand out what it holds.
  if (FStreamPred) FStreamPred->Reset();
}

void TkwFlateDecode::Start() {
  if (FStream == nullptr) throw ExInvalidStream();
  FStarted = true;
  Findex = 0;
  FRemaining = 0;
  FCodeBuffer = 0;
  FCodeSize = 0;
  FTotalOut = 0;
  FEndOfBlock = true;
  FEof = true;
  FEnd = TEnd::kRunning;
  FAdler = 1;
  FCheckedFromStart = FChecking;
  FCheck.reset();
  const int cmf = FStream->GetChar();
  const int flg = FStream->GetChar();
  if (cmf < 0 || flg < 0 || (cmf & 15) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 32) != 0) {
    FWork.reset();
    FEnd = TEnd::kFailed;
    return;
  }
  try {
    if (!FWork) FWork = std::make_unique_for_overwrite<TkwFlateWork>();
  } catch (const std::bad_alloc&) {
    throw ExOutofMemory();
  }
  FEof = false;
}

void TkwFlateDecode::Fail() {
  FEndOfBlock = true;
  FEof = true;
  FEnd = TEnd::kFailed;
}

void TkwFlateDecode::AddToCheck(std::uint32_t from, std::uint32_t count) {
  if (!FCheckedFromStart) return;
  const std::uint8_t* const window = FWork->FBuffer.data();
  const std::uint32_t first = std::min(count, kWindowSize - from);
  FAdler = static_cast<std::uint32_t>(adler32(FAdler, window + from, first));
  if (count > first) FAdler = static_cast<std::uint32_t>(adler32(FAdler, window, count - first));
}

TkwDataCheck TkwFlateDecode::CheckData() {
  if (FEnd == TEnd::kFailed) return TkwDataCheck::dcDamaged;
  if (FEnd != TEnd::kEnded || !FCheckedFromStart || FStream == nullptr) return TkwDataCheck::dcUnknown;
  if (FCheck) return *FCheck;
  // The check value starts at the byte after the last code, big-endian.
  TakeBits(FCodeSize & 7);
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = FCodeSize >= 8 ? static_cast<int>(TakeBits(8)) : FStream->GetChar();
    if (c < 0) return *(FCheck = TkwDataCheck::dcUnknown);
    value = value << 8 | static_cast<std::uint32_t>(c);
  }
  return *(FCheck = value == FAdler ? TkwDataCheck::dcIntact : TkwDataCheck::dcDamaged);
}

bool TkwFlateDecode::NeedBits(int count) {
  while (FCodeSize < count) {
    const int c = FStream->GetChar();
    if (c < 0) return false;
    FCodeBuffer |= static_cast<std::uint64_t>(c) << FCodeSize;
    FCodeSize += 8;
  }
  return true;
}

std::uint32_t TkwFlateDecode::TakeBits(int count) {
  const auto value = static_cast<std::uint32_t>(FCodeBuffer & ((std::uint64_t{1} << count) - 1));
  FCodeBuffer >>= count;
  FCodeSize -= count;
  return value;
}

int TkwFlateDecode::DecodeSymbol(const TkwFlateHuffManTab& table) {
  // Near the end of the source fewer than maxLen bits may remain; a short code still decodes.
  NeedBits(table.maxLen);
  TkwFlateCode entry = table.Codes[FCodeBuffer & ((1u << table.RootBits) - 1)];
  if (entry.Link) entry = table.Codes[entry.Value + ((FCodeBuffer >> table.RootBits) & ((1u << entry.Bits) - 1))];
  const int len = entry.Bits;
  if (len == 0 || len > FCodeSize) return -1;
  FCodeBuffer >>= len;
  FCodeSize -= len;
  return entry.Value;
}

bool TkwFlateDecode::StartBlock() {
  if (!NeedBits(3)) return false;
  const std::uint32_t header = TakeBits(3);
  FEof = (header & 1) != 0;
  FEndOfBlock = false;
  switch (header >> 1) {
    case 0: {
      // Only the partial byte is padding: after a sync flush the bit buffer can still hold whole bytes
      // of LEN, read ahead while the previous block's last code was looked up.
      TakeBits(FCodeSize & 7);
      if (!NeedBits(32)) return false;
      FBlockLength = TakeBits(16);
      TakeBits(16);  // NLEN is not checked
      FCompressedBlock = false;
      FEndOfBlock = FBlockLength == 0;
      return true;
    }
    case 1: {
      const TkwFixedTables& fixed = FixedTables();
      FLitCodeTable = fixed.LitTable;
      FDistCodeTable = fixed.DistTable;
      FCompressedBlock = true;
      return true;
    }
    case 2:
      FCompressedBlock = true;
      return ReadDynamicTables();
    default:
      return false;
  }
}

bool TkwFlateDecode::ReadDynamicTables() {
  if (!NeedBits(14)) return false;
  const int hlit = static_cast<int>(TakeBits(5)) + 257;
  const int hdist = static_cast<int>(TakeBits(5)) + 1;
  const int hclen = static_cast<int>(TakeBits(4)) + 4;
  if (hlit > kLitCodes || hdist > kDistCodes) return false;

  std::uint8_t codeLenLengths[19] = {};
  for (int i = 0; i < hclen; ++i) {
    if (!NeedBits(3)) return false;
    codeLenLengths[kCodeLenCodeMap[i]] = static_cast<std::uint8_t>(TakeBits(3));
  }
  TkwFlateCode codeLenCodes[1 << kCodeLenRootBits];
  TkwFlateHuffManTab codeLenTable;
  if (!BuildTable(codeLenLengths, 19, kCodeLenRootBits, codeLenCodes, codeLenTable)) return false;

  std::uint8_t* lengths = FWork->FCodeLengths.data();
  const int total = hlit + hdist;
  for (int i = 0; i < total;) {
    const int symbol = DecodeSymbol(codeLenTable);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    int repeat = 0;
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (!NeedBits(2)) return false;
      repeat = 3 + static_cast<int>(TakeBits(2));
      value = i > 0 ? lengths[i - 1] : 0;
    } else if (symbol == 17) {
      if (!NeedBits(3)) return false;
      repeat = 3 + static_cast<int>(TakeBits(3));
    } else {
      if (!NeedBits(7)) return false;
      repeat = 11 + static_cast<int>(TakeBits(7));
    }
    if (repeat > total - i) return false;
    std::fill_n(lengths + i, repeat, value);
    i += repeat;
  }
  return BuildTable(lengths, hlit, kLitRootBits, FWork->FLitCodes.data(), FLitCodeTable) &&
         BuildTable(lengths + hlit, hdist, kDistRootBits, FWork->FDistCodes.data(), FDistCodeTable);
}

void TkwFlateDecode::DecodeSymbols() {
  std::uint8_t* const window = FWork->FBuffer.data();
  std::uint32_t pos = (Findex + FRemaining) & kWindowMask;
  const std::uint32_t start = pos;
  std::uint32_t produced = 0;
  // The bit buffer in locals, which stay in registers across the source's calls; bytes are still read
  // only as codes need them.
  std::uint64_t bits = FCodeBuffer;
  int bitCount = FCodeSize;
  TkwStream* const source = FStream;
  const auto need = [&](int count) {
    while (bitCount < count) {
      const int c = source->GetChar();
      if (c < 0) return false;
      bits |= static_cast<std::uint64_t>(c) << bitCount;
      bitCount += 8;
    }
    return true;
  };
  const auto take = [&](int count) {
    const auto value = static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << count) - 1));
    bits >>= count;
    bitCount -= count;
    return value;
  };
  // Near the end of the source fewer than maxLen bits may remain; a short code still decodes.
  const auto decode = [&](const TkwFlateHuffManTab& table) {
    need(table.maxLen);
    TkwFlateCode entry = table.Codes[bits & ((1u << table.RootBits) - 1)];
    if (entry.Link) entry = table.Codes[entry.Value + ((bits >> table.RootBits) & ((1u << entry.Bits) - 1))];
    if (entry.Bits == 0 || entry.Bits > bitCount) return -1;
    bits >>= entry.Bits;
    bitCount -= entry.Bits;
    return static_cast<int>(entry.Value);
  };
  const TkwFlateHuffManTab litTable = FLitCodeTable;
  const TkwFlateHuffManTab distTable = FDistCodeTable;
  // Every symbol fits: the window never holds more than kWindowSize bytes not yet handed out.
  while (FRemaining + produced <= kWindowSize - kMaxMatch) {
    const int symbol = decode(litTable);
    if (symbol < 0) {
      Fail();
      break;
    }
    if (symbol < 256) {
      window[pos] = static_cast<std::uint8_t>(symbol);
      pos = (pos + 1) & kWindowMask;
      ++produced;
      continue;
    }
    if (symbol == 256) {
      FEndOfBlock = true;
      break;
    }
    const TkwCodeBase& lengthCode = kLengthDecode[symbol - 257];
    if (!need(lengthCode.Extra)) {
      Fail();
      break;
    }
    const std::uint32_t length = lengthCode.Base + take(lengthCode.Extra);
    const int distSymbol = decode(distTable);
    if (distSymbol < 0 || distSymbol >= kDistCodes || !need(kDistDecode[distSymbol].Extra)) {
      Fail();
      break;
    }
    const std::uint32_t distance = kDistDecode[distSymbol].Base + take(kDistDecode[distSymbol].Extra);
    const std::uint64_t written = FTotalOut + produced;
    if (distance > written) {
      // Before the first byte of the data: zeros, the same after every reset.
      for (std::uint32_t i = 0; i < length; ++i, pos = (pos + 1) & kWindowMask)
        window[pos] = written + i < distance ? 0 : window[(pos - distance) & kWindowMask];
    } else if (pos >= distance && pos + length <= kWindowSize) {
      CopyMatch(window + pos, distance, length);
      pos = (pos + length) & kWindowMask;
    } else if (const std::uint32_t from = pos - distance + kWindowSize;
               from + length <= kWindowSize && pos + length <= kWindowSize) {
      // From the end of the window to before it: a source past the target is read before it is written.
      std::memmove(window + pos, window + from, length);
      pos = (pos + length) & kWindowMask;
    } else {
      for (std::uint32_t i = 0; i < length; ++i, pos = (pos + 1) & kWindowMask)
        window[pos] = window[(pos - distance) & kWindowMask];
    }
    produced += length;
  }
  FCodeBuffer = bits;
  FCodeSize = bitCount;
  AddToCheck(start, produced);
  FRemaining += produced;
  FTotalOut += produced;
}

void TkwFlateDecode::CopyStored() {
  std::uint8_t* const window = FWork->FBuffer.data();
  std::uint32_t pos = (Findex + FRemaining) & kWindowMask;
  const std::uint32_t start = pos;
  const std::uint32_t count = std::min(FBlockLength, kWindowSize - FRemaining);
  std::uint32_t copied = 0;
  while (copied < count && FCodeSize >= 8) {
    window[pos] = static_cast<std::uint8_t>(TakeBits(8));
    pos = (pos + 1) & kWindowMask;
    ++copied;
  }
  while (copied < count) {
    const int c = FStream->GetChar();
    if (c < 0) {
      Fail();
      break;
    }
    window[pos] = static_cast<std::uint8_t>(c);
    pos = (pos + 1) & kWindowMask;
    ++copied;
  }
  AddToCheck(start, copied);
  FBlockLength -= copied;
  FRemaining += copied;
  FTotalOut += copied;
  if (FBlockLength == 0) FEndOfBlock = true;
}

bool TkwFlateDecode::FillWindow() {
  if (!FStarted) Start();
  while (FRemaining == 0) {
    if (FEndOfBlock) {
      if (FEof) {
        if (FEnd == TEnd::kRunning) FEnd = TEnd::kEnded;
        FWork.reset();
        return false;
      }
      if (!StartBlock()) Fail();
      continue;
    }
    if (FStream == nullptr) throw ExInvalidStream();
    if (FTotalOut >= kMaxDecodedSize) {
      Fail();
      FEnd = TEnd::kStopped;
    } else if (FCompressedBlock)
      DecodeSymbols();
    else
      CopyStored();
  }
  return true;
}

int TkwFlateDecode::ReadRawChar() {
  if (FRemaining == 0 && !FillWindow()) return -1;
  const int c = FWork->FBuffer[Findex];
  Findex = (Findex + 1) & kWindowMask;
  --FRemaining;
  return c;
}

int TkwFlateDecode::GetChar() { return FStreamPred ? FStreamPred->ReadChar() : ReadRawChar(); }

int TkwFlateDecode::LookChar() {
  if (FStreamPred) return FStreamPred->LookChar();
  if (FRemaining == 0 && !FillWindow()) return -1;
  return FWork->FBuffer[Findex];
}

std::size_t TkwFlateDecode::ReadRawBlock(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    if (FRemaining == 0 && !FillWindow()) break;
    const std::size_t n = std::min<std::size_t>({buffer.size() - done, FRemaining, kWindowSize - Findex});
    std::memcpy(buffer.data() + done, FWork->FBuffer.data() + Findex, n);
    done += n;
    Findex = (Findex + static_cast<std::uint32_t>(n)) & kWindowMask;
    FRemaining -= static_cast<std::uint32_t>(n);
  }
  return done;
}

std::size_t TkwFlateDecode::ReadBlock(std::span<std::uint8_t> buffer) {
  return FStreamPred ? FStreamPred->ReadBlock(buffer) : ReadRawBlock(buffer);
}

}  // namespace kw
