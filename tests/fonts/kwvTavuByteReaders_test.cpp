#include "kwvTavuByteReaders.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kwExceptions.h"

namespace kw {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

template <typename TException>
void ExpectMessage(const std::function<void()>& action, const char* message) {
  try {
    action();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const TException& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

// --- TkwByteArrayReader ----------------------------------------------------------------------------------

TEST(TkwByteArrayReaderTest, EndOfDataGivesMinusOneAndKeepsThePosition) {
  const std::uint8_t data[] = {0x00, 0x7F, 0xFF};
  TkwByteArrayReader reader(data);
  EXPECT_EQ(reader.Read(), 0x00);
  EXPECT_EQ(reader.Read(), 0x7F);
  EXPECT_EQ(reader.Read(), 0xFF);
  EXPECT_EQ(reader.Read(), -1);
  EXPECT_EQ(reader.Read(), -1);
  EXPECT_EQ(reader.GetFilePointer(), 3);
  EXPECT_FALSE(reader.HasRemaining());
  // Positions are not checked when set; reads outside the data stay safe.
  reader.Seek(-4);
  EXPECT_EQ(reader.Read(), -1);
  reader.SetFilePointer(1000);
  EXPECT_EQ(reader.Read(), -1);
  reader.Close();
  reader.Seek(0);
  EXPECT_EQ(reader.Read(), -1);
}

TEST(TkwByteArrayReaderTest, BigEndianValues) {
  const std::uint8_t data[] = {0x01, 0x02, 0x03, 0xFF, 0x01, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFE,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x41};
  TkwByteArrayReader reader(data);
  EXPECT_EQ(reader.ReadOffset(3), 66051u);
  EXPECT_EQ(reader.ReadCard16(), 65281);
  reader.Seek(3);
  EXPECT_EQ(reader.ReadShort(), -255);
  reader.Seek(5);
  EXPECT_EQ(reader.ReadUnsignedShort(), 3);
  EXPECT_EQ(reader.ReadInt(), -2);
  reader.Seek(11);
  EXPECT_EQ(reader.ReadLong(), 3);
  reader.Seek(15);
  EXPECT_EQ(reader.ReadFloat(), 3.0f);  // by value, not by bit pattern
  EXPECT_EQ(reader.ReadChar(), u'A');
  reader.Seek(11);
  EXPECT_EQ(reader.ReadDouble(), 3.0);
  reader.Seek(0);
  EXPECT_EQ(reader.ReadOffset(0), 0u);
  EXPECT_EQ(reader.GetFilePointer(), 0);
}

TEST(TkwByteArrayReaderTest, ReadsAtTheEndCarryMinusOneOn) {
  const std::uint8_t data[] = {0x02};
  TkwByteArrayReader reader(data);
  EXPECT_EQ(reader.ReadUnsignedShort(), 2 * 256 - 1);
  EXPECT_EQ(reader.ReadShort(), -257);
  EXPECT_TRUE(reader.ReadBoolean());  // -1 is not 0
  EXPECT_EQ(reader.ReadInt(), -16843009);  // -1 * 2^24 - 2^16 - 2^8 - 1
}

TEST(TkwByteArrayReaderTest, ReadLine) {
  struct TCase {
    std::string_view data;
    std::vector<std::u16string> lines;  // successive ReadLine results
    int nextByte;                       // Read() after them
  };
  const TCase cases[] = {
      {"ab\r\nc", {u"ab", u"c", u""}, -1},
      {"ab\rc", {u"ab"}, 'c'},
      {"ab\r", {u"ab", u""}, -1},
      {"\n\nx", {u"", u"", u"x"}, -1},
      {"", {u""}, -1},
      {"\xE9\n", {u"\u00E9"}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.data);
    const std::vector<std::uint8_t> data = Bytes(c.data);
    TkwByteArrayReader reader(data);
    for (const std::u16string& line : c.lines) EXPECT_EQ(reader.ReadLine(), line);
    EXPECT_EQ(reader.Read(), c.nextByte);
  }
}

TEST(TkwByteArrayReaderTest, SkipStopsAtTheEnd) {
  const std::uint8_t data[8] = {};
  TkwByteArrayReader reader(data);
  reader.Seek(5);
  EXPECT_EQ(reader.SkipBytes(10), 0);
  EXPECT_EQ(reader.GetFilePointer(), 8);
  reader.Seek(5);
  EXPECT_EQ(reader.SkipBytes(3), 3);
  EXPECT_EQ(reader.GetFilePointer(), 8);
  EXPECT_EQ(reader.SkipBytes(-2), -2);
  EXPECT_EQ(reader.GetFilePointer(), 6);
  reader.Seek(5);
  EXPECT_EQ(reader.SkipBytes(2147483647), 0);
  EXPECT_EQ(reader.GetFilePointer(), 8);
}

TEST(TkwByteArrayReaderTest, BlockReads) {
  const std::uint8_t data[] = {1, 2, 3, 4, 5};
  TkwByteArrayReader reader(data);
  reader.Seek(3);
  EXPECT_EQ(reader.ReadBytes(4), (TkwByteArray{4, 5, 255, 255}));  // padded past the end
  EXPECT_TRUE(reader.ReadBytes(0).empty());
  EXPECT_TRUE(reader.ReadBytes(-1).empty());
  // A length no data could supply is refused instead of allocated.
  EXPECT_THROW(reader.ReadBytes(6), ExInvalidBuffer);
  EXPECT_THROW(reader.ReadBytes(2147483647), ExInvalidBuffer);

  reader.Seek(1);
  EXPECT_EQ(reader.ReadFully(), (TkwByteArray{2, 3, 4, 5}));
  EXPECT_EQ(reader.GetFilePointer(), 5);
  EXPECT_TRUE(reader.ReadFully().empty());

  std::uint8_t buffer[4] = {9, 9, 9, 9};
  reader.Seek(2);
  EXPECT_EQ(reader.Read(buffer), 3);  // only what the data holds
  EXPECT_EQ(reader.GetFilePointer(), 5);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[3], 9);
  reader.Seek(0);
  EXPECT_EQ(reader.Read(buffer, 1, 2), 2);
  EXPECT_EQ(buffer[1], 1);
  EXPECT_EQ(buffer[2], 2);
  EXPECT_THROW(reader.Read(buffer, 3, 2), EArgumentOutOfRangeException);
  EXPECT_THROW(reader.Read(buffer, -1, 1), EArgumentOutOfRangeException);

  const std::uint8_t text[] = {'A', 0x80};
  EXPECT_EQ(TkwByteArrayReader(text).GetString(), u"A\u20AC");
}

// --- TkwBinaryReader -------------------------------------------------------------------------------------

TEST(TkwBinaryReaderTest, LittleEndianValues) {
  MemoryStream stream;
  const std::uint8_t data[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0x80, 0x02, 0x00, 0x01,
                               0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  stream.WriteBuffer(data, sizeof data);
  const float f = 1.5f;
  const double d = -2.25;
  stream.WriteBuffer(&f, sizeof f);
  stream.WriteBuffer(&d, sizeof d);
  stream.SetPosition(0);
  TkwBinaryReader reader(stream);
  EXPECT_EQ(reader.ReadWord(), 0x1234);
  EXPECT_EQ(reader.ReadCardinal(), 0x12345678u);
  EXPECT_EQ(reader.ReadInt16(), -2);  // two bytes, as the name says
  EXPECT_EQ(reader.ReadShortInt(), -128);
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_FALSE(reader.ReadBoolean());
  EXPECT_EQ(reader.ReadUInt64(), 0x0807060504030201u);
  EXPECT_EQ(reader.ReadSingle(), 1.5f);
  EXPECT_EQ(reader.ReadDouble(), -2.25);
  stream.SetPosition(6);
  EXPECT_EQ(reader.ReadSmallInt(), -2);
  stream.SetPosition(6);
  EXPECT_EQ(reader.ReadSByte(), -2);
  stream.SetPosition(2);
  EXPECT_EQ(reader.ReadInteger(), 0x12345678);
  stream.SetPosition(11);
  EXPECT_EQ(reader.ReadInt64(), 0x0807060504030201);
}

TEST(TkwBinaryReaderTest, ReadsPastTheEnd) {
  const std::uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
  MemoryStream stream{std::span<const std::uint8_t>(data)};
  TkwBinaryReader reader(stream);
  stream.SetPosition(3);
  EXPECT_EQ(reader.ReadCardinal(), 0x07060504u);  // exactly four left
  stream.SetPosition(4);
  EXPECT_EQ(reader.ReadCardinal(), 0u);  // three left: nothing read
  EXPECT_EQ(stream.GetPosition(), 4);
  EXPECT_EQ(reader.ReadUInt32(), 0u);
  stream.SetPosition(7);
  EXPECT_EQ(reader.ReadByte(), 0);
  EXPECT_EQ(stream.GetPosition(), 7);
  EXPECT_EQ(reader.ReadUInt32(), 0u);
  EXPECT_THROW(reader.ReadWord(), EReadError);
  EXPECT_THROW(reader.ReadBoolean(), EReadError);
  EXPECT_THROW(reader.ReadDouble(), EReadError);
  stream.SetPosition(5);
  EXPECT_EQ(reader.ReadBytes(1000), (TkwByteArray{6, 7}));
  EXPECT_TRUE(reader.ReadBytes(0).empty());
}

TEST(TkwBinaryReaderTest, Strings) {
  struct TCase {
    std::vector<std::uint8_t> data;
    std::u16string text;       // when message is null
    const char* message;       // tavu::EStreamError expected
  };
  const TCase cases[] = {
      {{3, 'a', 'b', 'c', 'd'}, u"abc", nullptr},
      {{0}, u"", nullptr},
      {{4, 0xE2, 0x82, 0xAC, 'x'}, u"\u20ACx", nullptr},
      {{0x81, 0x01, 'a'}, u"", kMsgReadPastEnd},                   // 129 announced, 1 there
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x07}, u"", kMsgReadPastEnd},      // 2^31 - 1: refused before allocating
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, u"", kMsgInvalidStringLength},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x80}, u"", kMsgInvalid7BitInt},
      {{}, u"", nullptr},  // the length byte reads as 0 at the end
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data));
    MemoryStream stream{std::span<const std::uint8_t>(c.data)};
    TkwBinaryReader reader(stream);
    if (c.message == nullptr) {
      EXPECT_EQ(reader.ReadString(), c.text);
    } else {
      ExpectMessage<tavu::EStreamError>([&] { (void)reader.ReadString(); }, c.message);
    }
  }
  const std::uint8_t utf16[] = {4, 'h', 0, 0xAC, 0x20};
  MemoryStream stream{std::span<const std::uint8_t>(utf16)};
  EXPECT_EQ(TkwBinaryReader(stream, TkwTextEncoding::Unicode).ReadString(), u"h\u20AC");
}

TEST(TkwBinaryReaderTest, Characters) {
  // a, e-acute, euro, an emoji beyond the BMP, a stray continuation byte, a truncated sequence, then z.
  const std::vector<std::uint8_t> data = Bytes("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xE2\x82z");
  MemoryStream stream(data);
  TkwBinaryReader reader(stream);
  EXPECT_EQ(reader.PeekChar(), 'a');
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(reader.ReadChar(), U'a');
  EXPECT_EQ(reader.Read(), 0xE9);
  EXPECT_EQ(reader.Read(), 0x20AC);
  EXPECT_EQ(reader.Read(), 0x1F600);
  EXPECT_EQ(reader.Read(), 0xFFFD);
  EXPECT_EQ(reader.Read(), 0xFFFD);  // E2 82 then 'z': the z is not swallowed
  EXPECT_EQ(reader.Read(), 'z');
  EXPECT_EQ(reader.Read(), -1);
  EXPECT_EQ(reader.PeekChar(), -1);
  ExpectMessage<tavu::EStreamError>([&] { (void)reader.ReadChar(); }, kMsgReadPastEnd);

  // Character arrays count UTF-16 units; a pair that does not fit stays for the next read.
  stream.SetPosition(3);
  char16_t buffer[4] = {};
  EXPECT_EQ(reader.Read(buffer, 1, 2), 1);
  EXPECT_EQ(buffer[1], u'\u20AC');
  EXPECT_EQ(stream.GetPosition(), 6);
  EXPECT_EQ(reader.Read(buffer, 0, 4), 4);
  EXPECT_EQ(std::u16string(buffer, 4), u"\U0001F600\uFFFD\uFFFD");
  stream.SetPosition(0);
  EXPECT_EQ(reader.ReadChars(3), u"a\u00E9\u20AC");
  EXPECT_EQ(reader.ReadChars(100), u"\U0001F600\uFFFD\uFFFDz");

  const std::uint8_t ansi[] = {0x80, 'b'};
  MemoryStream ansiStream{std::span<const std::uint8_t>(ansi)};
  TkwBinaryReader ansiReader(ansiStream, TkwTextEncoding::ANSI);
  EXPECT_EQ(ansiReader.ReadChars(5), u"\u20ACb");
  const std::uint8_t utf16[] = {0x3D, 0xD8, 0x00, 0xDE, 'x'};
  MemoryStream utf16Stream{std::span<const std::uint8_t>(utf16)};
  TkwBinaryReader utf16Reader(utf16Stream, TkwTextEncoding::Unicode);
  EXPECT_EQ(utf16Reader.Read(), 0xD83D);
  EXPECT_EQ(utf16Reader.Read(), 0xDE00);
  EXPECT_EQ(utf16Reader.Read(), -1);  // half a unit
}

TEST(TkwBinaryReaderTest, ArgumentChecks) {
  MemoryStream stream(Bytes("abcdef"));
  TkwBinaryReader reader(stream);
  std::uint8_t bytes[4];
  char16_t chars[4];
  using tavu::EArgumentOutOfRangeException;
  ExpectMessage<EArgumentOutOfRangeException>([&] { (void)reader.ReadBytes(-1); }, kMsgCountNegative);
  ExpectMessage<EArgumentOutOfRangeException>([&] { (void)reader.ReadChars(-1); }, kMsgCountNegative);
  ExpectMessage<EArgumentOutOfRangeException>([&] { (void)reader.Read(bytes, -1, 1); }, kMsgIndexNegative);
  ExpectMessage<EArgumentOutOfRangeException>([&] { (void)reader.Read(bytes, 0, -1); }, kMsgCountNegative);
  ExpectMessage<EArgumentOutOfRangeException>([&] { (void)reader.Read(bytes, 1, 4); }, kMsgInvalidOffLen);
  ExpectMessage<EArgumentOutOfRangeException>([&] { (void)reader.Read(chars, 5, 0); }, kMsgInvalidOffLen);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(reader.Read(bytes, 1, 3), 3);
  EXPECT_EQ(bytes[1], 'a');

  ExpectMessage<tavu::EArgumentNilException>([] { TkwBinaryReader r(std::unique_ptr<Stream>{}); },
                                             kMsgArgumentNil);
  EXPECT_THROW(TkwBinaryReader("/nonexistent/font.pfb", TkwTextEncoding::UTF8), EFOpenError);
}

TEST(TkwBinaryReaderTest, ClosingAnOwnedStreamLeavesAnEmptyOne) {
  TkwBinaryReader owning(std::make_unique<MemoryStream>(Bytes("xyz")));
  EXPECT_EQ(owning.ReadByte(), 'x');
  owning.Close();
  EXPECT_EQ(owning.ReadByte(), 0);
  EXPECT_EQ(owning.Read(), -1);
  EXPECT_THROW(owning.ReadWord(), EReadError);

  MemoryStream stream(Bytes("xyz"));
  TkwBinaryReader borrowing(stream);
  borrowing.Close();  // not owned: stays readable
  EXPECT_EQ(borrowing.ReadByte(), 'x');
  EXPECT_EQ(&borrowing.GetBaseStream(), &stream);
}

}  // namespace
}  // namespace kw
