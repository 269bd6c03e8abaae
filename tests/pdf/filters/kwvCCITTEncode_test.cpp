#include <gtest/gtest.h>

#include <random>
#include <string>

#include "FilterTestUtil.h"
#include "kwvCCITTDecode.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

// Bits written as text, most significant first; spaces are ignored and the last byte is padded with 0.
Bytes Bits(std::string_view text) {
  Bytes out;
  int count = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
    ++count;
  }
  return out;
}

// One byte per pixel from text rows: '#' black, anything else white.
Bytes Pixels(std::initializer_list<std::string_view> rows) {
  Bytes out;
  for (std::string_view row : rows) {
    for (char c : row) out.push_back(c == '#' ? 1 : 0);
  }
  return out;
}

// The decoder's rows (1 = white, each row padded to whole bytes) back to one byte per pixel, 1 for black.
Bytes Unpack(const Bytes& packed, int columns, int rows) {
  Bytes out;
  const std::size_t stride = (std::size_t(columns) + 7) / 8;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const std::size_t at = std::size_t(y) * stride + std::size_t(x) / 8;
      const bool white = at < packed.size() && (packed[at] >> (7 - x % 8) & 1) != 0;
      out.push_back(white ? 0 : 1);
    }
  }
  return out;
}

Bytes DecodeOurs(const Bytes& data, int columns, int rows, bool twoDimensional) {
  TkwStreamRef fax(new TkwCCITTStream(test::MakeSource(data), twoDimensional ? -1 : 0, false, false, columns, rows,
                                      true, false, true));
  return Unpack(test::Drain(*fax.get()), columns, rows);
}

TEST(TkwCCITTEncode, CodesOfTheEdgeCasesAreTheTableCodes) {
  struct Case {
    const char* name;
    Bytes pixels;
    int columns;
    bool twoDimensional;
    const char* bits;
  };
  const Case cases[] = {
      // A row starting black opens with an empty white run.
      {"starts black", Pixels({"##.."}), 4, false, "00110101 11 0111"},
      {"all white 1728", Bytes(1728, 0), 1728, false, "010011011 00110101"},
      // Runs of 2560 and more repeat the longest shared make-up code.
      {"white 2560", Bytes(2560, 0), 2560, false, "000000011111 00110101"},
      {"white 2600", Bytes(2600, 0), 2600, false, "000000011111 00101001"},
      {"white 5160", Bytes(5160, 0), 5160, false, "000000011111 000000011111 00101001"},
      // Black make-up codes differ from the white ones below 1792.
      {"black 70", Bytes(70, 1), 70, false, "00110101 0000001111 0010"},
      // Group 4: a white row above an all-white row is one V0; the end is two EOLs.
      {"G4 white", Bytes(8, 0), 8, true, "1 000000000001 000000000001"},
      // A row identical to the one above codes every change in V0.
      {"G4 repeated", Pixels({"..##..##", "..##..##"}), 8, true,
       // First row: horizontal (white 2, black 2), VL2, V0; then four V0.
       "001 0111 11 000010 1 1 1 1 1 000000000001 000000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int rows = int(c.pixels.size()) / c.columns;
    EXPECT_EQ(TkwCCITTEncode::Encode(c.pixels, c.columns, rows, c.twoDimensional), Bits(c.bits));
  }
}

TEST(TkwCCITTEncode, RowsRoundTripThroughTheDecoder) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    int columns;
    int rows;
    int blackPercent;  // of random pixels; -1: stripes
  };
  const Case cases[] = {
      {"one column", 1, 9, 50},   {"byte wide", 8, 5, 50},         {"odd width", 13, 11, 30},
      {"sparse", 200, 40, 2},     {"dense", 200, 40, 98},          {"fax width", 1728, 6, 10},
      {"wider than 2560", 3000, 4, -1}, {"one row", 57, 1, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes pixels(std::size_t(c.columns) * std::size_t(c.rows));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int x = int(i % std::size_t(c.columns));
      pixels[i] = c.blackPercent < 0 ? std::uint8_t((x / 2700 + x / 5) % 2)
                                     : std::uint8_t(int(random() % 100) < c.blackPercent);
    }
    for (const bool twoDimensional : {false, true}) {
      SCOPED_TRACE(twoDimensional ? "Group 4" : "Group 3");
      const Bytes coded = TkwCCITTEncode::Encode(pixels, c.columns, c.rows, twoDimensional);
      EXPECT_EQ(DecodeOurs(coded, c.columns, c.rows, twoDimensional), pixels);
    }
  }
}

TEST(TkwCCITTEncode, FinishStartsAfresh) {
  TkwCCITTEncode encoder(16, true);
  const Bytes row = Pixels({"....####....##.#"});
  encoder.EncodeRow(row);
  const Bytes first = encoder.Finish();
  encoder.EncodeRow(row);
  EXPECT_EQ(encoder.Finish(), first);
  // A short row is completed in white; an image without rows is only the end code.
  EXPECT_EQ(TkwCCITTEncode::Encode(Pixels({"##"}), 4, 1, false), TkwCCITTEncode::Encode(Pixels({"##.."}), 4, 1, false));
  EXPECT_EQ(TkwCCITTEncode::Encode({}, 4, 0, false), Bytes{});
  EXPECT_EQ(TkwCCITTEncode::Encode({}, 4, 0, true), Bits("000000000001 000000000001"));
}

}  // namespace
}  // namespace kw
