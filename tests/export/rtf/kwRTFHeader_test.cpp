/*
 * Checks the escaping of text for RTF and the header that precedes a document's body, mostly by
 * comparing exact output strings. Tests fill a TkwRTFHeader with fonts, colours, styles and lists,
 * look at the indexes it returns, then call Encode and search the result. Encode leaves the
 * document's outermost group open, so balance checks append the closing brace first. Styles live
 * in one reference-counted manager shared by the headers alive at the time, so expected style
 * indexes depend on no earlier reference surviving. Random ids are either masked before comparing
 * or pinned by a seed.
 */
#include "kwRTFHeader.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <thread>

#include "RTFGroupBalance.h"
#include "RTFWriterFixtures.h"
#include "kwRTFUtils.h"

namespace kw::rtf {
namespace {

Font MakeFont(std::u16string name, std::uint8_t charset) {
  Font font;
  font.SetName(std::move(name));
  font.SetCharset(charset);
  return font;
}

// The random ids replaced by N.
std::string Ids(const std::string& rtf) {
  // The match is not anchored, so templateid also covers the ends of listtemplateid and
  // leveltemplateid. The optional minus sign matters because ids may be written as signed numbers.
  return std::regex_replace(rtf, std::regex(R"((templateid|styrsid|listid)-?\d+)"), "$1N");
}

TEST(TextToRTF, MapsEveryKindOfUnit) {
  struct Case {
    std::u16string Text;
    std::string RTF;
  };
  const Case cases[] = {
      {u"{x}", "\\{x\\}"},
      {u"a\\b;", "a\\\\b;"},
      {u"\u00e9\u00a0\u00ff", "\\u233\\'e9\\u160\\'a0\\u255\\'ff"},
      {u"\u0100", "\\u256\\'3f"},
      {u"\u8000", "\\u-32768\\'3f"},
      {u"\uffff", "\\u-1\\'3f"},
      {u"\u0080\u009f", "\\u128\\'3f\\u159\\'3f"},
      {u"\U0001F600", "\\u-10179\\'3f\\u-8704\\'3f"},  // each half of the pair on its own
      {u"\xD83Dx\xDE00", "\\u-3\\'3fx\\u-3\\'3f"},   // lone halves
      {u"a\tb", "a\\tab b"},
      {u"line one\r\nline two", "line one\\line \\line line two"},
      {u"v\vf\f", "v\\line f\\line "},
      {std::u16string(u"a\0b", 3), "ab"},  // NUL does not end the text
      {u"\x01\x1f\x7fz", "z"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToRTF(c.Text), c.RTF) << c.RTF;
  // The narrow-string version puts a backslash before the three characters RTF reserves and leaves
  // the rest.
  EXPECT_EQ(EscapeRTFText("a\\{b}"), "a\\\\\\{b\\}");
  // A name loses its semicolon and line breaks, because a semicolon ends a table entry; TextToRTF
  // would keep the first and write the others as \line.
  EXPECT_EQ(NameToRTF(u"x;}{\\f1 y\r\n\u00e9"), "x\\}\\{\\\\f1 y\\u233\\'e9");
}

// Symbol-font text: each code as the sign it shows with the code as the fallback byte, in its byte or its
// private-use form; ASCII that shows itself stays as it is, other text as TextToRTF writes it.
TEST(TextToRTF, SymbolFontCodesAsTheirSigns) {
  struct Case {
    SymbolCodes Codes;
    std::u16string Text;
    std::string RTF;
  };
  const Case cases[] = {
      {SymbolCodes::Symbol, u"\uF0B7", "\\u8226\\'b7"},                        // the list bullet
      {SymbolCodes::Symbol, u"\u00B7 a+{", "\\u8226\\'b7 \\u945\\'61+\\{"},   // bytes; alpha; ASCII kept
      {SymbolCodes::Symbol, u"\uF0B0\u00B1", "\\u176\\'b0\\u177\\'b1"},  // Latin-1 signs: never a bare byte
      {SymbolCodes::Symbol, u"\uF0A3\uF0F0", "\\u8804\\'a3\\u-3856\\'f0"},  // no sign: the private-use code
      {SymbolCodes::Wingdings, u"\u00D8\uF0A7\uF0FC", "\\u10146\\'d8\\u9642\\'a7\\u10004\\'fc"},
      {SymbolCodes::Wingdings, u"\uF024", "\\uc0\\u-10179\\uc1\\u-9133\\'24"},  // U+1F453
      {SymbolCodes::None, u"\uF041A\u00E9", "AA\\u-3863\\'e9"},  // a font of codes without a table
      {SymbolCodes::Symbol, u"\u2022\t\u0100\x01", "\\u8226\\'3f\\tab \\u256\\'3f"},  // no codes
  };
  for (const Case& c : cases) EXPECT_EQ(SymbolTextToRTF(c.Text, c.Codes), c.RTF) << c.RTF;
}

TEST(TkwRTFHeader, EmptyHeader) {
  TkwRTFHeader header;
  // The colour table begins with an empty entry, the bare semicolon. Style sheet and list tables
  // are left out altogether when there is nothing to put in them.
  EXPECT_EQ(header.Encode(),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab0\r\n\r\n{\\fonttbl}\r\n\r\n{\\colortbl;}\r\n");
  EXPECT_EQ(header.GetElementType(), TkwRTFElementType::etHeader);
}

// A font's kind is written as the family word after its number, taken from the first entry of the name that
// tells one; a font of unknown kind gets none.
TEST(TkwRTFHeader, FontFamilyWords) {
  TkwRTFHeader header;
  const auto font = [](const char16_t* name, std::uint8_t pitchAndFamily) {
    Font result = MakeFont(name, DEFAULT_CHARSET);
    result.SetPitchAndFamily(pitchAndFamily);
    return result;
  };
  // Family is not part of what identifies a font: these three calls share name and character set
  // and so return 0. The first tells no family, the second settles on roman, and the third comes
  // too late to change it.
  EXPECT_EQ(header.AddFontInfoToFontTable(font(u"NimbusRomNo9L", 0)), 0);
  EXPECT_EQ(header.AddFontInfoToFontTable(font(u"NimbusRomNo9L", FF_ROMAN)), 0);
  EXPECT_EQ(header.AddFontInfoToFontTable(font(u"NimbusRomNo9L", FF_SWISS)), 0);
  EXPECT_EQ(header.AddFontInfoToFontTable(font(u"Sans", FF_SWISS)), 1);
  // The pitch flag shares a byte with the family, so the family has to be picked out of it before
  // \fmodern can be chosen.
  EXPECT_EQ(header.AddFontInfoToFontTable(font(u"Mono", FF_MODERN | TMPF_FIXED_PITCH)), 2);
  EXPECT_EQ(header.AddFontInfoToFontTable(font(u"Hand", FF_SCRIPT)), 3);
  EXPECT_EQ(header.AddFontInfoToFontTable(font(u"Plain", 0)), 4);
  EXPECT_NE(header.Encode().find("{\\fonttbl{\\f0\\froman NimbusRomNo9L;}{\\f1\\fswiss Sans;}{\\f2\\fmodern Mono;}"
                                 "{\\f3\\fscript Hand;}{\\f4 Plain;}}"),
            std::string::npos);
}

TEST(TkwRTFHeader, FontAndColourTables) {
  TkwRTFHeader header;
  // Numbering starts at 1 because entry 0 is the empty one, and adding the same colour again
  // returns its existing index.
  EXPECT_EQ(header.AddColorInfoToColorTable(clBlack), 1);
  EXPECT_EQ(header.AddColorInfoToColorTable(clBlack), 1);
  EXPECT_EQ(header.AddColorInfoToColorTable(clWindowText), 2);  // a system colour is its own entry
  // The colour value holds blue, green, red from high byte to low: 0x336699 is written as red 0x99
  // = 153, green 0x66 = 102, blue 0x33 = 51.
  EXPECT_EQ(header.AddColorInfoToColorTable(0x00336699), 3);
  // A font is found again by name and character set together, and the name is compared with case:
  // Arial with 204 and arial with 0 are both new entries. DEFAULT_CHARSET writes no \fcharset
  // word.
  EXPECT_EQ(header.AddFontInfoToFontTable(MakeFont(u"Arial", 0)), 0);
  EXPECT_EQ(header.AddFontInfoToFontTable(MakeFont(u"Arial", 204)), 1);
  EXPECT_EQ(header.AddFontInfoToFontTable(MakeFont(u"Arial", 0)), 0);
  EXPECT_EQ(header.AddFontInfoToFontTable(MakeFont(u"arial", 0)), 2);
  EXPECT_EQ(header.AddFontInfoToFontTable(MakeFont(u"Times", DEFAULT_CHARSET)), 3);
  const std::string tables =
      "{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}{\\f2\\fcharset0 arial;}{\\f3 Times;}}\r\n\r\n"
      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red153\\green102\\blue51;}\r\n";
  EXPECT_EQ(header.Encode(), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab0\r\n\r\n" + tables);

  // Another ANSI code page: every font takes that code page's character set, but a symbol font keeps its own.
  EXPECT_EQ(header.AddFontInfoToFontTable(MakeFont(u"Symbol", SYMBOL_CHARSET)), 4);
  EXPECT_NE(header.Encode().find("{\\f3 Times;}{\\f4\\fcharset2 Symbol;}}"), std::string::npos);
  // The code page is set after the fonts were added and after earlier Encode calls, so character
  // sets must be worked out while encoding. Font numbers stay as they were handed out.
  header.SetCodePage(1251);
  const std::string encoded = header.Encode();
  EXPECT_NE(encoded.find("\\ansicpg1251"), std::string::npos);
  EXPECT_NE(encoded.find("{\\f0\\fcharset204 Arial;}{\\f1\\fcharset204 Arial;}{\\f2\\fcharset204 arial;}"
                         "{\\f3\\fcharset204 Times;}{\\f4\\fcharset2 Symbol;}"),
            std::string::npos);
  // A code page without a character set of its own falls back to 0.
  EXPECT_EQ(CodePageToCharset(932), 128);
  EXPECT_EQ(CodePageToCharset(437), 0);
}

TEST(TkwRTFHeader, FontNamesCannotLeaveTheFontTable) {
  TkwRTFHeader header;
  // The name tries to end its entry, close the table and open a new group. Escaped braces and the
  // dropped semicolon keep it inside \f0.
  header.AddFontInfoToFontTable(MakeFont(u"x;}{\\par evil}{\\f9 \u00e9\u4e2d\x01", DEFAULT_CHARSET));
  const std::string rtf = header.Encode() + "}";
  EXPECT_NE(rtf.find("{\\f0 x\\}\\{\\\\par evil\\}\\{\\\\f9 \\u233\\'e9\\u20013\\'3f;}}"), std::string::npos) << rtf;
  std::string why;
  EXPECT_TRUE(testing::GroupsBalanced(rtf, why)) << why;
}

TEST(TkwRTFHeader, DefaultTabIsAWholeNumber) {
  struct Case {
    double Tab;
    double Factor;
    std::string Word;
  };
  // 720.4 with factor 1.5 gives 1080, not 1081 from 1080.6, so the tab becomes 720 before the
  // factor applies. 3 × 0.5 = 1.5 and a tab of 2.5 both end as 2. A product beyond the int range
  // is held at the limit instead of overflowing.
  const Case cases[] = {{720, 1, "\\deftab720\r\n"},  {720.4, 1.5, "\\deftab1080\r\n"},
                        {3, 0.5, "\\deftab2\r\n"},    {2.5, 1, "\\deftab2\r\n"},
                        {-1, 1e300, "\\deftab-2147483647\r\n"}};
  for (const Case& c : cases) {
    TkwRTFHeader header;
    header.SetDefaultTabStop(c.Tab);
    header.SetRTFFactor(c.Factor);
    // The line break in the expected word ends the number, so \deftab2 cannot match the start of a
    // longer value.
    EXPECT_NE(header.Encode().find(c.Word), std::string::npos) << c.Word;
  }
}

TEST(TkwRTFHeader, StyleSheetThenListTableOnce) {
  TkwRTFHeader header;
  header.SetRandomSeed(5);
  Font font = MakeFont(u"Arial", DEFAULT_CHARSET);
  font.SetSize(12);
  font.SetStyle({FontStyle::Bold, FontStyle::StrikeOut});
  // A style is identified by its name: adding A again returns 0 whatever font and colour come with
  // it.
  EXPECT_EQ(header.AddStyleToStyleTable(font, clRed, "A"), 0);
  EXPECT_EQ(header.AddStyleToStyleTable(font, clRed, "B"), 1);
  EXPECT_EQ(header.AddStyleToStyleTable(MakeFont(u"Other", 0), clBlue, "A"), 0);
  // Ids are numbered from 11, so index 0 is s11 and index 1 is s12.
  EXPECT_EQ(header.GetStyleManager().GetStyle(0)->GetStyleID(), "s11");
  EXPECT_EQ(header.GetStyleManager().GetStyle(1)->GetStyleID(), "s12");
  EXPECT_EQ(header.GetStyleManager().GetStyleIndex("B"), 1);
  // Names are compared with case, and -1 means not found.
  EXPECT_EQ(header.GetStyleManager().GetStyleIndex("b"), -1);
  EXPECT_EQ(header.AddListToListTable(0, TkwHAlignment::haCenter, TkwListSpace::lsSpace, 4), 0);

  // Size 12 appears as \fs24 because RTF counts font sizes in half-points. \f0 and \cf1 are the
  // numbers the font and colour tables gave out.
  const std::string style =
      " \\ql \\li0\\ri0\\sa200\\sl276\\slmult1\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0"
      "\\itap0 \\rtlch\\alang1025 \\ltrch\\fcs0 \\f0\\cf1\\fs24 \\b\\i0 \\strike\\lang1033\\langfe1033\\cgrid"
      "\\langnp1033\\langfenp1033\\sbasedon222 \\sqformat \\spriority0 \\styrsidN ";
  const std::string encoded = Ids(header.Encode());
  // In the level text, \'02 is the length, \'00 the placeholder for the number and the dot the
  // second character. \levelnumbers then says the placeholder is at position 1. The start value 4,
  // centring and the space come from the AddListToListTable call.
  const std::string expected = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n\r\n"
                               "{\\stylesheet{\\s11" + style +
                               "A;}{\\s12" + style + "B;}}{\\*\\listtable{\\list\\listtemplateidN\\listhybrid"
                               "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc1\\leveljcn1\\levelfollow1"
                               "\\levelstartat4{\\leveltext\\leveltemplateidN\\'02\\'00.;}{\\levelnumbers\\'01;}"
                               "\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fbias0\\hres0\\chhres0 \\fi-360\\li720\\lin720}"
                               "\r\n";
  EXPECT_NE(encoded.find(expected), std::string::npos) << encoded;
  EXPECT_NE(encoded.find("{\\listname ;}\\listidN}\r\n{\\*\\listoverridetable{\\listoverride\\listidN"
                         "\\listoverridecount0\\ls1}}}\r\n"),
            std::string::npos);
  // First and last occurrence being the same proves that the table is written once.
  EXPECT_EQ(encoded.find("\\listtable"), encoded.rfind("\\listtable"));
  // The second "A" kept the first one's font and colour; its own were only registered.
  EXPECT_NE(encoded.find("{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Other;}}"), std::string::npos);
}

TEST(TkwRTFHeader, ListsWithoutStyles) {
  TkwRTFHeader header;
  header.SetRandomSeed(9);
  const Font symbol = MakeFont(u"Symbol", 2);
  struct Case {
    char16_t Symbol;
    std::string LevelText;
  };
  // The leading \'01 counts characters shown, not bytes written, so an escaped brace still counts
  // as one.
  const Case cases[] = {
      {u'\x2022', "\\'01\\u8226\\'3f;}"}, {u'{', "\\'01\\{;}"}, {u'\x00e9', "\\'01\\u233\\'e9;}"},
      {u'\t', "\\'01\\u8226\\'3f;}"},  // a control would make the length byte lie
  };
  for (const Case& c : cases)
    header.AddListToListTable(symbol, c.Symbol, TkwHAlignment::haRight, TkwListSpace::lsTab, 1);
  const std::string encoded = Ids(header.Encode());
  EXPECT_NE(encoded.find("{\\colortbl;}\r\n\r\n{\\*\\listtable{\\list\\listtemplateidN\\listhybrid{\\listlevel"
                         "\\levelnfc23\\levelnfcn23\\leveljc2\\leveljcn2\\levelfollow0\\levelstartat1{\\leveltext"
                         "\\leveltemplateidN\\'01\\u8226\\'3f;}{\\levelnumbers;}\\f0\\rtlch"),
            std::string::npos)
      << encoded;
  for (const Case& c : cases) EXPECT_NE(encoded.find(c.LevelText + "{\\levelnumbers;}\\f0"), std::string::npos);
  // Overrides are numbered from 1 while AddListToListTable returns indexes from 0, so list 0 is
  // \ls1.
  for (int i = 1; i <= 4; ++i)
    EXPECT_NE(encoded.find("\\listoverridecount0\\ls" + std::to_string(i) + "}}"), std::string::npos);
  EXPECT_EQ(encoded.find("stylesheet"), std::string::npos);
  std::string why;
  EXPECT_TRUE(testing::GroupsBalanced(header.Encode() + "}", why)) << why;
}

TEST(TkwRTFHeader, SeedMakesTheOutputReproducible) {
  // A new header per call means the seed is the sole difference between runs.
  const auto make = [](std::uint32_t seed) {
    TkwRTFHeader header;
    header.SetRandomSeed(seed);
    header.AddStyleToStyleTable(Font(), clBlack, "Normal");
    header.AddListToListTable(0, TkwHAlignment::haLeft, TkwListSpace::lsTab, 1);
    return header.Encode();
  };
  EXPECT_EQ(make(3), make(3));
  EXPECT_NE(make(3), make(4));
}

TEST(TkwStyleManager, OneSharedCountedInstance) {
  const int before = TkwStyleManager::RefCount();
  // Stops the test here, since a reference left over elsewhere would spoil the counts and the
  // emptiness checked below.
  ASSERT_EQ(before, 0) << "another style manager reference is alive";
  {
    TkwStyleManagerRef first;
    TkwStyleManagerRef second;
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(TkwStyleManager::RefCount(), 2);
    first->InsertStyle(Font(), clBlack, TkwStyleType::stCustom, "Kept");
    EXPECT_EQ(second->GetStylesCount(), 1);
  }
  EXPECT_EQ(TkwStyleManager::RefCount(), 0);
  // The last release dropped the old styles, so a new reference starts without Kept. An index out
  // of range gives null.
  TkwStyleManagerRef fresh;
  EXPECT_EQ(fresh->GetStylesCount(), 0);
  EXPECT_EQ(fresh->GetStyle(0), nullptr);
}

TEST(TkwStyleManager, SelectionsAndCopies) {
  TkwStyleManagerRef manager;
  Font arial = MakeFont(u"Arial", 0);
  Font big = arial;
  big.SetSize(20);
  manager->InsertStyle(arial, clRed, TkwStyleType::stNormal, "one");
  manager->InsertStyle(big, clBlue, TkwStyleType::stTitle, "two");
  TkwStyle copy;
  copy.Assign(*manager->GetStyle("one"));
  copy.SetStyleName("three");
  EXPECT_EQ(manager->InsertStyle(copy), 2);
  std::vector<const TkwStyle*> list;
  // The three selections append to the same list without clearing it: two red styles, one with the
  // big font, then all three by font name, six in total.
  manager->GetStylesByColor(clRed, list);
  manager->GetStylesByFont(big, list);
  manager->GetStylesByFontName(u"Arial", list);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0]->GetStyleName(), "one");
  EXPECT_EQ(list[1]->GetStyleName(), "three");
  EXPECT_EQ(list[2]->GetStyleName(), "two");
  EXPECT_EQ(list[2]->GetStyleType(), TkwStyleType::stTitle);
  EXPECT_EQ(manager->GetStyle(2)->GetStyleID(), "s11");  // the copy keeps the id it was given
  // Later styles move down one place, so two goes from index 1 to 0. The pointers collected in
  // list are not read after this.
  manager->Delete(0);
  EXPECT_EQ(manager->GetStyleIndex("two"), 0);
  EXPECT_FALSE(manager->SaveToFile("x"));
  manager->Clear();
  EXPECT_EQ(manager->GetStylesCount(), 0);
}

// Documents saved on several threads share the manager: every style each thread inserts is there once,
// and every header lists the styles it saw.
TEST(TkwStyleManager, SharedAcrossThreads) {
  constexpr int kThreads = 6;
  constexpr int kStyles = 40;
  // Holds the manager alive while no header exists, between rounds and after the threads end.
  // Without it the styles could vanish before they are counted.
  TkwStyleManagerRef keep;
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread writes its own slot, so the strings need no
  // lock; they are read after the joins.
  std::vector<std::string> encoded(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &encoded] {
      for (int round = 0; round < 5; ++round) {
        TkwRTFHeader header;
        for (int i = 0; i < kStyles; ++i) header.AddStyleToStyleTable(Font(), clBlack, "S" + std::to_string(i));
        header.AddStyleToStyleTable(Font(), clBlack, "T" + std::to_string(t));
        encoded[static_cast<std::size_t>(t)] = header.Encode();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // S0 to S39 are shared by the threads and each adds one T name: 40 + 6 = 46, however often the
  // rounds repeat them.
  EXPECT_EQ(keep->GetStylesCount(), kStyles + kThreads);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_NE(encoded[static_cast<std::size_t>(t)].find(" T" + std::to_string(t) + ";}"), std::string::npos);
}

// Texts and font names from a fixed seed: whatever they hold, the document's groups balance.
TEST(TkwRTFHeader, RandomTextsAndNamesKeepGroupsBalanced) {
  std::mt19937 random(77);
  for (int round = 0; round < 200; ++round) {
    TkwRTFHeader header;
    header.SetRandomSeed(static_cast<std::uint32_t>(round));
    const int font = header.AddFontInfoToFontTable(MakeFont(testing::RandomRTFText(random, 20), 0));
    header.AddStyleToStyleTable(MakeFont(testing::RandomRTFText(random, 8), 1), clBlack,
                                UnicodeToUTF8(testing::RandomRTFText(random, 8)));
    header.AddListToListTable(Font(), testing::RandomRTFText(random, 1)[0], TkwHAlignment::haLeft,
                              TkwListSpace::lsTab, 1);
    // The text sits in its own group using the random font, and the last brace closes the group
    // Encode left open.
    const std::string rtf = header.Encode() + "{\\f" + std::to_string(font) + " " +
                            TextToRTF(testing::RandomRTFText(random, 60)) + "}\\par}";
    std::string why;
    // Stops at the first unbalanced round; the fixed seeds make it come up again on the next run.
    ASSERT_TRUE(testing::GroupsBalanced(rtf, why)) << why;
  }
}

}  // namespace
}  // namespace kw::rtf
