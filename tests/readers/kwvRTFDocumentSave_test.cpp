// The RTF document type's saving half: converters of reflowed content, Save to streams and files, and
// what a failed save leaves behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "PTextDocument.h"
#include "RTFGroupBalance.h"
#include "CorpusTestUtil.h"
#include "ReflowLayoutBuilder.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwRTFHeader.h"
#include "kwRTFTagHandlers.h"
#include "kwRTFTable.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvRTFDocument.h"
#include "kwvTextDocument.h"
#include "kwWordDOMParagraphs.h"

namespace kw {
namespace {

std::filesystem::path UniqueTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kw_rtf_save_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A formatter paragraph of text elements the test owns.
struct TParagraph {
  TkwFormatterParagraph Paragraph;
  std::vector<std::unique_ptr<TkwTextElement>> Elements;
  std::vector<std::unique_ptr<TkwFormatterTab>> Tabs;

  TkwTextElement& Add(const std::u16string& text, const char16_t* font = u"Arial", int size = 10,
                      TkwBreakType textBreak = TkwBreakType::btNone) {
    auto element = std::make_unique<TkwTextElement>();
    element->SetText(text);
    if (font != nullptr) {
      auto f = std::make_unique<TkwFont>();
      f->Name = font;
      f->Size = size;
      element->SetFont(std::move(f));
    }
    element->SetTextBreak(textBreak);
    Paragraph.GetDocItems().Add(element.get());
    Elements.push_back(std::move(element));
    return *Elements.back();
  }
  void Tab(double position) {
    Tabs.push_back(std::make_unique<TkwFormatterTab>());
    Tabs.back()->SetPosition(position);
    Paragraph.GetTabs().Add(Tabs.back().get());
  }
};

std::string Encode(TkwRTFDocument& document, const TkwFormatterParagraph& paragraph) {
  return document.ConvertFormatterParagraph(paragraph, {rtf::TkwRTFParagraphDestination::pdPage})->Encode();
}

TEST(TkwRTFDocumentSaveTest, ConvertFormatterParagraph) {
  TkwRTFDocument document;
  TParagraph p;
  p.Paragraph.SetSpaceBefore(6);
  p.Paragraph.SetLeftIndent(10);
  p.Paragraph.SetHAlignment(TkwHAlignment::haCenter);
  p.Add(u"Title", u"Times New Roman", 12);
  p.Add(u"", nullptr, 8, TkwBreakType::btLine);  // the builder's closing element
  p.Add(u" more", u"", 12);                       // a font without a name
  const std::string rtf = Encode(document, p.Paragraph);
  EXPECT_NE(rtf.find("\\sb120"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\li150"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\qc"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\fs24"), std::string::npos) << rtf;
  EXPECT_EQ(Count(rtf, "\\expndtw"), 2) << "no run of the closing element: " << rtf;
  // The runs' fonts entered the table, the nameless one under the platform's default name.
  const std::string header = document.GetRTFHeader().Encode();
  EXPECT_NE(header.find("{\\f0 Times New Roman;}{\\f1 Arial;}}"), std::string::npos) << header;
}

// A reflowed PDF's clones of the standard faces (URW, TeX Gyre, Liberation, Croscore) enter the font table under
// the standard face's name, which word processors have; other names stay, with the kind of face they are.
TEST(TkwRTFDocumentSaveTest, ClonesOfStandardFacesTakeTheirNames) {
  TkwRTFDocument document;
  TParagraph p;
  const struct {
    const char16_t* Name;
    TkwFontFamily Family;
  } fonts[] = {
      {u"NimbusRomNo9L", TkwFontFamily::ffRoman}, {u"Nimbus Sans", TkwFontFamily::ffSwiss},
      {u"NimbusMonL", TkwFontFamily::ffModern},   {u"CMR10", TkwFontFamily::ffRoman},
      {u"LiberationSerif", TkwFontFamily::ffRoman}, {u"Carlito", TkwFontFamily::ffSwiss},
      {u"Helvetica", TkwFontFamily::ffSwiss},     {u"TeXGyreTermes", TkwFontFamily::ffRoman},
      {u"NimbusSansNarrow", TkwFontFamily::ffSwiss}, {u"Nimbus.Roman", TkwFontFamily::ffRoman},
  };
  for (const auto& font : fonts) {
    TkwTextElement& element = p.Add(u"word ", font.Name);
    element.GetFont()->FontFamily.Include(font.Family);
  }
  Encode(document, p.Paragraph);
  const std::string header = document.GetRTFHeader().Encode();
  EXPECT_NE(header.find("{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}{\\f2\\fmodern Courier New;}"
                        "{\\f3\\froman CMR10;}{\\f4\\fswiss Calibri;}{\\f5\\fswiss Helvetica;}"
                        "{\\f6\\fswiss Arial Narrow;}{\\f7\\froman Nimbus.Roman;}}"),
            std::string::npos)
      << header;
}

// A run after a tab takes the paragraph's tab stops in order, in twips from points; a tab with none left
// raises.
TEST(TkwRTFDocumentSaveTest, TabsTakeTheParagraphsStops) {
  TkwRTFDocument document;
  TParagraph p;
  p.Add(u"Name");
  p.Add(u"Size", u"Arial", 10, TkwBreakType::btTab);
  p.Add(u"Kind", u"Arial", 10, TkwBreakType::btTab);
  p.Tab(72);
  p.Tab(144);
  const std::string rtf = Encode(document, p.Paragraph);
  // The stops once, before the text; the runs write their tabs only.
  EXPECT_NE(rtf.find("\\tx1440\\tx2880\\f"), std::string::npos) << rtf;
  EXPECT_LT(rtf.find("\\tx2880"), rtf.find("Name")) << rtf;
  EXPECT_NE(rtf.find("\\tab Size"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\tab Kind"), std::string::npos) << rtf;
  // A right stop with a dot leader keeps its kind and leader.
  p.Paragraph.GetTabs().GetItem(1)->SetTabStopValue(TkwTabStopValue::tsvEnd);
  p.Paragraph.GetTabs().GetItem(1)->SetLeadingChar(TkwTabStopChar::tscDot);
  EXPECT_NE(Encode(document, p.Paragraph).find("\\tx1440\\tqr\\tldot\\tx2880\\f"), std::string::npos);
  p.Add(u"More", u"Arial", 10, TkwBreakType::btTab);
  EXPECT_THROW(Encode(document, p.Paragraph), EArgumentOutOfRangeException);
}

// Font names with braces and backslashes are escaped in the font table and read back as written; text
// beyond code page 1252 is kept as Unicode.
TEST(TkwRTFDocumentSaveTest, FontNamesAndTextRoundTrip) {
  TkwRTFDocument document;
  TParagraph p;
  p.Add(u"A {brace} and \\ back \u03b1\u4e2d", u"Odd{Font}\\Name", 11);
  document.ConvertFormatterParagraph(p.Paragraph, {rtf::TkwRTFParagraphDestination::pdPage});
  const std::string table = document.GetRTFHeader().Encode();
  std::string why;
  EXPECT_TRUE(rtf::testing::GroupsBalanced(table + "}", why)) << why << table;
  const std::string body = Encode(document, p.Paragraph);
  EXPECT_TRUE(rtf::testing::GroupsBalanced("{" + body + "}", why)) << why << body;
  // Read back by the RTF reader.
  const std::string whole = document.GetRTFHeader().Encode() + body + "}";
  TkwDocumentMediator mediator(nullptr);
  readers::TkwRTFTagHandler handler(mediator);
  readers::TkwRTFTokenizer tokenizer(whole, false);
  handler.StartParsing(tokenizer);
  ASSERT_EQ(handler.GetFontTable().count("0"), 1u);
  EXPECT_EQ(handler.GetFontTable().at("0").Name, u"Odd{Font}\\Name");
  ASSERT_EQ(handler.GetElements().GetCount(), 1);
  std::u16string text;
  for (TkwDocItem* run : dynamic_cast<TkwParagraph&>(*handler.GetElements().GetItem(0)).GetItems())
    if (auto* r = dynamic_cast<TkwRun*>(run))
      for (TkwDocItem* item : r->GetItems())
        if (auto* t = dynamic_cast<TkwTextitem*>(item)) text += t->GetText();
  EXPECT_EQ(text, u"A {brace} and \\ back \u03b1\u4e2d");
}

TEST(TkwRTFDocumentSaveTest, ConvertFormatterTable) {
  TkwRTFDocument document;
  TkwFormatterTable table;
  TkwFormatterTableRow row;
  TkwFormatterTableCell left, right;
  left.SetWidth(75);
  right.SetWidth(37.5);
  TParagraph a, b;
  a.Add(u"left");
  b.Add(u"right");
  left.GetDocItems().Add(&a.Paragraph);
  right.GetDocItems().Add(&b.Paragraph);
  row.GetCells().Add(&left);
  row.GetCells().Add(&right);
  table.GetRows().Add(&row);
  const auto converted = document.ConvertFormatterTable(table);
  ASSERT_EQ(converted->GetRowCount(), 1);
  const auto& cells = converted->GetRow(0);
  ASSERT_EQ(cells.GetCount(), 2);
  EXPECT_DOUBLE_EQ(cells[0]->GetWidth(), 1500);
  EXPECT_DOUBLE_EQ(cells[1]->GetWidth(), 750);
  EXPECT_DOUBLE_EQ(cells[0]->GetRight(), 100);
  EXPECT_DOUBLE_EQ(cells[1]->GetRight(), 150);
  const std::string rtf = converted->Encode();
  EXPECT_NE(rtf.find("\\cellx1500"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\cellx2250"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("left"), std::string::npos);
  EXPECT_NE(rtf.find("\\intbl"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------
// Saving pages of positioned text.

const char16_t* const kText =
    u"The reflow rebuilds flowing text from positioned runs. Every run lies on one baseline, and the "
    u"analyser gathers the runs of a page into lines, from left to right, before blocks, columns and "
    u"paragraphs are found. Gaps between character boxes become blanks again where the producer left them out.";

// A source of pages set by the layout builder: a heading over two columns, and a page of one column.
class TBuiltSource {
 public:
  // width, height: the pages' size in points.
  explicit TBuiltSource(double width = 612, double height = 792) {
    for (int n = 0; n < 2; ++n) {
      auto builder = std::make_unique<test::TLayoutBuilder>(test::TGranularity::Word);
      if (n == 0) {
        builder->Line({u"Reflow", u"of", u"positioned", u"text"}, 220, 80, test::TBuildStyle{u"Arial", 16, true});
        builder->Paragraph(kText, 72, 124, 210, test::TBuildStyle{}, true);
        builder->Paragraph(kText, 330, 124, 210, test::TBuildStyle{}, true);
      } else {
        builder->Paragraph(kText, 72, 100, 468, test::TBuildStyle{}, true);
      }
      auto page = std::make_unique<test::TPTextPage>();
      page->Page.SetPageWidth(width);
      page->Page.SetPageHeight(height);
      // The builder keeps its elements; the page refers to them.
      for (TkwDocItem* item : builder->GetPage().GetDocItems()) page->Page.GetDocItems().Add(item);
      pages.push_back(std::move(page));
      FBuilders.push_back(std::move(builder));
    }
    Document.Load(std::move(pages));
  }
  ~TBuiltSource() {
    for (auto& page : Document.GetPages()) page->Page.GetDocItems().Clear();
  }
  test::TPTextFileDocument Document;

 private:
  test::TPTextDocument pages;
  std::vector<std::unique_ptr<test::TLayoutBuilder>> FBuilders;
};

std::string SaveToStream(TkwRTFDocument& document) {
  MemoryStream stream;
  document.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&stream); });
  EXPECT_TRUE(document.Save());
  // The stream stays the caller's and open.
  stream.WriteBuffer("!", 1);
  const auto bytes = stream.GetBytes();
  return std::string(bytes.begin(), bytes.end() - 1);
}

TEST(TkwRTFDocumentSaveTest, PagesToStream) {
  TBuiltSource source;
  TkwRTFDocument document;
  document.Assign(source.Document, u"");
  const std::string rtf = SaveToStream(document);
  ASSERT_TRUE(rtf.starts_with("{\\rtf1"));
  EXPECT_TRUE(rtf.ends_with("}"));
  std::string why;
  EXPECT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  // Each page starts a new page; the two columns of the first are one continuous column section with one break.
  EXPECT_EQ(Count(rtf, "\\sectd{\\dntblnsbdb"), 2);
  EXPECT_EQ(Count(rtf, "\\sectd\\sbkpage{"), 0);
  EXPECT_EQ(Count(rtf, "\\sectd\\sbknone{"), 1);
  EXPECT_EQ(Count(rtf, "\\cols2"), 1);
  EXPECT_EQ(Count(rtf, "\\pgwsxn12240\\pghsxn15840\\marglsxn1440"), 3)
      << "letter pages, 72-point margins in every section";
  EXPECT_EQ(Count(rtf, "\\column"), 1);
  EXPECT_NE(rtf.find("positioned"), std::string::npos);
  // Each page was written into the body as it came: no section of the writer stays.
  EXPECT_EQ(document.GetDocArea().GetSections().GetCount(), 0);
  EXPECT_EQ(document.GetRTFBodySize(), rtf.size() - rtf.find("\\paperw", rtf.find("\\paperw") + 1) - 1);
  // The source's pages keep their elements as they were.
  const auto* first = static_cast<const TkwTextElement*>(source.Document.GetPages()[0]->Page.GetDocItems()[0]);
  EXPECT_EQ(first->GetText(), u"Reflow");
}

// Runs of blanks only (at line ends, and on a baseline of their own between two lines) take no part in the
// reflow: the two lines stay one paragraph.
TEST(TkwRTFDocumentSaveTest, RunsOfBlanksAreLeftOut) {
  test::TPTextFileDocument source;
  source.LoadFromFile(UTF8ToUnicode(KW_TEST_DATA_DIR "/reflow/blank-runs.ptext"), u"");
  ASSERT_EQ(source.GetPageCount(), 1);
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  EXPECT_NE(rtf.find("Runs of blanks stand between "), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("this paragraph\\par}"), std::string::npos) << rtf;
  EXPECT_EQ(Count(rtf, "\\par}"), 1) << rtf;
}

// The page size comes from the source in its measurement unit, whichever it is.
TEST(TkwRTFDocumentSaveTest, PageSizeInAnyUnit) {
  for (const TkwMeasurementUnit unit :
       {TkwMeasurementUnit::muPixels, TkwMeasurementUnit::muPoints, TkwMeasurementUnit::muInches}) {
    TBuiltSource source;
    source.Document.SetMeasurementUnit(unit);
    TkwRTFDocument document;
    document.Assign(source.Document, u"2");
    const std::string rtf = SaveToStream(document);
    EXPECT_EQ(Count(rtf, "\\pgwsxn12240\\pghsxn15840"), 1) << static_cast<int>(unit);
  }
}

// Margins take at most a quarter of the page's width and of its height, so that a small page keeps half of
// itself for its text, and give way to text that reaches into them on the page.
TEST(TkwRTFDocumentSaveTest, MarginsLeaveHalfOfThePage) {
  struct TCase {
    double Width;
    double Height;
    const char* Section;
  };
  const TCase cases[] = {
      {612, 792, "\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margrsxn1440\\margtsxn1440\\margbsxn1440"},
      // The text reaches past the right margin, and there the margin gives way to it. Its last line on the page
      // has its baseline 11 points above the foot: the bottom margin gives way to it, keeping 2% of the page's
      // height below (margins are whole points).
      {384, 111, "\\pgwsxn7680\\pghsxn2220\\marglsxn1440\\margrsxn0\\margtsxn540\\margbsxn160"},
      {200, 100, "\\pgwsxn4000\\pghsxn2000\\marglsxn1000\\margrsxn0\\margtsxn500\\margbsxn0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Section);
    TBuiltSource source(c.Width, c.Height);
    TkwRTFDocument document;
    document.Assign(source.Document, u"2");
    EXPECT_EQ(Count(SaveToStream(document), c.Section), 1);
  }
}

// The paragraphs the RTF reader finds, those in sections included.
template <typename TList>
void CollectParagraphs(const TList& items, std::vector<const TkwParagraph*>& out) {
  for (const auto& entry : items) {
    const TkwDocItem* item = &*entry;
    if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(item))
      out.push_back(paragraph);
    else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
      CollectParagraphs(composite->GetItems(), out);
  }
}

// A reflow fixture (tests/data/reflow) saved as RTF and read back by the RTF reader.
struct TReadBack {
  explicit TReadBack(const char16_t* fixture) {
    test::TPTextFileDocument source;
    source.LoadFromFile(UTF8ToUnicode(KW_TEST_DATA_DIR "/reflow/") + fixture, u"");
    TkwRTFDocument document;
    document.Assign(source, u"");
    Rtf = SaveToStream(document);
    readers::TkwRTFTokenizer tokenizer(Rtf, false);
    Handler.StartParsing(tokenizer);
    CollectParagraphs(Handler.GetElements(), Paragraphs);
  }
  std::string Rtf;
  TkwDocumentMediator Mediator{nullptr};
  readers::TkwRTFTagHandler Handler{Mediator};
  std::vector<const TkwParagraph*> Paragraphs;
};

// The text of a paragraph's runs.
std::u16string TextOf(const TkwParagraph& paragraph) {
  std::u16string text;
  for (TkwDocItem* run : paragraph.GetItems())
    if (auto* r = dynamic_cast<TkwRun*>(run))
      for (TkwDocItem* item : r->GetItems())
        if (auto* t = dynamic_cast<TkwTextitem*>(item)) text += t->GetText();
  return text;
}

// The numbers after each occurrence of a control word.
std::vector<long> Values(const std::string& rtf, const std::string& word) {
  std::vector<long> values;
  for (std::size_t at = rtf.find(word); at != std::string::npos; at = rtf.find(word, at + 1)) {
    const std::size_t start = at + word.size();
    if (start < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[start])) || rtf[start] == '-'))
      values.push_back(std::stol(rtf.substr(start, 12)));
  }
  return values;
}

// The section line of the RTF that holds the "\\cols2" found at columns, with its two columns' widths and the
// gaps after them (twips); checks that they fit the letter page's text width.
struct TTwoColumns {
  std::string Section;
  std::vector<long> Widths;
  std::vector<long> Gaps;
};
TTwoColumns TwoColumnsAt(const std::string& rtf, std::size_t columns) {
  TTwoColumns two;
  const std::size_t start = rtf.rfind("\\sectd", columns);
  two.Section = rtf.substr(start, rtf.find('\n', columns) - start);
  two.Widths = Values(two.Section, "\\colw");
  two.Gaps = Values(two.Section, "\\colsr");
  EXPECT_EQ(two.Widths.size(), 2u) << two.Section;
  EXPECT_EQ(two.Gaps.size(), 2u) << two.Section;
  if (two.Widths.size() != 2 || two.Gaps.size() != 2) return two;
  const long left = Values(two.Section, "\\marglsxn").at(0);
  const long right = Values(two.Section, "\\margrsxn").at(0);
  EXPECT_LE(two.Widths[0] + two.Gaps[0] + two.Widths[1] + two.Gaps[1], 12240 - left - right) << two.Section;
  return two;
}

// Two columns running from 36 to 576 points on glyph boxes 0.12 points high, under a tilted heading
// (scripts/make_reflow_page_fit_fixtures.py), read back by the RTF reader: the columns and their gap fit the
// section's text width, no paragraph is narrower than its 260-point lines, the line spacing is single, and the
// heading's climbing words are one paragraph.
TEST(TkwRTFDocumentSaveTest, WideColumnsOfThinGlyphsFitThePage) {
  const TReadBack back(u"wide-columns.ptext");
  const std::string& rtf = back.Rtf;
  const std::size_t columns = rtf.find("\\cols2");
  ASSERT_NE(columns, std::string::npos) << rtf;
  const TTwoColumns two = TwoColumnsAt(rtf, columns);
  ASSERT_EQ(two.Widths.size(), 2u);
  const std::vector<long>& widths = two.Widths;
  EXPECT_GE(std::min(widths[0], widths[1]), 260 * 20) << two.Section;

  int texts = 0;
  bool heading = false;
  for (const TkwParagraph* paragraph : back.Paragraphs) {
    const std::u16string text = TextOf(*paragraph);
    if (text.empty()) continue;
    ++texts;
    heading = heading || text.starts_with(u"A tilted heading");
    const TkwParagraphProperties* p = paragraph->GetParagraphProperties();
    ASSERT_NE(p, nullptr);
    if (p->GetLineSpacingRule() == TkwSpacingRule::srAuto) {
      EXPECT_LE(p->GetLineSpacing(), 300) << UnicodeToUTF8(text);
    }
    if (text.starts_with(u"A ")) continue;
    EXPECT_LE(std::max(p->GetLeftIndent(), 0) + std::max(p->GetRightIndent(), 0),
              std::min(widths[0], widths[1]) - 260 * 20)
        << UnicodeToUTF8(text);
  }
  EXPECT_GE(texts, 3);
  EXPECT_TRUE(heading) << rtf;
}

// Prose beside a column of short labels (scripts/make_reflow_page_fit_fixtures.py, 5 points a character), read
// back by the RTF reader: on page 1 "8" over "9", set a letter a line; on page 2 "3 : 4", 25 points wide on one
// line. Each label's column holds the label on one line with a tenth more for a wider face (a 10-point face sets
// "8 9" about 14 points wide), its paragraph's indents leave it that room, and the columns fit the text width.
TEST(TkwRTFDocumentSaveTest, ColumnOfShortLabelsKeepsThemOnOneLine) {
  const TReadBack back(u"narrow-labels.ptext");
  const std::string& rtf = back.Rtf;
  struct TLabel {
    std::u16string Text;
    long Width;  // twips
  };
  const TLabel labels[] = {{u"8 9", 14 * 20}, {u"3 : 4", 25 * 20 * 11 / 10}};
  std::size_t columns = 0;
  for (const TLabel& label : labels) {
    SCOPED_TRACE(UnicodeToUTF8(label.Text));
    columns = rtf.find("\\cols2", columns + 1);
    ASSERT_NE(columns, std::string::npos) << rtf;
    const TTwoColumns two = TwoColumnsAt(rtf, columns);
    ASSERT_EQ(two.Widths.size(), 2u);
    const std::vector<long>& widths = two.Widths;
    const std::string& section = two.Section;
    EXPECT_GE(widths[1], label.Width) << section;
    int found = 0;
    for (const TkwParagraph* paragraph : back.Paragraphs) {
      std::u16string text = TextOf(*paragraph);
      while (!text.empty() && text.back() == u' ') text.pop_back();
      if (text != label.Text) continue;
      ++found;
      const TkwParagraphProperties* p = paragraph->GetParagraphProperties();
      ASSERT_NE(p, nullptr);
      EXPECT_LE(
          std::max(p->GetLeftIndent(), 0) + std::max(p->GetRightIndent(), 0) + std::max(p->GetFirstLineIndent(), 0),
          widths[1] - label.Width);
    }
    EXPECT_EQ(found, 1) << rtf;
  }
}

// A newsletter's contents column (scripts/make_reflow_page_fit_fixtures.py): entries padded out to their page
// numbers with blanks, or set as a label and a number apart, above prose that runs down to 48 points from the
// foot of the page. Each entry is a paragraph of its own, set from the left, its number reached by a tab to a
// right stop without a leader; the prose stays one paragraph. The page's text starts 38 points from its top and
// ends 48 points from its foot: the top and bottom margins give way to it, so that the page holds its text.
TEST(TkwRTFDocumentSaveTest, ContentsPaddedWithBlanksGetRightStops) {
  const TReadBack back(u"padded-contents.ptext");
  const std::string& rtf = back.Rtf;
  const std::pair<const char*, const char*> entries[] = {
      {"Handgrips and triggers", "2"}, {"Myth busters", "3"}, {"Behind the scenes", "3"},
      {"New members join us", "3"}, {"Schedule", "4"}, {"Corner", "5"}, {"Spotlight", "8"}};
  for (const auto& [label, number] : entries) {
    SCOPED_TRACE(label);
    const std::size_t at = rtf.find(std::string(label));
    ASSERT_NE(at, std::string::npos) << rtf;
    const std::size_t start = rtf.rfind("{\\pard", at);
    const std::string paragraph = rtf.substr(start, rtf.find("\\par}", at) - start);
    EXPECT_NE(paragraph.find("\\ql"), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find("\\tqr\\tx"), std::string::npos) << paragraph;
    EXPECT_EQ(paragraph.find("\\tl"), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find(std::string("\\tab ") + number), std::string::npos) << paragraph;
    EXPECT_EQ(Count(paragraph, "\\tab"), 1) << paragraph;
  }
  // The prose, one paragraph from its first word to its last.
  std::size_t prose = 0;
  for (const TkwParagraph* paragraph : back.Paragraphs)
    if (TextOf(*paragraph).find(u"alpha beta") != std::u16string::npos) ++prose;
  EXPECT_EQ(prose, 1u) << rtf;
  const long top = Values(rtf, "\\margtsxn").at(0);
  const long bottom = Values(rtf, "\\margbsxn").at(0);
  EXPECT_LE(top, 38 * 20) << rtf;
  EXPECT_GE(top, 0);
  EXPECT_LE(bottom, 48 * 20) << rtf;
  EXPECT_GE(bottom, 0);
}

// A form's band written from a positioned page (scripts/make_reflow_page_fit_fixtures.py), read back by the RTF
// reader: the labels beside the form's rows come one after another without the gaps that the rows fill on the
// page, paragraphs without text take no line of the default face, letters stacked down the page are one
// paragraph "PRINT CLEARLY", and list marks or digits at one X stay apart.
TEST(TkwRTFDocumentSaveTest, FormLabelsAndStackedLettersKeepThePageShort) {
  const TReadBack back(u"form-labels.ptext");
  const std::string& rtf = back.Rtf;
  std::vector<std::string> texts;
  int spacers = 0;
  for (const TkwParagraph* paragraph : back.Paragraphs) {
    std::u16string text = TextOf(*paragraph);
    while (!text.empty() && text.back() == u' ') text.pop_back();
    const TkwParagraphProperties* p = paragraph->GetParagraphProperties();
    ASSERT_NE(p, nullptr);
    if (text.empty()) {
      // At most a point of its own besides the spacing it carries.
      ++spacers;
      EXPECT_EQ(p->GetLineSpacingRule(), TkwSpacingRule::srExact) << rtf;
      EXPECT_LE(p->GetLineSpacing(), 20) << rtf;
      continue;
    }
    texts.push_back(UnicodeToUTF8(text));
    // The labels' 25-point steps are filled by the rows beside them.
    for (const char* label : {"Name", "Address", "Filing", "Status"}) {
      if (texts.back() == label) {
        EXPECT_LE(p->GetSpaceAfter(), 5 * 20) << texts.back();
      }
    }
  }
  EXPECT_GE(spacers, 1) << rtf;
  const auto has = [&](const std::string& wanted) {
    return std::find(texts.begin(), texts.end(), wanted) != texts.end();
  };
  EXPECT_TRUE(has("PRINT CLEARLY")) << ::testing::PrintToString(texts);
  for (const char* label : {"Name", "Address", "Filing", "Status", "Exemptions"})
    EXPECT_TRUE(has(label)) << label << rtf;
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("xy"), std::string::npos) << text;
    EXPECT_EQ(text.find("12"), std::string::npos) << text;
  }
}

// Saving twice writes everything collected each time, the same way.
TEST(TkwRTFDocumentSaveTest, SaveTwiceWritesTheSame) {
  TBuiltSource source;
  TkwRTFDocument document;
  document.Assign(source.Document, u"1");
  const std::string once = SaveToStream(document);
  EXPECT_EQ(SaveToStream(document), once);
  document.Assign(source.Document, u"2");
  const std::string more = SaveToStream(document);
  EXPECT_GT(more.size(), once.size());
  EXPECT_EQ(Count(more, "\\sectd{\\dntblnsbdb\\pgwsxn12240"), 2);
}

// A page whose first band has three columns starts a new page all the same.
TEST(TkwRTFDocumentSaveTest, FirstBandOfColumnsStartsAPage) {
  test::TLayoutBuilder builder(test::TGranularity::Word);
  for (int column = 0; column < 3; ++column) {
    const double y = builder.Paragraph(kText, 72 + column * 176, 100, 140, test::TBuildStyle{}, true);
    builder.Paragraph(kText, 72 + column * 176, y + 6, 140, test::TBuildStyle{}, true);
  }
  test::TPTextDocument pages;
  for (int n = 0; n < 2; ++n) {
    pages.push_back(std::make_unique<test::TPTextPage>());
    pages.back()->Page.SetPageWidth(612);
    pages.back()->Page.SetPageHeight(792);
    for (TkwDocItem* item : builder.GetPage().GetDocItems()) pages.back()->Page.GetDocItems().Add(item);
  }
  test::TPTextFileDocument source;
  source.Load(std::move(pages));
  TkwRTFDocument document;
  document.Assign(source, u"");
  const std::string rtf = SaveToStream(document);
  // A section without a break word starts a new page.
  int pageColumns = 0;
  for (std::size_t at = rtf.find("\\sectd"); at != std::string::npos; at = rtf.find("\\sectd", at + 1)) {
    const std::string words = rtf.substr(at, rtf.find('\n', at) - at);
    if (words.starts_with("\\sectd{") && words.find("\\cols3") != std::string::npos) ++pageColumns;
  }
  EXPECT_EQ(pageColumns, 2) << rtf;
  EXPECT_EQ(Count(rtf, "\\column"), 4);
  for (auto& page : source.GetPages()) page->Page.GetDocItems().Clear();
}

// With OpenAfterCreate the saved file goes to the desktop's opener, started without a shell.
TEST(TkwRTFDocumentSaveTest, OpenAfterCreate) {
  const std::filesystem::path dir = UniqueTempDir();
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path opener = dir / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
  const std::filesystem::path target = dir / "a b; $(x).rtf";
  TBuiltSource source;
  TkwRTFDocument document;
  document.SetOpenAfterCreate(true);
  document.SetOnNeedOutputFileName(
      [&](TObject&, TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(UTF8ToUnicode(target.string())); });
  document.Assign(source.Document, u"1");
  const bool saved = document.Save();
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(saved);
  EXPECT_EQ(ReadFile(dir / "opened"), target.string());
  std::filesystem::remove_all(dir);
}

class TFailingDocument : public TkwRTFDocument {
 public:
  std::unique_ptr<rtf::TkwRTFParagraph> ConvertFormatterParagraph(const TkwFormatterParagraph& paragraph,
                                                                  rtf::TkwRTFParagraphDestinations dest) override {
    if (++FCalls == 3) throw EConvertError();
    return TkwRTFDocument::ConvertFormatterParagraph(paragraph, dest);
  }

 private:
  int FCalls = 0;
};

// A conversion that fails raises from Assign, before any output is asked for: the old file stays byte for
// byte, the pages converted before are kept and the failing page gives nothing. A save that fails leaves the
// old file and no temporary file; one that succeeds replaces it.
TEST(TkwRTFDocumentSaveTest, FailedSaveKeepsTheOldFile) {
  const std::filesystem::path dir = UniqueTempDir();
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path target = dir / "out.rtf";
  const std::string old = "old content";
  std::ofstream(target, std::ios::binary) << old;
  TBuiltSource source;
  const auto name = [&](TObject&, TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(UTF8ToUnicode(target.string())); };

  TFailingDocument failing;
  failing.SetOnNeedOutputFileName(name);
  // Page 2 has one paragraph; page 1 fails at its second.
  EXPECT_THROW(failing.Assign(source.Document, u"2,1"), EConvertError);
  EXPECT_EQ(ReadFile(target), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  failing.SetOnNeedOutputFileName(nullptr);
  const std::string kept = SaveToStream(failing);
  EXPECT_EQ(Count(kept, "\\sect\r\n}"), 1) << kept;
  EXPECT_EQ(kept.find("Reflow"), std::string::npos) << kept;
  EXPECT_NE(kept.find("positioned"), std::string::npos) << kept;

  // A target whose folder is missing: nothing is created.
  TkwRTFDocument missing;
  missing.SetOnNeedOutputFileName([&](TObject&, TkwNeedOutputFileNameEventArgs& args) {
    args.SetFileName(UTF8ToUnicode((dir / "none" / "out.rtf").string()));
  });
  missing.Assign(source.Document, u"");
  EXPECT_THROW(missing.Save(), EFCreateError);

  TkwRTFDocument document;
  document.SetOnNeedOutputFileName(name);
  document.Assign(source.Document, u"");
  EXPECT_TRUE(document.Save());
  const std::string written = ReadFile(target);
  EXPECT_TRUE(written.starts_with("{\\rtf1"));
  document.SetOnNeedOutputFileName(nullptr);
  EXPECT_EQ(written, SaveToStream(document));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

TEST(TkwRTFDocumentSaveTest, PagesWithoutPositionedTextAreSkipped) {
  test::TPTextFileDocument empty;
  test::TPTextDocument pages;
  pages.push_back(std::make_unique<test::TPTextPage>());
  empty.Load(std::move(pages));
  TkwRTFDocument document;
  document.Assign(empty, u"");
  EXPECT_THROW(document.Assign(empty, u"2"), Exception);
  const std::string rtf = SaveToStream(document);
  EXPECT_EQ(Count(rtf, "\\sect\r\n}"), 0) << rtf;
  std::string why;
  EXPECT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
}

// The text of a word-processing document's text boxes follows the paragraph they are anchored in, read back
// by the RTF document type in that order.
TEST(TkwRTFDocumentSaveTest, TextBoxesFollowTheirAnchor) {
  RegisterBuiltins();
  struct TCase {
    const char* File;
    std::vector<std::u16string> Lines;
  };
  const TCase cases[] = {
      {"canvas_text_boxes.doc", {u"Before the canvas", u"Canvas: ", u"English text", u"After the canvas"}},
      {"grouped_text_boxes.doc", {u"Before the boxes", u"Boxes: ", u"English text", u"After the boxes"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const UnicodeString file = UTF8ToUnicode(std::string(KW_TEST_DATA_DIR "/word/mends/") + c.File);
    const TkwDocumentClass* kind = BrevoFramework().LookupDocument(file);
    ASSERT_NE(kind, nullptr);
    const std::unique_ptr<TkwBaseDocument> source = kind->Create();
    source->LoadFromFile(file, u"");
    TkwRTFDocument document;
    document.Assign(*source, u"");
    const std::string rtf = SaveToStream(document);
    TkwRTFDocument readBack;
    readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
    TkwTextDocument text;
    text.Assign(readBack, u"");
    std::vector<std::u16string> lines;
    for (int i = 0; i < text.GetLines()->Count(); ++i)
      if (const std::u16string line = text.GetLines()->Get(i); !line.empty() && !line.starts_with(u"Page "))
        lines.push_back(line);
    // The Japanese line of the boxes stands between the anchor and the English one.
    std::erase_if(lines, [](const std::u16string& line) { return line.front() > 0x2000; });
    EXPECT_EQ(lines, c.Lines) << rtf;
  }
}

// The shape group that holds text, from its "{\\shp{" to the text.
std::string ShapeOf(const std::string& rtf, const char* text) {
  const std::size_t at = rtf.find(text);
  const std::size_t start = at == std::string::npos ? at : rtf.rfind("{\\shp{", at);
  return start == std::string::npos ? std::string() : rtf.substr(start, at - start);
}

// Boxes anchored to a paragraph, the column or the margins are written anchored the same way at the source's
// offsets with the source's wrap, so that they move with their text in a reader; a box on the page stays where
// the layout put it; a drawing canvas in a line is one shape of its size standing in its line, holding the text
// of its box, with the line's text kept off it.
TEST(TkwRTFDocumentSaveTest, BoxesKeepTheirAnchors) {
  RegisterBuiltins();
  struct TCase {
    const char* File;
    const char* Text;
    const char* Rectangle;
    const char* Anchor;
  };
  const TCase cases[] = {
      {"floating_boxes.docx", "Para box", "\\shpleft2880\\shptop360\\shpright5040\\shpbottom1080",
       "\\shpbxcolumn\\shpbypara\\shpwr2"},
      // Down from the margin is written from the page's top.
      {"floating_boxes.docx", "Margin box", "\\shpleft1440\\shptop5760\\shpright4320\\shpbottom6480",
       "\\shpbxmargin\\shpbypage\\shpwr1"},
      {"floating_boxes.docx", "Page box", "\\shpleft7920\\shptop12960\\shpright10800\\shpbottom13680",
       "\\shpbxpage\\shpbypage\\shpwr3"},
      // A canvas in a line: where the layout put it, after "Canvas: " on the second line, the text kept off it.
      {"inline_vml_canvas.docx", "Boxed text", "\\shpleft2310\\shptop1695\\shpright4830\\shpbottom3675",
       "\\shpbxpage\\shpbypage\\shpwr1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const UnicodeString file = UTF8ToUnicode(std::string(KW_TEST_DATA_DIR "/word/anchors/") + c.File);
    const TkwDocumentClass* kind = BrevoFramework().LookupDocument(file);
    ASSERT_NE(kind, nullptr);
    const std::unique_ptr<TkwBaseDocument> source = kind->Create();
    source->LoadFromFile(file, u"");
    TkwRTFDocument document;
    document.Assign(*source, u"");
    const std::string rtf = SaveToStream(document);
    const std::string shape = ShapeOf(rtf, c.Text);
    EXPECT_NE(shape.find(c.Rectangle), std::string::npos) << shape;
    EXPECT_NE(shape.find(c.Anchor), std::string::npos) << shape;
    // Only the canvas stands in its line; it is one shape, not a shape in a shape.
    EXPECT_EQ(shape.find("fPseudoInline") != std::string::npos, std::string(c.Text) == "Boxed text") << shape;
    EXPECT_EQ(shape.find("{\\shp{", 1), std::string::npos) << shape;
    std::string why;
    EXPECT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
  }
}

// Freeforms are not written as figures: the box of one alone (tests/data/word/anchors/freeform_canvas.docx,
// a red diamond) is a shape without fill or outline, not a white rectangle over the text; those in a canvas
// give no shape of their own.
TEST(TkwRTFDocumentSaveTest, FreeformsWriteBoxesWithoutFillOrOutline) {
  RegisterBuiltins();
  const UnicodeString file = UTF8ToUnicode(std::string(KW_TEST_DATA_DIR "/word/anchors/freeform_canvas.docx"));
  const TkwDocumentClass* kind = BrevoFramework().LookupDocument(file);
  ASSERT_NE(kind, nullptr);
  const std::unique_ptr<TkwBaseDocument> source = kind->Create();
  source->LoadFromFile(file, u"");
  TkwRTFDocument document;
  document.Assign(*source, u"");
  const std::string rtf = SaveToStream(document);
  const auto count = [&](const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = rtf.find(part); at != std::string::npos; at = rtf.find(part, at + 1)) ++n;
    return n;
  };
  // The logo canvas, the group and the diamond.
  EXPECT_EQ(count("{\\shp{"), 3u) << rtf;
  EXPECT_EQ(count("{\\sn fFilled}{\\sv 0}"), 3u) << rtf;
  EXPECT_EQ(count("{\\sn fLine}{\\sv 0}"), 3u) << rtf;
  std::string why;
  EXPECT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
}

// WordArt saved as RTF is a shape holding its text at its fitted size, read back by the RTF document type:
// in line in the body, in line inside a text box (its text joins the box's), floating in two lines.
TEST(TkwRTFDocumentSaveTest, WordArtKeepsItsText) {
  RegisterBuiltins();
  const UnicodeString file = UTF8ToUnicode(std::string(KW_TEST_DATA_DIR "/word/wordart.docx"));
  const TkwDocumentClass* kind = BrevoFramework().LookupDocument(file);
  ASSERT_NE(kind, nullptr);
  const std::unique_ptr<TkwBaseDocument> source = kind->Create();
  source->LoadFromFile(file, u"");
  TkwRTFDocument document;
  document.Assign(*source, u"");
  const std::string rtf = SaveToStream(document);
  // Each in a shape's text; the in-line one 300 x 60 points, far above its stated 36 points.
  for (const char* text : {"WORD ART", "Two", "Lines"}) {
    const std::size_t at = rtf.find(text);
    ASSERT_NE(at, std::string::npos) << text << "\n" << rtf;
    EXPECT_NE(rtf.rfind("{\\shptxt", at), std::string::npos) << text;
  }
  const std::size_t art = rtf.find("WORD ART");
  const std::size_t size = rtf.rfind("\\fs", art);
  ASSERT_NE(size, std::string::npos);
  EXPECT_GT(std::stol(rtf.substr(size + 3)), 2 * 40) << rtf.substr(size, art - size);
  TkwRTFDocument readBack;
  readBack.LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(rtf.begin(), rtf.end())), u"", true);
  TkwTextDocument text;
  text.Assign(readBack, u"");
  std::vector<std::u16string> lines;
  for (int i = 0; i < text.GetLines()->Count(); ++i)
    if (const std::u16string line = text.GetLines()->Get(i); !line.empty() && !line.starts_with(u"Page "))
      lines.push_back(line);
  for (const std::u16string expected : {u"WORD ART", u"N\u00b001", u"Two", u"Lines"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << UnicodeToUTF8(expected);
}

// The number after each control word of a section's page: page size, margins, header and footer distances.
std::vector<long> SectionGeometry(const std::string& rtf, std::size_t at) {
  std::vector<long> values;
  for (const char* word : {"\\pgwsxn", "\\pghsxn", "\\marglsxn", "\\margrsxn", "\\margtsxn", "\\margbsxn",
                           "\\headery", "\\footery"}) {
    const std::size_t found = rtf.find(word, at);
    values.push_back(found == std::string::npos ? -1 : std::stol(rtf.substr(found + std::strlen(word))));
  }
  return values;
}

// Word files saved as RTF keep their sections' page size, margins and header and footer distances (to a pixel,
// 15 twips), and their right-to-left paragraphs are marked so, set to their start side (the page's right) or
// justified as they are.
TEST(TkwRTFDocumentSaveTest, WordFilesKeepTheirPageGeometryAndDirection) {
  RegisterBuiltins();
  struct TCase {
    std::string File;
    bool Corpus;
    std::vector<long> Geometry;  // twips, as SectionGeometry gives them
    std::vector<std::string> Paragraphs;  // the alignment of each right-to-left paragraph, in order
  };
  const TCase cases[] = {
      {"right_to_left.docx", false, {12240, 15840, 1800, 1800, 1440, 1440, 720, 720}, {"\\qr", "\\qj", "\\qr", "\\qr"}},
      {"right_to_left.doc", false, {12240, 15840, 1440, 1440, 1440, 1440, 720, 720}, {"\\qr", "\\qr"}},
      // A4 with 2 cm margins and headers and footers half an inch from the edges.
      {"reported/o_kurs.doc", true, {11906, 16820, 1134, 1134, 1134, 1134, 720, 720}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    if (c.Corpus && !test::HaveCorpus()) continue;
    const UnicodeString file =
        UTF8ToUnicode(c.Corpus ? test::CorpusFile(c.File) : std::string(KW_TEST_DATA_DIR "/word/mends/") + c.File);
    const TkwDocumentClass* kind = BrevoFramework().LookupDocument(file);
    ASSERT_NE(kind, nullptr);
    const std::unique_ptr<TkwBaseDocument> source = kind->Create();
    source->LoadFromFile(file, u"");
    TkwRTFDocument document;
    document.Assign(*source, u"");
    const std::string rtf = SaveToStream(document);
    int sections = 0;
    for (std::size_t at = rtf.find("\\sectd{"); at != std::string::npos; at = rtf.find("\\sectd{", at + 1)) {
      ++sections;
      const std::vector<long> geometry = SectionGeometry(rtf, at);
      ASSERT_EQ(geometry.size(), c.Geometry.size());
      for (std::size_t i = 0; i < geometry.size(); ++i)
        EXPECT_NEAR(geometry[i], c.Geometry[i], 15) << "value " << i << " of section " << sections;
    }
    EXPECT_GE(sections, 1);
    std::vector<std::string> alignments;
    for (std::size_t at = rtf.find("\\rtlpar"); at != std::string::npos; at = rtf.find("\\rtlpar", at + 1))
      alignments.push_back(rtf.substr(at + 7, 3));
    EXPECT_EQ(alignments, c.Paragraphs);
  }
}

// Word files' borders are written with their sides and style, cells' borders too; tables in cells as nested
// tables; highlights and the page colour kept.
TEST(TkwRTFDocumentSaveTest, WordBordersNestedTablesHighlightAndPageColour) {
  RegisterBuiltins();
  struct TCase {
    const char* File;
    std::vector<std::string> Words;
  };
  const TCase cases[] = {
      {"borders_double_dotted.doc",
       {"\\brdrt\\brdrdb\\brdrw", "\\brdrb\\brdrdot\\brdrw", "\\clbrdrt\\brdrdb\\brdrw", "\\clbrdrb\\brdrdot\\brdrw"}},
      {"nested_tables.docx",
       {"\\brdrt\\brdrs\\brdrw", "\\brdrl\\brdrdb\\brdrw", "\\brdrb\\brdrdot\\brdrw", "\\brdrr\\brdrs\\brdrw",
        "\\highlight", "\\highlight0", "\\viewbksp1{\\*\\background", "{\\sn fillColor}{\\sv 13434879}", "\\itap2",
        "\\itap3", "\\nestcell", "{\\*\\nesttableprops \\trowd", "\\nestrow}{\\nonesttables\\par}",
        "\\clbrdrb\\brdrth\\brdrw"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const UnicodeString file = UTF8ToUnicode(std::string(KW_TEST_DATA_DIR "/word/mends/") + c.File);
    const TkwDocumentClass* kind = BrevoFramework().LookupDocument(file);
    ASSERT_NE(kind, nullptr);
    const std::unique_ptr<TkwBaseDocument> source = kind->Create();
    source->LoadFromFile(file, u"");
    TkwRTFDocument document;
    document.Assign(*source, u"");
    const std::string rtf = SaveToStream(document);
    std::string why;
    EXPECT_TRUE(rtf::testing::GroupsBalanced(rtf, why)) << why;
    for (const std::string& word : c.Words) EXPECT_NE(rtf.find(word), std::string::npos) << word << "\n" << rtf;
  }
}

// A first page holding only table rows is written in the document's own section: one section, landscape.
TEST(TkwRTFDocumentSaveTest, PagesOfTableRowsKeepTheirSection) {
  RegisterBuiltins();
  const UnicodeString file = UTF8ToUnicode(std::string(KW_TEST_DATA_DIR "/word/mends/table_first.docx"));
  const TkwDocumentClass* kind = BrevoFramework().LookupDocument(file);
  ASSERT_NE(kind, nullptr);
  const std::unique_ptr<TkwBaseDocument> source = kind->Create();
  source->LoadFromFile(file, u"");
  ASSERT_GT(source->GetPageCount(), 1);
  TkwRTFDocument document;
  document.Assign(*source, u"");
  const std::string rtf = SaveToStream(document);
  const std::size_t first = rtf.find("\\sectd{");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(rtf.find("\\sectd{", first + 1), std::string::npos) << rtf.substr(0, 600);
  EXPECT_NE(rtf.find("\\pgwsxn15840\\pghsxn12240"), std::string::npos);
  EXPECT_NE(rtf.find("Row 0"), std::string::npos);
  EXPECT_NE(rtf.find("After"), std::string::npos);
}

TEST(TkwRTFDocumentSaveTest, SaveFilterListsRTF) {
  RegisterBuiltins();
  EXPECT_NE(BrevoFramework().GetSaveDialogFilterString().find(u"Rich Text Format|*.rtf|"), std::u16string::npos);
}

}  // namespace
}  // namespace kw
