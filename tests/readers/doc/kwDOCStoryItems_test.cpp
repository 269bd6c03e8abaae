// Story items of Word 97-2003 files: paragraphs, runs, breaks, fields and tables of the corpus documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <string>

#include "CorpusTestUtil.h"
#include "DocTestUtil.h"
#include "Streams.h"
#include "Strings.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

using test::TOpenedDoc;

void LoadStyles(TOpenedDoc& doc) {
  doc.Parser = std::make_unique<TkwDOCParser>(*doc.Package, doc.Mediator);
  ObjectList<TkwStyle> styles = doc.Parser->GetStylesParser()->GetEnumerator();
  while (!styles.IsEmpty()) doc.Mediator.GetWordStyles().Add(styles.Extract(0));
  doc.Main().Initialize();
}

std::unique_ptr<TOpenedDoc> OpenPath(const std::filesystem::path& path) {
  auto doc = std::make_unique<TOpenedDoc>();
  doc->Package = std::make_unique<TkwDOCPackage>(path.string(), u"");
  LoadStyles(*doc);
  return doc;
}

std::unique_ptr<TOpenedDoc> OpenCorpus(const std::string& name) {
  return OpenPath(std::filesystem::path(KW_CORPUS_DIR) / "doc" / name);
}

const std::filesystem::path kFixture = std::filesystem::path(KW_TEST_DATA_DIR) / "readers" / "story_items.doc";

// A compact picture of the items: P{...} paragraphs, R{...} runs, "text", <tab> <line> <page> breaks,
// F[code]{result} fields, T{ row( cell( ... ) ) } tables; "!" after P marks a page break before.
void Dump(const TkwDocItem& item, std::string& out) {
  if (const auto* text = dynamic_cast<const TkwTextitem*>(&item)) {
    out += "\"" + UnicodeToUTF8(text->GetText()) + "\"";
  } else if (const auto* brk = dynamic_cast<const TkwBreak*>(&item)) {
    switch (brk->GetBreakType()) {
      case TkwBreakType::btTab: out += "<tab>"; break;
      case TkwBreakType::btLine: out += "<line>"; break;
      case TkwBreakType::btPage: out += "<page>"; break;
      default: out += "<break>"; break;
    }
  } else if (const auto* field = dynamic_cast<const TkwField*>(&item)) {
    out += "F[" + UnicodeToUTF8(field->GetFieldCode().GetCode()) + "]{";
    for (int i = 0; i < field->GetResult().GetCount(); ++i) Dump(*field->GetResult()[i], out);
    out += "}";
  } else if (const auto* table = dynamic_cast<const flow::TkwTable*>(&item)) {
    out += "T{";
    for (int r = 0; r < table->GetRows().GetCount(); ++r) {
      out += "row(";
      for (int c = 0; c < table->GetRows()[r]->GetCells().GetCount(); ++c) {
        out += "cell(";
        const TkwTableCell& cell = *table->GetRows()[r]->GetCells()[c];
        for (int k = 0; k < cell.GetDocItems().GetCount(); ++k) Dump(*cell.GetDocItems()[k], out);
        out += ")";
      }
      out += ")";
    }
    out += "}";
  } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(&item)) {
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(&item);
    out += paragraph != nullptr ? "P" : "R";
    if (paragraph != nullptr && paragraph->GetParagraphProperties()->GetPageBreakBefore()) out += "!";
    out += "{";
    for (int i = 0; i < composite->GetCount(); ++i) Dump(*composite->GetItem(i), out);
    out += "}";
  }
}

std::string DumpBody(TOpenedDoc& doc) {
  doc.Main().Sections();
  std::string out;
  ObjectList<TkwDocItem> items = doc.Main().GetEnumerator();
  for (int i = 0; i < items.GetCount(); ++i) {
    Dump(*items[i], out);
    out += "\n";
  }
  return out;
}

// Tabs are break items; a non-breaking hyphen draws as one; field codes stay out of the text; a field in
// another field's result ends into that result. The office suite writes the page break between "Before"
// and "After" as a page break before the second paragraph.
TEST(TkwDOCStoryItemsTest, TabsHyphensAndNestedFields) {
  auto doc = OpenPath(kFixture);
  EXPECT_EQ(DumpBody(*doc),
            "P{R{\"Name\"<tab>\"Value\"}}\n"
            "P{R{\"Before\"}}\n"
            "P!{R{\"After\"}}\n"
            "P{R{\"one\u2011two\"}}\n"
            "P{F[ HYPERLINK  \\l \"_Toc1\"]{R{\"Entry \"}R{\"7\"}}R{\" tail\"}}\n"
            "P{R{\"Target\"}}\n");
}

// A page break inside a paragraph stays where it is; one that opens its paragraph moves the paragraph.
TEST(TkwDOCStoryItemsTest, PageBreaks) {
  std::ifstream in(kFixture, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string before = u"Before\r";
  const auto* pattern = reinterpret_cast<const std::uint8_t*>(before.data());
  const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + before.size() * 2);
  ASSERT_NE(at, bytes.end());
  at[12] = 12;  // the paragraph mark after "Before" becomes a page break
  MemoryStream stream(std::move(bytes));
  TOpenedDoc doc;
  doc.Package = std::make_unique<TkwDOCPackage>(stream, u"");
  LoadStyles(doc);
  const std::string body = DumpBody(doc);
  EXPECT_NE(body.find("P{R{\"Before\"<page>}}\nP!{R{\"After\"}}"), std::string::npos) << body;

  KW_SKIP_WITHOUT_CORPUS();
  auto corpus = OpenCorpus("DiffFirstPageHeadFoot.doc");
  const std::string corpusBody = DumpBody(*corpus);
  EXPECT_NE(corpusBody.find("P{R{\"End of page 1\"}}\nP!{}\nP{R{\"This is page two."), std::string::npos)
      << corpusBody;
}

// The optional hyphen stays in the text as the soft hyphen the layout may break at.
TEST(TkwDOCStoryItemsTest, OptionalHyphen) {
  std::ifstream in(kFixture, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string hyphenated = u"one\u001Etwo";
  const auto* pattern = reinterpret_cast<const std::uint8_t*>(hyphenated.data());
  const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + hyphenated.size() * 2);
  ASSERT_NE(at, bytes.end());
  at[6] = 0x1F;  // the non-breaking hyphen becomes an optional one
  MemoryStream stream(std::move(bytes));
  TOpenedDoc doc;
  doc.Package = std::make_unique<TkwDOCPackage>(stream, u"");
  LoadStyles(doc);
  const std::string body = DumpBody(doc);
  EXPECT_NE(body.find("P{R{\"one\u00ADtwo\"}}"), std::string::npos) << body;
}

// A nested table sits in its outer cell before the outer cell's next paragraph; row-end marks are dropped;
// a range that ends inside a table still gives the table.
TEST(TkwDOCStoryItemsTest, Tables) {
  KW_SKIP_WITHOUT_CORPUS();
  auto doc = OpenCorpus("innertable.doc");
  EXPECT_EQ(DumpBody(*doc),
            "T{row(cell(P{R{\"A\"}})cell(P{R{\"B\"}})cell(P{R{\"C\"}}))"
            "row(cell(P{R{\"D\"}})cell(P{R{\"E\"}}T{row(cell(P{R{\"1\"}})cell(P{R{\"2\"}}))"
            "row(cell(P{R{\"3\"}})cell(P{R{\"4\"}}))}P{R{\"F\"}})cell(P{R{\"G\"}}))"
            "row(cell(P{R{\"H\"}})cell(P{R{\"I\"}})cell(P{R{\"J\"}}))}\n"
            "P{}\n");

  auto partial = OpenCorpus("innertable.doc");
  const std::vector<TkwDocParagraph>& paragraphs = partial->Main().GetStoryParagraphs(u"MainDocument");
  ASSERT_GT(paragraphs.size(), 3u);
  ObjectList<TkwDocItem> items = partial->Main().BuildStoryItems(u"MainDocument", paragraphs[3].CP, 0);
  ASSERT_EQ(items.GetCount(), 1);
  std::string open;
  Dump(*items[0], open);
  EXPECT_EQ(open, "T{row(cell(P{R{\"A\"}})cell(P{R{\"B\"}})cell(P{R{\"C\"}}))}");
}

// Bold runs against their styles: a style's 0x81 is the opposite of its base style's value, a run's the
// opposite of what its paragraph and character styles give. Bold text is shown between asterisks.
TEST(TkwDOCStoryItemsTest, BoldAgainstItsStyles) {
  auto doc = OpenPath(std::filesystem::path(KW_TEST_DATA_DIR) / "word" / "mends" / "toggle_styles.doc");
  doc->Main().Sections();
  ObjectList<TkwDocItem> items = doc->Main().GetEnumerator();
  std::string shown;
  for (int i = 0; i < items.GetCount(); ++i) {
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(items[i]);
    ASSERT_NE(paragraph, nullptr);
    for (int k = 0; k < paragraph->GetCount(); ++k) {
      const auto* run = dynamic_cast<const TkwRun*>(paragraph->GetItem(k));
      if (run == nullptr) continue;
      const bool bold = run->GetRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsBold);
      for (int j = 0; j < run->GetCount(); ++j)
        if (const auto* text = dynamic_cast<const TkwTextitem*>(run->GetItem(j)))
          shown += (bold ? "*" : "") + UnicodeToUTF8(text->GetText()) + (bold ? "*" : "");
    }
    shown += "|";
  }
  EXPECT_EQ(shown, "Shown against its hidden style|Plain|Not bold under a bold base|Emphasis undone|End|");
}

// Only the main text ends sections: reading another story first must not move the body's section end; the
// last boundary of this file lies past the main text, whose last paragraph still ends the section. Ranges
// past the story's end are cut to it.
TEST(TkwDOCStoryItemsTest, SectionEndsAndRanges) {
  KW_SKIP_WITHOUT_CORPUS();
  auto doc = OpenCorpus("ThreeColHeadFoot.doc");
  ASSERT_TRUE(doc->Main().Sections().has_value());
  const UnicodeString header = doc->Main().GetStoryText(u"Header");
  ASSERT_FALSE(header.empty());
  doc->Main().BuildStoryItems(u"Header", static_cast<std::int64_t>(header.size()), 0);
  const UnicodeString text = doc->Main().GetStoryText(u"MainDocument");
  ObjectList<TkwDocItem> body =
      doc->Main().BuildStoryItems(u"MainDocument", static_cast<std::int64_t>(text.size()) + 1000, 0);
  ASSERT_FALSE(body.IsEmpty());
  std::vector<int> ends;
  for (int i = 0; i < body.GetCount(); ++i) {
    if (const auto* paragraph = dynamic_cast<const TkwParagraph*>(body[i]); paragraph && paragraph->GetContainsSection())
      ends.push_back(i);
  }
  const std::vector<std::int64_t>& offsets = doc->Main().GetSectionOffsets();
  ASSERT_GE(offsets.size(), 2u);

  EXPECT_EQ(ends.size(), offsets.size() - 1);
  EXPECT_EQ(ends.back(), body.GetCount() - 1);
}

}  // namespace
}  // namespace kw::readers
