/*
 * Checks how the paragraph analyser turns the lines of a text block into paragraphs: where it
 * splits them, how it joins line ends, and which alignment, spacing, indents and tab stops it
 * sets. Most tests are tables: a case describes lines by text and position, TBlockMaker makes a
 * block of them, the analyser builds paragraphs, and the results, often flattened by TextOf, are
 * compared with the expected ones. The block holds plain pointers, so the lines have to outlive
 * their use. The last test starts from whole paragraphs instead: TPageSetter sets them on a page
 * and records the lines each took, and the paragraphs read back must match that record.
 */
#include "kwParagraphBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PText.h"
#include "ReflowLayoutBuilder.h"
#include "ReflowTestUtil.h"

namespace kw {
namespace {

using test::TFixedSpaceWidths;

// One run of text, with its left edge and width in points. The gap to the next run is the next X
// less this X + Width: a run at 72 that is 40 wide, followed by one at 116, leaves 4 points.
struct TElementSpec {
  std::u16string Text;
  double X;
  double Width;
  // Set per element, while bold is set per line, because one case needs a line that opens with an
  // italic word and goes on upright.
  bool Italic = false;
};

// The tables fill this in member order, so the numbers after the elements are baseline, height,
// size, font and bold: `112, 10, 12` is a line at 112 with boxes 10 high and text of size 12. A
// new member in the middle would shift the values in the tables.
struct TLineSpec {
  std::vector<TElementSpec> Elements;
  double Y;  // baseline
  // Height of the boxes, kept apart from the font size so that a case can put size 10 text in
  // boxes 0.12 points high, or in boxes without any height.
  double Height = 10;
  int Size = 10;
  const char16_t* Font = u"Arial";  // nullptr: the elements have no font
  bool Bold = false;
};

// A block of lines made by hand: the box of a line spans its elements, from its first element's baseline.
class TBlockMaker {
 public:
  TBlockMaker() = default;
  // A copy's lists would point at elements and lines owned by the source, so copying is ruled out.
  TBlockMaker(const TBlockMaker&) = delete;
  TBlockMaker& operator=(const TBlockMaker&) = delete;
  // The lists refer to items owned by the vectors below. They are emptied here, before the members
  // are destroyed, so that no list is left pointing at an item that is already gone.
  ~TBlockMaker() {
    for (auto& line : FLines) line->GetDocItems().Clear();
    Block.GetDocItems().Clear();
  }

  // Needs at least one element, and the elements in order from left to right, because the line's
  // edges come from the first and the last of them. The returned pointer stays good when more
  // lines are added: the vector may move its unique_ptrs, but not the lines they own.
  TkwFormatterLine* Add(const TLineSpec& spec) {
    auto line = std::make_unique<TkwFormatterLine>();
    for (const TElementSpec& e : spec.Elements) {
      auto element = std::make_unique<TkwTextElement>();
      element->SetText(e.Text);
      // The box starts at the baseline value and not above it, so the distance between two lines'
      // boxes equals the distance between their baselines.
      element->SetBoundingRect(std::make_unique<TkWRectF>(e.X, spec.Y, e.Width, spec.Height));
      if (spec.Font != nullptr) {
        auto font = std::make_unique<TkwFont>();
        font->Name = spec.Font;
        font->Size = spec.Size;
        if (spec.Bold) font->Style.Include(TkwFontStyle::fsBold);
        if (e.Italic) font->Style.Include(TkwFontStyle::fsItalic);
        element->SetFont(std::move(font));
      } else {
        // Covers text that comes without font data; one case expects it to run on into a line of
        // Arial 10.
        element->SetFont(nullptr);
      }
      line->GetDocItems().Add(element.get());
      FElements.push_back(std::move(element));
    }
    const double x = spec.Elements.front().X;
    // With elements at 72 (40 wide) and 400 (40 wide) the right edge is 440 and the line is 368
    // wide; the gap between them counts as part of the line.
    const double right = spec.Elements.back().X + spec.Elements.back().Width;
    // An element takes its box over, but a line is handed a plain pointer, so the box is kept in
    // FBoxes for as long as the line may read it.
    FBoxes.push_back(std::make_unique<TkWRectF>(x, spec.Y, right - x, spec.Height));
    line->SetBoundingRect(FBoxes.back().get());
    line->SetLeft(x);
    line->SetRight(right);
    line->SetCenter(x + (right - x) / 2);
    Block.GetDocItems().Add(line.get());
    FLines.push_back(std::move(line));
    return FLines.back().get();
  }

  // Open to the tests, which pass it to the analyser and in places add items that Add did not
  // make, such as a nested group or lines read from a page.
  TkwFormatterGroup Block;

 private:
  // These vectors own what the lists of Block and of its lines merely point at.
  std::vector<std::unique_ptr<TkwTextElement>> FElements;
  std::vector<std::unique_ptr<TkWRectF>> FBoxes;
  std::vector<std::unique_ptr<TkwFormatterLine>> FLines;
};

// The paragraph's text: element texts in order, a tab before each element that follows one. Checks that the
// closing element is there.
std::u16string TextOf(const TkwFormatterParagraph& paragraph) {
  const TkwDocItemList& items = paragraph.GetDocItems();
  std::u16string text;
  // An empty paragraph gives a null pointer here, which the check below reports as a failure
  // before it can be dereferenced.
  const auto* end =
      items.IsEmpty() ? nullptr : dynamic_cast<const TkwTextElement*>(items.GetItem(items.GetCount() - 1));
  EXPECT_TRUE(end != nullptr && end->GetText().empty() && end->GetTextBreak() == TkwBreakType::btLine);
  // Stops one short of the end, since the closing element has no text of its own. Only tabs are
  // added here, so a line feed in the result, as in "Jane Doe\n12 High Street", has to come from
  // an element's own text.
  for (int i = 0; i + 1 < items.GetCount(); ++i) {
    const auto* element = static_cast<const TkwTextElement*>(items.GetItem(i));
    if (element->GetTextBreak() == TkwBreakType::btTab) text += u'\t';
    text += element->GetText();
  }
  return text;
}

// Keeps just the low byte of each code unit, which leaves ASCII text readable in failure messages.
// Characters that differ only in the high byte become equal, so a test about such characters has
// to compare the wide strings.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

constexpr double kLeft = 72;
constexpr double kRight = 540;  // 468 wide: a line under 187.2 is short

// The defaults describe a left-aligned, single-spaced paragraph without tabs, so a case names only
// what departs from that.
struct TExpected {
  std::u16string Text;
  TkwHAlignment Alignment = TkwHAlignment::haLeft;
  double LineSpacing = 240;
  // Stops in points from the left bound: a second element at 300 in a column starting at 72 gives
  // 228. An empty list is compared too, so a stop that is not expected fails the case.
  std::vector<double> Tabs = {};
};

// Space width 3 px at size 10: a word gap is more than 1.125 points, a tab more than 6.
TEST(TkwParagraphBuilderTest, SplitsAlignsAndSpaces) {
  using enum TkwHAlignment;
  struct TCase {
    const char* Name;
    std::vector<TLineSpec> Lines;
    std::vector<TExpected> Paragraphs;
  };
  const TCase cases[] = {
      {"short one-line block", {{{{u"Title", 72, 100}}, 100}}, {{u"Title"}}},
      {"long one-line block", {{{{u"Body", 72, 400}}, 100}}, {{u"Body"}}},
      {"a line shorter than 0.4 of its paragraph's widest ends it",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 112}, {{{u"c", 72, 150}}, 124}, {{{u"d", 72, 460}}, 136}},
       {{u"a b c"}, {u"d"}}},
      {"a short first line is a paragraph of its own",
       {{{{u"Total", 72, 60}}, 100}, {{{u"b", 72, 460}}, 112}, {{{u"c", 72, 460}}, 124}},
       {{u"Total"}, {u"b c", haJustify}}},
      {"a line of 0.4 of its paragraph's widest goes on",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 184}}, 112}, {{{u"c", 72, 460}}, 124}},
       {{u"a b c", haLeft}}},
      {"a word a line, one font and spacing: one paragraph",
       {{{{u"one", 72, 30}}, 100}, {{{u"word", 72, 25}}, 112}, {{{u"each", 72, 40}}, 124}, {{{u"line", 72, 20}}, 136}},
       {{u"one word each line"}}},
      {"list items of short lines stay lines; an item's wrapped line runs on",
       {{{{u"1. First item", 72, 100}}, 100},
        {{{u"2.Second item set tight", 72, 150}}, 112},
        {{{u"(b) Third", 72, 80}}, 124},
        {{{u"\u2022", 72, 5}, {u"Fourth item long enough", 84, 180}}, 136},
        {{{u"to wrap", 84, 60}}, 148},
        {{{u"- Fifth", 72, 70}}, 160}},
       {{u"1. First item"}, {u"2.Second item set tight"}, {u"(b) Third"}, {u"\u2022\tFourth item long enough to wrap",
        haLeft, 240, {12}}, {u"- Fifth"}}},
      {"lines the source ended by hand keep their breaks, the widest too when the next word fits the column",
       {{{{u"Jane Doe", 72, 50}}, 100}, {{{u"12 High Street", 72, 80}}, 112}, {{{u"Springfield", 72, 60}}, 124}},
       {{u"Jane Doe\n12 High Street\nSpringfield"}}},
      {"lines wrapped where the next word would not fit run on",
       {{{{u"The quick brown", 72, 400}}, 100}, {{{u"fox jumps over the", 72, 440}}, 112},
        {{{u"lazy dog", 72, 200}}, 124}},
       {{u"The quick brown fox jumps over the lazy dog"}}},
      {"a line ending in a hyphen runs on, even with room",
       {{{{u"Jane Doe", 72, 50}}, 100}, {{{u"Flat 4, Spring-", 72, 100}}, 112}, {{{u"field Road", 72, 60}}, 124}},
       {{u"Jane Doe\nFlat 4, Springfield Road"}}},
      {"numbers opening lines of prose run on",
       {{{{u"The court sat in", 72, 460}}, 100}, {{{u"2004 and again in", 72, 460}}, 112},
        {{{u"3.5 million cases were heard", 72, 460}}, 124}},
       {{u"The court sat in 2004 and again in 3.5 million cases were heard", haJustify}}},
      {"a wider distance between baselines starts a paragraph",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 112}, {{{u"c", 72, 150}}, 124},
        {{{u"d", 72, 460}}, 140}, {{{u"e", 72, 460}}, 152}},
       {{u"a b c"}, {u"d e", haJustify}}},
      {"a line standing apart above lines of one spacing",
       {{{{u"Head", 72, 100}}, 100}, {{{u"b", 72, 460}}, 120}, {{{u"c", 72, 460}}, 132}, {{{u"d", 72, 460}}, 144}},
       {{u"Head"}, {u"b c d", haJustify}}},
      {"first-line indents start paragraphs, the last line before them long or short",
       {{{{u"a", 90, 450}}, 100}, {{{u"b", 72, 468}}, 112}, {{{u"c", 72, 440}}, 124},
        {{{u"d", 90, 450}}, 136}, {{{u"e", 72, 200}}, 148}, {{{u"f", 90, 450}}, 160}, {{{u"g", 72, 468}}, 172}},
       {{u"a b c"}, {u"d e"}, {u"f g", haRight}}},
      {"an outdent back to a hanging paragraph's first line starts the next",
       {{{{u"1. a", 72, 460}}, 100}, {{{u"b", 90, 442}}, 112}, {{{u"c", 90, 200}}, 124},
        {{{u"2. d", 72, 460}}, 136}, {{{u"e", 90, 200}}, 148}},
       {{u"1. a b c"}, {u"2. d e"}}},
      {"a word in italics opening a line keeps the paragraph",
       {{{{u"a", 72, 460}}, 100}, {{{u"Italic", 72, 30, true}, {u"words follow", 106, 426}}, 112},
        {{{u"c", 72, 460}}, 124}},
       {{u"a Italic words follow c", haJustify}}},
      {"a line set wholly in italics starts a paragraph",
       {{{{u"a", 72, 460}}, 100}, {{{u"Italic", 72, 460, true}}, 112}},
       {{u"a"}, {u"Italic"}}},
      {"pieces of one row, their baselines a little apart, stay in the paragraph",
       {{{{u"a", 72, 200}}, 100}, {{{u"b", 300, 232}}, 100.8}, {{{u"c", 72, 460}}, 112}, {{{u"d", 72, 460}}, 124}},
       {{u"a b c d", haRight}}},
      {"lines run on with a blank unless a blank or hyphen ends them",
       {{{{u"The quick", 72, 460}}, 100},
        {{{u"brown exam-", 72, 460}}, 112},
        {{{u"ple over ", 72, 460}}, 124},
        {{{u"end", 72, 100}}, 136}},
       {{u"The quick brown example over end", haJustify}}},
      {"table-like rows stand alone, with a tab",
       {{{{u"Intro", 72, 460}}, 100},
        {{{u"a", 72, 40}, {u"b", 300, 200}}, 112},
        {{{u"c", 72, 40}, {u"d", 300, 200}}, 124}},
       {{u"Intro"}, {u"a\tb", haLeft, 240, {228}}, {u"c\td", haLeft, 240, {228}}}},
      {"a font one point larger continues", {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 400}}, 112, 10, 11}}, {{u"a b"}}},
      {"a font two points larger starts a paragraph",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 112, 10, 12}},
       {{u"a"}, {u"b"}}},
      {"another font name starts a paragraph",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 112, 10, 10, u"Times New Roman"}},
       {{u"a"}, {u"b"}}},
      {"bold starts a paragraph",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 112, 10, 10, u"Arial", true}},
       {{u"a"}, {u"b"}}},
      {"elements without a font count as Arial 10",
       {{{{u"a", 72, 460}}, 100, 10, 10, nullptr}, {{{u"b", 72, 400}}, 112}, {{{u"c", 72, 460}}, 124, 10, 12}},
       {{u"a b"}, {u"c"}}},
      {"centred pair at the left bound is justified",
       {{{{u"a", 72, 400}}, 100}, {{{u"b", 132, 280}}, 112}},
       {{u"a b", haJustify}}},
      {"centred pair inside the bounds is centred",
       {{{{u"a", 100, 344}}, 100}, {{{u"b", 132, 280}}, 112}},
       {{u"a b", haCenter}}},
      {"a right-aligned line", {{{{u"Date", 400, 140}}, 100}}, {{u"Date", haRight}}},
      {"1.2 line heights apart", {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 400}}, 112}}, {{u"a b", haLeft, 240}}},
      {"2.4 line heights apart", {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 400}}, 124}}, {{u"a b", haLeft, 461}}},
      {"glyph boxes far lower than the text: spacing from the font size",
       {{{{u"a", 72, 460}}, 100, 0.12}, {{{u"b", 72, 460}}, 112, 0.12}, {{{u"c", 72, 460}}, 124, 0.12}},
       {{u"a b c", haJustify, 240}}},
      {"lines far apart: a few lines' spacing at most",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 200}, {{{u"c", 72, 460}}, 300}},
       {{u"a b c", haJustify, 547}}},
      {"lines without height are single spaced",
       {{{{u"a", 72, 460}}, 100, 0}, {{{u"b", 72, 400}}, 112, 0}},
       {{u"a b", haLeft, 240}}},
      {"text of size 0 is weighed as size 11",
       {{{{u"a", 72, 460}}, 100, 10, 0}, {{{u"b", 72, 460}}, 112, 10, 0}, {{{u"c", 72, 460}}, 124, 10, 0}},
       {{u"a b c", haJustify}}},
      {"a tab at the second element's left edge",
       {{{{u"Item", 72, 40}, {u"Price", 400, 40}}, 100}},
       {{u"Item\tPrice", haLeft, 240, {328}}}},
      {"a gap of one to two spaces is a blank",
       {{{{u"quick", 72, 40}, {u"brown", 116, 300}}, 100}},
       {{u"quick brown"}}},
      {"a blank already there is kept single",
       {{{{u"quick ", 72, 40}, {u"brown", 116, 300}}, 100}, {{{u"fox", 72, 300}, {u" jumps", 376, 100}}, 112}},
       {{u"quick brown fox jumps"}}},
      {"runs a word each are no table row",
       {{{{u"The", 72, 20}, {u"quick", 95, 365}}, 100}, {{{u"Lazy", 72, 20}, {u"dogs", 95, 305}}, 112}},
       {{u"The quick Lazy dogs"}}},
      {"a gap under a word gap glues", {{{{u"qu", 72, 40}, {u"ick", 113, 300}}, 100}}, {{u"quick"}}},
      {"a justified paragraph takes a blank for a wide gap",
       {{{{u"a", 72, 200}, {u"wide", 300, 172}}, 100}, {{{u"b", 132, 280}}, 112}},
       {{u"a wide b", haJustify}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBlockMaker maker;
    for (const TLineSpec& line : c.Lines) maker.Add(line);
    // A blank of 3 pixels is 2.25 points, and half of that is the 1.125 of the word gap. From a
    // right edge of 112, a run at 113 is glued on and one at 116 gets a blank. A bullet ending at
    // 77 with text at 84 leaves 7, more than 6, and so gets a tab.
    TFixedSpaceWidths widths;
    // The analyser is given the address of the widths, which are therefore declared before it and
    // destroyed after it.
    TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
    const std::vector<TkwFormatterParagraph*> paragraphs =
        analyzer.BuildParagraphs(maker.Block, false, false, kLeft, kRight);
    // Stops the test on a wrong count, because the loop below uses the same index for both lists.
    ASSERT_EQ(paragraphs.size(), c.Paragraphs.size());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      const TkwFormatterParagraph& p = *paragraphs[i];
      const TExpected& e = c.Paragraphs[i];
      EXPECT_EQ(Narrow(TextOf(p)), Narrow(e.Text));
      EXPECT_EQ(p.GetHAlignment(), e.Alignment) << Narrow(e.Text);
      EXPECT_EQ(p.GetLineSpacing(), e.LineSpacing) << Narrow(e.Text);
      std::vector<double> tabs;
      for (const TkwFormatterTab* tab : p.GetTabs()) {
        tabs.push_back(tab->GetPosition());
        EXPECT_EQ(tab->GetLeadingChar(), TkwTabStopChar::tscNone);
        EXPECT_EQ(tab->GetTabStopValue(), TkwTabStopValue::tsvStart);
      }
      // Compared as a whole list, so the number and the order of the stops count as well as their
      // positions.
      EXPECT_EQ(tabs, e.Tabs) << Narrow(e.Text);
    }
  }
}

// A word broken at a line end by a hyphen is joined whole: a letter before the hyphen, a small letter opening
// the next line. Any other hyphen at a line end is text and stays, without a blank after it.
TEST(TkwParagraphBuilderTest, LineEndHyphens) {
  struct TCase {
    std::vector<TElementSpec> First;  // the first line's elements
    std::u16string Next;              // the second line's text
    std::u16string Text;              // the paragraph's text
  };
  // The cases lie on both sides of the rule. A soft hyphen goes even before a capital, while
  // U+2011 stays before a small letter. U+2010 acts like the plain hyphen, but an en dash is
  // followed by a blank like ordinary text. Where the hyphen is an element of its own, the gap
  // decides: after a right edge of 272, one at 272.5 belongs to the word and is dropped, while one
  // at 274 has a blank before it and stays as text.
  const TCase cases[] = {
      {{{u"we com-", 72, 460}}, u"pile it", u"we compile it"},
      {{{u"die Stra\u00DFen-", 72, 460}}, u"\u00FCberg\u00E4nge", u"die Stra\u00DFen\u00FCberg\u00E4nge"},
      {{{u"\u043F\u0440\u0438-", 72, 460}}, u"\u043C\u0435\u0440", u"\u043F\u0440\u0438\u043C\u0435\u0440"},
      {{{u"a Hyper\u2010", 72, 460}}, u"text link", u"a Hypertext link"},
      {{{u"Jean\u2011", 72, 460}}, u"marie", u"Jean\u2011marie"},  // a non-breaking hyphen is text
      {{{u"the hyphen", 72, 200}, {u"-", 272.5, 5}}, u"ated word", u"the hyphenated word"},
      {{{u"a soft\u00AD", 72, 460}}, u"Break", u"a softBreak"},
      {{{u"the USA-", 72, 460}}, u"UK pact", u"the USA-UK pact"},
      {{{u"pages 12-", 72, 460}}, u"14 of it", u"pages 12-14 of it"},
      {{{u"the COVID-", 72, 460}}, u"19 year", u"the COVID-19 year"},
      {{{u"well-", 72, 460}}, u"Known", u"well-Known"},
      {{{u"a list -", 72, 460}}, u"dash", u"a list -dash"},
      {{{u"a list", 72, 200}, {u"-", 274, 5}}, u"dash", u"a list -dash"},
      {{{u"anti-", 72, 460}}, u"\u201Cquoted\u201D", u"anti-\u201Cquoted\u201D"},
      {{{u"en dash\u2013", 72, 460}}, u"two", u"en dash\u2013 two"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    TBlockMaker maker;
    // The narrowest first line here runs from 72 to 277.5 and is 205.5 wide. That is above the
    // 187.2 of a short line, so it is not split off as a paragraph of its own and the line end is
    // really joined.
    maker.Add({c.First, 100});
    maker.Add({{{c.Next, 72, 200}}, 112});
    TFixedSpaceWidths widths;
    TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
    const std::vector<TkwFormatterParagraph*> paragraphs =
        analyzer.BuildParagraphs(maker.Block, false, false, kLeft, kRight);
    ASSERT_EQ(paragraphs.size(), 1u);
    // Compares the wide strings themselves, since Narrow would lose part of the hyphens and
    // letters this test is about; Narrow only makes the message printable.
    EXPECT_TRUE(TextOf(*paragraphs[0]) == c.Text) << Narrow(TextOf(*paragraphs[0]));
  }
}

// A run of at least four leader characters of one kind at a regular pitch, or blanks leaving a gap far wider than
// the line's word gaps, followed only by a page number at the end of a line becomes a right stop at the number's
// right edge with that leader (or none), the entry set from the left; anything else keeps its text.
TEST(TkwParagraphBuilderTest, ContentsLeaders) {
  struct TCase {
    const char* Name;
    std::vector<TLineSpec> Lines;
    std::vector<std::u16string> Texts;
    // Not the same as tscNone, which expects a right stop that has no leader. An empty value
    // expects no right stop at all, though a left one may still be there.
    std::optional<TkwTabStopChar> Leader;  // none: no right stop
  };
  using enum TkwTabStopChar;
  // The entries that expect a right stop end at 540, the column's right bound, whatever their left
  // edge: 72 + 468, 84 + 456, 182 + 358 and 530 + 10 all give 540. The rows without a right stop
  // each break one condition, such as three dots instead of four, an uneven pitch, a word after
  // the number, or four blanks in each gap of the line. A new row with a stop has to end at 540
  // too, because the position check is shared.
  const TCase cases[] = {
      {"leader and number in the entry's element", {{{{u"Introduction . . . . . . . 12", 72, 468}}, 100}},
       {u"Introduction\t12"}, tscDot},
      {"leader and number elements of their own",
       {{{{u"Scope", 90, 30}, {u"..........", 130, 300}, {u"7", 530, 10}}, 100}}, {u"Scope\t7"}, tscDot},
      {"leader elements meeting without a blank",
       {{{{u"Scope", 72, 30}, {u". . . . .", 110, 200}, {u". . . . . .", 312, 210}, {u"9", 530, 10}}, 100}},
       {u"Scope\t9"}, tscDot},
      {"a roman page number, middle dots", {{{{u"Preface \u00B7\u00B7\u00B7\u00B7\u00B7 iv", 72, 468}}, 100}},
       {u"Preface\tiv"}, tscMiddleDot},
      {"an underscore leader", {{{{u"Name ________ 3", 72, 468}}, 100}}, {u"Name\t3"}, tscUnderscore},
      {"entries on two lines make two paragraphs",
       {{{{u"One . . . . . 1", 72, 468}}, 100}, {{{u"Two . . . . . 2", 72, 468}}, 112}}, {u"One\t1", u"Two\t2"},
       tscDot},
      {"contents entries end at their leader and page number",
       {{{{u"1 Introduction . . . . . . . . . . 11", 72, 468}}, 100},
        {{{u"1.1 Research question . . . . . . 12", 84, 456}}, 112},
        {{{u"1.2 Limitations and a title long enough to wrap", 84, 456}}, 124},
        {{{u"onto a second line . . . . . . . 13", 84, 456}}, 136},
        {{{u"Appendix ........ iv", 72, 468}}, 148}},
       {u"1 Introduction\t11", u"1.1 Research question\t12",
        u"1.2 Limitations and a title long enough to wrap onto a second line\t13", u"Appendix\tiv"},
       tscDot},
      {"entries padded to their numbers with blanks",
       {{{{u"Myth busters                    3 ", 72, 468}}, 100},
        {{{u"Handgrips, triggers", 72, 110}, {u"!            12", 182, 358}}, 122}},
       {u"Myth busters\t3", u"Handgrips, triggers!\t12"}, tscNone},
      {"a label and its number elements far apart", {{{{u"New members", 72, 66}, {u"3", 530, 10}}, 100}},
       {u"New members\t3"}, tscNone},
      {"three dots are no leader", {{{{u"Wait ... 5", 72, 60}}, 100}}, {u"Wait ... 5"}, std::nullopt},
      {"an irregular leader", {{{{u"Odd . .  . . . 5", 72, 100}}, 100}}, {u"Odd . .  . . . 5"}, std::nullopt},
      {"no number after the leader", {{{{u"Sign here ........ please", 72, 200}}, 100}},
       {u"Sign here ........ please"}, std::nullopt},
      {"text after the number", {{{{u"Item . . . . . 4 more", 72, 200}}, 100}}, {u"Item . . . . . 4 more"},
       std::nullopt},
      {"a stretched line's gaps alike", {{{{u"see    the    page    12", 72, 468}}, 100}},
       {u"see    the    page    12"}, std::nullopt},
      {"blanks before a letter", {{{{u"Vitamin          C", 72, 468}}, 100}}, {u"Vitamin          C"}, std::nullopt},
      {"a number glued to its word", {{{{u"Chapter", 72, 35}, {u"3", 107, 5}}, 100}}, {u"Chapter3"}, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBlockMaker maker;
    for (const TLineSpec& line : c.Lines) maker.Add(line);
    TFixedSpaceWidths widths;
    TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
    const std::vector<TkwFormatterParagraph*> paragraphs =
        analyzer.BuildParagraphs(maker.Block, false, false, kLeft, kRight);
    ASSERT_EQ(paragraphs.size(), c.Texts.size());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      const TkwFormatterParagraph& p = *paragraphs[i];
      // The leader is expected to be gone from the text, with one tab in its place: "Name ________
      // 3" becomes "Name\t3".
      EXPECT_EQ(Narrow(TextOf(p)), Narrow(c.Texts[i]));
      if (!c.Leader) {
        for (const TkwFormatterTab* tab : p.GetTabs()) EXPECT_EQ(tab->GetTabStopValue(), TkwTabStopValue::tsvStart);
        continue;
      }
      EXPECT_EQ(p.GetHAlignment(), TkwHAlignment::haLeft);
      // Exactly one stop, so the leader's elements or the gaps around them must not leave left
      // stops behind. It also guards the access to the first item below.
      ASSERT_EQ(p.GetTabs().GetCount(), 1);
      const TkwFormatterTab& tab = *p.GetTabs().GetItem(0);
      EXPECT_EQ(tab.GetTabStopValue(), TkwTabStopValue::tsvEnd);
      EXPECT_EQ(tab.GetLeadingChar(), *c.Leader);
      // Measured from the column's left bound and not from the entry's own edge: an entry set in
      // at 84 still has its stop at 540 - 72 = 468, not at 456.
      EXPECT_DOUBLE_EQ(tab.GetPosition(), kRight - kLeft);
    }
  }
}

// Indents are whole pixels at 96 dpi; SpaceAfter the whole points from the bottom of the last line as a word
// processor sets it (kLineHeight font sizes high, at least its box) to the next top. A
// line of one letter is one word as wide as the line; others share the width out by characters.
TEST(TkwParagraphBuilderTest, Geometry) {
  struct TCase {
    const char* Name;
    std::vector<TLineSpec> Lines;
    bool SingleColumn;
    // The column's bounds in points. The single-column rows leave both at 0, and their expected
    // values follow from the page margins set below.
    double Left;
    double Right;
    // Pixels here and for the next two members, so a distance in points is multiplied by 4/3 and
    // rounded: 90 - 72 = 18 points give 24, and 110 - 72 = 38 points give 51.
    double LeftIndent;
    double RightIndent;
    double FirstLineIndent;
    // In whole points, unlike the indents above it.
    double SpaceAfter;  // of the first paragraph
    TkwHAlignment Alignment;
  };
  // The right indent leaves room for the widest line and a tenth more. For a widest line of 300
  // that is 330, which from 72 reaches 402; the 138 points left to 540 are 184 pixels. With the
  // left indent at 110 the same line reaches 440, and the remaining 100 points are 133 pixels. A
  // widest line of 460 would need 506, more than the 468 of the column, so nothing is left for a
  // right indent.
  const TCase cases[] = {
      {"first-line indent; no right indent where the widest line leaves no room for a wider face",
       {{{{u"a a a a a a", 90, 442}}, 100},
        {{{u"b b b b b b", 72, 460}}, 112},
        {{{u"c c c c c c", 72, 460}}, 124},
        {{{u"d d d d d d", 72, 100}}, 136}},
       false, kLeft, kRight, 0, 0, 24, 0, TkwHAlignment::haJustify},
      {"first-line indent, right indent", {{{{u"a a a a a a", 90, 300}}, 100}, {{{u"b b b b b b", 72, 318}}, 112},
       {{{u"c c c c c c", 72, 318}}, 124}, {{{u"d d d d d d", 72, 100}}, 136}},
       false, kLeft, kRight, 0, 158, 24, 0, TkwHAlignment::haJustify},
      {"right indent cut to the widest line and a tenth", {{{{u"aaaa a", 72, 300}}, 100}, {{{u"bbbb b", 72, 200}}, 112},
       {{{u"cccc c", 72, 200}}, 124}, {{{u"d", 72, 100}}, 136}},
       false, kLeft, kRight, 0, 184, 0, 0, TkwHAlignment::haJustify},
      {"a first line hanging left of an indent that gave way to the widest line starts at the column",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 110, 430}}, 112}, {{{u"c", 110, 430}}, 124}, {{{u"d", 110, 100}}, 136}},
       false, kLeft, kRight, 0, 0, 0, 0, TkwHAlignment::haJustify},
      {"a hanging first line within the left indent",
       {{{{u"a a", 72, 300}}, 100},
        {{{u"b b", 110, 262}}, 112},
        {{{u"c c", 110, 262}}, 124},
        {{{u"d d", 110, 100}}, 136}},
       false, kLeft, kRight, 51, 133, -51, 0, TkwHAlignment::haJustify},
      {"a centred pair needs no side indents",
       {{{{u"a", 100, 344}}, 100}, {{{u"b", 132, 280}}, 112}},
       false, kLeft, kRight, 0, 0, 0, 0, TkwHAlignment::haCenter},
      {"a centred paragraph with a narrow line inside",
       {{{{u"a", 150, 300}}, 100}, {{{u"b", 230, 140}}, 112}, {{{u"c", 160, 280}}, 124}},
       false, kLeft, kRight, 0, 0, 0, 0, TkwHAlignment::haCenter},
      {"space after, to the next paragraph's top",
       {{{{u"a", 72, 468}}, 100}, {{{u"b", 72, 100}}, 112}, {{{u"c", 72, 460}}, 138}},
       false, kLeft, kRight, 0, 0, 0, 14, TkwHAlignment::haLeft},
      // Entries one per line, 14 points apart in 12-point type: the written lines are that high already.
      {"no space after between lines a line apart",
       {{{{u"a", 72, 468}}, 100, 10.7, 12}, {{{u"b", 72, 100}}, 114, 10.7, 12}, {{{u"c", 72, 460}}, 128, 10.7, 12}},
       false, kLeft, kRight, 0, 0, 0, 0, TkwHAlignment::haLeft},
      // Glyph boxes a fraction of a point high: the gap below the last baseline holds a whole written line.
      {"space after below thin boxes",
       {{{{u"a", 72, 468}}, 100, 0.2}, {{{u"b", 72, 100}}, 112, 0.2}, {{{u"c", 72, 460}}, 150, 0.2}},
       false, kLeft, kRight, 0, 0, 0, 27, TkwHAlignment::haLeft},
      {"right-aligned line: no left indent", {{{{u"a", 388, 150}}, 100}}, false, kLeft, kRight, 0, 3, 0, 0,
       TkwHAlignment::haRight},
      {"single column: the page's text area", {{{{u"a", 200, 212}}, 100}}, true, 0, 0, 0, 0, 0, 0,
       TkwHAlignment::haCenter},
      {"single column, no edge met: left", {{{{u"a", 90, 212}}, 100}}, true, 0, 0, 24, 0, 0, 0,
       TkwHAlignment::haLeft},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBlockMaker maker;
    for (const TLineSpec& line : c.Lines) maker.Add(line);
    TFixedSpaceWidths widths;
    TkwPageMargins margins;
    margins.SetLeft(72);
    margins.SetRight(72);
    TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
    // With both margins at 72 on a page 612 wide, the text area runs from 72 to 540, the same as
    // kLeft and kRight. The single-column line from 200 to 412 has its middle at 306, the middle
    // of the page, and so is centred.
    analyzer.SetPage(&margins, 612, 792);
    const auto paragraphs = analyzer.BuildParagraphs(maker.Block, c.SingleColumn, false, c.Left, c.Right);
    // Keeps front() and back() below from being called on an empty list.
    ASSERT_FALSE(paragraphs.empty());
    const TkwFormatterParagraph& p = *paragraphs.front();
    EXPECT_EQ(p.GetHAlignment(), c.Alignment);
    EXPECT_EQ(p.GetLeftIndent(), c.LeftIndent);
    EXPECT_EQ(p.GetRightIndent(), c.RightIndent);
    EXPECT_EQ(p.GetFirstLineIndent(), c.FirstLineIndent);
    EXPECT_EQ(p.GetSpaceAfter(), c.SpaceAfter);
    // The gap between two paragraphs is carried by the upper one's space after, so no space before
    // is expected; otherwise the gap would count twice.
    EXPECT_EQ(p.GetSpaceBefore(), 0);
    // Nothing follows the last paragraph that a gap could be measured to. In cases with one
    // paragraph this is the same object as p, so their SpaceAfter has to be 0.
    EXPECT_EQ(paragraphs.back()->GetSpaceAfter(), 0);
  }
}

// A tab in a single-column block is measured from the page's left margin.
TEST(TkwParagraphBuilderTest, TabsFromThePageMargin) {
  TBlockMaker maker;
  maker.Add({{{u"Item", 90, 40}, {u"Price", 400, 40}}, 100});
  TFixedSpaceWidths widths;
  TkwPageMargins margins;
  // A margin other than the line's left edge tells the origins apart: 400 - 50 gives 350, while
  // measuring from the line at 90 would give 310 and from the page edge 400.
  margins.SetLeft(50);
  TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
  analyzer.SetPage(&margins, 612, 792);
  // Both settings get bounds of 0 and have to give the same stop. The second round reads the same
  // block again, so it also depends on the first build leaving the lines usable.
  for (const bool singleColumn : {true, false}) {
    const auto paragraphs = analyzer.BuildParagraphs(maker.Block, singleColumn, false, 0, 0);
    ASSERT_EQ(paragraphs.size(), 1u);
    ASSERT_EQ(paragraphs[0]->GetTabs().GetCount(), 1);
    EXPECT_EQ(paragraphs[0]->GetTabs().GetItem(0)->GetPosition(), 350);
  }
}

// Nested groups are skipped; a block without lines gives no paragraphs.
TEST(TkwParagraphBuilderTest, OnlyLinesCount) {
  TBlockMaker maker;
  TkwFormatterGroup nested;
  maker.Block.GetDocItems().Add(&nested);
  TFixedSpaceWidths widths;
  TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
  EXPECT_TRUE(analyzer.BuildParagraphs(maker.Block, false, false, kLeft, kRight).empty());
  // The nested group stays in the block, so the second build has to pass over it and still find
  // the line after it.
  maker.Add({{{u"a", 72, 460}}, 100});
  const auto paragraphs = analyzer.BuildParagraphs(maker.Block, false, false, kLeft, kRight);
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(Narrow(TextOf(*paragraphs[0])), "a");
}


// Lines of size 0 and height 0 read as single-spaced lines of one paragraph.
TEST(TkwParagraphBuilderTest, ZeroSizesAndHeights) {
  auto pages = test::LoadPText(std::string(KW_TEST_DATA_DIR) + "/reflow/zero-sizes.ptext");
  ASSERT_EQ(pages.size(), 1u);
  TFixedSpaceWidths widths;
  // The lines come from a page that is read and analysed, not from TBlockMaker, so zero sizes are
  // tried in the form in which the line analyser hands them on. The result has to stay alive while
  // the block refers to its lines.
  const auto lines = test::RunLines(pages[0]->Page, widths);
  ASSERT_EQ(lines.Lines.size(), 3u);
  TkwFormatterGroup block;
  for (TkwFormatterLine* line : lines.Lines) block.GetDocItems().Add(line);
  TkwPageMargins margins;
  margins.SetLeft(72);
  margins.SetRight(72);
  TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
  analyzer.SetPage(&margins, 612, 792);
  const auto paragraphs = analyzer.BuildParagraphs(block, true, false, 0, 0);
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(Narrow(TextOf(*paragraphs[0])), "ab c d");
  EXPECT_EQ(paragraphs[0]->GetLineSpacing(), 240);
  EXPECT_EQ(paragraphs[0]->GetHAlignment(), TkwHAlignment::haLeft);
  // The block only borrows these lines, so it lets go of them before it is destroyed.
  block.GetDocItems().Clear();
}

// ---------------------------------------------------------------------------------------------------------
// Pages set by the layout builder, read by the line analyser, one block per page: the paragraphs found against
// the paragraphs set.

using test::TBuildStyle;
using test::TGranularity;
using test::TLayoutBuilder;

// How a paragraph is set, which may differ from the alignment expected back: a justified paragraph
// of two lines is set with Justify and expected as haLeft.
enum class TAlign { Left, Justify, Center, Right };

// First and Last are indexes into the builder's truth lines, both included, so a one-line
// paragraph has the same value twice.
struct TTruthParagraph {
  std::size_t First;  // truth lines
  std::size_t Last;
  TkwHAlignment Alignment;
  double FirstLineIndent;  // pixels, for paragraphs set flush left
};

// Sets paragraphs into a column as a word processor would and keeps which lines each one took.
class TPageSetter {
 public:
  // Keeps a reference to the builder, which has to outlive the setter.
  TPageSetter(TLayoutBuilder& builder, double x, double width) : FBuilder(builder), FX(x), FWidth(width) {}

  // Lines no wider than the column (the first `indent` narrower) from baseline y; answers the next baseline.
  double Set(std::u16string_view text, double y, const TBuildStyle& style, TAlign align, double indent = 0,
             double leading = 1.2) {
    std::vector<std::u16string> words;
    // Splits at blanks. An empty piece between two blanks is dropped, and after the last word
    // start moves past the end, which finishes the loop.
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find(u' ', start);
      if (end == std::u16string_view::npos) end = text.size();
      if (end > start) words.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
    const double space = FBuilder.Advance(u" ", style);
    // The builder's truth may already hold lines of earlier paragraphs, so the lines of this one
    // are counted from here.
    const std::size_t firstLine = FBuilder.GetTruth().size();
    std::size_t first = 0;
    bool isFirst = true;
    while (first < words.size()) {
      const double room = FWidth - (isFirst ? indent : 0);
      std::size_t last = first;
      // The first word is taken without a look at the room, so each turn uses up at least one word
      // and the loop ends even for a word wider than the column.
      double used = FBuilder.Advance(words[first], style);
      // Fills the line greedily with blanks of natural width; stretching for justified text comes
      // afterwards and does not change where the line breaks.
      while (last + 1 < words.size() && used + space + FBuilder.Advance(words[last + 1], style) <= room) {
        ++last;
        used += space + FBuilder.Advance(words[last], style);
      }
      const std::vector<std::u16string> line(words.begin() + first, words.begin() + last + 1);
      const bool lastLine = last + 1 == words.size();
      double x = FX + (isFirst ? indent : 0);
      double extra = 0;
      // Shares the free room among the gaps: 12 points left over with four words add 4 points to
      // each of three gaps. The last line keeps its natural width, and a line of one word has no
      // gap to share among, which would divide by zero.
      if (align == TAlign::Justify && !lastLine && line.size() > 1) extra = (room - used) / (line.size() - 1);
      if (align == TAlign::Center) x += (room - used) / 2;
      if (align == TAlign::Right) x += room - used;
      FBuilder.Line(line, x, y, style, extra);
      first = last + 1;
      isFirst = false;
      // Runs after the last line too, so the value returned is the baseline a following line would
      // have. A one-line heading of size 16 set at 90 returns 90 + 19.2 = 109.2, and callers add
      // their paragraph gap to that.
      y += style.Size * leading;
    }
    const std::size_t n = FBuilder.GetTruth().size() - firstLine;
    TkwHAlignment alignment = TkwHAlignment::haLeft;
    // Of two justified lines only the first is stretched to both edges, too little to show
    // justification, so shorter paragraphs are expected as left-aligned.
    if (align == TAlign::Justify && n >= 3) alignment = TkwHAlignment::haJustify;
    if (align == TAlign::Center) alignment = TkwHAlignment::haCenter;
    if (align == TAlign::Right) alignment = TkwHAlignment::haRight;
    const bool flushLeft = n > 1 && (align == TAlign::Left || align == TAlign::Justify);
    // The indent is turned from points into pixels, so 18 becomes 24. A 0 means that the test does
    // not check the indent, as for a single line or for centred and right-aligned text.
    Truth.push_back({firstLine, FBuilder.GetTruth().size() - 1, alignment, flushLeft ? indent * 4 / 3 : 0});
    return y;
  }

  // The test keeps pointers to these entries, so no paragraph may be set after it has started to
  // use them.
  std::vector<TTruthParagraph> Truth;

 private:
  TLayoutBuilder& FBuilder;
  double FX;
  double FWidth;
};

// These texts contain no hyphen, so no line end can join two words and the words read back can be
// compared one by one. Rewording them moves the line breaks, and with them whether a justified
// paragraph reaches the three lines that Set asks for.
const char16_t* const kBody =
    u"The reflow rebuilds flowing text from positioned runs. Every run lies on one baseline, and the "
    u"analyser gathers the runs of a page into lines, from left to right, before blocks, columns and "
    u"paragraphs are found. Gaps between character boxes become blanks again where the producer left them out, "
    u"and the lines of a paragraph run on into each other.";
const char16_t* const kSecond =
    u"A paragraph ends where its last line stops short, where the distance to the next line grows, where the "
    u"font changes or where the next line starts a row of a table. Its alignment follows from the edges its "
    u"lines share.";
const char16_t* const kRagged =
    u"Lines set flush right share their right edge and nothing else: their left edges wander with the length "
    u"of the words that fill them, while the text still reads from left to right.";

// Sets five paragraphs. Each call continues from the baseline the previous one returned, with 6 or
// 12 points on top, so neighbours with the same style and alignment, such as the two set flush
// right at the end, still have a wider gap between them.
void Article(TPageSetter& s) {
  const TBuildStyle heading{u"Arial", 16, true};
  const TBuildStyle body{};
  double y = s.Set(u"Flowing text from placed runs", 90, heading, TAlign::Center);
  y = s.Set(kBody, y + 12, body, TAlign::Justify, 18);
  y = s.Set(kSecond, y + 6, body, TAlign::Justify, 18);
  y = s.Set(kRagged, y + 6, body, TAlign::Right);
  s.Set(u"The editors, December 2026", y + 6, body, TAlign::Right);
}

// Also five paragraphs, with bold headings of size 14 between body text of size 9, so font changes
// mark the borders as well as gaps. Only the second body text has a first-line indent, 24 points
// or 32 pixels.
void Headings(TPageSetter& s) {
  const TBuildStyle heading{u"Arial", 14, true};
  const TBuildStyle body{u"Arial", 9, false};
  double y = s.Set(u"First part", 90, heading, TAlign::Center);
  y = s.Set(kSecond, y + 8, body, TAlign::Justify);
  y = s.Set(u"Second part", y + 12, heading, TAlign::Center);
  y = s.Set(kBody, y + 8, body, TAlign::Justify, 24);
  s.Set(kRagged, y + 6, body, TAlign::Left);
}

std::vector<std::u16string> WordsOf(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::u16string word;
  // The blank added at the end pushes out the last word. Runs of separators give no empty words. A
  // line feed is not a separator here, so a hard break wrongly kept inside a paragraph yields a
  // word that the truth does not have.
  for (const char16_t c : text + u' ') {
    if (c == u' ' || c == u'\t' || c == 0xA0) {
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word += c;
    }
  }
  return words;
}

TEST(TkwParagraphBuilderTest, BuilderPagesGiveTheParagraphsSet) {
  const std::pair<const char*, void (*)(TPageSetter&)> designs[] = {{"article", Article}, {"headings", Headings}};
  // Two designs, three granularities and two jitter values make twelve pages, and the same
  // paragraphs are expected whether the text was placed by glyph, by word or by line.
  const std::pair<const char*, TGranularity> granularities[] = {
      {"glyph", TGranularity::Glyph}, {"word", TGranularity::Word}, {"line", TGranularity::Line}};
  TkwSpaceWidths widths;
  for (const auto& [designName, design] : designs) {
    for (const auto& [granularityName, granularity] : granularities) {
      for (const double jitter : {0.0, 0.005}) {
        SCOPED_TRACE(std::string(designName) + " per " + granularityName + (jitter > 0 ? ", jittered" : ""));
        TLayoutBuilder builder(granularity, jitter);
        TPageSetter setter(builder, 72, 468);
        design(setter);
        auto lines = test::RunLines(builder.GetPage(), widths);
        // From here on the index of a line read back is taken as its index in the truth, which
        // only works if no line was split, merged or lost.
        ASSERT_EQ(lines.Lines.size(), builder.GetTruth().size());
        // Leads from an item back to its line. It is filled before the paragraphs are built, and
        // the lookup relies on them holding the same item objects that the lines hold.
        std::map<const TkwDocItem*, std::size_t> lineOf;
        TBlockMaker maker;
        for (std::size_t i = 0; i < lines.Lines.size(); ++i) {
          for (const TkwDocItem* item : lines.Lines[i]->GetDocItems()) lineOf[item] = i;
          maker.Block.GetDocItems().Add(lines.Lines[i]);
        }
        TkwPageMargins margins;
        margins.SetLeft(72);
        margins.SetRight(72);
        TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
        analyzer.SetPage(&margins, 612, 792);
        const auto paragraphs = analyzer.BuildParagraphs(maker.Block, true, false, 0, 0);

        std::map<std::pair<std::size_t, std::size_t>, const TTruthParagraph*> truth;
        for (const TTruthParagraph& t : setter.Truth) truth[{t.First, t.Last}] = &t;
        std::size_t correct = 0;
        std::vector<std::u16string> words;
        for (const TkwFormatterParagraph* p : paragraphs) {
          std::set<std::size_t> taken;
          // Leaves out the closing element, which comes from the paragraph builder and belongs to
          // no line, so looking it up would throw.
          for (int i = 0; i + 1 < p->GetDocItems().GetCount(); ++i)
            taken.insert(lineOf.at(p->GetDocItems().GetItem(i)));
          const auto found = truth.find({*taken.begin(), *taken.rbegin()});
          if (found != truth.end() && taken.size() == found->first.second - found->first.first + 1) {
            ++correct;
            SCOPED_TRACE("paragraph from line " + std::to_string(*taken.begin()));
            EXPECT_EQ(p->GetHAlignment(), found->second->Alignment);
            if (found->second->FirstLineIndent != 0) {
              EXPECT_EQ(p->GetFirstLineIndent(), found->second->FirstLineIndent);
            }
          } else {
            ADD_FAILURE() << "paragraph of lines " << *taken.begin() << " to " << *taken.rbegin() << " was not set";
          }
          for (std::u16string& w : WordsOf(TextOf(*p))) words.push_back(std::move(w));
        }
        // If two of the five paragraphs were merged, three of four found would be right, giving a
        // precision of 0.75 and a recall of 0.6. Both have to be exactly 1. The test for an empty
        // list avoids dividing zero by zero.
        const double precision = paragraphs.empty() ? 0 : double(correct) / paragraphs.size();
        const double recall = double(correct) / setter.Truth.size();
        EXPECT_EQ(precision, 1.0);
        EXPECT_EQ(recall, 1.0);
        std::vector<std::u16string> expected;
        for (const auto& line : builder.GetTruth()) expected.insert(expected.end(), line.begin(), line.end());
        // Beyond the paragraph borders, the words themselves have to come back complete and in
        // reading order, so a lost blank or a word split at a glyph gap fails here.
        EXPECT_EQ(words, expected);
        maker.Block.GetDocItems().Clear();
      }
    }
  }
}

}  // namespace
}  // namespace kw
