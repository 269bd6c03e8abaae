#include "kwvFlateDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "FilterTestUtil.h"
#include "kwExceptions.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

Bytes Inflate(const Bytes& data, std::size_t chunk = 4096) {
  TkwStreamRef flate(new TkwFlateStream(test::MakeSource(data), 1, 1, 1, 8, true));
  return test::Drain(*flate.get(), chunk);
}

// zlib header, one fixed-Huffman final block built by fill, no checksum.
Bytes FixedBlock(const std::function<void(test::BitWriter&)>& fill) {
  test::BitWriter bits;
  bits.Put(1, 1);
  bits.Put(1, 2);
  fill(bits);
  Bytes out{0x78, 0x01};
  const Bytes body = bits.Take();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(TkwFlateDecodeTest, FixturesMatchZlib) {
  // stored_65535 is one stored block longer than the window; sync_flush puts empty stored blocks right
  // after Huffman blocks, where whole bytes of the stored header are already in the bit buffer.
  for (const char* name : {"stored_65535.zlib", "fixed_huffman.zlib", "level0.zlib", "sync_flush.zlib"}) {
    SCOPED_TRACE(name);
    const Bytes data = test::ReadFile(test::FixturePath(name));
    ASSERT_FALSE(data.empty());
    const Bytes expected = test::ZlibInflate(data);
    EXPECT_EQ(Inflate(data), expected);
    EXPECT_EQ(Inflate(data, 0), expected);
    EXPECT_EQ(Inflate(data, 7), expected);
  }
}

TEST(TkwFlateDecodeTest, BadHeadersGiveNoData) {
  const Bytes good = test::ZlibCompress(test::ToBytes("some text"));
  const Bytes cases[] = {
      {good[0], static_cast<std::uint8_t>(good[1] + 1), good[2]},       // header checksum
      {0x77, 0x09, good[2]},                                             // method 7
      {0x78, 0x20, good[2]},                                             // preset dictionary
      {0x78},                                                            // header cut short
      {},
  };
  ASSERT_EQ(Inflate(good), test::ToBytes("some text"));
  for (const Bytes& data : cases) {
    TkwStreamRef flate(new TkwFlateStream(test::MakeSource(data), 1, 1, 1, 8, true));
    EXPECT_EQ(flate->LookChar(), -1);
    EXPECT_EQ(flate->GetChar(), -1);
  }
}

TEST(TkwFlateDecodeTest, OverlappingCopyRepeatsLastByte) {
  const Bytes data = FixedBlock([](test::BitWriter& bits) {
    bits.PutFixedLit('x');
    bits.PutFixedLit(264);  // length 10
    bits.PutCode(0, 5);     // distance 1
    bits.PutFixedLit(256);
  });
  EXPECT_EQ(Inflate(data), test::ToBytes("xxxxxxxxxxx"));
}

// A copy reaching before the first byte reads zeros, also after a Reset, when the window still holds the
// end of the previous pass (more than a window of output) where the copy reads.
TEST(TkwFlateDecodeTest, DistancesBeforeTheFirstByteReadZerosAfterEveryReset) {
  const Bytes data = FixedBlock([](test::BitWriter& bits) {
    bits.PutFixedLit('A');
    bits.PutFixedLit(258);  // length 4
    bits.PutCode(2, 5);     // distance 3
    bits.PutFixedLit('B');
    for (int i = 0; i < 160; ++i) {
      bits.PutFixedLit(285);  // length 258
      bits.PutCode(0, 5);     // distance 1
    }
    bits.PutFixedLit(256);
  });
  Bytes expected{'A', 0, 0, 'A', 0, 'B'};
  expected.resize(expected.size() + 160 * 258, 'B');
  TkwStreamRef flate(new TkwFlateStream(test::MakeSource(data), 1, 1, 1, 8, true));
  EXPECT_EQ(test::Drain(*flate.get()), expected);
  // Stopped short of the end, the decoder keeps its window for the next pass.
  TBytes head;
  flate->Reset();
  ASSERT_EQ(flate->Read(head, 41000), 41000u);
  flate->Reset();
  EXPECT_EQ(test::Drain(*flate.get()), expected);
}

TEST(TkwFlateDecodeTest, StoredBlockAfterShortEndOfBlockCode) {
  // A dynamic block whose longest code has 15 bits and whose end-of-block code has 1: looking up that
  // code fills the bit buffer past the next block's header, so LEN of the stored block that follows is
  // partly in the buffer already.
  test::BitWriter bits;
  bits.Put(0, 1);
  bits.Put(2, 2);
  bits.Put(0, 5);   // 257 literal/length codes
  bits.Put(0, 5);   // 1 distance code
  bits.Put(15, 4);  // 19 code-length code lengths
  const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (int symbol : order) bits.Put(symbol <= 15 ? 4 : 0, 3);
  int lengths[258] = {};
  for (int i = 0; i < 14; ++i) lengths['a' + i] = 2 + i;  // 'a' 2 bits ... 'n' 15 bits
  lengths['o'] = 15;
  lengths[256] = 1;
  for (int length : lengths) bits.PutCode(static_cast<std::uint32_t>(length), 4);
  bits.PutCode(0b10, 2);  // 'a'
  bits.PutCode(0, 1);     // end of block
  bits.Put(1, 1);
  bits.Put(0, 2);
  for (std::uint8_t byte : Bytes{3, 0, 0xFC, 0xFF, 'x', 'y', 'z'}) bits.PutByte(byte);
  Bytes data{0x78, 0x01};
  const Bytes body = bits.Take();
  data.insert(data.end(), body.begin(), body.end());
  ASSERT_EQ(test::ZlibInflate(data), test::ToBytes("axyz"));
  EXPECT_EQ(Inflate(data), test::ToBytes("axyz"));
}

// Data of many shapes, compressed every way zlib can: literals, runs (distance 1), short repeating patterns
// (copies that overlap themselves), rows repeated from far back (copies across the end of the window), and
// the window's whole reach.
TEST(TkwFlateDecodeTest, DecodesLikeZlib) {
  std::uint32_t seed = 7;
  const auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  struct TShape {
    const char* Name;
    std::function<std::uint8_t(const Bytes&, std::size_t)> Next;
  };
  const TShape shapes[] = {
      {"random", [&](const Bytes&, std::size_t) { return random(); }},
      {"runs", [&](const Bytes& d, std::size_t i) { return i % 700 < 600 && i > 0 ? d[i - 1] : random(); }},
      {"period 2 to 9",
       [&](const Bytes& d, std::size_t i) {
         const std::size_t period = 2 + i / 5000 % 8;
         return i >= period && random() % 16 != 0 ? d[i - period] : random();
       }},
      {"rows of 3000", [&](const Bytes& d, std::size_t i) { return i >= 3000 && random() % 8 != 0 ? d[i - 3000] : random(); }},
      {"32768 back", [&](const Bytes& d, std::size_t i) { return i >= 32768 && random() % 4 != 0 ? d[i - 32768] : random(); }},
  };
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (const TShape& shape : shapes) {
    Bytes data(200000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = shape.Next(data, i);
    for (int strategy : strategies) {
      SCOPED_TRACE(std::string(shape.Name) + " strategy " + std::to_string(strategy));
      z_stream zs{};
      ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15, 9, strategy), Z_OK);
      Bytes packed(deflateBound(&zs, data.size()));
      zs.next_in = data.data();
      zs.avail_in = static_cast<uInt>(data.size());
      zs.next_out = packed.data();
      zs.avail_out = static_cast<uInt>(packed.size());
      ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
      packed.resize(zs.total_out);
      deflateEnd(&zs);
      EXPECT_EQ(Inflate(packed), data);
      EXPECT_EQ(Inflate(packed, 1000), data);
    }
  }
}

// Literal codes of every length from 1 to 15 bits, so long ones share their first bits with others and are
// told apart only further on; in an incomplete set a code nobody has ends the data there.
TEST(TkwFlateDecodeTest, CodesOfEveryLength) {
  const auto block = [](bool complete, const std::string& text, bool orphan) {
    test::BitWriter bits;
    bits.Put(1, 1);
    bits.Put(2, 2);
    bits.Put(0, 5);   // 257 literal/length codes
    bits.Put(0, 5);   // 1 distance code
    bits.Put(15, 4);  // 19 code-length code lengths
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int symbol : order) bits.Put(symbol <= 15 ? 4 : 0, 3);
    int lengths[258] = {};
    lengths[256] = 1;
    for (int i = 0; i < 14; ++i) lengths['a' + i] = 2 + i;  // 'a' 2 bits ... 'n' 15 bits
    if (complete) lengths['o'] = 15;
    for (int length : lengths) bits.PutCode(static_cast<std::uint32_t>(length), 4);
    // Canonical codes: 'a' 10, 'b' 110, ..., 'n' fourteen 1s and a 0, 'o' fifteen 1s.
    const auto put = [&](char c) {
      const int length = c == 'o' ? 15 : 2 + (c - 'a');
      const std::uint32_t ones = (1u << (length - 1)) - 1;
      bits.PutCode(c == 'o' ? (ones << 1 | 1) : ones << 1, length);
    };
    for (char c : text) put(c);
    if (orphan) put('o');
    bits.PutCode(0, 1);  // end of block
    Bytes data{0x78, 0x01};
    const Bytes body = bits.Take();
    data.insert(data.end(), body.begin(), body.end());
    return data;
  };
  const std::string text = "abcdefghijklmnoonmlkjihgfedcbanna";
  const Bytes complete = block(true, text, false);
  ASSERT_EQ(test::ZlibInflate(complete), test::ToBytes(text));
  EXPECT_EQ(Inflate(complete), test::ToBytes(text));
  const std::string shorter = "nmlkjihgfedcbaabcdefghijklmn";
  EXPECT_EQ(Inflate(block(false, shorter, false)), test::ToBytes(shorter));
  EXPECT_EQ(Inflate(block(false, shorter, true)), test::ToBytes(shorter));
}

TEST(TkwFlateDecodeTest, InvalidCodesEndDataAfterDecodedBytes) {
  const Bytes distance30 = FixedBlock([](test::BitWriter& bits) {
    bits.PutFixedLit('A');
    bits.PutFixedLit('B');
    bits.PutFixedLit(257);
    bits.PutCode(30, 5);
    bits.PutFixedLit('C');
    bits.PutFixedLit(256);
  });
  EXPECT_EQ(Inflate(distance30), test::ToBytes("AB"));

  test::BitWriter reserved;
  reserved.Put(7, 3);  // final block of type 3
  Bytes type3{0x78, 0x01};
  type3.push_back(reserved.Take()[0]);
  EXPECT_TRUE(Inflate(type3).empty());
}

TEST(TkwFlateDecodeTest, TruncatedDataGivesPrefix) {
  const Bytes data = test::ReadFile(test::FixturePath("sync_flush.zlib"));
  const Bytes full = test::ZlibInflate(data);
  for (std::size_t cut : {3u, 100u, 1000u, 5000u}) {
    SCOPED_TRACE(cut);
    const Bytes out = Inflate(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut)));
    ASSERT_LE(out.size(), full.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), full.begin()));
  }
}

TEST(TkwFlateDecodeTest, ResetRestarts) {
  const Bytes data = test::ReadFile(test::FixturePath("fixed_huffman.zlib"));
  TkwStreamRef flate(new TkwFlateStream(test::MakeSource(data), 1, 1, 1, 8, true));
  TBytes head;
  flate->Read(head, 5000);
  flate->Reset();
  EXPECT_EQ(test::Drain(*flate.get()), test::ZlibInflate(data));
  flate->Reset();
  EXPECT_EQ(flate->LookChar(), test::ZlibInflate(data)[0]);
}

// A reader that stops early (an image at its last row) lets the decoder free its window; reads then end
// until a Reset, which decodes the whole data again, with and without a predictor and under a second filter.
TEST(TkwFlateDecodeTest, ReleasedDecodingEndsUntilReset) {
  const Bytes data = test::ReadFile(test::FixturePath("fixed_huffman.zlib"));
  const Bytes expected = test::ZlibInflate(data);
  ASSERT_GT(expected.size(), 100u);
  const Bytes twice = test::ZlibCompress(data);
  struct TCase {
    const char* Name;
    std::function<TkwFilterStream*()> Make;
    const Bytes& Expected;
  };
  const TCase cases[] = {
      {"plain", [&] { return new TkwFlateStream(test::MakeSource(data), 1, 1, 1, 8, true); }, expected},
      {"predictor 2", [&] { return new TkwFlateStream(test::MakeSource(data), 2, 4, 1, 8, true); }, expected},
      {"two filters",
       [&] {
         auto* inner = new TkwFlateStream(test::MakeSource(twice), 1, 1, 1, 8, true);
         return new TkwFlateStream(inner, 1, 1, 1, 8, true);
       },
       expected},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwStreamRef flate(c.Make());
    auto& filter = static_cast<TkwFilterStream&>(*flate.get());
    const Bytes whole = test::Drain(filter);
    if (std::string_view(c.Name) != "predictor 2") {
      EXPECT_EQ(whole, c.Expected);
    }
    filter.Reset();
    TBytes head;
    EXPECT_EQ(filter.Read(head, 10), 10u);
    filter.ReleaseDecoding();
    EXPECT_EQ(filter.LookChar(), -1);
    EXPECT_EQ(filter.GetChar(), -1);
    filter.ReleaseDecoding();
    filter.Reset();
    EXPECT_EQ(test::Drain(filter), whole);
  }
}

// The zlib check value after the last block, once asked for: intact when it matches the data, damaged when it
// does not or the data broke off; unknown before the data ends, without a check value, or once the decoding
// is released. The data comes out the same whatever the check says.
TEST(TkwFlateDecodeTest, CheckDataComparesTheAdlerValue) {
  const Bytes text = test::ToBytes("the quick brown fox jumps over the lazy dog; the quick brown fox jumps");
  const Bytes good = test::ZlibCompress(text);
  const Bytes stored = test::ZlibCompress(text, 0);
  Bytes wrongCheck = good;
  wrongCheck.back() ^= 1;
  Bytes wrongData = stored;
  wrongData[stored.size() - 10] ^= 0x20;  // a byte of the stored block: it still inflates
  Bytes changedText = text;
  changedText[text.size() - 6] ^= 0x20;
  const Bytes noCheck(good.begin(), good.end() - 4);
  const Bytes halfCheck(good.begin(), good.end() - 2);
  const Bytes invalidCode = FixedBlock([](test::BitWriter& bits) {
    bits.PutFixedLit('A');
    bits.PutFixedLit(257);
    bits.PutCode(30, 5);  // no such distance code
  });
  Bytes rows;  // PNG Up rows of 3 bytes, read through the predictor
  Bytes unfiltered;
  for (int row = 0; row < 40; ++row) {
    rows.insert(rows.end(), {2, 0, 0, 0});
    if (row == 0) std::copy(text.begin(), text.begin() + 3, rows.end() - 3);
    unfiltered.insert(unfiltered.end(), text.begin(), text.begin() + 3);
  }
  struct TCase {
    const char* Name;
    Bytes Data;
    int Predictor;
    TkwDataCheck Expected;
    Bytes Out;
  };
  const TCase cases[] = {
      {"intact", good, 1, TkwDataCheck::dcIntact, text},
      {"stored", stored, 1, TkwDataCheck::dcIntact, text},
      {"wrong check value", wrongCheck, 1, TkwDataCheck::dcDamaged, text},
      {"wrong data", wrongData, 1, TkwDataCheck::dcDamaged, changedText},
      {"no check value", noCheck, 1, TkwDataCheck::dcUnknown, text},
      {"half a check value", halfCheck, 1, TkwDataCheck::dcUnknown, text},
      {"invalid code", invalidCode, 1, TkwDataCheck::dcDamaged, test::ToBytes("A")},
      {"predictor", test::ZlibCompress(rows), 12, TkwDataCheck::dcIntact, unfiltered},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwStreamRef flate(new TkwFlateStream(test::MakeSource(c.Data), c.Predictor, 3, 1, 8, true));
    auto& filter = static_cast<TkwFilterStream&>(*flate.get());
    filter.SetCheckData(true);
    EXPECT_EQ(filter.CheckData(), TkwDataCheck::dcUnknown);
    // Stopped before the end, the data is not known to be intact; data that broke off is known damaged.
    TBytes head;
    filter.Read(head, 5);
    const bool ended = c.Out.size() < 5;
    EXPECT_EQ(filter.CheckData(), ended ? c.Expected : TkwDataCheck::dcUnknown);
    filter.Reset();
    const Bytes out = test::Drain(filter);
    EXPECT_EQ(out, c.Out);
    EXPECT_EQ(filter.CheckData(), c.Expected);
    EXPECT_EQ(filter.CheckData(), c.Expected);
    filter.Reset();
    EXPECT_EQ(test::Drain(filter, 0), out);
    EXPECT_EQ(filter.CheckData(), c.Expected);
    filter.Reset();
    filter.Read(head, 5);
    filter.ReleaseDecoding();
    EXPECT_EQ(filter.CheckData(), TkwDataCheck::dcUnknown);
  }
  // The last code's look-ahead can hold bytes of the check value: after stored, fixed and dynamic blocks and
  // after a sync flush.
  for (const char* name : {"stored_65535.zlib", "fixed_huffman.zlib", "level0.zlib", "sync_flush.zlib"}) {
    SCOPED_TRACE(name);
    TkwStreamRef flate(new TkwFlateStream(test::MakeSource(test::ReadFile(test::FixturePath(name))), 1, 1, 1, 8, true));
    auto& filter = static_cast<TkwFilterStream&>(*flate.get());
    filter.SetCheckData(true);
    test::Drain(filter, 7);
    EXPECT_EQ(filter.CheckData(), TkwDataCheck::dcIntact);
  }
  // Not asked for before the data starts, the check value is not compared: that costs time on every byte.
  TkwStreamRef flate(new TkwFlateStream(test::MakeSource(good), 1, 1, 1, 8, true));
  auto& filter = static_cast<TkwFilterStream&>(*flate.get());
  test::Drain(filter);
  EXPECT_EQ(filter.CheckData(), TkwDataCheck::dcUnknown);
  filter.Reset();
  TBytes head;
  filter.Read(head, 5);
  filter.SetCheckData(true);
  EXPECT_EQ(test::Drain(filter).size(), text.size() - 5);
  EXPECT_EQ(filter.CheckData(), TkwDataCheck::dcUnknown);
  filter.Reset();
  test::Drain(filter);
  EXPECT_EQ(filter.CheckData(), TkwDataCheck::dcIntact);
}

TEST(TkwFlateDecodeTest, MissingSourceRaises) {
  TkwStreamRef flate(new TkwFlateStream(nullptr, 1, 1, 1, 8, false));
  EXPECT_THROW(flate->Reset(), ExInvalidStream);
  EXPECT_THROW(flate->GetChar(), ExInvalidStream);
}

}  // namespace
}  // namespace kw
