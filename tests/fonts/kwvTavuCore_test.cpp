#include "kwvTavuCore.h"

#include <gtest/gtest.h>

#include "kwvTavuByteReaders.h"

namespace kw {
namespace {

TEST(TkwRecListTest, AddingAListMovesItsRecordsInOrder) {
  TkwRecList target;
  EXPECT_EQ(target.Add(MakeMoveTo({1, 2})), 0);
  TkwRecList donor;
  donor.Add(MakeLineTo({1, 2}, {3, 4}));
  donor.Add(MakeClosePath({3, 4}, {1, 2}));
  target.Add(std::move(donor));
  EXPECT_EQ(donor.GetCount(), 0);  // NOLINT(bugprone-use-after-move): the donor is emptied, not destroyed
  ASSERT_EQ(target.GetCount(), 3);
  EXPECT_EQ(target.GetInstruction(1).Name, "lineto");
  EXPECT_EQ(target.GetInstruction(2).Name, "closepath");
  EXPECT_THROW(target.GetInstruction(3), EArgumentOutOfRangeException);
  EXPECT_THROW(target.GetInstruction(-1), EArgumentOutOfRangeException);
}

TEST(InstructionsTest, FactoriesFillTheFieldsTheDrawingSideReads) {
  const Instructions move = MakeMoveTo({5, -6});
  EXPECT_EQ(move.Name, "moveto");
  EXPECT_EQ(move.X, 5);
  EXPECT_EQ(move.Y, -6);
  EXPECT_EQ(move.prev, (TkwPointF{5, -6}));
  EXPECT_EQ(move.pt2, (TkwPointF{5, -6}));

  const Instructions line = MakeLineTo({1, 1}, {2, 3});
  EXPECT_EQ(line.prev, (TkwPointF{1, 1}));
  EXPECT_EQ(line.pt2, (TkwPointF{2, 3}));
  EXPECT_EQ(line.X, 2);
  EXPECT_EQ(line.Y, 3);

  const Instructions curve = MakeCurveTo({0, 0}, {1, 0}, {1, 1}, {0, 1});
  EXPECT_EQ(curve.pt3[0], (TkwPointF{0, 0}));
  EXPECT_EQ(curve.pt3[3], (TkwPointF{0, 1}));

  // The closing line is drawn from prev to strt; the scalar copies must agree with the points.
  const Instructions close = MakeClosePath({7, 8}, {1, 2});
  EXPECT_EQ(close.prev, (TkwPointF{7, 8}));
  EXPECT_EQ(close.prevx, 7);
  EXPECT_EQ(close.prevy, 8);
  EXPECT_EQ(close.strt, (TkwPointF{1, 2}));
  EXPECT_EQ(close.strtx, 1);
  EXPECT_EQ(close.strty, 2);

  const Instructions transform = MakeTransformMatrix({1, 0}, {0, 1}, {1, 0.5f});
  EXPECT_EQ(transform.Name, "transformmatrix");
  EXPECT_EQ(transform.pt3[2], (TkwPointF{1, 0.5f}));
  EXPECT_EQ(MakeClose().Name, "close");
  EXPECT_EQ(MakeAddShape().Name, "addshape");
}

TEST(ByteOrderTest, SwapsAndByteStrings) {
  EXPECT_EQ(SwapBytes32(0x01020304u), 0x04030201u);
  EXPECT_EQ(SwapBytes32(0xFF000080u), 0x800000FFu);
  EXPECT_EQ(SwapBytes16(0x00001234u), 0x00003412u);
  EXPECT_EQ(SwapBytes16(0xAABB1234u), 0xAABB3412u);  // the upper half stays
  const std::uint8_t tag[] = {'g', 'l', 'y', 'f', 0x80};
  EXPECT_EQ(BytesToString(tag), u"glyf\u20AC");  // through the ANSI code page
}

TEST(StandardCodeNamesTest, KeysAreOctalCodesReadAsDecimal) {
  struct TCase {
    int code;
    int key;
    const char* name;  // nullptr: no entry
  };
  const TCase cases[] = {{32, 40, "space"},      {65, 101, "A"},        {126, 176, "asciitilde"},
                         {234, 352, "OE"},       {251, 373, "germandbls"}, {176, 260, nullptr},
                         {0, 0, nullptr},        {-3, 0, nullptr},      {31, 37, nullptr}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(StandardCodeNameKey(c.code), c.key);
    const auto name = FindStandardCodeName(c.key);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value());
    } else {
      EXPECT_EQ(name, std::string_view(c.name));
    }
  }
  EXPECT_EQ(StandardCodeNameKey(2147483647), 2147483647);  // 11 octal digits saturate
}

TEST(StandardCodeNamesTest, OutlivesEveryBinaryReader) {
  // Readers come and go while accented glyphs are composed; the table must not go with them.
  const auto before = FindStandardCodeName(StandardCodeNameKey('A'));
  {
    MemoryStream stream;
    TkwBinaryReader reader(stream);
    TkwBinaryReader owning(std::make_unique<MemoryStream>());
  }
  EXPECT_EQ(FindStandardCodeName(StandardCodeNameKey('A')), before);
  EXPECT_EQ(FindStandardCodeName(StandardCodeNameKey(0xE1)), std::string_view("AE"));
}

}  // namespace
}  // namespace kw
