/*
 * Tests how Type0 fonts with a CID descendant decode shown strings, yield advances and are written
 * to a new document. Most tests build a small document from object bodies with TFontDoc, fetch its
 * font through CIDFont and decode one code with Show. The extra bodies are numbered from 5, which
 * is why the descendant is 5 0 R and a CMap or map stream is usually 6 0 R. New fonts follow a
 * fixed order: CreateFontDict, AddUsedGlyph for the glyphs, Update, then AddToPage. The result is
 * saved and read back, or handed to command line tools.
 */
#include "kwvPDCIDFont.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <tuple>

#include "FontTestUtil.h"
#include "kwvFont.h"
#include "kwvPDArray.h"
#include "kwvPDCMapParser.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDModelUtils.h"
#include "kwvPDRect.h"
#include "kwvPDStream.h"
#include "kwvTrueTypeHandler.h"

namespace kw::test {
namespace {

// What one GetNextChar call reports: Result is 1 for a decoded code and 0 for none, Processed
// counts the string positions used up, and Dx and Dy are the advance in ems.
struct TShown {
  int Result = 0;
  int Processed = 0;
  std::uint16_t Code = 0;
  double Dx = 0, Dy = 0;
};

// Decodes a single code. The index counts from 1, so the default reads the start of the string.
TShown Show(TkwPDFont& font, std::u16string_view str, int index = 1) {
  TShown s;
  // The name and the origin start with values the font must overwrite; left at "x" or 1, they
  // would show that an output was not set.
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

// The collection entry is a parameter of its own so that a test can replace it or leave it out.
std::string Descendant(std::string_view subtype, std::string_view entries, std::string_view info = kInfo) {
  return "<< /Type /Font /Subtype /" + std::string(subtype) + " /BaseFont /Test " + std::string(info) + " " +
         std::string(entries) + " >>";
}

// ASSERT_NE cannot be used in a function that returns a value, so a wrong type is only recorded
// here and callers must test for null before using the pointer.
TkwPDCIDFont* CIDFont(TFontDoc& doc) {
  auto* font = dynamic_cast<TkwPDCIDFont*>(doc.Font());
  EXPECT_NE(font, nullptr);
  return font;
}

// Covers both forms of /W, a start CID with an array of widths and a first and last CID with one
// width, and the fall back to /DW, which is 1000 when absent.
TEST(TkwPDCIDFontTest, HorizontalAdvancesFromWAndDW) {
  struct TCase {
    const char* Entries;
    std::uint16_t CID;
    double Advance;
  };
  // In the first group CID 2 is the second array element, 600 / 1000 = 0.6; CID 15 lies in 10 to
  // 20 and gets 0.7; CID 5 is in neither and takes /DW. In [250 /x 400] the bad element uses up no
  // CID, so 400 belongs to CID 4. In [1 2 /x 3 3 300] the range 1 to 2 has no usable width and is
  // dropped, yet the next range is still read.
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
    // GetCharWidth takes the CID and must agree with the advance found while decoding.
    EXPECT_DOUBLE_EQ(font->GetCharWidth(c.CID), c.Advance);
  }
}

TEST(TkwPDCIDFontTest, CIDToGIDMapStream) {
  // The map holds big-endian glyph numbers of two bytes: 00 05 gives CID 0 glyph 5, 00 07 gives
  // CID 1 glyph 7, and the odd last byte makes no entry. The explicit length 5 is needed because
  // the data contains zero bytes.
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
  // /Identity is stored as no map at all, and a null map passes the CID through as the glyph.
  EXPECT_EQ(CIDFont(identity)->GetCIDToGID(), nullptr);
  EXPECT_EQ(Show(*CIDFont(identity), Code2(300)).Code, 300);
}

TEST(TkwPDCIDFontTest, VerticalFontsStepDown) {
  // Maps every two-byte code to the CID of the same number, so only /WMode sets it apart from a
  // horizontal identity map.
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
  // The vertical advance is the second number of /DW2, or the first of each /W2 triple, with its
  // sign turned: -800 gives 0.8. In the array form CID 4 takes the second triple after start CID
  // 3, -600, hence 0.6. CID 9 lies just below the range 10 to 20 and uses /DW2. With neither entry
  // the step is one em, and the horizontal /W plays no part.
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
    // Pushed second, the CMap becomes object 6, the number the encoding refers to.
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
    // The horizontal width is 0 in vertical mode, even where /W or /DW gives one.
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
  // 0x5B is 91, and /W gives CID 91 a width of 500, so looking up the code instead of the CID
  // would yield 0.5.
  EXPECT_DOUBLE_EQ(s.Dx, 0.278);
}

TEST(TkwPDCIDFontTest, ToUnicodeMapsTheCharacterCode) {
  // The embedded CMap maps the one-byte code 41 to CID 3; ToUnicode speaks of code 41, not CID 3.
  const std::string cmap =
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 begincidchar <41> 3 endcidchar endcmap";
  // The entry for <03> is a decoy: looking up the CID would give a space instead of B.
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

TEST(TkwPDCIDFontTest, ToUnicodeBuildsOnTheCollectionsUnicodeMap) {
  // A ToUnicode map that only names the collection's Unicode map, and one with an entry of its own that wins
  // over the used one; a used name the CMap folder does not hold maps nothing.
  const std::string korean = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >>";
  struct TCase {
    const char* Map;
    std::uint16_t Code;
    std::uint16_t Expected;
  };
  // The third and fourth rows use the same map: the entry of its own replaces 0C20 only, and 0C21
  // still comes from the used map.
  const TCase cases[] = {
      {"/Adobe-Korea1-UCS2 usecmap", 0x0A4B, 0xC778},
      {"/Adobe-Korea1-UCS2 usecmap", 0x0C21, 0xD131},
      {"/Adobe-Korea1-UCS2 usecmap 1 beginbfchar <0C20> <0041> endbfchar", 0x0C20, 0x41},
      {"/Adobe-Korea1-UCS2 usecmap 1 beginbfchar <0C20> <0041> endbfchar", 0x0C21, 0xD131},
      {"/Missing-UCS2 usecmap", 0x0A4B, 65535},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Map);
    TFontDoc doc(Type0("/Identity-H", "/ToUnicode 6 0 R"),
                 {Descendant("CIDFontType0", "", korean),
                  StreamBody(std::string("/CIDInit /ProcSet findresource begin 12 dict begin begincmap ") + c.Map +
                             " endcmap")});
    ASSERT_NE(CIDFont(doc), nullptr);
    // The map object exists even when the used name is not found; it then has no entry and the
    // code comes out as 65535.
    ASSERT_NE(CIDFont(doc)->GetToUnicode(), nullptr);
    EXPECT_EQ(Show(*CIDFont(doc), Code2(c.Code)).Code, c.Expected);
  }
}

TEST(TkwPDCIDFontTest, IncompleteCollectionKeepsTheCMap) {
  // The collection lacks its supplement, has names where strings belong, or is absent. In all
  // three cases the CMap and /W must still be used.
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
  // An unsupported descendant subtype, an unknown CMap name, a descendant that is a dictionary
  // instead of an array, and an empty array. Each still yields a font object, but one without a
  // CMap.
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
    // One position is used up even though nothing was decoded, so a loop over the string still
    // moves forward.
    EXPECT_EQ(s.Processed, 1);
    EXPECT_EQ(s.Code, 0);
    EXPECT_EQ(s.Dx, 0);
    EXPECT_EQ(font->GetCharWidth(1), 0);
    EXPECT_EQ(font->WritingMode(), TkwWritingMode::wmHorizontal);
  }
}

// Adds a new font to the page's /Font resources under tag.
void AddToPage(TkwPDResource& resource, TkwPDCIDFont& font, const char* tag) {
  // The page must already have a /Font dictionary, and the font its own object from
  // CreateFontDict, because the reference is made from that object's number.
  auto* fonts = dynamic_cast<TkwPDDictionary*>(resource.GetDictionary()->LookUp("Font"));
  ASSERT_NE(fonts, nullptr);
  fonts->Add(tag, std::make_unique<TkwPDIndirectRef>(font.GetBaseObject()->GetObjNumber(), 0));
}

// Four is the least number of digits, not the most: 3 gives 0003, but 0x1D400 gives 1D400.
std::string Hex4(unsigned value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}

std::string StreamText(TkwPDBaseObject* object) {
  auto* stream = dynamic_cast<TkwPDStream*>(object);
  // A text is returned instead of a failure, so a missing stream shows up as a mismatch in the
  // caller's comparison; a null object ends here too.
  if (stream == nullptr) return "(no stream)";
  const std::vector<std::uint8_t> data = ReadDecodedData(*stream, 1 << 20);
  return std::string(data.begin(), data.end());
}

TEST(TkwPDCIDFontTest, NewFontsAreWrittenAndReadBack) {
  TFontDoc doc(Type0("/Identity-H"), {Descendant("CIDFontType2", "/W [1 [100]]")});
  // Not a usable font program; the bytes only have to come back unchanged after saving.
  const std::vector<std::uint8_t> programBytes = {0, 1, 0, 0, 'k', 'w'};
  MemoryStream program(programBytes);
  pdf::TkwFont face("Face Sans", 12, {}, u"clBlack");
  face.SetStream(&program);
  TkwPDCIDFont font(&doc.Doc(), &doc.Resource(), face);
  font.SetTag("F2");
  font.Update();  // nothing to write before the dictionaries exist
  font.CreateFontDict();
  ASSERT_NE(font.GetBaseObject(), nullptr);
  const TkwPDBaseObject* made = font.GetBaseObject();
  font.CreateFontDict();
  // A second call must keep the object, or references to its number would point to the wrong font.
  EXPECT_EQ(font.GetBaseObject(), made);
  // Out of glyph order; a glyph recorded twice keeps its first values.
  font.AddUsedGlyph(5, 600, U'B');
  font.AddUsedGlyph(3, 500, U'A');
  font.AddUsedGlyph(300, 700, U'\U0001D400');
  font.AddUsedGlyph(4, 550, U'x');
  font.AddUsedGlyph(3, 999, U'Z');
  // 70000 does not fit a two-byte code, so the glyph is dropped; the map below lists four glyphs
  // without it.
  font.AddUsedGlyph(70000, 1, U'?');
  font.Update();
  AddToPage(doc.Resource(), font, "F2");

  pdf::TkwFont courier;
  courier.SetName("Courier-Bold");
  // Has neither a font program nor recorded glyphs, so what is read back for F3 comes from its
  // name alone.
  TkwPDCIDFont standard(&doc.Doc(), &doc.Resource(), courier);
  standard.SetTag("F3");
  standard.CreateFontDict();
  AddToPage(doc.Resource(), standard, "F3");

  // A font read from the file keeps its dictionaries.
  TkwPDCIDFont* read = CIDFont(doc);
  ASSERT_NE(read, nullptr);
  read->AddUsedGlyph(1, 900, U'Q');
  read->Update();
  // Still the 100 from the file's /W; the 900 recorded above has no effect.
  EXPECT_DOUBLE_EQ(read->GetCharWidth(1), 0.1);

  auto* type0 = dynamic_cast<TkwPDDictionary*>(font.GetBaseObject());
  ASSERT_NE(type0, nullptr);
  // The ranges come out sorted by glyph although they were added as 5, 3, 300, 4. Glyph 300 is
  // 012C, and its character lies past the BMP, so it is written as a surrogate pair: 1D400 - 10000
  // = D400, whose upper bits give D835 and whose lower ten bits give DC00.
  EXPECT_EQ(StreamText(type0->LookUp("ToUnicode")),
            "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
            "/CIDSystemInfo <</Registry (Adobe)/Ordering (UCS)/Supplement 0>> def\r\n"
            "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
            "1 begincodespacerange\r\n<0000><FFFF>\r\nendcodespacerange\r\n"
            "4 beginbfrange\r\n<0003><0003><0041>\r\n<0004><0004><0078>\r\n<0005><0005><0042>\r\n"
            "<012C><012C><D835DC00>\r\nendbfrange\r\nendcmap\r\n"
            "CMapName currentdict /CMap defineresource pop\r\nend end\r\n");

  // Every two-byte code lies in the codespace, and no block holds more than 100 mappings.
  {
    TkwPDCIDFont many(&doc.Doc(), &doc.Resource(), face);
    many.CreateFontDict();
    // 150 glyphs, 10 to 159, need two blocks: 100 from 000A and 50 from 006E, which is 110. For
    // the last one 159 % 26 = 3, so it maps to d, 0064.
    for (std::uint16_t glyph = 10; glyph < 160; ++glyph) many.AddUsedGlyph(glyph, 500, U'a' + glyph % 26);
    many.Update();
    const std::string text = StreamText(dynamic_cast<TkwPDDictionary*>(many.GetBaseObject())->LookUp("ToUnicode"));
    EXPECT_NE(text.find("100 beginbfrange\r\n<000A>"), std::string::npos);
    EXPECT_NE(text.find("endbfrange\r\n50 beginbfrange\r\n<006E>"), std::string::npos);
    EXPECT_NE(text.find("<009F><009F><0064>\r\nendbfrange\r\nendcmap"), std::string::npos);
  }

  const std::string saved = SaveToBytes(doc.Doc());
  TModelDoc reread(saved);
  TkwPDResource& res = *reread.Doc.GetPage(1)->GetResource();
  auto* mine = dynamic_cast<TkwPDCIDFont*>(res.LookUpFont("F2"));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->GetFontType(), TkwPDFontType::CIDType2);
  EXPECT_EQ(mine->GetName(), "Face Sans");
  EXPECT_EQ(mine->GetEmbeddedFontName(), "Face Sans");
  EXPECT_EQ(mine->GetFlags(), 4);
  // A null map means identity, so the codes in the page are the glyph numbers themselves.
  EXPECT_EQ(mine->GetCIDToGID(), nullptr);
  ASSERT_NE(mine->GetEmbeddedFontStream(), nullptr);
  EXPECT_EQ(mine->GetEmbeddedFontStream()->ReadRemaining(), programBytes);
  // /W [3 [500 550 600] 300 [700]] and /DW 3240.
  const std::pair<std::uint16_t, double> advances[] = {{3, 0.5}, {4, 0.55}, {5, 0.6}, {300, 0.7}, {6, 3.24}};
  for (const auto& [cid, advance] : advances) {
    SCOPED_TRACE(cid);
    const TShown s = Show(*mine, Code2(cid));
    // With an embedded program the code stays the glyph number in spite of /ToUnicode; fonts
    // without a program pass on the Unicode value.
    EXPECT_EQ(s.Code, cid);
    EXPECT_DOUBLE_EQ(s.Dx, advance);
  }
  ASSERT_NE(mine->GetToUnicode(), nullptr);
  EXPECT_EQ(mine->GetToUnicode()->MapCode(3), 'A');
  EXPECT_EQ(mine->GetToUnicode()->MapCode(5), 'B');
  // Asked directly, the map answers -1 for an unmapped code; the decoder turns that into 65535 for
  // fonts without a program.
  EXPECT_EQ(mine->GetToUnicode()->MapCode(6), -1);

  auto* bold = dynamic_cast<TkwPDCIDFont*>(res.LookUpFont("F3"));
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->GetName(), "Courier-Bold");
  EXPECT_EQ(bold->GetFlags(), 0);
  EXPECT_EQ(bold->GetEmbeddedFontStream(), nullptr);
  // The box and ascent equal the built-in figures for Courier-Bold, with the ascent of 629 scaled
  // to ems.
  EXPECT_DOUBLE_EQ(bold->GetFontBox().GetLeft(), -113);
  EXPECT_DOUBLE_EQ(bold->GetAscent(), 0.629);
}

// The glyph of a character in a TrueType face with its advance in thousandths of the em; glyph 0 when the
// face lacks it.
struct TFaceGlyphs {
  // Valid also requires the head and hmtx tables, because Glyph uses both without testing them.
  // Check Valid before calling Glyph.
  explicit TFaceGlyphs(const std::string& fileName) {
    Program.LoadFromFile(fileName);
    Valid = Handler.Check(Program) && Handler.GetHeadTable() != nullptr && Handler.GetHmtxTable() != nullptr;
  }
  std::pair<int, double> Glyph(char32_t c) {
    int glyph = Handler.GetGlyphID(static_cast<int>(c), EncodingType::Microsoft_Unicode_BMPonly);
    // Characters past the BMP by their glyph name (the reader maps only the BMP subtables).
    if (glyph == 0) {
      const std::string name = "u" + Hex4(static_cast<unsigned>(c));
      glyph = Handler.GetGlyphID(UnicodeString(name.begin(), name.end()));
    }
    const auto& metrics = Handler.GetHmtxTable()->HMetrics;
    // The empty test also protects the line below, where size() - 1 would wrap around to a huge
    // index.
    if (glyph <= 0 || metrics.empty()) return {0, 0.0};
    // Glyphs past the last metric share its advance.
    const std::size_t metric = std::min<std::size_t>(static_cast<std::size_t>(glyph), metrics.size() - 1);
    const int advance = metrics[metric].AdvanceWidth;
    // Scales font units to thousandths: an advance of 1024 at 2048 units per em gives 500.
    return {glyph, advance * 1000.0 / Handler.GetHeadTable()->UnitsPerEm};
  }
  MemoryStream Program;
  TkwTrueTypeHandler Handler;
  bool Valid = false;
};

// Embeds a real TrueType face and lets external programs judge the file. It is skipped where the
// face or a tool is not installed.
TEST(TkwPDCIDFontTest, NewTrueTypeFontPassesTheOracles) {
  const std::string faceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
  if (!std::ifstream(faceFile).good()) GTEST_SKIP() << faceFile << " is not installed";
  if (RunCommand("command -v qpdf").empty() || RunCommand("command -v pdffonts").empty() ||
      RunCommand("command -v pdftotext").empty())
    GTEST_SKIP() << "qpdf, pdffonts or pdftotext is not installed";
  TFaceGlyphs face(faceFile);
  ASSERT_TRUE(face.Valid);

  // Hello in Latin, Greek and Cyrillic, and a character past the BMP.
  const std::u32string text =
      U"Hello, W\u00F6rld \u0393\u03B5\u03B9\u03AC \u041F\u0440\u0438\u0432\u0435\u0442 \U0001D400";
  // The content stream must exist before the document does, and the font needs the document, so
  // the glyphs are collected here and recorded in the font later.
  std::string shown;
  std::vector<std::tuple<int, double, char32_t>> used;
  for (const char32_t c : text) {
    const auto [glyph, width] = face.Glyph(c);
    ASSERT_NE(glyph, 0) << "no glyph for U+" << std::hex << static_cast<unsigned>(c);
    shown += Hex4(static_cast<unsigned>(glyph));
    used.emplace_back(glyph, width, c);
  }
  TModelDoc doc(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           Page(2, "/MediaBox [0 0 612 792] /Resources << /Font << >> >> /Contents 4 0 R"),
                           StreamBody("BT /F1 20 Tf 40 700 Td <" + shown + "> Tj ET")}));
  pdf::TkwFont description;
  description.SetName("DejaVuSerif-Bold");
  description.SetFileName(faceFile);
  TkwPDCIDFont font(&doc.Doc, doc.Doc.GetPage(1)->GetResource(), description);
  font.SetTag("F1");
  font.CreateFontDict();
  for (const auto& [glyph, width, c] : used) font.AddUsedGlyph(glyph, width, c);
  // Must follow the last AddUsedGlyph, as this call writes the widths and the /ToUnicode map from
  // the recorded glyphs.
  font.Update();
  AddToPage(*doc.Doc.GetPage(1)->GetResource(), font, "F1");

  const std::string path = ::testing::TempDir() + "kw_new_cid_font_" + std::to_string(::getpid()) + ".pdf";
  // The unnamed stream is closed at the end of the statement, so the file is complete before qpdf
  // opens it.
  std::ofstream(path, std::ios::binary) << SaveToBytes(doc.Doc);
  const std::string checked = RunCommand("qpdf --check '" + path + "' 2>&1");
  EXPECT_NE(checked.find("No syntax or stream encoding errors"), std::string::npos) << checked;
  // name, type, encoding, emb, sub, uni
  const std::string listed = RunCommand("pdffonts '" + path + "' 2>&1");
  EXPECT_NE(listed.find("DejaVuSerif-Bold"), std::string::npos) << listed;
  EXPECT_NE(listed.find("CID TrueType"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Identity-H"), std::string::npos) << listed;
  // The columns emb, sub and uni: the program is embedded, it is not marked as a subset, and a
  // /ToUnicode map is present.
  EXPECT_NE(listed.find("yes no  yes"), std::string::npos) << listed;
  const std::string extracted = RunCommand("pdftotext -enc UTF-8 '" + path + "' - 2>&1");
  // The page holds only glyph numbers, so the text can be recovered only through the /ToUnicode
  // map, including the surrogate pair at the end.
  EXPECT_NE(extracted.find("Hello, Wörld Γειά Привет \U0001D400"), std::string::npos) << extracted;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kw::test
