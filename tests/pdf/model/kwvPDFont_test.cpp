/*
 * Builds small PDF documents around one font dictionary and checks what the font read from it
 * reports: kind, embedding, embedded program, metrics, style flags, ToUnicode map and resources.
 * TFontDoc takes the font's dictionary and the bodies of further objects, which the dictionaries
 * reach as 5 0 R and 6 0 R. Table-driven tests build a new document for each case, so nothing a
 * font has already read carries over to the next one.
 */
#include "kwvPDFont.h"

#include <gtest/gtest.h>

#include "FontTestUtil.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCMapParser.h"
#include "kwvPDRect.h"

namespace kw::test {
namespace {

// A known /Subtype name sets the kind, and /MMType1 counts as Type1. A name without a kind of its
// own (/OpenType) or a value that is no name still makes a font, of kind UnknowType. With no
// /Subtype at all, or with an array in place of the dictionary, there is no font.
TEST(TkwPDFontTest, SubtypeChoosesTheKind) {
  struct TCase {
    const char* Dict;
    bool Made;
    TkwPDFontType Kind;
  };
  const TCase cases[] = {
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Foo >>", true, TkwPDFontType::Type1},
      {"<< /Type /Font /Subtype /MMType1 /BaseFont /Foo >>", true, TkwPDFontType::Type1},
      {"<< /Type /Font /Subtype /Type1C >>", true, TkwPDFontType::Type1C},
      {"<< /Type /Font /Subtype /Type3 >>", true, TkwPDFontType::Type3},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Foo >>", true, TkwPDFontType::TrueType},
      {"<< /Type /Font /Subtype /OpenType /BaseFont /Foo >>", true, TkwPDFontType::UnknowType},
      {"<< /Type /Font /Subtype (Type1) >>", true, TkwPDFontType::UnknowType},
      {"<< /Type /Font /BaseFont /Foo >>", false, {}},
      {"[/Type1]", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dict);
    TFontDoc doc(c.Dict);
    TkwPDFont* font = doc.Font();
    // The assertion ends the test on a mismatch, so a null font gets past it only where the case
    // expects one; the next line then skips that case, and its empty Kind is never compared.
    ASSERT_EQ(font != nullptr, c.Made);
    if (font == nullptr) continue;
    EXPECT_EQ(font->GetFontType(), c.Kind);
    EXPECT_EQ(font->GetTag(), "F1");
    EXPECT_TRUE(font->Matches("F1"));
    // The tag is compared with its case: F1 and f1 are different fonts.
    EXPECT_FALSE(font->Matches("f1"));
  }
}

// The program entry outranks the font's /Subtype: a Type1 font with /FontFile2 reports TrueType.
// For /FontFile3 the stream's own /Subtype decides, and if that is /OpenType the font's /Subtype
// picks TrueTypeOT or Type1COT. A six-letter prefix marks a subset, so ABCDEF+Foo is etSubset
// while ABCDE+Foo, with five letters, is etFull.
TEST(TkwPDFontTest, ProgramEntriesSetKindAndEmbedding) {
  using T = TkwPDFontType;
  using E = TkwPDFFontEmbeddingType;
  struct TCase {
    const char* Subtype;
    const char* BaseFont;
    const char* Descriptor;
    const char* Program;  // object 6
    T Kind;
    E Embedding;
    // Kept apart from Embedding because the two can differ: the /Other case is etFull and has no
    // stream.
    bool HasStream;
  };
  const TCase cases[] = {
      {"TrueType", "ABCDEF+Foo", "/FontFile2 6 0 R", "", T::TrueType, E::etSubset, true},
      {"Type1", "ABCDEF+Foo", "/FontFile2 6 0 R", "", T::TrueType, E::etSubset, true},
      {"Type1", "Foo", "/FontFile 6 0 R", "", T::Type1, E::etFull, true},
      {"TrueType", "Foo", "/FontFile 6 0 R", "", T::Type1, E::etFull, true},
      {"Type1", "ABCDE+Foo", "/FontFile3 6 0 R", "/Subtype /Type1C", T::Type1C, E::etFull, true},
      {"TrueType", "Foo", "/FontFile3 6 0 R", "/Subtype /OpenType", T::TrueTypeOT, E::etFull, true},
      {"Type1", "Foo", "/FontFile3 6 0 R", "/Subtype /OpenType", T::Type1COT, E::etFull, true},
      // An unknown program subtype counts as embedded but records no program.
      {"Type1", "Foo", "/FontFile3 6 0 R", "/Subtype /Other", T::Type1, E::etFull, false},
      // The first program entry wins.
      {"Type1", "Foo", "/FontFile 6 0 R /FontFile2 6 0 R", "", T::Type1, E::etFull, true},
      // Entries that are no reference are no program, and the font is still made.
      {"TrueType", "Foo", "/FontFile2 << /Length 0 >>", "", T::TrueType, E::etNone, false},
      {"Type1", "Foo", "/FontFile 6", "", T::Type1, E::etNone, false},
      {"Type1", "Foo", "/FontFile3 [6 0 R]", "", T::Type1, E::etNone, false},
      {"Type1", "Foo", "", "", T::Type1, E::etNone, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Subtype) + " " + c.Descriptor + " " + c.Program);
    // Object 6 is a stream in each case, even where the descriptor does not refer to it, so etNone
    // comes from the form of the entry and not from a missing object.
    TFontDoc doc(std::string("<< /Type /Font /Subtype /") + c.Subtype + " /BaseFont /" + c.BaseFont +
                     " /FontDescriptor 5 0 R >>",
                 {std::string("<< /Type /FontDescriptor /FontName /Foo ") + c.Descriptor + " >>",
                  StreamBody("PROGRAM", c.Program)});
    TkwPDFont* font = doc.Font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontType(), c.Kind);
    EXPECT_EQ(font->GetEmbeddingType(), c.Embedding);
    Stream* program = font->GetEmbeddedFontStream();
    ASSERT_EQ(program != nullptr, c.HasStream);
    if (program == nullptr) continue;
    EXPECT_EQ(program->GetPosition(), 0);
    const std::vector<std::uint8_t> bytes = program->ReadRemaining();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PROGRAM");
    // Asked again after the read to the end, the font gives the same stream object and not a new
    // one.
    EXPECT_EQ(font->GetEmbeddedFontStream(), program);
  }
}

// Embedding is judged by the reference alone, the stream by what it leads to: here object 6 is a
// plain dictionary, so etFull goes with a null stream. Code that sees etFull must still test the
// stream for null.
TEST(TkwPDFontTest, ProgramReferenceToANonStreamGivesNoStream) {
  TFontDoc doc("<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 5 0 R >>",
               {"<< /FontFile2 6 0 R >>", "<< /NotAStream true >>"});
  ASSERT_NE(doc.Font(), nullptr);
  EXPECT_EQ(doc.Font()->GetEmbeddingType(), TkwPDFFontEmbeddingType::etFull);
  EXPECT_EQ(doc.Font()->GetEmbeddedFontStream(), nullptr);
}

// Ascent and descent are thousandths, and descent ends up negative whatever its sign in the file:
// 200 gives -0.2, -210 gives -0.21. A zero leaves the starting value. An exact half in
// /MissingWidth goes to the even neighbour, 250.5 to 250 and 251.5 to 252; a string or a number
// too large for an int gives 0. /Flags has to be an integer, so 3.0 leaves the 2.
TEST(TkwPDFontTest, DescriptorValues) {
  struct TCase {
    const char* Descriptor;
    int MissingWidth;
    double Ascent, Descent;
    int Flags;
  };
  // Without a standard name the ascent and descent start at 0.95 and -0.35.
  const TCase cases[] = {
      {"/Descent 200", 0, 0.95, -0.2, 2},
      {"/Descent -210 /Ascent 700", 0, 0.7, -0.21, 2},
      {"/Descent 0 /Ascent 0", 0, 0.95, -0.35, 2},
      {"/MissingWidth 250.5", 250, 0.95, -0.35, 2},
      {"/MissingWidth 251.5", 252, 0.95, -0.35, 2},
      {"/MissingWidth 300 /Flags 32", 300, 0.95, -0.35, 32},
      {"/MissingWidth (x) /Flags 3.0", 0, 0.95, -0.35, 2},
      {"/MissingWidth 99999999999.5", 0, 0.95, -0.35, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Descriptor);
    TFontDoc doc("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor 5 0 R >>",
                 {std::string("<< /Type /FontDescriptor ") + c.Descriptor + " >>"});
    TkwPDFont* font = doc.Font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetMissingWidth(), c.MissingWidth);
    EXPECT_DOUBLE_EQ(font->GetAscent(), c.Ascent);
    EXPECT_DOUBLE_EQ(font->GetDescent(), c.Descent);
    EXPECT_EQ(font->GetFlags(), c.Flags);
  }
}

// Each style is one bit of /Flags: 262144 is bold, 64 italic, and 5 is 1 + 4, fixed width and
// symbolic. Without a descriptor the flags are 2, which is serif, and a given /Flags replaces that
// value instead of adding to it.
TEST(TkwPDFontTest, StyleTestsReadTheFlags) {
  struct TCase {
    const char* Descriptor;
    bool Bold, Italic, Fixed, Serif, Symbolic;
  };
  const TCase cases[] = {
      {"", false, false, false, true, false},
      {"/FontDescriptor << /Flags 262144 >>", true, false, false, false, false},
      {"/FontDescriptor << /Flags 64 >>", false, true, false, false, false},
      {"/FontDescriptor << /Flags 5 >>", false, false, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Descriptor);
    TFontDoc doc(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Foo ") + c.Descriptor + " >>");
    TkwPDFont* font = doc.Font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->IsBold(), c.Bold);
    EXPECT_EQ(font->IsItalic(), c.Italic);
    EXPECT_EQ(font->IsFixedWidth(), c.Fixed);
    EXPECT_EQ(font->IsSerif(), c.Serif);
    EXPECT_EQ(font->IsSymbolic(), c.Symbolic);
  }
}

// The box keeps the order of the array, so the second number, -200, is the top and the last, 900,
// the bottom. The map sends 41 to 42 so that a code handed back unchanged would fail.
TEST(TkwPDFontTest, FontBoxAndToUnicode) {
  const std::string toUnicode =
      "begincmap\n1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfchar <41> <0042> endbfchar\nendcmap";
  TFontDoc doc("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor 5 0 R /ToUnicode 6 0 R >>",
               {"<< /FontBBox [-10 -200 1000 900] >>", StreamBody(toUnicode)});
  TkwPDFont* font = doc.Font();
  ASSERT_NE(font, nullptr);
  EXPECT_DOUBLE_EQ(font->GetFontBox().GetLeft(), -10);
  EXPECT_DOUBLE_EQ(font->GetFontBox().GetTop(), -200);
  EXPECT_DOUBLE_EQ(font->GetFontBox().GetBottom(), 900);
  ASSERT_NE(font->GetToUnicode(), nullptr);
  EXPECT_EQ(font->GetToUnicode()->MapCode(0x41), 0x42);
}

// /G leads to object 4, the font under test, so its resources refer back to itself and the lookup
// has to end all the same. The resources are made once, and a font without /Resources answers
// null, not an empty set.
TEST(TkwPDFontTest, Type3ResourcesBelongToTheFont) {
  TFontDoc withResources("<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /Resources << /Font << "
                         "/G 4 0 R >> >> /CharProcs << >> >>");
  TkwPDFont* font = withResources.Font();
  ASSERT_NE(font, nullptr);
  TkwPDResource* resources = font->GetResources();
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->GetParentElement(), font);
  EXPECT_EQ(font->GetResources(), resources);
  // The font's own resources make a font of their own from the same dictionary.
  TkwPDFont* inner = resources->LookUpFont("G");
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, font);
  TFontDoc without("<< /Type /Font /Subtype /Type3 >>");
  EXPECT_EQ(without.Font()->GetResources(), nullptr);
}

}  // namespace
}  // namespace kw::test
