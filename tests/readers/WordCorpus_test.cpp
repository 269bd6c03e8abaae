// The word-processing verification harness: every corpus DOCX, DOTX, DOC and RTF file and every
// tests/data/word fixture is loaded through the document type registered for it, and each page's text lines
// are compared with the office suite's text of the same file (tests/data/word/refs/corpus, made by
// scripts/make_word_references.sh corpus). The report gives, per file, the word F1 (case-folded word
// multisets of the whole document), our page count against the reference's, and the load error if any. The
// floors in refs/corpus/floors.txt ("KIND/NAME MIN_F1 MAX_PAGE_DIFFERENCE") turn a regression into a failure;
// files without a floor are reported only.

#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "Strings.h"
#include "kwvBuiltins.h"
#include "kwvDOCXDocument.h"
#include "kwvDocumentFramework.h"
#include "readers/WordF1.h"
#include "readers/WordPageText.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

const fs::path kRefs = fs::path(KW_TEST_DATA_DIR) / "word" / "refs" / "corpus";

struct TReference {
  int Pages = 0;
  std::string Text;
};

TReference ReadReference(const fs::path& path) {
  TReference ref;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("pages ", 0) == 0) {
      ref.Pages = std::stoi(line.substr(6));
    } else if (line.rfind("time_ms ", 0) != 0 && line.rfind("--- page ", 0) != 0) {
      ref.Text += line + "\n";
    }
  }
  return ref;
}

// Case-folded words: runs of letters and digits.
std::map<std::u16string, int> Words(const std::string& text) {
  std::map<std::u16string, int> words;
  std::u16string word;
  for (char16_t c : UTF8ToUnicode(text) + u" ") {
    if (std::iswalnum(static_cast<wint_t>(c)) || (c >= 0x80 && !std::iswspace(static_cast<wint_t>(c)) &&
                                                  !std::iswpunct(static_cast<wint_t>(c)))) {
      word += static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
    } else if (!word.empty()) {
      ++words[word];
      word.clear();
    }
  }
  return words;
}

double WordF1(const std::string& ours, const std::string& reference) {
  return test::MultisetF1(Words(ours), Words(reference));
}

struct TFloor {
  double MinF1 = 0;
  int MaxPageDifference = 0;
};

std::map<std::string, TFloor> ReadFloors() {
  std::map<std::string, TFloor> floors;
  std::ifstream in(kRefs / "floors.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key;
    TFloor floor;
    if (fields >> key >> floor.MinF1 >> floor.MaxPageDifference) floors[key] = floor;
  }
  return floors;
}

struct TResult {
  bool Loaded = false;
  std::string Error;
  int Pages = 0;
  std::string Text;
};

TResult LoadAndRead(const std::string& path) {
  TResult result;
  const TkwDocumentClass* documentClass = BrevoFramework().LookupDocument(UTF8ToUnicode(path));
  if (documentClass == nullptr || documentClass->Create == nullptr) {
    result.Error = "no document type";
    return result;
  }
  std::unique_ptr<TkwBaseDocument> document = documentClass->Create();
  try {
    document->LoadFromFile(UTF8ToUnicode(path), u"");
  } catch (const std::exception& e) {
    result.Error = e.what();
    return result;
  }
  result.Loaded = document->GetIsLoaded();
  if (!result.Loaded) result.Error = "declined";
  result.Pages = document->GetPageCount();
  for (int index = 1; index <= result.Pages; ++index)
    if (auto* page = dynamic_cast<TkwvDOCXPage*>(document->GetPage(index)))
      for (const std::string& line : test::DrawableLines(page->GetDrawables())) result.Text += line + "\n";
  return result;
}

TEST(WordCorpus, TextAndPagesAgainstTheReference) {
  ASSERT_TRUE(fs::is_directory(kRefs)) << "no references; run scripts/make_word_references.sh corpus";
  RegisterBuiltins();
  const bool haveCorpus = test::HaveCorpus();
  if (!haveCorpus) std::printf("%s\n", test::kNoCorpusMessage);
  const std::map<std::string, TFloor> floors = ReadFloors();
  std::vector<fs::path> refs;
  for (const auto& entry : fs::recursive_directory_iterator(kRefs))
    if (entry.path().extension() == ".ref") refs.push_back(entry.path());
  std::sort(refs.begin(), refs.end());
  int checked = 0;
  std::printf("%-72s %6s %5s %5s  %s\n", "file", "F1", "pages", "ref", "error");
  for (const fs::path& ref : refs) {
    const std::string kind = ref.parent_path().filename().string();
    const std::string name = ref.stem().string();
    const std::string key = kind + "/" + name;
    std::string source;
    if (kind == "fixtures") {
      source = (fs::path(KW_TEST_DATA_DIR) / "word" / name).string();
    } else if (haveCorpus) {
      source = test::CorpusFile(key);
    } else {
      continue;
    }
    const TReference reference = ReadReference(ref);
    const TResult result = LoadAndRead(source);
    // A file both refuse counts as read alike.
    const double f1 = result.Loaded ? WordF1(result.Text, reference.Text) : reference.Pages == 0 ? 1 : 0;
    std::printf("%-72s %6.4f %5d %5d  %s\n", key.c_str(), f1, result.Pages, reference.Pages, result.Error.c_str());
    const auto floor = floors.find(key);
    if (floor == floors.end()) continue;
    ++checked;
    EXPECT_GE(f1 + 1e-9, floor->second.MinF1) << key << ": word F1 below its floor";
    EXPECT_LE(std::abs(result.Pages - reference.Pages), floor->second.MaxPageDifference)
        << key << ": " << result.Pages << " pages, the reference " << reference.Pages;
  }
  std::printf("%d files held to their floors\n", checked);
}

}  // namespace
}  // namespace kw
