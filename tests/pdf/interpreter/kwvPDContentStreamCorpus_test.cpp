#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// Every page of every corpus document runs through the interpreter; sanitizers and the test timeout catch
// crashes, leaks and hangs. Documents the object layer cannot open are left out.
TEST(TkwPDContentStreamCorpusTest, EveryPageRuns) {
  const fs::path corpus(KW_CORPUS_DIR);
  if (!fs::exists(corpus / "pdf")) GTEST_SKIP() << "no corpus at " << KW_CORPUS_DIR;
  int pages = 0;
  for (const char* folder : {"pdf", "jbig2"}) {
    if (!fs::exists(corpus / folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus / folder)) {
      if (entry.path().extension() != ".pdf") continue;
      SCOPED_TRACE(entry.path().string());
      TkwPDFDocumentHandler doc;
      try {
        doc.LoadDocument(entry.path().string());
      } catch (const std::exception&) {
        continue;
      }
      for (int number = 1; number <= doc.GetPageCount(); ++number) {
        TkwPDPage* page = doc.GetPage(number);
        if (page == nullptr) continue;
        TkwPDExportDevice device;
        try {
          page->Display(device, 72, 72, 0, false, false, false, false);
        } catch (const std::exception&) {
          // A box entry that is no array raises from the page's geometry, as it should.
        }
        ++pages;
      }
    }
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace kw::test
