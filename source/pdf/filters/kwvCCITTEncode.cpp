// The CCITT fax encoder: modified Huffman rows (Group 3, one-dimensional) and Group 4 rows over a bit writer.
#include <algorithm>
#include <array>

#include "kwvCCITTDecode.h"
#include "kwvFaxCodes.h"

namespace kw {
namespace {

struct TCode {
  std::uint32_t Bits = 0;
  int Length = 0;
};

constexpr TCode ToCode(const char* text) noexcept {
  TCode code;
  for (; *text; ++text) {
    code.Bits = code.Bits << 1 | std::uint32_t(*text == '1');
    ++code.Length;
  }
  return code;
}

// Run codes by run length: terminating codes 0..63, make-up codes by multiple of 64 (1..40, 28 on shared).
struct TRunCodes {
  std::array<TCode, 64> Terminating[2];
  std::array<TCode, 41> MakeUp[2];
};

const TRunCodes& RunCodes() {
  static const TRunCodes codes = [] {
    TRunCodes c{};
    const auto fill = [&c](std::span<const TkwFaxCode> table, int colour) {
      for (const TkwFaxCode& entry : table) {
        if (entry.Value < 64) {
          c.Terminating[colour][std::size_t(entry.Value)] = ToCode(entry.Bits);
        } else {
          c.MakeUp[colour][std::size_t(entry.Value / 64)] = ToCode(entry.Bits);
        }
      }
    };
    fill(kWhiteCodes, 0);
    fill(kBlackCodes, 1);
    fill(kSharedMakeUpCodes, 0);
    fill(kSharedMakeUpCodes, 1);
    return c;
  }();
  return codes;
}

constexpr TCode kPassCode = ToCode("0001");
constexpr TCode kHorizontalCode = ToCode("001");
// Vertical modes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr TCode kVerticalCodes[] = {ToCode("0000010"), ToCode("000010"), ToCode("010"),    ToCode("1"),
                                    ToCode("011"),     ToCode("000011"), ToCode("0000011")};
constexpr TCode kEOL = ToCode("000000000001");
constexpr int kLongestMakeUp = 2560;

// The first position from start on whose colour differs from colour; the row's end when there is none.
int NextChange(std::span<const std::uint8_t> row, int start, std::uint8_t colour) noexcept {
  const int end = int(row.size());
  int i = std::max(start, 0);
  while (i < end && row[std::size_t(i)] == colour) ++i;
  return i;
}

}  // namespace

TkwCCITTEncode::TkwCCITTEncode(int columns, bool twoDimensional)
    : FColumns(std::max(columns, 1)), FTwoDimensional(twoDimensional),
      FReference(std::size_t(FColumns), 0), FCurrent(std::size_t(FColumns), 0) {}

void TkwCCITTEncode::PutBits(std::uint32_t code, int length) {
  FBitBuffer = FBitBuffer << length | code;
  FBitCount += length;
  while (FBitCount >= 8) {
    FBitCount -= 8;
    FData.push_back(std::uint8_t(FBitBuffer >> FBitCount));
  }
  FBitBuffer &= (std::uint64_t{1} << FBitCount) - 1;
}

void TkwCCITTEncode::PutRun(int length, bool black) {
  const TRunCodes& codes = RunCodes();
  const int colour = black ? 1 : 0;
  for (; length >= kLongestMakeUp; length -= kLongestMakeUp) {
    const TCode& c = codes.MakeUp[colour][kLongestMakeUp / 64];
    PutBits(c.Bits, c.Length);
  }
  if (length > 63) {
    const TCode& c = codes.MakeUp[colour][std::size_t(length / 64)];
    PutBits(c.Bits, c.Length);
    length %= 64;
  }
  const TCode& c = codes.Terminating[colour][std::size_t(length)];
  PutBits(c.Bits, c.Length);
}

void TkwCCITTEncode::EncodeRow(std::span<const std::uint8_t> black) {
  const std::size_t n = std::min(black.size(), FCurrent.size());
  for (std::size_t i = 0; i < n; ++i) FCurrent[i] = black[i] != 0 ? 1 : 0;
  std::fill(FCurrent.begin() + std::ptrdiff_t(n), FCurrent.end(), std::uint8_t{0});
  if (FTwoDimensional) {
    EncodeRow2D(FCurrent);
    std::swap(FReference, FCurrent);
  } else {
    EncodeRow1D(FCurrent);
  }
}

void TkwCCITTEncode::EncodeRow1D(std::span<const std::uint8_t> row) {
  // Every row starts with a white run, possibly empty.
  for (int i = 0; i < FColumns;) {
    const std::uint8_t colour = row[std::size_t(i)];
    const int next = NextChange(row, i, colour);
    if (i == 0 && colour == 1) PutRun(0, false);
    PutRun(next - i, colour == 1);
    i = next;
  }
}

void TkwCCITTEncode::EncodeRow2D(std::span<const std::uint8_t> row) {
  const std::span<const std::uint8_t> ref(FReference);
  const int width = FColumns;
  // a0 starts on an imaginary white pixel before the row; colour is the colour of a0.
  int a0 = 0;
  bool start = true;
  std::uint8_t colour = 0;
  for (;;) {
    // a1: the next change on the coding line; b1: the next change on the reference line to the colour
    // opposite a0's, right of a0; b2: the change after b1.
    const int a1 = start && row[0] != colour ? 0 : NextChange(row, a0, colour);
    int b1 = start && ref[0] != colour ? 0 : NextChange(ref, a0, std::uint8_t(colour ^ 1));
    if (!(start && ref[0] != colour)) b1 = NextChange(ref, b1, colour);
    const int b2 = b1 < width ? NextChange(ref, b1, ref[std::size_t(b1)]) : width;
    if (b2 < a1) {
      PutBits(kPassCode.Bits, kPassCode.Length);
      a0 = b2;
    } else if (const int d = a1 - b1; d >= -3 && d <= 3) {
      PutBits(kVerticalCodes[d + 3].Bits, kVerticalCodes[d + 3].Length);
      a0 = a1;
      colour ^= 1;
    } else {
      const int a2 = a1 < width ? NextChange(row, a1, row[std::size_t(a1)]) : width;
      PutBits(kHorizontalCode.Bits, kHorizontalCode.Length);
      PutRun(a1 - a0, colour == 1);
      PutRun(a2 - a1, colour == 0);
      a0 = a2;
    }
    start = false;
    if (a0 >= width) break;
  }
}

std::vector<std::uint8_t> TkwCCITTEncode::Finish() {
  if (FTwoDimensional) {
    PutBits(kEOL.Bits, kEOL.Length);
    PutBits(kEOL.Bits, kEOL.Length);
  }
  if (FBitCount > 0) PutBits(0, 8 - FBitCount);
  std::vector<std::uint8_t> data = std::move(FData);
  FData.clear();
  FBitBuffer = 0;
  FBitCount = 0;
  std::fill(FReference.begin(), FReference.end(), std::uint8_t{0});
  return data;
}

std::vector<std::uint8_t> TkwCCITTEncode::Encode(std::span<const std::uint8_t> black, int columns, int rows,
                                                 bool twoDimensional) {
  TkwCCITTEncode encoder(columns, twoDimensional);
  const std::size_t width = std::size_t(encoder.GetColumns());
  for (int y = 0; y < rows; ++y) {
    const std::size_t offset = std::size_t(y) * width;
    if (offset >= black.size()) {
      encoder.EncodeRow({});
    } else {
      encoder.EncodeRow(black.subspan(offset, std::min(width, black.size() - offset)));
    }
  }
  return encoder.Finish();
}

}  // namespace kw
