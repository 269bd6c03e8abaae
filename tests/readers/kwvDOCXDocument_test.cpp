#include "kwvDOCXDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "EmfRecorder.h"
#include "Fonts.h"
#include "Metafile.h"
#include "ZipArchive.h"
#include "documents/DocumentTestUtil.h"
#include "kwDOCXDocumentHandler.h"
#include "kwExceptions.h"
#include "kwPageElements.h"
#include "kwWordDOMTextLine.h"
#include "kwvDocumentFramework.h"
#include "utils/ooxml/PackageFixtures.h"
#include "readers/WordPageText.h"

namespace kw {
namespace {

constexpr std::string_view kNs = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
constexpr std::string_view kRelsHead =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";

// A package (zipped by python3, so it starts with the plain zip signature) whose body has the given
// paragraphs and ends with a section of the given page size in twips.
std::vector<std::uint8_t> Package(const std::vector<std::string>& paragraphs, int pageWidth = 12240,
                                  int pageHeight = 15840) {
  std::string body;
  for (const std::string& text : paragraphs) body += "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  body += "<w:sectPr><w:pgSz w:w=\"" + std::to_string(pageWidth) + "\" w:h=\"" + std::to_string(pageHeight) +
          "\"/><w:pgMar w:top=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:right=\"1440\"/></w:sectPr>";
  return test::MakeFolderPackage(
      {{"_rels/.rels", std::string(kRelsHead) +
                           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/)"
                           R"(2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
       {"word/document.xml", "<w:document " + std::string(kNs) + "><w:body>" + body + "</w:body></w:document>"}});
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Corpus(const std::string& name) { return std::string(KW_CORPUS_DIR) + "/docx/" + name; }

std::string FirstLine(TkwvDOCXDocument& document, int page) {
  auto* docxPage = dynamic_cast<TkwvDOCXPage*>(document.GetPage(page));
  if (docxPage == nullptr) return "<no page>";
  const std::vector<std::string> lines = test::DrawableLines(docxPage->GetDrawables());
  return lines.empty() ? "" : lines.front();
}

// Laying out needs the default canvas class, which registration installs.
class DOCXDocumentTest : public testing::Test {
 protected:
  void SetUp() override { RegisterBuiltins(); }
};

// Fixtures of scripts/make_word_mend_fixtures.py.
std::string Mend(const char* name) { return std::string(KW_TEST_DATA_DIR) + "/word/mends/" + name; }

std::vector<std::string> PageLines(TkwvDOCXDocument& document, int page) {
  auto* docxPage = dynamic_cast<TkwvDOCXPage*>(document.GetPage(page));
  return docxPage != nullptr ? test::DrawableLines(docxPage->GetDrawables()) : std::vector<std::string>{"<no page>"};
}

// The text items of the page's text lines, line by line, with their left edges.
void CollectTextItems(const TkwDocItem* item, std::vector<std::vector<std::pair<std::string, int>>>& lines) {
  if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
    lines.emplace_back();
    for (const TkwDocItem* piece : line->GetItems())
      if (const auto* text = dynamic_cast<const TkwTextitem*>(piece))
        lines.back().emplace_back(UnicodeToUTF8(text->GetText()), text->GetX());
    return;
  }
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
    for (const TkwDocItem* child : composite->GetItems()) CollectTextItems(child, lines);
}

// Long compound words with optional hyphens, in each word format: lines break at an optional hyphen where
// a word does not fit, showing a hyphen there and nowhere else; the non-breaking hyphen of "e-mail" shows.
TEST_F(DOCXDocumentTest, LinesBreakAtOptionalHyphens) {
  std::string sentence = "Ausnahmegenehmigungsverfahren und Donaudampfschifffahrtsgesellschaftskapitaensmuetze per "
                         "e\u2011mail. ";
  std::string expected;
  for (int i = 0; i < 4; ++i) expected += sentence;
  expected.pop_back();
  for (const char* name : {"optional_hyphens.docx", "optional_hyphens.rtf", "optional_hyphens.doc"}) {
    SCOPED_TRACE(name);
    const TkwDocumentClass* documentClass = BrevoFramework().LookupDocument(UTF8ToUnicode(Mend(name)));
    ASSERT_NE(documentClass, nullptr);
    std::unique_ptr<TkwBaseDocument> document = documentClass->Create();
    document->LoadFromFile(UTF8ToUnicode(Mend(name)), u"");
    auto* page = dynamic_cast<TkwvDOCXPage*>(document->GetPage(1));
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> lines = test::DrawableLines(page->GetDrawables());
    int hyphens = 0;
    EXPECT_EQ(test::JoinHyphenatedLines(lines, hyphens), expected);
    EXPECT_GE(hyphens, 2);
    // A line that ends inside a word ends at one of its optional hyphens.
    for (const std::string& line : lines)
      EXPECT_TRUE(!line.empty() && (line.back() == '-' || line.back() == ' ' || line.back() == '.')) << line;
  }
}

// A left margin of 2147483647 twips and a page as high (the reader bounds lengths to 22 inches, 2112
// pixels): the margins are fitted to the page and the text column keeps room for words, instead of a
// character a line over thousands of pages.
TEST_F(DOCXDocumentTest, AbsurdPageGeometryIsFitted) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("huge_margins.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  ASSERT_EQ(document.GetPageCount(), 1);
  const TkwPageSize size = document.GetPage(1)->GetPageSize();
  EXPECT_DOUBLE_EQ(size.Width, 816);
  EXPECT_DOUBLE_EQ(size.Height, 2112);
  const std::vector<std::string> lines = PageLines(document, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 24u);
  EXPECT_EQ(lines.front().rfind("Paragraph", 0), 0u) << lines.front();
}

// A body holding only its section still makes a page, which shows the section's footer and counts itself.
TEST_F(DOCXDocumentTest, BodyWithOnlyASectionHasOnePageWithItsFooter) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("sectpr_only.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(PageLines(document, 1), (std::vector<std::string>{"Page 1 of 1"}));
}

// Front matter numbered i, ii, iii (w:pgNumType w:fmt lowerRoman), then a section restarting at 5 in decimal
// under the same footer; the field's own \* ALPHABETIC switch wins over the section's format.
TEST_F(DOCXDocumentTest, SectionsNumberTheirPagesAsTheyState) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("page_numbers.docx")), u"");
  ASSERT_EQ(document.GetPageCount(), 5);
  const char* footers[] = {"Page i / A", "Page ii / B", "Page iii / C", "Page 5 / E", "Page 6 / F"};
  for (int page = 1; page <= 5; ++page) {
    SCOPED_TRACE(page);
    const std::vector<std::string> lines = PageLines(document, page);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), footers[page - 1]);
  }
}

// A phonetic guide run shows its base text in the line; the guide text is left out.
TEST_F(DOCXDocumentTest, RubyRunsShowTheirBaseText) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("ruby.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(PageLines(document, 1), (std::vector<std::string>{"Before KANJI after"}));
}

// Theme (damaged deflate), settings, font table, numbering and comments parts that cannot be read are left
// out: the body opens with its three paragraphs, the list item without its number.
TEST_F(DOCXDocumentTest, DamagedOptionalPartsAreLeftOut) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("damaged_parts.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(PageLines(document, 1),
            (std::vector<std::string>{"The body opens although its optional parts are damaged.",
                                      "A list item keeps its text.", "The last paragraph."}));
}

// A page lets go of the recording it keeps to draw again faster (a conversion that draws each page once
// frees it): drawn again, it records itself anew and draws the same.
TEST_F(DOCXDocumentTest, PageDrawsTheSameAfterItsRecordingIsReleased) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("damaged_parts.docx")), u"");
  ASSERT_EQ(document.GetPageCount(), 1);
  auto* page = dynamic_cast<TkwBasePage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  const auto drawn = [&] {
    Metafile metafile;
    metafile.SetWidth(400);
    metafile.SetHeight(500);
    {
      const std::unique_ptr<Canvas> canvas = CreateMetafileCanvas(metafile);
      page->Draw(*canvas, 400, 500, 96, 96, 0);
    }
    const auto bytes = metafile.GetBytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  ReleaseDrawing(*page);  // nothing recorded yet
  const std::vector<std::uint8_t> first = drawn();
  ReleaseDrawing(*page);
  const std::vector<std::uint8_t> again = drawn();
  EXPECT_GT(first.size(), 500u);
  EXPECT_EQ(first, again);
}

// The text items a page draws, its headers' and footers' included.
void CollectPageItems(const TkwDocItem* item, std::vector<const TkwTextitem*>& items) {
  if (const auto* text = dynamic_cast<const TkwTextitem*>(item)) {
    items.push_back(text);
  } else if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
    for (const TkwDocItem* piece : line->GetItems()) CollectPageItems(piece, items);
  } else if (const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item)) {
    for (const TkwDocItem* child : element->GetlayoutedElements()) CollectPageItems(child, items);
  } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
    for (const TkwDocItem* child : composite->GetItems()) CollectPageItems(child, items);
  }
}

std::vector<const TkwTextitem*> PageItems(TkwvDOCXDocument& document, int page) {
  std::vector<const TkwTextitem*> items;
  if (auto* docxPage = dynamic_cast<TkwvDOCXPage*>(document.GetPage(page)))
    for (const TkwDocItem* item : docxPage->GetDrawables()) CollectPageItems(item, items);
  return items;
}

// The item showing text, blanks around it aside.
const TkwTextitem* FindItem(const std::vector<const TkwTextitem*>& items, const std::string& text) {
  for (const TkwTextitem* item : items) {
    std::string shown = UnicodeToUTF8(item->GetText());
    shown.erase(0, shown.find_first_not_of(' '));
    shown.erase(shown.find_last_not_of(' ') + 1);
    if (shown == text) return item;
  }
  return nullptr;
}

// Right-to-left runs and runs of complex-script text show in the complex-script font and size
// (w:cs, w:szCs, w:bCs), from the style where the run states none; Latin text keeps the Latin ones.
TEST_F(DOCXDocumentTest, ComplexScriptRunsShowInTheirComplexScriptFont) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("complex_script_runs.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  const std::vector<const TkwTextitem*> items = PageItems(document, 1);
  struct TCase {
    const char* Text;
    const char16_t* Font;
    int Size;
    bool Bold;
  };
  const TCase cases[] = {
      {"\u0633\u0644\u0627\u0645", u"DejaVu Sans", 16, false},  // right-to-left, the style's size
      {"Latin", u"Liberation Serif", 10, false},
      {"\u05E9\u05DC\u05D5\u05DD", u"DejaVu Sans", 16, false},  // no w:rtl; w:b but not w:bCs
      {"1394", u"DejaVu Sans", 20, false},                       // right-to-left digits
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TkwTextitem* item = FindItem(items, c.Text);
    ASSERT_NE(item, nullptr) << [&] {
      std::string all;
      for (const TkwTextitem* shown : items) all += "[" + UnicodeToUTF8(shown->GetText()) + "]";
      return all;
    }();
    ASSERT_NE(item->GetRunProperties(), nullptr);
    const TkwFont* font = item->GetRunProperties()->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Name, c.Font);
    EXPECT_EQ(font->Size, c.Size);
    EXPECT_EQ(font->Style.Contains(TkwFontStyle::fsBold), c.Bold);
  }
}

// Footers of right-to-left tables (w:bidiVisual) naming no table style: the first cell stands at the right,
// the cells keep the default table style's margins (108 twips, 7 pixels), and a page takes the even footer
// by the number it shows, so the second section's first page, page 2, shows the even one. Margins of 1440
// twips (96 pixels), cells of 4680 twips (312 pixels).
TEST_F(DOCXDocumentTest, RightToLeftFooterTablesOnOddAndEvenPages) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("rtl_footer_table.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  ASSERT_EQ(document.GetPageCount(), 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const std::vector<const TkwTextitem*> items = PageItems(document, page);
    const TkwTextitem* label = FindItem(items, "10-28849");
    const TkwTextitem* number = FindItem(items, std::to_string(page));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(number, nullptr);
    // The odd footer's cells are the label and the number, the even one's the number and the label.
    const bool even = page % 2 == 0;
    EXPECT_EQ((even ? number : label)->GetX(), 96 + 312 + 7);
    EXPECT_EQ((even ? label : number)->GetX(), 96 + 7);
  }
}

// A footer far taller than the page (nested tables of "Page {PAGE} of {NUMPAGES}" lines) is cut so that the
// body keeps a fifth of the page between the top margin (96) and the footer's bottom (1056 - 48): each page
// shows its body line above the footer, and the footer its own number, within the page.
TEST_F(DOCXDocumentTest, FooterTallerThanThePageLeavesTheBodyRoom) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("tall_footer_fields.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  ASSERT_EQ(document.GetPageCount(), 3);
  const int footerTop = 96 + (1008 - 96) / 5;
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const std::vector<const TkwTextitem*> items = PageItems(document, page);
    const std::vector<std::string> lines = PageLines(document, page);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Body " + std::to_string(page));
    int footerLines = 0;
    for (const TkwTextitem* item : items) {
      // The body's line stands above the footer, the footer's within the page.
      const bool inBody = item->GetBoundingRect().Top < 96 + 40;
      EXPECT_LE(item->GetBoundingRect().Bottom, inBody ? footerTop : 1008);
      if (!inBody) EXPECT_GE(item->GetBoundingRect().Top, footerTop);
    }
    for (const std::string& line : lines)
      if (line == "Page " + std::to_string(page) + " of 3") ++footerLines;
    EXPECT_GT(footerLines, 20);
  }
}

// Default tab stops repeat every 720 twips (48 pixels) from the margin, whatever the paragraph's left indent
// (300 twips, 20 pixels).
TEST_F(DOCXDocumentTest, DefaultTabStopsCountFromTheMargin) {
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(Mend("indent_tabs.docx")), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  auto* page = dynamic_cast<TkwvDOCXPage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  std::vector<std::vector<std::pair<std::string, int>>> lines;
  for (const TkwDocItem* item : page->GetDrawables()) CollectTextItems(item, lines);
  ASSERT_EQ(lines.size(), 2u);
  const int origin = lines[0].front().second - 20;
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line.front().second, origin + 20);
    const int stop = line.back().second - origin;
    EXPECT_EQ(stop % 48, 0) << line.front().first << ": " << stop;
    EXPECT_GT(stop, 0);
  }
  EXPECT_EQ(lines[0].back().second - origin, 48);
  EXPECT_GT(lines[1].back().second - origin, 48);
}

TEST_F(DOCXDocumentTest, RegisteredAfterPdfForBothExtensions) {
  for (const char16_t* name : {u"a.docx", u"b.DOTX"})
    EXPECT_EQ(BrevoFramework().LookupDocument(name), &DocumentClassOf<TkwvDOCXDocument>()) << UnicodeToUTF8(name);
  const std::string filter = UnicodeToUTF8(BrevoFramework().GetOpenDialogFilterString());
  const auto pdf = filter.find("*.pdf"), docx = filter.find("Word Document|*.docx|"),
             dotx = filter.find("Word Template|*.dotx|");
  ASSERT_NE(docx, std::string::npos) << filter;
  ASSERT_NE(dotx, std::string::npos) << filter;
  EXPECT_LT(pdf, docx);
  EXPECT_LT(docx, dotx);
  EXPECT_EQ(TkwvDOCXDocument::GetEngineCapabilities(), TkwEngineCapabilities{TkwEngineCapability::ecOpen});
}

TEST_F(DOCXDocumentTest, EmptyDocumentHasNoPages) {
  TkwvDOCXDocument document;
  EXPECT_FALSE(document.GetIsLoaded());
  EXPECT_EQ(document.GetPageCount(), 0);
  EXPECT_EQ(document.GetPage(1), nullptr);
}

// A plain zip archive (no DOCX signature) loads; page numbers outside 1..count give no page; the size in
// points follows the unit; the handler's fixed size does not look at the document.
TEST_F(DOCXDocumentTest, ZipArchiveLoadsAndPagesAnswerInTheDocumentsUnit) {
  test::TempFile file(".docx");
  WriteFile(file.Path(), Package({"alpha beta", "gamma"}));
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  ASSERT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(document.GetPage(0), nullptr);
  EXPECT_EQ(document.GetPage(2), nullptr);
  EXPECT_EQ(FirstLine(document, 1), "alpha beta");
  TkwPage* page = document.GetPage(1);
  EXPECT_EQ(page->GetPageElements().GetCount(), 2);  // the two paragraphs
  TkwPageSize size = page->GetPageSize();
  EXPECT_DOUBLE_EQ(size.Width, 816);
  EXPECT_DOUBLE_EQ(size.Height, 1056);
  document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
  size = page->GetPageSize();
  EXPECT_DOUBLE_EQ(size.Width, 612);
  EXPECT_DOUBLE_EQ(size.Height, 792);
  EXPECT_DOUBLE_EQ(TkwDOCXDocumentHandler::GetPageSize().Height, 1122);
  EXPECT_DOUBLE_EQ(TkwDOCXDocumentHandler::GetPageSize().Width, 794);
}

// Files whose content is not a zip archive are declined without a word, whatever their name.
TEST_F(DOCXDocumentTest, ForeignContentIsDeclinedQuietly) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"rtf", "{\\rtf1\\ansi hello}"},
      {"pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"},
      {"empty", ""},
      {"text", "just some text that is long enough"},
  };
  for (const auto& [name, content] : cases) {
    test::TempFile file(".docx");
    WriteFile(file.Path(), test::Bytes(content));
    TkwvDOCXDocument document;
    EXPECT_NO_THROW(document.LoadFromFile(file.UPath(), u"")) << name;
    EXPECT_FALSE(document.GetIsLoaded()) << name;
    EXPECT_EQ(document.GetPageCount(), 0) << name;
  }
  TkwvDOCXDocument missing;
  EXPECT_NO_THROW(missing.LoadFromFile(u"/nonexistent/kw_missing.docx", u""));
  EXPECT_FALSE(missing.GetIsLoaded());
}

TEST_F(DOCXDocumentTest, LoadErrors) {
  {
    TkwvDOCXDocument document;
    MemoryStream stream(test::Bytes("not a zip archive at all"));
    EXPECT_THROW(document.LoadFromStream(&stream, u"", false), EZipError);
    EXPECT_EQ(document.GetPageCount(), 0);
  }
  {
    // A package whose relationships name no main document.
    TkwvDOCXDocument document;
    MemoryStream stream(test::MakeFolderPackage(
        {{"_rels/.rels", std::string(kRelsHead) + "</Relationships>"}, {"word/document.xml", "<x/>"}}));
    try {
      document.LoadFromStream(&stream, u"", false);
      ADD_FAILURE() << "a package without main document loaded";
    } catch (const EDOCXExceptions& e) {
      EXPECT_STREQ(e.what(), kMsgNoMainDocument);
    }
    EXPECT_EQ(document.GetPageCount(), 0);
  }
  {
    TkwDOCXDocumentHandler handler(nullptr);
    EXPECT_THROW(handler.LoadDocument(u"/nonexistent/kw_missing.docx"), ExFileNotFound);
  }
}

TEST_F(DOCXDocumentTest, EncryptedPackageIsRefusedWithAClearError) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::string path = Corpus("bug53475-password-is-pass.docx");
  for (bool fromStream : {false, true}) {
    TkwvDOCXDocument document;
    try {
      if (fromStream) {
        document.LoadFromStream(new FileStream(path, FileMode::OpenRead), u"", true);
      } else {
        document.LoadFromFile(UTF8ToUnicode(path), u"");
      }
      ADD_FAILURE() << "an encrypted package was not refused";
    } catch (const EDOCXExceptions& e) {
      EXPECT_STREQ(e.what(), kMsgEncryptedDocument);
    }
    EXPECT_EQ(document.GetPageCount(), 0);
  }
}

// A stream handed over is freed by the document, after a good load and after a failed one (the leak
// checker sees it otherwise).
TEST_F(DOCXDocumentTest, StreamHandedOverIsFreed) {
  TkwvDOCXDocument document;
  document.LoadFromStream(new MemoryStream(Package({"one"})), u"", true);
  EXPECT_EQ(document.GetPageCount(), 1);
  EXPECT_THROW(document.LoadFromStream(new MemoryStream(test::Bytes("garbage")), u"", true), EZipError);
}

// A second load replaces the pages: no stale page, no refused page number.
TEST_F(DOCXDocumentTest, SecondLoadReplacesPagesAndModel) {
  std::vector<std::string> many;
  for (int i = 0; i < 120; ++i) many.push_back("paragraph number " + std::to_string(i) + " of the long document");
  TkwvDOCXDocument document;
  MemoryStream longDocument(Package(many));
  document.LoadFromStream(&longDocument, u"", false);
  const int longCount = document.GetPageCount();
  ASSERT_GT(longCount, 1);
  EXPECT_EQ(FirstLine(document, 2).rfind("paragraph number", 0), 0u) << FirstLine(document, 2);
  MemoryStream shortDocument(Package({"only page"}));
  document.LoadFromStream(&shortDocument, u"", false);
  EXPECT_EQ(document.GetPageCount(), 1);
  EXPECT_EQ(FirstLine(document, 1), "only page");
  EXPECT_EQ(document.GetPage(2), nullptr);
  document.LoadFromStream(&longDocument, u"", false);
  EXPECT_EQ(document.GetPageCount(), longCount);
}

// One paragraph running over two pages: both pages draw from the model's paragraph, and freeing the
// document frees each item once (the address checker sees a double free, the leak checker a lost item).
TEST_F(DOCXDocumentTest, ParagraphOverTwoPagesBelongsToTheModel) {
  std::string text;
  for (int i = 0; i < 900; ++i) text += "word" + std::to_string(i) + " ";
  auto document = std::make_unique<TkwvDOCXDocument>();
  MemoryStream stream(Package({text}));
  document->LoadFromStream(&stream, u"", false);
  ASSERT_GE(document->GetPageCount(), 2);
  EXPECT_EQ(document->GetPage(1)->GetPageElements().GetCount(), 1);
  EXPECT_EQ(FirstLine(*document, 1).rfind("word0 word1", 0), 0u);
  EXPECT_EQ(FirstLine(*document, 2).rfind("word", 0), 0u);
  EXPECT_NE(FirstLine(*document, 2).rfind("word0 ", 0), 0u);
  document.reset();
}

// Pixels visibly darkened: small smoothed glyphs are grey rather than black.
int InkPixels(const Bitmap& bitmap) {
  int ink = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const Argb p = bitmap.GetPixel(x, y);
      if (RedOf(p) < 192 && GreenOf(p) < 192 && BlueOf(p) < 192) ++ink;
    }
  return ink;
}

// The share of 6 x 6 blocks whose mean darkness differs by more than a tenth (small smoothed glyphs darken
// a block less than aliased ones did). Glyphs drawn turned are smoothed differently from glyphs turned as
// pictures (a few % of the blocks of a text page); a page turned the wrong way differs in many more.
double DifferingBlocks(const Bitmap& a, const Bitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 1;
  constexpr int kBlock = 6;
  int blocks = 0, differing = 0;
  for (int by = 0; by + kBlock <= a.GetHeight(); by += kBlock)
    for (int bx = 0; bx + kBlock <= a.GetWidth(); bx += kBlock) {
      int sum = 0;
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x) sum += GreenOf(a.GetPixel(x, y)) - GreenOf(b.GetPixel(x, y));
      ++blocks;
      if (std::abs(sum) > 25 * kBlock * kBlock) ++differing;
    }
  return double(differing) / blocks;
}

// The page turned by each rotation equals the unturned page turned as a picture; any other angle leaves
// the target white.
TEST_F(DOCXDocumentTest, DrawsAtTheSevenRotations) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) lines.push_back("Rotation text line " + std::to_string(i) + " with enough ink");
  TkwvDOCXDocument document;
  MemoryStream stream(Package(lines, 12240, 15840));
  document.LoadFromStream(&stream, u"", false);
  ASSERT_EQ(document.GetPageCount(), 1);
  constexpr int kW = 204, kH = 264;
  const Bitmap upright = test::DrawPage(document.GetPage(1), kW, kH, 0);
  ASSERT_GT(InkPixels(upright), 200);
  // Where upright's pixel (x, y) lands for each clockwise turn of the (w, h) target.
  struct TCase {
    int rotation;
    bool quarter;
    int (*x)(int x, int y), (*y)(int x, int y);
  };
  const TCase cases[] = {
      {90, true, [](int x, int y) { return kH - 1 - y; }, [](int x, int y) { return x; }},
      {-270, true, [](int x, int y) { return kH - 1 - y; }, [](int x, int y) { return x; }},
      {180, false, [](int x, int y) { return kW - 1 - x; }, [](int x, int y) { return kH - 1 - y; }},
      {-180, false, [](int x, int y) { return kW - 1 - x; }, [](int x, int y) { return kH - 1 - y; }},
      {270, true, [](int x, int y) { return y; }, [](int x, int y) { return kW - 1 - x; }},
      {-90, true, [](int x, int y) { return y; }, [](int x, int y) { return kW - 1 - x; }},
  };
  for (const TCase& c : cases) {
    const int w = c.quarter ? kH : kW, h = c.quarter ? kW : kH;
    const Bitmap turned = test::DrawPage(document.GetPage(1), w, h, c.rotation);
    Bitmap expected(w, h, PixelFormat::PArgb32);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) expected.SetPixel(c.x(x, y), c.y(x, y), upright.GetPixel(x, y));
    EXPECT_LT(DifferingBlocks(turned, expected), 0.04) << c.rotation;
    if (c.rotation == 90) {
      EXPECT_GT(DifferingBlocks(test::DrawPage(document.GetPage(1), w, h, 270), expected), 0.08);
    }
  }
  EXPECT_EQ(InkPixels(test::DrawPage(document.GetPage(1), kW, kH, 45)), 0);
}

// Corpus documents of several pages, with headers, footers and columns, load, draw and go without a double
// free or a leak.
TEST_F(DOCXDocumentTest, CorpusDocumentsOpenAndDraw) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::vector<std::pair<std::string, int>> cases = {
      {"60316.dotx", 1}, {"DiffFirstPageHeadFoot.docx", 2}, {"ThreeColHeadFoot.docx", 2}, {"drawing.docx", 2}};
  for (const auto& [name, minimumPages] : cases) {
    std::unique_ptr<TkwBaseDocument> document = test::OpenDocument(Corpus(name));
    ASSERT_NE(document, nullptr) << name;
    EXPECT_GE(document->GetPageCount(), minimumPages) << name;
    for (int index = 1; index <= std::min(document->GetPageCount(), 3); ++index)
      EXPECT_GT(InkPixels(test::DrawPage(document->GetPage(index), 306, 396, index == 2 ? 90 : 0)), 0)
          << name << " page " << index;
  }
}

// One text line of a laid-out page: its text, left edge and page.
struct TPlacedLine {
  std::string Text;
  int X = 0;
  int Y = 0;
  int Page = 0;
};

std::vector<TPlacedLine> PlacedLines(TkwvDOCXDocument& document) {
  std::vector<TPlacedLine> placed;
  const std::function<void(const TkwDocItem*, int)> visit = [&](const TkwDocItem* item, int page) {
    if (item == nullptr) return;
    if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
      std::vector<std::string> text;
      test::AppendDrawableLines(line, text);
      // The line's text begins where its first item is put.
      const int x = line->GetCount() > 0 ? line->GetItem(0)->GetX() : line->GetX();
      placed.push_back({text.empty() ? std::string() : text.front(), x, line->GetY(), page});
    } else if (const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item)) {
      for (const TkwDocItem* child : element->GetlayoutedElements()) visit(child, page);
    } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
      for (const TkwDocItem* child : composite->GetItems()) visit(child, page);
    }
  };
  for (int page = 1; page <= document.GetPageCount(); ++page)
    if (auto* docxPage = dynamic_cast<TkwvDOCXPage*>(document.GetPage(page)))
      for (const TkwDocItem* item : docxPage->GetDrawables()) visit(item, page);
  return placed;
}

// Tables written by another program (python-docx, scripts/make_docx_table_fixtures.py): every cell's text
// reaches the pages in reading order, placed by the grid, the cell margins and the skipped columns, and the
// header row of the long table repeats on the page it runs over to.
TEST_F(DOCXDocumentTest, TablesOfAnotherWriterReachThePages) {
  test::TempFile file(".docx");
  const std::string command =
      std::string("/usr/bin/python3 ") + KW_SCRIPTS_DIR + "/make_docx_table_fixtures.py " + file.Path();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  EXPECT_EQ(document.GetPageCount(), 2);
  const std::vector<TPlacedLine> lines = PlacedLines(document);
  const auto find = [&](std::string_view text) -> const TPlacedLine* {
    for (const TPlacedLine& line : lines)
      if (line.Text == text) return &line;
    ADD_FAILURE() << "no line \"" << text << "\"";
    return nullptr;
  };
  std::vector<std::string> order;
  for (const TPlacedLine& line : lines) order.push_back(line.Text);
  std::erase_if(order, [](const std::string& text) { return text == "Head cell" || text == "Page head"; });
  const std::vector<std::string> expectedStart = {"Before", "Across", "Down", "Shaded", "Blue", "Margins",
                                                  "Borders", "Half one", "Half two", "Full one", "Full two",
                                                  "Skipped before", "Outer", "Inner"};
  ASSERT_GE(order.size(), expectedStart.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + expectedStart.size()), expectedStart);
  EXPECT_EQ(order.back(), "After");

  const TPlacedLine *fullOne = find("Full one"), *fullTwo = find("Full two"), *skipped = find("Skipped before");
  const TPlacedLine *shaded = find("Shaded"), *margins = find("Margins"), *halfOne = find("Half one"),
                    *halfTwo = find("Half two"), *outer = find("Outer"), *inner = find("Inner");
  ASSERT_TRUE(fullOne && fullTwo && skipped && shaded && margins && halfOne && halfTwo && outer && inner);
  EXPECT_EQ(skipped->X, fullTwo->X);
  EXPECT_EQ(fullTwo->X - fullOne->X, 288);                     // 3 inches of grid
  EXPECT_EQ(margins->X - shaded->X, 48 - 7);                   // the cell's own margin, the style's
  EXPECT_NEAR(halfTwo->X - halfOne->X, 288, 1);                // half of the 6-inch text column
  EXPECT_GT(inner->Y, outer->Y);  // below the empty paragraph that opens its cell
  EXPECT_GT(inner->X, outer->X + 288);

  // The page header's table shows on both pages.
  int headCells = 0;
  for (const TPlacedLine& line : lines) headCells += line.Text == "Head cell" ? 1 : 0;
  EXPECT_EQ(headCells, 2);

  // The header row opens both pages of the long table.
  int headers = 0;
  for (const TPlacedLine& line : lines) headers += line.Text == "Header left" ? 1 : 0;
  EXPECT_EQ(headers, 2);
  const TPlacedLine* last = find("Row 59");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Page, 2);
  for (const TPlacedLine& line : lines) {
    if (line.Text != "Header left" || line.Page != 2) continue;
    for (const TPlacedLine& other : lines) {
      if (other.Page == 2 && other.Text.starts_with("Row ")) {
        EXPECT_LT(line.Y, other.Y) << other.Text;
      }
    }
  }
}

// A package whose body holds the given paragraph XML (w:p elements) on a letter page with one-inch margins:
// the text column runs from x 96 to 720.
std::vector<std::uint8_t> BodyPackage(const std::string& paragraphs, const std::string& styles = {}) {
  const std::string body = paragraphs +
                           "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:bottom=\"1440\" "
                           "w:left=\"1440\" w:right=\"1440\"/></w:sectPr>";
  std::map<std::string, std::string> parts = {
      {"_rels/.rels", std::string(kRelsHead) +
                          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/)"
                          R"(2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
      {"word/document.xml", "<w:document " + std::string(kNs) + "><w:body>" + body + "</w:body></w:document>"}};
  if (!styles.empty()) {
    parts.emplace("word/_rels/document.xml.rels",
                       std::string(kRelsHead) +
                           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/)"
                           R"(2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    parts.emplace("word/styles.xml", styles);
  }
  return test::MakeFolderPackage(parts);
}

// Lines in visual order: right-to-left paragraphs (w:bidi) run from the right margin, their words from right to
// left with left-to-right words inside kept in reading order; right-to-left words in a left-to-right
// paragraph are reversed among themselves only. Alignment and indents count from the paragraph's start.
TEST_F(DOCXDocumentTest, RightToLeftTextIsInVisualOrder) {
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // Hebrew words
  const std::string olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
  const std::string salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // an Arabic word
  const auto paragraph = [](const std::string& pPr, const std::string& text) {
    return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>"
           "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
  };
  struct Case {
    const char* Name;
    std::string PPr;
    std::string Text;
    std::vector<std::string> LeftToRight;  // the words as they stand from left to right
    int Left = -1;                         // where the leftmost word starts; -1: not checked
    int Right = -1;                        // where the rightmost word ends
  };
  const Case cases[] = {
      {"right-to-left paragraph", "<w:bidi/>", shalom + " " + olam, {olam, shalom}, -1, 720},
      {"right-to-left paragraph with an Arabic word", "<w:bidi/>", salam + " " + shalom, {shalom, salam}, -1, 720},
      {"left-to-right words inside keep their order", "<w:bidi/>", shalom + " one two " + olam,
       {olam, "one", "two", shalom}, -1, 720},
      {"end alignment of a right-to-left paragraph is at the left", "<w:bidi/><w:jc w:val=\"right\"/>",
       shalom + " " + olam, {olam, shalom}, 96, -1},
      {"start indent of a right-to-left paragraph is at the right", "<w:bidi/><w:ind w:left=\"1440\"/>",
       shalom + " " + olam, {olam, shalom}, -1, 720 - 96},
      {"w:bidi switched off", "<w:bidi w:val=\"0\"/>", "one " + shalom, {"one", shalom}, 96, -1},
      {"right-to-left words in a left-to-right paragraph", "", "abc " + shalom + " " + olam + " def",
       {"abc", olam, shalom, "def"}, 96, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempFile file(".docx");
    WriteFile(file.Path(), BodyPackage(paragraph(c.PPr, c.Text)));
    TkwvDOCXDocument document;
    document.LoadFromFile(file.UPath(), u"");
    ASSERT_TRUE(document.GetIsLoaded());
    auto* page = dynamic_cast<TkwvDOCXPage*>(document.GetPage(1));
    ASSERT_NE(page, nullptr);
    std::vector<std::vector<std::pair<std::string, int>>> lines;
    for (const TkwDocItem* item : page->GetDrawables()) CollectTextItems(item, lines);
    ASSERT_EQ(lines.size(), 1u);
    std::vector<const TkwTextitem*> words;
    std::function<void(const TkwDocItem*)> collect = [&](const TkwDocItem* item) {
      if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
        for (const TkwDocItem* piece : line->GetItems())
          if (const auto* text = dynamic_cast<const TkwTextitem*>(piece); text != nullptr && text->GetText() != u" ")
            words.push_back(text);
      } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
        for (const TkwDocItem* child : composite->GetItems()) collect(child);
      }
    };
    for (const TkwDocItem* item : page->GetDrawables()) collect(item);
    std::sort(words.begin(), words.end(),
              [](const TkwTextitem* a, const TkwTextitem* b) { return a->GetBoundingRect().Left < b->GetBoundingRect().Left; });
    std::vector<std::string> shown;
    for (const TkwTextitem* word : words) {
      std::string text = UnicodeToUTF8(word->GetText());
      while (!text.empty() && text.back() == ' ') text.pop_back();
      while (!text.empty() && text.front() == ' ') text.erase(0, 1);
      shown.push_back(text);
    }
    EXPECT_EQ(shown, c.LeftToRight);
    ASSERT_FALSE(words.empty());
    // A box holds its word's trailing blank, which the word draws on the side of its own direction: boxes
    // of neighbours in other directions share the blank's room, no more.
    for (std::size_t i = 1; i < words.size(); ++i)
      EXPECT_LE(words[i - 1]->GetBoundingRect().Right - 5, words[i]->GetBoundingRect().Left) << "words overlap";
    if (c.Left >= 0) {
      EXPECT_NEAR(words.front()->GetBoundingRect().Left, c.Left, 1);
    }
    if (c.Right >= 0) {
      EXPECT_NEAR(words.back()->GetBoundingRect().Right, c.Right, 1);
    }
  }
}

// Lines of a paragraph follow one another at their exact pitch, the font's line height at its exact size
// times the spacing multiple (Caladea 11 pt at 1.15: about 19.4 pixels), placed at the nearest whole pixels
// without the rounding adding up along the page.
TEST_F(DOCXDocumentTest, LinesKeepTheirExactPitch) {
  std::string words;
  for (int i = 0; i < 160; ++i) words += "measure layout ";
  const std::string paragraph =
      "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr><w:r><w:rPr>"
      "<w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\"/><w:sz w:val=\"22\"/></w:rPr><w:t>" + words +
      "</w:t></w:r></w:p>";
  test::TempFile file(".docx");
  WriteFile(file.Path(), BodyPackage(paragraph));
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  auto* page = dynamic_cast<TkwvDOCXPage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  std::vector<int> tops;
  std::function<void(const TkwDocItem*)> collect = [&](const TkwDocItem* item) {
    if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) tops.push_back(line->GetY());
    else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
      for (const TkwDocItem* child : composite->GetItems()) collect(child);
  };
  for (const TkwDocItem* item : page->GetDrawables()) collect(item);
  ASSERT_GE(tops.size(), 20u);
  const double pitch = Fonts::GetFace(u"Cambria", {}, -15)->GetLayoutLineHeight(11 * 96.0 / 72.0) * 276 / 240;
  ASSERT_NEAR(pitch, 19.4, 0.05);
  for (std::size_t k = 1; k < tops.size(); ++k)
    EXPECT_NEAR(tops[k] - tops[0], k * pitch, 0.51) << "line " << k;
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// The text items of a page in layout order, line by line.
std::vector<std::vector<const TkwTextitem*>> PageTextLines(TkwvDOCXDocument& document, int page) {
  std::vector<std::vector<const TkwTextitem*>> lines;
  std::function<void(const TkwDocItem*)> collect = [&](const TkwDocItem* item) {
    if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
      lines.emplace_back();
      for (const TkwDocItem* piece : line->GetItems())
        if (const auto* text = dynamic_cast<const TkwTextitem*>(piece)) lines.back().push_back(text);
    } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
      for (const TkwDocItem* child : composite->GetItems()) collect(child);
    }
  };
  auto* docxPage = dynamic_cast<TkwvDOCXPage*>(document.GetPage(page));
  if (docxPage != nullptr)
    for (const TkwDocItem* item : docxPage->GetDrawables()) collect(item);
  return lines;
}

// Words whose runs split them: each word's head and tail are runs of their own. A line breaks only at a
// blank, never between a word's runs, and the tail follows its head without a gap, in every alignment; in a
// justified line two blanks before a split word leave no gap inside it either.
TEST_F(DOCXDocumentTest, WordsSplitIntoRunsStayWhole) {
  const std::vector<std::pair<std::string, std::string>> words = {
      {"com", "plexity"}, {"ab", "c"}, {"pro", "ject"}, {"x", "yz"}, {"Lorem", "ipsum"}, {"de", "fence"}};
  std::string runs;
  for (int i = 0; i < 70; ++i) {
    const auto& [head, tail] = words[static_cast<std::size_t>(i) % words.size()];
    runs += "<w:r><w:t>" + head + "</w:t></w:r><w:r><w:t xml:space=\"preserve\">" + tail +
            (i % 5 == 4 ? "  " : " ") + "</w:t></w:r>";
  }
  for (const char* jc : {"left", "both", "right", "center"}) {
    SCOPED_TRACE(jc);
    test::TempFile file(".docx");
    WriteFile(file.Path(), BodyPackage("<w:p><w:pPr><w:jc w:val=\"" + std::string(jc) + "\"/></w:pPr>" + runs +
                                       "</w:p>"));
    TkwvDOCXDocument document;
    document.LoadFromFile(file.UPath(), u"");
    ASSERT_TRUE(document.GetIsLoaded());
    const auto lines = PageTextLines(document, 1);
    ASSERT_GE(lines.size(), 5u);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const auto& line = lines[l];
      ASSERT_FALSE(line.empty());
      for (std::size_t k = 0; k < line.size(); ++k) {
        std::string text = UnicodeToUTF8(line[k]->GetText());
        while (!text.empty() && text.back() == ' ') text.pop_back();
        const bool isTail =
            std::any_of(words.begin(), words.end(), [&](const auto& word) { return text == word.second; });
        if (!isTail) continue;
        ASSERT_GT(k, 0u) << "line " << l << " starts inside a word: " << text;
        EXPECT_NEAR(line[k]->GetBoundingRect().Left, line[k - 1]->GetBoundingRect().Right, 1)
            << "line " << l << ": gap before " << text;
      }
    }
  }
}

// Blanks at the end of a line hang past the edge, and the letters before them do not move: a right-aligned
// line ends its last letter at the margin, a centred one is centred on its letters.
TEST_F(DOCXDocumentTest, TrailingBlanksDoNotMoveAlignedText) {
  struct Case {
    const char* Jc;
    double Right;  // where the last letter ends
  };
  for (const Case& c : {Case{"right", 720}, Case{"center", -1}}) {
    SCOPED_TRACE(c.Jc);
    test::TempFile file(".docx");
    WriteFile(file.Path(), BodyPackage("<w:p><w:pPr><w:jc w:val=\"" + std::string(c.Jc) +
                                       "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Aligned text </w:t></w:r>"
                                       "<w:r><w:t xml:space=\"preserve\">  </w:t></w:r></w:p>"));
    TkwvDOCXDocument document;
    document.LoadFromFile(file.UPath(), u"");
    ASSERT_TRUE(document.GetIsLoaded());
    const auto lines = PageTextLines(document, 1);
    ASSERT_EQ(lines.size(), 1u);
    const TkwTextitem* first = nullptr;
    const TkwTextitem* last = nullptr;
    for (const TkwTextitem* piece : lines[0]) {
      if (piece->GetText().find_first_not_of(u' ') == UnicodeString::npos) continue;
      if (first == nullptr) first = piece;
      last = piece;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(UnicodeToUTF8(last->GetText()), "text");
    if (c.Right > 0) EXPECT_NEAR(last->GetBoundingRect().Right, c.Right, 1);
    else EXPECT_NEAR(first->GetBoundingRect().Left - 96, 720 - last->GetBoundingRect().Right, 2);
  }
}

// Text of the automatic colour (none stated, or "auto") on a dark cell fill is drawn white; text stated
// black stays black, and on a middle grey the automatic colour stays black.
TEST_F(DOCXDocumentTest, AutomaticColourTurnsWhiteOnDarkFills) {
  struct Case {
    const char* Fill;
    const char* Color;  // the run's w:color, none where empty
    bool White;
  };
  const Case cases[] = {
      {"000000", "", true},        {"000000", "auto", true},   {"1F3864", "", true},
      {"000000", "000000", false}, {"404040", "", false},      {"FFFFFF", "", false},
  };
  std::string rows;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string color = *c.Color != '\0' ? std::string("<w:color w:val=\"") + c.Color + "\"/>" : "";
    rows += std::string("<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/><w:shd w:val=\"clear\" "
                        "w:color=\"auto\" w:fill=\"") + c.Fill + "\"/></w:tcPr><w:p><w:r><w:rPr>" + color +
            "<w:sz w:val=\"32\"/></w:rPr><w:t>Row" + std::to_string(i) + "</w:t></w:r></w:p></w:tc></w:tr>";
  }
  test::TempFile file(".docx");
  WriteFile(file.Path(), BodyPackage("<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>"
                                     "<w:gridCol w:w=\"4000\"/></w:tblGrid>" + rows + "</w:tbl><w:p/>"));
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
  std::vector<const TkwTextitem*> texts;
  for (const auto& line : PageTextLines(document, 1))
    for (const TkwTextitem* piece : line) texts.push_back(piece);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("Row" + std::to_string(i));
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const TkwTextitem* piece) {
      return UnicodeToUTF8(piece->GetText()) == "Row" + std::to_string(i);
    });
    ASSERT_NE(found, texts.end());
    const TRect r = (*found)->GetBoundingRect();
    int light = 0;
    int dark = 0;
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, 1056); ++y)
      for (int x = std::max(r.Left, 0); x < std::min(r.Right, 816); ++x) {
        const Argb p = page.GetPixel(x, y);
        const int level = (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3;
        if (level > 200) ++light;
        if (level < 40) ++dark;
      }
    if (cases[i].White) EXPECT_GT(light, 20);
    else if (std::string(cases[i].Fill) == "FFFFFF") EXPECT_GT(dark, 20);
    else EXPECT_EQ(light, 0);
  }
}

// A table of a percentage width is drawn across that share of the text column (96 to 720), whatever its
// grid sums to, in fiftieths or with a per-cent sign, right to left and centred, and nested in a cell; an
// automatic width keeps the grid.
TEST_F(DOCXDocumentTest, PercentageWidthTablesStayWithinTheMargins) {
  const auto table = [](const std::string& tblPr, const std::vector<int>& grid, const std::string& content) {
    std::string xml = "<w:tbl><w:tblPr>" + tblPr + "<w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
      xml += std::string("<w:") + side + " w:val=\"single\" w:sz=\"8\" w:color=\"000000\"/>";
    xml += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (const int width : grid) xml += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
    xml += "</w:tblGrid><w:tr>";
    for (std::size_t i = 0; i < grid.size(); ++i)
      xml += "<w:tc>" + (i == 0 && !content.empty() ? content : "") + "<w:p><w:r><w:t>c" + std::to_string(i) +
             "</w:t></w:r></w:p></w:tc>";
    return xml + "</w:tr></w:tbl><w:p/>";
  };
  const std::string full = R"(<w:tblW w:w="5000" w:type="pct"/>)";
  struct Case {
    const char* Name;
    std::string Body;
    int Left, Right;
  };
  const Case cases[] = {
      {"grid wider than the text", table(full, {4000, 4000, 3000}, ""), 96, 720},
      {"grid narrower than the text", table(full, {3000, 3000, 3000}, ""), 96, 720},
      {"per-cent sign, right to left, centred",
       table(R"(<w:bidiVisual/><w:tblW w:w="100%" w:type="pct"/><w:jc w:val="center"/>)", {4000, 4000, 3000}, ""),
       96, 720},
      {"half", table(R"(<w:tblW w:w="2500" w:type="pct"/>)", {4000, 4000, 3000}, ""), 96, 408},
      {"nested", table(full, {9360}, table(full, {6000, 6000}, "")), 96, 720},
      {"automatic width", table(R"(<w:tblW w:w="0" w:type="auto"/>)", {3000, 3000, 3000}, ""), 96, 696},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempFile file(".docx");
    WriteFile(file.Path(), BodyPackage(c.Body));
    TkwvDOCXDocument document;
    document.LoadFromFile(file.UPath(), u"");
    ASSERT_TRUE(document.GetIsLoaded());
    const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
    int left = page.GetWidth();
    int right = -1;
    for (int y = 0; y < page.GetHeight(); ++y)
      for (int x = 0; x < page.GetWidth(); ++x) {
        const Argb p = page.GetPixel(x, y);
        if (RedOf(p) + GreenOf(p) + BlueOf(p) >= 3 * 128) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    EXPECT_NEAR(left, c.Left, 1);
    EXPECT_NEAR(right, c.Right, 1);
  }
}

// The colour most pixels of the rectangle have (the fill behind a word) and how many of its pixels are near
// white and near black.
struct TWordPixels {
  Argb Background = 0;
  int Light = 0;
  int Dark = 0;
};

TWordPixels WordPixels(const Bitmap& page, const TRect& r) {
  std::map<Argb, int> counts;
  TWordPixels result;
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, page.GetHeight()); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, page.GetWidth()); ++x) {
      const Argb p = page.GetPixel(x, y);
      ++counts[p];
      const int level = (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3;
      if (level > 200) ++result.Light;
      if (level < 40) ++result.Dark;
    }
  int most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) {
      most = count;
      result.Background = colour;
    }
  return result;
}

// Paragraph and run shading (stated on the paragraph or the run, or through their styles) fill behind the
// text; text of the automatic colour is white on the darker fills, a highlight wins over run shading, the
// nearest fill counts, and a shading stated empty ("nil", a clear pattern over "auto") undoes a style's.
TEST_F(DOCXDocumentTest, ParagraphAndRunShading) {
  struct Case {
    const char* PPr;
    const char* RPr;
    std::uint32_t Fill;  // 0xRRGGBB behind the word
    bool White;          // the word is drawn white
  };
  const Case cases[] = {
      {R"(<w:shd w:val="clear" w:color="auto" w:fill="1F3864"/>)", "", 0x1F3864, true},
      {R"(<w:shd w:val="solid" w:color="1F3864" w:fill="auto"/>)", "", 0x1F3864, true},
      {R"(<w:shd w:val="pct50" w:color="000000" w:fill="FFFFFF"/>)", "", 0x808080, false},
      {R"(<w:shd w:val="pct12" w:color="auto" w:fill="auto"/>)", "", 0xE0E0E0, false},
      {R"(<w:pStyle w:val="Dark"/>)", "", 0x1F3864, true},
      {R"(<w:pStyle w:val="Dark"/><w:shd w:val="nil"/>)", "", 0xFFFFFF, false},
      {R"(<w:pStyle w:val="Dark"/><w:shd w:val="clear" w:color="auto" w:fill="auto"/>)", "", 0xFFFFFF, false},
      {"", R"(<w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/>)", 0xFFFF00, false},
      {"", R"(<w:shd w:val="clear" w:color="auto" w:fill="000000"/>)", 0x000000, true},
      {"", R"(<w:rStyle w:val="Inverse"/>)", 0x000000, true},
      {"", R"(<w:shd w:val="clear" w:color="auto" w:fill="000000"/><w:highlight w:val="yellow"/>)", 0xFFFF00, false},
      {R"(<w:shd w:val="clear" w:color="auto" w:fill="000000"/>)",
       R"(<w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/>)", 0xFFFF00, false},
      {R"(<w:shd w:val="clear" w:color="auto" w:fill="000000"/>)", R"(<w:color w:val="000000"/>)", 0x000000, false},
  };
  std::string paragraphs;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    paragraphs += std::string("<w:p><w:pPr>") + cases[i].PPr + "</w:pPr><w:r><w:rPr>" + cases[i].RPr +
                  "<w:sz w:val=\"32\"/></w:rPr><w:t>Word" + std::to_string(i) + "</w:t></w:r></w:p><w:p/>";
  const std::string styles =
      "<w:styles " + std::string(kNs) + ">"
      R"(<w:style w:type="paragraph" w:styleId="Dark"><w:name w:val="Dark"/><w:pPr><w:shd w:val="clear" )"
      R"(w:color="auto" w:fill="1F3864"/></w:pPr></w:style><w:style w:type="character" w:styleId="Inverse">)"
      R"(<w:name w:val="Inverse"/><w:rPr><w:shd w:val="clear" w:color="auto" w:fill="000000"/></w:rPr></w:style>)"
      "</w:styles>";
  std::vector<std::uint8_t> package = BodyPackage(paragraphs, styles);
  test::TempFile file(".docx");
  WriteFile(file.Path(), package);
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  std::map<std::string, TWordPixels> seenByWord;
  for (int index = 1; index <= document.GetPageCount(); ++index) {
    const Bitmap page = test::DrawPage(document.GetPage(index), 816, 1056, 0);
    for (const auto& line : PageTextLines(document, index))
      for (const TkwTextitem* piece : line)
        seenByWord[UnicodeToUTF8(piece->GetText())] = WordPixels(page, piece->GetBoundingRect());
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("Word" + std::to_string(i));
    const auto found = seenByWord.find("Word" + std::to_string(i));
    ASSERT_NE(found, seenByWord.end());
    const TWordPixels& seen = found->second;
    const std::uint32_t fill = cases[i].Fill;
    EXPECT_NEAR(RedOf(seen.Background), (fill >> 16) & 0xFF, 2);
    EXPECT_NEAR(GreenOf(seen.Background), (fill >> 8) & 0xFF, 2);
    EXPECT_NEAR(BlueOf(seen.Background), fill & 0xFF, 2);
    if (cases[i].White) EXPECT_GT(seen.Light, 20);
    else EXPECT_GT(seen.Dark, 20);
  }
}

// Consecutive paragraphs of the same shading (an empty one among them) make one box, the spacing between
// them filled; the box spans the text column between the indents, and a paragraph of another shading starts
// a box of its own.
TEST_F(DOCXDocumentTest, ParagraphShadingJoinsAcrossSpacing) {
  const auto paragraph = [](const char* fill, const char* text, const char* more = "") {
    return std::string("<w:p><w:pPr><w:spacing w:after=\"480\"/><w:ind w:left=\"720\" w:right=\"1440\"/>") + more +
           "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + fill + "\"/></w:pPr><w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
  };
  test::TempFile file(".docx");
  const std::string empty = R"(<w:p><w:pPr><w:spacing w:after="480"/><w:ind w:left="720" w:right="1440"/>)"
                            R"(<w:shd w:val="clear" w:color="auto" w:fill="1F3864"/></w:pPr></w:p>)";
  WriteFile(file.Path(), BodyPackage(paragraph("1F3864", "First") + empty + paragraph("1F3864", "Second") +
                                     paragraph("C00000", "Third")));
  TkwvDOCXDocument document;
  document.LoadFromFile(file.UPath(), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  std::map<std::string, TRect> words;
  for (const auto& line : PageTextLines(document, 1))
    for (const TkwTextitem* piece : line) words[UnicodeToUTF8(piece->GetText())] = piece->GetBoundingRect();
  ASSERT_EQ(words.count("First") + words.count("Second") + words.count("Third"), 3u);
  const Bitmap page = test::DrawPage(document.GetPage(1), 816, 1056, 0);
  const auto navy = [&](int x, int y) {
    const Argb p = page.GetPixel(x, y);
    return RedOf(p) == 0x1F && GreenOf(p) == 0x38 && BlueOf(p) == 0x64;
  };
  // Left indent 720 twips (x 144), right indent 1440 (x 624).
  for (int y = words["First"].Top; y < words["Second"].Bottom; ++y) ASSERT_TRUE(navy(620, y)) << y;
  const int gap = words["First"].Bottom + 10;  // in the spacing between the two, clear of the text
  EXPECT_TRUE(navy(145, gap));
  EXPECT_FALSE(navy(142, gap));
  EXPECT_TRUE(navy(622, gap));
  EXPECT_FALSE(navy(626, gap));
  // The spacing after the last navy paragraph stays white, and the next box is red.
  EXPECT_EQ(page.GetPixel(300, words["Second"].Bottom + 10), MakeArgb(255, 255, 255, 255));
  EXPECT_EQ(page.GetPixel(300, words["Third"].Top + 2), MakeArgb(255, 0xC0, 0, 0));
}

// A package of the given body (inside w:body) and header and footer parts ("hdr1.xml" = "<w:hdr ...>").
std::vector<std::uint8_t> PackageWithParts(const std::string& body, const std::map<std::string, std::string>& parts) {
  std::string relationships = std::string(kRelsHead);
  std::map<std::string, std::string> files = {
      {"_rels/.rels", std::string(kRelsHead) +
                          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/)"
                          R"(2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
      {"word/document.xml", "<w:document " + std::string(kNs) +
                                R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                                "<w:body>" + body + "</w:body></w:document>"}};
  for (const auto& [name, xml] : parts) {
    const std::string id = name.substr(0, name.find('.'));
    const std::string type = xml.rfind("<w:hdr", 0) == 0 ? "header" : "footer";
    relationships += "<Relationship Id=\"" + id +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
                     "\" Target=\"" + name + "\"/>";
    files["word/" + name] = xml;
  }
  files["word/_rels/document.xml.rels"] = relationships + "</Relationships>";
  return test::MakeFolderPackage(files);
}

std::string FieldRuns(const std::string& instruction) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + instruction +
         " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

std::string TextRun(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

// Sections sharing one header and footer of page fields, numbering restarting in another format in some and
// going on in others, one and two pages long: each page shows its own number in its section's format, its
// number in the field's own format, and the page count.
TEST_F(DOCXDocumentTest, SectionsSharingPageFieldsShowEachPagesNumbers) {
  const std::string ns = std::string(kNs) +
                         R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
  const std::map<std::string, std::string> parts = {
      {"h1.xml", "<w:hdr " + ns + "><w:p>" + TextRun("Head ") + FieldRuns("PAGE") + "</w:p></w:hdr>"},
      {"f1.xml", "<w:ftr " + ns + "><w:p>" + TextRun("Page ") + FieldRuns("PAGE") + TextRun(" of ") +
                     FieldRuns("NUMPAGES") + TextRun(" / ") + FieldRuns("PAGE \\* ALPHABETIC") + "</w:p></w:ftr>"}};
  // Per section: its number format and start (none: going on), and whether it takes two pages.
  const struct {
    const char* Format;
    int Start;
    bool TwoPages;
  } sections[] = {{"lowerRoman", 1, true}, {"decimal", 5, false}, {nullptr, -1, true},
                  {"upperRoman", 9, false}, {"upperLetter", 27, true}, {nullptr, -1, false}};
  std::string body;
  int index = 0;
  for (const auto& section : sections) {
    body += "<w:p>" + TextRun("Body " + std::to_string(index++)) + "</w:p>";
    if (section.TwoPages) body += R"(<w:p><w:r><w:br w:type="page"/><w:t>more</w:t></w:r></w:p>)";
    body += R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="h1"/>)"
            R"(<w:footerReference w:type="default" r:id="f1"/><w:pgSz w:w="12240" w:h="15840"/>)"
            R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720"/>)";
    if (section.Format != nullptr)
      body += std::string("<w:pgNumType w:fmt=\"") + section.Format + "\" w:start=\"" +
              std::to_string(section.Start) + "\"/>";
    body += "</w:sectPr></w:pPr></w:p>";
  }
  const std::string path = testing::TempDir() + "/kw_sections_page_fields.docx";
  WriteFile(path, PackageWithParts(body, parts));
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(path), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  // The numbers each page shows: the section's format, then as letters.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"i", "A"}, {"ii", "B"}, {"5", "E"}, {"6", "F"}, {"7", "G"}, {"IX", "I"}, {"AA", "AA"}, {"BB", "BB"}, {"29", "CC"}};
  ASSERT_EQ(document.GetPageCount(), static_cast<int>(expected.size()));
  for (int page = 1; page <= document.GetPageCount(); ++page) {
    SCOPED_TRACE(page);
    const std::vector<std::string> lines = PageLines(document, page);
    const auto& [number, letters] = expected[static_cast<std::size_t>(page - 1)];
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Head " + number), lines.end()) << lines.front();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Page " + number + " of " + std::to_string(expected.size()) + " / " + letters),
              lines.end())
        << lines.back();
  }
  std::remove(path.c_str());
}

// Tables nested 200 deep, each level's cell labelled and then holding the next level, "leaf" innermost: the
// pages show every label once, the deepest levels flattened into the cell that holds them.
TEST_F(DOCXDocumentTest, DeeplyNestedTablesShowEveryLabel) {
  constexpr int kDepth = 200;
  std::string body;
  for (int i = kDepth - 1; i >= 0; --i)
    body += R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="9000"/></w:tblGrid><w:tr><w:tc><w:p>)" +
            TextRun("d" + std::to_string(i)) + "</w:p>";
  body += "<w:p>" + TextRun("leaf") + "</w:p>";
  for (int i = 0; i < kDepth; ++i) body += "<w:p/></w:tc></w:tr></w:tbl>";
  body += "<w:p/>";
  const std::string path = testing::TempDir() + "/kw_nested_tables_200.docx";
  WriteFile(path, PackageWithParts(body, {}));
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(path), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  std::map<std::string, int> shown;
  for (int page = 1; page <= document.GetPageCount(); ++page)
    for (const TkwTextitem* item : PageItems(document, page)) ++shown[UnicodeToUTF8(item->GetText())];
  std::string missing;
  for (int i = 0; i < kDepth; ++i)
    if (shown["d" + std::to_string(i)] != 1) missing += " d" + std::to_string(i);
  EXPECT_EQ(missing, "");
  EXPECT_EQ(shown["leaf"], 1);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kw
