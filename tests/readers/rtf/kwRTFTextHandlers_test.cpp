#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwRTFTagHandlers.h"
#include "kwWordDOMParagraphs.h"

namespace kw::readers {
namespace {

// Parses the input as the content of a document; the handler keeps what it read.
struct TParsed {
  TkwDocumentMediator Mediator{nullptr};
  TkwRTFTagHandler Handler{Mediator};
  std::string Document;

  explicit TParsed(std::string_view input) : Document("{\\rtf1 " + std::string(input) + "}") {
    TkwRTFTokenizer tokenizer(Document, false);
    Handler.StartParsing(tokenizer);
  }

  TkwParagraph& Paragraph(int index) { return dynamic_cast<TkwParagraph&>(*Handler.GetElements().GetItem(index)); }

  // The children of a run; none for pictures and fields.
  static TkwDocItemList RunItems(TkwDocItem& item) {
    const auto* run = dynamic_cast<TkwRun*>(&item);
    return run != nullptr ? run->GetItems() : TkwDocItemList();
  }

  // Each paragraph's text in UTF-8, a tab as "\t", a line break as "\n".
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Handler.GetElements().GetCount(); ++i) {
      std::u16string text;
      for (TkwDocItem* run : Paragraph(i).GetItems())
        for (TkwDocItem* item : RunItems(*run)) {
          if (auto* textItem = dynamic_cast<TkwTextitem*>(item)) text += textItem->GetText();
          if (auto* breakItem = dynamic_cast<TkwBreak*>(item))
            text += breakItem->GetBreakType() == TkwBreakType::btTab ? u"\t" : u"\n";
        }
      texts.push_back(UnicodeToUTF8(text));
    }
    return texts;
  }

  // The run properties of the text runs, in reading order.
  std::vector<TkwRunProperties*> Runs() {
    std::vector<TkwRunProperties*> runs;
    for (int i = 0; i < Handler.GetElements().GetCount(); ++i)
      for (TkwDocItem* run : Paragraph(i).GetItems()) runs.push_back(dynamic_cast<TkwRun&>(*run).GetRunProperties());
    return runs;
  }
};

using TTexts = std::vector<std::string>;

TEST(TkwRTFTextTest, CharactersOfTheRunningText) {
  const struct {
    const char* Input;
    TTexts Expected;
  } cases[] = {
      {"\\pard A\\tab B\\par", {"A\tB"}},
      {"\\pard a\\line b\\par", {"a\nb"}},
      {"\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\par", {"—–‘’“”•"}},
      {"a\\~b\\_c\\-d\\emspace\\enspace\\qmspace\\par", {"a\u00A0b\u2011c\u00ADd\u2003\u2002\u2005"}},
      {"caf\\'e9 \xe9t\xe9\\par", {"café été"}},                       // hex and raw bytes of 1252
      {"\\ansicpg1251 \\'c6\\par", {"Ж"}},                             // the document's code page
      {"{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset134 B;}}\\f0\\'c6\\f1\\'d6\\'d0\\'b9\\'fa\\par", {"Ж中国"}},
      // Mac Japanese: double bytes as escapes and raw, a font without character set, Apple's single bytes.
      {"\\ansicpg10001{\\fonttbl{\\f0 Osaka;}}\\f0\\'93\\'fa\\'96\\'7b\x8c\xea\\'fd\\par", {"日本語©"}},
      {"\\mac \\'80\\'d2\\par", {"Ä“"}},                                  // "\mac" before any "\ansicpg"
      {"\\pc \\'80\\par", {"Ç"}},
      {"\\ansicpg10001{\\fonttbl{\\f0\\fcharset77 A;}{\\f1\\fcharset78 B;}}\\f0\\'82\\'a0\\f1\\'82\\'a0\\par", {"ああ"}},
      {"{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}{\\f1\\fcharset77 B;}}\\f0\\'c6\\f1\\'a5\\par", {"Ж•"}},
      {"{\\fonttbl{\\f0\\fcharset81 A;}{\\f1\\fcharset80 B;}}\\f0\\'a4\\'a4\\f1\\'d6\\'d0\\par", {"中中"}},
      {"\\u8364?x\\par", {"€x"}},                                       // one fallback character skipped
      {"\\uc2\\u8364\\'80\\'80x\\par", {"€x"}},
      {"\\uc0\\u8364 x\\par", {"€x"}},
      {"\\u-3913?\\par", {"\uF0B7"}},                                   // negative: + 65536
      {"\\u55357?\\u56832?\\par", {"\U0001F600"}},                      // surrogate pair
      {"{\\uc2 \\u8364??}\\u8364?y\\par", {"€€y"}},                      // "\uc" ends with its group
      {"{\\info{\\title T}}{\\pict\\wmetafile8 0102ff}A\\par", {"A"}},   // neither is text
  };
  for (const auto& c : cases) EXPECT_EQ(TParsed(c.Input).Texts(), c.Expected) << c.Input;
}

TEST(TkwRTFTextTest, ParagraphsAreNeverDropped) {
  const struct {
    const char* Input;
    TTexts Expected;
  } cases[] = {
      {"Hello", {"Hello"}},                                         // no "\pard", no "\par"
      {"\\pard This is a document with\\pard more\\par", {"This is a document withmore"}},
      {"\\pard A\\par B", {"A", "B"}},                              // the last paragraph has no "\par"
      {"\\pard A\\par\\par", {"A", ""}},                            // an empty paragraph is kept
      {"\\pard A\\par\\pard", {"A"}},                               // nothing open at the end
  };
  for (const auto& c : cases) EXPECT_EQ(TParsed(c.Input).Texts(), c.Expected) << c.Input;
  TParsed implicit("Hello");
  EXPECT_EQ(implicit.Handler.GetSections().GetCount(), 1);
}

TEST(TkwRTFTextTest, EachParagraphOwnsItsProperties) {
  TParsed parsed("\\pard\\qc A\\par B\\par\\qr C\\par");
  ASSERT_EQ(parsed.Texts(), (TTexts{"A", "B", "C"}));
  TkwParagraphProperties* a = parsed.Paragraph(0).GetParagraphProperties();
  TkwParagraphProperties* b = parsed.Paragraph(1).GetParagraphProperties();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GetHAlignment(), TkwHAlignment::haCenter);
  EXPECT_EQ(b->GetHAlignment(), TkwHAlignment::haCenter);
  EXPECT_EQ(parsed.Paragraph(2).GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haRight);
  EXPECT_EQ(parsed.Paragraph(0).GetFinalParagraphProperties(), a);
  EXPECT_NE(dynamic_cast<TkwRTFSpecificProperties*>(b->GetAdditionalInfo()), nullptr);
}

TEST(TkwRTFTextTest, ParagraphWords) {
  TParsed parsed("\\pard\\li720\\ri360\\sb120\\sa240 x\\par\\pard y\\par\\pard\\sl-300 z\\par\\pard\\sl360\\slmult1 w\\par");
  const TkwParagraphProperties& indented = *parsed.Paragraph(0).GetParagraphProperties();
  EXPECT_EQ(indented.GetLeftIndent(), 48);
  EXPECT_EQ(indented.GetRightIndent(), 24);
  EXPECT_EQ(indented.GetSpaceBefore(), 8);
  EXPECT_EQ(indented.GetSpaceAfter(), 16);
  const TkwParagraphProperties& plain = *parsed.Paragraph(1).GetParagraphProperties();
  EXPECT_EQ(plain.GetLeftIndent(), 0);
  EXPECT_EQ(plain.GetRightIndent(), 0);
  EXPECT_EQ(plain.GetSpaceBefore(), 0);
  EXPECT_EQ(plain.GetSpaceAfter(), 0);
  EXPECT_EQ(plain.GetLineSpacing(), 240);
  EXPECT_EQ(parsed.Paragraph(2).GetParagraphProperties()->GetLineSpacingRule(), TkwSpacingRule::srExact);
  EXPECT_EQ(parsed.Paragraph(2).GetParagraphProperties()->GetLineSpacing(), 300);
  EXPECT_EQ(parsed.Paragraph(3).GetParagraphProperties()->GetLineSpacingRule(), TkwSpacingRule::srAuto);
  EXPECT_EQ(parsed.Paragraph(3).GetParagraphProperties()->GetLineSpacing(), 360);
}

// Spacing keeps its fraction of a pixel; widow control and lines kept together hold for their paragraph
// only, "\pard" forgetting them.
TEST(TkwRTFTextTest, SpacingFractionsAndKeeping) {
  TParsed parsed("\\pard\\widctlpar\\keep\\sb50\\sa130 x\\par\\pard y\\par\\pard\\widctlpar\\nowidctlpar z\\par");
  const struct {
    bool stated, widows, together;
    double before, after;
  } cases[] = {{true, true, true, 50 / 15.0, 130 / 15.0}, {false, false, false, 0, 0}, {true, false, false, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TkwParagraphProperties& p = *parsed.Paragraph(i).GetParagraphProperties();
    EXPECT_EQ(p.GetWidowControlStated(), cases[i].stated);
    EXPECT_EQ(p.GetWidowControl(), cases[i].widows);
    EXPECT_EQ(p.GetKeepLinesTogetherInSamePage(), cases[i].together);
    EXPECT_NEAR(p.GetSpaceBeforeExact(), cases[i].before, 1e-9);
    EXPECT_NEAR(p.GetSpaceAfterExact(), cases[i].after, 1e-9);
  }
  EXPECT_EQ(parsed.Paragraph(0).GetParagraphProperties()->GetSpaceAfter(), 9);  // 8.67 px
}

// "\fi": the first line's indent from the left indent, negative for a hanging one; "\pard" returns it to 0, and
// a list label's own "\pard" leaves the paragraph's alone.
TEST(TkwRTFTextTest, FirstLineIndents) {
  const struct {
    const char* Input;
    int LeftIndent;
    int FirstLine;
  } cases[] = {
      {"\\pard\\li720\\fi-360 a\\par", 48, -24},
      {"\\pard\\fi720 a\\par", 0, 48},
      {"\\pard\\fi720\\pard a\\par", 0, 0},
      {"\\pard\\fi-360\\fi0 a\\par", 0, 0},
      {"\\pard\\fi-360\\li360 {\\listtext\\pard\\plain \\'b7\\tab}a\\par", 24, -24},
      {"\\pard a\\par", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TParsed parsed(c.Input);
    ASSERT_EQ(parsed.Handler.GetElements().GetCount(), 1);
    const TkwParagraphProperties& properties = *parsed.Paragraph(0).GetParagraphProperties();
    EXPECT_EQ(properties.GetLeftIndent(), c.LeftIndent);
    EXPECT_EQ(properties.GetFirstLineIndent(), c.FirstLine);
  }
}

// The label a writer leaves for readers without list tables is the paragraph's first text; a "\pard" inside it
// leaves the paragraph's own indents alone. The Word 6 numbering group itself shows nothing.
TEST(TkwRTFTextTest, ListLabelsAreShown) {
  TParsed parsed(
      "\\pard\\li720\\fi-360\\ls1 {\\listtext\\pard\\plain 1.\\tab}First\\par"
      "\\pard\\li720 {\\pntext\\f0 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}Second\\par"
      "\\pard {\\pn\\pnlvlbody\\pndec{\\pntxta .}}Third\\par");
  EXPECT_EQ(parsed.Texts(), (std::vector<std::string>{"1.\tFirst", "2.\tSecond", "Third"}));
  EXPECT_EQ(parsed.Paragraph(0).GetParagraphProperties()->GetLeftIndent(), 48);
  EXPECT_EQ(parsed.Paragraph(1).GetParagraphProperties()->GetLeftIndent(), 48);
}

// A label of symbol-font codes (U+F0B7) written in a text font takes the font of its list level, which the list
// table gives through the override of the paragraph's "\ls"; labels of other characters, and paragraphs whose
// list or level names no font, keep theirs.
TEST(TkwRTFTextTest, ListLabelsOfSymbolCodesTakeTheLevelsFont) {
  const std::string tables =
      "\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}{\\f2 Wingdings;}}"
      "{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc23{\\leveltext \\'01\\u61623 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}"
      "{\\listlevel\\levelnfc23{\\leveltext \\'01\\u61607 ?;}{\\levelnumbers;}\\f2\\fi-360\\li1440}"
      "{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li2160}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls3}}\\f0 ";
  const struct {
    const char* Paragraph;
    const char* LabelFont;
  } cases[] = {
      // As the office suite writes it: the label before "\ls"; Word's order: "\ls" first.
      {"\\pard{\\listtext\\pard\\plain \\u61623\\'3f\\tab}\\ilvl0\\ls3 Text\\par", "Symbol"},
      {"\\pard\\ls3\\ilvl1{\\listtext\\pard\\plain\\f0 \\u61607\\'3f\\tab}Text\\par", "Wingdings"},
      {"\\pard\\ls3\\ilvl2{\\listtext\\pard\\plain\\f0 \\u61623\\'3f\\tab}Text\\par", "Times New Roman"},
      {"\\pard\\ls3{\\listtext\\pard\\plain\\f0 1.\\tab}Text\\par", "Times New Roman"},
      {"\\pard\\ls4{\\listtext\\pard\\plain\\f0 \\u61623\\'3f\\tab}Text\\par", "Times New Roman"},
      {"\\pard{\\listtext\\pard\\plain\\f0 \\u61623\\'3f\\tab}Text\\par", "Times New Roman"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Paragraph);
    TParsed parsed(tables + c.Paragraph);
    ASSERT_EQ(parsed.Handler.GetElements().GetCount(), 1);
    const std::vector<TkwRunProperties*> runs = parsed.Runs();
    ASSERT_GE(runs.size(), 2u);  // the label, its tab, the text
    EXPECT_EQ(UnicodeToUTF8(runs.front()->GetFontName()), c.LabelFont);
    ASSERT_NE(runs.front()->GetFont(), nullptr);
    EXPECT_EQ(UnicodeToUTF8(runs.front()->GetFont()->Name), c.LabelFont);
    EXPECT_EQ(UnicodeToUTF8(runs.back()->GetFontName()), "Times New Roman");
  }
}

// "\slmult0" reads "\sl" as a height again; "\slmult1" as a multiple of single spacing.
TEST(TkwRTFTextTest, LineSpacingMultiple) {
  TParsed parsed("\\pard\\sl480\\slmult1\\slmult0 a\\par\\pard\\sl480\\slmult0 b\\par\\pard\\sl480\\slmult1 c\\par"
                 "\\pard\\slmult0 d\\par\\pard\\sl-300\\slmult0 e\\par");
  const struct {
    TkwSpacingRule Rule;
    int Spacing;
  } expected[] = {{TkwSpacingRule::srAtleast, 480}, {TkwSpacingRule::srAtleast, 480}, {TkwSpacingRule::srAuto, 480},
                  {TkwSpacingRule::srAuto, 240},    {TkwSpacingRule::srExact, 300}};
  ASSERT_EQ(parsed.Handler.GetElements().GetCount(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TkwParagraphProperties& properties = *parsed.Paragraph(i).GetParagraphProperties();
    EXPECT_EQ(properties.GetLineSpacingRule(), expected[i].Rule);
    EXPECT_EQ(properties.GetLineSpacing(), expected[i].Spacing);
  }
}

// Kind and leader words describe the stop the next "\tx" or "\tb" places; "\pard" forgets the stops, a
// paragraph ended by "\par" alone hands them on, and a stop at the place of another replaces it.
TEST(TkwRTFTextTest, TabStops) {
  TParsed parsed(
      "\\pard\\tldot\\tqr\\tx9000 Chapter 3\\tab 12\\par"
      "\\pard\\tqc\\tx4500\\tlhyph\\tqdec\\tx6000\\tx1500\\tb3000 a\\par"
      "\\tlul\\tqr\\tx4500\\tlth\\tx600\\tlmdot\\tx700\\tleq\\tx800 b\\par"
      "\\pard\\tx720\\pard c\\par");
  using enum TkwTabStopValue;
  using enum TkwTabStopChar;
  struct TStop {
    int Position;
    TkwTabStopValue Kind;
    TkwTabStopChar Leader;
    bool operator==(const TStop&) const = default;
  };
  const std::vector<TStop> expected[] = {
      {{600, tsvEnd, tscDot}},
      {{300, tsvCenter, tscNone}, {400, tsvDecimal, tscHyphen}, {100, tsvStart, tscNone}, {200, tsvBar, tscNone}},
      {{400, tsvDecimal, tscHyphen}, {100, tsvStart, tscNone}, {200, tsvBar, tscNone}, {300, tsvEnd, tscUnderscore},
       {40, tsvStart, tscHeavy}, {47, tsvStart, tscMiddleDot}, {53, tsvStart, tscNone}},
      {}};
  ASSERT_EQ(parsed.Handler.GetElements().GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    std::vector<TStop> stops;
    for (const TkwTab& tab : parsed.Paragraph(i).GetParagraphProperties()->GetTabs())
      stops.push_back({tab.GetPosition(), tab.GetTabStopValue(), tab.GetLeadingChar()});
    EXPECT_EQ(stops, expected[i]);
  }
  EXPECT_EQ(parsed.Texts()[0], "Chapter 3\t12");
}

// Default tab stops step by "\deftab", 720 twips when the file gives none, so that a tab in a paragraph
// without stops of its own moves the text.
TEST(TkwRTFTextTest, DefaultTabStops) {
  const struct {
    const char* Input;
    int Step;  // pixels
  } cases[] = {{"A\\tab B\\par", 48}, {"\\deftab360 A\\tab B\\par", 24}, {"\\deftab1134 A\\tab B\\par", 76},
               {"\\deftab0 A\\tab B\\par", 48},  {"\\deftab-5 A\\tab B\\par", 48}};
  for (const auto& c : cases) {
    TParsed parsed(c.Input);
    ASSERT_EQ(parsed.Handler.GetElements().GetCount(), 1) << c.Input;
    EXPECT_EQ(parsed.Paragraph(0).GetFinalParagraphProperties()->GetDefaultTabStop(), c.Step) << c.Input;
  }
}

// Text that names no font is in the "\deff" font; "\plain" returns to it.
TEST(TkwRTFTextTest, TheDefaultFontIsTheDeffFont) {
  const char* const table = "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}";
  const struct {
    std::string Input;
    std::vector<std::u16string> Fonts;
  } cases[] = {
      {std::string("\\deff1") + table + "a\\f0 b\\plain c\\par", {u"Times New Roman", u"Arial", u"Times New Roman"}},
      {std::string("\\deff0") + table + "a\\f1 b\\par", {u"Arial", u"Times New Roman"}},
      {std::string(table) + "\\deff1 a\\par", {u"Times New Roman"}},
      // A default font the table does not hold leaves the name unset.
      {std::string("\\deff7") + table + "a\\par", {u""}},
  };
  for (const auto& c : cases) {
    TParsed parsed(c.Input);
    std::vector<std::u16string> fonts;
    for (const TkwRunProperties* run : parsed.Runs()) fonts.push_back(run->GetFontName());
    EXPECT_EQ(fonts, c.Fonts) << c.Input;
  }
}

// Table-of-contents and index entries are hidden field text: they are not body text.
TEST(TkwRTFTextTest, ContentsAndIndexEntriesAreNotShown) {
  const struct {
    const char* Input;
    TTexts Expected;
  } cases[] = {
      {"Heading{\\tc \\tcl1 Heading entry} text\\par", {"Heading text"}},
      {"Word{\\tcn {\\v hidden} entry}\\par", {"Word"}},
      {"Term{\\xe {\\v Term}}\\par", {"Term"}},
      {"{\\pard Chapter{\\xe \\b {Chapter \\bxe}}\\par}", {"Chapter"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TParsed(c.Input).Texts(), c.Expected) << c.Input;
}

// A tab byte in the text is a tab, as "\tab" is.
TEST(TkwRTFTextTest, TabByteIsATab) {
  EXPECT_EQ(TParsed("one\ttwo\\par three\\tab four\\par").Texts(), (std::vector<std::string>{"one\ttwo", "three\tfour"}));
}

TEST(TkwRTFTextTest, FontAndColourTables) {
  TParsed fonts("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman{\\*\\panose 0}Times New Roman;}}"
                "{\\fonttbl\\f2\\fnil Helvetica;}");
  const auto& table = fonts.Handler.GetFontTable();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at("0").Name, u"Arial");
  EXPECT_EQ(table.at("1").Name, u"Times New Roman");
  EXPECT_EQ(table.at("2").Name, u"Helvetica");

  const TkwRGBColor red{255, 0, 0}, blue{0, 0, 255}, black{};
  const struct {
    const char* Input;
    std::vector<TkwRGBColor> Expected;
  } cases[] = {
      {"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}", {red, blue}},
      {"{\\colortbl;\\red255\\green0\\blue0;\\blue255;}", {red, blue}},  // components do not carry over
      {"{\\colortbl;\\red255;;\\blue255;}", {red, black, blue}},         // no "\blue", empty entry
      {"{\\colortbl\\red9\\green9\\blue9;\\red255\\green0\\blue0;}", {red}},  // the first entry is colour 0
  };
  for (const auto& c : cases) EXPECT_EQ(TParsed(c.Input).Handler.GetColorTable(), c.Expected) << c.Input;

  TParsed colored("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 a\\cf2 b\\cf0 c\\cf9 d"
                  "\\highlight2 e\\highlight0 f");
  const auto runs = colored.Runs();
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0]->GetBrush().Color, red);
  EXPECT_EQ(runs[1]->GetBrush().Color, blue);
  EXPECT_EQ(runs[2]->GetBrush().Color, black);
  EXPECT_EQ(runs[3]->GetBrush().Color, black);
  EXPECT_TRUE(runs[4]->GetIsHighLightColor());
  EXPECT_EQ(runs[4]->GetHighLightColor(), blue);
  EXPECT_FALSE(runs[5]->GetIsHighLightColor());
}

TEST(TkwRTFTextTest, CharacterWords) {
  TParsed parsed("{\\fonttbl{\\f1 Courier New;}}\\f1\\fs23 a\\fs21\\b b\\b0\\ul\\i c\\ulnone\\i0\\strike\\super d"
                 "{\\nosupersub\\f5 e}\\plain f");
  const auto runs = parsed.Runs();
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0]->GetFontName(), u"Courier New");
  EXPECT_EQ(runs[0]->GetFontSize(), 12);  // 11.5 points, halves to even
  EXPECT_EQ(runs[1]->GetFontSize(), 10);
  EXPECT_TRUE(runs[1]->GetFontStyle().Contains(TkwFontStyle::fsBold));
  EXPECT_EQ(runs[2]->GetFontStyle(), (TkwFontStyles{TkwFontStyle::fsUnderline, TkwFontStyle::fsItalic}));
  EXPECT_EQ(runs[3]->GetFontStyle(), TkwFontStyles{TkwFontStyle::fsStrikeOut});
  EXPECT_EQ(runs[3]->GetTextAlignment(), TkwTextAlignment::taSuperscript);
  EXPECT_EQ(runs[4]->GetTextAlignment(), TkwTextAlignment::taBaseline);
  EXPECT_EQ(runs[4]->GetFontName(), u"");  // a font missing from the table
  EXPECT_EQ(runs[5]->GetFontName(), u"Arial");
  EXPECT_EQ(runs[5]->GetFontSize(), 12);
  EXPECT_EQ(runs[5]->GetFontStyle(), TkwFontStyles{});
  EXPECT_EQ(runs[5]->GetTextAlignment(), TkwTextAlignment::taBaseline);
  // Every run draws with a font object of its own formatting.
  ASSERT_NE(runs[1]->GetFont(), nullptr);
  EXPECT_EQ(runs[1]->GetFont()->Size, 10);
  // The formatting of a run is its own: a later word does not reach back.
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_NE(runs[i - 1], runs[i]);
}

TEST(TkwRTFTextTest, DirectionWordsScopeTheirGroup) {
  // Many direction words in one group read at one nesting level: nothing past them is lost.
  std::string input = "{\\b ";
  for (int i = 0; i < 3000; ++i) input += "\\rtlch\\ltrch x";
  input += "}\\pard tail\\par";
  TParsed parsed(input);
  const TTexts texts = parsed.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].size(), 3000u + 4u);
  EXPECT_FALSE(parsed.Runs().back()->GetFontStyle().Contains(TkwFontStyle::fsBold));
}

TEST(TkwRTFTextTest, EqualColumns) {
  TkwSection section;
  section.SetPageWidth(793);
  section.GetPageMargin().SetLeft(96);
  section.GetPageMargin().SetRight(96);
  section.SetColumnsCount(2);
  TkwRTFTagHandler::ApplyEqualColumns(section);
  ASSERT_EQ(section.GetColumns().GetCount(), 2);
  // 601 - 48 = 553 pixels: 276.5 rounds to 276, the last column takes the odd pixel.
  EXPECT_EQ(section.GetColumns()[0]->GetWidth(), 276);
  EXPECT_EQ(section.GetColumns()[0]->Getspace(), 48);
  EXPECT_EQ(section.GetColumns()[1]->GetWidth(), 277);
}

}  // namespace
}  // namespace kw::readers
