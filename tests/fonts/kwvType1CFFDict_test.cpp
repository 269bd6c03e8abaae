#include "kwvType1CFFDict.h"

#include <gtest/gtest.h>

#include <vector>

namespace kw {
namespace {

using TBytes = std::vector<std::uint8_t>;

TEST(TkwCFFDictTest, Operands) {
  struct TCase {
    TBytes Dict;
    double Value;
  };
  const TCase cases[] = {
      {{0x8B, 0x11}, 0},           {{0x20, 0x11}, -107},          {{0xF6, 0x11}, 107},
      {{0xF7, 0x00, 0x11}, 108},   {{0xFE, 0xFF, 0x11}, -1131},   {{0x1C, 0xFC, 0x18, 0x11}, -1000},
      {{0x1D, 0x00, 0x01, 0x86, 0xA0, 0x11}, 100000},              {{0x1D, 0x7F, 0xFF, 0xFF, 0xFF, 0x11}, 2147483647},
      {{0x1E, 0xE2, 0xA5, 0xFF, 0x11}, -2.5},                      {{0x1E, 0x0A, 0x00, 0x1F, 0x11}, 0.001},
      {{0x1E, 0x1A, 0x25, 0xFF, 0x11}, 1.25},                      {{0x1E, 0x1C, 0x3F, 0x11}, 0.001},
      {{0x1E, 0x2B, 0x2F, 0x11}, 200},                             {{0x1E, 0xAB, 0xFF, 0x11}, 0},  // malformed
      {{0x16, 0x11}, 0},  // reserved
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Dict));
    const TkwCFFData dict = TkwCFFHeaderAndIndexReader::ReadDictData(c.Dict);
    const TkwCFFDictEntry* entry = dict.GetEntry("Charstrings");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetOperands().size(), 1u);
    EXPECT_DOUBLE_EQ(entry->GetOperand(0), c.Value);
  }
}

TEST(TkwCFFDictTest, OperatorsAndEntries) {
  // LanguageGroup (12 17), an unregistered 12 15, a repeated Weight whose last entry wins, then an entry
  // cut short before its operator.
  const TBytes bytes{0x8C, 0x0C, 0x11, 0x8D, 0x0C, 0x0F, 0x8E, 0x04, 0x8F, 0x04, 0x1C, 0x01};
  const TkwCFFData dict = TkwCFFHeaderAndIndexReader::ReadDictData(bytes);
  ASSERT_EQ(dict.GetEntries().size(), 4u);
  EXPECT_EQ(dict.GetEntry("LanguageGroup")->GetOperand(0), 1);
  EXPECT_EQ(dict.GetEntries()[1].GetOperator(), nullptr);
  EXPECT_EQ(dict.GetEntry("Weight")->GetOperand(0), 4);
  EXPECT_EQ(dict.GetEntry(TkwCFFCommands::TwoByteKey(17)), dict.GetEntry("LanguageGroup"));
  EXPECT_EQ(dict.GetEntry("nosuchoperator"), nullptr);
  EXPECT_THROW((void)dict.GetEntry("Weight")->GetOperand(1), EArgumentOutOfRangeException);

  struct TCase {
    int Key;
    const char* Name;
  };
  for (const TCase c : {TCase{0, "version"}, TCase{17, "Charstrings"}, TCase{121, "isFixedPitch"},
                        TCase{129, "BlueScale"}, TCase{1210, "BlueShift"}, TCase{1236, "FDArray"},
                        TCase{1238, "FontName"}}) {
    const TkwCFFCommands* command = TkwCFFCommands::GetOperator(c.Key);
    ASSERT_NE(command, nullptr) << c.Key;
    EXPECT_EQ(command->GetCommandName(), c.Name);
    EXPECT_EQ(TkwCFFCommands::GetOperator(c.Name), command);
  }
  EXPECT_EQ(TkwCFFCommands::GetOperator(12), nullptr);
  EXPECT_EQ(TkwCFFCommands::GetOperator(1215), nullptr);
}

TEST(TkwCFFDictTest, Indexes) {
  {
    const TBytes bytes{0, 0, 0xAA};
    TkwByteArrayReader reader(bytes);
    EXPECT_EQ(TkwCFFHeaderAndIndexReader::ReadIndexData(reader).GetCount(), 0);
    EXPECT_EQ(reader.GetFilePointer(), 2);  // an empty INDEX is two bytes long
  }
  {
    const TBytes bytes{0, 2, 1, 1, 3, 4, 'a', 'b', 'c', 0xAA};
    TkwByteArrayReader reader(bytes);
    const TkwCFFIndex index = TkwCFFHeaderAndIndexReader::ReadIndexData(reader);
    ASSERT_EQ(index.GetCount(), 2);
    EXPECT_EQ(index.GetBytes(0), (TkwByteArray{'a', 'b'}));
    EXPECT_EQ(index.GetBytes(1), (TkwByteArray{'c'}));
    EXPECT_EQ(reader.GetFilePointer(), 9);
    EXPECT_THROW((void)index.GetObject(2), EArgumentOutOfRangeException);
  }
  const TBytes malformed[] = {
      {0},                                   // count cut short
      {0, 1, 5, 1, 2},                       // offSize 5
      {0, 2, 1, 1, 3, 2, 'a', 'b'},          // offsets run backwards
      {0, 1, 1, 1, 9, 'a'},                  // data past the end
      {0, 1, 1, 0, 1},                       // offset 0
      {0xFF, 0xFF, 4, 0, 0, 0, 1},           // far more offsets than bytes
  };
  for (const TBytes& bytes : malformed) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    TkwByteArrayReader reader(bytes);
    EXPECT_THROW(TkwCFFHeaderAndIndexReader::ReadIndexData(reader), EArgumentOutOfRangeException);
  }
}

TEST(TkwCFFDictTest, LayoutKeepsFirstNonEmptyValue) {
  TkwCFFDataLayout layout;
  layout.AddValueToTopDict("Notice", std::string());
  layout.AddValueToTopDict("isFixedPitch", false);
  layout.AddValueToTopDict("ItalicAngle", -12.0);
  layout.AddValueToTopDict("ItalicAngle", 3.0);
  EXPECT_FALSE(layout.GetTopDict().contains("Notice"));
  EXPECT_FALSE(layout.GetTopDict().contains("isFixedPitch"));
  EXPECT_EQ(std::get<double>(layout.GetTopDict().at("ItalicAngle")), -12.0);
}

}  // namespace
}  // namespace kw
