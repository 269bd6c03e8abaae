// Header and footer variants of Word 97-2003 sections. Fixtures from scripts/make_doc_header_fixtures.py:
// three sections (the first with a default header and footer, the third with a title page and a
// first-page header only), the same with the second section's stories taken away, with the position table
// cut after the first section, and with a position table longer than its stream.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "CorpusTestUtil.h"
#include "DocTestUtil.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

using test::TOpenedDoc;

std::unique_ptr<TOpenedDoc> OpenInitialized(const std::string& path) {
  auto doc = std::make_unique<TOpenedDoc>();
  doc->Package = std::make_unique<TkwDOCPackage>(path, u"");
  doc->Parser = std::make_unique<TkwDOCParser>(*doc->Package, doc->Mediator);
  doc->Main().Initialize();
  return doc;
}

std::string Fixture(const char* name) { return std::string(KW_TEST_DATA_DIR) + "/readers/" + name; }

void AppendText(const TkwDocItem& item, std::string& out) {
  if (const auto* text = dynamic_cast<const TkwTextitem*>(&item)) out += UnicodeToUTF8(text->GetText());
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(&item))
    for (const TkwDocItem* child : composite->GetItems()) AppendText(*child, out);
}

// The element's paragraphs' texts, each followed by "|".
std::string Text(const TkwHeaderFooterElement& element) {
  std::string out;
  for (const auto& item : element.Getelements()) {
    AppendText(*item, out);
    out += "|";
  }
  return out;
}

// The six variants in the file's order: even, default and first-page, headers before footers of a kind.
std::array<std::string, 6> Variants(const TkwSection& section) {
  return {Text(section.GetEvenPageHeader()),  Text(section.GetDefaultPageHeader()),
          Text(section.GetEvenPageFooter()),  Text(section.GetDefaultPageFooter()),
          Text(section.GetFirstPageHeader()), Text(section.GetFirstPageFooter())};
}

struct TExpected {
  const char* DefaultHeader;
  const char* DefaultFooter;
  const char* FirstHeader;
};

TEST(TkwDOCHeadersFootersTest, VariantsPerSection) {
  struct TCase {
    const char* File;
    std::array<TExpected, 3> Sections;
  };
  // The office suite writes every section's stories out; with them taken away the second section repeats
  // the first one's.
  const TCase cases[] = {
      {"header_sections.doc", {{{"Header one|", "Footer one|", ""}, {"Header one|", "Footer one|", ""},
                                {"Header one|", "Footer one|", "Third first|"}}}},
      {"header_inherited.doc", {{{"Header one|", "Footer one|", ""}, {"Header one|", "Footer one|", ""},
                                 {"Header one|", "Footer one|", "Third first|"}}}},
      // Sections past the positions get no headers or footers.
      {"header_positions_short.doc", {{{"Header one|", "Footer one|", ""}, {"", "", ""}, {"", "", ""}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    auto doc = OpenInitialized(Fixture(c.File));
    auto sections = doc->Main().Sections();
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->GetCount(), 3);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const std::array<std::string, 6> variants = Variants(*(*sections)[k]);
      const TExpected& want = c.Sections[static_cast<std::size_t>(k)];
      // Empty stories hold one empty paragraph: compare the text only.
      const auto shown = [](std::string text) { return text.find_first_not_of('|') == std::string::npos ? "" : text; };
      EXPECT_EQ(shown(variants[1]), want.DefaultHeader);
      EXPECT_EQ(shown(variants[3]), want.DefaultFooter);
      EXPECT_EQ(shown(variants[4]), want.FirstHeader);
      EXPECT_EQ(shown(variants[0]), "");
      EXPECT_EQ(shown(variants[2]), "");
    }
    EXPECT_TRUE((*sections)[2]->GetIsTitlePage());
  }
}

// A repeated header is a copy: the sections share no items, and each frees its own.
TEST(TkwDOCHeadersFootersTest, RepeatedHeaderItemsAreTheSectionsOwn) {
  auto doc = OpenInitialized(Fixture("header_inherited.doc"));
  auto sections = doc->Main().Sections();
  ASSERT_TRUE(sections.has_value());
  ASSERT_EQ(sections->GetCount(), 3);
  const auto& first = (*sections)[0]->GetDefaultPageHeader().Getelements();
  const auto& second = (*sections)[1]->GetDefaultPageHeader().Getelements();
  ASSERT_FALSE(first.IsEmpty());
  ASSERT_EQ(first.GetCount(), second.GetCount());
  for (int i = 0; i < first.GetCount(); ++i) EXPECT_NE(first[i], second[i]);
  sections->Delete(0);
  EXPECT_EQ(Text((*sections)[0]->GetDefaultPageHeader()), "Header one|");
}

// Positions past the table stream are not read and positions past the header story end at it.
TEST(TkwDOCHeadersFootersTest, DamagedPositionsAreBounded) {
  auto doc = OpenInitialized(Fixture("header_positions_damaged.doc"));
  TkwDOCMainDocumentParser& main = doc->Main();
  EXPECT_LE(static_cast<std::int64_t>(main.GetHeaderPositions().size()) * 4,
            doc->Package->GetOLESSRoot().GetTableStream().GetSize());
  auto sections = main.Sections();
  ASSERT_TRUE(sections.has_value());
  ASSERT_EQ(sections->GetCount(), 3);
  EXPECT_EQ(Text((*sections)[0]->GetDefaultPageHeader()), "Header one|");
  // The third section's positions all end at the story's end: it repeats the second's stories.
  EXPECT_EQ(Text((*sections)[2]->GetDefaultPageHeader()), "Header one|");
  EXPECT_TRUE(Text((*sections)[2]->GetFirstPageHeader()).find("Third") == std::string::npos);
}

// Word's own files: the first-page variant of a title page, and a three-column default header.
TEST(TkwDOCHeadersFootersTest, CorpusHeaderVariants) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::string dir = std::string(KW_CORPUS_DIR) + "/doc/";
  {
    auto doc = OpenInitialized(dir + "DiffFirstPageHeadFoot.doc");
    auto sections = doc->Main().Sections();
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->GetCount(), 1);
    const TkwSection& section = *(*sections)[0];
    EXPECT_TRUE(section.GetIsTitlePage());
    EXPECT_NE(Text(section.GetFirstPageHeader()).find("I am the header on the first page"), std::string::npos);
    EXPECT_NE(Text(section.GetFirstPageFooter()).find("The footer of the first page"), std::string::npos);
    EXPECT_NE(Text(section.GetDefaultPageHeader()).find("First header column!"), std::string::npos);
    EXPECT_NE(Text(section.GetDefaultPageFooter()).find("Footer Left"), std::string::npos);
  }
  {
    auto doc = OpenInitialized(dir + "ThreeColHeadFoot.doc");
    auto sections = doc->Main().Sections();
    ASSERT_TRUE(sections.has_value());
    const TkwSection& section = *(*sections)[0];
    EXPECT_FALSE(section.GetIsTitlePage());
    EXPECT_NE(Text(section.GetDefaultPageHeader()).find("Mid header"), std::string::npos);
    EXPECT_NE(Text(section.GetDefaultPageFooter()).find("Footer Middle"), std::string::npos);
  }
}

}  // namespace
}  // namespace kw::readers
