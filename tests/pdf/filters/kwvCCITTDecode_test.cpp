#include "kwvCCITTDecode.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "FilterTestUtil.h"
#include "kwExceptions.h"
#include "kwvFilterStreams.h"
#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDFilterManager.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

using test::Bytes;

struct TParams {
  int k = 0;
  bool endOfLine = false;
  bool byteAlign = false;
  int columns = 10;
  int rows = 0;
  bool endOfBlock = true;
  bool black = false;
};

Bytes Decode(const Bytes& data, const TParams& p, std::size_t chunk = 4096) {
  TkwStreamRef fax(new TkwCCITTStream(test::MakeSource(data), p.k, p.endOfLine, p.byteAlign, p.columns, p.rows,
                                      p.endOfBlock, p.black, true));
  return test::Drain(*fax.get(), chunk);
}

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

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

constexpr std::string_view kEOL = "000000000001 ";
// Row W3 B4 W3 of a 10-column image and its bytes (1 = white, pad bits 0).
constexpr std::string_view kRow1D = "1000 011 1000 ";
constexpr std::string_view kWhite10 = "00111 ";
const Bytes kRowBytes{0xE1, 0xC0};
const Bytes kWhiteBytes{0xFF, 0xC0};

Bytes Rows(std::initializer_list<Bytes> rows) {
  Bytes out;
  for (const Bytes& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// Streams coded by libtiff (tiffcp, tiff2pdf) and two corpus documents, against libtiff's own decoding;
// scripts/make_ccitt_fixtures.py writes them.
TEST(TkwCCITTDecodeTest, MatchesLibtiff) {
  std::ifstream manifest(test::FixturePath("ccitt/manifest.txt"));
  ASSERT_TRUE(manifest.good());
  int count = 0;
  Bytes withoutOracle;
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream fields(line);
    std::string name;
    std::string expectedName;
    TParams p;
    int endOfLine = 0, byteAlign = 0, endOfBlock = 0, black = 0;
    fields >> name >> p.k >> endOfLine >> byteAlign >> p.columns >> p.rows >> endOfBlock >> black >> expectedName;
    ASSERT_FALSE(fields.fail()) << line;
    p.endOfLine = endOfLine != 0;
    p.byteAlign = byteAlign != 0;
    p.endOfBlock = endOfBlock != 0;
    p.black = black != 0;
    SCOPED_TRACE(name);
    const Bytes data = test::ReadFile(test::FixturePath("ccitt/" + name + ".fax"));
    ASSERT_FALSE(data.empty());
    if (expectedName == "-") {
      // No oracle: streams of one picture must agree with each other.
      const Bytes got = Decode(data, p);
      EXPECT_EQ(got.size(), static_cast<std::size_t>(p.rows) * ((p.columns + 7) / 8));
      if (withoutOracle.empty()) withoutOracle = got;
      EXPECT_EQ(got, withoutOracle);
      ++count;
      continue;
    }
    const Bytes expected = test::ReadFile(test::FixturePath("ccitt/" + expectedName + ".bits"));
    const Bytes got = Decode(data, p);
    ASSERT_EQ(got.size(), expected.size());
    const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
    ASSERT_TRUE(diff.first == got.end()) << "first difference at byte " << (diff.first - got.begin());
    EXPECT_EQ(Decode(data, p, 0), expected);
    // Without the row count the data still ends where the coded rows do.
    p.rows = 0;
    EXPECT_EQ(Decode(data, p, 7), expected);
    ++count;
  }
  EXPECT_GE(count, 20);
}

TEST(TkwCCITTDecodeTest, BlackIs1InvertsEveryByte) {
  const Bytes data = test::ReadFile(test::FixturePath("ccitt/shapes_g4.fax"));
  Bytes expected = test::ReadFile(test::FixturePath("ccitt/shapes.bits"));
  for (std::uint8_t& b : expected) b = static_cast<std::uint8_t>(~b);
  EXPECT_EQ(Decode(data, {.k = -1, .columns = 173, .black = true}), expected);
  EXPECT_EQ(Decode(Bits(kRow1D), {.black = true}), (Bytes{0x1E, 0x3F}));
}

TEST(TkwCCITTDecodeTest, SyntheticStreams) {
  struct TCase {
    const char* name;
    std::string bits;
    TParams params;
    Bytes expected;
  };
  const std::string row = std::string(kRow1D);
  const std::string eol = std::string(kEOL);
  const std::string white = std::string(kWhite10);
  const TCase cases[] = {
      {"columns 0 is one pixel", "000111 00110101 010", {.columns = 0}, {0x80, 0x00}},
      {"K 0 rows follow each other", row + white, {}, Rows({kRowBytes, kWhiteBytes})},
      {"K 0 with EOLs", eol + row + eol + white + Repeat(eol, 6), {.endOfLine = true}, Rows({kRowBytes, kWhiteBytes})},
      {"fill bits before EOLs", "0000" + eol + row + "00000" + eol + white, {.endOfLine = true},
       Rows({kRowBytes, kWhiteBytes})},
      // H W3 B4, V0 past the reference's end; then a copy of that row (V0 V0 V0).
      {"K -1 EOFB ends the data", "001 1000 011 1  111 " + eol + eol + "111", {.k = -1}, Rows({kRowBytes, kRowBytes})},
      {"K -1 no EOFB", "001 1000 011 1  111  111", {.k = -1}, Rows({kRowBytes, kRowBytes, kRowBytes})},
      {"Rows ends the data without EndOfBlock", "001 1000 011 1  111  111", {.k = -1, .rows = 2, .endOfBlock = false},
       Rows({kRowBytes, kRowBytes})},
      {"Rows is ignored with EndOfBlock", "001 1000 011 1  111  111", {.k = -1, .rows = 2},
       Rows({kRowBytes, kRowBytes, kRowBytes})},
      {"K 4 tag bits choose the coding", eol + "1" + row + eol + "0" + "111" + eol + "1" + white + eol + "1" + eol + "1",
       {.k = 4, .endOfLine = true}, Rows({kRowBytes, kRowBytes, kWhiteBytes})},
      // Pass over the black run of the reference, then V0 to its end: one white row.
      {"pass mode", "001 1000 011 1  0001 1", {.k = -1}, Rows({kRowBytes, kWhiteBytes})},
      // VL1 at the start puts the first change at 2, VR1 at 8: W2 B6 W2.
      {"vertical left and right", "001 1000 011 1  010 011 1", {.k = -1}, Rows({kRowBytes, {0xC0, 0xC0}})},
      {"G4 rows aligned to bytes", "001 1000 011 1 00000  111", {.k = -1, .byteAlign = true}, Rows({kRowBytes, kRowBytes})},
      {"G3 rows aligned to bytes", "1000 011 1000 00000  00111", {.byteAlign = true}, Rows({kRowBytes, kWhiteBytes})},
      {"bad mode code ends the data", "001 1000 011 1  0000001 111", {.k = -1}, kRowBytes},
      {"empty data", "", {.k = -1}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(Bits(c.bits), c.params), c.expected);
    EXPECT_EQ(Decode(Bits(c.bits), c.params, 0), c.expected);
  }
}

TEST(TkwCCITTDecodeTest, DamagedRows) {
  struct TCase {
    const char* name;
    std::string bits;
    TParams params;
    Bytes expected;
  };
  const std::string eol = std::string(kEOL);
  const std::string white = std::string(kWhite10);
  const TCase cases[] = {
      // W3 B4 W8 runs past the width: cut there, then the junk up to the next EOL is skipped.
      {"overlong row resumes at the next EOL", eol + "1000 011 10011  0111 0111 1000" + eol + white,
       {.endOfLine = true}, Rows({kRowBytes, kWhiteBytes})},
      // Without EndOfLine the junk is read as the next row (W2 B4 W4).
      {"without EndOfLine the junk is a row", "1000 011 10011  0111 011 1011 " + white, {},
       Rows({kRowBytes, {0xC3, 0xC0}, kWhiteBytes})},
      // A row cut short by an EOL is completed with its last colour and the EOL starts the next row.
      {"EOL inside a row", eol + "1000 011" + eol + white, {.endOfLine = true}, Rows({kRowBytes, kWhiteBytes})},
      // H W3 and an EOL where the black run belongs: W3 B7; the next row copies it (V0 V0).
      {"EOL inside a 2D row", "001 1000 011 1  001 1000 " + eol + "11", {.k = -1},
       Rows({kRowBytes, {0xE0, 0x00}, {0xE0, 0x00}})},
      // A row that the data does not finish is dropped rather than filled with noise.
      {"truncated last row", white + "1000 011", {}, kWhiteBytes},
      {"truncated 2D row", "001 1000 011 1  1", {.k = -1}, kRowBytes},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(Bits(c.bits), c.params), c.expected);
  }
}

TEST(TkwCCITTDecodeTest, RowsWiderThan16Bits) {
  // H W 35000 (13 x 2560, 1664, 56) B 5000 (2560, 1792, 640, 8), then a V0 V0 copy of that row.
  const std::string bits = "001" + Repeat("000000011111", 13) + "011000 01011001" +
                           "000000011111 00000001000 0000001001010 000101" + "1 1";
  const Bytes out = Decode(Bits(bits), {.k = -1, .columns = 40000});
  ASSERT_EQ(out.size(), 2 * 5000u);
  Bytes expectedRow(5000, 0x00);
  std::fill(expectedRow.begin(), expectedRow.begin() + 4375, 0xFF);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5000), expectedRow);
  EXPECT_EQ(Bytes(out.begin() + 5000, out.end()), expectedRow);
}

TEST(TkwCCITTDecodeTest, ColumnsAreClampedAndRowsMadeLazily) {
  EXPECT_EQ(TkwCCITTDecode(nullptr, 0, false, false, INT_MAX, 0, true, false).GetColumns(), INT_MAX - 4);
  EXPECT_EQ(TkwCCITTDecode(nullptr, 0, false, false, -5, 0, true, false).GetColumns(), 1);
  // One V0 code is a whole white row of 2^31 - 5 pixels; only what is read is produced.
  TkwStreamRef fax(new TkwCCITTStream(test::MakeSource(Bits("1")), -1, false, false, INT_MAX, 0, true, false, true));
  TBytes buffer;
  EXPECT_EQ(fax->Read(buffer, 4096), 4096u);
  EXPECT_EQ(buffer, TBytes(4096, 0xFF));
}

TEST(TkwCCITTDecodeTest, LookResetAndMissingSource) {
  TkwStreamRef fax(new TkwCCITTStream(test::MakeSource(Bits(std::string(kRow1D))), 0, false, false, 10, 0, true,
                                      false, true));
  EXPECT_EQ(fax->GetType(), TkwStreamType::stCCITTFax);
  EXPECT_EQ(fax->LookChar(), 0xE1);
  EXPECT_EQ(fax->LookChar(), 0xE1);
  EXPECT_EQ(fax->GetChar(), 0xE1);
  EXPECT_EQ(fax->GetChar(), 0xC0);
  EXPECT_EQ(fax->GetChar(), -1);
  fax->Reset();
  EXPECT_EQ(test::Drain(*fax.get(), 1), kRowBytes);
  TkwCCITTDecode decoder(nullptr, 0, false, false, 10, 0, true, false);
  EXPECT_THROW(decoder.GetChar(), ExInvalidStream);
}

TEST(TkwCCITTDecodeTest, FilterManagerReadsTheParameters) {
  // ASCIIHex in front of CCITT: K -1, Columns 10, BlackIs1 from /DecodeParms.
  const Bytes fax = Bits("001 1000 011 1  111");
  std::string hex;
  for (std::uint8_t b : fax) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
  hex += '>';
  auto filters = std::make_unique<TkwPDArray>(nullptr);
  filters->Add(std::make_unique<TkwPDName>("AHx"));
  filters->Add(std::make_unique<TkwPDName>("CCITTFaxDecode"));
  auto faxParms = std::make_unique<TkwPDDictionary>(nullptr);
  faxParms->Add("K", std::make_unique<TkwPDInteger>(-1));
  faxParms->Add("Columns", std::make_unique<TkwPDInteger>(10));
  faxParms->Add("BlackIs1", std::make_unique<TkwPDBoolean>(true));
  auto parms = std::make_unique<TkwPDArray>(nullptr);
  parms->Add(std::make_unique<TkwPDNull>());
  parms->Add(std::move(faxParms));
  auto dict = std::make_unique<TkwPDDictionary>(nullptr);
  dict->Add("Filter", std::move(filters));
  dict->Add("DecodeParms", std::move(parms));
  auto stream = TkwPDFilterManager::GetFilter(std::move(dict), test::MakeSource(test::ToBytes(hex)));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(test::Drain(*stream->GetStream()), (Bytes{0x1E, 0x3F, 0x1E, 0x3F}));
}

}  // namespace
}  // namespace kw
