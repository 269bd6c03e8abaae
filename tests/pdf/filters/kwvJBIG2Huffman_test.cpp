#include "kwvJBIG2Huffman.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FilterTestUtil.h"
#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2IOStream.h"

namespace kw {
namespace {

using test::Bytes;

constexpr std::int64_t kOOB = TkwArithmeticIntegerDecoder::kOOB;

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

// The values a table decodes from the bits, one after another.
std::vector<std::int64_t> DecodeAll(const TkwHuffmanTable& table, const std::string& bits, int count) {
  const Bytes data = Bits(bits);
  MemoryStream memory(data);
  TkwIOStream io(memory, 0, static_cast<std::int64_t>(data.size()));
  std::vector<std::int64_t> values;
  for (int i = 0; i < count; ++i) values.push_back(table.Decode(io));
  return values;
}

const std::string kOffset32 = "00000000000000000000000100000001";  // 257

TEST(TkwHuffmanTableTest, StandardTablesDecode) {
  struct TCase {
    int table;
    std::string bits;
    std::int64_t value;
  };
  const TCase cases[] = {
      {1, "0 0101", 5},
      {1, "10 00000000", 16},
      {1, "110 0000000000000001", 273},
      {1, "111" + kOffset32, 65808 + 257},
      {2, "111111", kOOB},
      {2, "111110" + kOffset32, 75 + 257},
      {3, "11111111" + kOffset32, -257 - 257},
      {3, "11111110 00000000", -256},
      {6, "00 0000101", 5},
      {8, "01", kOOB},
      {10, "10", kOOB},
      {14, "100", -2},
      {15, "1111111" + kOffset32, 25 + 257},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("B." + std::to_string(c.table) + " " + c.bits);
    EXPECT_EQ(DecodeAll(TkwStandardTables::GetTable(c.table), c.bits, 1)[0], c.value);
  }
  EXPECT_EQ(&TkwStandardTables::GetTable(4), &TkwStandardTables::GetTable(4));
  EXPECT_THROW(TkwStandardTables::GetTable(0), TkwJBIG2Exception);
  EXPECT_THROW(TkwStandardTables::GetTable(16), TkwJBIG2Exception);
}

// A typo in the rows shows here: each standard table is a complete prefix code whose ordinary ranges
// follow each other without gaps, with the lower range line below them and the upper one above.
TEST(TkwHuffmanTableTest, StandardRowsAreCompleteAndContiguous) {
  for (int number = 1; number <= 15; ++number) {
    SCOPED_TRACE("B." + std::to_string(number));
    std::int64_t kraft = 0;  // in units of 2^-32
    std::map<std::int64_t, std::int64_t> ranges;
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    bool hasLower = false;
    bool hasUpper = false;
    for (const std::vector<int>& row : TkwStandardTables::GetRows(number)) {
      kraft += std::int64_t{1} << (32 - row[0]);
      if (row[1] == 32 && row.size() > 3) {
        hasLower = true;
        lower = row[2];
      } else if (row[1] == 32) {
        hasUpper = true;
        upper = row[2];
      } else if (row[1] >= 0) {
        ranges[row[2]] = row[2] + (std::int64_t{1} << row[1]);
      }
    }
    EXPECT_EQ(kraft, std::int64_t{1} << 32);
    std::int64_t next = ranges.begin()->first;
    for (const auto& [low, end] : ranges) {
      EXPECT_EQ(low, next);
      next = end;
    }
    if (hasLower) {
      EXPECT_EQ(lower, ranges.begin()->first - 1);
    }
    if (hasUpper) {
      EXPECT_EQ(upper, next);
    }
  }
}

TEST(TkwHuffmanTableTest, CodesFollowPrefixLengthsInListOrder) {
  std::vector<TkwCode> lines = {{3, 0, 30}, {1, 0, 10}, {3, 0, 31}, {2, 0, 20}, {0, 0, 99}};
  TkwHuffmanTable::PreprocessCodes(lines);
  EXPECT_EQ(lines[0].ToString(), "110/3/0/30");
  EXPECT_EQ(lines[1].ToString(), "0/1/0/10");
  EXPECT_EQ(lines[2].ToString(), "111/3/0/31");
  EXPECT_EQ(lines[3].ToString(), "10/2/0/20");
  EXPECT_EQ(lines[4].ToString(), "?/0/0/99");
  // The line of prefix length 0 is not in the tree: every code decodes to one of the others.
  const TkwFixedSizeTable table(lines);
  EXPECT_EQ(DecodeAll(table, "0 10 110 111", 4), (std::vector<std::int64_t>{10, 20, 30, 31}));
}

TEST(TkwHuffmanTableTest, BrokenTablesRaiseInsteadOfCrashing) {
  // An incomplete table: the code 1 leads nowhere.
  const TkwFixedSizeTable incomplete(std::vector<TkwCode>{{1, 0, 7}});
  EXPECT_EQ(DecodeAll(incomplete, "0", 1)[0], 7);
  EXPECT_THROW(DecodeAll(incomplete, "1", 1), TkwJBIG2Exception);
  // Three codes of length 1 do not fit in one bit.
  EXPECT_THROW(TkwFixedSizeTable(std::vector<TkwCode>{{1, 0, 1}, {1, 0, 2}, {1, 0, 3}}), TkwJBIG2Exception);
  // Prefix codes of more than 32 bits, or ranges beyond 32 bits.
  EXPECT_THROW(TkwFixedSizeTable(std::vector<TkwCode>{{33, 0, 1}}), TkwJBIG2Exception);
  EXPECT_THROW(TkwFixedSizeTable(std::vector<TkwCode>{{1, 40, 1}}), TkwJBIG2Exception);
  // Appending a code shorter than the node's depth.
  TkwInternalNode node(2);
  TkwCode code(1, 0, 5);
  code.SetCode(0);
  EXPECT_THROW(node.Append(code), Exception);
}

struct SegmentTable {
  Bytes data;
  MemoryStream memory;
  TkwIOStream io;
  TkwSegmentHeader header;
  TkwTable table;
  explicit SegmentTable(Bytes bytes)
      : data(std::move(bytes)), memory(data), io(memory, 0, static_cast<std::int64_t>(data.size())) {
    table.Init(header, io);
  }
};

Bytes TableHeader(int flags, std::int32_t low, std::int32_t high) {
  Bytes out{static_cast<std::uint8_t>(flags)};
  for (const std::int32_t v : {low, high}) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  }
  return out;
}

TEST(TkwHuffmanTableTest, CodeTableSegment) {
  // OOB, HTPS 2, HTRS 1, HTLOW 0, HTHIGH 4. Lines (prefix length, range length): (2, 1) (2, 1), lower 3,
  // upper 3, OOB 2: codes 00, 01, 110, 111, 10.
  Bytes data = TableHeader(0x03, 0, 4);
  const Bytes lines = Bits("10 1  10 1  11  11  10");
  data.insert(data.end(), lines.begin(), lines.end());
  SegmentTable segment(data);
  EXPECT_EQ(segment.table.GetHtOOB(), 1);
  EXPECT_EQ(segment.table.GetHtPS(), 2);
  EXPECT_EQ(segment.table.GetHtRS(), 1);
  const TkwEncodedTable table(segment.table);
  EXPECT_EQ(DecodeAll(table, "000 001 010 011 10 110" + kOffset32 + "111" + kOffset32, 7),
            (std::vector<std::int64_t>{0, 1, 2, 3, kOOB, -1 - 257, 4 + 257}));
}

TEST(TkwHuffmanTableTest, CodeTableSegmentsWithHugeRangesEnd) {
  struct TCase {
    const char* name;
    Bytes data;
  };
  const TCase cases[] = {
      // HTRS 8: a range length of 255 would overflow 2^rangelen.
      {"range length above 32", [] {
         Bytes d = TableHeader(0x70 | 0x0E, 0, 10);
         d.push_back(0x1F);  // prefix length 0001 1111 with HTPS 8
         d.push_back(0xFF);  // range length 255
         return d;
       }()},
      // The widest range in steps of 1: four billion lines unless the data bound them.
      {"lines run past the data", [] {
         Bytes d = TableHeader(0x00, INT32_MIN, INT32_MAX);
         d.insert(d.end(), 64, 0x55);
         return d;
       }()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentTable segment(c.data);
    EXPECT_THROW(TkwEncodedTable{segment.table}, TkwJBIG2Exception);
  }
}

}  // namespace
}  // namespace kw
