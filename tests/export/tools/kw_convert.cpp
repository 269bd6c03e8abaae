// kw_convert IN OUT.txt [PAGES]: converts IN, a file of any registered document type or a .ptext file of
// positioned text (tests/export/rtf/PText.h), to plain text: the pages PAGES names ("2-3,5"; all when
// missing), each as a line "Page N" and the page's text, saved to OUT.txt through the output-file event.
// kw_convert IN OUT.rtf [PAGES]: the same pages saved as RTF: positioned text reflowed into paragraphs, columns
// and tables; pages of DOCX, DOC and RTF documents with their own paragraphs, tables, headers and footers.
// Exit code 1 for bad arguments, 2 when the conversion fails or there is no page to write (the reason on
// stderr); an existing OUT then stays as it was.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "PTextDocument.h"
#include "kwExceptions.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvRTFDocument.h"
#include "kwvTextDocument.h"

namespace {

std::unique_ptr<kw::TkwBaseDocument> OpenSource(const kw::UnicodeString& fileName) {
  if (kw::LowerFileExtension(fileName) == u".ptext") return std::make_unique<kw::test::TPTextFileDocument>();
  const kw::TkwDocumentClass* documentClass = kw::BrevoFramework().LookupDocument(fileName);
  if (documentClass == nullptr || documentClass->Create == nullptr) return nullptr;
  return documentClass->Create();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: kw_convert IN OUT.txt|OUT.rtf [PAGES]\n");
    return 1;
  }
  kw::RegisterBuiltins();
  const kw::UnicodeString input = kw::UTF8ToUnicode(argv[1]);
  const kw::UnicodeString output = kw::UTF8ToUnicode(argv[2]);
  const kw::UnicodeString pages = argc == 4 ? kw::UTF8ToUnicode(argv[3]) : kw::UnicodeString();
  try {
    const std::unique_ptr<kw::TkwBaseDocument> source = OpenSource(input);
    if (source == nullptr) {
      std::fprintf(stderr, "kw_convert: no document type opens %s\n", argv[1]);
      return 2;
    }
    source->LoadFromFile(input, u"");
    std::unique_ptr<kw::TkwBaseDocument> target;
    if (kw::LowerFileExtension(output) == u".rtf")
      target = std::make_unique<kw::TkwRTFDocument>();
    else
      target = std::make_unique<kw::TkwTextDocument>();
    target->SetOnNeedOutputFileName(
        [&](kw::TObject&, kw::TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(output); });
    target->Assign(*source, pages);
    target->Save();
  } catch (const kw::ExNoPageToWrite&) {
    std::fprintf(stderr, "kw_convert: %s has no page to write\n", argv[1]);
    return 2;
  } catch (const kw::ExNoTextToConvert&) {
    std::fprintf(stderr, "kw_convert: %s has no text to convert\n", argv[1]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_convert: %s\n", e.what());
    return 2;
  }
  return 0;
}
