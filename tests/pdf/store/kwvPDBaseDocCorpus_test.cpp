// Every corpus PDF opens through the store or fails with the object layer's exception, and for the files
// qpdf accepts, the object count and the catalog's /Pages reference agree with what
// scripts/make_store_corpus_expect.py recorded from qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "CorpusTestUtil.h"
#include "StoreTestUtil.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDDictionary.h"
#include "kwvPDReader.h"
#include "kwvPDXRef.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

struct TExpect {
  int Objects = 0;
  std::string Pages;
};

std::map<std::string, TExpect> ReadExpectations() {
  std::map<std::string, TExpect> result;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/pdf/store/corpus.expect");
  std::string file, num, gen;
  int objects = 0;
  while (in >> file >> objects >> num) {
    TExpect& e = result[file];
    e.Objects = objects;
    e.Pages = num;
    if (num != "-" && in >> gen) e.Pages += " " + gen;
  }
  return result;
}

// Fetches every object the table lists and answers how many came back.
int FetchAll(TkwPDBaseDoc& doc) {
  int count = 0;
  const std::uint32_t size = doc.GetReader()->GetXRef()->GetSize();
  for (std::uint32_t n = 1; n < size; ++n) {
    TkwPDBaseObject* object = doc.GetObject(n);
    if (object == nullptr) continue;
    ++count;
    EXPECT_EQ(doc.GetObject(n), object);
  }
  return count;
}

TEST(TkwPDBaseDocCorpusTest, OpensEveryFileAgreeingWithQpdf) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::map<std::string, TExpect> expectations = ReadExpectations();
  ASSERT_FALSE(expectations.empty());
  const std::set<std::string> encrypted = {"pdf/bug900822.pdf", "pdf/issue17215.pdf", "pdf/issue9972-1.pdf",
                                           "pdf/issue17069.pdf"};
  int opened = 0, compared = 0;
  for (const std::string_view sub : {"pdf", "jbig2"}) {
    const fs::path dir = fs::path(KW_CORPUS_DIR) / sub;
    for (const auto& item : fs::directory_iterator(dir)) {
      if (item.path().extension() != ".pdf") continue;
      const std::string file = std::string(sub) + "/" + item.path().filename().string();
      SCOPED_TRACE(file);
      const std::string bytes = ReadBytes(item.path().string());
      TMemoryDoc m(bytes);
      try {
        m.Load();
      } catch (const EPDFKiln& e) {
        EXPECT_FALSE(expectations.contains(file)) << "qpdf opens it, we raise: " << e.what();
        EXPECT_FALSE(encrypted.contains(file));
        continue;
      }
      ++opened;
      EXPECT_EQ(m.Doc.GetIsEncrypted(), encrypted.contains(file));
      const int objects = FetchAll(m.Doc);
      const auto it = expectations.find(file);
      if (it == expectations.end()) continue;
      ++compared;
      EXPECT_EQ(objects, it->second.Objects);
      TkwPDDictionary* root = m.Doc.GetDocRoot();
      const TkwPDBaseObject* pages = root->LookupRefObj("Pages");
      const std::string ref = pages != nullptr && pages->IsIndirectRef()
                                  ? std::to_string(pages->GetObjNumber()) + " " + std::to_string(pages->GetGenNumber())
                                  : "-";
      EXPECT_EQ(ref, it->second.Pages);
    }
  }
  EXPECT_EQ(compared, static_cast<int>(expectations.size()));
  EXPECT_GT(opened, 80);
}

}  // namespace
}  // namespace kw::test
