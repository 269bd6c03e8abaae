#include "kwvASCIIHexDecode.h"

#include <gtest/gtest.h>

#include "FilterTestUtil.h"
#include "kwExceptions.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

Bytes Decode(std::string_view text, std::size_t chunk = 4096) {
  TkwStreamRef hex(new TkwASCIIHexStream(test::MakeSource(test::ToBytes(text))));
  return test::Drain(*hex.get(), chunk);
}

// What the encoder writes to a fresh memory stream, and its answer.
std::pair<std::string, std::size_t> Encode(TkwStream& source, std::size_t count) {
  auto memory = std::make_unique<MemoryStream>();
  MemoryStream* out = memory.get();
  TkwStreamRef outStream(new TkwMemoryStream(std::move(memory), 0, 0, false));
  const std::size_t written = TkwASCIIHexEncode(&source).Write(*outStream.get(), count);
  return {std::string(out->GetBytes().begin(), out->GetBytes().end()), written};
}

TEST(TkwASCIIHexDecodeTest, Texts) {
  struct TCase {
    std::string_view text;
    Bytes expected;
  };
  const TCase cases[] = {
      {"4E6F7>", {0x4E, 0x6F, 0x70}},
      {"4 E\n6F>", {0x4E, 0x6F}},
      {"G1>", {0x01}},
      {"4E", {0x4E}},
      {"4E6", {0x4E, 0x60}},
      {"", {}},
      {">4E", {}},
      {std::string_view("4e\0\t\f\r 6f>41", 13), {0x4E, 0x6F}},
      {"aBcD>", {0xAB, 0xCD}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decode(c.text), c.expected);
    EXPECT_EQ(Decode(c.text, 0), c.expected);
  }
}

TEST(TkwASCIIHexDecodeTest, CorpusStreamMatchesQpdf) {
  const Bytes raw = test::ReadFile(test::FixturePath("asciihex_corpus.raw"));
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(Decode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())),
            test::ReadFile(test::FixturePath("asciihex_corpus.bin")));
}

TEST(TkwASCIIHexDecodeTest, LookAndReset) {
  TkwStreamRef hex(new TkwASCIIHexStream(test::MakeSource(test::ToBytes("41 42>"))));
  EXPECT_EQ(hex->LookChar(), 0x41);
  EXPECT_EQ(hex->LookChar(), 0x41);
  EXPECT_EQ(hex->GetChar(), 0x41);
  EXPECT_EQ(hex->GetChar(), 0x42);
  EXPECT_EQ(hex->GetChar(), -1);
  hex->Reset();
  EXPECT_EQ(hex->GetChar(), 0x41);
  EXPECT_EQ(hex->GetType(), TkwStreamType::stASCIIHex);
}

TEST(TkwASCIIHexDecodeTest, MissingSourceRaises) {
  TkwASCIIHexDecode decoder(nullptr);
  EXPECT_THROW(decoder.GetChar(), ExInvalidStream);
  EXPECT_THROW(decoder.Reset(), ExInvalidStream);
}

TEST(TkwASCIIHexEncodeTest, WritesPairsLinesAndMarker) {
  Bytes data(130);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37);
  TkwStreamRef source(test::MakeSource(data));
  const auto [text, written] = Encode(*source.get(), 1000);
  EXPECT_EQ(written, text.size());
  ASSERT_EQ(text.size(), 130u * 2 + 2 + 1);
  EXPECT_EQ(text.substr(0, 4), "0025");
  EXPECT_EQ(text[128], '\r');
  EXPECT_EQ(text[257], '\r');
  EXPECT_EQ(text.back(), '>');
  EXPECT_EQ(Decode(text), data);

  // count limits the bytes taken, from the source's current position.
  source->Reset();
  source->GetChar();
  EXPECT_EQ(Encode(*source.get(), 2).first, "254A>");
  TkwStreamRef empty(test::MakeSource({}));
  EXPECT_EQ(Encode(*empty.get(), 10).first, ">");
}

}  // namespace
}  // namespace kw
