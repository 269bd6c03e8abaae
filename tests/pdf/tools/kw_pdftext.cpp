// kw_pdftext FILE [PAGE]: the text elements of every page (or of one, 1-based) as the content extractor makes
// them, one line per element and one per character:
//   page N
//   element X Y SIZE NAME          (first glyph origin on the baseline, points from the top left)
//   char HEX X Y W H               (UTF-16 code unit in hex, its box)
// A page whose run fails prints "error MESSAGE" and the tool goes on. Exit code 1 for bad arguments, 2 when
// the file cannot be read or lacks the page asked for (or, without PAGE, has no page).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "kwvPDFContentExtractor.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: kw_pdftext FILE [PAGE]\n");
    return 1;
  }
  const int only = argc == 3 ? std::atoi(argv[2]) : 0;
  if (argc == 3 && only < 1) {
    std::fprintf(stderr, "kw_pdftext: PAGE must be positive\n");
    return 1;
  }
  kw::TkwPDFDocumentHandler doc;
  int count = 0;
  try {
    doc.LoadDocument(kw::AnsiString(argv[1]));
    count = doc.GetPageCount();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_pdftext: %s\n", e.what());
    return 2;
  }
  if (only > count || count == 0) {
    if (only > 0)
      std::fprintf(stderr, "kw_pdftext: %s has no page %d\n", argv[1], only);
    else
      std::fprintf(stderr, "kw_pdftext: %s has no page\n", argv[1]);
    return 2;
  }
  for (int n = only > 0 ? only : 1; only == 0 || n == only; ++n) {
    kw::TkwPDPage* page = nullptr;
    try {
      page = doc.GetPage(n);
    } catch (const std::exception& e) {
      std::printf("page %d\nerror %s\n", n, e.what());
      continue;
    }
    if (page == nullptr) break;
    std::printf("page %d\n", n);
    try {
      kw::TkwPDFContentExtractor extractor;
      page->Display(extractor, 72, 72, 0, true, false, false, false);
      const auto text = extractor.TakePageText();
      for (const auto& element : text->Elements) {
        const kw::TkWRectF& bounds = *element->GetBoundingRect();
        const kw::UnicodeString& name = element->GetFont()->Name;
        std::printf("element %.3f %.3f %d %s\n", bounds.GetX(), bounds.GetY(), element->GetFont()->Size,
                    std::string(name.begin(), name.end()).c_str());
        const kw::TkWRectFList& boxes = element->GetCharBoundingRect();
        for (int i = 0; i < boxes.GetCount(); ++i) {
          const kw::TkWRectF& box = *boxes.GetItem(i);
          const unsigned unit = i < static_cast<int>(element->GetText().size()) ? element->GetText()[i] : 0;
          std::printf("char %04X %.3f %.3f %.3f %.3f\n", unit, box.GetX(), box.GetY(), box.GetWidth(),
                      box.GetHeight());
        }
      }
    } catch (const std::exception& e) {
      std::printf("error %s\n", e.what());
    }
  }
  return 0;
}
