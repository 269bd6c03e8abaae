// Text the engine lays out itself: wrapped text, tag-styled runs, text boxes and paragraphs that continue on
// following pages, recorded through the logging writer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LoggingWriter.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {
namespace {

using test::TLoggingWriter;

// Picks the items of one type in their recorded order. The pointers still belong to the list, so
// they must not be used once it is cleared.
template <typename T>
std::vector<T*> ItemsIn(const TkwBandItem::TkwSharedItems& list) {
  std::vector<T*> out;
  for (const auto& item : list) {
    if (auto* typed = dynamic_cast<T*>(item.get())) out.push_back(typed);
  }
  return out;
}

// Reads whichever list the engine is recording into: the newest page after a page break, or the
// footer while one is open.
template <typename T>
std::vector<T*> ItemsOf(TkwCustomDocumentEngine& engine) {
  return ItemsIn<T>(*engine.GetCurrentDocumentItemList());
}

// Ends every word with a space, the last one too: Words(2) is "w1 w2 ". Lines broken after a space
// can then be joined back to exactly this text.
std::u16string Words(int count) {
  std::u16string text;
  for (int i = 1; i <= count; ++i) {
    const std::string word = "w" + std::to_string(i);
    text += std::u16string(word.begin(), word.end()) + u" ";
  }
  return text;
}

// Adds no separator, so a character lost or repeated at a line break shows up as a difference.
std::u16string Joined(const TWideStrings& lines) {
  std::u16string out;
  for (int i = 0; i < lines.Count(); ++i) out += lines.Get(i);
  return out;
}

// A custom page in pixels, with margins and band heights.
void SetPage(TkwCustomDocumentEngine& engine, double width, double height, double left, double top, double right,
             double bottom, double header = 0, double footer = 0) {
  // Comes before the sizes so that they are taken as pixels; a caller may choose another unit
  // afterwards without changing the page.
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  TkwPageSettings& page = engine.GetPage();
  page.SetPaperSize(TkwPaperSize::Custom);
  page.SetWidth(width);
  page.SetHeight(height);
  page.SetLeftMargin(left);
  page.SetTopMargin(top);
  page.SetRightMargin(right);
  page.SetBottomMargin(bottom);
  page.SetHeaderHeight(header);
  page.SetFooterHeight(footer);
}

// An engine in pixels on a page of the given size and margins, its document started.
class TkwTextLayoutTest : public ::testing::Test {
 protected:
  // Fixes the resolution at 96 pixels per inch, which the millimetre and inch expectations below
  // are worked out with.
  void SetUp() override { SetEngineScreenResolution(96); }
  // Closes a document the test left open, also when an ASSERT returned early. Tests that use an
  // engine of their own never start this one.
  void TearDown() override {
    if (Engine.IsDocumentStarted()) Engine.EndDoc();
  }

  // Page settings go in before the document begins, so its first page already has them.
  void Start(double width, double height, double left, double top, double right, double bottom,
             double header = 0, double footer = 0) {
    SetPage(Engine, width, height, left, top, right, bottom, header, footer);
    Engine.BeginDoc();
  }

  // Follows the engine's current font, so a test that changes the font has to ask again.
  int LineHeight() { return Engine.GetLineHeight(Engine.GetFont()); }

  // Every paragraph recorded on the pages, page by page.
  std::vector<std::pair<int, TkwParagraphItem*>> Paragraphs() {
    std::vector<std::pair<int, TkwParagraphItem*>> out;
    for (int i = 0; i < Engine.GetPageCount(); ++i) {
      for (auto* p : ItemsIn<TkwParagraphItem>(Engine.GetPageItem(i)->GetDocumentItems())) out.emplace_back(i + 1, p);
    }
    return out;
  }

  TLoggingWriter Engine;
};

// --- Wrapped text ---

TEST_F(TkwTextLayoutTest, WrappedTextStaysInsideTheBandAndContinuesAtItsLeftEdge) {
  // The band's right edge is the limit whatever the unit the caller measures in.
  for (const TkwUnitType unit : {TkwUnitType::muPixels, TkwUnitType::muMM, TkwUnitType::muInches}) {
    SCOPED_TRACE(int(unit));
    TLoggingWriter engine;
    // The band runs from 20 to 270. The first line starts at 120 and has 150 pixels, the later
    // ones have 250.
    SetPage(engine, 300, 400, 20, 10, 30, 10);
    engine.SetMeasurementUnit(unit);
    engine.BeginDoc();
    const TkwRect band = engine.GetBandRect();
    // XToNative(1) is the number of pixels in one unit, so the call below starts at the same place
    // in all three units. The band and the item positions are compared in pixels.
    const double x = 100 / engine.XToNative(1);  // 100 pixels in the unit
    const std::u16string text = Words(40);
    engine.TextOut(x, 0, text, true);
    const auto items = ItemsOf<TkwTextItem>(engine);
    ASSERT_GT(items.size(), 2u);
    std::u16string all;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::u16string line = items[i]->GetLines().Get(0);
      all += line;
      // Only the first line starts at the requested x; the others go back to the band's left edge.
      EXPECT_NEAR(items[i]->GetX(), i == 0 ? band.Left + 100 : band.Left, 1e-9);
      if (i > 0) {
        // Each line moves down by the measured height of the line above it, not by the font's line
        // height.
        EXPECT_DOUBLE_EQ(items[i]->GetY(),
                         items[i - 1]->GetY() + engine.GetTextExtent(items[i - 1]->GetLines().Get(0), engine.GetFont()).cy);
      }
      EXPECT_LE(items[i]->GetX() + engine.GetTextExtent(line, engine.GetFont()).cx, band.Right) << i;
      // A line holds as many words as fit: the next word would not.
      if (i + 1 < items.size()) {
        const std::u16string next = items[i + 1]->GetLines().Get(0);
        // Adds the next line's first word with its space: "w1 w2 " followed by "w3 w4 " is tried
        // as "w1 w2 w3 ". Every word ends with a space, so the search cannot fail.
        const std::u16string grown = line + next.substr(0, next.find(u' ') + 1);
        EXPECT_GT(items[i]->GetX() + engine.GetTextExtent(grown, engine.GetFont()).cx, band.Right) << i;
      }
    }
    EXPECT_EQ(all, text);
    engine.EndDoc();
  }
}

// What is tested is the starting point, not the lines that follow. The band is 260 high: at 259
// the text is accepted and its second line is recorded below the band, while at 260 nothing is.
TEST_F(TkwTextLayoutTest, WrappedTextCases) {
  Start(400, 300, 20, 20, 20, 20);
  const TkwRect band = Engine.GetBandRect();
  const struct {
    const char* name;
    double x, y;
    std::u16string text;
    bool wrap;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"line breaks end lines and are not shown", 0, 0, u"ab\r\ncd", true, {u"ab", u"cd"}},
      {"without wrapping the text is one item", 0, 0, u"ab\r\ncd", false, {u"ab\r\ncd"}},
      {"an empty text records nothing", 0, 0, u"", true, {}},
      {"lines below the band are recorded", 0, band.Bottom - band.Top - 1, u"ab\r\ncd", true, {u"ab", u"cd"}},
      {"a point past the band records nothing", 0, band.Bottom - band.Top, u"ab", true, {}},
      {"a point left of the band records nothing", -1, 0, u"ab", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the page's list, so a case sees its own items and not those of the case before.
    Engine.GetCurrentDocumentItemList()->clear();
    Engine.TextOut(c.x, c.y, c.text, c.wrap);
    std::vector<std::u16string> lines;
    for (auto* item : ItemsOf<TkwTextItem>(Engine)) lines.push_back(item->GetLines().Get(0));
    EXPECT_EQ(lines, c.lines);
  }
}

// --- Tag-styled text ---

TEST_F(TkwTextLayoutTest, TagStyledRunsSitSideBySide) {
  // A slash before an angle bracket or another slash makes it plain text, and tag letters work in
  // either case.
  Start(600, 300, 10, 10, 10, 10);
  const TkwRect band = Engine.GetBandRect();
  struct Run {
    std::u16string text;
    FontStyles style;
  };
  const FontStyles none;
  FontStyles bold;
  bold.Include(FontStyle::Bold);
  FontStyles boldItalic = bold;
  boldItalic.Include(FontStyle::Italic);
  FontStyles under;
  under.Include(FontStyle::Underline);
  FontStyles strike;
  strike.Include(FontStyle::StrikeOut);
  // A tag closes the run before it even if that run is empty, which is where the empty texts come
  // from. An unknown one-letter tag disappears but still splits the text. An opening bracket that
  // forms no tag is dropped and splits it too, as in "a<b c>d", while a lone closing bracket is
  // dropped without a split. In "//<B>x" the second slash is already used up, so the tag still
  // works.
  const struct {
    std::u16string html;
    std::vector<Run> runs;
  } cases[] = {
      {u"a<B>b</B>c", {{u"a", none}, {u"b", bold}, {u"c", none}}},
      {u"<b><I>x</i>y", {{u"", none}, {u"", bold}, {u"x", boldItalic}, {u"y", bold}}},
      {u"<U>u</U><s>s", {{u"", none}, {u"u", under}, {u"", none}, {u"s", strike}}},
      {u"1 /< 2 /> 0", {{u"1 < 2 > 0", none}}},
      {u"a//b/c", {{u"a/bc", none}}},
      {u"//<B>x", {{u"/", none}, {u"x", bold}}},
      {u"a<b c>d", {{u"a", none}, {u"b cd", none}}},
      {u"<x>y<B", {{u"", none}, {u"y", none}, {u"B", none}}},
      {u"1 > 0", {{u"1  0", none}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.html.begin(), c.html.end()));
    Engine.GetCurrentDocumentItemList()->clear();
    Engine.HTMLTextOut(5, 7, c.html);
    const auto items = ItemsOf<TkwTextItem>(Engine);
    // Stops the test on a different count, since the loop below indexes the expected runs by item.
    ASSERT_EQ(items.size(), c.runs.size());
    double x = band.Left + 5;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->GetLines().Get(0), c.runs[i].text) << i;
      EXPECT_TRUE(items[i]->GetFont().GetStyle() == c.runs[i].style) << i;
      EXPECT_DOUBLE_EQ(items[i]->GetX(), x) << i;
      EXPECT_DOUBLE_EQ(items[i]->GetY(), band.Top + 7) << i;
      // Measured in the run's own font, because a bold run may be wider than the same text in
      // plain style.
      x += Engine.GetTextExtent(items[i]->GetLines().Get(0), items[i]->GetFont()).cx;
    }
    // The engine's font ends up plain even after a text that leaves a tag open.
    EXPECT_TRUE(Engine.GetFont().GetStyle() == none);
  }
}

// Styles named by a tag are switched off at the end and not put back: a font that was bold before
// "<B>x" is not bold after it. Styles no tag mentions stay, as italic does here.
TEST_F(TkwTextLayoutTest, TagStylesSwitchedOnAreOffAfterwards) {
  Start(600, 300, 10, 10, 10, 10);
  const struct {
    bool boldBefore;
    std::u16string html;
    bool boldAfter;
  } cases[] = {
      {true, u"x", true},
      {true, u"<B>x", false},
      {true, u"</B>x", false},
      {false, u"<B>x", false},
      {false, u"<B>x</B><B>y", false},
  };
  for (const auto& c : cases) {
    FontStyles styles;
    if (c.boldBefore) styles.Include(FontStyle::Bold);
    styles.Include(FontStyle::Italic);
    Engine.GetFont().SetStyle(styles);
    Engine.HTMLTextOut(0, 0, c.html);
    EXPECT_EQ(Engine.GetFont().GetStyle().Contains(FontStyle::Bold), c.boldAfter);
    EXPECT_TRUE(Engine.GetFont().GetStyle().Contains(FontStyle::Italic));
  }
}

TEST_F(TkwTextLayoutTest, TagStyledTextPlacedInTheMeasurementUnit) {
  Start(600, 300, 10, 10, 10, 10);
  const TkwRect band = Engine.GetBandRect();
  // Switched after the page was set in pixels, so the band keeps its size while the positions
  // below are in millimetres.
  Engine.SetMeasurementUnit(TkwUnitType::muMM);
  Engine.HTMLTextOut(10, 5, u"x");
  // 500 millimetres are about 1890 pixels, far beyond a band 580 wide, so nothing is recorded.
  Engine.HTMLTextOut(500, 5, u"y");  // past the band
  const auto items = ItemsOf<TkwTextItem>(Engine);
  ASSERT_EQ(items.size(), 1u);
  // 10 x 2.83464 x 96 / 72 is about 37.8 pixels from the band's left edge.
  EXPECT_NEAR(items[0]->GetX(), band.Left + 10 * 2.83464 * 96 / 72, 1e-9);
  EXPECT_NEAR(items[0]->GetY(), band.Top + 5 * 2.83464 * 96 / 72, 1e-9);
  // Placing the runs by their pixel widths must not leave the caller with a different unit.
  EXPECT_EQ(Engine.GetMeasurementUnit(), TkwUnitType::muMM);
}

// --- Text boxes ---

TEST_F(TkwTextLayoutTest, TextBoxWrapsInsideItsFrameAndIsCutToTheBand) {
  Start(400, 300, 20, 20, 20, 20);
  const TkwRect band = Engine.GetBandRect();
  // Takes 5 and 7 from the width at the sides, so lines in a box 100 wide have 88 pixels.
  Engine.GetFrame().SetInternalMargin(TkwRect{5, 0, 7, 0});
  Engine.GetDocInfo().SetTitle(u"Title");
  // The rectangle gives edges, not sizes: 10 to 110 and 10 to 60 make a box of 100 x 50. The title
  // field is filled in before wrapping, so the real title counts towards the line widths.
  Engine.TextBox(TkwRect{10, 10, 110, 60}, u"<%Title%> " + Words(12), TkwHAlignment::haCenter,
                 TkwVAlignment::vaCenter);
  // The band is 360 x 260, so this box is cut to 60 x 60. Too far right or down is cut, but a
  // start left of the band, as in the next call, drops the whole box.
  Engine.TextBox(TkwRect{300, 200, 900, 900}, u"cut", TkwHAlignment::haLeft, TkwVAlignment::vaTop);
  Engine.TextBox(TkwRect{-5, 10, 50, 50}, u"outside", TkwHAlignment::haLeft, TkwVAlignment::vaTop);
  const auto boxes = ItemsOf<TkwTextBoxItem>(Engine);
  ASSERT_EQ(boxes.size(), 2u);
  const TkwTextBoxItem& box = *boxes[0];
  EXPECT_DOUBLE_EQ(box.GetX(), band.Left + 10);
  EXPECT_DOUBLE_EQ(box.GetY(), band.Top + 10);
  EXPECT_DOUBLE_EQ(box.GetBoxWidth(), 100);
  EXPECT_DOUBLE_EQ(box.GetBoxheight(), 50);
  EXPECT_EQ(box.GetHAlign(), TkwHAlignment::haCenter);
  EXPECT_EQ(box.GetVAlign(), TkwVAlignment::vaCenter);
  // Every line stays in the item, whether or not the box is high enough to show them all.
  EXPECT_EQ(Joined(box.GetLines()), u"Title " + Words(12));
  ASSERT_GT(box.GetLines().Count(), 1);
  for (int i = 0; i < box.GetLines().Count(); ++i) {
    EXPECT_LE(Engine.GetTextExtent(box.GetLines().Get(i), box.GetFont()).cx, 100 - 5 - 7) << i;
  }
  EXPECT_DOUBLE_EQ(boxes[1]->GetX() + boxes[1]->GetBoxWidth(), band.Right);
  EXPECT_DOUBLE_EQ(boxes[1]->GetY() + boxes[1]->GetBoxheight(), band.Bottom);
}

// --- Paragraphs ---

TEST_F(TkwTextLayoutTest, ParagraphsStackDownTheBand) {
  Start(400, 600, 20, 30, 20, 30);
  const TkwRect band = Engine.GetBandRect();
  const int h = LineHeight();
  Engine.GetTextFormatting().SetBeforeSpace(4);
  Engine.GetTextFormatting().SetLeftIndent(10);
  Engine.GetTextFormatting().SetRightIndent(6);
  Engine.GetTextFormatting().SetLineSpacing(1.5);
  // Paragraph text needs an open paragraph; without one the call answers 0 and records nothing.
  EXPECT_EQ(Engine.TextOut(u"no paragraph"), 0);
  Engine.BeginPara();
  // Answers the height left in the band below the paragraph, here in pixels.
  const double left = Engine.TextOut(Words(30));
  Engine.EndPara();
  Engine.BeginPara();
  Engine.TextOut(u"second");
  Engine.EndPara();
  const auto paragraphs = ItemsOf<TkwParagraphItem>(Engine);
  ASSERT_EQ(paragraphs.size(), 2u);
  const TkwParagraphItem& first = *paragraphs[0];
  // The item's x stays at the band's edge and does not include the left indent; the indents show
  // in the width, 360 - 10 - 6 = 344.
  EXPECT_DOUBLE_EQ(first.GetX(), band.Left);
  EXPECT_DOUBLE_EQ(first.GetY(), band.Top + 4);
  EXPECT_DOUBLE_EQ(first.GetWidth(), band.Right - band.Left - 16);
  const int lines = first.GetLines().Count();
  ASSERT_GT(lines, 1);
  EXPECT_DOUBLE_EQ(left, band.Bottom - first.GetY() - h * lines * 1.5);
  // Line spacing scales every line, the last one too: two lines of 14 pixels at 1.5 would take 42.
  EXPECT_DOUBLE_EQ(first.GetHeight(), h * lines * 1.5);
  EXPECT_EQ(Joined(first.GetLines()), Words(30));
  // The space before applies to each paragraph, so the second starts 4 pixels below the end of the
  // first.
  EXPECT_DOUBLE_EQ(paragraphs[1]->GetY(), first.GetY() + first.GetHeight() + 4);
  EXPECT_EQ(Engine.GetPageCount(), 1);
}

TEST_F(TkwTextLayoutTest, LongParagraphContinuesOnNewPagesOnlyWithAutoPaginate) {
  for (const bool paginate : {true, false}) {
    SCOPED_TRACE(paginate);
    TLoggingWriter engine;
    SetPage(engine, 300, 200, 10, 20, 10, 20);
    engine.SetAutoPaginate(paginate);
    engine.BeginDoc();
    const TkwRect band = engine.GetBandRect();
    const int h = engine.GetLineHeight(engine.GetFont());
    // Rounded down, since a line that fits only partly belongs on the next page. With lines of 14
    // pixels the band of 160 would hold 11.
    const int perPage = int((band.Bottom - band.Top) / h);
    ASSERT_GT(perPage, 2);
    // Lines of one word each: the first page holds a full band, each continuation one line less (the line
    // it takes over from the page before), so these make five pages.
    std::u16string text;
    for (int i = 1; i <= perPage + 4 * (perPage - 1); ++i) {
      // The break forces one word per line. Unlike text placed at a point, paragraph lines keep
      // their break characters, so the joined lines can be compared with the whole text.
      const std::string word = "w" + std::to_string(i) + "\r\n";
      text += std::u16string(word.begin(), word.end());
    }
    engine.BeginPara();
    EXPECT_GT(engine.TextOut(text), 0);
    engine.EndPara();
    std::u16string all;
    std::vector<std::pair<int, TkwParagraphItem*>> found;
    for (int i = 0; i < engine.GetPageCount(); ++i) {
      for (auto* p : ItemsIn<TkwParagraphItem>(engine.GetPageItem(i)->GetDocumentItems())) {
        found.emplace_back(i + 1, p);
        all += Joined(p->GetLines());
        // The small allowance is for rounding in the sum of position and height.
        EXPECT_LE(p->GetY() + p->GetHeight(), band.Bottom + 1e-9);
        EXPECT_LE(p->GetLines().Count(), perPage);
      }
    }
    if (paginate) {
      EXPECT_EQ(engine.GetPageCount(), 5);
      ASSERT_EQ(found.size(), 5u);
      // One piece on each page, with no page skipped and none holding two.
      for (int i = 0; i < 5; ++i) EXPECT_EQ(found[std::size_t(i)].first, i + 1);
      EXPECT_EQ(all, text);
      // The offset counts from the top of the band, where the last piece starts, so it equals that
      // piece's height.
      EXPECT_DOUBLE_EQ(engine.GetCurrentOffsetY(), found.back().second->GetHeight());
    } else {
      EXPECT_EQ(engine.GetPageCount(), 1);
      ASSERT_EQ(found.size(), 1u);
      // Without new pages the text is cut after the last line that fits; what is kept must be an
      // unchanged beginning of it.
      EXPECT_EQ(all, text.substr(0, all.size()));
    }
    engine.EndDoc();
  }
}

// A footer cannot continue on another page. Text too high for its 40 pixels is still recorded
// whole in one paragraph, and the answer of -1 is how the caller learns of it.
TEST_F(TkwTextLayoutTest, FooterOverflowAnswersMinusOneAndAddsNoPage) {
  Start(300, 300, 10, 10, 10, 10, 0, 40);
  Engine.BeginFooter();
  Engine.BeginPara();
  EXPECT_EQ(Engine.TextOut(Words(200)), -1);
  Engine.EndPara();
  // Taken before the footer is closed, because until then the current list is the footer's.
  const auto paragraphs = ItemsOf<TkwParagraphItem>(Engine);
  Engine.EndFooter();
  EXPECT_EQ(Engine.GetPageCount(), 1);
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(Joined(paragraphs[0]->GetLines()), Words(200));
  // Removes the first text, so the second round starts with an empty footer.
  Engine.ClearFooter();
  Engine.SetMeasurementUnit(TkwUnitType::muInches);
  Engine.BeginFooter();
  Engine.BeginPara();
  // The same answer of minus one pixel, converted to inches at 96 pixels each.
  EXPECT_DOUBLE_EQ(Engine.TextOut(Words(200)), -1.0 / 96);
  Engine.EndPara();
  Engine.EndFooter();
  EXPECT_EQ(Engine.GetPageCount(), 1);
}

// Layout must come to an end when the band has no height, no width or no line spacing. The first
// two rows use up all 300 pixels, one with 150 + 150 and the other with 10 + 10 + 140 + 140; the
// fourth leaves 10, less than a line.
TEST_F(TkwTextLayoutTest, DegenerateBandsEnd) {
  const struct {
    const char* name;
    double top, bottom, left, right, header, footer;
    double lineSpacing;
    double offset;
    // An upper limit, not the expected count: 60 words at one line per page can need no more than
    // 60 pages.
    int maxPages;
  } cases[] = {
      {"margins fill the height", 150, 150, 10, 10, 0, 0, 1, 1000, 60},
      {"header and footer fill the height", 10, 10, 10, 10, 140, 140, 1, 1000, 60},
      {"margins fill the width", 10, 10, 150, 150, 0, 0, 1, 1000, 1},
      {"a band lower than one line", 145, 145, 10, 10, 0, 0, 1, 100, 60},
      {"no line spacing", 10, 10, 10, 10, 0, 0, 0, 0, 1},
      {"no room and no line spacing", 150, 150, 10, 10, 0, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLoggingWriter engine;
    SetPage(engine, 300, 300, c.left, c.top, c.right, c.bottom, c.header, c.footer);
    engine.GetTextFormatting().SetLineSpacing(c.lineSpacing);
    engine.BeginDoc();
    // An offset of 1000 lies far below the band, so the paragraph opens where there is no room for
    // it.
    engine.SetCurrentOffsetY(c.offset);
    engine.BeginPara();
    ASSERT_TRUE(engine.IsParagraphStarted());
    const double remaining = engine.TextOut(Words(60));
    // With a spacing of 0 the line height is 0, and dividing by it would give infinity or no
    // number at all.
    EXPECT_TRUE(std::isfinite(remaining));
    engine.EndPara();
    EXPECT_LE(engine.GetPageCount(), c.maxPages);
    // Nothing is lost: every word is on some page, in order.
    // Each continuation keeps at least one line.
    std::u16string all;
    int found = 0;
    for (int i = 0; i < engine.GetPageCount(); ++i) {
      for (auto* p : ItemsIn<TkwParagraphItem>(engine.GetPageItem(i)->GetDocumentItems())) {
        all += Joined(p->GetLines());
        // The first piece may be empty when its page has no room. A later one must take a line, or
        // pages would be added without end.
        if (found++ > 0) {
          EXPECT_GE(p->GetLines().Count(), 1);
        }
      }
    }
    EXPECT_GE(found, 1);
    // The text is compared where the band has some width; margins of 150 + 150 leave nothing to
    // wrap into.
    if (c.left + c.right < 300) {
      EXPECT_EQ(all, Words(60));
    }
    engine.EndDoc();
  }
}

TEST_F(TkwTextLayoutTest, ParagraphPastTheBandOpensOnTheNextPageWithItsOvershoot) {
  Start(300, 300, 10, 50, 10, 50);
  const TkwRect band = Engine.GetBandRect();
  // The band is 200 high, so the offset is 230, which is 30 past its end.
  Engine.SetCurrentOffsetY(band.Bottom - band.Top + 30);
  Engine.BeginPara();
  Engine.TextOut(u"moved");
  Engine.EndPara();
  EXPECT_EQ(Engine.GetPageCount(), 2);
  // The current list is now that of page 2, so one item here means the paragraph was recorded on
  // the new page.
  const auto paragraphs = ItemsOf<TkwParagraphItem>(Engine);
  ASSERT_EQ(paragraphs.size(), 1u);
  // The overshoot is carried over: the paragraph starts at 50 + 30 = 80 and not at the top of the
  // band.
  EXPECT_DOUBLE_EQ(paragraphs[0]->GetY(), band.Top + 30);
}

// No document is begun here, so each call has to return without a page or list to record into, and
// no page may be created on the way.
TEST_F(TkwTextLayoutTest, ParagraphCallsWithoutADocumentDoNothing) {
  Engine.BeginPara();
  EXPECT_FALSE(Engine.IsParagraphStarted());
  EXPECT_EQ(Engine.TextOut(u"x"), 0);
  Engine.EndPara();
  Engine.HTMLTextOut(0, 0, u"<B>x");
  // The tag must not leave its style on the font when there was nowhere to draw the text.
  EXPECT_FALSE(Engine.GetFont().GetStyle().Contains(FontStyle::Bold));
  Engine.TextOut(0, 0, u"x", true);
  Engine.TextBox(TkwRect{0, 0, 10, 10}, u"x", TkwHAlignment::haLeft, TkwVAlignment::vaTop);
  EXPECT_EQ(Engine.GetPageCount(), 0);
}

}  // namespace
}  // namespace kw::writer
