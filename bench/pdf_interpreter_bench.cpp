// Interpreting every page of a document on a device that does nothing, beside mutool draw -F trace on the
// same file in the same run (as a process; its startup share is measured on a one-page empty file). Two
// files: tracemonkey.pdf of the corpus and a generated page with a 20 MB content stream of paths, colours
// and state operators.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "StoreTestUtil.h"

namespace kw {
namespace {

std::string OnePageFile(const char* name, const std::string& content) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
      "/Root 1 0 R");
  return path;
}

const std::string& LargeFile() {
  static const std::string path = [] {
    const std::string block =
        "q 1 0 0 1 0.5 0.25 cm 0.2 0.4 0.6 rg 10.5 20.25 m 30 40 l 50.125 60 70 80 90 100 c h f\n"
        "0 0 1 RG 2 w [3 1] 0 d 100 200 50.5 25 re S Q q /DeviceGray cs 0.5 sc 1 1 m 2 2 l 3 3 l W n Q\n";
    std::string content;
    content.reserve(20 * 1024 * 1024 + block.size());
    while (content.size() < 20 * 1024 * 1024) content += block;
    return OnePageFile("kw_bench_content.pdf", content);
  }();
  return path;
}

const std::string& FileOf(int kind) {
  static const std::string tracemonkey = std::string(KW_CORPUS_DIR) + "/pdf/tracemonkey.pdf";
  return kind == 0 ? tracemonkey : LargeFile();
}

void BM_InterpretAllPages(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  for (auto _ : state) {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    TkwPDExportDevice device;
    for (int page = 1; page <= doc.GetPageCount(); ++page)
      doc.GetPage(page)->Display(device, 72, 72, 0, false, false, false, false);
  }
}

void BM_MutoolDrawTrace(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  const std::string command = "mutool draw -F trace -o /dev/null '" + file + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void BM_MutoolStartupOnly(benchmark::State& state) {
  const std::string command = "mutool draw -F trace -o /dev/null '" + OnePageFile("kw_bench_empty.pdf", "") +
                              "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// Argument: 0 tracemonkey.pdf, 1 the generated 20 MB stream.
BENCHMARK(BM_InterpretAllPages)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutoolDrawTrace)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MutoolStartupOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
