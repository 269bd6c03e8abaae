#include "kwAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>

#include "Exceptions.h"
#include "ReflowTestUtil.h"

namespace kw {
namespace {

using test::RunLines;
using test::TFixedSpaceWidths;
using test::TTestPage;

struct TElementSpec {
  std::u16string Text;
  double X;
  double Y;
  double Advance = 5;
  double Height = 10;
};

// Space width 3 (size 10): two spaces are 6, three 9, ten 30; fragments touch within w + 2 = 5.
TEST(TkwLineAnalyzerTest, LinesFromPositions) {
  struct TCase {
    const char* Name;
    std::vector<TElementSpec> Elements;
    std::vector<std::u16string> Lines;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TCase cases[] = {
      {"no elements", {}, {}},
      {"gap of exactly two spaces", {{u"ab", 0, 100}, {u"cd", 16, 100}}, {u"ab/cd"}},
      {"gap between two and three spaces: split, then joined", {{u"ab", 0, 100}, {u"cd", 18, 100}}, {u"ab/cd"}},
      {"wide gap, like widths", {{u"ab", 0, 100}, {u"cd", 30, 100}}, {u"ab", u"cd"}},
      {"right to left input", {{u"cd", 30, 100}, {u"ab", 0, 100}, {u"ef", 10, 100}}, {u"ab/ef", u"cd"}},
      {"tiny dY, touching", {{u"ab", 0, 100}, {u"cd", 12, 100 + 1e-9}}, {u"ab/cd"}},
      {"dY 0.3, touching: tilted or lowered a little", {{u"ab", 0, 100}, {u"cd", 12, 100.3}}, {u"ab/cd"}},
      {"dY 2, touching: a glyph lowered within a word", {{u"ab", 0, 100}, {u"cd", 10, 102}, {u"ef", 20, 100}},
       {u"ab/cd/ef"}},
      {"dY 3, touching: apart", {{u"ab", 0, 100}, {u"cd", 12, 103}}, {u"ab", u"cd"}},
      {"tilted: each word 2 higher than the one before", {{u"ab", 0, 100}, {u"cd", 12, 98}, {u"ef", 24, 96}},
       {u"ab/cd/ef"}},
      {"dY 2, letters one above the other", {{u"a", 0, 100}, {u"b", 0, 102}}, {u"a", u"b"}},
      {"dY 0.03, far, widths differ much", {{u"abcdefghijklmnopqrst", 0, 100}, {u"x", 125, 100.03}},
       {u"abcdefghijklmnopqrst/x"}},
      {"dY 0.03, far, like widths", {{u"abcd", 0, 100}, {u"wxyz", 45, 100.03}}, {u"abcd", u"wxyz"}},
      {"dY 0.03, near, like widths", {{u"abcd", 0, 100}, {u"wxyz", 27, 100.03}}, {u"abcd", u"wxyz"}},
      {"lines apart", {{u"one", 0, 100}, {u"two", 0, 114}}, {u"one", u"two"}},
      {"not finite boxes dropped", {{u"a", nan, 100}, {u"b", 0, INFINITY}, {u"ok", 0, 50}, {u"c", 0, nan}}, {u"ok"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    for (const TElementSpec& e : c.Elements) page.Add(e.Text, e.X, e.Y, e.Advance, e.Height);
    TFixedSpaceWidths widths;
    EXPECT_EQ(RunLines(page.Page, widths).Texts, c.Lines);
  }
}

// One element whose own glyphs leave a gap wider than two spaces (6 here) is two pieces of text, as two
// elements that far apart are: side-by-side blocks shown by one string each row are read block by block.
// Spacing the string sets itself is no such gap: word spacing held in a blank's advance (WordSpacing: the
// blank's box 0 wide, as in a font without a blank glyph), or words of justified text all shifted alike.
TEST(TkwLineAnalyzerTest, WideGapsInsideOneElement) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::u16string, double>> Rows;  // '|' marks the gap; rows 14 apart
    double Gap;
    std::vector<std::u16string> Lines;
    bool WordSpacing = false;
  };
  const TCase cases[] = {
      {"gap of two spaces: one element", {{u"ab|cd", 0}}, 6, {u"ab cd"}},
      {"gap under three spaces: cut, then joined", {{u"ab|cd", 0}}, 8, {u"ab/cd"}},
      {"wide gap: two pieces", {{u"ab|cd", 0}}, 40, {u"ab", u"cd"}},
      {"several gaps", {{u"ab|cd|ef", 0}}, 40, {u"ab", u"cd", u"ef"}},
      {"two blocks side by side, one string a row",
       {{u"left one|right one", 0}, {u"left two|right two", 0}},
       60,
       {u"left one", u"right one", u"left two", u"right two"}},
      {"a surrogate pair stays whole", {{u"\xD83D|\xDE00", 0}}, 40, {u"\xD83D\xDE00"}},
      {"word spacing 50 on the blanks: one element", {{u" |ab |ba |abba", 0}}, 50, {u" ab ba abba"}, true},
      {"word spacing 10 on the blanks: one element", {{u" |ab |ba |abba", 0}}, 10, {u" ab ba abba"}, true},
      {"justified: every word shifted 12", {{u"aa |bb |cc |dd", 0}}, 12, {u"aa bb cc dd"}},
      {"blanks before a wide gap are dropped", {{u"  |ab cd", 0}}, 40, {u"ab cd"}},
      {"a blank, then a bullet across a gutter", {{u" |\u2022", 0}}, 87, {u"\u2022"}},
      {"blanks between two wide gaps", {{u"ab| |cd", 0}}, 40, {u"ab", u"cd"}},
      {"blanks after the last wide gap stay", {{u"ab|  ", 0}}, 40, {u"ab  "}},
      {"an element of blanks only", {{u" | ", 0}}, 40, {u"  "}},
      {"a blank before a word gap set by positioning stays", {{u" |percent. ", 0}}, 10, {u" percent. "}},
      {"a leader of evenly spaced dots is one piece with its text", {{u"fund a b c d|.|.|.|.", 0}}, 8,
       {u"fund a b c d . . . ."}},
      {"a leader of two dots", {{u"fund a b c d|.|.", 0}}, 8, {u"fund a b c d . ."}},
      {"a dot farther than two ems is cut from a leader", {{u"fund a b c d|.|.||.", 0}}, 8,
       {u"fund a b c d . ./."}},
      {"a dash in each cell of a row", {{u"a b c|-|-|-", 0}}, 40, {u"a b c", u"-", u"-", u"-"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    double y = 100;
    for (const auto& [text, x] : c.Rows) {
      TkwTextElement* element = page.Add(text, x, y, 5, 10, 10, c.Gap);
      y += 14;
      if (!c.WordSpacing) continue;
      const std::u16string& kept = element->GetText();
      std::vector<double>& advances = element->GetCharAdvances();
      advances.assign(kept.size(), 5);
      for (std::size_t j = 0; j < kept.size(); ++j)
        if (kept[j] == u' ') {
          element->GetCharBoundingRect().GetItem(static_cast<int>(j))->SetWidth(0);
          advances[j] = 5 + c.Gap;
        }
    }
    TFixedSpaceWidths widths;
    const auto result = RunLines(page.Page, widths);
    EXPECT_EQ(result.Texts, c.Lines);
    // Each piece's box runs from its first character's box to its last one's.
    for (const TkwFormatterLine* line : result.Lines)
      for (const TkwDocItem* item : line->GetDocItems()) {
        const auto* element = static_cast<const TkwTextElement*>(item);
        ASSERT_GT(element->GetCharBoundingRect().GetCount(), 0);
        const TkWRectF& first = *element->GetCharBoundingRect().GetItem(0);
        const TkWRectF& last = *element->GetCharBoundingRect().GetItem(element->GetCharBoundingRect().GetCount() - 1);
        EXPECT_DOUBLE_EQ(element->GetBoundingRect()->GetX(), first.GetX());
        EXPECT_DOUBLE_EQ(element->GetBoundingRect()->GetRight(), last.GetRight());
      }
  }
}

// Text of two columns on shared baselines stays apart at a gutter narrower than the gaps that join fragments
// (space width 3 pixels: a bucket keeps 6, the join takes up to 9); a gap that lines above and below cross, or a
// label before its text, is no gutter.
TEST(TkwLineAnalyzerTest, ColumnGutters) {
  struct TCase {
    const char* Name;
    double Gutter;
    bool Crossed;
    bool Labels;
    std::vector<std::u16string> Lines;
    std::vector<double> Letters = {};  // the X of one-letter fragments on a fifth baseline below
  };
  const std::u16string a(16, u'a');
  const std::u16string b(16, u'b');
  const std::u16string c(40, u'c');
  const TCase cases[] = {
      {"gutter 8, fragments joined before", 8, false, false, {a, b, a, b, a, b, a, b}},
      {"gutter 5, one bucket before", 5, false, false, {a, b, a, b, a, b, a, b}},
      {"gap crossed by the lines above and below", 8, true, false, {c, a + u"/" + b, c}},
      {"numbers before their items", 8, false, true, {u"1./" + a, a, u"2./" + a, a}},
      {"letters below, clear of the gutter", 8, false, false, {a, b, a, b, a, b, a, b, u"x", u"x", u"x", u"x"},
       {0, 20, 40, 60}},
      {"a letter below in the gutter", 8, false, false, {a, b, a, b, a + u"/" + b, a + u"/" + b, u"x", u"x"}, {40, 82}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TTestPage page;
    for (int k = 0; k < 4; ++k) {
      const double y = 100 + 12.0 * k;
      if (t.Crossed) {
        if (k == 1) {
          page.Add(a, 0, y, 5, 10);
          page.Add(b, 80 + t.Gutter, y, 5, 10);
        } else if (k != 3) {
          page.Add(c, 0, y, 5, 10);
        }
      } else if (t.Labels) {
        if (k % 2 == 0) page.Add(k == 0 ? u"1." : u"2.", 0, y, 5, 10);
        page.Add(a, 10 + t.Gutter, y, 5, 10);
      } else {
        page.Add(a, 0, y, 5, 10);
        page.Add(b, 80 + t.Gutter, y, 5, 10);
      }
    }
    for (const double x : t.Letters) page.Add(u"x", x, 148, 5, 10);
    TFixedSpaceWidths widths;
    EXPECT_EQ(RunLines(page.Page, widths).Texts, t.Lines);
  }
}

// Letters stacked down the page, one glyph a line (glyphs 10 high, 5 wide, space width 3).
TEST(TkwLineAnalyzerTest, StackedLettersAreOneWord) {
  struct TLetter {
    std::u16string Text;
    double X;
    double Y;
  };
  struct TCase {
    const char* Name;
    std::vector<TLetter> Letters;
    std::vector<std::u16string> Lines;
  };
  const auto stack = [](const std::u16string& letters, double x, double y, double pitch, double drift = 0) {
    std::vector<TLetter> out;
    for (std::size_t i = 0; i < letters.size(); ++i)
      out.push_back({std::u16string(1, letters[i]), x + drift * static_cast<double>(i),
                     y + pitch * static_cast<double>(i)});
    return out;
  };
  const auto join = [](std::vector<TLetter> a, const std::vector<TLetter>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const TCase cases[] = {
      {"five letters a glyph apart", stack(u"PRINT", 50, 100, 10), {u"P/R/I/N/T"}},
      {"two words, a double step between", join(stack(u"PRINT", 50, 100, 10), stack(u"CLEAR", 50, 160, 10)),
       {u"P/R/I/N/T/C/L/E/A/R"}},
      {"letters 1.1 glyphs apart", stack(u"abcd", 50, 100, 11), {u"a/b/c/d"}},
      {"blanks around the letters are dropped", {{u" P ", 50, 100}, {u"R ", 50, 110}, {u"I", 50, 120}},
       {u"P/R/I"}},
      {"two letters are no word", stack(u"ab", 50, 100, 10), {u"a", u"b"}},
      {"list marks 1.5 glyphs apart", stack(u"abc", 50, 100, 15), {u"a", u"b", u"c"}},
      {"digits", stack(u"123", 50, 100, 10), {u"1", u"2", u"3"}},
      {"punctuation", stack(u".:;", 50, 100, 10), {u".", u":", u";"}},
      {"letters drifting right by a glyph", stack(u"abc", 50, 100, 10, 5), {u"a", u"b", u"c"}},
      {"a step of four glyphs ends the word", join(stack(u"abc", 50, 100, 10), stack(u"def", 50, 160, 10)),
       {u"a/b/c", u"d/e/f"}},
      {"lettered list: each letter begins a line of text",
       join(stack(u"abc", 50, 100, 10), {{u"item", 65, 100}, {u"item", 65, 110}, {u"item", 65, 120}}),
       {u"a", u"item", u"b", u"item", u"c", u"item"}},
      {"text beside the stack stays; the word comes on its last baseline",
       join(stack(u"abc", 50, 100, 10), {{u"beside", 100, 100}, {u"beside", 100, 110}, {u"beside", 100, 120}}),
       {u"beside", u"beside", u"a/b/c", u"beside"}},
      // Each stack is kept off the other's lowest baseline; the first word, laid out across its level, then
      // keeps the second off its own.
      {"a word laid out before keeps the next one off its level",
       join(stack(u"abc", 50, 100, 10), stack(u"def", 70, 103, 10)), {u"d/e/f", u"a/b/c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    for (const TLetter& l : c.Letters) page.Add(l.Text, l.X, l.Y);
    TFixedSpaceWidths widths;
    const auto result = RunLines(page.Page, widths);
    EXPECT_EQ(result.Texts, c.Lines);
  }

  // The word lies left to right on the last letter's baseline; a word gap is a space wide.
  TTestPage page;
  for (const TLetter& l : join(stack(u"AB", 50, 100, 10), stack(u"CD", 50, 130, 10))) page.Add(l.Text, l.X, l.Y);
  TFixedSpaceWidths widths;
  const auto result = RunLines(page.Page, widths);
  ASSERT_EQ(result.Lines.size(), 1u);
  std::vector<double> xs;
  for (TkwDocItem* item : result.Lines[0]->GetDocItems()) {
    const TkWRectF& box = *static_cast<TkwTextElement*>(item)->GetBoundingRect();
    EXPECT_EQ(box.GetY(), 140);
    xs.push_back(box.GetX());
  }
  EXPECT_EQ(xs, (std::vector<double>{50, 55, 63, 68}));
  EXPECT_EQ(result.Lines[0]->GetBoundingRect()->GetWidth(), 23);
}

TEST(TkwLineAnalyzerTest, ElementsWithoutBoxOrNotTextAreSkipped) {
  TTestPage page;
  page.Add(u"kept", 0, 100);
  TkwTextElement noBox;
  noBox.SetText(u"lost");
  TkwDocItem plain;
  page.Page.GetDocItems().Insert(0, &plain);
  page.Page.GetDocItems().Insert(0, &noBox);
  TkwTextElement* huge = page.Add(u"inf", 0, 100);
  huge->GetBoundingRect()->SetWidth(-INFINITY);
  TFixedSpaceWidths widths;
  const auto result = RunLines(page.Page, widths);
  EXPECT_EQ(result.Texts, std::vector<std::u16string>{u"kept"});
  // The page keeps every item; the ones left out go last.
  EXPECT_EQ(page.Page.GetDocItems().GetCount(), 4);
  EXPECT_EQ(page.Page.GetDocItems().GetItem(0)->GetX(), 0);
  page.Page.GetDocItems().Clear();
}

TEST(TkwLineAnalyzerTest, LineBounds) {
  TTestPage page;
  page.Add(u"ab", 10, 100, 5, 8);
  page.Add(u"cde", 22, 100, 5, 12);
  TFixedSpaceWidths widths;
  const auto result = RunLines(page.Page, widths);
  ASSERT_EQ(result.Lines.size(), 1u);
  const TkwFormatterLine& line = *result.Lines[0];
  const TkWRectF& box = *line.GetBoundingRect();
  EXPECT_DOUBLE_EQ(box.GetX(), 10);
  EXPECT_DOUBLE_EQ(box.GetY(), 100);
  EXPECT_DOUBLE_EQ(box.GetWidth(), 27);
  EXPECT_DOUBLE_EQ(box.GetHeight(), 12);
  EXPECT_DOUBLE_EQ(line.GetLeft(), 10);
  EXPECT_DOUBLE_EQ(line.GetRight(), 37);
  EXPECT_DOUBLE_EQ(line.GetCenter(), 23.5);
}

TEST(TkwLineAnalyzerTest, SuperscriptAndSubscript) {
  struct TCase {
    const char* Name;
    TElementSpec Base;
    TElementSpec Script;
    TkwTextAlignment Alignment;
  };
  const TCase cases[] = {
      {"raised and smaller", {u"mc", 0, 100}, {u"2", 10, 96, 4, 6}, TkwTextAlignment::taSuperscript},
      {"lowered and smaller", {u"H", 0, 100}, {u"2", 5, 102, 4, 6}, TkwTextAlignment::taSubscript},
      {"raised over the middle", {u"wide", 0, 100}, {u"x", 8, 97, 4, 6}, TkwTextAlignment::taSuperscript},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    TkwTextElement* base = page.Add(c.Base.Text, c.Base.X, c.Base.Y, c.Base.Advance, c.Base.Height);
    TkwTextElement* script = page.Add(c.Script.Text, c.Script.X, c.Script.Y, c.Script.Advance, c.Script.Height, 8);
    TFixedSpaceWidths widths;
    const auto result = RunLines(page.Page, widths);
    ASSERT_EQ(result.Lines.size(), 1u);
    EXPECT_EQ(result.Lines[0]->GetDocItems().GetCount(), 2);
    EXPECT_EQ(script->GetTextAlignment(), c.Alignment);
    EXPECT_EQ(script->GetFont()->Size, 13);
    EXPECT_EQ(base->GetTextAlignment(), TkwTextAlignment::taBaseline);
    EXPECT_EQ(base->GetFont()->Size, 10);
    EXPECT_DOUBLE_EQ(script->GetBoundingRect()->GetY(), c.Base.Y);
    EXPECT_DOUBLE_EQ(script->GetBoundingRect()->GetHeight(), c.Base.Height);
    EXPECT_DOUBLE_EQ(script->GetBoundingRect()->GetX(), c.Script.X);
  }
}

TEST(TkwLineAnalyzerTest, ScriptTooHighOrSameHeightStaysApart) {
  TTestPage page;
  page.Add(u"mc", 0, 100);
  page.Add(u"2", 10, 92, 4, 6);  // 8 above: more than 0.75 of the line's height
  page.Add(u"ab", 40, 100);
  page.Add(u"cd", 50, 97);  // raised, same height
  TFixedSpaceWidths widths;
  const auto result = RunLines(page.Page, widths);
  EXPECT_EQ(result.Texts, (std::vector<std::u16string>{u"2", u"cd", u"mc", u"ab"}));
}

// Glyph boxes twice as tall as the text: a small glyph of the line above (a raised letter of a logo) stays in
// its own line, and lines do not fold into each other.
TEST(TkwLineAnalyzerTest, TallGlyphBoxesReachNoLineAbove) {
  TTestPage page;
  page.Add(u"abcdefgh", 0, 100, 5, 20);
  page.Add(u"A", 60, 99, 4, 7, 7);  // a small glyph of the line above, apart from its text
  page.Add(u"mnopqrstuvwxyz", 0, 112, 5, 20);
  TFixedSpaceWidths widths;
  const auto result = RunLines(page.Page, widths);
  EXPECT_EQ(result.Texts, (std::vector<std::u16string>{u"A", u"abcdefgh", u"mnopqrstuvwxyz"}));
}

TEST(TkwLineAnalyzerTest, Respacing) {
  struct TCase {
    const char* Name;
    std::u16string Text;  // '|' marks a gap of `Gap` between two boxes
    double Gap;
    double PerPoint;  // space width per point of size, in pixels
    std::u16string Expected;
  };
  const TCase cases[] = {
      {"gap after the first character", u"I|am", 4, 0.3, u"I am"},
      {"no gaps", u"word", 4, 0.3, u"word"},
      {"gaps around a space", u"a| |b", 4, 0.3, u"a b"},
      {"gap before a space", u"a|  b", 4, 0.3, u"a  b"},
      {"gap after a space", u"a |b", 4, 0.3, u"a b"},
      {"several words", u"to|be|or", 3, 0.3, u"to be or"},
      {"gap of a tenth of the size", u"ab|c", 1, 0.3, u"abc"},
      {"gap over a tenth of the size", u"ab|c", 1.1, 0.3, u"ab c"},
      {"surrogate pair stays whole", u"\xD83D|\xDE00", 4, 0.3, u"\xD83D\xDE00"},
      {"no-break space is a blank", u"a|\u00A0|b", 4, 0.3, u"a\u00A0b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    TkwTextElement* element = page.Add(c.Text, 0, 100, 5, 10, 10, c.Gap);
    TFixedSpaceWidths widths(c.PerPoint);
    RunLines(page.Page, widths);
    EXPECT_EQ(element->GetText(), c.Expected);
  }
}

TEST(TkwLineAnalyzerTest, RespacingBoxesBackwardsAndMismatches) {
  TTestPage page;
  // A box stepping back to the left starts a new word.
  TkwTextElement* back = page.Add(u"ab", 0, 100);
  back->GetCharBoundingRect().GetItem(1)->SetX(-20);
  // More characters than boxes, and no text: left as they are.
  TkwTextElement* mismatch = page.Add(u"a|b", 0, 200);
  mismatch->SetText(u"abc");
  TkwTextElement* empty = page.Add(u"", 0, 300);
  TFixedSpaceWidths widths;
  RunLines(page.Page, widths);
  EXPECT_EQ(back->GetText(), u"a b");
  EXPECT_EQ(mismatch->GetText(), u"abc");
  EXPECT_EQ(empty->GetText(), u"");
}

TEST(TkwLineAnalyzerTest, StagesShareACollectionWithoutFreeingIt) {
  TTestPage page;
  page.Add(u"text", 0, 100);
  TkwDataCollection pages;
  pages.GetCollection().Add(&page.Page);
  TkwDataCollection first;
  TkwDataCollection second;
  TFixedSpaceWidths widths;
  {
    TkwLineAnalyzer a(&pages, &first, &widths);
    TkwLineAnalyzer b(&pages, &second, &widths);
    a.Analyze(nullptr, 0, 0, nullptr);
  }
  EXPECT_EQ(pages.GetCollection().GetCount(), 1);
  EXPECT_EQ(first.GetCollection().GetCount(), 1);
  first.GetCollection().Clear();  // the lines went with the stage
}

TEST(TkwLineAnalyzerTest, BaseAndWrongInput) {
  TkwDataCollection input;
  TkwDataCollection output;
  TkwAnalyzer base(&input, &output);
  EXPECT_THROW(base.Analyze(nullptr, 0, 0, nullptr), EAbstractError);
  TkwDocItem notAPage;
  input.GetCollection().Add(&notAPage);
  TFixedSpaceWidths widths;
  TkwLineAnalyzer analyzer(&input, &output, &widths);
  EXPECT_THROW(analyzer.Analyze(nullptr, 0, 0, nullptr), EInvalidCast);
}

TEST(TkwLineAnalyzerTest, CopiesKeepThePageUnchanged) {
  TTestPage page;
  page.Add(u"mc", 0, 100);
  TkwTextElement* script = page.Add(u"2", 10, 96, 4, 6, 8);
  for (int pass = 0; pass < 2; ++pass) {
    TkwTextElementStore copy;
    CopyTextElements(page.Page.GetDocItems(), copy);
    TkwPageData copyPage;
    for (TkwDocItem* item : copy.Items) copyPage.GetDocItems().Add(item);
    TFixedSpaceWidths widths;
    RunLines(copyPage, widths);
    EXPECT_EQ(static_cast<TkwTextElement*>(copy.Items.GetItem(1))->GetFont()->Size, 13);
  }
  EXPECT_EQ(script->GetFont()->Size, 8);
  EXPECT_EQ(script->GetTextAlignment(), TkwTextAlignment::taBaseline);
}

// ---------------------------------------------------------------------------------------------------------
// The merge of fragments against a literal rendering of the rule (every earlier line compared, the scan
// resumed at the matching line), on pages of one-character elements on distinct jittered baselines, so
// that every element starts as a line of its own.

struct TRefLine {
  std::vector<TkwTextElement*> Items;
  double X = 0, Y = 0, W = 0, H = 0;
  double Right() const { return X + W; }
  void Bounds() {
    const TkWRectF& first = *Items.front()->GetBoundingRect();
    const TkWRectF& last = *Items.back()->GetBoundingRect();
    X = first.GetX();
    Y = first.GetY();
    W = (last.GetX() + last.GetWidth()) - first.GetX();
    H = 0;
    for (auto* e : Items) H = std::max(H, e->GetBoundingRect()->GetHeight());
  }
  void Sort() {
    std::stable_sort(Items.begin(), Items.end(), [](auto* a, auto* b) {
      return a->GetBoundingRect()->GetX() < b->GetBoundingRect()->GetX();
    });
  }
};

void RefScript(std::vector<TkwTextElement*>& items, TkwTextAlignment alignment, const TRefLine& target) {
  for (auto* e : items) {
    e->SetTextAlignment(alignment);
    e->GetFont()->Size = static_cast<int>(std::ceil(e->GetFont()->Size * 1.53));
    e->GetBoundingRect()->SetY(target.Y);
    e->GetBoundingRect()->SetHeight(target.H);
  }
}

// Whether l meets an element of p end to start, on a baseline within a quarter of the smaller font size of
// that element's; an element that overlaps l by more than a little rules the pair out.
bool RefTouching(const TRefLine& p, const TRefLine& l, double w) {
  double gap = INFINITY;
  double dy = 0;
  for (const TkwTextElement* e : p.Items) {
    const TkWRectF& b = *e->GetBoundingRect();
    const double overlap = std::min(w, 0.3 * std::min(b.GetWidth(), l.W));
    double d = 0;
    double y = 0;
    if (b.GetX() >= l.Right() - overlap) {
      d = b.GetX() - l.Right();
      y = l.Items.back()->GetBoundingRect()->GetY() - b.GetY();
    } else if (l.X >= b.GetRight() - overlap) {
      d = l.X - b.GetRight();
      y = l.Items.front()->GetBoundingRect()->GetY() - b.GetY();
    } else {
      return false;
    }
    if (d < gap) {
      gap = d;
      dy = y;
    }
  }
  if (!(gap < w + 2)) return false;
  int sp = 0;
  int sl = 0;
  for (const TkwTextElement* e : p.Items) sp = std::max(sp, e->GetFont()->Size);
  for (const TkwTextElement* e : l.Items) sl = std::max(sl, e->GetFont()->Size);
  const double size = std::min({double(sp), double(sl), std::max(p.H, l.H)});
  return size > 0 && std::abs(dy) <= 0.25 * size;
}

std::vector<TRefLine> ReferenceLines(TkwPageData& page, TkwSpaceWidths& widths) {
  std::vector<TkwTextElement*> elements;
  for (auto* item : page.GetDocItems()) elements.push_back(static_cast<TkwTextElement*>(item));
  std::stable_sort(elements.begin(), elements.end(), [](auto* a, auto* b) {
    return a->GetBoundingRect()->GetY() < b->GetBoundingRect()->GetY();
  });
  // Elements on one baseline exactly, from left to right, are one line until a gap wider than two spaces.
  std::vector<TRefLine> lines;
  for (std::size_t first = 0; first < elements.size();) {
    std::size_t end = first + 1;
    while (end < elements.size() &&
           elements[end]->GetBoundingRect()->GetY() == elements[first]->GetBoundingRect()->GetY())
      ++end;
    std::vector<TkwTextElement*> row(elements.begin() + static_cast<std::ptrdiff_t>(first),
                                     elements.begin() + static_cast<std::ptrdiff_t>(end));
    std::stable_sort(row.begin(), row.end(), [](auto* a, auto* b) {
      return a->GetBoundingRect()->GetX() < b->GetBoundingRect()->GetX();
    });
    for (std::size_t n = 0; n < row.size(); ++n) {
      if (n > 0) {
        const TkWRectF& p = *row[n - 1]->GetBoundingRect();
        const TkWRectF& e = *row[n]->GetBoundingRect();
        const double w = widths.Measure((p.GetHeight() >= e.GetHeight() ? row[n - 1] : row[n])->GetFont());
        if (e.GetX() - p.GetRight() <= 2 * w) {
          lines.back().Items.push_back(row[n]);
          continue;
        }
      }
      lines.push_back({{row[n]}});
    }
    first = end;
  }
  for (TRefLine& line : lines) line.Bounds();
  std::size_t i = 0;
  while (i < lines.size()) {
    bool matched = false;
    for (std::size_t k = 0; k < i && !matched; ++k) {
      TRefLine& p = lines[k];
      TRefLine& l = lines[i];
      const double w = widths.Measure((p.H >= l.H ? p.Items.back() : l.Items.back())->GetFont());
      if (std::abs(l.Y - p.Y) < 0.2 && (std::abs(p.X - l.Right()) < w + 2 || std::abs(l.X - p.Right()) < w + 2)) {
        p.Items.insert(p.Items.end(), l.Items.begin(), l.Items.end());
        p.Sort();
        p.Bounds();
        lines.erase(lines.begin() + i);
        i = k;
        matched = true;
        break;
      }
      int size = 0;
      for (const TkwTextElement* e : l.Items) size = std::max(size, e->GetFont()->Size);
      const double reach = size > 0 ? std::min(l.H, double(size)) : l.H;
      const bool v = l.Y - 0.75 * reach < p.Y && p.Y < l.Y;
      const bool h = (p.X > l.X && l.Right() > p.Right()) || std::abs(l.Right() - p.X) < w ||
                     std::abs(p.Right() - l.X) < w;
      if (v && l.H > p.H && (h || (p.X >= l.X && p.Right() <= l.Right()))) {
        RefScript(p.Items, TkwTextAlignment::taSuperscript, l);
        l.Items.insert(l.Items.end(), p.Items.begin(), p.Items.end());
        l.Sort();
        l.Bounds();
        lines.erase(lines.begin() + k);
        i = k;
        matched = true;
      } else if (v && l.H < p.H && (h || (l.X >= p.X && l.Right() <= p.Right()))) {
        RefScript(l.Items, TkwTextAlignment::taSubscript, p);
        p.Items.insert(p.Items.end(), l.Items.begin(), l.Items.end());
        p.Sort();
        p.Bounds();
        lines.erase(lines.begin() + i);
        i = k;
        matched = true;
      } else if (v && RefTouching(p, l, w)) {
        p.Items.insert(p.Items.end(), l.Items.begin(), l.Items.end());
        p.Sort();
        p.Bounds();
        lines.erase(lines.begin() + i);
        i = k;
        matched = true;
      }
    }
    if (!matched) ++i;
  }
  // Joining on one baseline, lines in order of baseline and, within 0.05 of each other, from left to right.
  std::stable_sort(lines.begin(), lines.end(), [](const TRefLine& a, const TRefLine& b) { return a.Y < b.Y; });
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t end = first + 1;
    while (end < lines.size() && lines[end].Y - lines[end - 1].Y <= 0.05) ++end;
    std::stable_sort(lines.begin() + first, lines.begin() + end,
                     [](const TRefLine& a, const TRefLine& b) { return a.X < b.X; });
    first = end;
  }
  i = 0;
  while (i + 1 < lines.size()) {
    TRefLine& a = lines[i];
    TRefLine& b = lines[i + 1];
    const double dy = std::abs(a.Y - b.Y);
    if (dy <= 0.05 && a.X < b.X) {
      auto largest = [](const TRefLine& line) {
        TkwTextElement* best = line.Items.front();
        for (auto* e : line.Items)
          if (e->GetFont()->Size > best->GetFont()->Size) best = e;
        return best;
      };
      TkwTextElement* fa = largest(a);
      TkwTextElement* fb = largest(b);
      const double w = widths.Measure((fa->GetFont()->Size > fb->GetFont()->Size ? fa : fb)->GetFont());
      const double gap = b.X - a.Right();
      const double wider = a.W > b.W ? a.W : b.W;
      if ((3 * w > gap && dy <= 0.01) || (std::abs(a.W - b.W) > 0.8 * wider && 10 * w > gap)) {
        a.Items.insert(a.Items.end(), b.Items.begin(), b.Items.end());
        a.Sort();
        a.Bounds();
        lines.erase(lines.begin() + i + 1);
        continue;
      }
    }
    ++i;
  }
  return lines;
}

// The analyser's lines of the page match the literal rule's, element for element, with the same alignment and
// font size.
void ExpectLiteralRule(TTestPage& page) {
  TkwTextElementStore copy;
  CopyTextElements(page.Page.GetDocItems(), copy);
  TkwPageData copyPage;
  for (TkwDocItem* item : copy.Items) copyPage.GetDocItems().Add(item);
  std::unordered_map<const TkwDocItem*, int> original;
  std::unordered_map<const TkwDocItem*, int> copied;
  for (int n = 0; n < page.Page.GetDocItems().GetCount(); ++n) {
    original[page.Page.GetDocItems().GetItem(n)] = n;
    copied[copy.Items.GetItem(n)] = n;
  }
  TFixedSpaceWidths widths;
  const auto fast = RunLines(page.Page, widths);
  const auto reference = ReferenceLines(copyPage, widths);
  copyPage.GetDocItems().Clear();
  ASSERT_EQ(fast.Lines.size(), reference.size());
  for (std::size_t l = 0; l < reference.size(); ++l) {
    const TkwDocItemList& items = fast.Lines[l]->GetDocItems();
    ASSERT_EQ(static_cast<std::size_t>(items.GetCount()), reference[l].Items.size()) << "line " << l;
    for (int e = 0; e < items.GetCount(); ++e) {
      EXPECT_EQ(original[items.GetItem(e)], copied[reference[l].Items[e]]) << "line " << l << " item " << e;
      const auto* a = static_cast<const TkwTextElement*>(items.GetItem(e));
      EXPECT_EQ(a->GetTextAlignment(), reference[l].Items[e]->GetTextAlignment());
      EXPECT_EQ(a->GetFont()->Size, reference[l].Items[e]->GetFont()->Size);
    }
  }
}

TEST(TkwLineAnalyzerTest, MergeMatchesTheLiteralRule) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.15, 0.15);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> gap(0, 9);
    TTestPage page;
    const int rows = 2 + static_cast<int>(seed % 5);
    for (int r = 0; r < rows; ++r) {
      double x = 0;
      const double baseline = 50 + r * (seed % 3 == 0 ? 9.0 : 14.0);
      for (int n = 0; n < 40; ++n) {
        const int k = kind(random);
        const char16_t c = static_cast<char16_t>(u'a' + (n % 26));
        if (k == 0)
          page.Add(std::u16string(1, c), x, baseline - 3 + jitter(random), 4, 6, 7);
        else if (k == 1)
          page.Add(std::u16string(1, c), x, baseline + 2 + jitter(random), 4, 6, 7);
        else
          page.Add(std::u16string(1, c), x, baseline + jitter(random), 5, 10, 10);
        x += (k == 0 || k == 1 ? 4 : 5) + (kind(random) == 2 ? gap(random) : 0);
      }
    }
    ExpectLiteralRule(page);
  }
}

// Rows on exact baselines of many fragments apart (the columns of a wide table), of one letter or a word of up
// to 30 letters, with raised and lowered small letters among them and gaps that the line building, the merge
// or the join each close: the lines found through the index by X and width, and joined by appending, are the
// literal rule's.
TEST(TkwLineAnalyzerTest, MergeMatchesTheLiteralRuleOnSharedBaselines) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 11);
    std::uniform_int_distribution<int> length(2, 30);
    const double gaps[] = {0, 3, 4.5, 6.5, 8.5, 9.5, 12};
    std::uniform_int_distribution<int> gapKind(0, 6);
    TTestPage page;
    const int rows = 1 + static_cast<int>(seed % 4);
    for (int r = 0; r < rows; ++r) {
      double x = 0;
      const double baseline = 50 + r * 40.0;  // no text near enough to make a gap a gutter
      for (int n = 0; n < 120; ++n) {
        const int k = kind(random);
        const char16_t c = static_cast<char16_t>(u'a' + (n % 26));
        double advance = 5;
        if (k == 0) {
          page.Add(std::u16string(1, c), x, baseline - 3, 4, 6, 7);
          advance = 4;
        } else if (k == 1) {
          page.Add(std::u16string(1, c), x, baseline + 2, 4, 6, 7);
          advance = 4;
        } else if (k == 2) {
          const std::u16string word(static_cast<std::size_t>(length(random)), c);
          page.Add(word, x, baseline, 5, 10, 10, 0);
          advance = 5.0 * static_cast<double>(word.size());
        } else {
          page.Add(std::u16string(1, c), x, baseline, 5, 10, 10);
        }
        x += advance + gaps[gapKind(random)];
      }
    }
    ExpectLiteralRule(page);
  }
}

// The gutter question answered by walking every line near the gap, each line's boxes read afresh.
class TReferenceGutters {
 public:
  explicit TReferenceGutters(const std::vector<TkwFormatterLine*>& lines) {
    for (const TkwFormatterLine* line : lines)
      if (line->GetBoundingRect() != nullptr && std::isfinite(line->GetBoundingRect()->GetY()))
        FByBaseline.emplace_back(line->GetBoundingRect()->GetY(), line);
    std::stable_sort(FByBaseline.begin(), FByBaseline.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  bool IsGutter(const TkwFormatterLine& left, const TkwFormatterLine& right, double rightEnd) const {
    const TkWRectF& a = *left.GetBoundingRect();
    const TkWRectF& b = *right.GetBoundingRect();
    return Ask(a.GetY(), std::max(a.GetHeight(), b.GetHeight()), a.GetX(), a.GetRight(), b.GetX(),
               std::max(rightEnd, b.GetRight()), &left, &right);
  }

  bool IsGutter(const TkwFormatterLine& line, double gapLeft, double gapRight) const {
    const TkWRectF& box = *line.GetBoundingRect();
    return Ask(box.GetY(), box.GetHeight(), box.GetX(), gapLeft, gapRight, box.GetRight(), &line, nullptr);
  }

 private:
  bool Ask(double y, double height, double textLeft, double gapLeft, double gapRight, double textRight,
           const TkwFormatterLine* skip1, const TkwFormatterLine* skip2) const {
    if (!(gapRight > gapLeft) || !std::isfinite(y) || !(height > 0)) return false;
    const double reach = TkwGutterIndex::kGutterReach * height;
    const double level = std::max(0.5, 0.5 * height);
    const double column = TkwGutterIndex::kMinColumnRun * height;
    const double minStrip = TkwGutterIndex::kMinStrip * std::max(height, gapRight - gapLeft);
    std::vector<std::pair<double, std::vector<std::pair<double, double>>>> near;
    bool anyNear = false;
    for (const auto& [baseline, line] : FByBaseline) {
      if (std::abs(baseline - y) > reach || std::abs(baseline - y) <= level || line == skip1 || line == skip2)
        continue;
      anyNear = true;
      std::vector<std::pair<double, double>> ink;
      for (const TkwDocItem* item : line->GetDocItems()) {
        const TkWRectF& box = *static_cast<const TkwTextElement*>(item)->GetBoundingRect();
        if (std::isfinite(box.GetX()) && std::isfinite(box.GetRight())) ink.emplace_back(box.GetX(), box.GetRight());
      }
      std::sort(ink.begin(), ink.end());
      near.emplace_back(baseline, std::move(ink));
    }
    double stripLeft = gapLeft;
    double stripRight = gapRight;
    if (anyNear && stripRight - stripLeft < minStrip) return false;
    for (const auto& [baseline, ink] : near) {
      double bestLeft = stripLeft;
      double bestRight = stripLeft;
      double from = stripLeft;
      for (const auto& [x, right] : ink) {
        if (right <= stripLeft || x >= stripRight) continue;
        if (x - from > bestRight - bestLeft) bestLeft = from, bestRight = x;
        from = std::max(from, right);
      }
      if (stripRight - from > bestRight - bestLeft) bestLeft = from, bestRight = stripRight;
      stripLeft = bestLeft;
      stripRight = bestRight;
      if (stripRight - stripLeft < minStrip) return false;
    }
    const double strip = stripRight - stripLeft;
    std::vector<double> left;
    std::vector<double> right;
    for (const auto& [baseline, ink] : near) {
      double runLeft = 0;
      double runRight = -std::numeric_limits<double>::infinity();
      double runStart = std::numeric_limits<double>::infinity();
      double runEnd = 0;
      for (const auto& [x, r] : ink) {
        if (r <= stripLeft) {
          if (x - runRight >= strip) runLeft = x;
          runRight = std::max(runRight, r);
        } else if (x >= stripRight) {
          if (!std::isfinite(runStart)) runStart = runEnd = x;
          else if (x - runEnd >= strip) break;
          runEnd = std::max(runEnd, r);
        }
      }
      if (std::isfinite(runRight) && runRight - runLeft >= column && runRight > textLeft) left.push_back(baseline);
      if (std::isfinite(runStart) && runEnd - runStart >= column && runStart < textRight) right.push_back(baseline);
    }
    const auto levels = [&](std::vector<double>& ys) {
      ys.erase(std::unique(ys.begin(), ys.end(), [&](double a, double b) { return std::abs(a - b) <= level; }),
               ys.end());
      return ys.size();
    };
    return levels(left) >= 2 && levels(right) >= 2;
  }

  std::vector<std::pair<double, const TkwFormatterLine*>> FByBaseline;
};

// Pages of random columns of words, with stray glyphs in the gutters, lines reaching across them, jittered
// and shared baselines, boxes that end left of their X and boxes that are not finite: the index answers every
// question as the walk over every line near does, also after lines took other lines' elements.
TEST(TkwGutterIndexTest, AnswersAsTheWalkOverEveryLineNear) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int gutters = 0;
  int asked = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    const auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    std::vector<std::unique_ptr<TkwTextElement>> elements;
    std::vector<std::unique_ptr<TkWRectF>> boxes;
    std::vector<std::unique_ptr<TkwFormatterLine>> owned;
    std::vector<TkwFormatterLine*> lines;
    const auto bound = [&](TkwFormatterLine& line, double y) {
      double left = std::numeric_limits<double>::infinity();
      double right = -std::numeric_limits<double>::infinity();
      for (const TkwDocItem* item : line.GetDocItems()) {
        const TkWRectF& box = *static_cast<const TkwTextElement*>(item)->GetBoundingRect();
        if (!std::isfinite(box.GetX()) || !std::isfinite(box.GetRight())) continue;
        left = std::min(left, box.GetX());
        right = std::max(right, box.GetRight());
      }
      if (!std::isfinite(left)) left = right = 0;
      if (line.GetBoundingRect() == nullptr) {
        boxes.push_back(std::make_unique<TkWRectF>(0, 0, 0, 0));
        line.SetBoundingRect(boxes.back().get());
      }
      line.GetBoundingRect()->SetX(left);
      line.GetBoundingRect()->SetY(y);
      line.GetBoundingRect()->SetWidth(right - left);
      line.GetBoundingRect()->SetHeight(10);
    };
    const auto element = [&](double x, double width) {
      elements.push_back(std::make_unique<TkwTextElement>());
      elements.back()->SetBoundingRect(std::make_unique<TkWRectF>(x, 0, width, 10));
      return elements.back().get();
    };
    const int columns = 1 + static_cast<int>(seed % 4);
    const double gutter = seed % 3 == 0 ? 4 : between(6, 30);
    const double width = between(60, 160);
    const int rows = 4 + static_cast<int>(seed % 9);
    const double pitch = seed % 2 == 0 ? 12 : between(9, 16);
    for (int r = 0; r < rows; ++r) {
      const double y = 100 + r * pitch + (chance(30) ? between(-0.6, 0.6) : 0);
      for (int c = 0; c < columns; ++c) {
        if (chance(10)) continue;
        // A line of words, as one line or as one line a word (fragments on one baseline).
        const bool fragments = chance(40);
        owned.push_back(std::make_unique<TkwFormatterLine>());
        TkwFormatterLine* line = owned.back().get();
        lines.push_back(line);
        double x = c * (width + gutter) + (chance(20) ? between(0, 20) : 0);
        const double end = c * (width + gutter) + width * (chance(30) ? between(0.3, 1) : 1);
        while (x < end) {
          const double word = std::min(end - x, between(8, 40));
          const int pieces = 1 + static_cast<int>(word / 12);
          for (int k = 0; k < pieces; ++k) {
            double w = word / pieces;
            double at = x + k * w;
            if (chance(2)) w = -w / 2;
            if (chance(1)) at = nan;
            line->GetDocItems().Add(element(at, w));
          }
          x += word + between(2, 5);
          if (fragments && x < end) {
            bound(*line, y);
            owned.push_back(std::make_unique<TkwFormatterLine>());
            line = owned.back().get();
            lines.push_back(line);
          }
        }
        bound(*line, y);
        if (line->GetDocItems().IsEmpty()) lines.pop_back();
      }
      // Stray glyphs, and now and then a line across every column.
      if (chance(30)) {
        owned.push_back(std::make_unique<TkwFormatterLine>());
        owned.back()->GetDocItems().Add(element(between(0, columns * (width + gutter)), 5));
        bound(*owned.back(), y + (chance(50) ? 0 : between(-3, 3)));
        lines.push_back(owned.back().get());
      }
      if (chance(8)) {
        owned.push_back(std::make_unique<TkwFormatterLine>());
        for (double x = 0; x < columns * (width + gutter); x += 9) owned.back()->GetDocItems().Add(element(x, 6));
        bound(*owned.back(), y + pitch / 2);
        lines.push_back(owned.back().get());
      }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const TkwFormatterLine* a, const TkwFormatterLine* b) {
      return a->GetBoundingRect()->GetY() < b->GetBoundingRect()->GetY() ||
             (a->GetBoundingRect()->GetY() == b->GetBoundingRect()->GetY() &&
              a->GetBoundingRect()->GetX() < b->GetBoundingRect()->GetX());
    });
    TkwGutterIndex index(lines);
    const TReferenceGutters reference(lines);
    const auto compare = [&] {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const TkwFormatterLine& a = *lines[i];
        if (i + 1 < lines.size()) {
          const TkwFormatterLine& b = *lines[i + 1];
          const double rightEnd = chance(50) ? 0 : b.GetBoundingRect()->GetRight() + between(0, 200);
          const bool expected = reference.IsGutter(a, b, rightEnd);
          ASSERT_EQ(index.IsGutter(a, b, rightEnd), expected) << "lines " << i << ", " << i + 1;
          gutters += expected ? 1 : 0;
          ++asked;
        }
        const TkWRectF& box = *a.GetBoundingRect();
        const double gapLeft = box.GetX() + between(0, box.GetWidth());
        const double gapRight = gapLeft + between(0, 40);
        const bool expected = reference.IsGutter(a, gapLeft, gapRight);
        ASSERT_EQ(index.IsGutter(a, gapLeft, gapRight), expected) << "line " << i;
        gutters += expected ? 1 : 0;
        ++asked;
      }
    };
    compare();
    // Neighbours on one baseline joined, as the line analyser joins fragments: the index is told.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (!chance(40) || lines[i]->GetBoundingRect()->GetY() != lines[i + 1]->GetBoundingRect()->GetY()) continue;
      for (TkwDocItem* item : lines[i + 1]->GetDocItems()) lines[i]->GetDocItems().Add(item);
      bound(*lines[i], lines[i]->GetBoundingRect()->GetY());
      index.Changed(*lines[i]);
    }
    compare();
  }
  EXPECT_GT(gutters, 50);  // the pages have gutters to find
}

TEST(TkwLineAnalyzerTest, ManyGlyphsOnJitteredBaselines) {
  TTestPage page;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.01, 0.01);
  for (int r = 0; r < 50; ++r)
    for (int n = 0; n < 100; ++n)
      page.Add(std::u16string(1, static_cast<char16_t>(u'a' + n % 26)), 20 + n * 5 + (n / 7) * 3,
               60 + r * 14 + jitter(random));
  TFixedSpaceWidths widths;
  const auto start = std::chrono::steady_clock::now();
  const auto result = RunLines(page.Page, widths);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(result.Lines.size(), 50u);
  for (const TkwFormatterLine* line : result.Lines) EXPECT_EQ(line->GetDocItems().GetCount(), 100);
  EXPECT_LT(seconds, 20.0);  // a literal restart after every merge takes minutes under the sanitizers
}

}  // namespace
}  // namespace kw
