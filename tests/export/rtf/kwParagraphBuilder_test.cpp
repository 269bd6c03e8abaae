#include "kwParagraphBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReflowTestUtil.h"

namespace kw {
namespace {

using test::TFixedSpaceWidths;

struct TElementSpec {
  std::u16string Text;
  double X;
  double Width;
};

struct TLineSpec {
  std::vector<TElementSpec> Elements;
  double Y;  // baseline
  double Height = 10;
  int Size = 10;
  const char16_t* Font = u"Arial";  // nullptr: the elements have no font
  bool Bold = false;
};

// A block of lines made by hand: the box of a line spans its elements, from its first element's baseline.
class TBlockMaker {
 public:
  TBlockMaker() = default;
  TBlockMaker(const TBlockMaker&) = delete;
  TBlockMaker& operator=(const TBlockMaker&) = delete;
  ~TBlockMaker() {
    for (auto& line : FLines) line->GetDocItems().Clear();
    Block.GetDocItems().Clear();
  }

  TkwFormatterLine* Add(const TLineSpec& spec) {
    auto line = std::make_unique<TkwFormatterLine>();
    for (const TElementSpec& e : spec.Elements) {
      auto element = std::make_unique<TkwTextElement>();
      element->SetText(e.Text);
      element->SetBoundingRect(std::make_unique<TkWRectF>(e.X, spec.Y, e.Width, spec.Height));
      if (spec.Font != nullptr) {
        auto font = std::make_unique<TkwFont>();
        font->Name = spec.Font;
        font->Size = spec.Size;
        if (spec.Bold) font->Style.Include(TkwFontStyle::fsBold);
        element->SetFont(std::move(font));
      } else {
        element->SetFont(nullptr);
      }
      line->GetDocItems().Add(element.get());
      FElements.push_back(std::move(element));
    }
    const double x = spec.Elements.front().X;
    const double right = spec.Elements.back().X + spec.Elements.back().Width;
    FBoxes.push_back(std::make_unique<TkWRectF>(x, spec.Y, right - x, spec.Height));
    line->SetBoundingRect(FBoxes.back().get());
    line->SetLeft(x);
    line->SetRight(right);
    line->SetCenter(x + (right - x) / 2);
    Block.GetDocItems().Add(line.get());
    FLines.push_back(std::move(line));
    return FLines.back().get();
  }

  TkwFormatterGroup Block;

 private:
  std::vector<std::unique_ptr<TkwTextElement>> FElements;
  std::vector<std::unique_ptr<TkWRectF>> FBoxes;
  std::vector<std::unique_ptr<TkwFormatterLine>> FLines;
};

// The paragraph's text: element texts in order, a tab before each element that follows one. Checks that the
// closing element is there.
std::u16string TextOf(const TkwFormatterParagraph& paragraph) {
  const TkwDocItemList& items = paragraph.GetDocItems();
  std::u16string text;
  const auto* end = items.IsEmpty() ? nullptr : dynamic_cast<const TkwTextElement*>(items.GetItem(items.GetCount() - 1));
  EXPECT_TRUE(end != nullptr && end->GetText().empty() && end->GetTextBreak() == TkwBreakType::btLine);
  for (int i = 0; i + 1 < items.GetCount(); ++i) {
    const auto* element = static_cast<const TkwTextElement*>(items.GetItem(i));
    if (element->GetTextBreak() == TkwBreakType::btTab) text += u'\t';
    text += element->GetText();
  }
  return text;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

constexpr double kLeft = 72;
constexpr double kRight = 540;  // 468 wide: a line under 187.2 is short

struct TExpected {
  std::u16string Text;
  TkwHAlignment Alignment = TkwHAlignment::haLeft;
  double LineSpacing = 240;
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
      {"three lines, the third short, then a fourth",
       {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 112}, {{{u"c", 72, 150}}, 124}, {{{u"d", 72, 460}}, 136}},
       {{u"a b c"}, {u"d"}}},
      {"lines run on with a blank unless a blank or hyphen ends them",
       {{{{u"The quick", 72, 460}}, 100},
        {{{u"brown exam-", 72, 460}}, 112},
        {{{u"ple over ", 72, 460}}, 124},
        {{{u"end", 72, 100}}, 136}},
       {{u"The quick brown exam-ple over end", haJustify}}},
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
      {"bold starts a paragraph", {{{{u"a", 72, 460}}, 100}, {{{u"b", 72, 460}}, 112, 10, 10, u"Arial", true}}, {{u"a"}, {u"b"}}},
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
      {"lines without height are single spaced",
       {{{{u"a", 72, 460}}, 100, 0}, {{{u"b", 72, 400}}, 112, 0}},
       {{u"a b", haLeft, 240}}},
      {"text of size 0 is weighed as size 11",
       {{{{u"a", 72, 460}}, 100, 10, 0}, {{{u"b", 72, 460}}, 112, 10, 0}, {{{u"c", 72, 460}}, 124, 10, 0}},
       {{u"a b c", haJustify}}},
      {"a tab at the second element's left edge",
       {{{{u"Item", 72, 40}, {u"Price", 400, 40}}, 100}},
       {{u"Item\tPrice", haLeft, 240, {328}}}},
      {"a gap of one to two spaces is a blank", {{{{u"quick", 72, 40}, {u"brown", 116, 300}}, 100}}, {{u"quick brown"}}},
      {"a blank already there is kept single",
       {{{{u"quick ", 72, 40}, {u"brown", 116, 300}}, 100}, {{{u"fox", 72, 300}, {u" jumps", 376, 100}}, 112}},
       {{u"quick brown fox jumps"}}},
      {"a gap under a word gap glues", {{{{u"qu", 72, 40}, {u"ick", 113, 300}}, 100}}, {{u"quick"}}},
      {"a justified paragraph takes a blank for a wide gap",
       {{{{u"a", 72, 200}, {u"wide", 300, 172}}, 100}, {{{u"b", 132, 280}}, 112}},
       {{u"a wide b", haJustify}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBlockMaker maker;
    for (const TLineSpec& line : c.Lines) maker.Add(line);
    TFixedSpaceWidths widths;
    TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
    const std::vector<TkwFormatterParagraph*> paragraphs =
        analyzer.BuildParagraphs(maker.Block, false, false, kLeft, kRight);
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
      EXPECT_EQ(tabs, e.Tabs) << Narrow(e.Text);
    }
  }
}

// Indents are whole pixels at 96 dpi; SpaceAfter the whole points from the last baseline to the next top.
TEST(TkwParagraphBuilderTest, Geometry) {
  struct TCase {
    const char* Name;
    std::vector<TLineSpec> Lines;
    bool SingleColumn;
    double Left;
    double Right;
    double LeftIndent;
    double RightIndent;
    double FirstLineIndent;
    double SpaceAfter;  // of the first paragraph
    TkwHAlignment Alignment;
  };
  const TCase cases[] = {
      {"first-line indent, right indent",
       {{{{u"a", 90, 442}}, 100}, {{{u"b", 72, 460}}, 112}, {{{u"c", 72, 460}}, 124}, {{{u"d", 72, 100}}, 136}},
       false, kLeft, kRight, 0, 11, 24, 0, TkwHAlignment::haJustify},
      {"left indent of a pair, hanging first line",
       {{{{u"a", 100, 344}}, 100}, {{{u"b", 132, 280}}, 112}},
       false, kLeft, kRight, 80, 128, -43, 0, TkwHAlignment::haCenter},
      {"space after, to the next paragraph's top",
       {{{{u"a", 72, 100}}, 100}, {{{u"b", 72, 460}}, 126}},
       false, kLeft, kRight, 0, 0, 0, 16, TkwHAlignment::haLeft},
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
    analyzer.SetPage(&margins, 612, 792);
    const auto paragraphs = analyzer.BuildParagraphs(maker.Block, c.SingleColumn, false, c.Left, c.Right);
    ASSERT_FALSE(paragraphs.empty());
    const TkwFormatterParagraph& p = *paragraphs.front();
    EXPECT_EQ(p.GetHAlignment(), c.Alignment);
    EXPECT_EQ(p.GetLeftIndent(), c.LeftIndent);
    EXPECT_EQ(p.GetRightIndent(), c.RightIndent);
    EXPECT_EQ(p.GetFirstLineIndent(), c.FirstLineIndent);
    EXPECT_EQ(p.GetSpaceAfter(), c.SpaceAfter);
    EXPECT_EQ(p.GetSpaceBefore(), 0);
    EXPECT_EQ(paragraphs.back()->GetSpaceAfter(), 0);
  }
}

// A tab in a single-column block is measured from the page's left margin.
TEST(TkwParagraphBuilderTest, TabsFromThePageMargin) {
  TBlockMaker maker;
  maker.Add({{{u"Item", 90, 40}, {u"Price", 400, 40}}, 100});
  TFixedSpaceWidths widths;
  TkwPageMargins margins;
  margins.SetLeft(50);
  TkwParagraphAnalyzer analyzer(nullptr, nullptr, &widths);
  analyzer.SetPage(&margins, 612, 792);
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
  maker.Add({{{u"a", 72, 460}}, 100});
  const auto paragraphs = analyzer.BuildParagraphs(maker.Block, false, false, kLeft, kRight);
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(Narrow(TextOf(*paragraphs[0])), "a");
}

}  // namespace
}  // namespace kw
