#include "kwvFlateEncode.h"

#include <gtest/gtest.h>

#include "FilterTestUtil.h"
#include "kwvFilterStreams.h"

namespace kw {
namespace {

using test::Bytes;

Bytes Contents(MemoryStream& memory) { return Bytes(memory.GetBytes().begin(), memory.GetBytes().end()); }

TEST(TkwFlateEncodeTest, BufferIsCompressedIntoSource) {
  auto memory = std::make_unique<MemoryStream>();
  MemoryStream* target = memory.get();
  TkwStreamRef flate(new TkwFlateStream(new TkwMemoryStream(std::move(memory), 0, 0, false), 1, 1, 1, 8, true));
  const std::string text = "abcabcabcabcabc and only the first count bytes";
  const std::size_t written = static_cast<TkwFilterStream*>(flate.get())->Write(std::string_view(text));
  const Bytes compressed = Contents(*target);
  EXPECT_EQ(written, compressed.size());
  ASSERT_GE(compressed.size(), 2u);
  EXPECT_EQ(compressed[0], 0x78);
  EXPECT_EQ(compressed[1], 0x01);  // fastest level
  EXPECT_EQ(test::ZlibInflate(compressed), test::ToBytes(text));

  TkwFlateEncode encoder(flate->GetBaseStream());
  target->Clear();
  encoder.Write(std::string_view(text), 3);
  EXPECT_EQ(test::ZlibInflate(Contents(*target)), test::ToBytes("abc"));
}

TEST(TkwFlateEncodeTest, WholeSourceIntoOutStreamRoundTrips) {
  Bytes data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
  TkwStreamRef source(test::MakeSource(data));
  source->GetChar();  // the encoder starts from the beginning wherever the source stands
  TkwStreamRef flate(new TkwFlateStream(source.get(), 1, 1, 1, 8, false));
  auto outMemory = std::make_unique<MemoryStream>();
  MemoryStream* out = outMemory.get();
  TkwStreamRef outStream(new TkwMemoryStream(std::move(outMemory), 0, 0, false));
  const std::size_t size = flate->Write(*outStream.get(), 0);
  EXPECT_EQ(size, out->GetBytes().size());
  const Bytes compressed = Contents(*out);
  EXPECT_EQ(test::ZlibInflate(compressed), data);
  // Our own inflate reads what the encoder wrote.
  TkwStreamRef back(new TkwFlateStream(test::MakeSource(compressed), 1, 1, 1, 8, true));
  EXPECT_EQ(test::Drain(*back.get()), data);
}

TEST(TkwFlateEncodeTest, LZWDoesNotEncode) {
  auto memory = std::make_unique<MemoryStream>();
  MemoryStream* target = memory.get();
  TkwStreamRef lzw(new TkwLZWStream(new TkwMemoryStream(std::move(memory), 0, 0, false), true, 1, 1, 1, 8, 1));
  EXPECT_EQ(static_cast<TkwFilterStream*>(lzw.get())->Write(std::string_view("text")), 0u);
  EXPECT_EQ(target->GetSize(), 0);
}

}  // namespace
}  // namespace kw
