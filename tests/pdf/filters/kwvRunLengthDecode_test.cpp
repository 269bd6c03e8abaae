#include "kwvRunLengthDecode.h"

#include <gtest/gtest.h>

#include <random>

#include "FilterTestUtil.h"
#include "kwExceptions.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

Bytes Decode(const Bytes& data, std::size_t chunk = 4096) {
  TkwStreamRef rl(new TkwRunLengthStream(test::MakeSource(data), true));
  return test::Drain(*rl.get(), chunk);
}

Bytes Encode(const Bytes& data, std::size_t count = 1u << 30, std::size_t* written = nullptr) {
  TkwStreamRef rl(new TkwRunLengthStream(test::MakeSource(data), true));
  auto memory = std::make_unique<MemoryStream>();
  MemoryStream* out = memory.get();
  TkwStreamRef outStream(new TkwMemoryStream(std::move(memory), 0, 0, false));
  const std::size_t n = rl->Write(*outStream.get(), count);
  if (written != nullptr) *written = n;
  return Bytes(out->GetBytes().begin(), out->GetBytes().end());
}

TEST(TkwRunLengthDecodeTest, Runs) {
  struct TCase {
    const char* name;
    Bytes data;
    Bytes expected;
  };
  const TCase cases[] = {
      {"literal then repeat", {0x02, 0x41, 0x42, 0x43, 0xFE, 0x44, 0x80}, {0x41, 0x42, 0x43, 0x44, 0x44, 0x44}},
      {"no end marker", {0x00, 0x41, 0xFF, 0x42}, {0x41, 0x42, 0x42}},
      {"data after the marker", {0x00, 0x41, 0x80, 0x00, 0x42}, {0x41}},
      {"missing literal bytes read as 255", {0x03, 0x41}, {0x41, 0xFF, 0xFF, 0xFF}},
      {"missing repeat byte reads as 255", {0xFD}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"empty", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.data), c.expected);
    EXPECT_EQ(Decode(c.data, 0), c.expected);
    EXPECT_EQ(Decode(c.data, 1), c.expected);
  }
  // The longest runs.
  Bytes longest{0x7F};
  for (int i = 0; i < 128; ++i) longest.push_back(static_cast<std::uint8_t>(i));
  longest.insert(longest.end(), {0x81, 0x07});
  Bytes expected(longest.begin() + 1, longest.begin() + 129);
  expected.insert(expected.end(), 128, 0x07);
  EXPECT_EQ(Decode(longest), expected);
}

TEST(TkwRunLengthDecodeTest, LookResetAndMissingSource) {
  TkwStreamRef rl(new TkwRunLengthStream(test::MakeSource({0xFE, 0x44, 0x80}), true));
  EXPECT_EQ(rl->LookChar(), 0x44);
  EXPECT_EQ(rl->LookChar(), 0x44);
  EXPECT_EQ(test::Drain(*rl.get(), 0), (Bytes{0x44, 0x44, 0x44}));
  rl->Reset();
  EXPECT_EQ(test::Drain(*rl.get()), (Bytes{0x44, 0x44, 0x44}));
  TkwRunLengthDecode decoder(nullptr);
  EXPECT_THROW(decoder.GetChar(), ExInvalidStream);
}

TEST(TkwRunLengthEncodeTest, EncodesRuns) {
  struct TCase {
    const char* name;
    Bytes data;
    Bytes expected;
  };
  const TCase cases[] = {
      {"literal then repeat", {0x41, 0x42, 0x43, 0x44, 0x44, 0x44}, {0x02, 0x41, 0x42, 0x43, 0xFE, 0x44}},
      {"pair is a repeat", {0x41, 0x41, 0x42}, {0xFF, 0x41, 0x00, 0x42}},
      {"single byte", {0x41}, {0x00, 0x41}},
      {"empty", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.data), c.expected);
  }
  // 129 equal bytes: a full repeat run and a literal of one.
  EXPECT_EQ(Encode(Bytes(129, 0x07)), (Bytes{0x81, 0x07, 0x00, 0x07}));
}

TEST(TkwRunLengthEncodeTest, RoundTripsAndHonoursCount) {
  std::mt19937 rng(7);
  Bytes data;
  while (data.size() < 5000) {
    const auto value = static_cast<std::uint8_t>(rng() % 4);
    data.insert(data.end(), rng() % 3 == 0 ? rng() % 300 + 1 : 1, value);
  }
  std::size_t written = 0;
  const Bytes encoded = Encode(data, 1u << 30, &written);
  EXPECT_EQ(written, encoded.size());
  EXPECT_EQ(std::count(encoded.begin(), encoded.end(), 0x80), 0);  // no end-of-data byte
  EXPECT_EQ(Decode(encoded), data);
  const Bytes cut = Encode(data, 100, &written);
  EXPECT_EQ(written, 100u);
  EXPECT_EQ(cut, Bytes(encoded.begin(), encoded.begin() + 100));
}

}  // namespace
}  // namespace kw
