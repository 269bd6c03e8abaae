// Load and layout of word-processing files through their document type: every corpus DOCX and DOTX file
// that loads, and the 100-page fixture tests/data/word/hundred_pages.docx. The office suite's batch time per
// file is in tests/data/word/refs/corpus/*/NAME.ref ("time_ms").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Strings.h"
#include "kwvBuiltins.h"
#include "kwvDOCXDocument.h"

namespace {

void LoadFile(benchmark::State& state, const std::string& path) {
  kw::RegisterBuiltins();
  int pages = 0;
  for (auto _ : state) {
    kw::TkwvDOCXDocument document;
    document.LoadFromFile(kw::UTF8ToUnicode(path), u"");
    pages = document.GetPageCount();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
}

const bool kRegistered = [] {
  std::vector<std::string> files{std::string(KW_TEST_DATA_DIR) + "/word/hundred_pages.docx"};
  const std::filesystem::path corpus = std::filesystem::path(KW_CORPUS_DIR) / "docx";
  std::error_code error;
  std::vector<std::string> corpusFiles;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) corpusFiles.push_back(entry.path());
  std::sort(corpusFiles.begin(), corpusFiles.end());
  files.insert(files.end(), corpusFiles.begin(), corpusFiles.end());
  for (const std::string& file : files) {
    const std::string name = std::filesystem::path(file).filename().string();
    benchmark::RegisterBenchmark(("WordLoad/" + name).c_str(), [file](benchmark::State& state) {
      try {
        LoadFile(state, file);
      } catch (const std::exception& e) {
        state.SkipWithError(e.what());
      }
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
