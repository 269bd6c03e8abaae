#include "kwvType1CFFCharsets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kwvType1CFFHandler.h"

namespace kw {
namespace {

// tables.txt holds what fontTools knows of the standard strings, the predefined charsets and the
// Standard encoding (scripts/make_cff_fixtures.py).
TEST(TkwCFFCharsetsTest, PredefinedTablesMatchFontTools) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/fonts/cff/tables.txt");
  ASSERT_TRUE(in.good());
  const TkwCFFISOAdobeCharset isoAdobe;
  const TkwCFFExpertCharset expert;
  const TkwCFFExpertSubsetCharset expertSubset;
  const TkwCFFStandardEncoding standard;
  int strings = 0, standardCodes = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "string") {
      int sid = 0;
      std::string name;
      fields >> sid >> name;
      EXPECT_EQ(TkwCFFStandardStrings::GetName(sid), name) << sid;
      EXPECT_EQ(TkwCFFStandardStrings::GetSID(name), sid) << name;
      ++strings;
    } else if (kind == "charset") {
      std::string which, name;
      int glyph = 0;
      fields >> which >> glyph >> name;
      const TkwCFFCharset& charset = which == "isoadobe" ? static_cast<const TkwCFFCharset&>(isoAdobe)
                                     : which == "expert" ? static_cast<const TkwCFFCharset&>(expert)
                                                         : expertSubset;
      ASSERT_LT(std::size_t(glyph - 1), charset.GetSIDNamePairs().size()) << which;
      const TkwCFFSIDNameCharsetPair& pair = charset.GetSIDNamePairs()[std::size_t(glyph - 1)];
      EXPECT_EQ(pair.FCharsetName, name) << which << " " << glyph;
      EXPECT_EQ(pair.FCharsetSID, TkwCFFStandardStrings::GetSID(name)) << which << " " << glyph;
    } else if (kind == "standard") {
      int code = 0;
      std::string name;
      fields >> code >> name;
      EXPECT_EQ(standard.GetSID(code), TkwCFFStandardStrings::GetSID(name)) << code;
      ++standardCodes;
    }
  }
  EXPECT_EQ(strings, kCFFStandardStringCount);
  EXPECT_EQ(isoAdobe.GetSIDNamePairs().size(), 228u);
  EXPECT_EQ(expert.GetSIDNamePairs().size(), 165u);
  EXPECT_EQ(expertSubset.GetSIDNamePairs().size(), 86u);
  EXPECT_EQ(standard.GetEncodingPairs().size(), 256u);
  EXPECT_EQ(standard.GetSID(1), 0);  // unassigned
  EXPECT_GT(standardCodes, 140);
  EXPECT_EQ(TkwCFFStandardStrings::GetName(391), "");
}

TEST(TkwCFFCharsetsTest, EncodingLookups) {
  const TkwCFFStandardEncoding standard;
  const TkwCFFExpertEncoding expert;
  struct TCase {
    const TkwCFFEncoding& Encoding;
    int Code;
    int SID;
  };
  const TCase cases[] = {{standard, 65, 34}, {standard, 200, 131}, {standard, 251, 149}, {expert, 0, 0},
                         {expert, 33, 229},  {expert, 255, 378},   {expert, 47, 99},     {standard, 300, -1}};
  for (const TCase& c : cases) EXPECT_EQ(c.Encoding.GetSID(c.Code), c.SID) << c.Code;
  EXPECT_EQ(standard.GetCode(34), 65);

  TkwCFFEncoding custom;
  custom.Add(65, 400);
  custom.Add(65, 401);
  custom.AddSupplement(66, 402);
  EXPECT_EQ(custom.GetSID(65), 401);
  EXPECT_EQ(custom.GetSID(66), 402);
  EXPECT_EQ(custom.GetCode(400), 65);
  EXPECT_EQ(custom.GetCode(7), -1);

  TkwCFFCharset charset;
  charset.Add(34, "A");
  charset.Add(35, "A");
  EXPECT_EQ(charset.GetName(34), "A");
  EXPECT_EQ(charset.GetName(36), "");
  EXPECT_EQ(charset.GetSID("A"), 35);
  EXPECT_EQ(charset.GetSID("B"), -1);
}

TEST(TkwCFFCharsetsTest, ReadingCharsets) {
  TkwType1CFFHandler handler;  // no String INDEX: SIDs past the standard strings get made-up names
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    int Glyphs;
    std::vector<int> SIDs;
    std::vector<std::string> Names;
  };
  const TCase cases[] = {
      {{0, 0, 34, 0, 35, 2, 0, 9, 9}, 4, {34, 35, 512}, {"A", "B", "glyph512"}},
      {{1, 0x01, 0x87, 1, 0x01, 0xF4, 0}, 4, {391, 392, 500}, {"glyph391", "glyph392", "glyph500"}},
      {{2, 0, 34, 0, 1, 0, 66, 0, 0}, 4, {34, 35, 66}, {"A", "B", "a"}},
      {{2, 0, 1, 0xFF, 0xFF}, 3, {1, 2}, {"space", "exclam"}},  // a range longer than the font
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Bytes[0]));
    TkwByteArrayReader reader(c.Bytes);
    const auto charset = handler.ReadCharset(reader, c.Glyphs);
    ASSERT_EQ(charset->GetSIDNamePairs().size(), c.SIDs.size());
    for (std::size_t i = 0; i < c.SIDs.size(); ++i) {
      EXPECT_EQ(charset->GetSIDNamePairs()[i].FCharsetSID, c.SIDs[i]);
      EXPECT_EQ(charset->GetSIDNamePairs()[i].FCharsetName, c.Names[i]);
    }
  }
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{0, 0, 34}, {1, 0, 34}, {3}}) {
    TkwByteArrayReader reader(bytes);
    EXPECT_THROW(handler.ReadCharset(reader, 4), EArgumentOutOfRangeException);
  }
}

}  // namespace
}  // namespace kw
