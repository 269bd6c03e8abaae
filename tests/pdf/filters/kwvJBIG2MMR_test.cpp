#include "kwvJBIG2MMR.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "FilterTestUtil.h"
#include "kwvJBIG2IOStream.h"

namespace kw {
namespace {

using test::Bytes;

// "0"/"1" characters (spaces ignored) packed most significant bit first, zero-padded.
Bytes Bits(const std::string& text) {
  Bytes out;
  int count = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
    ++count;
  }
  return out;
}

struct Decoded {
  Bytes rows;
  std::int64_t consumed = 0;
};

Decoded Decode(const Bytes& data, int width, int height) {
  MemoryStream memory(data);
  TkwIOStream io(memory, 0, static_cast<std::int64_t>(data.size()));
  TkwMMRDecompressor mmr(width, height, io);
  const std::unique_ptr<TkwImageBitmap> bitmap = mmr.Uncompress();
  return {bitmap->GetByteArray(), mmr.GetConsumedBytes()};
}

// Two-dimensional fax data (G4) are MMR data: the fixtures' rows are 1 = white with zero padding.
TEST(TkwMMRDecompressorTest, DecodesTwoDimensionalFaxFixtures) {
  struct TCase {
    const char* fax;
    const char* bits;
    int width;
    int height;
  };
  const TCase cases[] = {
      {"shapes_g4", "shapes", 173, 37},
      {"wide_g4", "wide", 2600, 6},
      {"noise_g4", "noise", 64, 16},
      {"corpus_eob1_k-1_1", "corpus_g4", 81, 26},  // ends with an end of block
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fax);
    const Bytes data = test::ReadFile(test::FixturePath(std::string("ccitt/") + c.fax + ".fax"));
    Bytes expected = test::ReadFile(test::FixturePath(std::string("ccitt/") + c.bits + ".bits"));
    const int stride = (c.width + 7) / 8;
    const auto pad = static_cast<std::uint8_t>(0xFF << (stride * 8 - c.width));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      expected[i] = static_cast<std::uint8_t>(~expected[i]);
      if ((i + 1) % static_cast<std::size_t>(stride) == 0) expected[i] &= pad;
    }
    const Decoded got = Decode(data, c.width, c.height);
    ASSERT_EQ(got.rows.size(), expected.size());
    EXPECT_EQ(got.rows, expected);
  }
}

TEST(TkwMMRDecompressorTest, LinesAndEnds) {
  const std::string eol = "000000000001";
  // Horizontal W2 B3, then V0 to the end of the line: black at pixels 2-4.
  const std::string row = "001 0111 10 1";
  // The same line against it: V0 V0 V0.
  const std::string same = "1 1 1";
  struct TCase {
    const char* name;
    std::string bits;
    int height;
    Bytes rows;
    std::int64_t consumed;
  };
  const TCase cases[] = {
      {"an all-white line is V0 on the width", "1", 1, {0x00}, 1},
      {"runs alternate from white", row + same, 2, {0x38, 0x38}, 2},
      {"end of block after row 3 of 10, more data behind it", row + same + same + eol + eol + "1111111111111111",
       10, {0x38, 0x38, 0x38, 0, 0, 0, 0, 0, 0, 0}, 5},
      {"data ending early leave the rest white", row + same, 6, {0x38, 0x38, 0, 0, 0, 0}, 2},
      {"pass mode moves past a reference run", row + "0001 1", 2, {0x38, 0x00}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded got = Decode(Bits(c.bits), 8, c.height);
    EXPECT_EQ(got.rows, c.rows);
    EXPECT_EQ(got.consumed, c.consumed);
  }
}

TEST(TkwMMRDecompressorTest, MakeUpCodesAddUp) {
  struct TCase {
    const char* name;
    std::string bits;
    int width;
    int firstBlack;
  };
  const TCase cases[] = {
      {"white make-up 1728 and 8", "001 010011011 10011 10 1", 1744, 1736},
      {"shared make-up 1792 and 0", "001 00000001000 00110101 10 1", 1800, 1792},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded got = Decode(Bits(c.bits), c.width, 1);
    Bytes expected(static_cast<std::size_t>((c.width + 7) / 8), 0);
    for (int x = c.firstBlack; x < c.firstBlack + 3; ++x) {
      expected[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    EXPECT_EQ(got.rows, expected);
  }
}

TEST(TkwMMRDecompressorTest, BadDataEndInTimeOrRaise) {
  // Zero bits form no code: 64 KiB of them for a tall bitmap must not take long.
  const auto start = std::chrono::steady_clock::now();
  const Decoded zeros = Decode(Bytes(65536, 0), 100, 100000);
  EXPECT_EQ(std::count(zeros.rows.begin(), zeros.rows.end(), 0), static_cast<std::ptrdiff_t>(zeros.rows.size()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Below a reference line that turns black at pixel 0, VL3 would put a changing element left of the line.
  try {
    Decode(Bits("001 00110101 10 1  0000010"), 8, 2);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("whiterun         =True\n", 0), 0U) << e.what();
  }
}

}  // namespace
}  // namespace kw
