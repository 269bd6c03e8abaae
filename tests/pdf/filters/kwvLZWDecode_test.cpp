#include "kwvLZWDecode.h"

#include <gtest/gtest.h>

#include "FilterTestUtil.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

Bytes Decode(const Bytes& data, int earlyChange = 1, std::size_t chunk = 4096) {
  TkwStreamRef lzw(new TkwLZWStream(test::MakeSource(data), true, 1, 1, 1, 8, earlyChange));
  return test::Drain(*lzw.get(), chunk);
}

// 9-bit codes, most significant bit first.
Bytes Codes9(std::initializer_list<int> codes) {
  Bytes out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (int code : codes) {
    acc = (acc << 9) | static_cast<std::uint32_t>(code);
    bits += 9;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  return out;
}

TEST(TkwLZWDecodeTest, FixturesDecode) {
  const Bytes expected = test::ReadFile(test::FixturePath("early1.bin"));
  ASSERT_EQ(expected.size(), 30000u);
  const Bytes early1 = test::ReadFile(test::FixturePath("early1.lzw"));
  const Bytes early0 = test::ReadFile(test::FixturePath("early0.lzw"));
  EXPECT_EQ(Decode(early1), expected);
  EXPECT_EQ(Decode(early1, 1, 0), expected);
  EXPECT_EQ(Decode(early0, 0), expected);
  // The width changes one code apart, so the other setting loses step.
  EXPECT_NE(Decode(early0, 1), expected);
  EXPECT_NE(Decode(early1, 0), expected);
}

TEST(TkwLZWDecodeTest, FullTableStaysFrozen) {
  // 9,000 codes without a clear code: entries past 4095 are not added and later codes still decode.
  EXPECT_EQ(Decode(test::ReadFile(test::FixturePath("full_table.lzw"))),
            test::ReadFile(test::FixturePath("early1.bin")));
}

TEST(TkwLZWDecodeTest, CodeSequences) {
  struct TCase {
    const char* name;
    Bytes codes;
    const char* expected;
  };
  const TCase cases[] = {
      {"next code is previous plus its first byte", Codes9({256, 65, 258, 257}), "AAA"},
      {"no leading clear code", Codes9({65, 66, 258, 257}), "ABAB"},
      {"end code stops", Codes9({256, 65, 257, 66}), "A"},
      {"code past the next free one", Codes9({256, 65, 300, 66, 257}), "A"},
      {"next code right after a clear", Codes9({256, 258, 65, 257}), ""},
      {"clear in the middle", Codes9({256, 65, 66, 256, 67, 258, 257}), "ABCCC"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.codes), test::ToBytes(c.expected));
  }
}

TEST(TkwLZWDecodeTest, LookAndReset) {
  TkwStreamRef lzw(new TkwLZWStream(test::MakeSource(Codes9({256, 65, 66, 257})), true, 1, 1, 1, 8, 1));
  EXPECT_EQ(lzw->LookChar(), 'A');
  EXPECT_EQ(lzw->GetChar(), 'A');
  EXPECT_EQ(lzw->GetChar(), 'B');
  EXPECT_EQ(lzw->LookChar(), -1);
  lzw->Reset();
  EXPECT_EQ(test::Drain(*lzw.get(), 0), test::ToBytes("AB"));
}

}  // namespace
}  // namespace kw
