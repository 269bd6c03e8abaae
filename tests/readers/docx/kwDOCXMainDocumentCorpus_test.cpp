// The DOCX body reader on the corpus: its text against committed plain-text references
// (scripts/make_word_references.sh text), and every document's body and sections read without error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwvDOCXParser.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMTables.h"
#include "readers/WordF1.h"
#include "readers/docx/DocxItemText.h"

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

// The rows of the first table of pandoc's plain text (refs/corpus/docx/NAME.second.txt), a table framed by
// two full rules: the columns are the dash runs of the rule below its first row; a blank line or a rule ends
// a row; a cell's lines join with spaces.
std::vector<std::vector<std::string>> PandocTableRows(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto trim = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  const auto isRule = [&](const std::string& line) {
    const std::string body = trim(line);
    return !body.empty() && body.find_first_not_of("- ") == std::string::npos;
  };
  std::vector<std::size_t> starts;
  for (const std::string& line : lines) {
    if (!isRule(line) || trim(line).find(' ') == std::string::npos) continue;
    for (std::size_t at = line.find('-'); at != std::string::npos; at = line.find('-', line.find(' ', at)))
      starts.push_back(at);
    break;
  }
  std::vector<std::vector<std::string>> rows;
  if (starts.empty()) return rows;
  std::vector<std::string> row(starts.size());
  const auto endRow = [&] {
    for (const std::string& cell : row)
      if (!cell.empty()) {
        rows.push_back(row);
        break;
      }
    row.assign(starts.size(), "");
  };
  int fullRules = 0;
  for (const std::string& line : lines) {
    if (isRule(line) && trim(line).find(' ') == std::string::npos && ++fullRules == 2) break;
    if (fullRules == 0) continue;
    if (isRule(line) || trim(line).empty()) {
      endRow();
      continue;
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::size_t start = i == 0 ? 0 : starts[i];
      const std::size_t stop = i + 1 < starts.size() ? starts[i + 1] : line.size();
      if (start >= line.size()) continue;
      const std::string part = trim(line.substr(start, stop - start));
      if (!part.empty()) row[i] += (row[i].empty() ? "" : " ") + part;
    }
  }
  endRow();
  return rows;
}

// Cells are read row by row, left to right, as the other reader reads them.
TEST(DOCXMainDocumentCorpusTest, TableCellsInTheOtherReadersOrder) {
  KW_SKIP_WITHOUT_CORPUS();
  TCorpusDocx docx("TestTableCellAlign.docx");
  std::vector<std::vector<std::string>> ours;
  for (const auto& item : docx.Parser.GetDOCXDocumentParser()->GetEnumerator()) {
    const auto* table = dynamic_cast<const flow::TkwTable*>(item.get());
    if (table == nullptr) continue;
    for (const auto& row : table->GetRows()) {
      std::vector<std::string> cells;
      for (const auto& cell : row->GetCells()) {
        std::u16string text;
        for (const auto& content : cell->GetDocItems()) test::AppendItemText(content.get(), text);
        cells.push_back(UnicodeToUTF8(text));
      }
      ours.push_back(cells);
    }
    break;
  }
  const auto reference =
      PandocTableRows(std::string(KW_TEST_DATA_DIR) + "/word/refs/corpus/docx/TestTableCellAlign.docx.second.txt");
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(ours, reference);
}

}  // namespace
}  // namespace kw
