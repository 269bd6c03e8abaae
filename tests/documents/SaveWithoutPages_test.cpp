// Conversions from sources without pages: every document type that saves refuses with ExNoPageToWrite and
// leaves the file it was to write as it was.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "documents/DocumentTestUtil.h"
#include "kwExceptions.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvPDFDocument.h"
#include "kwvRTFDocument.h"

namespace kw {
namespace {

using test::OpenDocument;
using test::TempFile;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A well-formed PDF whose page tree holds no page.
std::string PdfWithoutPages() {
  std::string pdf = "%PDF-1.4\n";
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [] /Count 0 >>"};
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 3\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Opens a file of the given bytes through the type registered for its extension.
std::unique_ptr<TkwBaseDocument> OpenBytes(const std::string& extension, const std::string& bytes) {
  const TempFile file(extension);
  WriteFile(file.Path(), bytes);
  return OpenDocument(file.Path());
}

TEST(SaveWithoutPagesTest, EveryOutputTypeRefusesAndKeepsTheOldFile) {
  RegisterBuiltins();
  struct TSource {
    const char* Name;
    std::function<std::unique_ptr<TkwBaseDocument>()> Make;
  };
  const TSource sources[] = {
      {"PDF never loaded", [] { return std::make_unique<TkwvPDFDocument>(); }},
      {"PDF without pages", [] { return OpenBytes(".pdf", PdfWithoutPages()); }},
      // A .doc file that holds RTF is not read as Word: the document shows no pages.
      {"DOC holding RTF", [] { return OpenBytes(".doc", "{\\rtf1\\ansi Hello}"); }},
      {"RTF never loaded", [] { return std::make_unique<TkwRTFDocument>(); }},
  };
  const char* outputs[] = {".txt", ".rtf", ".pdf", ".png", ".jpg", ".bmp", ".tif", ".emf", ".wmf"};
  const std::string old = "the file as it was";
  for (const TSource& s : sources) {
    SCOPED_TRACE(s.Name);
    const std::unique_ptr<TkwBaseDocument> source = s.Make();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->GetPageCount(), 0);
    for (const char* extension : outputs) {
      SCOPED_TRACE(extension);
      const TempFile output(extension);
      WriteFile(output.Path(), old);
      const TkwDocumentClass* type = BrevoFramework().LookupDocument(output.UPath());
      ASSERT_NE(type, nullptr);
      const std::unique_ptr<TkwBaseDocument> target = type->Create();
      int asked = 0;
      target->SetOnNeedOutputFileName([&](TObject&, TkwNeedOutputFileNameEventArgs& args) {
        ++asked;
        args.SetFileName(output.UPath());
      });
      target->Assign(*source, u"");
      EXPECT_THROW(target->Save(), ExNoPageToWrite);
      EXPECT_EQ(asked, 0);
      EXPECT_EQ(ReadFile(output.Path()), old);
    }
  }
}

}  // namespace
}  // namespace kw
