// Every object of the corpus PDFs and the qpdf-written fixtures against what qpdf sees, through the
// expectations that scripts/make_parser_corpus_expect.py wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CorpusTestUtil.h"
#include "ParserTestStore.h"
#include "ParserTestUtil.h"
#include "kwvPDBaseExceptions.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// Files where our reading and qpdf's differ, with the most objects allowed to differ (-1: the file does not
// open) and why.
struct TAccepted {
  std::string_view File;
  int MaxDifferences;
  std::string_view Why;
};
constexpr TAccepted kAccepted[] = {
    {"pdf_poppler-937-0-fuzzed.pdf", 3,
     "no usable cross-reference section, so both rebuild the table from a scan; three objects that the fuzzing "
     "damaged read differently"},
    {"pdf_helloworld-bad.pdf", 1,
     "rebuilt from a scan as qpdf does; qpdf also mends stream 5's /Length, 5 bytes short, where we keep it"},
    {"pdf_doc_actions.pdf", 1, "a stream whose /Length misses endstream gets the 5000-byte wider window"},
    {"pdf_annotation-choice-widget.pdf", 1, "an /ID byte string that the comparison's text heuristic takes as text"},
    {"pdf_bug900822.pdf", 1,
     "the writer left the CIDSystemInfo strings of object 10 in the clear; decrypting them gives the same bytes "
     "as qpdf, but qpdf shows the 5-byte /Registry as binary where the comparison takes it for text"},
};

const TAccepted* FindAccepted(std::string_view file) {
  for (const TAccepted& a : kAccepted)
    if (a.File == file) return &a;
  return nullptr;
}

std::string SourceOf(const std::string& expectName) {
  const std::string stem = expectName.substr(0, expectName.size() - std::string_view(".expect").size());
  const auto split = stem.find('_');
  const std::string dir = stem.substr(0, split);
  const std::string file = stem.substr(split + 1);
  if (dir == "qpdf") return std::string(KW_TEST_DATA_DIR) + "/pdf/parser/qpdf/" + file;
  return std::string(KW_CORPUS_DIR) + "/" + dir + "/" + file;
}

TEST(TkwPDXRefCorpusTest, ObjectsMatchQpdf) {
  const fs::path dir = fs::path(KW_TEST_DATA_DIR) / "pdf/parser/corpus";
  int files = 0;
  for (const auto& item : fs::directory_iterator(dir)) {
    const std::string expectName = item.path().filename().string();
    const std::string file = expectName.substr(0, expectName.size() - 7);
    const std::string source = SourceOf(expectName);
    if (!fs::exists(source)) continue;
    SCOPED_TRACE(file);
    ++files;
    const TAccepted* accepted = FindAccepted(file);
    const std::string bytes = ReadFileBytes(source);
    ParserTestStore store(bytes);
    try {
      store.Load();
    } catch (const EPDFKiln& e) {
      EXPECT_TRUE(accepted != nullptr && accepted->MaxDifferences == -1) << "does not open: " << e.what();
      continue;
    }
    int differences = 0;
    std::ifstream expect(item.path());
    std::uint32_t number = 0;
    std::string hash;
    while (expect >> number >> hash) {
      const std::string text = CanonicalText(store.GetObject(number));
      char ours[17];
      std::snprintf(ours, sizeof ours, "%016llx", static_cast<unsigned long long>(Fnv64(text)));
      if (hash == ours) continue;
      ++differences;
      if (accepted == nullptr) ADD_FAILURE() << "object " << number << ": " << text.substr(0, 300);
    }
    if (accepted != nullptr) {
      EXPECT_LE(differences, accepted->MaxDifferences);
    }
  }
  // Without the corpus only the fixtures of tests/data are compared.
  if (HaveCorpus()) {
    EXPECT_GT(files, 50);
  }
}

// A filled tax form of seven incremental updates, whose cross-reference streams list numbers past their /Size,
// is read from its own cross-reference data: the 1,802 objects in use that qpdf lists, without those an update
// freed.
TEST(TkwPDXRefCorpusTest, UpdatesListingNumbersPastTheirSizeReadAsStated) {
  KW_SKIP_WITHOUT_CORPUS();
  ParserTestStore store(ReadFileBytes(CorpusFile("reported/prefilled_f1040.pdf")));
  EXPECT_TRUE(store.Load());
  TkwPDXRef& xRef = store.GetXRef();
  EXPECT_FALSE(xRef.GetDamaged());
  EXPECT_EQ(xRef.GetObjectsInFileOrder().size(), 1802u);
}

}  // namespace
}  // namespace kw::test
