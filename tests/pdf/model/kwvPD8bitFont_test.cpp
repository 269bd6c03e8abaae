/*
 * Builds small one-page PDFs in memory around a font dictionary, loads them through the document
 * handler and checks how the simple font answers for names, widths, encoding and decoded
 * characters. The tests that run a table load a fresh document per row, so nothing read for one
 * font can leak into the next. Text decoding goes through the Show helper, which gathers the
 * outputs of one GetNextChar call. The test of new fonts runs the other way: it makes fonts from
 * descriptions, links them into the page resources, saves, loads the saved bytes again and then
 * lets external tools judge the file.
 */
#include "kwvPD8bitFont.h"

#include <gtest/gtest.h>

#include "FontTestUtil.h"
#include "kwvFont.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDMatrix.h"

#include <fstream>

namespace kw::test {
namespace {

// Outputs of one GetNextChar call. The members start at zero, so a test for 0 after a refused
// index also holds when the call leaves that output alone.
struct TShown {
  int Result = 0;
  int Processed = 0;
  std::uint16_t Code = 0;
  AnsiString CharName;
  double Dx = 0, Dy = 0;
};

// Decodes one character; index counts from 1, so index 2 of "AB" is "B". ox and oy start at 1,
// because only then do the checks for 0 prove that the call really wrote them. These checks run
// for every font and index passed through here, including the refused ones.
TShown Show(TkwPDFont& font, std::u16string_view str, int index = 1) {
  TShown s;
  double ox = 1, oy = 1;
  s.Result = font.GetNextChar(str, index, s.Processed, s.Code, s.CharName, s.Dx, s.Dy, ox, oy);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 0);
  return s;
}

// Four names are told apart here: the display name, the untouched /BaseFont, the face to ask for,
// and the standard font that supplies metrics. /Helvetica shows as Arial but keeps Helvetica as
// its standard name, while ArialMT keeps its own name and still maps to Helvetica. Matching is
// case-sensitive: "helvetica" finds no standard font and, like Foo, gets the face Arial Unicode
// MS.
TEST(TkwPD8bitFontTest, StandardNamesAndTheirAliases) {
  struct TCase {
    const char* BaseFont;
    const char* Name;
    const char* BaseFontOut;
    const char* Standard;
  };
  const TCase cases[] = {
      {"Helvetica", "Arial", "Arial", "Helvetica"},
      {"Helvetica-Bold", "Arial,Bold", "Arial,Bold", "Helvetica-Bold"},
      {"Times-Roman", "TimesNewRoman", "TimesNewRoman", "Times-Roman"},
      {"ArialMT", "ArialMT", "ArialMT", "Helvetica"},
      {"TimesNewRomanPS-BoldMT", "TimesNewRomanPS-BoldMT", "TimesNewRomanPS-BoldMT", "Times-Bold"},
      // Symbol keeps its own name: its aliases would ask for a bold face.
      {"Symbol", "Symbol", "Symbol", "Symbol"},
      {"Symbol,Italic", "Symbol,Italic", "Symbol,Italic", "Symbol"},
      {"ZapfDingbats", "ZapfDingbats", "Arial Unicode MS", "ZapfDingbats"},
      {"Foo", "Foo", "Arial Unicode MS", ""},
      {"helvetica", "helvetica", "Arial Unicode MS", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.BaseFont);
    TFontDoc doc(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.BaseFont + " >>");
    TkwPD8bitFont* font = doc.Simple();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetName(), c.Name);
    EXPECT_EQ(font->GetOrginalName(), c.BaseFont);
    EXPECT_EQ(font->GetBaseFont(), c.BaseFontOut);
    EXPECT_EQ(font->GetStandardName(), c.Standard);
  }
}

// With no /Widths array the widths come from the built-in Helvetica metrics, scaled from
// thousandths to text units: 667 for "A" becomes 0.667. Code 300 does not fit in one byte and
// answers 0 instead of reading past the table. The missing /Encoding resolves to StandardEncoding
// and still counts as having an encoding.
TEST(TkwPD8bitFontTest, StandardFontWithoutWidthsUsesItsMetrics) {
  TFontDoc doc("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  TkwPD8bitFont* font = doc.Simple();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetEncodingName(), "StandardEncoding");
  EXPECT_TRUE(font->GetHasEncoding());
  EXPECT_DOUBLE_EQ(font->GetWidth(65), 0.667);
  EXPECT_DOUBLE_EQ(font->GetCharWidth(32), 0.278);
  EXPECT_DOUBLE_EQ(font->GetWidth(300), 0.0);
  EXPECT_DOUBLE_EQ(font->GetAscent(), 0.718);
  EXPECT_EQ(font->GetFontMatrix(), nullptr);
  const TShown a = Show(*font, u"A");
  EXPECT_EQ(a.Result, 1);
  EXPECT_EQ(a.Processed, 1);
  EXPECT_EQ(a.CharName, "A");
  EXPECT_EQ(a.Code, 65);
  EXPECT_DOUBLE_EQ(a.Dx, 0.667);
  EXPECT_EQ(a.Dy, 0);
}

// The two sources are combined: ascent and descent come from Helvetica, for which ArialMT is an
// alias, but the widths come from the font's own array. Code 67 lies after /LastChar and answers
// 0; it does not fall back to the Helvetica width of "C".
TEST(TkwPD8bitFontTest, AliasWithWidthsTakesMetricsOfItsStandardFont) {
  TFontDoc doc("<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /FirstChar 65 /LastChar 66 /Widths [600 700] >>");
  TkwPD8bitFont* font = doc.Simple();
  ASSERT_NE(font, nullptr);
  EXPECT_DOUBLE_EQ(font->GetAscent(), 0.718);
  EXPECT_DOUBLE_EQ(font->GetDescent(), -0.207);
  EXPECT_DOUBLE_EQ(font->GetWidth(65), 0.6);
  EXPECT_DOUBLE_EQ(font->GetWidth(66), 0.7);
  EXPECT_DOUBLE_EQ(font->GetWidth(67), 0.0);
}

// The width of a code is Widths[code - FirstChar] / 1000, so with /FirstChar 32 code 33 reads the
// second entry. A font counts as fixed pitch when the numbers in its array agree.
TEST(TkwPD8bitFontTest, WidthsRangeAndFixedPitch) {
  struct TCase {
    const char* Entries;
    int Code;
    double Width;
    bool Fixed;
  };
  // Malformed ranges must stay inside the 256 codes. Nine widths from 250 would reach 258; code
  // 255 still reads entry 5, which is 6, giving 0.006. /FirstChar 300 is out of range, and code 1
  // then reads entry 1 as if the array began at 0. The string (x) is no number, so code 1 takes
  // /MissingWidth 250, and that replacement does not spoil the fixed pitch of the two 100s around
  // it.
  const TCase cases[] = {
      {"/FirstChar 32 /LastChar 34 /Widths [500 500 500]", 33, 0.5, true},
      {"/FirstChar 32 /LastChar 34 /Widths [500 510 500]", 33, 0.51, false},
      // A /LastChar beyond the array is lowered to its end.
      {"/FirstChar 32 /LastChar 200 /Widths [500 400]", 33, 0.4, false},
      // Without /LastChar the array gives the range.
      {"/FirstChar 32 /Widths [500 400 300]", 34, 0.3, false},
      {"/FirstChar 250 /Widths [1 2 3 4 5 6 7 8 9]", 255, 0.006, false},
      {"/FirstChar 300 /LastChar 1 /Widths [100 200]", 1, 0.2, false},
      {"/FirstChar 0 /LastChar 2 /Widths [100 (x) 100]", 1, 0.25, true},
      {"/FirstChar 0 /LastChar 2 /Widths 6 0 R", 2, 0.3, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entries);
    // The font body is object 4, so the two extra bodies become objects 5 and 6: the descriptor
    // each row refers to, and the array that the last row uses as an indirect /Widths.
    TFontDoc doc(std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 5 0 R ") + c.Entries +
                     " >>",
                 {"<< /Flags 32 /MissingWidth 250 >>", "[100 200 300]"});
    TkwPD8bitFont* font = doc.Simple();
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(font->GetWidth(static_cast<std::uint32_t>(c.Code)), c.Width);
    EXPECT_EQ(font->IsFixedWidth(), c.Fixed);
  }
}

// Foo is no standard font and brings no widths, so the descriptor flags select the metrics: bit
// value 1 gives Courier, 2 gives Times, neither gives Helvetica, and 262144 asks for the bold
// face. The value 32 marks the font as non-symbolic and is set in every row.
TEST(TkwPD8bitFontTest, NoWidthsAndNoStandardNameChooseAFaceByFlags) {
  struct TCase {
    int Flags;
    double WidthOfA;
  };
  // StandardEncoding "A": Courier 600, Times-Roman 722, Helvetica 667, Times-Bold 722, Helvetica-Bold 722.
  const TCase cases[] = {{1 | 32, 0.6}, {2 | 32, 0.722}, {32, 0.667}, {2 | 32 | 262144, 0.722}, {32 | 262144, 0.722}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Flags);
    TFontDoc doc("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Flags " + std::to_string(c.Flags) +
                 " >> >>");
    TkwPD8bitFont* font = doc.Simple();
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(font->GetWidth(65), c.WidthOfA);
  }
}

// Checks which base encoding is chosen and what /Differences changes in it. An unknown encoding
// name falls back to StandardEncoding, where 0xA4 is "fraction". Without /Encoding a Type1 font
// gets StandardEncoding, a TrueType font gets WinAnsiEncoding, and a symbolic Type1 font gets an
// empty name and no glyph names.
TEST(TkwPD8bitFontTest, EncodingResolution) {
  struct TCase {
    const char* Font;
    const char* EncodingName;
    int Code;
    const char* Glyph;
    bool Differences;
  };
  // In /Differences a number sets the position and the names after it count up: 65 /B /C puts B at
  // 65 and C at 66. Positions outside 0 to 255 are passed over without ending the array, so after
  // -5 and 2147483647 the entry 255 /F still takes effect. Counting on from 2147483647 must not
  // wrap round into the valid range.
  const TCase cases[] = {
      {"/Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding", "WinAnsiEncoding", 0x80, "Euro", false},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding /MacRomanEncoding", "MacRomanEncoding", 0x80, "Adieresis", false},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding /Other", "StandardEncoding", 0xA4, "fraction", false},
      {"/Subtype /Type1 /BaseFont /Foo", "StandardEncoding", 65, "A", false},
      {"/Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Flags 4 >>", "", 65, "", false},
      {"/Subtype /TrueType /BaseFont /Foo", "WinAnsiEncoding", 0x80, "Euro", false},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [ 65 /B /C 300 /D /E ] >>", "CustomEncoding", 65, "B",
       true},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [ 65 /B /C 300 /D /E ] >>", "CustomEncoding", 66, "C",
       true},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [ -5 /B /C 2147483647 /D /E 255 /F ] >>",
       "CustomEncoding", 255, "F", true},
      // Differences apply to non-symbolic TrueType fonts too ...
      {"/Subtype /TrueType /BaseFont /Foo /FontDescriptor << /Flags 32 >> /Encoding << /BaseEncoding "
       "/WinAnsiEncoding /Differences [65 /B] >>",
       "CustomEncoding", 65, "B", true},
      // ... but not to symbolic ones.
      {"/Subtype /TrueType /BaseFont /Foo /FontDescriptor << /Flags 4 >> /Encoding << /BaseEncoding "
       "/WinAnsiEncoding /Differences [65 /B] >>",
       "WinAnsiEncoding", 65, "A", false},
      {"/Subtype /Type1 /BaseFont /Symbol", "CustomEncoding", 97, "alpha", false},
      {"/Subtype /Type1 /BaseFont /ZapfDingbats", "WinAnsiEncoding", 0x34, "a20", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Font) + " code " + std::to_string(c.Code));
    TFontDoc doc(std::string("<< /Type /Font ") + c.Font + " >>");
    TkwPD8bitFont* font = doc.Simple();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetEncodingName(), c.EncodingName);
    EXPECT_EQ(font->GetEncoding()[static_cast<std::size_t>(c.Code)], c.Glyph);
    EXPECT_EQ(font->GetHasDifferences(), c.Differences);
  }
}

// Checks the code that GetNextChar reports, which is not simply the input byte. For a Type1 font
// with an encoding the byte selects a glyph name and the name gives the Unicode value: 0xE1 in
// Times-Roman is "AE", hence 0xC6. A name that cannot be resolved is still reported, with code 0.
TEST(TkwPD8bitFontTest, ShownCodes) {
  struct TCase {
    const char* Font;
    char16_t Unit;
    std::uint16_t Code;
    const char* CharName;
  };
  // TrueType and Type3 rows leave CharName empty. A non-symbolic TrueType font with a named
  // encoding still maps 0x80 to 0x20AC, but a symbolic one ignores the encoding and returns the
  // byte, as does the Type3 font even though its /Differences name the code.
  const TCase cases[] = {
      {"/Subtype /Type1 /BaseFont /Times-Roman", 0xE1, 0xC6, "AE"},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding", 0x80, 0x20AC, "Euro"},
      // The unit's low byte is the code.
      {"/Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding", 0x141, 0x41, "A"},
      // Symbol without a program: the byte itself when the Symbol map has no code for it.
      {"/Subtype /Type1 /BaseFont /Symbol", 97, 97, "alpha"},
      {"/Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Flags 4 >>", 65, 65, ""},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [65 /unknownglyph] >>", 65, 0, "unknownglyph"},
      {"/Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [65 /uni20AC] >>", 65, 0x20AC, "uni20AC"},
      {"/Subtype /Type1 /BaseFont /ZapfDingbats", 0x34, 0x2714, "a20"},
      {"/Subtype /TrueType /BaseFont /Foo /Encoding /WinAnsiEncoding", 0x80, 0x20AC, ""},
      // A TrueType font without an encoding shows the byte.
      {"/Subtype /TrueType /BaseFont /Foo", 0x80, 0x80, ""},
      {"/Subtype /TrueType /BaseFont /Foo /FontDescriptor << /Flags 4 >> /Encoding /WinAnsiEncoding", 0x80, 0x80, ""},
      {"/Subtype /Type3 /Encoding << /Differences [65 /A] >>", 65, 65, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Font);
    TFontDoc doc(std::string("<< /Type /Font ") + c.Font + " >>");
    TkwPD8bitFont* font = doc.Simple();
    ASSERT_NE(font, nullptr);
    const std::u16string str(1, c.Unit);
    const TShown s = Show(*font, str);
    EXPECT_EQ(s.Result, 1);
    EXPECT_EQ(s.Code, c.Code);
    EXPECT_EQ(s.CharName, c.CharName);
  }
}

// For the two characters of "AB" only 1 and 2 are valid. The values 0, 3 and -1 lie just before,
// just after and below the range and return 0. Processed is 1 even then, so a caller that advances
// by Processed keeps moving.
TEST(TkwPD8bitFontTest, IndexOutsideTheStringDecodesNothing) {
  TFontDoc doc("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  TkwPD8bitFont* font = doc.Simple();
  ASSERT_NE(font, nullptr);
  for (int index : {0, 3, -1}) {
    const TShown s = Show(*font, u"AB", index);
    EXPECT_EQ(s.Result, 0);
    EXPECT_EQ(s.Processed, 1);
    EXPECT_EQ(s.Code, 0);
  }
  EXPECT_EQ(Show(*font, u"AB", 2).CharName, "B");
}

// Type3 widths are not divided by 1000: /Widths [2] answers 2.0, not 0.002. They are not
// multiplied by /FontMatrix either, which would give 1.0 here; the matrix is handed out
// separately, and a caller has to apply it.
TEST(TkwPD8bitFontTest, Type3WidthsAreInGlyphSpace) {
  TFontDoc doc("<< /Type /Font /Subtype /Type3 /FontMatrix [0.5 0 0 0.5 0 0] /FirstChar 65 /LastChar 65 /Widths [2] "
               "/CharProcs << >> >>");
  TkwPD8bitFont* font = doc.Simple();
  ASSERT_NE(font, nullptr);
  EXPECT_DOUBLE_EQ(font->GetWidth(65), 2.0);
  ASSERT_NE(font->GetFontMatrix(), nullptr);
  EXPECT_DOUBLE_EQ(font->GetFontMatrix()->GetM11(), 0.5);
}

// The name comes from /FontName in the descriptor, not from /BaseFont, which is Foo in every row.
// Without a font program a known name is turned into that of an installed face, and bold and
// italic are read from a suffix such as ",BoldItalic". An empty /FontName beside a program stays
// empty and does not fall back to Foo.
TEST(TkwPD8bitFontTest, InstalledFontNames) {
  struct TCase {
    const char* Subtype;
    const char* Descriptor;
    const char* Installed;
    bool Bold, Italic;
  };
  const TCase cases[] = {
      {"Type1", "/FontName /Helvetica", "Arial", false, false},
      {"Type1", "/FontName /Arial,BoldItalic", "Arial,BoldItalic", true, true},
      {"Type1", "/FontName /Times-Roman", "Times-Roman", false, false},
      {"TrueType", "/FontName /Courier", "CourierNew", false, false},
      {"Type1", "/FontName /ZapfDingbats", "ArialUnicodeMS", false, false},
      {"TrueType", "/FontName () /FontFile2 6 0 R", "", false, false},
      // A recorded program keeps the font's own name.
      {"TrueType", "/FontName /Helvetica /FontFile2 6 0 R", "Helvetica", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Descriptor);
    // Object 6, the one-byte stream, is present in every row; it counts as a font program only
    // where the descriptor refers to it through /FontFile2.
    TFontDoc doc(std::string("<< /Type /Font /Subtype /") + c.Subtype + " /BaseFont /Foo /FontDescriptor 5 0 R >>",
                 {std::string("<< ") + c.Descriptor + " >>", StreamBody("x")});
    TkwPD8bitFont* font = doc.Simple();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetEmbeddedFontName(), c.Installed);
    EXPECT_EQ(font->IsBold(), c.Bold);
    EXPECT_EQ(font->IsItalic(), c.Italic);
  }
}

// The copy is a separate object owned by the caller, but it shares the dictionary: both answer the
// same base object pointer. A change to that dictionary therefore concerns both fonts.
TEST(TkwPD8bitFontTest, CloneReadsTheSameDictionary) {
  TFontDoc doc("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  TkwPD8bitFont* font = doc.Simple();
  ASSERT_NE(font, nullptr);
  const std::unique_ptr<TkwPD8bitFont> copy = font->Clone();
  EXPECT_EQ(copy->GetBaseObject(), font->GetBaseObject());
  EXPECT_EQ(copy->GetTag(), "F1");
  EXPECT_EQ(copy->GetName(), "Arial");
  EXPECT_EQ(copy->GetEncodingName(), "WinAnsiEncoding");
  EXPECT_DOUBLE_EQ(copy->GetWidth(65), font->GetWidth(65));
}

// Follows two new fonts through the whole cycle of describing, writing, saving and reading. One is
// a standard font without a program, the other carries its own program and a chosen encoding, so
// both ways of writing a font dictionary are exercised.
TEST(TkwPD8bitFontTest, NewFontsAreWrittenAndReadBack) {
  TFontDoc doc("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf::TkwFont standard;
  standard.SetName("Courier-Bold");
  pdf::TkwFont custom("My Font", 10, {}, u"clRed");
  custom.SetEncoding(pdf::TkwFontEncoding::feMacRomanEncoding);
  // The zero byte inside the program shows after rereading that the data is carried by length and
  // is not cut like a C string.
  MemoryStream program(std::vector<std::uint8_t>{'T', 'T', 'F', 0, 1});
  custom.SetStream(&program);
  // This is the /Font dictionary of the page, which already holds F1. Entries added to it are what
  // makes LookUpFont find F2 and F3 after the reload.
  auto* fonts = dynamic_cast<TkwPDDictionary*>(doc.Resource().GetDictionary()->LookUp("Font"));
  ASSERT_NE(fonts, nullptr);
  for (auto [description, tag] : {std::pair{&standard, "F2"}, std::pair{&custom, "F3"}}) {
    TkwPD8bitFont font(&doc.Doc(), &doc.Resource(), *description);
    font.SetTag(tag);
    EXPECT_EQ(font.IsFixedWidth(), description == &standard);
    font.CreateFontDict();
    ASSERT_NE(font.GetBaseObject(), nullptr);
    // CreateFontDict may be called twice: the second call must keep the object made by the first,
    // or the reference added below could name a different dictionary from the one the font holds.
    const TkwPDBaseObject* made = font.GetBaseObject();
    font.CreateFontDict();
    EXPECT_EQ(font.GetBaseObject(), made);
    // Only a reference by object number goes into the resources. The font wrapper ends with this
    // loop pass, while the dictionary it made stays in the document for saving.
    fonts->Add(tag, std::make_unique<TkwPDIndirectRef>(made->GetObjNumber(), 0));
  }
  const std::string saved = SaveToBytes(doc.Doc());

  TModelDoc reread(saved);
  TkwPDResource& res = *reread.Doc.GetPage(1)->GetResource();
  auto* courier = dynamic_cast<TkwPD8bitFont*>(res.LookUpFont("F2"));
  ASSERT_NE(courier, nullptr);
  // The description without a program comes back as Type1 with WinAnsiEncoding, the one with a
  // program as TrueType.
  EXPECT_EQ(courier->GetFontType(), TkwPDFontType::Type1);
  EXPECT_EQ(courier->GetStandardName(), "Courier-Bold");
  EXPECT_EQ(courier->GetEncodingName(), "WinAnsiEncoding");
  EXPECT_DOUBLE_EQ(courier->GetWidth(65), 0.6);
  auto* mine = dynamic_cast<TkwPD8bitFont*>(res.LookUpFont("F3"));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->GetFontType(), TkwPDFontType::TrueType);
  EXPECT_EQ(mine->GetName(), "My Font");
  EXPECT_EQ(mine->GetEmbeddedFontName(), "My Font");
  EXPECT_EQ(mine->GetEncodingName(), "MacRomanEncoding");
  EXPECT_TRUE(mine->IsMacRomanEnc());
  EXPECT_FALSE(mine->IsSymbolic());
  ASSERT_NE(mine->GetEmbeddedFontStream(), nullptr);
  EXPECT_EQ(mine->GetEmbeddedFontStream()->ReadRemaining(), (std::vector<std::uint8_t>{'T', 'T', 'F', 0, 1}));

  // The oracles agree that the file is sound and list both fonts.
  const std::string path = ::testing::TempDir() + "kw_new_fonts.pdf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tools open it.
  std::ofstream(path, std::ios::binary) << saved;
  // "command -v" prints nothing for a tool that is not installed, so empty output means absent.
  // Skipping leaves the test here; the reread checks above have already run by then.
  if (RunCommand("command -v qpdf").empty() || RunCommand("command -v pdffonts").empty())
    GTEST_SKIP() << "qpdf or pdffonts is not installed";
  // RunCommand captures standard output only; 2>&1 brings the error messages into the text that is
  // searched.
  EXPECT_NE(RunCommand("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string listed = RunCommand("pdffonts '" + path + "' 2>&1");
  EXPECT_NE(listed.find("Courier-Bold"), std::string::npos) << listed;
  EXPECT_NE(listed.find("TrueType"), std::string::npos) << listed;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kw::test
