// Plain text of positioned text: the line builder of the text document and TkwTextDocument::Assign.
#include "kwvTextExtraction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "ReflowLayoutBuilder.h"
#include "ReflowTestUtil.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwPNGHandler.h"
#include "kwPageElements.h"
#include "kwvTextDocument.h"

namespace kw {
namespace {

using test::TBuildStyle;
using test::TGranularity;
using test::TLayoutBuilder;
using test::TTestPage;

std::vector<UnicodeString> LinesOf(const TWideStrings& lines) {
  std::vector<UnicodeString> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Get(i));
  return out;
}

// The analyzer does its work in the constructor and writes into lines, so the temporary is not
// kept. It may change the elements passed in.
std::vector<UnicodeString> Build(TkwDocItemList& items, TkwSpaceWidths& widths) {
  TWideStrings lines;
  rtf::TkwLineAnalyzer(items, lines, &widths);
  return LinesOf(lines);
}

// An element as TTestPage makes it: text ('|' moves the next box 4 points on), left edge, baseline, box
// advance and height, font size.
struct TElement {
  std::u16string Text;
  double X;
  double Y;
  double Advance = 5;
  double Height = 10;
  int Size = 10;
  double BoxY = -1;  // when not negative, the element's own box Y instead of the baseline
};

// " " measures 3 pixels in a size-10 font here: word gaps above 1.125 points, tabs above 6.
TEST(TextLineBuilderTest, LinesOfElements) {
  struct TCase {
    const char* Name;
    std::vector<TElement> Elements;
    std::vector<UnicodeString> Lines;
  };
  // Each box is 5 points wide unless given. "Figur" ends at 10 + 5 * 5 = 35, so the "e" at 35.2
  // leaves 0.2 and joins; "one" ends at 25, and 4 points to "two" make a blank. Twenty letters end
  // at 110, so "x" at 130 is 20 points off and gets a tab. "left" ends at 30, 70 points before
  // "right", and these two stay lines of their own.
  const TCase cases[] = {
      {"no elements", {}, {}},
      {"a gap between character boxes becomes a blank", {{u"ab|cd", 10, 100}}, {u"ab cd"}},
      {"a word drawn in kerned pieces stays whole", {{u"Figur", 10, 100}, {u"e", 35.2, 100}}, {u"Figure"}},
      {"words of one line in elements of their own", {{u"one", 10, 100}, {u"two", 29, 100}, {u"three", 48, 100}},
       {u"one two three"}},
      {"no blank next to one the text has", {{u"one ", 10, 100}, {u"two", 34, 100}}, {u"one two"}},
      {"a far fragment joined to a long line is set off by a tab",
       {{u"abcdefghijklmnopqrst", 10, 100}, {u"x", 130, 100}}, {u"abcdefghijklmnopqrst\tx"}},
      {"two elements on one baseline: the left first, after the lines above",
       {{u"right", 100, 200}, {u"left", 10, 200}, {u"top", 10, 100}}, {u"top", u"left", u"right"}},
      {"placed by the lower edge of the first character, not by the element's box",
       {{u"second", 10, 200}, {u"first", 10, 100, 5, 10, 10, 900}}, {u"first", u"second"}},
      {"a superscript follows the line it belongs to", {{u"mc", 10, 100}, {u"2", 20, 96, 3, 6, 6}, {u"next", 10, 130}},
       {u"mc2", u"next"}},
      {"a subscript follows the line it belongs to", {{u"H", 10, 100}, {u"2", 15, 103, 3, 6, 6}, {u"O", 18, 100}},
       {u"H2O"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    for (const TElement& e : c.Elements) {
      TkwTextElement* element = page.Add(e.Text, e.X, e.Y, e.Advance, e.Height, e.Size);
      // Moves the element's own box and leaves the character boxes at the baseline. Sorted by the
      // element's box, "first" at 900 would come after "second" at 200.
      if (e.BoxY >= 0) element->GetBoundingRect()->SetY(e.BoxY);
    }
    test::TFixedSpaceWidths widths;
    EXPECT_EQ(Build(page.Page.GetDocItems(), widths), c.Lines);
  }
}

TEST(TextLineBuilderTest, FoldedScriptsKeepTheirSize) {
  TTestPage page;
  page.Add(u"mc", 10, 100);
  // The baseline 96 is 4 points above that of "mc", and the box starts where "mc" ends: 10 + 2 * 5
  // = 20.
  TkwTextElement* raised = page.Add(u"2", 20, 96, 3, 6, 6);
  page.Add(u"H", 10, 130);
  TkwTextElement* lowered = page.Add(u"2", 15, 133, 3, 6, 6);
  test::TFixedSpaceWidths widths;
  EXPECT_EQ(Build(page.Page.GetDocItems(), widths), (std::vector<UnicodeString>{u"mc2", u"H2"}));
  // The analyzer records the script on the element it was given. Whoever must keep the page
  // unchanged has to pass copies.
  EXPECT_EQ(raised->GetTextAlignment(), TkwTextAlignment::taSuperscript);
  EXPECT_EQ(lowered->GetTextAlignment(), TkwTextAlignment::taSubscript);
  // The script is expressed by the alignment alone; the font is not scaled back to the size of the
  // line.
  EXPECT_EQ(raised->GetFont()->Size, 6);
  EXPECT_EQ(lowered->GetFont()->Size, 6);
}

TEST(TextLineBuilderTest, SkipsWhatIsNoTextElementAndPlacesBoxlessElementsFirst) {
  TTestPage page;
  page.Add(u"below", 10, 100);
  TkwFormatterLine notText;
  page.Page.GetDocItems().Insert(0, &notText);
  // No character boxes: placed at 0, 0.
  TkwTextElement boxless;
  boxless.SetText(u"boxless");
  // The box at 500 has no say: without character boxes the element counts as lying at 0, 0, ahead
  // of "below".
  boxless.SetBoundingRect(std::make_unique<TkWRectF>(50, 500, 30, 10));
  page.Page.GetDocItems().Add(&boxless);
  TkwTextElement noBounds;
  noBounds.SetText(u"nobounds");
  page.Page.GetDocItems().Add(&noBounds);
  test::TFixedSpaceWidths widths;
  const std::vector<UnicodeString> lines = Build(page.Page.GetDocItems(), widths);
  // The list holds plain pointers to locals declared after the page, which are destroyed before
  // it, so they are taken out first.
  page.Page.GetDocItems().Clear();
  // Both boxless elements lie at the same place, so they share a line in the order they were
  // added, with no gap to make a blank.
  EXPECT_EQ(lines, (std::vector<UnicodeString>{u"boxlessnobounds", u"below"}));
}

// The words of every line in order, blanks and tabs both separating.
std::vector<std::vector<std::u16string>> WordLines(const std::vector<UnicodeString>& lines) {
  std::vector<std::vector<std::u16string>> out;
  for (const UnicodeString& line : lines) {
    std::vector<std::u16string> words;
    std::u16string word;
    // The blank added at the end closes the last word of the line.
    for (const char16_t c : line + u" ") {
      if (c == u' ' || c == u'\t') {
        // Runs of separators give no empty words; exchange hands the word over and leaves an empty
        // one for the next.
        if (!word.empty()) words.push_back(std::exchange(word, {}));
      } else {
        word += c;
      }
    }
    out.push_back(words);
  }
  return out;
}

const char16_t* const kText =
    u"Plain text of a page comes from positioned runs. The builder gathers the runs of a page into lines, "
    u"from left to right, and writes one line of text for each, with blanks where the gaps between boxes are "
    u"word gaps and tabs where they are wider.";

void OneColumn(TLayoutBuilder& b) {
  b.Line({u"Plain", u"text", u"extraction"}, 72, 90, TBuildStyle{u"Arial", 16, true});
  // Paragraph answers the height at which it stopped, so the second paragraph follows at a
  // distance of 6 however many lines the first one took.
  const double y = b.Paragraph(kText, 72, 120, 300, TBuildStyle{}, true);
  b.Paragraph(kText, 90, y + 6, 280, TBuildStyle{u"Arial", 9, false});
}

void TwoColumns(TLayoutBuilder& b) {
  b.Paragraph(kText, 72, 100, 210, TBuildStyle{}, true);
  // The right column starts at 330, 48 points after the left one ends, and at the same height. Its
  // lines share baselines with the left ones, which tempts a builder to join across the gap.
  b.Paragraph(kText, 72 + 210 + 48, 100, 210, TBuildStyle{}, true);
}

void Scripts(TLayoutBuilder& b) {
  const TBuildStyle body{};
  // Line starts a line, and Script and Continue carry on where the last run ended, so the order of
  // the calls is the order on the page. The last argument of Script tells raised from lowered.
  b.Line({u"Energy", u"is", u"E", u"=", u"mc"}, 72, 100, body);
  b.Script(u"2", body, true);
  b.Continue({u"as", u"noted"}, body);
  b.Line({u"Water", u"is", u"H"}, 72, 116, body);
  b.Script(u"2", body, false);
  b.Continue({u"O", u"at", u"room", u"temperature"}, body);
}

// In reading order: a page of two columns gives the left column's lines before the right one's.
TEST(TextLineBuilderTest, BuilderPagesGiveTheirLinesExactly) {
  using TDesign = void (*)(TLayoutBuilder&);
  const std::pair<const char*, TDesign> designs[] = {
      {"one column", OneColumn}, {"two columns", TwoColumns}, {"scripts", Scripts}};
  const std::pair<const char*, TGranularity> granularities[] = {
      {"glyph", TGranularity::Glyph}, {"word", TGranularity::Word}, {"line", TGranularity::Line}};
  TkwSpaceWidths widths;
  for (const auto& [designName, design] : designs) {
    for (const auto& [granularityName, granularity] : granularities) {
      // Each design is built six times, for three granularities with and without jitter, and the
      // expected words are the same each time: neither the cutting into elements nor tiny shifts
      // may change a line.
      for (const double jitter : {0.0, 0.005}) {
        SCOPED_TRACE(std::string(designName) + " per " + granularityName + (jitter > 0 ? ", jittered" : ""));
        TLayoutBuilder builder(granularity, jitter);
        design(builder);
        const std::vector<UnicodeString> lines = Build(builder.GetPage().GetDocItems(), widths);
        const auto& truth = builder.GetTruth();
        // Compared by words, so a blank and a tab count alike here; the words, their lines and the
        // order of the lines must still match the builder's record exactly.
        EXPECT_EQ(WordLines(lines), std::vector<std::vector<std::u16string>>(truth.begin(), truth.end()));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Assign

class TElementsPage : public TkwBasePage {
 public:
  TTestPage Data;
  TkwDocItemList& GetPageElements() override { return Data.Page.GetDocItems(); }
};

// A page that counts how often it is asked to let go of its elements (and keeps them).
class TReleasablePage : public TElementsPage, public IkwReleasablePageElements {
 public:
  int Released = 0;
  void ReleasePageElements() noexcept override { ++Released; }
};

class TPagesDocument : public TkwBaseDocument {
 public:
  // Page n holds one element with the text "page n", or none when n is in `empty`.
  explicit TPagesDocument(int count, std::set<int> empty = {}, bool releasable = false) {
    for (int n = 1; n <= count; ++n) {
      std::unique_ptr<TElementsPage> page = std::make_unique<TElementsPage>();
      // TReleasablePage derives from TElementsPage, so the same list holds either kind.
      if (releasable) page = std::make_unique<TReleasablePage>();
      // The bar leaves a gap of 4 points, which comes out as a blank: "page|1" is read back as
      // "page 1". A page in `empty` still exists and counts; it just has no elements.
      if (!empty.contains(n)) page->Data.Add(u"page|" + UTF8ToUnicode(std::to_string(n)), 10, 100);
      Pages.push_back(std::move(page));
    }
  }
  int GetPageCount() override { return static_cast<int>(Pages.size()); }
  // Page numbers start at 1 and the vector at 0; a number outside the range gives null.
  TkwPage* GetPage(int index) override { return index >= 1 && index <= GetPageCount() ? Pages[index - 1].get() : nullptr; }

  std::vector<std::unique_ptr<TElementsPage>> Pages;
};

TEST(TextDocumentAssignTest, PageRanges) {
  struct TCase {
    const char* Range;
    std::set<int> Empty;  // pages without elements
    std::vector<UnicodeString> Lines;
  };
  // The capitalised "Page n" is the header Assign writes, the other line is the page's own text.
  // An empty range means all pages, the order and repeats of the range are kept, and a page
  // without elements still gives its header.
  const TCase cases[] = {
      {"2-3", {}, {u"Page 2", u"page 2", u"Page 3", u"page 3"}},
      {"1,1", {}, {u"Page 1", u"page 1", u"Page 1", u"page 1"}},
      {"", {2}, {u"Page 1", u"page 1", u"Page 2", u"Page 3", u"page 3"}},
      {"3,2", {2}, {u"Page 3", u"page 3", u"Page 2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Range);
    TPagesDocument source(3, c.Empty);
    TkwTextDocument target;
    target.Assign(source, UTF8ToUnicode(c.Range));
    ASSERT_NE(target.GetLines(), nullptr);
    EXPECT_EQ(LinesOf(*target.GetLines()), c.Lines);
    // Assign fills in the lines but does not mark the document as loaded.
    EXPECT_FALSE(target.GetIsLoaded());
  }
}

// A page's elements are let go once its text is taken, each time it is taken, so that a long document holds
// one page's at a time.
TEST(TextDocumentAssignTest, EachPageLetsGoOfItsElements) {
  TPagesDocument source(3, {}, true);
  TkwTextDocument target;
  target.Assign(source, u"1,3,3");
  EXPECT_EQ(LinesOf(*target.GetLines()), (std::vector<UnicodeString>{u"Page 1", u"page 1", u"Page 3", u"page 3",
                                                                      u"Page 3", u"page 3"}));
  // Counts from 0, so page 3 is index 2. The cast holds because the source was made with
  // releasable pages.
  const auto released = [&](int index) { return static_cast<TReleasablePage&>(*source.Pages[index]).Released; };
  EXPECT_EQ(released(0), 1);
  // Page 2 is outside the range and is not asked, while page 3 is named twice and released twice.
  EXPECT_EQ(released(1), 0);
  EXPECT_EQ(released(2), 2);
}

TEST(TextDocumentAssignTest, ARejectedRangeChangesNothing) {
  TPagesDocument source(3);
  TkwTextDocument target;
  target.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>{'o', 'l', 'd'}), u"", true);
  // Past the last page, before the first, not a number, and backwards. The range has to be checked
  // before the old lines are replaced, or "old" would be lost.
  for (const char* range : {"4", "0", "x", "2-1"}) {
    SCOPED_TRACE(range);
    EXPECT_THROW(target.Assign(source, UTF8ToUnicode(range)), ExInvalidPageError);
    EXPECT_EQ(LinesOf(*target.GetLines()), std::vector<UnicodeString>{u"old"});
  }
}

TEST(TextDocumentAssignTest, ASourceWithoutElementsFailsAfterTheFirstHeader) {
  // The pages of the image and plain-text types hand out no elements.
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TkwBaseDocument>()> Open;
  };
  const TCase cases[] = {
      {"image",
       [] {
         auto image = std::make_unique<TkwPNGHandler>();
         image->LoadFromFile(UTF8ToUnicode(KW_TEST_DATA_DIR "/platform/ramp16.png"), u"");
         return std::unique_ptr<TkwBaseDocument>(std::move(image));
       }},
      {"plain text",
       [] {
         auto text = std::make_unique<TkwTextDocument>();
         text->LoadFromStream(new MemoryStream(std::vector<std::uint8_t>{'a', '\n', 'b'}), u"", true);
         return std::unique_ptr<TkwBaseDocument>(std::move(text));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TkwBaseDocument> source = c.Open();
    TkwTextDocument target;
    // The header is written before the page is asked for its elements, so the failure leaves "Page
    // 1" behind. Unlike a rejected range, this error comes after the target has begun to change.
    EXPECT_THROW(target.Assign(*source, u""), ExNoTextToConvert);
    ASSERT_NE(target.GetLines(), nullptr);
    EXPECT_EQ(LinesOf(*target.GetLines()), std::vector<UnicodeString>{u"Page 1"});
  }
}

TEST(TextDocumentAssignTest, TheSourcePageStaysAsItWas) {
  TPagesDocument source(1);
  TTestPage& data = source.Pages[0]->Data;
  data.Add(u"ab|cd", 10, 130, 5, 10);
  // "ab cd" runs from 10 to 20 and from 24 to 34, so the "x" at 34 touches it and is joined
  // without a blank, as "ab cdx".
  data.Add(u"x", 34, 126, 3, 6, 6);  // a superscript of "ab cd"
  TkwFormatterLine notText;
  data.Page.GetDocItems().Add(&notText);
  // Holds what turning elements into lines might alter: text, box, font size and the alignment
  // that marks a script.
  struct TState {
    UnicodeString Text;
    double X, Y, Width, Height;
    int Size;
    TkwTextAlignment Alignment;
    bool operator==(const TState&) const = default;
  };
  const auto state = [&] {
    std::vector<TState> out;
    // Read from the store and not from the page's list, which also holds an item that is no text
    // element.
    for (const auto& e : data.Store.Elements) {
      const TkWRectF& box = *e->GetBoundingRect();
      out.push_back({e->GetText(), box.GetX(), box.GetY(), box.GetWidth(), box.GetHeight(), e->GetFont()->Size,
                     e->GetTextAlignment()});
    }
    return out;
  };
  const std::vector<TState> before = state();
  TkwTextDocument target;
  target.Assign(source, u"");
  // The second run starts from the page the first one left. A change to the elements could show in
  // its lines, and lines appended instead of replaced would give the header twice.
  target.Assign(source, u"");
  // The item is a local declared after the source and is destroyed first, so its pointer leaves
  // the list before that.
  data.Page.GetDocItems().Remove(&notText);
  EXPECT_EQ(LinesOf(*target.GetLines()), (std::vector<UnicodeString>{u"Page 1", u"page 1", u"ab cdx"}));
  EXPECT_TRUE(state() == before);
}

TEST(TextDocumentAssignTest, PagesOfOtherItemsGiveTheirHeaderOnly) {
  TPagesDocument source(1, {1});
  TkwFormatterLine notText;
  // The page has an item but no text. That is no error, unlike a source whose pages hand out no
  // elements at all: the header stands alone and Assign returns normally.
  source.Pages[0]->Data.Page.GetDocItems().Add(&notText);
  TkwTextDocument target;
  target.Assign(source, u"");
  source.Pages[0]->Data.Page.GetDocItems().Clear();
  EXPECT_EQ(LinesOf(*target.GetLines()), std::vector<UnicodeString>{u"Page 1"});
}

}  // namespace
}  // namespace kw
