#include "kwvASCII85Decode.h"

#include <gtest/gtest.h>

#include "FilterTestUtil.h"
#include "kwExceptions.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

Bytes Decode(const Bytes& text, std::size_t chunk = 4096) {
  TkwStreamRef a85(new TkwASCII85Stream(test::MakeSource(text), true));
  return test::Drain(*a85.get(), chunk);
}

Bytes Decode(std::string_view text, std::size_t chunk = 4096) { return Decode(test::ToBytes(text), chunk); }

TEST(TkwASCII85DecodeTest, Texts) {
  struct TCase {
    std::string_view text;
    Bytes expected;
  };
  const TCase cases[] = {
      {"z~>", {0, 0, 0, 0}},
      {"87cURD]j7BEbo80~>", test::ToBytes("Hello world!")},
      {"5sb~>", {0x41, 0x42}},
      {"5l~>", {0x41}},
      {"5sdp~>", {0x41, 0x42, 0x43}},
      {"5~>", {}},
      {"", {}},
      {"87cU\r\nRD]j7 BE\tbo80", test::ToBytes("Hello world!")},
      // "z" is special only at the start of a group; "s8W-!" is the largest group.
      {"s8W-!z~>", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"!!!!!~>87cUR", {0, 0, 0, 0}},
      // Out-of-range characters are not rejected: "uuuuu" wraps past 32 bits.
      {"uuuuu~>", {0x08, 0x78, 0x0E, 0xC4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decode(c.text), c.expected);
    EXPECT_EQ(Decode(c.text, 0), c.expected);
  }
}

TEST(TkwASCII85DecodeTest, PythonEncoderOutput) {
  for (const char* name : {"a85_tail3", "a85_even"}) {
    SCOPED_TRACE(name);
    const Bytes text = test::ReadFile(test::FixturePath(std::string(name) + ".txt"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Decode(text), test::ReadFile(test::FixturePath(std::string(name) + ".bin")));
  }
}

TEST(TkwASCII85DecodeTest, PositionDoesNotSkipAByte) {
  TkwStreamRef a85(new TkwASCII85Stream(test::MakeSource(test::ToBytes("87cURD]j7BEbo80~>")), true));
  Bytes out;
  for (int c = a85->GetChar(); c >= 0; c = a85->GetChar()) {
    EXPECT_GE(a85->GetPosition(), 0);
    out.push_back(static_cast<std::uint8_t>(c));
  }
  EXPECT_EQ(out, test::ToBytes("Hello world!"));
  a85->Reset();
  EXPECT_EQ(a85->LookChar(), 'H');
  EXPECT_EQ(a85->GetChar(), 'H');
}

TEST(TkwASCII85DecodeTest, MissingSourceRaises) {
  TkwASCII85Decode decoder(nullptr);
  EXPECT_THROW(decoder.LookChar(), ExInvalidStream);
  EXPECT_THROW(decoder.GetPosition(), ExInvalidStream);
}

TEST(TkwASCII85EncodeTest, EncodesEveryByteAndEndsWithTheMarker) {
  const Bytes data = test::ReadFile(test::FixturePath("a85_tail3.bin"));
  ASSERT_EQ(data.size() % 4, 3u);
  TkwStreamRef source(test::MakeSource(data));
  source->GetChar();  // the encoder starts from the beginning wherever the source stands
  TkwStreamRef a85(new TkwASCII85Stream(source.get(), false));
  auto memory = std::make_unique<MemoryStream>();
  MemoryStream* out = memory.get();
  TkwStreamRef outStream(new TkwMemoryStream(std::move(memory), 0, 0, false));
  const std::size_t written = a85->Write(*outStream.get(), data.size());
  const Bytes text(out->GetBytes().begin(), out->GetBytes().end());
  EXPECT_EQ(written, text.size());
  EXPECT_EQ(std::count(text.begin(), text.end(), 'z'), 3);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(std::string(text.end() - 2, text.end()), "~>");
  EXPECT_EQ(Decode(text), data);  // the final three bytes are kept

  // count cuts the data: 6 bytes are one group plus a final group of two (3 digits).
  struct Case { std::size_t count; std::string expected; };
  const Case cases[] = {{6, ""}, {3, ""}, {0, "~>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    out->Clear();
    a85->Write(*outStream.get(), c.count);
    const Bytes cut(out->GetBytes().begin(), out->GetBytes().end());
    EXPECT_EQ(Decode(cut), Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.count)));
    if (!c.expected.empty()) {
      EXPECT_EQ(std::string(cut.begin(), cut.end()), c.expected);
    }
  }
}

TEST(TkwASCII85EncodeTest, FinalPartialGroupMatchesTheStandardEncoding) {
  // "Hello world" leaves a final group of three bytes (as base64.a85encode writes it).
  const std::string plain = "Hello world";
  TkwStreamRef source(test::MakeSource(Bytes(plain.begin(), plain.end())));
  TkwStreamRef a85(new TkwASCII85Stream(source.get(), false));
  auto memory = std::make_unique<MemoryStream>();
  MemoryStream* out = memory.get();
  TkwStreamRef outStream(new TkwMemoryStream(std::move(memory), 0, 0, false));
  a85->Write(*outStream.get(), plain.size());
  EXPECT_EQ(std::string(out->GetBytes().begin(), out->GetBytes().end()), "87cURD]j7BEbo7~>");
}

}  // namespace
}  // namespace kw
