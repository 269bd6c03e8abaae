/*
 * Checks how the document engine handles text: measuring, word wrap, variable placeholders, link
 * search, right-to-left reordering and the sorting of text items. Most tests walk a table of
 * inputs and expected answers, with a trace naming the case that failed. Two more feed
 * pseudo-random texts from a fixed seed through wrapping and reordering and check that no
 * character is lost or added. One takes its expected order from the external fribidi tool and is
 * skipped when that gives no answer. The tests share no state: those that need an engine build
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Fonts.h"
#include "Numbers.h"
#include "LoggingWriter.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {
namespace {

using test::TLoggingWriter;

// Results are compared as UTF-8 so that a failed expectation prints readable text rather than a
// list of 16-bit units.
std::string Utf8(std::u16string_view s) { return UnicodeToUTF8(s); }

// The two overloads bring both kinds of line list to the same type, so one expected vector serves
// for WrapWideText and WrapText alike.
std::vector<std::string> Utf8Lines(const TWideStrings& lines) {
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(Utf8(lines.Get(i)));
  return out;
}

std::vector<std::string> Utf8Lines(const std::vector<UnicodeString>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(Utf8(line));
  return out;
}

// A fixed-pitch font, so that widths are whole multiples of one character.
Font MonoFont() {
  Font font;
  font.SetName(u"Courier New");
  font.SetHeight(-16);
  return font;
}

// --- Measuring ---

TEST(TkwEngineText, TextExtentMeasuresEveryScriptAsTheFaceDoes) {
  TLoggingWriter engine;
  Font font;
  font.SetName(u"Arial");
  font.SetHeight(-16);
  const auto face = Fonts::GetFace(font);
  const int question = face->GetTextWidth(u"?");
  const struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"Greek", u"\u03B1\u03B2\u03B3\u03B4\u03B5 \u03C9"},
      {"Cyrillic", u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451"},
      {"CJK", u"\u6F22\u5B57\u30C6\u30AD\u30B9\u30C8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSize size = engine.GetTextExtent(c.text, font);
    EXPECT_EQ(size, face->GetTextExtent(c.text));
    // Both calls must agree because none of these texts is empty or ends in a line break, the two
    // inputs for which GetTextExtent goes its own way.
    EXPECT_EQ(engine.GetWideTextExtent(c.text, font), face->GetTextExtent(c.text));
    // Not the width of as many question marks: the characters are measured, not a narrowed copy.
    EXPECT_NE(size.cx, question * static_cast<int>(c.text.size()));
  }
}

TEST(TkwEngineText, TextExtentOfEmptyTextAndTrailingLineBreak) {
  TLoggingWriter engine;
  const Font font = MonoFont();
  // The height of a blank stands for the height of a line that has no text to measure.
  const TSize blank = engine.GetWideTextExtent(u" ", font);
  // GetTextExtent never lets empty text vanish: it answers one pixel wide and a full line high,
  // whereas GetWideTextExtent below gives a width of 0 for the same input.
  EXPECT_EQ(engine.GetTextExtent(u"", font), (TSize{1, blank.cy}));
  // GetTextExtent drops a closing CR LF before it measures, so a line as the wrapping stores it
  // has the same size as its bare text.
  EXPECT_EQ(engine.GetTextExtent(u"ab\r\n", font), engine.GetTextExtent(u"ab", font));
  // Only one pair goes.
  EXPECT_EQ(engine.GetTextExtent(u"ab\r\n\r\n", font), engine.GetWideTextExtent(u"ab\r\n", font));
  EXPECT_EQ(engine.GetWideTextExtent(u"", font).cx, 0);
  // The line height depends on the font alone, so any one-line text gives it; a capital W serves
  // as the sample.
  EXPECT_EQ(engine.GetLineHeight(font), engine.GetWideTextExtent(u"W", font).cy);
}

// --- Word wrap ---

struct WrapCase {
  // One row of the wrap table. Widths are given in characters and multiplied by the width of one
  // character at run time, so the expected lines do not depend on the pixel size of the installed
  // font.
  const char* name;
  std::u16string text;
  // The lines already in the list. New text continues the last of them rather than starting a line
  // of its own.
  std::vector<std::u16string> before;
  bool autoAdjust;
  // The room for the first line counts only while the list holds at most one line; with two lines
  // before, "l1" and "xx", the text goes on after "xx" with the full width of 5 although this is
  // 2.
  double firstLineWidth;  // in characters
  double width;           // in characters
  std::vector<std::string> expected;
  int autoWidth = 0;  // with autoAdjust: the answer in characters, before the pen's two pixels
};

TEST(TkwEngineText, WrapWideTextCases) {
  TLoggingWriter engine;
  const Font font = MonoFont();
  const int cw = Fonts::GetFace(font)->GetTextWidth(u"a");
  // With a character wider than two pixels, half a character is still more than one pixel, which
  // keeps the 0.5 case apart from a width of zero, where the lines are left alone.
  ASSERT_GT(cw, 2);
  // The expected breaks rest on widths adding up exactly. If ten characters were not ten times
  // one, a line meant to fit to the last character could break early.
  ASSERT_EQ(Fonts::GetFace(font)->GetTextWidth(u"abcdefghij"), 10 * cw);

  // Blanks stay with the word before them and take up room: "aaa bbb " fills 8 characters exactly.
  // For "ab cdefghi" at 4, "ab " takes 3, the next word fits neither the one character left nor a
  // whole line, so it starts a new line and is cut into "cdef" and "ghi". Line breaks are stored
  // at the end of the line they close, and a lone LF is stored as CR LF.
  const WrapCase cases[] = {
      {"two words fit, the third goes on", u"aaa bbb ccc", {}, false, 8, 8, {"aaa bbb ", "ccc"}},
      {"a word wider than the width is cut", u"abcdefgh", {}, false, 3, 3, {"abc", "def", "gh"}},
      {"a cut word after a fitting one", u"ab cdefghi", {}, false, 4, 4, {"ab ", "cdef", "ghi"}},
      {"no character fits: one per line", u"abc", {}, false, 0.5, 0.5, {"a", "b", "c"}},
      {"CR LF ends a line", u"ab\r\ncd", {}, false, 10, 10, {"ab\r\n", "cd"}},
      {"a lone LF ends a line too", u"ab\ncd", {}, false, 10, 10, {"ab\r\n", "cd"}},
      {"CR LF at the end adds no empty line", u"ab\r\n", {}, false, 10, 10, {"ab\r\n"}},
      {"a leading line break", u"\r\nab", {}, false, 10, 10, {"\r\n", "ab"}},
      {"a line break after a blank", u"ab \ncd", {}, false, 10, 10, {"ab \r\n", "cd"}},
      {"an empty line between LFs", u"ab\n\ncd", {}, false, 10, 10, {"ab\r\n", "\r\n", "cd"}},
      {"a cut word after a line break", u"ab\r\ncdefgh", {}, false, 3, 3, {"ab\r\n", "cde", "fgh"}},
      {"an empty line between CR LFs", u"ab\r\n\r\ncd", {}, false, 10, 10, {"ab\r\n", "\r\n", "cd"}},
      {"a narrower first line", u"aa bb cc", {}, false, 3, 6, {"aa ", "bb cc"}},
      {"the last line goes on with the first line's room", u"aa bb", {u"xx"}, false, 5, 10,
       {"xxaa ", "bb"}},
      {"the last of several lines goes on with the full width", u"aa bb", {u"l1", u"xx"}, false, 2, 5,
       {"l1", "xxaa ", "bb"}},
      {"a zero width leaves the lines", u"aa bb", {u"keep"}, false, 5, 0, {"keep"}},
      {"a negative width leaves the lines", u"aa bb", {u"keep"}, false, 5, -3, {"keep"}},
      {"auto adjust keeps the text whole", u"aaa bbb", {u"old"}, true, 1, 1, {"aaa bbb"}, 8},
      {"blanks stay at the line ends", u"a  b", {}, false, 10, 10, {"a  b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWideStrings wide;
    // Both lists start from the same lines, so the two functions can be held to one answer. None
    // of the rows has a first word that fits only the second line, where the two would differ.
    std::vector<UnicodeString> plain;
    for (const auto& line : c.before) {
      wide.Add(line);
      plain.push_back(line);
    }
    const int wideResult =
        engine.WrapWideText(c.text, wide, font, c.autoAdjust, c.firstLineWidth * cw, c.width * cw);
    const int plainResult =
        engine.WrapText(c.text, plain, font, c.autoAdjust, c.firstLineWidth * cw, c.width * cw);
    // Without auto adjust the result is the given width rounded, even when it is zero or negative.
    // With it the given widths do not matter: "aaa bbb" is 7 characters, and the answer is 8
    // characters and 2 pixels.
    const int expectedResult = c.autoAdjust ? c.autoWidth * cw + 2 : RoundInt(c.width * cw);
    EXPECT_EQ(Utf8Lines(wide), c.expected);
    EXPECT_EQ(Utf8Lines(plain), c.expected);
    EXPECT_EQ(wideResult, expectedResult);
    EXPECT_EQ(plainResult, wideResult);
  }
}

TEST(TkwEngineText, WrapKeepsEveryCharacterAndLineBreak) {
  // Texts from a few letters, blanks and line ends, wrapped at several widths: the lines hold every
  // character but CR and LF in order, and one CR LF per line break of the text (a CR LF pair is one).
  TLoggingWriter engine;
  const Font font = MonoFont();
  const int cw = Fonts::GetFace(font)->GetTextWidth(u"a");
  std::vector<std::u16string> texts = {
      u"averyveryverylongwordwithoutanybreak and more",
      u"\U00020000\U00020001\U00020002 \U0001F600x",  // pairs are never cut
      u"  leading blanks and trailing  ",
  };
  // The sequence of mt19937 is laid down by the C++ standard, and taking remainders avoids the
  // library's distributions, which are not. The same 400 texts therefore come up on every
  // platform, and a failure can be repeated.
  std::mt19937 random(125);
  // CR and LF are separate letters, so lone ones, pairs and LF before CR all turn up. The blank is
  // listed twice to be drawn twice as often.
  constexpr std::u16string_view kAlphabet = u"ab  \r\n\u00E9";
  for (int n = 0; n < 400; ++n) {
    std::u16string text;
    // The length is drawn once, from 0 to 13, so empty texts are among the cases.
    for (int k = static_cast<int>(random() % 14); k > 0; --k) text += kAlphabet[random() % kAlphabet.size()];
    texts.push_back(text);
  }
  // Counts every LF, and a CR only if no LF follows it. A CR LF pair thus counts once, at its LF,
  // while "\r\r\n" gives 2 and "\n\r" gives 2.
  const auto breaks = [](std::u16string_view s) {
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'\n' || (s[i] == u'\r' && (i + 1 == s.size() || s[i + 1] != u'\n'))) ++count;
    }
    return count;
  };
  // Line ends are taken out of both sides before comparing, since wrapping turns a lone CR or LF
  // into a pair and the raw texts would differ.
  const auto withoutLineEnds = [](std::u16string s) {
    std::erase_if(s, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    return s;
  };
  // A width of 3.5 ends in the middle of a character, and 1.0 leaves room for a single one, which
  // forces nearly every word to be cut.
  for (const double width : {1.0, 3.5, 7.0, 20.0}) {
    for (const auto& text : texts) {
      SCOPED_TRACE(Utf8(text) + " at " + std::to_string(width));
      TWideStrings lines;
      engine.WrapWideText(text, lines, font, false, width * cw, width * cw);
      std::u16string joined;
      int lineBreaks = 0;
      for (int i = 0; i < lines.Count(); ++i) {
        const UnicodeString line = lines.Get(i);
        // An assertion rather than an expectation: it ends the test at an empty line, and calling
        // back() on an empty string below would be undefined.
        ASSERT_FALSE(line.empty());
        // A line ending in a high surrogate would mean that a pair was cut in two, with its low
        // half at the start of the next line.
        EXPECT_FALSE(line.back() >= 0xD800 && line.back() <= 0xDBFF);
        // Only a break at the very end of a line is counted, so one left inside a line makes the
        // total fall short of the breaks in the text.
        if (line.ends_with(u"\r\n")) ++lineBreaks;
        joined += line;
      }
      EXPECT_EQ(withoutLineEnds(joined), withoutLineEnds(text));
      EXPECT_EQ(lineBreaks, breaks(text));
    }
  }
}

TEST(TkwEngineText, WrapTextLeavesAnEmptyFirstLineWhenTheFirstWordDoesNotFit) {
  // A plain list starts with an empty line to fill, which stays empty when the first line has no room:
  // the text begins on the next line.
  TLoggingWriter engine;
  const Font font = MonoFont();
  const int cw = Fonts::GetFace(font)->GetTextWidth(u"a");
  std::vector<UnicodeString> plain;
  // The first line has room for 2 characters and "abcd" needs 4, but it fits the 10 of the next
  // line, so the word moves down whole instead of being cut.
  engine.WrapText(u"abcd ef", plain, font, false, 2 * cw, 10 * cw);
  EXPECT_EQ(Utf8Lines(plain), (std::vector<std::string>{"", "abcd ef"}));
  TWideStrings wide;
  // A wide list gets no empty line in the same situation, so line numbers in the two lists can
  // differ by one.
  engine.WrapWideText(u"abcd ef", wide, font, false, 2 * cw, 10 * cw);
  EXPECT_EQ(Utf8Lines(wide), (std::vector<std::string>{"abcd ef"}));
}

// --- Variables ---

DateTimeParts FixedNow() { return {2026, 3, 4, 5, 6, 7, 0}; }

TEST(TkwEngineText, CalculateVariablesCases) {
  TLoggingWriter engine;
  // A fixed clock makes the date and time placeholders come out the same on every run.
  engine.SetClock(FixedNow);
  engine.GetDocInfo().SetAuthor(u"Ana");
  engine.GetDocInfo().SetCreator(u"Maker");
  engine.GetDocInfo().SetSubject(u"Tema \u00F1");
  engine.GetDocInfo().SetTitle(u"\u05E9\u05DC\u05D5\u05DD");
  // BeginDoc opens the first page itself, so four calls of NewPage make five pages. Page 2 is then
  // made the working page, to tell the current page number apart from the last one.
  engine.BeginDoc();
  for (int i = 0; i < 4; ++i) engine.NewPage();
  engine.SetWorkingPage(2);

  // Names are matched without regard to case. The two page placeholders are filled in only when
  // withPages is set and otherwise stay in the text as written, as does an unknown name while no
  // handler is set.
  const struct {
    const char* text;
    bool withPages;
    const char* expected;
  } cases[] = {
      {"<%ShortDate%>", false, "04/03/2026"},
      {"<%shorttime%>", false, "05:06"},
      {"<%LONGDATE%>", false, "Wednesday, 4 March 2026"},
      {"<%LongTime%>", false, "05:06:07"},
      {"by <%Author%>/<%creator%>: <%Subject%> <%TITLE%>", false,
       "by Ana/Maker: Tema \u00F1 \u05E9\u05DC\u05D5\u05DD"},
      {"page <%Pg#%> of <%PgCnt%>", true, "page 2 of 5"},
      {"page <%pg#%> of <%PGCNT%>", true, "page 2 of 5"},
      {"page <%Pg#%> of <%PgCnt%>", false, "page <%Pg#%> of <%PgCnt%>"},
      {"<%Unknown%> stays without a handler", true, "<%Unknown%> stays without a handler"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8(engine.CalculateVariables(U(c.text), c.withPages)), c.expected);
  }

  // The preference overrides the argument: with it off the text comes back untouched, even though
  // pages are asked for.
  engine.GetPreferences().SetCalculateVariables(false);
  EXPECT_EQ(Utf8(engine.CalculateVariables(u"<%Pg#%> <%Author%>", true)), "<%Pg#%> <%Author%>");
  engine.EndDoc();
}

TEST(TkwEngineText, CalcVariablesHandler) {
  TLoggingWriter engine;
  std::vector<std::string> asked;
  // The handler notes each name it is asked for, so the cases can check how often it is called as
  // well as what the text becomes.
  engine.SetOnCalcVariables([&](TkwCustomDocumentEngine&, const UnicodeString& name, UnicodeString& value) {
    asked.push_back(Utf8(name));
    // The value arrives empty, and a handler that leaves it so removes the placeholder: "<%none%>"
    // becomes an empty text.
    EXPECT_TRUE(value.empty());
    if (name == u"x") value = u"X";
    else if (name == u"self") value = u"<%self%>";
    else if (name == u"twice") value = u"<%twice%><%twice%>";
    else if (name == u"b") value = u"B";
  });
  // A name used twice is asked for once and replaced in both places. The opening mark nearest to
  // the closing one counts, so "<%a<%b%>" asks for "b" and keeps "<%a". An empty name, an unclosed
  // mark and a page placeholder do not reach the handler.
  const struct {
    const char* text;
    const char* expected;
    std::vector<std::string> asked;
  } cases[] = {
      {"a<%x%>b", "aXb", {"x"}},
      {"<%x%>-<%x%>", "X-X", {"x"}},
      // A value that names a variable is inserted as it is, not expanded again.
      {"<%self%>!", "<%self%>!", {"self"}},
      {"<%twice%>|<%twice%>", "<%twice%><%twice%>|<%twice%><%twice%>", {"twice"}},
      {"<%%> <%x%>", "<%%> X", {"x"}},
      {"<%a<%b%>", "<%aB", {"b"}},
      {"<%Pg#%><%x%>", "<%Pg#%>X", {"x"}},
      {"<%none%>", "", {"none"}},
      {"<%open", "<%open", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The list is shared with the handler, so the names of the previous case must go first.
    asked.clear();
    EXPECT_EQ(Utf8(engine.CalculateVariables(U(c.text), false)), c.expected);
    EXPECT_EQ(asked, c.asked);
  }
}

// --- Links ---

TEST(TkwEngineText, FindNextLinkCases) {
  // On a hit the position becomes the link's first character counted from 1: "write to " is 9
  // characters long, so the address after it gives 10. Without a hit the position stays as it was.
  // A link runs on to the next blank, so the comma after "c=2" belongs to it, and an address needs
  // a dot after its at sign.
  const struct {
    const char* text;
    int pos;
    const char* link;  // nullptr: none
    int newPos;
  } cases[] = {
      {"write to john.doe@example.com today", 0, "john.doe@example.com", 10},
      {"mail me at a@b.org", 0, "a@b.org", 12},
      {"open c:\\docs\\report.pdf now", 0, "c:\\docs\\report.pdf", 6},
      {"open c:\\docs\\report.pdf", 0, "c:\\docs\\report.pdf", 6},
      {"see https://example.com/a?b=1&c=2, thanks", 0, "https://example.com/a?b=1&c=2,", 5},
      {"HTTPS://EXAMPLE.COM", 0, "HTTPS://EXAMPLE.COM", 1},
      {"a@b", 0, nullptr, 0},
      {"a@b", 3, nullptr, 3},
      {"x@y then nothing", 0, nullptr, 0},
      {"nothing here", 0, nullptr, 0},
      {"", 0, nullptr, 0},
      {":\\root", 0, nullptr, 0},
      {"@host.org", 0, "@host.org", 1},
      // The earliest candidate decides what kind of link it is.
      {"mail a@b.com or c:\\x\\y.txt", 0, "a@b.com", 6},
      {"at https://x.org or c:\\x\\y.txt", 0, "https://x.org", 4},
      // From a later position, in the text's own positions.
      {"a@b.com and c@d.org", 9, "c@d.org", 13},
      {"xx c:\\a\\b.txt", 2, "c:\\a\\b.txt", 4},
      {"past the end", 40, nullptr, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int pos = c.pos;
    // Starting from a non-empty value shows that the link is cleared when nothing is found.
    UnicodeString link = u"stale";
    TkwCustomDocumentEngine::FindNextLink(U(c.text), pos, link);
    EXPECT_EQ(Utf8(link), c.link ? c.link : "");
    EXPECT_EQ(pos, c.newPos);
  }
}

// --- Right-to-left order ---

// The texts in the visual order of a left-to-right line by the fribidi tool's visual-to-logical map (so
// neither its shaping nor its mirroring takes part); empty when the tool is not installed.
std::vector<UnicodeString> FribidiVisual(const std::vector<std::string>& lines) {
  // The shell looks the tool up first. An empty result tells the caller to skip the comparison
  // rather than fail it.
  if (std::system("command -v fribidi >/dev/null 2>&1") != 0) return {};
  // The pattern is held in a string of its own because mkdtemp writes the unique name over the six
  // X characters in place.
  std::string pattern = (std::filesystem::temp_directory_path() / "kw_bidi_XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  {
    // The inner block closes the file, which flushes it, before the command below reads it.
    std::ofstream in(dir / "in.txt", std::ios::binary);
    for (const auto& line : lines) in << line << '\n';
  }
  // One output line per text is what ties the map to its source, so line breaking is turned off,
  // and the left-to-right base direction is set explicitly instead of being taken from the first
  // strong letter.
  const std::string command = "fribidi --nopad --nobreak --ltr --novisual --vtol --charset UTF-8 '" +
                              (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() + "'";
  std::vector<UnicodeString> out;
  if (std::system(command.c_str()) == 0) {
    std::ifstream result(dir / "out.txt", std::ios::binary);
    std::size_t i = 0;
    for (std::string line; std::getline(result, line) && i < lines.size(); ++i) {
      const UnicodeString logical = U(lines[i]);  // the test texts stay in the BMP
      UnicodeString visual;
      std::istringstream indexes(line);
      // The numbers say which logical character stands at each visual place: for a word of three
      // Hebrew letters "2 1 0" picks the last letter first. A number past the end of the text
      // becomes a question mark, so it shows up as a difference.
      for (std::size_t index; indexes >> index;) visual += index < logical.size() ? logical[index] : u'?';
      out.push_back(visual);
    }
  }
  std::filesystem::remove_all(dir);
  return out;
}

TEST(TkwEngineText, ReorderMatchesTheUnicodeOrderForWords) {
  // These texts contain no brackets, because the map only moves characters while the engine also
  // mirrors brackets; those have a test of their own below.
  const std::vector<std::string> texts = {
      "\u05E9\u05DC\u05D5\u05DD",                                  // one Hebrew word
      "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",          // two Hebrew words
      "abc \u05E9\u05DC\u05D5\u05DD",                               // Latin, blank, Hebrew
      "\u05E9\u05DC\u05D5\u05DD abc",                               // Hebrew, blank, Latin
      "one \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD two",  // two directions, two words each side
      "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",  // two Arabic words
      "hello \u0645\u0631\u062D\u0628\u0627 world",
      "\u05E9\u05DC\u05D5\u05DD 123",
      "abc 42 \u05E9\u05DC\u05D5\u05DD",
      "10 \u05E9\u05DC\u05D5\u05DD 20",
      "\u0645\u0631\u062D\u0628\u0627 123 \u0639\u0627\u0644\u0645",
      // Numbers with their separators, percent and dollar signs inside right-to-left text
      "\u05D0\u05D1 1,234.5 \u05D2",
      "\u05D0\u05D1 50% \u05D2",
      "\u05D0\u05D1 $5 \u05D2",
      "\u05E9\u05DC\u05D5\u05DD 12/05/2024 \u05E2\u05D5\u05DC\u05DD",
      "\u05D0 12:30 \u05D1",
      // Punctuation
      "\u05E9\u05DC\u05D5\u05DD, \u05E2\u05D5\u05DC\u05DD!",
      "abc: \u05E9\u05DC\u05D5\u05DD.",
      "\u05D0-\u05D1",
      "\u05E9\u05DC\u05D5\u05DD abc 123 \u05E2\u05D5\u05DC\u05DD",
  };
  const auto oracle = FribidiVisual(texts);
  if (oracle.empty()) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
  // The results are matched by position, so a missing line must stop the test before the loop
  // reads past the end.
  ASSERT_EQ(oracle.size(), texts.size());
  TLoggingWriter engine;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(Utf8(engine.ReorderBiDiText(U(texts[i]))), Utf8(oracle[i]));
  }
}

TEST(TkwEngineText, ReorderCasesOfItsOwn) {
  // Where the rules and the Unicode order part: the rules mirror every bracket met once a segment is out
  // (the Unicode order leaves mirroring to the display), and a number after a right-to-left word in a
  // left-to-right line goes in front of that word.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"plain latin (text) 1,5", "plain latin (text) 1,5"},
      {"\u05D0 (\u05D1) \u05D2", "\u05D2 (\u05D1) \u05D0"},
      {"\u05E9\u05DC\u05D5\u05DD [1] \u05E2\u05D5\u05DC\u05DD",
       "\u05DD\u05DC\u05D5\u05E2 [1 ]\u05DD\u05D5\u05DC\u05E9"},
      {"abc (\u05E9\u05DC\u05D5\u05DD) def", "abc (\u05DD\u05D5\u05DC\u05E9( def"},
      {"hello (\u0645\u0631\u062D\u0628\u0627) 42", "hello (42( \u0627\u0628\u062D\u0631\u0645"},
  };
  TLoggingWriter engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8(engine.ReorderBiDiText(U(c.text))), c.expected);
  }
}

TEST(TkwEngineText, ReorderKeepsEveryCharacterOnce) {
  // Whatever the order, each character of the text appears exactly as often as it did, brackets counting
  // with their partners.
  const char* texts[] = {
      "\u05D0\u05D1 5% 6 \u05D2",
      "\u05D0 12%  7 \u05D1",
      "\u05D0 1/2/3 : 4 \u05D1",
      "\u05D0\u05D1 $ $5 \u05D2 $",
      "x $ \u05D0 5% , 3 y",
      "\u05D0 1 , 2 , 3 \u05D1 (a) [b] {c} <d>",
      "12, \u05D0\u05D1",
      "\u05D0, 1,",
      "\u05D0$",
      "$\u05D0 9",
  };
  // Folds each closing bracket into its opening partner and sorts, so two texts compare equal
  // exactly when they hold the same characters in any order. Both "(ab)" and "ba((" become "((ab".
  const auto normalised = [](std::u16string s) {
    for (char16_t& c : s) {
      if (c == u')') c = u'(';
      else if (c == u']') c = u'[';
      else if (c == u'}') c = u'{';
      else if (c == u'>') c = u'<';
    }
    std::sort(s.begin(), s.end());
    return s;
  };
  std::vector<UnicodeString> inputs;
  for (const char* text : texts) inputs.push_back(U(text));
  std::mt19937 random(125);
  // Letters of both directions are mixed with digits, separators and brackets, the characters
  // whose place depends on their neighbours. Braces and angle brackets occur only in the fixed
  // texts above.
  const std::u16string_view alphabet = u"\u05D0\u05D1\u0627a1 2,.$%/:()[]";
  for (int n = 0; n < 3000; ++n) {
    UnicodeString text;
    // Lengths run from 0 to 11, so the empty text is covered too.
    for (int k = static_cast<int>(random() % 12); k > 0; --k) text += alphabet[random() % alphabet.size()];
    inputs.push_back(text);
  }
  TLoggingWriter engine;
  for (const UnicodeString& in : inputs) {
    SCOPED_TRACE(Utf8(in));
    EXPECT_EQ(normalised(engine.ReorderBiDiText(in)), normalised(in));
  }
}

TEST(TkwEngineText, ClassesOfCharacters) {
  // The values lie at or near the ends of the accepted ranges: U+058F is the last code point
  // before the Hebrew block and must be refused, as must U+0800.
  EXPECT_TRUE(TkwCustomDocumentEngine::IsRTLChar(u'\u05D0'));
  EXPECT_TRUE(TkwCustomDocumentEngine::IsRTLChar(u'\u0627'));
  EXPECT_TRUE(TkwCustomDocumentEngine::IsRTLChar(u'\uFB1E'));
  EXPECT_TRUE(TkwCustomDocumentEngine::IsRTLChar(u'\uFEFC'));
  EXPECT_FALSE(TkwCustomDocumentEngine::IsRTLChar(u'\u058F'));
  EXPECT_FALSE(TkwCustomDocumentEngine::IsRTLChar(u'\u0800'));
  EXPECT_FALSE(TkwCustomDocumentEngine::IsRTLChar(u'a'));
  // The blank and the tilde are the first and last printable ASCII characters. Digits and letters
  // between them are not neutral, and neither is the no-break space, which lies outside ASCII.
  EXPECT_TRUE(TkwCustomDocumentEngine::IsNeutralChar(u' '));
  EXPECT_TRUE(TkwCustomDocumentEngine::IsNeutralChar(u'~'));
  EXPECT_FALSE(TkwCustomDocumentEngine::IsNeutralChar(u'0'));
  EXPECT_FALSE(TkwCustomDocumentEngine::IsNeutralChar(u'A'));
  EXPECT_FALSE(TkwCustomDocumentEngine::IsNeutralChar(u'\u00A0'));
}

// --- Order of text items ---

class TSortingEngine : public TLoggingWriter {
 public:
  // Gives the test a way to call the engine's own sort, which reorders the given list in place.
  void Sort(TkwSharedItems& list) { TkwCustomDocumentEngine::SortTextItems(list); }
};

TEST(TkwEngineText, SortTextItemsOrdersByYKeepingTies) {
  TSortingEngine engine;
  TkwCustomDocumentEngine::TkwSharedItems list;
  // Each pair is a y position and an id. The id is stored as the item's X, where it can be read
  // back after sorting to tell items of equal y apart.
  const double ys[][2] = {{30, 1}, {10, 2}, {30, 3}, {20, 4}, {10, 5}};
  for (const auto& [y, id] : ys) {
    auto item = std::make_shared<TkwTextItem>();
    item->SetY(y);
    item->SetX(id);
    list.push_back(item);
  }
  engine.Sort(list);
  std::vector<double> ids;
  // The cast needs no check, since the loop above put nothing but TkwTextItem objects into the
  // list.
  for (const auto& item : list) ids.push_back(static_cast<TkwTextItem&>(*item).GetX());
  // The items at y 10 come first as 2 and 5, then 4 at y 20, then 1 and 3 at y 30. A sort that is
  // not stable could swap 2 with 5 or 1 with 3.
  EXPECT_EQ(ids, (std::vector<double>{2, 5, 4, 1, 3}));
}

}  // namespace
}  // namespace kw::writer
