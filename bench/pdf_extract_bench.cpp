// Every page of tracemonkey.pdf, of a 308-page text document made from it and of the corpus PDFs turned
// into text elements by the content extractor, beside pdftotext and mutool draw -F stext on the same files
// in the same run (as processes). Files that do not open here are left out of all three.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "kwvPDFContentExtractor.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

// The number of characters of file; -1 when it does not open.
long ExtractFile(const std::string& file) {
  try {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    long characters = 0;
    for (int i = 1; i <= doc.GetPageCount(); ++i) {
      TkwPDPage* page = doc.GetPage(i);
      if (page == nullptr) continue;
      TkwPDFContentExtractor extractor;
      page->Display(extractor, 72, 72, 0, true, false, false, false);
      const std::unique_ptr<TkwPDFPageText> text = extractor.TakePageText();
      for (const auto& element : text->Elements)
        characters += static_cast<long>(element->GetText().size());
    }
    return characters;
  } catch (const std::exception&) {
    return -1;
  }
}

std::vector<std::string> Files(bool onlyTracemonkey) {
  std::vector<std::string> result;
  const std::filesystem::path dir = std::string(KW_CORPUS_DIR) + "/pdf";
  if (!std::filesystem::is_directory(dir)) return result;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".pdf") continue;
    if (onlyTracemonkey && entry.path().stem() != "tracemonkey") continue;
    if (ExtractFile(entry.path().string()) >= 0) result.push_back(entry.path().string());
  }
  std::sort(result.begin(), result.end());
  return result;
}

// A long text document: tracemonkey.pdf 22 times over (308 pages), written once by qpdf into the
// temporary folder; empty when the corpus or qpdf is missing.
struct TTemporaryFiles {
  std::vector<std::string> Files;
  ~TTemporaryFiles() {
    std::error_code ignored;
    for (const std::string& file : Files) std::filesystem::remove(file, ignored);
  }
};

std::vector<std::string> LongDocument() {
  static const TTemporaryFiles made{[] {
    const std::string source = std::string(KW_CORPUS_DIR) + "/pdf/tracemonkey.pdf";
    const std::filesystem::path target = std::filesystem::temp_directory_path() /
                                         ("kw_bench_long_text_" + std::to_string(::getpid()) + ".pdf");
    if (!std::filesystem::exists(source)) return std::vector<std::string>{};
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < 22; ++i) command += " '" + source + "'";
    command += " -- '" + target.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0 && !std::filesystem::exists(target)) return std::vector<std::string>{};
    return std::vector<std::string>{target.string()};
  }()};
  return made.Files;
}

void ExtractFiles(benchmark::State& state, const std::vector<std::string>& files) {
  if (files.empty()) return state.SkipWithError("no corpus");
  long characters = 0;
  for (auto _ : state) {
    characters = 0;
    for (const std::string& file : files) characters += ExtractFile(file);
  }
  state.counters["chars"] = static_cast<double>(characters);
}

void PeerFiles(benchmark::State& state, const std::vector<std::string>& files, const std::string& command,
               const std::string& suffix) {
  if (files.empty()) return state.SkipWithError("no corpus");
  for (auto _ : state)
    for (const std::string& file : files)
      benchmark::DoNotOptimize(std::system((command + " '" + file + "'" + suffix + " >/dev/null 2>&1").c_str()));
}

void Extract(benchmark::State& state, bool onlyTracemonkey) {
  const std::vector<std::string> files = Files(onlyTracemonkey);
  if (files.empty()) return state.SkipWithError("no corpus");
  long characters = 0;
  for (auto _ : state) {
    characters = 0;
    for (const std::string& file : files) characters += ExtractFile(file);
  }
  state.counters["chars"] = static_cast<double>(characters);
}

// command FILE suffix, once per file.
void Peer(benchmark::State& state, bool onlyTracemonkey, const std::string& command, const std::string& suffix) {
  const std::vector<std::string> files = Files(onlyTracemonkey);
  if (files.empty()) return state.SkipWithError("no corpus");
  for (auto _ : state)
    for (const std::string& file : files)
      benchmark::DoNotOptimize(std::system((command + " '" + file + "'" + suffix + " >/dev/null 2>&1").c_str()));
}

const std::string kPdfToText = "pdftotext -bbox";
const std::string kMutool = "mutool draw -q -F stext -o /dev/null";

void BM_ExtractTracemonkey(benchmark::State& state) { Extract(state, true); }
void BM_PdfToTextTracemonkey(benchmark::State& state) { Peer(state, true, kPdfToText, " /dev/null"); }
void BM_MutoolStextTracemonkey(benchmark::State& state) { Peer(state, true, kMutool, ""); }
void BM_ExtractCorpus(benchmark::State& state) { Extract(state, false); }
void BM_PdfToTextCorpus(benchmark::State& state) { Peer(state, false, kPdfToText, " /dev/null"); }
void BM_MutoolStextCorpus(benchmark::State& state) { Peer(state, false, kMutool, ""); }

void BM_ExtractLongText(benchmark::State& state) { ExtractFiles(state, LongDocument()); }
void BM_PdfToTextLongText(benchmark::State& state) { PeerFiles(state, LongDocument(), kPdfToText, " /dev/null"); }
void BM_PdfToTextPlainLongText(benchmark::State& state) { PeerFiles(state, LongDocument(), "pdftotext", " /dev/null"); }

BENCHMARK(BM_ExtractLongText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdfToTextLongText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdfToTextPlainLongText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractTracemonkey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdfToTextTracemonkey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MutoolStextTracemonkey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractCorpus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdfToTextCorpus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MutoolStextCorpus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
