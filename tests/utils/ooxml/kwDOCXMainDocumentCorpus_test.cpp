// The DOCX body reader on the corpus: its text against committed plain-text references
// (scripts/make_word_references.sh text), and every document's body and sections read without error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "CorpusTestUtil.h"
#include "kwvDOCXParser.h"
#include "kwWordDOMParagraphs.h"
#include "utils/ooxml/WordF1.h"
#include "utils/ooxml/DocxItemText.h"

namespace kw {
namespace {

struct TCorpusDocx {
  explicit TCorpusDocx(const std::string& name)
      : Package(test::CorpusFile("docx/" + name), TkwFileMode::tfOpened), Parser(Package, Mediator) {
    Parser.GetDOCXDocumentParser()->Initialize();
  }
  std::string BodyText() {
    std::u16string text;
    for (const auto& item : Parser.GetDOCXDocumentParser()->GetEnumerator()) {
      test::AppendItemText(item.get(), text);
      text += u'\n';
    }
    return UnicodeToUTF8(text);
  }

  TkwDOCXPackage Package;
  TkwDocumentMediator Mediator{nullptr};
  TkwDOCXParser Parser;
};

// The harmonic mean of the shares of words in common (counted with repetition) among the reader's and the
// reference's words.
double WordF1(const std::string& text, const std::string& reference) {
  const auto count = [](const std::string& s) {
    std::map<std::string, int> words;
    std::istringstream in(s);
    for (std::string word; in >> word;) ++words[word];
    return words;
  };
  return test::MultisetF1(count(text), count(reference));
}

TEST(DOCXMainDocumentCorpusTest, BodyTextMatchesTheReferences) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const char* name :
       {"FieldCodes", "Styles", "heading123", "WithTabs", "DiffFirstPageHeadFoot", "ThreeColHeadFoot"}) {
    SCOPED_TRACE(name);
    TCorpusDocx docx(std::string(name) + ".docx");
    std::ifstream file(std::string(KW_TEST_DATA_DIR) + "/word/refs/" + name + ".txt");
    ASSERT_TRUE(file) << "missing reference text";
    std::stringstream reference;
    reference << file.rdbuf();
    const std::string text = docx.BodyText();
    EXPECT_GE(WordF1(text, reference.str()), 0.98) << text;
  }
  // The reference tool leaves simple fields' results out; the reader shows the stored result.
  TCorpusDocx simple("FldSimple.docx");
  EXPECT_EQ(simple.BodyText(), "FldSimple.docx\n");
}

TEST(DOCXMainDocumentCorpusTest, EveryDocumentReadsItsBodyAndSections) {
  KW_SKIP_WITHOUT_CORPUS();
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("docx"))) {
    SCOPED_TRACE(entry.path().filename().string());
    std::unique_ptr<TCorpusDocx> docx;
    try {
      docx = std::make_unique<TCorpusDocx>(entry.path().filename().string());
    } catch (const Exception&) {
      continue;  // not a package (an encrypted document) or damaged beyond the parser set
    }
    ObjectList<TkwSection> sections;
    ASSERT_NO_THROW(sections = docx->Parser.GetDOCXDocumentParser()->Sections().value());
    EXPECT_GE(sections.GetCount(), 1);
    ASSERT_NO_THROW(docx->Parser.GetDOCXDocumentParser()->GetEnumerator());
    ++read;
  }
  EXPECT_GE(read, 15);
}

TEST(DOCXMainDocumentCorpusTest, SectionsOfTheHeaderDocuments) {
  KW_SKIP_WITHOUT_CORPUS();
  TCorpusDocx docx("DiffFirstPageHeadFoot.docx");
  const ObjectList<TkwSection> sections = docx.Parser.GetDOCXDocumentParser()->Sections().value();
  ASSERT_EQ(sections.GetCount(), 1);
  const TkwSection& section = *sections[0];
  EXPECT_TRUE(section.GetIsTitlePage());
  EXPECT_EQ(section.GetPageWidth(), 816);
  EXPECT_EQ(section.GetColumns().GetCount(), 0);
  EXPECT_FALSE(section.GetFirstPageHeader().Getelements().IsEmpty());
  EXPECT_FALSE(section.GetDefaultPageHeader().Getelements().IsEmpty());
  EXPECT_FALSE(section.GetFirstPageFooter().Getelements().IsEmpty());
  EXPECT_FALSE(section.GetDefaultPageFooter().Getelements().IsEmpty());
}

}  // namespace
}  // namespace kw
