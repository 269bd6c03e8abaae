#include "kwvPDCIDFont.h"

#include <gtest/gtest.h>

#include "FontTestUtil.h"
#include "kwvPDCMapParser.h"

namespace kw::test {
namespace {

struct TShown {
  int Result = 0;
  int Processed = 0;
  std::uint16_t Code = 0;
  double Dx = 0, Dy = 0;
};

TShown Show(TkwPDFont& font, std::u16string_view str, int index = 1) {
  TShown s;
  AnsiString name = "x";
  double ox = 1, oy = 1;
  s.Result = font.GetNextChar(str, index, s.Processed, s.Code, name, s.Dx, s.Dy, ox, oy);
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 0);
  return s;
}

// Two bytes of a shown string, one per position.
std::u16string Code2(std::uint16_t code) {
  return std::u16string{static_cast<char16_t>(code >> 8), static_cast<char16_t>(code & 0xFF)};
}

constexpr const char* kInfo = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";

// A Type0 font over descendant object 5 (plus further bodies 6 ...).
std::string Type0(std::string_view encoding, std::string_view extra = {}) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding " + std::string(encoding) +
         " /DescendantFonts [5 0 R] " + std::string(extra) + " >>";
}

std::string Descendant(std::string_view subtype, std::string_view entries, std::string_view info = kInfo) {
  return "<< /Type /Font /Subtype /" + std::string(subtype) + " /BaseFont /Test " + std::string(info) + " " +
         std::string(entries) + " >>";
}

TkwPDCIDFont* CIDFont(TFontDoc& doc) {
  auto* font = dynamic_cast<TkwPDCIDFont*>(doc.Font());
  EXPECT_NE(font, nullptr);
  return font;
}

TEST(TkwPDCIDFontTest, HorizontalAdvancesFromWAndDW) {
  struct TCase {
    const char* Entries;
    std::uint16_t CID;
    double Advance;
  };
  const TCase cases[] = {
      {"/W [1 [500 600] 10 20 700] /DW 1000", 1, 0.5},
      {"/W [1 [500 600] 10 20 700] /DW 1000", 2, 0.6},
      {"/W [1 [500 600] 10 20 700] /DW 1000", 15, 0.7},
      {"/W [1 [500 600] 10 20 700] /DW 1000", 5, 1.0},
      {"", 7, 1.0},
      // The first entry holding a CID wins over later ones.
      {"/W [10 20 700 5 30 300 15 [900]]", 15, 0.7},
      {"/W [10 20 700 5 30 300 15 [900]]", 25, 0.3},
      {"/W [10 20 700 5 30 300 15 [900]]", 6, 0.3},
      // Malformed elements are stepped over.
      {"/W [/Bad 3 [250 /x 400]] /DW 2000", 3, 0.25},
      {"/W [/Bad 3 [250 /x 400]] /DW 2000", 4, 0.4},
      {"/W [/Bad 3 [250 /x 400]] /DW 2000", 5, 2.0},
      {"/W [1 2 /x 3 3 300]", 3, 0.3},
      {"/W [1 2 /x 3 3 300]", 1, 1.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Entries) + " CID " + std::to_string(c.CID));
    TFontDoc doc(Type0("/Identity-H"), {Descendant("CIDFontType0", c.Entries)});
    TkwPDCIDFont* font = CIDFont(doc);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsCIDFont());
    const TShown s = Show(*font, Code2(c.CID));
    EXPECT_EQ(s.Result, 1);
    EXPECT_EQ(s.Processed, 2);
    EXPECT_EQ(s.Code, c.CID);
    EXPECT_DOUBLE_EQ(s.Dx, c.Advance);
    EXPECT_EQ(s.Dy, 0);
    EXPECT_DOUBLE_EQ(font->GetCharWidth(c.CID), c.Advance);
  }
}

TEST(TkwPDCIDFontTest, CIDToGIDMapStream) {
  TFontDoc doc(Type0("/Identity-H"), {Descendant("CIDFontType2", "/CIDToGIDMap 6 0 R"),
                                      StreamBody(std::string("\x00\x05\x00\x07\x01", 5))});
  TkwPDCIDFont* font = CIDFont(doc);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetCIDToGID(), nullptr);
  EXPECT_EQ(font->GetCIDToGID()->size(), 2u);
  EXPECT_EQ(Show(*font, Code2(0)).Code, 5);
  EXPECT_EQ(Show(*font, Code2(1)).Code, 7);
  // CIDs past the end of the map have no glyph.
  EXPECT_EQ(Show(*font, Code2(2)).Code, 0);
  EXPECT_EQ(Show(*font, Code2(40000)).Code, 0);

  TFontDoc identity(Type0("/Identity-H"), {Descendant("CIDFontType2", "/CIDToGIDMap /Identity")});
  ASSERT_NE(CIDFont(identity), nullptr);
  EXPECT_EQ(CIDFont(identity)->GetCIDToGID(), nullptr);
  EXPECT_EQ(Show(*CIDFont(identity), Code2(300)).Code, 300);
}

TEST(TkwPDCIDFontTest, VerticalFontsStepDown) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /WMode 1 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 begincidrange <0000> <FFFF> 0 endcidrange endcmap end end";
  struct TCase {
    const char* Name;
    std::string Encoding;
    std::string Entries;
    std::uint16_t Code;
    double Dy;
  };
  const TCase cases[] = {
      {"Identity-V, /DW2 absent", "/Identity-V", "/W [1 [500]]", 1, 1.0},
      {"Identity-V with /DW2", "/Identity-V", "/DW 500 /DW2 [900 -800]", 1, 0.8},
      {"/W2 array form", "/Identity-V", "/W2 [3 [-700 250 880 -600 250 880]]", 4, 0.6},
      {"/W2 range form", "/Identity-V", "/W2 [10 20 -500 250 880] /DW2 [880 -900]", 12, 0.5},
      {"/W2 outside its ranges", "/Identity-V", "/W2 [10 20 -500 250 880] /DW2 [880 -900]", 9, 0.9},
      {"predefined vertical CMap", "/UniJIS-UCS2-V", "", 0x3042, 1.0},
      {"embedded CMap with /WMode 1", "6 0 R", "", 0x0102, 1.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> extra = {Descendant("CIDFontType0", c.Entries)};
    if (c.Encoding == "6 0 R") extra.push_back(StreamBody(cmap));
    TFontDoc doc(Type0(c.Encoding), extra);
    TkwPDCIDFont* font = CIDFont(doc);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetCMap(), nullptr);
    EXPECT_EQ(font->WritingMode(), TkwWritingMode::wmVertical);
    const TShown s = Show(*font, Code2(c.Code));
    EXPECT_EQ(s.Result, 1);
    EXPECT_EQ(s.Dx, 0);
    EXPECT_DOUBLE_EQ(s.Dy, c.Dy);
    EXPECT_EQ(font->GetCharWidth(c.Code), 0);
  }
}

TEST(TkwPDCIDFontTest, CompanionUnicodeKeepsTheMetricsOfTheCID) {
  // UniJIS-UTF16-H maps U+005B to CID 60; without a program the code passed on is the Unicode value, but the
  // advance is still the CID's.
  TFontDoc doc(Type0("/UniJIS-UTF16-H"),
               {Descendant("CIDFontType0", "/W [60 [278] 91 [500]] /DW 1000",
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 5 >>")});
  TkwPDCIDFont* font = CIDFont(doc);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetCMap(), nullptr);
  const TShown s = Show(*font, Code2(0x5B));
  EXPECT_EQ(s.Code, 0x5B);
  EXPECT_DOUBLE_EQ(s.Dx, 0.278);
}

TEST(TkwPDCIDFontTest, ToUnicodeMapsTheCharacterCode) {
  // The embedded CMap maps the one-byte code 41 to CID 3; ToUnicode speaks of code 41, not CID 3.
  const std::string cmap =
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 begincidchar <41> 3 endcidchar endcmap";
  const std::string toUnicode =
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfchar <41> <0042> <03> <0020> endbfchar endcmap";
  TFontDoc doc(Type0("6 0 R", "/ToUnicode 7 0 R"),
               {Descendant("CIDFontType0", "/W [3 [250]]"), StreamBody(cmap), StreamBody(toUnicode)});
  TkwPDCIDFont* font = CIDFont(doc);
  ASSERT_NE(font, nullptr);
  const TShown s = Show(*font, u"A");
  EXPECT_EQ(s.Processed, 1);
  EXPECT_EQ(s.Code, u'B');
  EXPECT_DOUBLE_EQ(s.Dx, 0.25);

  // With Identity-H code and CID agree; an unmapped code answers 65535.
  TFontDoc identity(Type0("/Identity-H", "/ToUnicode 6 0 R"),
                    {Descendant("CIDFontType0", ""),
                     StreamBody("begincmap 1 beginbfchar <0003> <0020> endbfchar endcmap")});
  ASSERT_NE(CIDFont(identity), nullptr);
  EXPECT_EQ(Show(*CIDFont(identity), Code2(3)).Code, 32);
  EXPECT_EQ(Show(*CIDFont(identity), Code2(4)).Code, 65535);
}

TEST(TkwPDCIDFontTest, IncompleteCollectionKeepsTheCMap) {
  const char* infos[] = {
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >>",
      "/CIDSystemInfo << /Registry /Adobe /Ordering /Identity /Supplement 0 >>",
      "",
  };
  for (const char* info : infos) {
    SCOPED_TRACE(info);
    TFontDoc doc(Type0("/Identity-H"), {Descendant("CIDFontType2", "/W [5 [450]]", info)});
    TkwPDCIDFont* font = CIDFont(doc);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetCMap(), nullptr);
    const TShown s = Show(*font, Code2(5));
    EXPECT_EQ(s.Code, 5);
    EXPECT_DOUBLE_EQ(s.Dx, 0.45);
  }
}

TEST(TkwPDCIDFontTest, UnreadableFontsDecodeNothing) {
  const std::vector<std::string> fonts[] = {
      {Type0("/Identity-H"), Descendant("CIDFontType1", "")},
      {Type0("/NoSuchCMap"), Descendant("CIDFontType0", "")},
      {"<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts 5 0 R >>", "<< >>"},
      {"<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [] >>", "<< >>"},
  };
  for (const auto& bodies : fonts) {
    SCOPED_TRACE(bodies[0] + bodies[1]);
    TFontDoc doc(bodies[0], {bodies[1]});
    TkwPDCIDFont* font = CIDFont(doc);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCMap(), nullptr);
    const TShown s = Show(*font, Code2(0x0102), 1);
    EXPECT_EQ(s.Result, 0);
    EXPECT_EQ(s.Processed, 1);
    EXPECT_EQ(s.Code, 0);
    EXPECT_EQ(s.Dx, 0);
    EXPECT_EQ(font->GetCharWidth(1), 0);
    EXPECT_EQ(font->WritingMode(), TkwWritingMode::wmHorizontal);
  }
}

}  // namespace
}  // namespace kw::test
