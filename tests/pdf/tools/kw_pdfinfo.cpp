// kw_pdfinfo FILE [PASSWORD]: the page count, sizes, rotations and boxes of every page as the document
// model sees them, in the layout of the peer tool's "-box" listing, for comparing the two.
#include <cstdio>
#include <exception>

#include "PdfInfoFormat.h"
#include "kwvPDFDocumentHandler.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kw_pdfinfo FILE [PASSWORD]\n");
    return 2;
  }
  kw::TkwPDFDocumentHandler doc;
  if (argc > 2) doc.SetPassword(argv[2]);
  try {
    doc.LoadDocument(argv[1]);
    for (const std::string& line : kw::PdfInfoPageLines(doc, 1, doc.GetPageCount())) std::printf("%s\n", line.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_pdfinfo: %s\n", e.what());
    return 1;
  }
  return 0;
}
