#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwvPDFDocumentHandler.h"

namespace kw::test {

// /Subtype names in the order of TkwPDAnnotType.
inline constexpr const char* kAnnotSubtypeNames[] = {
    "Text",  "Link",  "FreeText", "Line",           "Square", "Circle", "Polygon", "PolyLine", "Highlight",
    "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink",    "Popup",  "FileAttachment", "Sound",
    "Movie", "Widget", "Screen",   "PrinterMark",    "TrapNet", "Watermark", "3D"};

// An expectation file of tests/data made by a script from an oracle: sections that open with "file NAME"
// and close with "end"; answers the lines of each section by NAME.
inline std::map<std::string, std::vector<std::string>> ReadExpectSections(const std::string& relativePath) {
  std::map<std::string, std::vector<std::string>> files;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/" + relativePath);
  std::string line;
  std::vector<std::string>* current = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("file ", 0) == 0)
      current = &files[line.substr(5)];
    else if (line != "end" && current != nullptr)
      current->push_back(line);
  }
  return files;
}

// Loads each corpus file that the expectation file names and expects describe (TkwPDFDocumentHandler&,
// returning the lines) to give the file's section.
template <typename F>
void ExpectCorpusSections(const std::string& relativePath, F describe) {
  const std::map<std::string, std::vector<std::string>> expected = ReadExpectSections(relativePath);
  ASSERT_FALSE(expected.empty());
  for (const auto& [name, lines] : expected) {
    SCOPED_TRACE(name);
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(CorpusFile(name));
    EXPECT_EQ(describe(doc), lines);
  }
}

}  // namespace kw::test
