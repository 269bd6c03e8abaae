#include "kwvDOCDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "documents/DocumentTestUtil.h"
#include "kwDOCDocumentHandler.h"
#include "kwExceptions.h"
#include "kwvBuiltins.h"
#include "kwvDOCParser.h"
#include "kwvDOCXDocument.h"
#include "kwvDocumentFramework.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMTextLine.h"
#include "kwvTextDocument.h"
#include "readers/WordPageText.h"

namespace kw {
namespace {

const std::string kFixture = std::string(KW_TEST_DATA_DIR) + "/readers/story_items.doc";

std::string Corpus(const std::string& name) { return std::string(KW_CORPUS_DIR) + "/doc/" + name; }

// The first text item of the page with that text; null when there is none.
const TkwTextitem* FindText(const TkwDocItem* item, const UnicodeString& text) {
  if (const auto* textItem = dynamic_cast<const TkwTextitem*>(item)) return textItem->GetText() == text ? textItem : nullptr;
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
    for (const TkwDocItem* child : composite->GetItems())
      if (const TkwTextitem* found = FindText(child, text)) return found;
  }
  return nullptr;
}

const TkwTextitem* FindText(TkwvDOCDocument& document, int page, const UnicodeString& text) {
  auto* docPage = dynamic_cast<TkwvDOCPage*>(document.GetPage(page));
  if (docPage == nullptr) return nullptr;
  for (const TkwDocItem* item : docPage->GetDrawables())
    if (const TkwTextitem* found = FindText(item, text)) return found;
  return nullptr;
}

int DarkPixels(const Bitmap& bitmap) {
  int dark = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) dark += RedOf(bitmap.GetPixel(x, y)) < 128 ? 1 : 0;
  return dark;
}

class DOCDocumentTest : public testing::Test {
 protected:
  void SetUp() override { RegisterBuiltins(); }
};

TEST_F(DOCDocumentTest, RegisteredForDocumentsAndTemplates) {
  for (const char16_t* name : {u"a.doc", u"b.DOT"})
    EXPECT_EQ(BrevoFramework().LookupDocument(name), &DocumentClassOf<TkwvDOCDocument>()) << UnicodeToUTF8(name);
  const std::string filter = UnicodeToUTF8(BrevoFramework().GetOpenDialogFilterString());
  const auto doc = filter.find("Word 97-2003 Document|*.doc|"), dot = filter.find("Word 97-2003 Template|*.dot");
  ASSERT_NE(doc, std::string::npos) << filter;
  ASSERT_NE(dot, std::string::npos) << filter;
  EXPECT_LT(doc, dot);
}

// The fixture's tab reaches the laid-out page as a gap, not a deletion.
TEST_F(DOCDocumentTest, LoadsLaysOutAndDraws) {
  for (bool fromStream : {false, true}) {
    TkwvDOCDocument document;
    if (fromStream)
      document.LoadFromStream(new FileStream(kFixture, FileMode::OpenRead), u"", true);
    else
      document.LoadFromFile(UTF8ToUnicode(kFixture), u"");
    EXPECT_TRUE(document.GetIsLoaded());
    ASSERT_GE(document.GetPageCount(), 1);
    const TkwTextitem* name = FindText(document, 1, u"Name");
    const TkwTextitem* value = FindText(document, 1, u"Value");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(value, nullptr);
    // Default tab stops are half an inch apart: the tab leaves a gap.
    EXPECT_GE(value->GetBoundingRect().Left, name->GetBoundingRect().Left + 40);
    EXPECT_EQ(document.GetPage(0), nullptr);
    EXPECT_EQ(document.GetPage(document.GetPageCount() + 1), nullptr);
    EXPECT_GT(DarkPixels(test::DrawPage(document.GetPage(1), 306, 396, 0)), 0);
  }
}

// Files of other formats are declined without an error; files this reader cannot show say why.
TEST_F(DOCDocumentTest, ForeignAndRefusedFiles) {
  const std::vector<std::pair<const char*, std::string>> foreign = {
      {"rtf", "{\\rtf1\\ansi hello}"}, {"empty", ""}, {"text", "just some text that is long enough"}};
  for (const auto& [name, content] : foreign) {
    test::TempFile file(".doc");
    std::ofstream(file.Path(), std::ios::binary) << content;
    TkwvDOCDocument document;
    EXPECT_NO_THROW(document.LoadFromFile(file.UPath(), u"")) << name;
    EXPECT_FALSE(document.GetIsLoaded()) << name;
    EXPECT_EQ(document.GetPageCount(), 0) << name;
    EXPECT_NO_THROW(document.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(content.begin(), content.end())), u"", true)) << name;
    EXPECT_EQ(document.GetPageCount(), 0) << name;
  }
  TkwvDOCDocument missing;
  EXPECT_NO_THROW(missing.LoadFromFile(u"/nonexistent/kw_missing.doc", u""));
  TkwDOCDocumentHandler handler(nullptr);
  EXPECT_THROW(handler.LoadDocument(u"/nonexistent/kw_missing.doc"), ExFileNotFound);

  KW_SKIP_WITHOUT_CORPUS();
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"PasswordProtected.doc", kMsgEncryptedDocument}, {"Word95.doc", kMsgUnsupportedWordVersion}};
  for (const auto& [name, message] : refused) {
    TkwvDOCDocument document;
    try {
      document.LoadFromFile(UTF8ToUnicode(Corpus(name)), u"");
      ADD_FAILURE() << name << " loaded";
    } catch (const EDOCXExceptions& e) {
      EXPECT_STREQ(e.what(), message) << name;
    }
    EXPECT_EQ(document.GetPageCount(), 0) << name;
  }
}

// A FIB that counts text while its piece table lies outside the table stream or is empty: the type reports a
// damaged file instead of laying out blank pages.
TEST_F(DOCDocumentTest, TextWithoutPieceTableIsReportedDamaged) {
  std::vector<std::uint8_t> original;
  {
    std::ifstream in(kFixture, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The FIB opens the WordDocument stream: its identifier, with the text length the reader sees.
  std::int64_t ccpText = 0;
  {
    MemoryStream stream(original);
    readers::TkwDOCPackage package(stream, u"");
    ccpText = package.GetFIBBase().GetccpText();
  }
  ASSERT_GT(ccpText, 0);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::int64_t>(original[at] | original[at + 1] << 8 | original[at + 2] << 16 |
                                     static_cast<std::uint32_t>(original[at + 3]) << 24);
  };
  std::size_t fib = 0;
  while (fib + 0x200 < original.size() &&
         !(original[fib] == 0xEC && original[fib + 1] == 0xA5 && u32(fib + 0x4C) == ccpText))
    ++fib;
  ASSERT_LT(fib + 0x200, original.size());
  constexpr std::size_t kFcClx = 0x1A2;
  constexpr std::size_t kLcbClx = 0x1A6;
  const struct {
    std::size_t Offset;
    std::uint32_t Value;
  } cases[] = {{kLcbClx, 0}, {kFcClx, 0x7FFFFFF0}, {kLcbClx, 0x7FFFFFF0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    std::vector<std::uint8_t> file = original;
    for (int i = 0; i < 4; ++i) file[fib + c.Offset + i] = static_cast<std::uint8_t>(c.Value >> (8 * i));
    TkwvDOCDocument document;
    EXPECT_THROW(document.LoadFromStream(new MemoryStream(file), u"", true), EDOCXExceptions);
    EXPECT_EQ(document.GetPageCount(), 0);
  }
}

// A second load replaces pages and model.
TEST_F(DOCDocumentTest, SecondLoadReplacesTheModel) {
  KW_SKIP_WITHOUT_CORPUS();
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Corpus("DiffFirstPageHeadFoot.doc")), u"");
  EXPECT_EQ(document.GetPageCount(), 2);
  document.LoadFromFile(UTF8ToUnicode(Corpus("simple.doc")), u"");
  EXPECT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(document.GetPage(2), nullptr);
  EXPECT_GT(DarkPixels(test::DrawPage(document.GetPage(1), 306, 396, 90)), 0);
}

// The page's lines, header and footer lines included, joined by "|".
std::string PageText(TkwvDOCDocument& document, int page) {
  auto* docPage = dynamic_cast<TkwvDOCPage*>(document.GetPage(page));
  if (docPage == nullptr) return {};
  std::string text;
  for (const std::string& line : test::DrawableLines(docPage->GetDrawables())) text += line + "|";
  return text;
}

// Each page shows the header and footer variant of its section: the first-page one on a title page,
// the one repeated from an earlier section where a section has none of its own (the fixtures of
// scripts/make_doc_header_fixtures.py).
TEST_F(DOCDocumentTest, HeadersAndFootersOnTheirPages) {
  struct TPage {
    int Page;
    const char* Shown;
    const char* NotShown;
  };
  const std::vector<TPage> pages = {{1, "Header one|Body one|Footer one|", nullptr},
                                    {2, "Header one|Body two|Footer one|", nullptr},
                                    {3, "Third first|Body three|", "Header one"},
                                    {4, "Header one|Filler", "Third first"},
                                    {4, "Body three next|Footer one|", nullptr}};
  for (const char* name : {"header_sections.doc", "header_inherited.doc"}) {
    TkwvDOCDocument document;
    document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/readers/" + name), u"");
    ASSERT_EQ(document.GetPageCount(), 4) << name;
    for (const TPage& page : pages) {
      const std::string text = PageText(document, page.Page);
      EXPECT_NE(text.find(page.Shown), std::string::npos) << name << " page " << page.Page << ": " << text;
      if (page.NotShown != nullptr) {
        EXPECT_EQ(text.find(page.NotShown), std::string::npos) << name << " page " << page.Page << ": " << text;
      }
    }
  }

  KW_SKIP_WITHOUT_CORPUS();
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Corpus("DiffFirstPageHeadFoot.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 2);
  const std::string first = PageText(document, 1);
  const std::string second = PageText(document, 2);
  EXPECT_EQ(first.find("I am the header on the first page"), 0U) << first;
  EXPECT_NE(first.find("The footer of the first page"), std::string::npos) << first;
  EXPECT_EQ(first.find("First header column!"), std::string::npos) << first;
  EXPECT_EQ(second.find("First header column!"), 0U) << second;
  EXPECT_NE(second.find("Footer Left"), std::string::npos) << second;
  EXPECT_EQ(second.find("I am the header on the first page"), std::string::npos) << second;
}

// The summary information becomes the document's information.
TEST_F(DOCDocumentTest, DocumentInformation) {
  KW_SKIP_WITHOUT_CORPUS();
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Corpus("documentProperties.doc")), u"");
  const auto* info = dynamic_cast<const TkwWordDocumentInfo*>(document.GetDocumentInfo());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetTitle(), u"This is document title");
  EXPECT_EQ(info->GetAuthor(), u"Sergey Vladimirov");
  EXPECT_EQ(info->GetCreated(), u"2011-07-06T08:02:37Z");
  EXPECT_EQ(info->GetCategory(), u"This is user field value");
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// The pictures of a laid-out page, inline ones in lines and floating ones among the drawables.
void CollectPictures(const TkwDocItem* item, std::vector<const TkwWordImage*>& out) {
  if (const auto* picture = dynamic_cast<const TkwWordImage*>(item)) {
    out.push_back(picture);
    return;
  }
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
    for (const TkwDocItem* child : composite->GetItems()) CollectPictures(child, out);
}

std::string PicturesPerPage(TkwvDOCDocument& document) {
  std::string out;
  for (int page = 1; page <= document.GetPageCount(); ++page) {
    auto* docPage = dynamic_cast<TkwvDOCPage*>(document.GetPage(page));
    if (docPage == nullptr) continue;
    std::vector<const TkwWordImage*> pictures;
    for (const TkwDocItem* item : docPage->GetDrawables()) CollectPictures(item, pictures);
    out += std::to_string(page) + ":";
    for (const TkwWordImage* picture : pictures)
      out += " " + std::to_string(picture->GetWidth()) + "x" + std::to_string(picture->GetHeight()) + "@" +
             std::to_string(picture->GetX()) + "," + std::to_string(picture->GetY());
    out += "\n";
  }
  return out;
}

// Against the office suite's PDF of the same files (pdfimages and pdftohtml): the PNG at (314, 113) px on
// page 1; the twenty pictures of FloatingPictures.doc (the spreadsheet object shows its preview picture)
// with their sizes.
// Fixtures of scripts/make_word_mend_fixtures.py.
std::string Mend(const char* name) { return std::string(KW_TEST_DATA_DIR) + "/word/mends/" + name; }

// A page count whose instruction is localized ("NBPAGES") counts the pages: its kind comes from the field type
// the header story's field table gives it.
TEST_F(DOCDocumentTest, LocalizedPageCountCountsThePages) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("localized_fields.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 3);
  EXPECT_EQ(PageText(document, 1), "First page|Page 1 of 3|");
  EXPECT_EQ(PageText(document, 3), "Third page|Page 3 of 3|");
}

// Front matter numbered in lower-case Roman numerals from its own restart after the cover, then the body
// restarting at 1, as the office suite numbers them.
TEST_F(DOCDocumentTest, SectionsRestartTheirPageNumbersInTheirFormat) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::string reported = test::CorpusFile("reported/parentinvguid.doc");
  if (!std::filesystem::exists(reported)) GTEST_SKIP() << "no " << reported;
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(reported), u"");
  ASSERT_GE(document.GetPageCount(), 8);
  const std::pair<int, const char*> footers[] = {{2, "|i|"}, {3, "|ii|"}};
  for (const auto& [page, number] : footers) {
    const std::string text = PageText(document, page);
    EXPECT_NE(text.find(std::string("Parental Involvement Guidance") + number), std::string::npos) << text;
  }
  const std::string text = PageText(document, 1);
  EXPECT_EQ(text.find("Parental Involvement Guidance|1|"), std::string::npos) << text;
}

// A cell's paragraphs under one property run stay paragraphs of their own, in that cell.
TEST_F(DOCDocumentTest, ParagraphMarksInsideACellRun) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("cell_paragraphs.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(PageText(document, 1), "Before the table|Parameters|Conditions|Value|First|Second|Other|After the table|");
}

// Text deleted with changes tracked is not shown: letters inside a word, a paragraph with its mark, and a
// mark alone, whose paragraph then runs on into the next.
TEST_F(DOCDocumentTest, TrackedDeletionsAreNotShown) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("tracked_deletions.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(PageText(document, 1), "When the framework|First half second half.|End|");
}

// On/off operands of value 0x81 are the opposite of what the styles give: text shown against its hidden
// style, text hidden by it, and deleted text stays hidden whatever its hidden property says.
TEST_F(DOCDocumentTest, HiddenTextAgainstItsStyles) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("toggle_styles.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(PageText(document, 1), "Shown against its hidden style|Plain|Not bold under a bold base|Emphasis undone|End|");
}

// A paragraph whose mark alone is hidden or deleted does not run on into the table after it.
TEST_F(DOCDocumentTest, HiddenMarksDoNotJoinATable) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("marks_before_tables.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(PageText(document, 1), "First cell|Second cell|After|");
}

// A row whose cells store no width (boundaries at one place, or none at all) shares out the column: the title
// stays a few lines long instead of one letter a line, and the two cells stand side by side.
TEST_F(DOCDocumentTest, CellsWithoutAWidthShareTheColumn) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("zero_width_cells.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const auto word = [&document](const UnicodeString& text) {
    const TkwTextitem* found = FindText(document, 1, text);
    return found != nullptr ? found : FindText(document, 1, text + u" ");
  };
  const TkwTextitem* first = word(u"A");
  const TkwTextitem* last = word(u"in");
  const TkwTextitem* left = word(u"Left");
  const TkwTextitem* right = word(u"Right");
  ASSERT_TRUE(first && last && left && right) << PageText(document, 1);
  EXPECT_LT(last->GetBoundingRect().Top - first->GetBoundingRect().Top, 3 * 20);  // two lines of 12 points
  EXPECT_EQ(left->GetBoundingRect().Top, right->GetBoundingRect().Top);
  EXPECT_NEAR(right->GetBoundingRect().Left - left->GetBoundingRect().Left, 624 / 2, 2);
}

// A full-width table whose cell boundaries sum wider than the text column (11000 twips against 9360) has its
// cells scaled to the column: 4000 twips of 11000 are 227 of its 624 pixels.
TEST_F(DOCDocumentTest, PercentageWidthTableFitsTheColumn) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("percent_table.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const TkwTextitem* one = FindText(document, 1, u"One");
  const TkwTextitem* two = FindText(document, 1, u"Two");
  const TkwTextitem* three = FindText(document, 1, u"Three");
  ASSERT_TRUE(one && two && three) << PageText(document, 1);
  EXPECT_NEAR(two->GetBoundingRect().Left - one->GetBoundingRect().Left, 227, 1);
  EXPECT_NEAR(three->GetBoundingRect().Left - two->GetBoundingRect().Left, 227, 1);
}

// The first text item of the page made of `leader` characters only; null when there is none.
const TkwTextitem* FindLeader(const TkwDocItem* item, char16_t leader) {
  if (const auto* textItem = dynamic_cast<const TkwTextitem*>(item)) {
    const UnicodeString& text = textItem->GetText();
    return text.size() > 3 && text.find_first_not_of(leader) == UnicodeString::npos ? textItem : nullptr;
  }
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
    for (const TkwDocItem* child : composite->GetItems())
      if (const TkwTextitem* found = FindLeader(child, leader)) return found;
  return nullptr;
}

// Right, centre and decimal stops of the paragraphs (9000 twips: 600 pixels right of the 96-pixel margin),
// with dot and hyphen leaders that end before the text at the stop.
TEST_F(DOCDocumentTest, TabStopsWithLeaders) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("tab_stops.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const TkwTextitem* page = FindText(document, 1, u"12");
  const TkwTextitem* middle = FindText(document, 1, u"Middle");
  const TkwTextitem* right = FindText(document, 1, u"Right");
  // The decimal stop cuts the number at its point.
  const TkwTextitem* amount = FindText(document, 1, u"1234");
  const TkwTextitem* fraction = FindText(document, 1, u".");
  ASSERT_TRUE(page && middle && right && amount && fraction) << PageText(document, 1);
  EXPECT_NEAR(page->GetBoundingRect().Right, 696, 1);
  EXPECT_NEAR(right->GetBoundingRect().Right, 696, 1);
  EXPECT_NEAR((middle->GetBoundingRect().Left + middle->GetBoundingRect().Right) / 2.0, 396, 1);
  EXPECT_NEAR(fraction->GetBoundingRect().Left, 496, 1);
  auto* docPage = dynamic_cast<TkwvDOCPage*>(document.GetPage(1));
  ASSERT_NE(docPage, nullptr);
  const TkwTextitem* dots = nullptr;
  const TkwTextitem* hyphens = nullptr;
  for (const TkwDocItem* item : docPage->GetDrawables()) {
    if (dots == nullptr) dots = FindLeader(item, u'.');
    if (hyphens == nullptr) hyphens = FindLeader(item, u'-');
  }
  ASSERT_TRUE(dots && hyphens);
  EXPECT_LE(dots->GetBoundingRect().Right, page->GetBoundingRect().Left);
  EXPECT_LE(hyphens->GetBoundingRect().Right, amount->GetBoundingRect().Left);
  EXPECT_GT(dots->GetText().size() * 3, 150u);  // the leader fills the gap
}

// Right-to-left paragraphs end at the right margin (720 pixels); their right-to-left characters take the
// complex-script size (14 points), the others the ordinary one (12 points).
TEST_F(DOCDocumentTest, RightToLeftParagraphs) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("right_to_left.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const TkwTextitem* hebrew = FindText(document, 1, u"\u05e9\u05dc\u05d5\u05dd ");
  if (hebrew == nullptr) hebrew = FindText(document, 1, u"\u05e9\u05dc\u05d5\u05dd");
  const TkwTextitem* latin = FindText(document, 1, u"Left ");
  ASSERT_TRUE(hebrew && latin) << PageText(document, 1);
  EXPECT_NEAR(hebrew->GetBoundingRect().Right, 720, 8);
  EXPECT_EQ(hebrew->GetRunProperties()->GetFontSize(), 14);
  EXPECT_EQ(latin->GetRunProperties()->GetFontSize(), 12);
  EXPECT_EQ(latin->GetBoundingRect().Left, 96);
}

// The left and right ends of each text line of the page, blanks left out.
std::vector<std::pair<int, int>> LineExtents(const TkwDocItem* item) {
  std::vector<std::pair<int, int>> extents;
  if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
    std::pair<int, int> extent{INT_MAX, INT_MIN};
    for (const TkwDocItem* piece : line->GetItems())
      if (const auto* text = dynamic_cast<const TkwTextitem*>(piece);
          text != nullptr && text->GetText().find_first_not_of(u' ') != UnicodeString::npos) {
        extent.first = std::min(extent.first, text->GetBoundingRect().Left);
        extent.second = std::max(extent.second, text->GetBoundingRect().Right);
      }
    if (extent.first <= extent.second) extents.push_back(extent);
  } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
    for (const TkwDocItem* child : composite->GetItems())
      for (const auto& extent : LineExtents(child)) extents.push_back(extent);
  }
  return extents;
}

// sprmPJc80 alone names the side of the page: right-to-left paragraphs set right end at the right margin
// (720), those set left start at the left one (96), centred ones centre on 408; a left-to-right paragraph
// set right ends at the right margin too. The blanks between the right-to-left words stay.
TEST_F(DOCDocumentTest, RightToLeftParagraphsAlignedByTheSideOfThePage) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("right_to_left_jc80.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  auto* page = dynamic_cast<TkwvDOCPage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  std::vector<std::pair<int, int>> lines;
  for (const TkwDocItem* item : page->GetDrawables())
    for (const auto& extent : LineExtents(item)) lines.push_back(extent);
  ASSERT_EQ(lines.size(), 4u) << PageText(document, 1);
  EXPECT_NEAR(lines[0].second, 720, 2);
  EXPECT_EQ(lines[1].first, 96);
  EXPECT_NEAR((lines[2].first + lines[2].second) / 2.0, 408, 2);
  EXPECT_NEAR(lines[3].second, 720, 2);
  // Three words of about 30 pixels each with two blanks between them.
  EXPECT_GT(lines[0].second - lines[0].first, 3 * 25 + 2 * 2);
  EXPECT_EQ(lines[0].second - lines[0].first, lines[1].second - lines[1].first);
}

// The text boxes drawn on a page, in painting order: "TEXT@X,Y WxH" with the box's place and size and the
// text of its laid-out lines.
std::vector<std::string> DrawnTextBoxes(TkwvDOCDocument& document, int page) {
  std::vector<std::string> boxes;
  auto* docPage = dynamic_cast<TkwvDOCPage*>(document.GetPage(page));
  if (docPage == nullptr) return boxes;
  for (const TkwDocItem* item : docPage->GetDrawables()) {
    const auto* box = dynamic_cast<const TkwTextBox*>(item);
    if (box == nullptr) continue;
    std::string text;
    for (const std::string& line : test::DrawableLines(box->GetLayoutedDocItems())) text += line;
    const TRect r = box->GetBoundingRect();
    boxes.push_back(text + "@" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
                    std::to_string(r.Right - r.Left) + "x" + std::to_string(r.Bottom - r.Top));
  }
  return boxes;
}

std::vector<std::string> PlainText(TkwBaseDocument& document) {
  TkwTextDocument text;
  text.Assign(document, u"");
  std::vector<std::string> lines;
  for (int i = 0; i < text.GetLines()->Count(); ++i) lines.push_back(UnicodeToUTF8(text.GetLines()->Get(i)));
  return lines;
}

// A canvas anchored in the result of a SHAPE field, as Word stores canvases, shows its two boxes where the
// canvas anchored without the field shows them (24 pixels into the canvas, 96 from the page's corner), and
// plain text reads the boxes after their paragraph.
TEST_F(DOCDocumentTest, CanvasInAShapeField) {
  for (const char* name : {"canvas_text_boxes.doc", "shape_field_canvas.doc"}) {
    SCOPED_TRACE(name);
    TkwvDOCDocument document;
    document.LoadFromFile(UTF8ToUnicode(Mend(name)), u"");
    ASSERT_EQ(document.GetPageCount(), 1);
    EXPECT_EQ(DrawnTextBoxes(document, 1),
              (std::vector<std::string>{"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0@120,120 204x96",
                                        "English text@348,120 204x96"}));
    EXPECT_EQ(PlainText(document),
              (std::vector<std::string>{"Page 1", "Before the canvas", "Canvas: ", "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0",
                                        "English text", "After the canvas"}));
  }

  KW_SKIP_WITHOUT_CORPUS();
  const std::string reported = test::CorpusFile("reported/Bug41898.doc");
  if (!std::filesystem::exists(reported)) GTEST_SKIP() << "no " << reported;
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(reported), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  const std::vector<std::string> boxes = DrawnTextBoxes(document, 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('@')),
            "\u3059\u308c\u306f\u30c6\u30ad\u30b9\u30c8\u884c\u3067\u3059\u3002");
  EXPECT_EQ(boxes[1].substr(0, boxes[1].find('@')), "This is a line of text.");
  const std::vector<std::string> lines = PlainText(document);
  for (const char* line : {"This is a line of text.", "\u3059\u308c\u306f\u30c6\u30ad\u30b9\u30c8\u884c\u3067\u3059\u3002"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// The pictures and text boxes that a page's headers and footers lay out: "I WxH@X,Y" and "TEXT@X,Y WxH".
std::vector<std::string> HeaderFooterDrawings(TkwvDOCDocument& document, int page) {
  std::vector<std::string> out;
  auto* docPage = dynamic_cast<TkwvDOCPage*>(document.GetPage(page));
  if (docPage == nullptr) return out;
  for (const TkwDocItem* item : docPage->GetDrawables()) {
    const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item);
    if (element == nullptr) continue;
    for (const TkwDocItem* laid : element->GetlayoutedElements()) {
      std::vector<const TkwWordImage*> pictures;
      CollectPictures(laid, pictures);
      for (const TkwWordImage* picture : pictures)
        out.push_back("I " + std::to_string(picture->GetWidth()) + "x" + std::to_string(picture->GetHeight()) + "@" +
                      std::to_string(picture->GetX()) + "," + std::to_string(picture->GetY()));
      if (const auto* box = dynamic_cast<const TkwTextBox*>(laid)) {
        std::string text;
        for (const std::string& line : test::DrawableLines(box->GetLayoutedDocItems())) text += line;
        const TRect r = box->GetBoundingRect();
        out.push_back(text + "@" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
                      std::to_string(r.Right - r.Left) + "x" + std::to_string(r.Bottom - r.Top));
      }
    }
  }
  return out;
}

// Shapes anchored in the header and footer are drawn on every page, where their anchors place them in the
// header's and footer's flow: the header's red picture 1.5 inches from the page's left edge at the header's
// top (half an inch down), its box beside it, the footer's box 2 inches from the margin at the footer's
// paragraph.
TEST_F(DOCDocumentTest, HeaderAndFooterShapesOnEveryPage) {
  TkwvDOCDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("header_shapes.doc")), u"");
  ASSERT_EQ(document.GetPageCount(), 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(HeaderFooterDrawings(document, page),
              (std::vector<std::string>{"I 96x96@144,48", "Logo box@259,48 173x96", "Footer box@288,1008 192x48"}));
    const Bitmap bitmap = test::DrawPage(document.GetPage(page), 816, 1056, 0);
    const Argb picture = bitmap.GetPixel(192, 96);
    EXPECT_EQ(RedOf(picture), 255);
    EXPECT_LT(GreenOf(picture), 64);
    EXPECT_LT(RedOf(bitmap.GetPixel(259, 96)), 128);   // the box's outline
    EXPECT_LT(RedOf(bitmap.GetPixel(350, 1008)), 128);  // the footer box's top edge
  }
}

TEST_F(DOCDocumentTest, PicturesOnTheirPages) {
  KW_SKIP_WITHOUT_CORPUS();
  TkwvDOCDocument png;
  png.LoadFromFile(UTF8ToUnicode(Corpus("PngPicture.doc")), u"");
  // Below a line as high as the font's ascent, descent and line gap.
  EXPECT_EQ(PicturesPerPage(png), "1: 188x55@314,114\n");

  TkwvDOCDocument floating;
  floating.LoadFromFile(UTF8ToUnicode(Corpus("FloatingPictures.doc")), u"");
  std::map<std::string, int> sizes;
  for (int page = 1; page <= floating.GetPageCount(); ++page) {
    auto* docPage = dynamic_cast<TkwvDOCPage*>(floating.GetPage(page));
    ASSERT_NE(docPage, nullptr);
    std::vector<const TkwWordImage*> pictures;
    for (const TkwDocItem* item : docPage->GetDrawables()) CollectPictures(item, pictures);
    for (const TkwWordImage* picture : pictures) {
      ++sizes[std::to_string(picture->GetWidth()) + "x" + std::to_string(picture->GetHeight())];
      EXPECT_NE(picture->GetImageStream(), nullptr);
    }
  }
  EXPECT_EQ(sizes, (std::map<std::string, int>{{"100x75", 16}, {"90x61", 1}, {"50x38", 1}, {"200x60", 1}, {"441x106", 1}}));
}

// The shading fixture in its three formats, through the type registered for each: the paragraphs' and runs'
// fills behind their words (the 2-byte DOC forms too, a 25 percent pattern as its mix), the automatic colour
// white on the dark ones, and the first two paragraphs one box where their shading is the same.
TEST_F(DOCDocumentTest, ParagraphAndRunShadingInEachFormat) {
  constexpr std::uint32_t kNavy = 0x1F3864;
  struct Word {
    const char* Text;
    std::uint32_t Fill;  // 0xRRGGBB
    bool White;
  };
  struct Case {
    const char* Name;
    std::uint32_t Joined;  // the fill of "Joined"; the box joins the first when it is kNavy
    std::uint32_t Grey;
  };
  for (const Case& c : {Case{"shading.docx", kNavy, 0xBFBFBF}, Case{"shading.rtf", kNavy, 0xBFBFBF},
                        Case{"shading.doc", 0x000080, 0xBFBFBF}}) {
    SCOPED_TRACE(c.Name);
    const TkwDocumentClass* type = BrevoFramework().LookupDocument(UTF8ToUnicode(Mend(c.Name)));
    ASSERT_NE(type, nullptr);
    std::unique_ptr<TkwBaseDocument> document = type->Create();
    document->LoadFromFile(UTF8ToUnicode(Mend(c.Name)), u"");
    ASSERT_TRUE(document->GetIsLoaded());
    auto* page = dynamic_cast<TkwvDOCXPage*>(document->GetPage(1));
    ASSERT_NE(page, nullptr);
    const Bitmap drawn = test::DrawPage(page, 816, 1056, 0);
    const auto fillAt = [&](int x, int y) {
      const Argb p = drawn.GetPixel(x, y);
      return std::uint32_t(RedOf(p)) << 16 | std::uint32_t(GreenOf(p)) << 8 | BlueOf(p);
    };
    // The words as drawn, blanks around them left out.
    std::map<std::string, TRect> words;
    std::function<void(const TkwDocItem*)> collect = [&](const TkwDocItem* item) {
      if (const auto* text = dynamic_cast<const TkwTextitem*>(item)) {
        std::string word = UnicodeToUTF8(text->GetText());
        word.erase(word.find_last_not_of(' ') + 1);
        word.erase(0, word.find_first_not_of(' '));
        words.emplace(word, text->GetBoundingRect());
      } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
        for (const TkwDocItem* child : composite->GetItems()) collect(child);
      }
    };
    for (const TkwDocItem* item : page->GetDrawables()) collect(item);
    for (const Word& w : {Word{"Dark", kNavy, true}, Word{"Joined", c.Joined, true}, Word{"Light", 0xFFFF00, false},
                          Word{"and", 0xFFFFFF, false}, Word{"dark", 0x000000, true}, Word{"Grey", c.Grey, false}}) {
      SCOPED_TRACE(w.Text);
      ASSERT_TRUE(words.count(w.Text));
      const TRect r = words[w.Text];
      std::map<std::uint32_t, int> colours;
      int light = 0;
      int dark = 0;
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
          const std::uint32_t colour = fillAt(x, y);
          ++colours[colour];
          const int level = int((colour >> 16) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3;
          light += level > 200;
          dark += level < 40;
        }
      const auto most = std::max_element(colours.begin(), colours.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
      EXPECT_NEAR(int(most->first >> 16), int(w.Fill >> 16), 2);
      EXPECT_NEAR(int((most->first >> 8) & 0xFF), int((w.Fill >> 8) & 0xFF), 2);
      EXPECT_NEAR(int(most->first & 0xFF), int(w.Fill & 0xFF), 2);
      EXPECT_GT(w.White ? light : dark, 10);
    }
    // Between the first two paragraphs (12 points of spacing after the first), right of their words.
    const int between = (words["Dark"].Bottom + words["Joined"].Top) / 2;
    EXPECT_EQ(fillAt(600, between), c.Joined == kNavy ? kNavy : 0xFFFFFFu);
  }
}

}  // namespace
}  // namespace kw
