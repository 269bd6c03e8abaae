/*
 * Loads RTF from inline strings or from files and checks what layout makes of it: page counts,
 * lines of text, positions and painted colours. Inline text goes through StreamOf into
 * LoadFromStream, files go through LoadFromFile, and pages are then fetched by number, counting
 * from 1. A page is read either as plain strings through Lines or by walking its drawables down to
 * single text items and their rectangles. Expected positions are pixels at 96 to the inch, so 15
 * twips make one pixel. The fixture registers the builtins before each test, ahead of any document
 * being created.
 */
#include "kwvRTFDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "Streams.h"
#include "documents/DocumentTestUtil.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvRTFDocumentHandler.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTextLine.h"
#include "readers/WordPageText.h"

namespace kw {
namespace {

// The bytes are copied into a vector, so the view need only live for the call. Nothing here
// deletes the stream; each caller hands it straight to LoadFromStream with true as the last
// argument.
MemoryStream* StreamOf(std::string_view text) {
  return new MemoryStream(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A page that is missing, or is not a TkwRTFPage, gives one placeholder line instead of an empty
// list, so a failed comparison shows that the page was absent and not merely blank.
std::vector<std::string> Lines(TkwRTFDocument& document, int page) {
  auto* rtfPage = dynamic_cast<TkwRTFPage*>(document.GetPage(page));
  return rtfPage != nullptr ? test::DrawableLines(rtfPage->GetDrawables()) : std::vector<std::string>{"<no page>"};
}

// The match is a plain function pointer, so a lambda passed here cannot capture anything.
int CountPixels(const Bitmap& bitmap, bool (*match)(Argb)) {
  int count = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) count += match(bitmap.GetPixel(x, y)) ? 1 : 0;
  return count;
}

// Laying out needs the default canvas class, which registration installs.
class RTFDocumentTest : public testing::Test {
 protected:
  void SetUp() override { RegisterBuiltins(); }
};

TEST_F(RTFDocumentTest, RegisteredForRtfAfterTheImages) {
  const TkwDocumentClass* found = BrevoFramework().LookupDocument(u"letter.RTF");
  ASSERT_NE(found, nullptr);
  // Compares addresses: the lookup must return the very class object that DocumentClassOf gives,
  // not an equal copy.
  EXPECT_EQ(found, &DocumentClassOf<TkwRTFDocument>());
  EXPECT_EQ(TkwRTFDocument::GetEngineCapabilities(),
            (TkwEngineCapabilities{TkwEngineCapability::ecOpen, TkwEngineCapability::ecSave}));
}

TEST_F(RTFDocumentTest, NoPagesBeforeALoad) {
  TkwRTFDocument document;
  EXPECT_EQ(document.GetPageCount(), 0);
  // Asking for a page that does not exist gives null rather than an exception; the same holds past
  // the last page of a loaded document.
  EXPECT_EQ(document.GetPage(1), nullptr);
  TkwRTFDocumentHandler handler(nullptr);
  EXPECT_EQ(handler.GetPageCount(), 0);
  EXPECT_TRUE(handler.GetPageElements(1).IsEmpty());
}

TEST_F(RTFDocumentTest, PagesOfAStream) {
  TkwRTFDocument document;
  document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
  document.LoadFromStream(StreamOf("{\\rtf1\\pard first\\par\\page second\\par}"), u"", true);
  ASSERT_EQ(document.GetPageCount(), 2);
  EXPECT_EQ(Lines(document, 1), (std::vector<std::string>{"first"}));
  // Only the last line is compared, so lines standing ahead of it on the page after the break do
  // not matter.
  EXPECT_EQ(Lines(document, 2).back(), "second");
  EXPECT_EQ(document.GetPage(3), nullptr);
  // The default page is 793 x 1122 pixels.
  const TkwPageSize size = document.GetPage(1)->GetPageSize();
  // The unit was set to points, so pixels are scaled by 72/96: 793 becomes 594.75 and 1122 becomes
  // 841.5.
  EXPECT_NEAR(size.Width, 793 * 72 / 96.0, 0.01);
  EXPECT_NEAR(size.Height, 1122 * 72 / 96.0, 0.01);
  // A page's elements are its paragraphs, not what it draws.
  const TkwDocItemList& elements = document.GetPage(1)->GetPageElements();
  ASSERT_FALSE(elements.IsEmpty());
  EXPECT_NE(dynamic_cast<TkwParagraph*>(elements.GetItem(0)), nullptr);

  // A second load replaces the first.
  document.LoadFromStream(StreamOf("{\\rtf1 only}"), u"", true);
  // One page, where the load before gave two: pages that were added to the old ones would make
  // three.
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(Lines(document, 1), (std::vector<std::string>{"only"}));
}

TEST_F(RTFDocumentTest, DrawsTheHighlightColours) {
  TkwRTFDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/word/highlight_red_blue.rtf"), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const Bitmap page = test::DrawPage(document.GetPage(1), 306, 396, 0);
  // One channel must be above 200 and the other two below 60, which leaves out white (255 in all
  // three), black text and pale edge blends. Asking for more than 100 such pixels demands a
  // painted area, not a few stray dots.
  EXPECT_GT(CountPixels(page, [](Argb p) { return RedOf(p) > 200 && GreenOf(p) < 60 && BlueOf(p) < 60; }), 100);
  EXPECT_GT(CountPixels(page, [](Argb p) { return BlueOf(p) > 200 && RedOf(p) < 60 && GreenOf(p) < 60; }), 100);
}

TEST_F(RTFDocumentTest, MissingFileRaises) {
  TkwRTFDocument document;
  // The failure has to come out of the load call itself, not show up later as a document without
  // pages.
  EXPECT_THROW(document.LoadFromFile(u"/nonexistent/x.rtf", u""), Exception);
}

TEST_F(RTFDocumentTest, CorpusFilesOpenAndDraw) {
  KW_SKIP_WITHOUT_CORPUS();
  // Entries are not filtered by extension, so whatever is put in this directory must load and give
  // at least one page.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KW_CORPUS_DIR) + "/rtf")) {
    TkwRTFDocument document;
    document.LoadFromFile(UTF8ToUnicode(entry.path().string()), u"");
    EXPECT_GT(document.GetPageCount(), 0) << entry.path();
    // At most two pages of a file are drawn, the second with 90 as its last argument. The bitmaps
    // are dropped: this checks only that drawing gets through.
    for (int index = 1; index <= std::min(document.GetPageCount(), 2); ++index)
      test::DrawPage(document.GetPage(index), 153, 198, index == 2 ? 90 : 0);
  }
}

TEST_F(RTFDocumentTest, GreekCodePage) {
  KW_SKIP_WITHOUT_CORPUS();
  TkwRTFDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_CORPUS_DIR) + "/rtf/testGreekEncoding.rtf"), u"");
  std::string text;
  for (int index = 1; index <= document.GetPageCount(); ++index)
    for (const std::string& line : Lines(document, index)) text += line + "\n";
  // The text of all pages is joined first, so the test does not depend on where layout puts either
  // character.
  EXPECT_NE(text.find("€"), std::string::npos) << text;
  EXPECT_NE(text.find("Ω"), std::string::npos) << text;
}

// A \rtlpar paragraph runs from the right margin, its first word rightmost; \ltrpar (or a new \pard) goes
// back to left-to-right.
TEST_F(RTFDocumentTest, RightToLeftParagraphsRunFromTheRight) {
  TkwRTFDocument document;
  document.LoadFromStream(StreamOf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440"
                                   "\\margr1440\\f0 \\pard\\rtlpar \\u1513?\\u1500?\\u1493?\\u1501? "
                                   "\\u1506?\\u1493?\\u1500?\\u1501?\\par\\pard one two\\par}"),
                          u"", true);
  ASSERT_TRUE(document.GetIsLoaded());
  auto* page = dynamic_cast<TkwRTFPage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  // One inner list for each text line, holding its pieces in stored order without the single
  // spaces, so index 0 is the first word and index 1 the second.
  std::vector<std::vector<const TkwTextitem*>> lines;
  // A std::function rather than auto, because the lambda calls itself by name.
  std::function<void(const TkwDocItem*)> collect = [&](const TkwDocItem* item) {
    if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
      lines.emplace_back();
      for (const TkwDocItem* piece : line->GetItems())
        if (const auto* text = dynamic_cast<const TkwTextitem*>(piece); text != nullptr && text->GetText() != u" ")
          lines.back().push_back(text);
    } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
      for (const TkwDocItem* child : composite->GetItems()) collect(child);
    }
  };
  for (const TkwDocItem* item : page->GetDrawables()) collect(item);
  // The sizes are asserted, not expected, because the checks below index into these lists.
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 2u);
  ASSERT_EQ(lines[1].size(), 2u);
  // Logical order in the line; the first word stands right of the second and ends at the margin.
  EXPECT_GT(lines[0][0]->GetBoundingRect().Left, lines[0][1]->GetBoundingRect().Left);
  // The paper is 12240 / 15 = 816 pixels wide and the right margin 1440 / 15 = 96, so the text
  // area ends at 816 - 96 = 720.
  EXPECT_NEAR(lines[0][0]->GetBoundingRect().Right, 720, 1);
  EXPECT_LT(lines[1][0]->GetBoundingRect().Left, lines[1][1]->GetBoundingRect().Left);
  EXPECT_EQ(lines[1][0]->GetBoundingRect().Left, 96);
}

// Front matter numbered i, ii, iii ("\pgnlcrm"), then a section restarting at 5 in decimal ("\pgnrestart
// \pgnstarts5\pgndec") whose "\sectd" states no footer: it repeats the one before, whose \* ALPHABETIC switch
// wins over the section's format.
TEST_F(RTFDocumentTest, SectionsNumberTheirPagesAndKeepTheFooterBefore) {
  TkwRTFDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/word/mends/page_numbers.rtf"), u"");
  ASSERT_EQ(document.GetPageCount(), 5);
  // Both halves follow the same page number. The fourth page restarts at 5, so its letter is E; a
  // count that ran on would give D.
  const char* footers[] = {"Page i / A", "Page ii / B", "Page iii / C", "Page 5 / E", "Page 6 / F"};
  for (int page = 1; page <= 5; ++page) {
    SCOPED_TRACE(page);
    const std::vector<std::string> lines = Lines(document, page);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), footers[page - 1]);
  }
}

// Every text item of a page, header and footer included, in painting order.
void CollectTexts(const TkwDocItem* item, std::vector<const TkwTextitem*>& texts) {
  // Items that fit none of the three kinds are passed over, with no text recorded.
  if (const auto* text = dynamic_cast<const TkwTextitem*>(item)) {
    texts.push_back(text);
  } else if (const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item)) {
    // A header or footer is walked through its laid-out elements, so it is tested for ahead of the
    // general composite branch, which reads GetItems.
    for (const TkwDocItem* child : element->GetlayoutedElements()) CollectTexts(child, texts);
  } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
    for (const TkwDocItem* child : composite->GetItems()) CollectTexts(child, texts);
  }
}

// \ql and \qr name the page's sides whatever the paragraph's direction, as the RTF writer writes them: a
// right-to-left paragraph with \qr keeps to the right margin, with \ql to the left.
TEST_F(RTFDocumentTest, RightToLeftAlignmentNamesThePageSide) {
  struct Case {
    const char* Words;
    double Left;   // of the line's leftmost word; -1: not checked
    double Right;  // of its rightmost word; -1: not checked
  };
  // The first two cases swap the two words to show that their order does not matter. Just one side
  // is checked in each, since the other depends on the width of the words in the font.
  const Case cases[] = {
      {"\\rtlpar\\qr", -1, 720}, {"\\qr\\rtlpar", -1, 720}, {"\\rtlpar\\ql", 96, -1},
      {"\\rtlpar", -1, 720},      {"\\ltrpar\\qr", -1, 720}, {"\\ltrpar\\ql", 96, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words);
    TkwRTFDocument document;
    document.LoadFromStream(StreamOf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840"
                                                 "\\margl1440\\margr1440\\f0 \\pard") +
                                     c.Words + " \\u1513?\\u1500?\\u1493?\\u1501? \\u1506?\\u1493?\\u1500?\\u1501?\\par}"),
                            u"", true);
    ASSERT_TRUE(document.GetIsLoaded());
    auto* page = dynamic_cast<TkwRTFPage*>(document.GetPage(1));
    ASSERT_NE(page, nullptr);
    std::vector<const TkwTextitem*> texts;
    for (const TkwDocItem* item : page->GetDrawables()) CollectTexts(item, texts);
    // The limits start crossed over, so a page without words leaves left above right and fails the
    // assertion after the loop instead of passing unnoticed.
    double left = 1e9;
    double right = -1e9;
    for (const TkwTextitem* text : texts) {
      // A space at either end of the line would otherwise move the measured edge away from the
      // words.
      if (text->GetText() == u" ") continue;
      left = std::min<double>(left, text->GetBoundingRect().Left);
      right = std::max<double>(right, text->GetBoundingRect().Right);
    }
    ASSERT_LT(left, right);
    if (c.Left >= 0) EXPECT_NEAR(left, c.Left, 1);
    if (c.Right >= 0) EXPECT_NEAR(right, c.Right, 1);
  }
}

// Right, centre and decimal stops ("\tx" after "\tqr", "\tqc", "\tqdec"; 9000 twips: 600 pixels right of the
// 96-pixel margin) with dot and hyphen leaders that end before the text at the stop; the header's right stop
// ends its page number at the margin.
TEST_F(RTFDocumentTest, TabStopsWithLeaders) {
  TkwRTFDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/word/mends/tab_stops.rtf"), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  auto* page = dynamic_cast<TkwRTFPage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  std::vector<const TkwTextitem*> texts;
  for (const TkwDocItem* item : page->GetDrawables()) CollectTexts(item, texts);
  // Matches the whole text of an item, so looking for "1" does not stop at "12" or "1234"; the
  // first match in painting order wins, and null means none.
  const auto find = [&texts](std::u16string_view wanted) -> const TkwTextitem* {
    for (const TkwTextitem* text : texts)
      if (text->GetText() == wanted) return text;
    return nullptr;
  };
  // A leader is an item made up of nothing but the given character. Asking for more than three of
  // them keeps the lone "." of the decimal amount from being taken for dots.
  const auto leader = [&texts](char16_t character) -> const TkwTextitem* {
    for (const TkwTextitem* text : texts)
      if (text->GetText().size() > 3 && text->GetText().find_first_not_of(character) == UnicodeString::npos) return text;
    return nullptr;
  };
  const TkwTextitem* number = find(u"12");
  const TkwTextitem* middle = find(u"Middle");
  const TkwTextitem* right = find(u"Right");
  const TkwTextitem* amount = find(u"1234");
  const TkwTextitem* fraction = find(u".");
  const TkwTextitem* draft = find(u"Draft");
  const TkwTextitem* pageNumber = find(u"1");
  const TkwTextitem* dots = leader(u'.');
  const TkwTextitem* hyphens = leader(u'-');
  // Everything is checked for null at once, before the rectangles are read; on failure the page's
  // lines are printed.
  ASSERT_TRUE(number && middle && right && amount && fraction && draft && pageNumber && dots && hyphens)
      << testing::PrintToString(Lines(document, 1));
  EXPECT_NEAR(number->GetBoundingRect().Right, 696, 1);
  EXPECT_NEAR(right->GetBoundingRect().Right, 696, 1);
  EXPECT_NEAR(pageNumber->GetBoundingRect().Right, 696, 1);
  // At a centre stop the middle of the text is what counts: 396 is 300 pixels right of the
  // 96-pixel margin.
  EXPECT_NEAR((middle->GetBoundingRect().Left + middle->GetBoundingRect().Right) / 2.0, 396, 1);
  EXPECT_NEAR((draft->GetBoundingRect().Left + draft->GetBoundingRect().Right) / 2.0, 396, 1);
  // At the decimal stop the point itself starts at the stop, 400 pixels right of the margin, with
  // the whole digits before it.
  EXPECT_NEAR(fraction->GetBoundingRect().Left, 496, 1);
  EXPECT_LE(dots->GetBoundingRect().Right, number->GetBoundingRect().Left);
  // Passes from 51 dots up, since 51 * 3 = 153 while 50 * 3 is only 150.
  EXPECT_GT(dots->GetText().size() * 3, 150u);  // the leader fills the gap
  EXPECT_LE(hyphens->GetBoundingRect().Right, amount->GetBoundingRect().Left);
}

}  // namespace
}  // namespace kw
