#include "kwvCIDHandler.h"

#include <gtest/gtest.h>

#include <string>

#include "FontOracle.h"
#include "Streams.h"

namespace kw {
namespace {

std::string CffFixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/fonts/cff/" + name; }

// Every CID of a CID-keyed program drawn by its CID, as FreeType draws it (a bare CFF's glyph index is the
// CID there too).
void ExpectAllGlyphsMatch(TkwBaseFont& font, const std::map<int, UnicodeString>& cids, const std::string& file) {
  const test::FontOracle oracle(file);
  for (const auto& [cid, name] : cids) {
    SCOPED_TRACE(cid);
    const auto actual = font.GetOutlineForGlyphID(cid, 1000, 72, EncodingType::None);
    const auto expected = oracle.GetOutline(static_cast<unsigned>(cid));
    EXPECT_TRUE(test::OutlinesMatch(actual.get(), expected.get()));
  }
}

TEST(TkwCIDFontHandlerTest, CorpusProgramMatchesFreeType) {
  const std::string file = CffFixture("cid_cff.cff");
  MemoryStream stream(ReadFileBytes(file));
  TkwCIDFontHandler cid;
  ASSERT_TRUE(cid.Check(stream));
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(cid.FontName(), u"ERGTBC+NeoSansIntel");
  EXPECT_EQ(cid.NumGlyphs(), 49);
  EXPECT_EQ(cid.FullName(), u"NeoSansIntel");
  EXPECT_EQ(cid.Weight(), u"Regular");
  EXPECT_EQ(cid.Bbox(), (std::vector<int>{-100, -216, 1084, 980}));
  EXPECT_EQ(cid.Ascender(), 980);
  EXPECT_EQ(cid.Units_per_em(), 1000);
  EXPECT_FLOAT_EQ(cid.ExpansionFactor(), 0);
  EXPECT_TRUE(cid.BlueValues().empty());
  // CID 34 is named by its standard string.
  EXPECT_EQ(cid.GetGlyphName(34), u"A");
  ExpectAllGlyphsMatch(cid, cid.GetGlyphIdNameDict(), file);

  // The CFF reader accepts the same program and draws the same glyphs.
  TkwType1CFFHandler cff;
  ASSERT_TRUE(cff.Check(stream));
  ExpectAllGlyphsMatch(cff, cid.GetGlyphIdNameDict(), file);
}

// Two font dictionaries whose local subroutine 0 differs; glyphs of both, selected by FDSelect format 0
// and format 3. CIDs 30-45 are NimbusSans glyphs with their own subroutines, 392, 500 and 501 synthetic.
TEST(TkwCIDFontHandlerTest, FontDictionariesSupplyLocalSubroutines) {
  for (const char* name : {"cid_fdselect0.cff", "cid_fdselect3.cff"}) {
    SCOPED_TRACE(name);
    const std::string file = CffFixture(name);
    TkwCIDFontHandler cid;
    bool isCID = false;
    const std::vector<std::uint8_t> data = ReadFileBytes(file);
    ASSERT_TRUE(cid.Check(data, isCID));
    EXPECT_TRUE(isCID);
    const std::map<int, UnicodeString> cids = cid.GetGlyphIdNameDict();
    ASSERT_EQ(cids.size(), 20u);
    EXPECT_EQ(cids.at(392), u"Identity");  // String INDEX entry 1
    EXPECT_EQ(cids.at(500), u"glyph500");  // beyond the String INDEX
    EXPECT_EQ(cids.at(501), u"glyph501");
    ExpectAllGlyphsMatch(cid, cids, file);
  }
}

TEST(TkwCIDFontHandlerTest, EmptySetIsAcceptedButHasNoFont) {
  const std::vector<std::uint8_t> data{1, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  TkwCIDFontHandler cid;
  bool isCID = false;
  EXPECT_TRUE(cid.Check(data, isCID));
  EXPECT_THROW((void)cid.NumGlyphs(), EArgumentOutOfRangeException);
  EXPECT_THROW((void)cid.GetOutlineForGlyphID(1, 12, 72, EncodingType::None), EArgumentOutOfRangeException);
  EXPECT_FALSE(cid.IsCharCodeAvailable(65, EncodingType::None));
  const std::vector<std::uint8_t> wrongHeader{1, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(cid.Check(wrongHeader, isCID));
}

}  // namespace
}  // namespace kw
