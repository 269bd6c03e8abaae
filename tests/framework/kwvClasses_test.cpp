#include "kwvClasses.h"

#include <gtest/gtest.h>

#include "kwExceptions.h"

namespace kw {
namespace {

TEST(TkwExtMemStreamTest, BigEndianReadsAndWrites) {
  TkwExtMemStream s;
  s.WriteULong(0x01020304);
  s.WriteUShort(0xFFFE);
  s.WriteShort(-2);
  s.WriteLong(-1);
  s.WriteByte(7);
  s.WriteString("ab");
  const std::uint16_t shorts[] = {0x0102, 0xA0B0};
  s.WriteUShortArray(shorts);
  const std::uint32_t longs[] = {0xDEADBEEF};
  s.WriteULongArray(longs);
  const std::uint8_t bytes[] = {9, 8};
  s.WriteByteArray(bytes);
  const std::vector<std::uint8_t> expected = {1, 2, 3, 4, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 7, 'a',
                                              'b', 1, 2, 0xA0, 0xB0, 0xDE, 0xAD, 0xBE, 0xEF, 9, 8};
  EXPECT_EQ(s.GetData(), expected);

  s.SetPosition(0);
  EXPECT_EQ(s.ReadULong(), 0x01020304u);
  EXPECT_EQ(s.ReadShort(), -2);  // FF FE
  s.SkipBytes(-2);
  EXPECT_EQ(s.ReadUShort(), 65534);
  EXPECT_EQ(s.ReadUShort(), 0xFFFE);
  EXPECT_EQ(s.ReadLong(), -1);
  EXPECT_EQ(s.ReadByte(), 7);
  EXPECT_EQ(s.ReadString(2), "ab");
  EXPECT_EQ(s.ReadString(-3), "");
}

TEST(TkwExtMemStreamTest, ReadsPastTheEndRaiseWithPosition) {
  TkwExtMemStream s(std::vector<std::uint8_t>{1, 2, 3});
  s.SetPosition(2);
  try {
    s.ReadUShort();
    FAIL() << "read past the end";
  } catch (const ExInvalidBuffer& e) {
    EXPECT_EQ(e.GetOffset(), 2u);
  }
  EXPECT_EQ(s.GetPosition(), 2);  // a failed read moves nothing
  EXPECT_THROW(s.ReadString(1000000), ExInvalidBuffer);
  EXPECT_THROW(s.ReadULong(), ExInvalidBuffer);
  EXPECT_EQ(s.ReadByte(), 3);
  EXPECT_THROW(s.ReadByte(), ExInvalidBuffer);
  s.SetPosition(10);  // beyond the end
  EXPECT_THROW(s.ReadByte(), ExInvalidBuffer);
}

TEST(TkwExtMemStreamTest, SkipBytesClampsAndPadTo4Bytes) {
  TkwExtMemStream s(std::vector<std::uint8_t>(20, 0));
  s.SetPosition(4);
  EXPECT_EQ(s.SkipBytes(-10), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  s.SkipBytes(100);
  EXPECT_EQ(s.GetPosition(), 20);

  TkwExtMemStream five(std::vector<std::uint8_t>(5, 1));
  five.PadTo4Bytes();
  EXPECT_EQ(five.GetSize(), 8);
  EXPECT_EQ(five.GetPadSize(), 3);
  EXPECT_EQ(five.GetData()[7], 0);
  TkwExtMemStream eight(std::vector<std::uint8_t>(8, 1));
  eight.PadTo4Bytes();
  EXPECT_EQ(eight.GetSize(), 8);
  EXPECT_EQ(eight.GetPadSize(), 0);
  EXPECT_EQ(eight.GetPosition(), 8);
}

TEST(TkwExtMemStreamTest, ReadByteArray) {
  TkwExtMemStream s(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  std::uint8_t out[3] = {};
  EXPECT_EQ(s.ReadByteArray(out, 3, 1), 3);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[2], 4);
  EXPECT_THROW(s.ReadByteArray(out, 4, 0), ExInvalidBuffer);  // more than the target holds
}

TEST(TWideStringsTest, IndexedAccessNeverRaises) {
  TWideStrings list;
  EXPECT_EQ(list.Add(u"a"), 0);
  list.Add(u"b");
  list.Insert(0, u"x");
  EXPECT_EQ(list.Get(0), u"x");
  EXPECT_EQ(list.Get(1), u"a");
  list.Insert(4, u"y");  // beyond Count: nothing
  EXPECT_EQ(list.Count(), 3);
  list.Insert(3, u"z");  // at Count: appends
  EXPECT_EQ(list.Get(3), u"z");
  EXPECT_EQ(list.Get(9), u"");
  EXPECT_EQ(list.Get(-1), u"");
  list.Put(4, u"w");  // at Count: appends
  list.Put(9, u"v");  // elsewhere: nothing
  list.Put(0, u"X");
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Get(0), u"X");
  EXPECT_EQ(list.Delete(1), u"");
  EXPECT_EQ(list.Delete(17), u"");
  EXPECT_EQ(list.Get(1), u"b");
  EXPECT_EQ(list.IndexOf(u"x"), -1);
  EXPECT_EQ(list.IndexOfIgnoreCase(u"x"), 0);
  EXPECT_EQ(list.IndexOf(u"X"), 0);
}

TEST(TWideStringsTest, SetTextStrLines) {
  struct Case { UnicodeString text; std::vector<UnicodeString> lines; };
  const Case cases[] = {
      {u"a\r\nb\n\nc", {u"a", u"b", u"", u"c"}},
      {u"a\r\n", {u"a"}},
      {u"", {}},
      {u"\r\r", {u"", u""}},
      {u"x\ry", {u"x", u"y"}},
  };
  for (const auto& c : cases) {
    TWideStrings list;
    list.Add(u"old");
    list.SetTextStr(c.text);
    ASSERT_EQ(list.Count(), static_cast<int>(c.lines.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Get(i), c.lines[static_cast<std::size_t>(i)]);
  }
}

TEST(TWideStringsTest, LoadFromStreamReadsUtf16LittleEndianFromPosition) {
  // skip byte, BOM, "a", CR LF, U+00E9, then one odd byte
  MemoryStream s(std::vector<std::uint8_t>{0x99, 0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0xE9, 0, 0x41});
  s.SetPosition(1);
  TWideStrings list;
  list.LoadFromStream(s);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), u"\uFEFFa");  // the byte-order mark stays
  EXPECT_EQ(list.Get(1), u"\u00E9");
  EXPECT_THROW(list.LoadFromFile("/nonexistent/file.txt"), EFOpenError);
}

TEST(TkwBaseDocumentTest, AbstractOperationsRaise) {
  TkwBaseDocument doc;
  TkwBaseDocument other;
  EXPECT_THROW(doc.Assign(other, u""), EAbstractError);
  TkwBasePage page;
  TkwBaseCanvas canvas;
  page.Draw(canvas);  // the item Draw stays available and does nothing
}

}  // namespace
}  // namespace kw
