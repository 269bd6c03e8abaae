// Plain text of the 98 pages of tracemonkey.pdf seven times over (qpdf --empty --pages): the text elements
// of every page through the content extractor, then the line building of the text document (Assign), beside
// pdftotext on the same file (as a process). Each iteration opens the file afresh, since pages keep their
// elements. Skipped without the corpus or qpdf.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "kwvPDFDocument.h"
#include "kwvTextDocument.h"

namespace kw {
namespace {

// The 98-page file, made once in the temporary folder and removed at exit; empty when it cannot be made.
const std::string& NinetyEightPages() {
  struct TFile {
    std::string Path;
    ~TFile() {
      std::error_code ignored;
      if (!Path.empty()) std::filesystem::remove(Path, ignored);
    }
  };
  static const TFile file{[] {
    const std::string pdf = KW_CORPUS_DIR "/pdf/tracemonkey.pdf";
    if (!std::filesystem::exists(pdf)) return std::string();
    const std::string target =
        (std::filesystem::temp_directory_path() / ("kw_bench_text_98_" + std::to_string(::getpid()) + ".pdf")).string();
    std::string command = "qpdf --empty --pages";
    for (int n = 0; n < 7; ++n) command += " '" + pdf + "'";
    command += " -- '" + target + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return status == 0 || std::filesystem::exists(target) ? target : std::string();
  }()};
  return file.Path;
}

void BM_ExtractElements98Pages(benchmark::State& state) {
  const std::string& file = NinetyEightPages();
  if (file.empty()) return state.SkipWithError("no corpus or qpdf");
  long elements = 0;
  for (auto _ : state) {
    TkwvPDFDocument source;
    source.LoadFromFile(UTF8ToUnicode(file), u"");
    elements = 0;
    for (int n = 1; n <= source.GetPageCount(); ++n) elements += source.GetPage(n)->GetPageElements().GetCount();
  }
  state.counters["elements"] = static_cast<double>(elements);
}

void BM_ConvertToText98Pages(benchmark::State& state) {
  const std::string& file = NinetyEightPages();
  if (file.empty()) return state.SkipWithError("no corpus or qpdf");
  int lines = 0;
  for (auto _ : state) {
    TkwvPDFDocument source;
    source.LoadFromFile(UTF8ToUnicode(file), u"");
    TkwTextDocument text;
    text.Assign(source, u"");
    lines = text.GetLines()->Count();
  }
  state.counters["lines"] = lines;
}

void BM_PdfToText98Pages(benchmark::State& state) {
  const std::string& file = NinetyEightPages();
  if (file.empty()) return state.SkipWithError("no corpus or qpdf");
  const std::string command = "pdftotext '" + file + "' /dev/null > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// One page of many small text boxes (the corpus's reported files: 32,000 scattered two-letter boxes, 64
// stacks of 500 letters) to text, and pdftotext on the same file in the same iteration: the time is ours, the
// counter ratio_to_pdftotext ours over the peer's (a process, its start included) over all iterations.
// Skipped without the file.
void BM_ManyBoxesToText(benchmark::State& state, const char* name) {
  const std::string file = std::string(KW_CORPUS_DIR "/reported/") + name;
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus file");
  const std::string command = "pdftotext '" + file + "' /dev/null > /dev/null 2>&1";
  double ours = 0;
  double peer = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      TkwvPDFDocument source;
      source.LoadFromFile(UTF8ToUnicode(file), u"");
      TkwTextDocument text;
      text.Assign(source, u"");
      benchmark::DoNotOptimize(text.GetLines()->Count());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ours += elapsed;
    state.SetIterationTime(elapsed);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(std::system(command.c_str()));
    peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ratio_to_pdftotext"] = peer > 0 ? ours / peer : 0;
}

// One page of N one-letter columns of five rows (scripts/make_columns_pdf.py) to text, and pdftotext on the same
// file in the same iteration, as above: the fragments of a row share one baseline, so the time shows whether
// the line analyser compares them all with each other. With the rows 9 points apart (the second argument, else
// 20) each row is near the rows beside it, so the time shows whether the gutter test of every gap between two
// letters looks at every letter of the rows near. Skipped where the page cannot be made.
void BM_ColumnsToText(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  const auto pitch = state.range(1) > 0 ? static_cast<int>(state.range(1)) : 20;
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("kw_bench_columns_" + std::to_string(count) + "_" + std::to_string(pitch) + "_" +
                             std::to_string(::getpid()) + ".pdf"))
                               .string();
  const std::string make = "python3 '" KW_SCRIPTS_DIR "/make_columns_pdf.py' " + std::to_string(count) + " '" +
                           file + "' " + std::to_string(pitch) + " > /dev/null 2>&1";
  if (std::system(make.c_str()) != 0 || !std::filesystem::exists(file))
    return state.SkipWithError("cannot make the page (python3)");
  const std::string command = "pdftotext '" + file + "' /dev/null > /dev/null 2>&1";
  double ours = 0;
  double peer = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      TkwvPDFDocument source;
      source.LoadFromFile(UTF8ToUnicode(file), u"");
      TkwTextDocument text;
      text.Assign(source, u"");
      benchmark::DoNotOptimize(text.GetLines()->Count());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ours += elapsed;
    state.SetIterationTime(elapsed);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(std::system(command.c_str()));
    peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ratio_to_pdftotext"] = peer > 0 ? ours / peer : 0;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

BENCHMARK(BM_ExtractElements98Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConvertToText98Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdfToText98Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ManyBoxesToText, scatter_32000, "scatter-32000.pdf")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ManyBoxesToText, stacked_32000, "stacked-32000.pdf")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ColumnsToText)->Args({2500, 20})->Args({5000, 20})->Args({10000, 20})->Args({2500, 9})
    ->Args({5000, 9})->Args({10000, 9})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace kw
