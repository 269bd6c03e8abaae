// Every corpus PDF the store opens is saved in full and as an incremental update. qpdf --check finds a
// full save of any input it can read clean (but for warnings about the input's own damaged objects), finds an
// update no worse than its input, and the update keeps the original bytes as its prefix.
#include <gtest/gtest.h>

#include <filesystem>

#include "CorpusTestUtil.h"
#include "WriterTestUtil.h"
#include "kwvPDBaseExceptions.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

TEST(TkwPDWriterCorpusTest, FullAndIncrementalSavesPassQpdfCheck) {
  const fs::path dir = fs::path(KW_CORPUS_DIR) / "pdf";
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int saved = 0;
  for (const auto& item : fs::directory_iterator(dir)) {
    if (item.path().extension() != ".pdf") continue;
    const std::string name = item.path().filename().string();
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(item.path().string());
    // 0 clean, 3 warnings, 2 errors.
    const int inputStatus = RunTool("qpdf --check '" + item.path().string() + "' >/dev/null");
    const bool inputOk = inputStatus == 0 || inputStatus == 3;
    for (const bool incremental : {false, true}) {
      TMemoryDoc m(bytes);
      try {
        m.Load();
      } catch (const EPDFKiln&) {
        // Files whose table no scan rebuilds are refused by the store, not the writer.
        continue;
      }
      TkwPDSaveOptions options;
      options.Incremental = incremental;
      m.Doc.SetSaveOptions(options);
      std::string out;
      try {
        out = SaveToBytes(m.Doc);
      } catch (const EPDFKiln& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      ++saved;
      if (incremental) {
        EXPECT_EQ(out.substr(0, bytes.size()), bytes);
      }
      const std::string path = TempPath(name + (incremental ? ".inc.pdf" : ".full.pdf"));
      WriteBytes(path, out);
      std::string report;
      if (inputOk) {
        const int status = RunTool("qpdf --check --password= '" + path + "'", &report);
        // A full save of a damaged input keeps what its objects say (qpdf may warn about a page tree the
        // damage left), never damage of its own: its table is whole.
        const bool objectWarnings = status == 3 && inputStatus == 3 && report.find("damaged") == std::string::npos &&
                                    report.find("xref") == std::string::npos;
        EXPECT_TRUE(status == 0 || (incremental && status == inputStatus) || (!incremental && objectWarnings))
            << report;
      }
      std::filesystem::remove(path);
    }
  }
  EXPECT_GT(saved, 0);
}

}  // namespace
}  // namespace kw::test
