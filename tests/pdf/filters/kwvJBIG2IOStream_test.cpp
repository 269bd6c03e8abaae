#include "kwvJBIG2IOStream.h"

#include <gtest/gtest.h>

#include "FilterTestUtil.h"

namespace kw {
namespace {

using test::Bytes;

TEST(TkwIOStreamTest, BitsThenIntegersAreNotRealigned) {
  MemoryStream data(Bytes{0b10110011, 0x0F, 0xF0, 0x0F, 0xF0, 0xAA});
  TkwIOStream io(data, 0, TkwIOStream::kUnlimited);
  EXPECT_EQ(io.ReadBits(3), 0b101);
  // The 32 bits after the first three: 10011 00001111 11110000 00001111 111
  EXPECT_EQ(io.ReadInt32(), 0x987F807F);
  EXPECT_EQ(io.GetBitOffset(), 3);
  EXPECT_EQ(io.ReadBits(0), 0);
  io.SkipBits();
  EXPECT_EQ(io.ReadByte(), 0xAA);
  EXPECT_EQ(io.ReadBits(0), -1);
}

TEST(TkwIOStreamTest, WindowEnds) {
  Bytes bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  MemoryStream data(bytes);
  const TkwIOStream whole(data, 0, TkwIOStream::kUnlimited);
  EXPECT_EQ(whole.GetLength(), 20);  // the window ends with the data

  TkwIOStream window(whole, 5, 10);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(window.ReadByte(), 5 + i);
  EXPECT_EQ(window.ReadInt32(), 0x0D0EFFFF);  // two bytes left, then 255s
  EXPECT_EQ(window.ReadByte(), -1);
  EXPECT_EQ(window.ReadInt16(), -1);
  EXPECT_EQ(window.ReadInt32(), -1);
  EXPECT_EQ(window.ReadBit(), -1);

  EXPECT_EQ(window.Seek(0, SeekOrigin::End), 10);
  EXPECT_EQ(window.Seek(-100, SeekOrigin::Current), 0);
  EXPECT_EQ(window.Seek(INT64_MAX, SeekOrigin::Current), 10);
  window.Seek(3, SeekOrigin::End);
  EXPECT_EQ(window.ReadByte(), 12);

  Bytes buffer(8, 0);
  window.SetStreamPos(6);
  EXPECT_EQ(window.Read(buffer), 4);
  EXPECT_EQ(buffer[0], 11);
  EXPECT_EQ(buffer[3], 14);
  EXPECT_EQ(window.Read(buffer), -1);
}

TEST(TkwIOStreamTest, WindowsOverOneStreamReadAlternately) {
  Bytes bytes(10000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  MemoryStream data(bytes);
  TkwIOStream a(data, 0, TkwIOStream::kUnlimited);
  TkwIOStream b(a, 5000, 5000);
  for (int i = 0; i < 4500; ++i) {
    ASSERT_EQ(a.ReadByte(), bytes[static_cast<std::size_t>(i)]) << i;  // crosses a buffer refill
    ASSERT_EQ(b.ReadByte(), bytes[5000 + static_cast<std::size_t>(i)]) << i;
  }
}

TEST(TkwIOStreamTest, WindowBeyondTheDataIsEmpty) {
  MemoryStream data(Bytes{1, 2, 3});
  TkwIOStream io(data, 7, 100);
  EXPECT_EQ(io.GetLength(), 0);
  EXPECT_EQ(io.ReadByte(), -1);
}

}  // namespace
}  // namespace kw
