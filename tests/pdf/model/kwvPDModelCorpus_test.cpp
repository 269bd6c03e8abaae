// The model against the oracles that scripts/make_model_fixtures.py recorded (qpdf's page list, pdfinfo's
// page lines, document information and dates, qpdf's decoded XMP) for the page-tree fixtures and every
// corpus PDF, and every file that opens through a save and reload.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ModelTestUtil.h"
#include "PdfInfoFormat.h"
#include "kwExceptions.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDDocInfo.h"
#include "kwvPDPage.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

struct TRecord {
  std::string File;
  bool QpdfListed = false;
  std::vector<std::uint32_t> QpdfPages;
  std::vector<std::string> Boxes;
  std::vector<std::pair<std::string, std::string>> Info;
  std::vector<std::pair<std::string, std::string>> Dates;
  std::string Meta;
};

std::vector<TRecord> ReadRecords() {
  std::vector<TRecord> records;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/pdf/model/corpus.expect");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    const std::string tag = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (tag == "file") {
      records.emplace_back().File = rest;
      continue;
    }
    if (records.empty()) continue;
    TRecord& r = records.back();
    if (tag == "qpdf" && rest != "-") {
      r.QpdfListed = true;
      std::istringstream numbers(rest);
      for (std::uint32_t n = 0; numbers >> n;) r.QpdfPages.push_back(n);
    } else if (tag == "box") {
      r.Boxes.push_back(rest);
    } else if (tag == "info" || tag == "date") {
      const std::size_t key = rest.find(' ');
      (tag == "info" ? r.Info : r.Dates).emplace_back(rest.substr(0, key), rest.substr(key + 1));
    } else if (tag == "meta") {
      r.Meta = rest;
    }
  }
  return records;
}

// Lines agree when their words do, numbers within the rounding of two decimals (the peer parses reals its
// own way: 418.795 prints as 418.79 there).
bool SameLine(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string u, v;
  while (true) {
    const bool more = static_cast<bool>(x >> u);
    if (more != static_cast<bool>(y >> v)) return false;
    if (!more) return true;
    if (u == v) continue;
    char* endU = nullptr;
    char* endV = nullptr;
    const double du = std::strtod(u.c_str(), &endU), dv = std::strtod(v.c_str(), &endV);
    if (*endU != 0 || *endV != 0 || std::fabs(du - dv) > 0.011) return false;
  }
}

int PageOf(const std::string& line) {
  return line.rfind("Page ", 0) == 0 ? std::atoi(line.c_str() + 5) : 0;
}

std::vector<std::uint32_t> ModelPages(TkwPDFDocumentHandler& doc) {
  std::vector<std::uint32_t> pages;
  for (int i = 1; i <= doc.GetPageCount(); ++i) pages.push_back(doc.GetPage(i)->GetDictionary()->GetObjNumber());
  return pages;
}

std::string Crc(MemoryStream* stream) {
  if (stream == nullptr) return "";
  const auto size = static_cast<uInt>(stream->GetSize());
  return std::to_string(size) + " " + std::to_string(crc32(0, stream->GetMemory(), size));
}

void Compare(const TRecord& r, TkwPDFDocumentHandler& doc) {
  const int count = doc.GetPageCount();
  // qpdf gives a page listed twice a copy of its own under a number the file does not have; the model
  // lists such a page once.
  std::vector<std::uint32_t> expected;
  for (const std::uint32_t n : r.QpdfPages) {
    TkwPDBaseObject* object = doc.GetBaseDoc()->GetObject(n);
    if (object != nullptr && object->IsDict("Page")) expected.push_back(n);
  }
  if (r.QpdfListed) {
    EXPECT_EQ(ModelPages(doc), expected);
  }
  const std::vector<std::string> ours = PdfInfoPageLines(doc, 1, count);
  for (const std::string& line : r.Boxes) {
    const int page = PageOf(line);
    if (line.rfind("Pages:", 0) == 0) {
      // The peer reports /Count; it is the page count when the page walk agrees.
      if (r.QpdfListed && static_cast<int>(expected.size()) == std::atoi(line.c_str() + 6)) {
        EXPECT_EQ(ours[0], line);
      }
      continue;
    }
    if (page < 1 || page > count) continue;
    const std::string prefix = line.substr(0, line.find(':'));
    const auto it = std::find_if(ours.begin(), ours.end(), [&](const std::string& s) { return s.rfind(prefix + ":", 0) == 0; });
    ASSERT_NE(it, ours.end()) << line;
    EXPECT_TRUE(SameLine(*it, line)) << *it << "\n" << line;
  }
  for (const auto& [key, value] : r.Info) {
    AnsiString ours;
    doc.GetDocInfo()->GetInfo(key, ours);
    EXPECT_EQ(ours, value) << key;
  }
  for (const auto& [key, value] : r.Dates) {
    AnsiString ours;
    doc.GetDocInfo()->GetInfo(key, ours);
    EXPECT_EQ(ours, value) << key;
  }
  EXPECT_EQ(Crc(doc.GetCatalog()->GetMetadata()), r.Meta);
}

bool HaveQpdf() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// Saves, checks the output with qpdf when it is there, and reloads: the pages read the same.
void RoundTrip(TkwPDFDocumentHandler& doc, const std::string& name, bool qpdf) {
  const std::vector<std::string> before = PdfInfoPageLines(doc, 1, doc.GetPageCount());
  const std::string saved = SaveToBytes(doc);
  if (qpdf) {
    const std::string path = (fs::temp_directory_path() / ("kw_model_roundtrip_" + name)).string();
    std::ofstream(path, std::ios::binary) << saved;
    EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0) << "qpdf --check " << path;
    fs::remove(path);
  }
  TModelDoc reloaded(saved);
  EXPECT_EQ(PdfInfoPageLines(reloaded.Doc, 1, reloaded.Doc.GetPageCount()), before);
}

// Answers how many files opened.
int CheckRecords(bool corpus) {
  const bool qpdf = HaveQpdf();
  int opened = 0;
  for (const TRecord& r : ReadRecords()) {
    const bool fixture = r.File.rfind("model/", 0) == 0;
    if (fixture == corpus) continue;
    SCOPED_TRACE(r.File);
    const fs::path path = fixture ? fs::path(KW_TEST_DATA_DIR) / "pdf" / r.File : fs::path(KW_CORPUS_DIR) / r.File;
    TkwPDFDocumentHandler doc;
    try {
      doc.LoadDocument(path.string());
    } catch (const EPDFKiln&) {
      continue;  // damaged beyond what the object layer reads
    }
    ++opened;
    Compare(r, doc);
    RoundTrip(doc, fs::path(r.File).filename().string(), qpdf);
  }
  return opened;
}

TEST(TkwPDModelCorpusTest, FixturesAgreeWithOracles) { EXPECT_EQ(CheckRecords(false), 4); }

TEST(TkwPDModelCorpusTest, CorpusAgreesWithOracles) {
  if (!fs::exists(fs::path(KW_CORPUS_DIR) / "pdf")) GTEST_SKIP() << "no corpus at " << KW_CORPUS_DIR;
  EXPECT_GT(CheckRecords(true), 90);
}

}  // namespace
}  // namespace kw::test
