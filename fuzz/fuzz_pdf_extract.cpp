// The content extractor over arbitrary file bytes: a document that opens with the empty password has the
// text elements of its first three pages made through the viewer pages; each element must hold one box
// per character. Seed with ../shared/corpus/pdf and tests/data/pdf/render/*.pdf.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Streams.h"
#include "kwExceptions.h"
#include "kwWordDOMClasses.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDFDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::TkwvPDFDocument document;
  try {
    document.LoadFromStream(new kw::MemoryStream(std::vector<std::uint8_t>(data, data + size)), u"", true);
  } catch (const kw::EPDFKiln&) {
    return 0;
  } catch (const kw::ExkwException&) {
    return 0;
  }
  const int pages = std::min(document.GetPageCount(), 3);
  for (int i = 1; i <= pages; ++i) {
    kw::TkwPage* page = document.GetPage(i);
    if (page == nullptr) continue;
    try {
      kw::TkwDocItemList& elements = page->GetPageElements();
      for (int e = 0; e < elements.GetCount(); ++e) {
        const auto* element = static_cast<const kw::TkwTextElement*>(elements.GetItem(e));
        if (element->GetCharBoundingRect().GetCount() != static_cast<int>(element->GetText().size())) std::abort();
      }
    } catch (const kw::ExBadPDFPage&) {
      continue;
    }
  }
  return 0;
}
