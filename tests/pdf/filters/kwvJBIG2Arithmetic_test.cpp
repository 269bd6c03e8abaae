#include "kwvJBIG2Arithmetic.h"

#include <gtest/gtest.h>

#include <random>

#include "Exceptions.h"
#include "FilterTestUtil.h"
#include "JBIG2SymbolTestUtil.h"
#include "JBIG2TestUtil.h"
#include "kwvJBIG2IOStream.h"

namespace kw {
namespace {

using test::Bytes;
using test::MQEncoder;

TEST(TkwArithmeticDecoderTest, DecodesTheStandardTestSequence) {
  const Bytes encoded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D, 0xBB,
                         0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  const Bytes decoded = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA,
                         0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7, 0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  MemoryStream data(encoded);
  TkwIOStream io(data, 0, TkwIOStream::kUnlimited);
  TkwArithmeticDecoder decoder(io);
  TkwCX cx(1, 0);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    int byte = 0;
    for (int b = 0; b < 8; ++b) byte = (byte << 1) | decoder.Decode(cx);
    ASSERT_EQ(byte, decoded[i]) << "byte " << i;
  }
}

TEST(TkwArithmeticDecoderTest, PastTheMarkerNeverReadsOn) {
  // The window ends inside the data: decoding far past it must stay on the marker or the window's end.
  for (const Bytes& data : {Bytes{0x12, 0xFF, 0xAC, 0x55, 0x66}, Bytes{0x12, 0x34}, Bytes{0xFF}, Bytes{}}) {
    MemoryStream stream(data);
    TkwIOStream io(stream, 0, TkwIOStream::kUnlimited);
    TkwArithmeticDecoder decoder(io);
    TkwCX cx(4, 0);
    for (int i = 0; i < 10000; ++i) {
      cx.Setindex(i % 4);
      const int d = decoder.Decode(cx);
      ASSERT_TRUE(d == 0 || d == 1);
      ASSERT_LE(cx.Getcx(), 46);
      ASSERT_LE(io.GetStreamPos(), data.size() >= 3 ? 3 : static_cast<std::int64_t>(data.size()));
    }
  }
}

TEST(TkwArithmeticDecoderTest, RoundTripsDecisionsInManyContexts) {
  std::mt19937 random(7);
  std::vector<std::pair<int, int>> decisions;
  for (int i = 0; i < 20000; ++i) {
    const int cx = static_cast<int>(random() % 16);
    // Skewed per context, so states climb and LPS exchanges happen.
    decisions.emplace_back(cx, static_cast<int>(random() % 16) < cx ? 1 : 0);
  }
  MQEncoder encoder;
  for (auto [cx, d] : decisions) encoder.Encode(cx, d);
  const Bytes encoded = encoder.Finish();
  MemoryStream data(encoded);
  TkwIOStream io(data, 0, TkwIOStream::kUnlimited);
  TkwArithmeticDecoder decoder(io);
  TkwCX cx(16, 0);
  for (std::size_t i = 0; i < decisions.size(); ++i) {
    cx.Setindex(decisions[i].first);
    ASSERT_EQ(decoder.Decode(cx), decisions[i].second) << i;
  }
}

TEST(TkwArithmeticIntegerDecoderTest, DecodesEveryPrefixRangeAndOOB) {
  const std::int64_t values[] = {0, 3, -3, 4, 19, -20, 83, 84, 339, -340, 4435, 4436, 100000, -2000000000,
                                 TkwArithmeticIntegerDecoder::kOOB, 1, 0};
  MQEncoder encoder;
  for (std::int64_t v : values) test::EncodeInteger(encoder, 0, v);
  // Then three IAID symbols of 5 bits in contexts 512 and up (the encoder's shift keeps them apart).
  for (int symbol : {0, 31, 17}) {
    int prev = 1;
    for (int i = 4; i >= 0; --i) {
      const int d = (symbol >> i) & 1;
      encoder.Encode(512 + prev, d);
      prev = (prev << 1) | d;
    }
  }
  const Bytes encoded = encoder.Finish();
  MemoryStream data(encoded);
  TkwIOStream io(data, 0, TkwIOStream::kUnlimited);
  TkwArithmeticDecoder decoder(io);
  TkwArithmeticIntegerDecoder integers(decoder);
  TkwCX iax(512, 0);
  for (std::int64_t v : values) EXPECT_EQ(integers.Decode(&iax), v);

  // The IAID contexts were encoded at 512 + PREV: decode them from a set with the same layout.
  class Shifted : public TkwArithmeticDecoder {
   public:
    Shifted(TkwArithmeticDecoder& inner, TkwCX& all) : FInner(inner), FAll(all) {}
    int Decode(TkwCX& cx) override {
      FAll.Setindex(512 + cx.Getindex());
      return FInner.Decode(FAll);
    }
   private:
    TkwArithmeticDecoder& FInner;
    TkwCX& FAll;
  };
  TkwCX all(512 + 64, 0);
  Shifted shifted(decoder, all);
  TkwArithmeticIntegerDecoder ids(shifted);
  TkwCX iaid(32, 0);
  for (int symbol : {0, 31, 17}) EXPECT_EQ(ids.DecodeIAID(iaid, 5), symbol);
  EXPECT_EQ(ids.DecodeIAID(iaid, 0), 0);
  EXPECT_THROW((void)ids.DecodeIAID(iaid, 6), EArgumentOutOfRangeException);
  EXPECT_THROW((void)ids.DecodeIAID(iaid, 40), EArgumentOutOfRangeException);
}

TEST(TkwCXTest, IndexOutsideTheSetRaises) {
  TkwCX cx(8, 0);
  EXPECT_THROW(cx.Setindex(8), EArgumentOutOfRangeException);
  EXPECT_THROW(cx.Setindex(-1), EArgumentOutOfRangeException);
  cx.Setindex(7);
  cx.Setcx(46);
  cx.Togglemps();
  EXPECT_EQ(cx.Getcx(), 46);
  EXPECT_EQ(cx.Mps(), 1);
}

}  // namespace
}  // namespace kw
