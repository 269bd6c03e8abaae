#include "kwvJBIG2MMR.h"

#include <algorithm>
#include <array>
#include <span>

#include "kwvFaxCodes.h"
#include "kwvJBIG2IOStream.h"

namespace kw {

namespace {

// Codes that end a run table's search: three invalid ones, twelve zeros and EOL.
constexpr TkwFaxCode kRunExtraCodes[] = {
    {"000000001", -2}, {"0000000001", -2}, {"00000000001", -2}, {"000000000000", -3}, {"000000000001", -1},
};

constexpr TkwFaxCode kModeCodes[] = {
    {"0001", TkwMMRDecompressor::kPass},   {"001", TkwMMRDecompressor::kHorizontal},
    {"1", TkwMMRDecompressor::kV0},        {"011", TkwMMRDecompressor::kVR1},
    {"000011", TkwMMRDecompressor::kVR2},  {"0000011", TkwMMRDecompressor::kVR3},
    {"010", TkwMMRDecompressor::kVL1},     {"000010", TkwMMRDecompressor::kVL2},
    {"0000010", TkwMMRDecompressor::kVL3}, {"0000001111", TkwMMRDecompressor::kExt2D},
    {"000000001111", TkwMMRDecompressor::kExt1D}, {"000000000001", TkwMMRDecompressor::kEOL},
};

constexpr int kFirstLevelBits = 8;
constexpr int kSecondLevelBits = 5;
constexpr int kMaxCodeLength = kFirstLevelBits + kSecondLevelBits;
constexpr int kRunInvalid = -2;
constexpr int kRunEndOfData = -4;

// The codes and two-level lookup tables of one kind (mode, white or black), built once per process.
class TkwCodeTable {
 public:
  explicit TkwCodeTable(std::initializer_list<std::span<const TkwFaxCode>> parts) : FFirstLevel(1 << kFirstLevelBits) {
    for (std::span<const TkwFaxCode> part : parts) {
      for (const TkwFaxCode& code : part) Add(code);
    }
  }
  const std::vector<const TkwCodei*>& Get() const noexcept { return FFirstLevel; }

 private:
  void Add(const TkwFaxCode& fax) {
    const std::string_view bits(fax.Bits);
    const int length = static_cast<int>(bits.size());
    if (length > kMaxCodeLength) throw Exception(kMsgMMRCodeTableOverflow);
    int word = 0;
    for (const char bit : bits) word = (word << 1) | (bit == '1' ? 1 : 0);
    const TkwCodei* code = FCodes.emplace_back(std::make_unique<TkwCodei>(length, word, fax.Value)).get();
    if (length <= kFirstLevelBits) {
      const int first = word << (kFirstLevelBits - length);
      for (int i = 0; i < (1 << (kFirstLevelBits - length)); ++i) FFirstLevel[static_cast<std::size_t>(first + i)] = code;
      return;
    }
    const int secondBits = length - kFirstLevelBits;
    const auto index = static_cast<std::size_t>(word >> secondBits);
    TkwCodei*& holder = FHolders[index];
    if (holder == nullptr) {
      holder = FCodes.emplace_back(std::make_unique<TkwCodei>(kFirstLevelBits, static_cast<int>(index), 0)).get();
      holder->GetSubTable().assign(1 << kSecondLevelBits, nullptr);
      FFirstLevel[index] = holder;
    }
    auto& sub = holder->GetSubTable();
    const int first = (word & ((1 << secondBits) - 1)) << (kMaxCodeLength - length);
    for (int i = 0; i < (1 << (kMaxCodeLength - length)); ++i) sub[static_cast<std::size_t>(first + i)] = code;
  }

  std::vector<std::unique_ptr<TkwCodei>> FCodes;
  std::vector<const TkwCodei*> FFirstLevel;
  std::array<TkwCodei*, 1 << kFirstLevelBits> FHolders{};  // first-level entries with a second level
};

const TkwCodeTable& ModeTable() {
  static const TkwCodeTable table({kModeCodes});
  return table;
}

const TkwCodeTable& WhiteTable() {
  static const TkwCodeTable table({kWhiteCodes, kSharedMakeUpCodes, kRunExtraCodes});
  return table;
}

const TkwCodeTable& BlackTable() {
  static const TkwCodeTable table({kBlackCodes, kSharedMakeUpCodes, kRunExtraCodes});
  return table;
}

// Sets pixels [from, to) of a row to 1.
void SetRun(std::span<std::uint8_t> row, int from, int to) {
  for (int x = from; x < to && (x & 7) != 0; ++x) row[static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  int x = (from + 7) & ~7;
  for (; x + 8 <= to; x += 8) row[static_cast<std::size_t>(x >> 3)] = 0xFF;
  for (x = std::max(x, from); x < to; ++x) row[static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

}  // namespace

std::string TkwCodei::ToString() const {
  return std::to_string(FbitLength) + "/" + std::to_string(FcodeWord) + "/" + std::to_string(FrunLength);
}

TkwMMRDecompressor::TkwRunData::TkwRunData(TkwIOStream& stream) : Fstream(stream), Flength(stream.GetLength()) {
  LoadRunBuffer(0);
}

void TkwMMRDecompressor::TkwRunData::LoadRunBuffer(std::int64_t offset) {
  FbufferBase = offset;
  FbufferTop = 0;
  const std::int64_t want = std::clamp<std::int64_t>(Flength - offset, 0, kMaxBufferSize);
  FBuffer.resize(static_cast<std::size_t>(want));
  if (want == 0) return;
  try {
    Fstream.SetStreamPos(offset);
    FbufferTop = std::max(Fstream.Read(std::span<std::uint8_t>(FBuffer)), 0);
  } catch (const Exception& e) {
    throw Exception(std::string(kMsgMMRReadFailure) + e.what());
  }
}

int TkwMMRDecompressor::TkwRunData::ByteAt(std::int64_t index) {
  if (index >= Flength) return 0;  // zero bits past the data
  if (index < FbufferBase || index >= FbufferBase + FbufferTop) {
    LoadRunBuffer(index);
    if (FbufferTop == 0) return 0;
  }
  return FBuffer[static_cast<std::size_t>(index - FbufferBase)];
}

int TkwMMRDecompressor::TkwRunData::UncompressGetNextCodeLittleEndian() {
  if (FOffset == FlastOffset) return FlastCode;
  const std::int64_t byte = FOffset >> 3;
  const int bit = static_cast<int>(FOffset & 7);
  std::uint32_t window = 0;
  for (int i = 0; i < 4; ++i) window = (window << 8) | static_cast<std::uint32_t>(ByteAt(byte + i));
  FlastOffset = FOffset;
  FlastCode = static_cast<int>((window >> (8 - bit)) & 0xFFFFFF);
  return FlastCode;
}

const TkwCodei* TkwMMRDecompressor::TkwRunData::UncompressGetCode(const std::vector<const TkwCodei*>& table) {
  const int window = UncompressGetNextCodeLittleEndian();
  const TkwCodei* code = table[static_cast<std::size_t>(window >> (24 - kFirstLevelBits))];
  if (code != nullptr && !code->GetSubTable().empty()) {
    code = code->GetSubTable()[static_cast<std::size_t>((window >> (24 - kMaxCodeLength)) & ((1 << kSecondLevelBits) - 1))];
  }
  return code;
}

TkwMMRDecompressor::TkwMMRDecompressor(int width, int height, TkwIOStream& stream)
    : Fheight(height), Fwidth(width), Fdata(std::make_unique<TkwRunData>(stream)) {
  FdataBits = Fdata->GetLength() * 8;
  // Tables first, so that a fault in them shows before any data is read.
  ModeTable();
  WhiteTable();
  BlackTable();
}

TkwMMRDecompressor::~TkwMMRDecompressor() = default;

std::int64_t TkwMMRDecompressor::GetConsumedBytes() const noexcept {
  return std::min((Fdata->FOffset + 7) / 8, Fdata->GetLength());
}

std::unique_ptr<TkwImageBitmap> TkwMMRDecompressor::Uncompress() {
  auto bitmap = std::make_unique<TkwImageBitmap>(Fwidth, Fheight);
  if (Fwidth == 0) return bitmap;  // nothing to decode, however many rows
  // Every changing element costs at least one bit of code, so the data bound a line's elements as well
  // as the width does; four more places hold the ends the reference line is read with.
  const std::int64_t capacity = std::min<std::int64_t>(Fwidth, FdataBits) + 1 + 4;
  FreferenceOffsets.assign(static_cast<std::size_t>(capacity), 0);
  FrunOffsets.assign(static_cast<std::size_t>(capacity), 0);
  int refCount = 0;  // the imaginary white line above the first row
  for (int line = 0; line < Fheight; ++line) {
    const int count = Uncompress2D(refCount, FreferenceOffsets, FrunOffsets);
    if (count < 0) break;  // the data or the block have ended: the rows left stay white
    FillBitmap(*bitmap, line, FrunOffsets, count);
    std::swap(FreferenceOffsets, FrunOffsets);
    refCount = count;
  }
  // An end of block belongs to the data: GetConsumedBytes counts it.
  while (Fdata->FOffset < FdataBits) {
    const TkwCodei* code = Fdata->UncompressGetCode(ModeTable().Get());
    if (code == nullptr || code->GetRunLength() != kEOL) break;
    Fdata->FOffset += code->GetBitLength();
  }
  return bitmap;
}

int TkwMMRDecompressor::ReadRun(bool white) {
  const auto& table = (white ? WhiteTable() : BlackTable()).Get();
  int total = 0;
  for (;;) {
    if (Fdata->FOffset >= FdataBits) return kRunEndOfData;
    const TkwCodei* code = Fdata->UncompressGetCode(table);
    if (code == nullptr) {
      ++Fdata->FOffset;
      return kRunInvalid;
    }
    Fdata->FOffset += code->GetBitLength();
    if (code->GetRunLength() < 0) return code->GetRunLength();
    // Make-up codes add up; a run longer than the line is cut there.
    total = std::min(total + code->GetRunLength(), Fwidth);
    if (code->GetRunLength() < 64) return total;
  }
}

int TkwMMRDecompressor::Uncompress1D(std::vector<int>& lineOffsets) {
  const auto limit = static_cast<int>(lineOffsets.size()) - 4;
  int count = 0;
  int a0 = 0;
  bool white = true;
  while (a0 < Fwidth) {
    const int run = ReadRun(white);
    if (run == kRunEndOfData) break;
    if (run < 0) continue;  // EOL and invalid codes: their bits are gone, the line goes on
    a0 = std::min(a0 + run, Fwidth);
    if (count == limit) break;
    lineOffsets[static_cast<std::size_t>(count++)] = a0;
    white = !white;
  }
  while (count > 0 && lineOffsets[static_cast<std::size_t>(count - 1)] >= Fwidth) --count;
  return count;
}

int TkwMMRDecompressor::Uncompress2D(int refCount, std::vector<int>& ref, std::vector<int>& cur) {
  const auto limit = static_cast<int>(cur.size()) - 4;
  const auto refEnd = static_cast<std::size_t>(refCount);
  ref[refEnd] = Fwidth;
  ref[refEnd + 1] = Fwidth;
  ref[refEnd + 2] = Fwidth + 1;
  ref[refEnd + 3] = Fwidth + 1;
  int refIndex = 0;  // first reference element right of a0 (at or right of it before the first code)
  int curCount = 0;
  int a0 = 0;
  bool white = true;
  bool lineStart = true;
  const TkwCodei* code = nullptr;
  auto emit = [&](int position) {
    // Changing elements only move right; more of them than the line can hold are no line.
    if (position < a0 || curCount == limit) throw Exception(StateReport(white, code, refIndex, curCount, a0));
    cur[static_cast<std::size_t>(curCount++)] = position;
  };
  while (a0 < Fwidth) {
    // Zero bits past the data form no code: the search would never end.
    if (Fdata->FOffset >= FdataBits) return curCount == 0 && lineStart ? -1 : curCount;
    code = Fdata->UncompressGetCode(ModeTable().Get());
    if (code == nullptr) {
      ++Fdata->FOffset;
      continue;
    }
    Fdata->FOffset += code->GetBitLength();
    while (refIndex < refCount + 2 && (ref[static_cast<std::size_t>(refIndex)] < a0 ||
                                       (ref[static_cast<std::size_t>(refIndex)] == a0 && !lineStart))) {
      ++refIndex;
    }
    // b1 starts the colour opposite to a0's: black at even indices, white at odd ones.
    const int b1Index = refIndex + ((refIndex & 1) == (white ? 0 : 1) ? 0 : 1);
    const int b1 = ref[static_cast<std::size_t>(b1Index)];
    const int b2 = ref[static_cast<std::size_t>(b1Index + 1)];
    switch (code->GetRunLength()) {
      case kPass:
        a0 = b2;
        break;
      case kHorizontal: {
        const int run1 = ReadRun(white);
        const int run2 = run1 < 0 ? run1 : ReadRun(!white);
        if (run1 == kRunEndOfData || run2 == kRunEndOfData) {
          a0 = Fwidth;
        } else if (run1 < 0 || run2 < 0) {
          emit(a0);
        } else {
          const int a1 = std::min(a0 + run1, Fwidth);
          emit(a1);
          a0 = a1;
          const int a2 = std::min(a1 + run2, Fwidth);
          emit(a2);
          a0 = a2;
        }
        break;
      }
      case kV0: case kVR1: case kVR2: case kVR3: case kVL1: case kVL2: case kVL3: {
        static constexpr int kShift[] = {0, 1, 2, 3, -1, -2, -3};
        const int a1 = b1 + kShift[code->GetRunLength() - kV0];
        if (a1 > Fwidth) {
          a0 = a1;
          break;
        }
        emit(a1);
        a0 = a1;
        white = !white;
        break;
      }
      case kEOL:
        if (Fdata->FOffset == 12) {
          // Data opening with EOL are one-dimensional rows: a tag bit, then the row's runs.
          ++Fdata->FOffset;
          return Uncompress1D(cur);
        }
        if (lineStart) {
          // End of block: whatever follows is not this bitmap's. Uncompress skips the EOLs.
          Fdata->FOffset -= code->GetBitLength();
          return -1;
        }
        a0 = Fwidth;
        break;
      default:  // extensions
        a0 = Fwidth;
        break;
    }
    lineStart = false;
  }
  while (curCount > 0 && cur[static_cast<std::size_t>(curCount - 1)] >= Fwidth) --curCount;
  return curCount;
}

void TkwMMRDecompressor::FillBitmap(TkwImageBitmap& bitmap, int line, const std::vector<int>& offsets, int count) {
  auto& bytes = bitmap.GetByteArray();
  const std::span<std::uint8_t> row(bytes.data() + bitmap.GetByteIndex(0, line),
                                    static_cast<std::size_t>(bitmap.GetRowStride()));
  for (int i = 0; i < count; i += 2) {
    const int from = offsets[static_cast<std::size_t>(i)];
    const int to = i + 1 < count ? offsets[static_cast<std::size_t>(i + 1)] : bitmap.GetWidth();
    SetRun(row, from, std::min(to, bitmap.GetWidth()));
  }
}

std::string TkwMMRDecompressor::StateReport(bool white, const TkwCodei* code, int refIndex, int curCount,
                                            int a0) const {
  const std::int64_t bitPos = Fdata->FOffset;
  return "whiterun         =" + std::string(white ? "True" : "False") + "\n" +
         "code             =" + (code != nullptr ? code->ToString() : std::string("nil")) + "\n" +
         "refOffset        =" + std::to_string(refIndex) + "\n" + "curOffset        =" + std::to_string(curCount) +
         "\n" + "bitPos           =" + std::to_string(a0) + "\n" + "Arundata.Foffset =" + std::to_string(bitPos) +
         " byte =" + std::to_string(bitPos / 8) + ",bit =" + std::to_string(bitPos % 8) + ")\n";
}

}  // namespace kw
