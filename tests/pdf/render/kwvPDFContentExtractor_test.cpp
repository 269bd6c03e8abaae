#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "kwvPDFContentExtractor.h"
#include "kwvPDFont.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

using test::BuildTree;
using test::TModelDoc;

// One page of 200 x 100 points over content, fonts /F1, /F2, ... from dictionary bodies.
std::string OnePage(const std::string& content, const std::vector<std::string>& fonts) {
  std::string fontRefs;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    fontRefs += "/F" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R ";
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << " +
                                      fontRefs + ">> >> /Contents 4 0 R >>",
                                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                      "\nendstream"};
  bodies.insert(bodies.end(), fonts.begin(), fonts.end());
  return BuildTree(bodies);
}

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
// A composite font without a program: Identity-H codes are the CIDs, which stand for themselves.
const std::string kIdentity =
    "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
    "/Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
    ">> /FontDescriptor << /Type /FontDescriptor /FontName /Arial /Flags 32 >> /DW 600 >>] >>";

struct TPageText {
  std::unique_ptr<TkwPDFPageText> Text;
  const TkwTextElement& operator[](std::size_t i) const { return *Text->Elements.at(i); }
  std::size_t size() const { return Text->Elements.size(); }
};

TPageText Extract(const std::string& file, bool inkBounds = false) {
  TModelDoc doc(file);
  TkwPDFContentExtractor extractor;
  extractor.SetInkBounds(inkBounds);
  doc.Doc.GetPage(1)->Display(extractor, 72, 72, 0, true, false, false, false);
  return {extractor.TakePageText()};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Narrow(const UnicodeString& text) { return std::string(text.begin(), text.end()); }

TEST(TkwPDFContentExtractor, EveryShowingOperatorStartsOneElement) {
  const TPageText page =
      Extract(OnePage("BT /F1 10 Tf 12 TL 10 80 Td [(Ab) -300 (Cd)] TJ (Ef) Tj (Gh) ' 1 0 (Ij) \" [(Kl)] TJ ET",
                      {kHelvetica}));
  ASSERT_EQ(page.size(), 5u);
  const char* expected[] = {"AbCd", "Ef", "Gh", "Ij", "Kl"};
  for (std::size_t i = 0; i < page.size(); ++i) {
    EXPECT_EQ(Narrow(page[i].GetText()), expected[i]);
    EXPECT_EQ(page[i].GetCharBoundingRect().GetCount(), static_cast<int>(page[i].GetText().size()));
    // The model names the standard font by its installed face.
    EXPECT_EQ(page[i].GetFont()->Name, u"Arial");
    EXPECT_EQ(page[i].GetFont()->Size, 10);
    EXPECT_EQ(page.Text->Items.GetItem(static_cast<int>(i)), &page[i]);
  }
  // The quote operators move to the next lines.
  EXPECT_NEAR(page[2].GetBoundingRect()->GetY(), 100 - 68, 0.01);
  EXPECT_NEAR(page[3].GetBoundingRect()->GetY(), 100 - 56, 0.01);
  EXPECT_NEAR(page[2].GetBoundingRect()->GetX(), 10, 0.01);
}

// A page of more glyphs than the budget keeps the first ones, in whole elements up to the last it began.
TEST(TkwPDFContentExtractor, APageKeepsAtMostItsBudgetOfCharacters) {
  const std::size_t limit = TkwPDFContentExtractor::kMaxPageCharacters;
  const std::string run = "(" + std::string(1000, 'a') + ") Tj 0 0 Td ";
  std::string content = "BT /F1 0.1 Tf 10 50 Td ";
  for (std::size_t i = 0; i < limit / 1000 + 5; ++i) content += run;
  content += "(b) Tj ET";
  const TPageText page = Extract(OnePage(content, {kHelvetica}));
  std::size_t characters = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    EXPECT_EQ(page[i].GetCharBoundingRect().GetCount(), static_cast<int>(page[i].GetText().size()));
    characters += page[i].GetText().size();
  }
  EXPECT_EQ(characters, limit);
  EXPECT_EQ(page.size(), (limit + 999) / 1000);
  EXPECT_EQ(Narrow(page[page.size() - 1].GetText()), std::string(limit % 1000, 'a'));
}

TEST(TkwPDFContentExtractor, InkBoundsAreTheOutlinesBounds) {
  // Positioned by Td only, under a scale: the origin is (2 * 15, 100 - 2 * 20).
  const TPageText page = Extract(OnePage("2 0 0 2 0 0 cm BT /F1 10 Tf 15 20 Td (H) Tj ET", {kHelvetica}), true);
  ASSERT_EQ(page.size(), 1u);
  const TkWRectF& bounds = *page[0].GetBoundingRect();
  EXPECT_NEAR(bounds.GetX(), 30, 0.01);
  EXPECT_NEAR(bounds.GetY(), 60, 0.01);
  EXPECT_EQ(page[0].GetFont()->Size, 20);
  // The glyph box: an H of 20 pt stands on the baseline, about 14 pt high.
  const TkWRectF& box = *page[0].GetCharBoundingRect().GetItem(0);
  EXPECT_NEAR(box.GetBottom(), 60, 0.5);
  EXPECT_NEAR(box.GetHeight(), 14.3, 1);
  EXPECT_GT(box.GetX(), 30);
  EXPECT_LT(box.GetRight(), 30 + 15);
  EXPECT_NEAR(bounds.GetWidth(), box.GetRight() - 30, 1e-9);
  EXPECT_NEAR(bounds.GetHeight(), box.GetHeight(), 1e-9);
}

TEST(TkwPDFContentExtractor, RiseMovesTheBoxesNotTheOrigin) {
  const TPageText flat = Extract(OnePage("BT /F1 10 Tf 10 50 Td (x) Tj ET", {kHelvetica}));
  const TPageText raised = Extract(OnePage("BT /F1 10 Tf 10 50 Td 5 Ts (x) Tj ET", {kHelvetica}));
  ASSERT_EQ(flat.size(), 1u);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_NEAR(raised[0].GetBoundingRect()->GetY(), flat[0].GetBoundingRect()->GetY(), 1e-9);
  EXPECT_NEAR(raised[0].GetCharBoundingRect().GetItem(0)->GetY(),
              flat[0].GetCharBoundingRect().GetItem(0)->GetY() - 5, 1e-6);
}

TEST(TkwPDFContentExtractor, CompositeCodesAdvanceOneByOne) {
  // Literal and hexadecimal strings of two-byte codes.
  const TPageText page = Extract(OnePage("BT /F1 10 Tf 10 50 Td (\\000A\\000B) Tj <00430044> Tj ET", {kIdentity}));
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(Narrow(page[0].GetText()), "AB");
  EXPECT_EQ(Narrow(page[1].GetText()), "CD");
  const TkWRectFList& boxes = page[0].GetCharBoundingRect();
  ASSERT_EQ(boxes.GetCount(), 2);
  EXPECT_GT(boxes.GetItem(1)->GetX(), boxes.GetItem(0)->GetX() + 3);
  EXPECT_NEAR(page[1].GetBoundingRect()->GetX(), 10 + 2 * 6, 0.01);
}

TEST(TkwPDFContentExtractor, CodesWithoutToUnicodeTakeTheGlyphNames) {
  // WinAnsi 0x93 and 0x94 are the curly quotes, 0x80 the euro; a /Differences name is read as well.
  const std::string custom =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding /BaseEncoding "
      "/WinAnsiEncoding /Differences [65 /eacute] >> >>";
  const TPageText page = Extract(OnePage("BT /F1 10 Tf 10 50 Td <93804194> Tj /F2 10 Tf (A) Tj ET", {kHelvetica, custom}));
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].GetText(), u"\u201C\u20ACA\u201D");
  EXPECT_EQ(page[1].GetText(), u"\u00E9");
}

TEST(TkwPDFContentExtractor, BoxesSpanTheAdvancesFromDescentToAscent) {
  // Helvetica: a 556, b 556, blank 278 thousandths; ascent 718, descent -207. Invisible text, a blank, a
  // "TJ" gap of 5 pt, character spacing and a scaled, raised line.
  const TPageText page = Extract(OnePage(
      "BT /F1 10 Tf 10 50 Td 3 Tr (ab) Tj 0 Tr (a b) Tj [(a) -500 (b)] TJ 2 Tc (ab) Tj ET "
      "2 0 0 2 0 0 cm BT 0 Tc /F1 10 Tf 5 10 Td 50 Tz (a) Tj ET",
      {kHelvetica}));
  ASSERT_EQ(page.size(), 5u);
  struct TBox {
    double X, Advance;
  };
  const std::vector<std::vector<TBox>> expected{
      {{10, 5.56}, {15.56, 5.56}},
      {{21.12, 5.56}, {26.68, 2.78}, {29.46, 5.56}},
      {{35.02, 5.56}, {45.58, 5.56}},
      {{51.14, 7.56}, {58.7, 7.56}},
  };
  for (std::size_t e = 0; e < expected.size(); ++e) {
    SCOPED_TRACE(e);
    const TkWRectFList& boxes = page[e].GetCharBoundingRect();
    const std::vector<double>& advances = page[e].GetCharAdvances();
    ASSERT_EQ(boxes.GetCount(), static_cast<int>(expected[e].size()));
    ASSERT_EQ(advances.size(), expected[e].size());
    for (std::size_t i = 0; i < expected[e].size(); ++i) {
      const TkWRectF& box = *boxes.GetItem(static_cast<int>(i));
      EXPECT_NEAR(box.GetX(), expected[e][i].X, 1e-6);
      EXPECT_NEAR(advances[i], expected[e][i].Advance, 1e-6);
      // Spacing widens the advance, not the box.
      EXPECT_NEAR(box.GetWidth(), e == 1 && i == 1 ? 2.78 : 5.56, 1e-6);
      EXPECT_NEAR(box.GetY(), 50 - 7.18, 1e-6);
      EXPECT_NEAR(box.GetBottom(), 50 + 2.07, 1e-6);
    }
  }
  // The positioning number is what lies between the advance and the next box.
  const TkWRectFList& spaced = page[2].GetCharBoundingRect();
  EXPECT_NEAR(spaced.GetItem(1)->GetX() - (spaced.GetItem(0)->GetX() + page[2].GetCharAdvances()[0]), 5, 1e-6);
  // Under the CTM's scale and 50 % horizontal scaling.
  const TkWRectF& scaled = *page[4].GetCharBoundingRect().GetItem(0);
  EXPECT_NEAR(scaled.GetX(), 10, 1e-6);
  EXPECT_NEAR(scaled.GetWidth(), 5.56, 1e-6);
  EXPECT_NEAR(scaled.GetHeight(), 2 * 9.25, 1e-6);
  EXPECT_NEAR(page[4].GetCharAdvances()[0], 5.56, 1e-6);
}

// The same text matrix under another font size or CTM: each glyph is placed and sized by the state it is shown in.
TEST(TkwPDFContentExtractor, FontSizeAndCTMChangesBetweenGlyphsReachTheirBoxes) {
  const TPageText page = Extract(OnePage(
      "BT /F1 10 Tf 10 50 Td (a) Tj /F1 20 Tf (a) Tj /F1 10 Tf (a) Tj ET "
      "BT /F1 10 Tf 10 50 Td (a) Tj ET 1 0 0 1 30 0 cm BT /F1 10 Tf 10 50 Td (a) Tj ET",
      {kHelvetica}));
  ASSERT_EQ(page.size(), 5u);
  struct TCase {
    double X, Width, Height;
    int Size;
  };
  const TCase expected[] = {{10, 5.56, 9.25, 10}, {15.56, 11.12, 18.5, 20}, {26.68, 5.56, 9.25, 10},
                            {10, 5.56, 9.25, 10}, {40, 5.56, 9.25, 10}};
  for (std::size_t e = 0; e < std::size(expected); ++e) {
    SCOPED_TRACE(e);
    ASSERT_EQ(page[e].GetCharBoundingRect().GetCount(), 1);
    const TkWRectF& box = *page[e].GetCharBoundingRect().GetItem(0);
    EXPECT_NEAR(box.GetX(), expected[e].X, 1e-6);
    EXPECT_NEAR(box.GetWidth(), expected[e].Width, 1e-6);
    EXPECT_NEAR(box.GetHeight(), expected[e].Height, 1e-6);
    EXPECT_NEAR(page[e].GetCharAdvances()[0], expected[e].Width, 1e-6);
    ASSERT_NE(page[e].GetFont(), nullptr);
    EXPECT_EQ(page[e].GetFont()->Size, expected[e].Size);
  }
}

// The fixtures of scripts/make_text_decoding_fixtures.py: the text pdftotext gives for each.
TEST(TkwPDFContentExtractor, CharacterCodesOfOtherWritersFonts) {
  struct TCase {
    const char* File;
    std::u16string Text;  // elements joined by "|"
  };
  const TCase cases[] = {
      {"cid-gidmap", u"Line"},
      {"truetype-symbolic", u"Hello"},
      {"cff-builtin", u"Hi."},
      {"type1-builtin", u"Hi."},
      {"type3-tounicode", u"The |\u0416"},
      {"tounicode-strings", u"\U0001D400ffiA\u030A\U0001D41A\U0001D41B"},
      {"ligature-names", u"fifflfffiTh"},
      {"space-tounicode", u"A_A"},
      // Without /ToUnicode and encoding: the program read backwards.
      {"cid-program-cmap", u"Hello\uFFFD"},
      // Codes the /ToUnicode map leaves out: the program's characters, U+FFFD where it names none.
      {"cid-partial-tounicode", u"Hello\uFFFD"},
      {"truetype-program-post", u"Hello"},
      {"cff-cid-charset", u"Hi."},
      // Codes a Type 1 program's own encoding leaves undefined show .notdef and read as nothing: the
      // operator that shows only them gives an empty element.
      {"../../writer_glyphs/type1-standard", u"gp||pg"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const TPageText page = Extract(ReadFile(std::string(KW_TEST_DATA_DIR) + "/pdf/text/decoding/" + c.File + ".pdf"));
    std::u16string text;
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (i > 0) text += u'|';
      text += page[i].GetText();
      EXPECT_EQ(page[i].GetCharBoundingRect().GetCount(), static_cast<int>(page[i].GetText().size()));
      EXPECT_EQ(page[i].GetCharAdvances().size(), page[i].GetText().size());
    }
    EXPECT_EQ(text, c.Text);
  }
}

// A glyph gives no control character: a code under 32 that nothing maps to a character reads as U+FFFD (a
// symbolic TrueType font without a program, a composite font without /ToUnicode), and so does a /ToUnicode
// entry for a control character, but for the tab and line ends, which read as blanks.
TEST(TkwPDFContentExtractor, GlyphsGiveNoControlCharacters) {
  const std::string symbolic =
      "<< /Type /Font /Subtype /TrueType /BaseFont /Bullets /FirstChar 0 /LastChar 255 "
      "/FontDescriptor << /Type /FontDescriptor /FontName /Bullets /Flags 4 >> >>";
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
      "endcodespacerange 7 beginbfchar <01> <0000> <02> <0009> <03> <000A> <04> <0041> <05> <0003> <06> <000D> "
      "<07> <0042001F> endbfchar endcmap end end";
  const std::string mapped =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 8 0 R >>";
  const std::string mapStream = "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream";
  const TPageText page = Extract(OnePage(
      "BT /F1 10 Tf 10 50 Td <1F41000D0920> Tj /F2 10 Tf <0001004100050020> Tj /F3 10 Tf <01020304050607> Tj ET",
      {symbolic, kIdentity, mapped, mapStream}));
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(page[0].GetText(), u"\uFFFDA\uFFFD\uFFFD\uFFFD ");
  EXPECT_EQ(page[1].GetText(), u"\uFFFDA\uFFFD ");
  EXPECT_EQ(page[2].GetText(), u"\uFFFD  A\uFFFD B\uFFFD");
  for (std::size_t i = 0; i < page.size(); ++i)
    EXPECT_EQ(page[i].GetCharBoundingRect().GetCount(), static_cast<int>(page[i].GetText().size()));
}

TEST(TkwPDFContentExtractor, GlyphsOfSeveralCharactersShareTheirBox) {
  // tounicode-strings: 24 pt, codes 1 to 5 each 600 thousandths wide.
  const TPageText page = Extract(ReadFile(std::string(KW_TEST_DATA_DIR) + "/pdf/text/decoding/tounicode-strings.pdf"));
  ASSERT_EQ(page.size(), 1u);
  const TkWRectFList& boxes = page[0].GetCharBoundingRect();
  const std::vector<double>& advances = page[0].GetCharAdvances();
  ASSERT_EQ(boxes.GetCount(), 11);  // 2 + 3 + 2 + 2 + 2
  // A surrogate pair: the low unit repeats the box and advances nothing.
  EXPECT_EQ(boxes.GetItem(1)->GetX(), boxes.GetItem(0)->GetX());
  EXPECT_EQ(boxes.GetItem(1)->GetWidth(), boxes.GetItem(0)->GetWidth());
  EXPECT_EQ(advances[1], 0);
  // "ffi" from one glyph: three boxes side by side over the glyph's advance.
  const double glyph = boxes.GetItem(0)->GetWidth();
  for (int i = 2; i < 5; ++i) {
    EXPECT_NEAR(boxes.GetItem(i)->GetWidth(), glyph / 3, 1e-9);
    EXPECT_NEAR(boxes.GetItem(i)->GetX(), boxes.GetItem(0)->GetRight() + glyph / 3 * (i - 2), 1e-9);
    EXPECT_NEAR(advances[static_cast<std::size_t>(i)], advances[0] / 3, 1e-9);
  }
  double total = 0;
  for (const double advance : advances) total += advance;
  EXPECT_NEAR(total, 5 * advances[0], 1e-9);
}

TEST(TkwPDFContentExtractor, UnreadableProgramAndZeroSizeKeepTheText) {
  const std::string broken =
      "<< /Type /Font /Subtype /TrueType /BaseFont /Broken /FirstChar 65 /LastChar 66 /Widths [500 500] "
      "/FontDescriptor 6 0 R >>";
  const std::string descriptor = "<< /Type /FontDescriptor /FontName /Broken /Flags 32 /FontFile2 7 0 R >>";
  const std::string program = "<< /Length 10 >>\nstream\nnot a font\nendstream";
  const TPageText page =
      Extract(OnePage("BT /F1 10 Tf 10 50 Td (AB) Tj /F1 0 Tf (A) Tj ET", {broken, descriptor, program}));
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(Narrow(page[0].GetText()), "AB");
  EXPECT_EQ(Narrow(page[1].GetText()), "A");
  // Text of no size keeps the least size an element has.
  EXPECT_EQ(page[1].GetFont()->Size, 1);
}

// A Type 3 font's size says nothing of how large its glyphs stand: its matrix may scale them to anything. The
// text is as large as the glyphs' extent, the FontBBox where it is not empty, else the boxes the glyph
// procedures declare with d1, through the font matrix.
TEST(TkwPDFContentExtractor, Type3TextIsAsLargeAsItsGlyphs) {
  const std::string procedures = "/CharProcs << /a 9 0 R /g 10 0 R /d 11 0 R >> /Resources << >> ";
  const std::string encoding = "/Encoding << /Type /Encoding /Differences [97 /a 100 /d 103 /g] >> ";
  const std::string widths = "/FirstChar 97 /LastChar 103 /Widths [25 0 0 25 0 0 25] ";
  const std::string type3 = "<< /Type /Font /Subtype /Type3 " + procedures + encoding + widths;
  const TPageText page = Extract(OnePage(
      "BT /F1 58 Tf 10 50 Td (ag) Tj /F2 0.5 Tf (a) Tj /F3 10 Tf (a) Tj /F4 10 Tf (d) Tj ET",
      {type3 + "/FontBBox [0 0 0 0] /FontMatrix [0.0042 0 0 0.0042 0 0] >>",
       type3 + "/FontBBox [0 -2 8 10] /FontMatrix [1 0 0 1 0 0] >>",
       type3 + "/FontBBox [0 -250 1000 750] /FontMatrix [0.001 0 0 0.001 0 0] >>",
       "<< /Type /Font /Subtype /Type3 /CharProcs << /d 11 0 R >> /Resources << >> " + encoding + widths +
           "/FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] >>",
       "<< /Length 32 >>\nstream\n25 0 3 0 23 27 d1 0 0 20 27 re f\nendstream",
       "<< /Length 45 >>\nstream\n% a descender\n25 0 2 -8 23 20 d1\n0 0 1 1 re f\nendstream",
       "<< /Length 20 >>\nstream\n25 0 d0 0 0 1 1 re f\nendstream"}));
  ASSERT_EQ(page.size(), 4u);
  struct TExpected {
    int Size;
    double Top, Bottom;  // of the character boxes
  };
  // 35 units of 0.0042 at 58; 12 units at 0.5; a thousand thousandths at 10; d0 glyphs tell nothing: the
  // font size, with the usual ascent and descent.
  const TExpected expected[] = {
      {9, 50 - 27 * 0.2436, 50 + 8 * 0.2436}, {6, 45, 51}, {10, 42.5, 52.5}, {10, 40.5, 53.5}};
  for (std::size_t e = 0; e < page.size(); ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(page[e].GetFont()->Size, expected[e].Size);
    for (const TkWRectF* box : page[e].GetCharBoundingRect()) {
      EXPECT_NEAR(box->GetTop(), expected[e].Top, 1e-6);
      EXPECT_NEAR(box->GetBottom(), expected[e].Bottom, 1e-6);
    }
  }
  EXPECT_EQ(Narrow(page[0].GetText()), "ag");
}

TEST(TkwPDFContentExtractor, TextInFormsAndEmptyPages) {
  EXPECT_EQ(Extract(OnePage("", {})).size(), 0u);
  const std::string content = "q 1 0 0 1 50 0 cm /X1 Do Q";
  const std::string form = "BT /F1 10 Tf 5 30 Td (in) Tj ET";
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /XObject << /X1 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 10 0] /Resources << /Font << /F1 6 0 R "
      ">> >> /Length " + std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
      kHelvetica};
  const TPageText page = Extract(BuildTree(bodies));
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(Narrow(page[0].GetText()), "in");
  EXPECT_NEAR(page[0].GetBoundingRect()->GetX(), 65, 0.01);
  EXPECT_NEAR(page[0].GetBoundingRect()->GetY(), 70, 0.01);
}

// A page of 200 x 200 points whose crop box is its lower half, over content showing Helvetica as /F1;
// pageExtra goes into the page dictionary, extra are objects 6 on.
std::string CroppedPage(const std::string& content, const std::string& pageExtra = {},
                        const std::vector<std::string>& extra = {}, std::string_view catalogExtra = {}) {
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /CropBox [0 0 200 100] /Resources << /Font << /F1 5 0 "
      "R >> >> /Contents 4 0 R " + pageExtra + ">>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      kHelvetica};
  bodies.insert(bodies.end(), extra.begin(), extra.end());
  return BuildTree(bodies, catalogExtra);
}

std::vector<std::string> Texts(const TPageText& page) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < page.size(); ++i) texts.push_back(Narrow(page[i].GetText()));
  return texts;
}

TEST(TkwPDFContentExtractor, TextOutsideTheCropBoxIsLeftOut) {
  // Above the crop box, left and right of it, below it; on its edges glyphs are partly shown and stay, and
  // of a word that crosses the edge only the glyphs outside go.
  const TPageText page = Extract(CroppedPage(
      "BT /F1 10 Tf 1 0 0 1 20 50 Tm (shown) Tj 1 0 0 1 20 150 Tm (above) Tj 1 0 0 1 -40 50 Tm (left) Tj "
      "1 0 0 1 210 50 Tm (right) Tj 1 0 0 1 20 -20 Tm (below) Tj 1 0 0 1 20 98 Tm (top) Tj "
      "1 0 0 1 -3 30 Tm (edge) Tj 1 0 0 1 185 70 Tm (crossing) Tj ET"));
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"shown", "top", "edge", "cros"}));
}

TEST(TkwPDFContentExtractor, PrintableAnnotationAppearancesFollowThePageText) {
  // A form field's widget and a free-text note that print, fitted from their boxes onto their rectangles;
  // a hidden one and one that does not print give nothing.
  const std::string field = "BT /F1 10 Tf 2 4 Td (value) Tj ET";
  const std::string note = "BT /F1 10 Tf 0 0 Td (note) Tj ET";
  const auto annot = [](const char* subtype, int flags, const char* rect, int appearance) {
    return "<< /Type /Annot /Subtype /" + std::string(subtype) + " /F " + std::to_string(flags) + " /Rect " + rect + " /AP << /N " +
           std::to_string(appearance) + " 0 R >> >>";
  };
  const auto form = [](const std::string& content, const char* extra) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] " + std::string(extra) +
           " /Resources << /Font << /F1 5 0 R >> >> /Length " + std::to_string(content.size()) + " >>\nstream\n" +
           content + "\nendstream";
  };
  const TPageText page = Extract(CroppedPage(
      "BT /F1 10 Tf 20 80 Td (body) Tj ET", "/Annots [6 0 R 7 0 R 8 0 R 9 0 R]",
      {annot("Widget", 4, "[50 40 150 60]", 10), annot("FreeText", 4, "[0 0 50 10]", 11),
       annot("FreeText", 6, "[50 10 150 30]", 10), annot("FreeText", 0, "[50 10 150 30]", 10), form(field, ""), form(note, "/Matrix [0.5 0 0 0.5 10 0]")}));
  ASSERT_EQ(Texts(page), (std::vector<std::string>{"body", "value", "note"}));
  // The field's box lies on its rectangle as it stands; the note's box is halved, then fitted back.
  EXPECT_NEAR(page[1].GetBoundingRect()->GetX(), 52, 0.01);
  EXPECT_NEAR(page[1].GetBoundingRect()->GetY(), 100 - 44, 0.01);
  EXPECT_NEAR(page[2].GetBoundingRect()->GetX(), 0, 0.01);
  EXPECT_EQ(page[2].GetFont()->Size, 5);
}

// Fields without appearances in a form that asks viewers to make them show their values, inherited from
// their parents as well; without /NeedAppearances, and for buttons, nothing.
TEST(TkwPDFContentExtractor, FieldValuesWhereViewersMakeTheAppearances) {
  const std::vector<std::string> fields = {
      "<< /Type /Annot /Subtype /Widget /F 4 /FT /Tx /V (typed) /DA (/Helv 12 Tf 0 g) /Rect [20 40 120 60] >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /Parent 9 0 R /Rect [20 10 120 30] >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /FT /Btn /V /Yes /Rect [150 10 160 20] >>",
      "<< /FT /Ch /V <FEFF00E9> /Kids [7 0 R] >>"};
  const std::string content = "BT /F1 10 Tf 20 80 Td (body) Tj ET";
  for (const bool need : {true, false}) {
    SCOPED_TRACE(need);
    const TPageText page = Extract(CroppedPage(content, "/Annots [6 0 R 7 0 R 8 0 R]", fields,
                                               need ? "/AcroForm << /Fields [6 0 R 9 0 R 8 0 R] /NeedAppearances true >>"
                                                    : "/AcroForm << /Fields [6 0 R 9 0 R 8 0 R] >>"));
    if (!need) {
      EXPECT_EQ(Texts(page), (std::vector<std::string>{"body"}));
      continue;
    }
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[1].GetText(), u"typed");
    EXPECT_EQ(page[1].GetFont()->Size, 12);
    EXPECT_EQ(page[1].GetCharBoundingRect().GetCount(), 5);
    EXPECT_NEAR(page[1].GetBoundingRect()->GetX(), 22, 0.01);
    EXPECT_EQ(page[2].GetText(), u"\u00E9");
    EXPECT_EQ(page[2].GetFont()->Size, 10);
  }
}

// The value of a choice field whose appearance is made reads as the display text of the option whose export
// value /V is; a value that is a display text, a one-text option or no option at all (typed into a combo) reads
// as it stands.
TEST(TkwPDFContentExtractor, MadeChoiceAppearancesReadAsDisplayTexts) {
  const std::string options = "/Opt [[(us) (America)] (Spain) [(fr) (France)]]";
  const struct {
    const char* Name;
    std::string Entries;
    std::string Parent;
    const char* Shown;
  } cases[] = {
      {"export value", "/FT /Ch /Ff 131072 " + options + " /V (fr)", "", "France"},
      {"display text", "/FT /Ch /Ff 131072 " + options + " /V (France)", "", "France"},
      {"one-text option", "/FT /Ch /Ff 131072 " + options + " /V (Spain)", "", "Spain"},
      {"typed text", "/FT /Ch /Ff 393216 " + options + " /V (Lyon)", "", "Lyon"},
      {"export value that is another display text", "/FT /Ch /Ff 131072 /Opt [[(b) (a)] [(a) (b)]] /V (a)", "", "b"},
      {"options and value of the parent", "/Parent 7 0 R",
       "<< /FT /Ch /Ff 131072 /T (country) " + options + " /V (us) /Kids [6 0 R] >>", "America"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> fields = {"<< /Type /Annot /Subtype /Widget /F 4 /DA (/Helv 12 Tf 0 g) /Rect [20 40 180 60] " +
                                       c.Entries + " >>"};
    if (!c.Parent.empty()) fields.push_back(c.Parent);
    const TPageText page = Extract(CroppedPage("BT /F1 10 Tf 20 80 Td (body) Tj ET", "/Annots [6 0 R]", fields,
                                               std::string("/AcroForm << /Fields [") + (c.Parent.empty() ? "6" : "7") +
                                                   " 0 R] /NeedAppearances true >>"));
    EXPECT_EQ(Texts(page), (std::vector<std::string>{"body", c.Shown}));
  }
}

TEST(TkwPDFContentExtractor, TurnedTextShownGlyphByGlyphStaysOneElement) {
  // Digits up the page, one "Tj" each (a plan's dimension), a word gap before the last; then the same
  // pieces laid out horizontally stay elements of their own.
  const TPageText page = Extract(CroppedPage(
      "BT /F1 10 Tf 0 1 -1 0 50 10 Tm (1) Tj 0 1 -1 0 50 15.56 Tm (2) Tj 0 1 -1 0 50 21.12 Tm (5) Tj "
      "0 1 -1 0 50 30 Tm (mm) Tj 1 0 0 1 100 50 Tm (1) Tj 1 0 0 1 105.56 50 Tm (2) Tj ET"));
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"125 mm", "1", "2"}));
  const TkWRectFList& boxes = page[0].GetCharBoundingRect();
  ASSERT_EQ(boxes.GetCount(), 6);
  EXPECT_GT(boxes.GetItem(0)->GetBottom(), boxes.GetItem(5)->GetBottom());
}

TEST(TkwPDFContentExtractor, ElementFontNames) {
  struct TCase {
    const char* Dict;
    std::u16string Name;
    bool Bold;
    bool Italic;
  };
  const TCase cases[] = {
      {"/BaseFont /ABCDEF+Arial-BoldMT", u"Arial", true, false},
      {"/BaseFont /Times#20New#20Roman,BoldItalic", u"Times New Roman", true, true},
      {"/BaseFont /Sabon-PSItalicMT", u"Sabon", false, true},
      {"/BaseFont /Sabon,Semibold", u"SabonSemibold", false, false},
      {"/BaseFont /IKVZVQ+NimbusRomNo9L-Regu", u"NimbusRomNo9L", false, false},
      {"/BaseFont /TimesNewRomanPSMT", u"TimesNewRoman", false, false},
      {"/BaseFont /CourierNewPS-BoldMT", u"CourierNew", true, false},
      {"/BaseFont /RRLDLB+CMTT9", u"CMTT9", false, false},
      {"/BaseFont /MTExtra", u"MTExtra", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dict);
    const std::string font = std::string("<< /Type /Font /Subtype /Type1 ") + c.Dict + " >>";
    TModelDoc doc(OnePage("BT /F1 10 Tf (a) Tj ET", {font}));
    TkwPDFContentExtractor extractor;
    doc.Doc.GetPage(1)->Display(extractor, 72, 72, 0, true, false, false, false);
    const auto text = extractor.TakePageText();
    ASSERT_EQ(text->Elements.size(), 1u);
    const TkwFont& result = *text->Elements[0]->GetFont();
    EXPECT_EQ(result.Name, c.Name);
    EXPECT_EQ(result.Style.Contains(TkwFontStyle::fsBold), c.Bold);
    EXPECT_EQ(result.Style.Contains(TkwFontStyle::fsItalic), c.Italic);
  }
}

// The kind of face: what the name tells of a known family (its clones and the TeX faces too), else the
// descriptor's flags, else the widths of the small letters the font gives; a sans face where nothing tells.
TEST(TkwPDFContentExtractor, ElementFontFamilies) {
  using enum TkwFontFamily;
  // Widths of a to z: Times-like, Helvetica-like and all one width.
  const std::string serif = "/Encoding /WinAnsiEncoding /FirstChar 97 /LastChar 122 /Widths [444 500 444 500 444 333 "
                            "500 500 278 278 500 278 778 500 500 500 500 333 389 278 500 500 722 500 500 444]";
  const std::string sans = "/Encoding /WinAnsiEncoding /FirstChar 97 /LastChar 122 /Widths [556 556 500 556 556 278 "
                           "556 556 222 222 500 222 833 556 556 556 556 333 500 278 556 500 722 500 500 500]";
  const std::string fixed = "/Encoding /WinAnsiEncoding /FirstChar 97 /LastChar 101 /Widths [600 600 600 600 600]";
  const std::string symbolic = "/FontDescriptor << /Type /FontDescriptor /Flags 4 >>";
  const std::string serifBold = "/Encoding /WinAnsiEncoding /FirstChar 97 /LastChar 110 /Widths [500 556 444 556 444 "
                                "333 500 556 278 333 556 278 833 556]";
  const struct {
    std::string Name;
    std::string Dict;
    TkwFontFamily Family;
  } cases[] = {
      {"Face", "", ffSwiss},
      {"Face", symbolic, ffSwiss},
      {"Face", "/FontDescriptor << /Type /FontDescriptor /Flags 34 >>", ffRoman},
      {"Face", "/FontDescriptor << /Type /FontDescriptor /Flags 32 >>", ffSwiss},
      {"Face", "/FontDescriptor << /Type /FontDescriptor /Flags 35 >>", ffModern},
      {"Face", "/FontDescriptor << /Type /FontDescriptor /Flags 40 >>", ffScript},
      {"Face", "/FontDescriptor << /Type /FontDescriptor /Flags -1 >>", ffSwiss},
      // Names of known families win over flags that say nothing or the wrong thing.
      {"ABCDEF+NimbusRomNo9L-Regu", symbolic, ffRoman},
      {"CMR10", symbolic, ffRoman},
      {"CMMI10", symbolic, ffRoman},
      {"CMSS10", symbolic, ffSwiss},
      {"CMTT10", symbolic, ffModern},
      {"NimbusSanL-Regu", serif + " " + symbolic, ffSwiss},
      {"NimbusMonL-Regu", symbolic, ffModern},
      {"DejaVuSansMono", "/FontDescriptor << /Type /FontDescriptor /Flags 32 >>", ffModern},
      {"Arial-BoldMT", "/FontDescriptor << /Type /FontDescriptor /Flags 34 >>", ffSwiss},
      {"Times-Roman", "", ffRoman},
      {"Courier", "", ffModern},
      {"CenturyGothic", "", ffSwiss},
      {"MonotypeCorsiva", "/FontDescriptor << /Type /FontDescriptor /Flags 98 >>", ffRoman},
      {"ZapfDingbats", "", ffDecor},
      // Widths tell where flags do not.
      {"Face", serif + " " + symbolic, ffRoman},
      {"Face", sans + " " + symbolic, ffSwiss},
      {"Face", serif, ffRoman},
      {"Face-Bold", serifBold + " " + symbolic, ffRoman},
      {"Face", fixed + " " + symbolic, ffModern},
      {"Face", fixed + " /FontDescriptor << /Type /FontDescriptor /Flags 32 >>", ffModern},
      // A nonsymbolic face that does not call itself serif stays a sans one.
      {"Face", serif + " /FontDescriptor << /Type /FontDescriptor /Flags 32 >>", ffSwiss},
      // Too few letters tell nothing, nor do the missing width letters outside the array take.
      {"Face",
       "/Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 33 /Widths [250 333] "
       "/FontDescriptor << /Type /FontDescriptor /Flags 4 /MissingWidth 500 >>",
       ffSwiss},
      {"Face", "/Encoding /WinAnsiEncoding /FirstChar 97 /LastChar 98 /Widths [444 500] " + symbolic, ffSwiss},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + " " + c.Dict);
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /" + c.Name + " " + c.Dict + " >>";
    TModelDoc doc(OnePage("BT /F1 10 Tf (a) Tj ET", {font}));
    TkwPDFContentExtractor extractor;
    doc.Doc.GetPage(1)->Display(extractor, 72, 72, 0, true, false, false, false);
    const auto text = extractor.TakePageText();
    ASSERT_EQ(text->Elements.size(), 1u);
    EXPECT_TRUE(text->Elements[0]->GetFont()->FontFamily == TkwFontFamilies{c.Family})
        << int(c.Family);
  }
}

}  // namespace
}  // namespace kw
