// Every annotation of the corpus files that hold annotations, read through the model, against what
// scripts/make_annotation_expect.py recorded from qpdf --json (tests/data/pdf/model/annotations.expect):
// subtype, rectangle, flags, colour, date, title and contents.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AnnotCorpusTestUtil.h"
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

// Keeps a value on a single output line: a line feed becomes a backslash and n, a carriage return
// a backslash and r. A title of two lines therefore still fills exactly one element of the list
// that is compared.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return out;
}

std::string Num(double value) { return TRecordingDevice::Num(value); }

void Describe(TkwPDAnnot& annot, int page, std::vector<std::string>& out) {
  // GetAnnotType gives a type even where /Subtype is missing or is no name, so the entry itself is
  // tested before the type is believed.
  const bool known = dynamic_cast<TkwPDName*>(annot.GetDictionary()->LookUp("Subtype")) != nullptr;
  const TkwPDAnnotType type = annot.GetAnnotType();
  std::string subtype = "-";
  // A name other than Text can also come back as annotText. Such an annotation keeps the "-" set
  // above instead of being printed as Text.
  if (known && (type != TkwPDAnnotType::annotText || annot.GetDictionary()->LookUp("Subtype")->IsName("Text")))
    subtype = kAnnotSubtypeNames[static_cast<int>(type)];
  const TkwPDRect* rect = annot.GetRect();
  std::string line = "annot " + std::to_string(page) + " " + subtype + " " +
                     (rect != nullptr ? Num(rect->GetLeft()) + " " + Num(rect->GetTop()) + " " +
                                            Num(rect->GetRight()) + " " + Num(rect->GetBottom())
                                      : "none") +
                     " " + std::to_string(annot.GetFlags().GetBits()) + " ";
  // GetColor returns a value whether or not /C exists, so the array is looked up directly to tell
  // an absent colour, printed "-", from a black one, printed "0,0,0".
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
  ExpectCorpusSections("pdf/model/annotations.expect", [](TkwPDFDocumentHandler& doc) {
    std::vector<std::string> ours;
    for (int p = 1; p <= doc.GetPageCount(); ++p) {
      TkwPDPage& page = *doc.GetPage(p);
      auto* annots = dynamic_cast<TkwPDArray*>(page.GetDictionary()->LookUp("Annots"));
      // The null test sits in the loop condition, so a page without an /Annots array adds no lines
      // and the walk goes on with the next page.
      for (int i = 0; annots != nullptr && i < annots->GetLength(); ++i) {
        if (!annots->Get(i)->IsDict()) continue;
        // The base class reads widgets too, which MakeAnnot leaves to the form fields.
        TkwPDAnnot annot(&doc, &page, annots->Get(i));
        Describe(annot, p, ours);
      }
    }
    return ours;
  });
}

}  // namespace
}  // namespace kw::test
