// kw_pdfinfo FILE [PASSWORD]: the document information, the page count, whether the file is encrypted,
// and the sizes, rotations and boxes of every page as the document model sees them, in the layout of the
// peer tool's "-box" listing, for comparing the two.
// kw_pdfinfo -outline FILE [PASSWORD]: the outline, one item a line: two spaces per level, the title, a
// tab, the 1-based page of its destination (0 without one).
// Exit code 2 when the file does not open or has no page (the reason on stderr), 1 for bad arguments, as the
// other tools.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "PdfInfoFormat.h"
#include "kwvPDFDocumentHandler.h"

int main(int argc, char** argv) {
  const bool outline = argc > 1 && std::strcmp(argv[1], "-outline") == 0;
  const int first = outline ? 2 : 1;
  if (argc <= first || argc > first + 2) {
    std::fprintf(stderr, "usage: kw_pdfinfo [-outline] FILE [PASSWORD]\n");
    return 1;
  }
  const std::string file = argv[first];
  const std::string password = argc > first + 1 ? argv[first + 1] : "";
  kw::TkwPDFDocumentHandler doc;
  if (!password.empty()) doc.SetPassword(password);
  try {
    doc.LoadDocument(file);
    if (doc.GetPageCount() == 0) {
      std::fprintf(stderr, "kw_pdfinfo: %s has no page\n", file.c_str());
      return 2;
    }
    if (outline) {
      for (const std::string& line : kw::PdfOutlineLines(doc)) std::printf("%s\n", line.c_str());
      return 0;
    }
    for (const std::string& line : kw::PdfInfoDocumentLines(file, password)) std::printf("%s\n", line.c_str());
    const std::vector<std::string> pages = kw::PdfInfoPageLines(doc, 1, doc.GetPageCount());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      std::printf("%s\n", pages[i].c_str());
      if (i == 0) std::printf("%s\n", kw::PdfInfoEncryptedLine(doc).c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_pdfinfo: %s\n", e.what());
    return 2;
  }
  return 0;
}
