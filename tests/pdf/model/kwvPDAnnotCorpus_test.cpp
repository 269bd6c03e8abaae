// Every annotation of the corpus files that hold annotations, read through the model, against what
// scripts/make_annotation_expect.py recorded from qpdf --json (tests/data/pdf/model/annotations.expect):
// subtype, rectangle, flags, colour, date, title and contents.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwvPDAnnot.h"
#include "kwvPDArray.h"
#include "kwvPDDate.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "pdf/content/RecordingDevice.h"

namespace kw::test {
namespace {

constexpr const char* kSubtypes[] = {
    "Text",  "Link",  "FreeText", "Line",           "Square", "Circle", "Polygon", "PolyLine", "Highlight",
    "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink",    "Popup",  "FileAttachment", "Sound",
    "Movie", "Widget", "Screen",   "PrinterMark",    "TrapNet", "Watermark", "3D"};

// The expectation lines of each file, by its name relative to the corpus.
std::map<std::string, std::vector<std::string>> ReadExpectations() {
  std::map<std::string, std::vector<std::string>> files;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/pdf/model/annotations.expect");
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

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return out;
}

std::string Num(double value) { return TRecordingDevice::Num(value); }

void Describe(TkwPDAnnot& annot, int page, std::vector<std::string>& out) {
  const bool known = dynamic_cast<TkwPDName*>(annot.GetDictionary()->LookUp("Subtype")) != nullptr;
  const TkwPDAnnotType type = annot.GetAnnotType();
  std::string subtype = "-";
  if (known && (type != TkwPDAnnotType::annotText || annot.GetDictionary()->LookUp("Subtype")->IsName("Text")))
    subtype = kSubtypes[static_cast<int>(type)];
  const TkwPDRect* rect = annot.GetRect();
  std::string line = "annot " + std::to_string(page) + " " + subtype + " " +
                     (rect != nullptr ? Num(rect->GetLeft()) + " " + Num(rect->GetTop()) + " " +
                                            Num(rect->GetRight()) + " " + Num(rect->GetBottom())
                                      : "none") +
                     " " + std::to_string(annot.GetFlags().GetBits()) + " ";
  const bool hasColour = dynamic_cast<TkwPDArray*>(annot.GetDictionary()->LookUp("C")) != nullptr;
  const TkwPDColorValue colour = annot.GetColor();
  line += hasColour ? Num(colour.Value[0]) + "," + Num(colour.Value[1]) + "," + Num(colour.Value[2]) : "-";
  line += " " + (annot.GetDate() != nullptr ? annot.GetDate()->ToString() : std::string("-"));
  out.push_back(line);
  out.push_back("title " + Escaped(annot.GetTitle()));
  out.push_back("contents " + Escaped(annot.GetContents()));
}

TEST(TkwPDAnnotCorpusTest, CommonEntriesMatchTheOracle) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::map<std::string, std::vector<std::string>> expected = ReadExpectations();
  ASSERT_FALSE(expected.empty());
  for (const auto& [name, lines] : expected) {
    SCOPED_TRACE(name);
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(CorpusFile(name));
    std::vector<std::string> ours;
    for (int p = 1; p <= doc.GetPageCount(); ++p) {
      TkwPDPage& page = *doc.GetPage(p);
      auto* annots = dynamic_cast<TkwPDArray*>(page.GetDictionary()->LookUp("Annots"));
      for (int i = 0; annots != nullptr && i < annots->GetLength(); ++i) {
        if (!annots->Get(i)->IsDict()) continue;
        // The base class reads widgets too, which MakeAnnot leaves to the form fields.
        TkwPDAnnot annot(&doc, &page, annots->Get(i));
        Describe(annot, p, ours);
      }
    }
    EXPECT_EQ(ours, lines);
  }
}

}  // namespace
}  // namespace kw::test
