// kw_to_pdf IN OUT [PAGES]: opens IN, a file of any registered document type, takes the pages PAGES names
// ("2-3,5"; all when missing or empty) into a PDF document and saves them as the new PDF file OUT.
// Exit code 1 for bad arguments, 2 when the conversion fails or there is no page to write (the reason on
// stderr).
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "kwvBuiltins.h"
#include "kwExceptions.h"
#include "kwvDocumentFramework.h"
#include "kwvPDFDocument.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: kw_to_pdf IN OUT [PAGES]\n");
    return 1;
  }
  kw::RegisterBuiltins();
  const kw::UnicodeString input = kw::UTF8ToUnicode(argv[1]);
  const kw::UnicodeString output = kw::UTF8ToUnicode(argv[2]);
  const kw::UnicodeString pages = argc == 4 ? kw::UTF8ToUnicode(argv[3]) : kw::UnicodeString();
  try {
    const kw::TkwDocumentClass* documentClass = kw::BrevoFramework().LookupDocument(input);
    if (documentClass == nullptr || documentClass->Create == nullptr) {
      std::fprintf(stderr, "kw_to_pdf: no document type opens %s\n", argv[1]);
      return 2;
    }
    const std::unique_ptr<kw::TkwBaseDocument> source = documentClass->Create();
    source->LoadFromFile(input, u"");
    kw::TkwvPDFDocument target;
    target.SetOnNeedOutputFileName(
        [&](kw::TObject&, kw::TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(output); });
    target.Assign(*source, pages);
    target.Save();
  } catch (const kw::ExNoPageToWrite&) {
    std::fprintf(stderr, "kw_to_pdf: %s has no page to write\n", argv[1]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_to_pdf: %s\n", e.what());
    return 2;
  }
  return 0;
}
