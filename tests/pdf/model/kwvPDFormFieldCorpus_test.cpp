// Every form field of the corpus files with forms against what qpdf --json reads (through
// scripts/acroform_fields.py); then every field filled, saved, and read back by qpdf and pypdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFormField.h"
#include "kwvPDName.h"
#include "pdf/writer/WriterTestUtil.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// Each file has to hold at least one field that FillEveryField can fill, since both tests fail on
// an empty list of fields.
constexpr const char* kFormFiles[] = {"pdf/textfields.pdf", "pdf/annotation-text-widget.pdf",
                                      "pdf/annotation-choice-widget.pdf", "pdf/annotation-button-widget.pdf"};

// The lines of scripts/acroform_fields.py for mode and file, each cut at its tabs.
std::vector<std::vector<std::string>> OracleFields(const std::string& mode, const std::string& file) {
  const std::string script = std::string(KW_TEST_DATA_DIR) + "/../../scripts/acroform_fields.py";
  // Warnings of the peers on standard error stay out of the lines.
  std::string out;
  // The encoding is set so that names and values arrive as UTF-8 whatever the locale. The single
  // quotes keep spaces in the paths together, so a path must not hold a single quote itself.
  RunTool("(PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + script + "' " + mode + " '" + file + "' 2>/dev/null)", &out);
  std::istringstream in(out);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cells.push_back(line.substr(start, tab - start));
    // What follows the last tab is a cell even when empty, so a line with n tabs gives n + 1 cells
    // and the columns keep their places.
    cells.push_back(line.substr(start));
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Uses the same interpreter that runs the script, since another one might not have pypdf.
bool HaveOracles() { return HaveTool("qpdf") && RunTool("/usr/bin/python3 -c 'import pypdf'") == 0; }

// Keeps a value on one line and in one cell, as the script's rows need. The backslash is doubled
// too, so a typed backslash and t stays distinct from a tab.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text)
    out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return out;
}

// A value as the script prints it: /Name, the text of a string, "-" when absent.
std::string Shown(TkwPDFormField& field, std::string_view key) {
  // The dictionary tells whether the entry is there and whether it is a name; the text comes from
  // the field. The key must be V or DV, as anything but V reads the default value.
  const TkwPDBaseObject* value = field.GetDictionary()->LookUp(key);
  if (value == nullptr) return "-";
  const std::string text = key == "V" ? field.GetValue() : field.GetDefaultValue();
  return (value->IsName() ? "/" : "") + Escaped(text);
}

const char* TypeName(TkwFormFieldType type) {
  switch (type) {
    case TkwFormFieldType::ftText: return "/Tx";
    case TkwFormFieldType::ftListBox:
    case TkwFormFieldType::ftComboBox: return "/Ch";
    default: return "/Btn";
  }
}

// The cells of a row, in order: object number, full name, type, flags, value, default value,
// justification, appearance state and alternate name.
TEST(TkwPDFormFieldCorpusTest, FieldsMatchTheOracle) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or python3-pypdf is not installed";
  for (const char* name : kFormFiles) {
    SCOPED_TRACE(name);
    const std::string path = CorpusFile(name);
    const auto rows = OracleFields("qpdf", path);
    ASSERT_FALSE(rows.empty());
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(path);
    for (const std::vector<std::string>& row : rows) {
      ASSERT_EQ(row.size(), 9u);
      SCOPED_TRACE(row[1]);
      TkwPDFormField* field =
          doc.GetCatalog()->GetAcroFormField(doc.GetBaseDoc()->GetObject(static_cast<std::uint32_t>(std::stoul(row[0]))));
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(Escaped(field->GetFullQualifiedName()), row[1]);
      EXPECT_EQ(TypeName(field->GetFormFieldType()), row[2]);
      const int flags = std::stoi(row[3]);
      EXPECT_EQ(field->GetFlag(), flags);
      EXPECT_EQ(field->GetIsReadOnly(), (flags & 1) != 0);
      // qpdf shows a choice field without /V as an empty string.
      const std::string value = Shown(*field, "V");
      // A value that starts with a bracket is a list of several selections, which the single text
      // of GetValue cannot be compared with.
      if (row[4].rfind('[', 0) != 0) {
        EXPECT_TRUE(value == row[4] || (row[4].empty() && value == "-")) << value << " / " << row[4];
      }
      EXPECT_EQ(Shown(*field, "DV"), row[5]);
      EXPECT_EQ(std::to_string(static_cast<int>(field->GetJustification())), row[6]);
      // qpdf answers a widget without its own /TU with its full name.
      if (!field->GetAltFieldName().empty() && row[8] != row[1]) {
        EXPECT_EQ(Escaped(field->GetAltFieldName()), row[8]);
      }
      const std::string& state = row[7];
      if (auto* box = dynamic_cast<TkwPDFormCheckBox*>(field)) {
        EXPECT_EQ(box->GetIsChecked(), state != "/Off");
      }
      // Rows of several kids can lead to the same group. Only the kid that is switched on names
      // the selected item, so rows with /Off say nothing about the selection.
      if (auto* radio = dynamic_cast<TkwPDFormRadioButton*>(field); radio != nullptr && state != "/Off") {
        EXPECT_EQ("/" + radio->GetItemOption(radio->GetSelectedItemIndex()), state);
      }
    }
  }
}

// Fills every field: texts in Greek and Japanese, check boxes toggled, radio groups moved to their next item,
// choices set to their last option. Answers the value each field should read back, by full name.
std::map<std::string, std::string> FillEveryField(TkwPDFDocumentHandler& doc) {
  // Both texts are UTF-8 and lie outside Latin-1, so they come back whole only if the save writes
  // them as Unicode.
  const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87";
  std::map<std::string, std::string> expected;
  doc.GetCatalog()->GetAcroFormField(nullptr);
  int count = 0;
  for (TkwPDFormField* field : doc.GetCatalog()->GetFormFields()) {
    const std::string& name = field->GetFullQualifiedName();
    if (auto* box = dynamic_cast<TkwPDFormCheckBox*>(field)) {
      box->SetIsChecked(!box->GetIsChecked());
      expected[name] = "/" + box->GetValue();
    } else if (auto* radio = dynamic_cast<TkwPDFormRadioButton*>(field)) {
      // Without options the remainder below would divide by zero.
      if (radio->OptionCount() == 0) continue;
      // The last item wraps to the first: of three options, index 2 goes to 0.
      radio->SetSelectedItemIndex((radio->GetSelectedItemIndex() + 1) % radio->OptionCount());
      expected[name] = "/" + radio->GetItemOption(radio->GetSelectedItemIndex());
    } else if (auto* choice = dynamic_cast<TkwPDFormChoiceBox*>(field)) {
      if (choice->OptionCount() == 0 || choice->GetIsMultiSelect()) continue;
      // GetOption gives the display text while the field stores the export value: for an option
      // [(2) (Two)], setting Two stores 2. The expected value is therefore read back from the
      // field.
      choice->SetValue(choice->GetOption(choice->OptionCount() - 1));
      expected[name] = choice->GetValue();
    } else if (field->GetFormFieldType() == TkwFormFieldType::ftText) {
      ++count;
      // Odd counts take the Greek text and even ones the Japanese. The number makes each text
      // differ from the others, so values swapped between fields are noticed.
      field->SetValue((count % 2 == 1 ? greek : japanese) + " " + std::to_string(count));
      expected[name] = field->GetValue();
    }
  }
  return expected;
}

TEST(TkwPDFormFieldCorpusTest, FilledFormsSaveCleanAndReadBackInPeers) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or python3-pypdf is not installed";
  for (const char* name : kFormFiles) {
    SCOPED_TRACE(name);
    // The process id keeps test runs at the same time from sharing a file. One name serves all the
    // forms, as each round removes its copy at the end.
    const fs::path target =
        fs::temp_directory_path() / ("kw_filled_form_" + std::to_string(::getpid()) + ".pdf");
    // Declared outside the block below because it is needed after the document handler is gone;
    // the handler is destroyed before the other tools open the saved file.
    std::map<std::string, std::string> expected;
    {
      TkwPDFDocumentHandler doc;
      doc.LoadDocument(CorpusFile(name));
      expected = FillEveryField(doc);
      doc.SaveDocument(target.string());
    }
    // With nothing expected, the comparison loop would pass without checking a single field.
    ASSERT_FALSE(expected.empty());
    std::string check;
    EXPECT_EQ(RunTool("qpdf --check '" + target.string() + "'", &check), 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    std::map<std::string, std::string> seenByQpdf;
    // Rows with the same full name, such as the kids of a radio group, fall together here, and the
    // last one stays.
    for (const std::vector<std::string>& row : OracleFields("qpdf", target.string())) seenByQpdf[row[1]] = row[4];
    std::map<std::string, std::string> seenByPypdf;
    for (const std::vector<std::string>& row : OracleFields("pypdf", target.string()))
      if (row.size() == 2) seenByPypdf[row[0]] = row[1];
    for (const auto& [field, value] : expected) {
      SCOPED_TRACE(field);
      // A name the tool did not report is added here with an empty text, so a lost field fails
      // against its expected value. The maps are keyed by names as the script prints them, hence
      // the escaping on both sides.
      EXPECT_EQ(seenByQpdf[Escaped(field)], Escaped(value));
      EXPECT_EQ(seenByPypdf[Escaped(field)], Escaped(value));
    }
    fs::remove(target);
  }
}

}  // namespace
}  // namespace kw::test
