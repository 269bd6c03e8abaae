// Saving as RTF: the 98 pages of tracemonkey.pdf seven times over (qpdf --empty --pages) reflowed and written,
// once from the peer's word boxes (.ptext, scripts/bbox_to_ptext.py) and once the whole conversion of the PDF
// (content extraction, reflow, writing), beside pdftotext on the same file (as a process). Each iteration
// collects the pages afresh into a new RTF document. Skipped without the corpus, qpdf, pdftotext or python3.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "PTextDocument.h"
#include "Streams.h"
#include "kwvPDFDocument.h"
#include "kwvRTFDocument.h"

namespace kw {
namespace {

// The 98-page file and its .ptext, made once in a temporary folder removed at exit; empty when they cannot be
// made.
struct TFiles {
  std::string Dir;
  std::string Pdf;
  std::string PText;
  ~TFiles() {
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
  }
};

const TFiles& NinetyEightPages() {
  static const TFiles files = [] {
    TFiles made;
    const std::string pdf = KW_CORPUS_DIR "/pdf/tracemonkey.pdf";
    if (!std::filesystem::exists(pdf)) return made;
    std::string dir = (std::filesystem::temp_directory_path() / "kw_bench_rtf_XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return made;
    made.Dir = dir;
    std::string command = "qpdf --empty --pages";
    for (int n = 0; n < 7; ++n) command += " '" + pdf + "'";
    command += " -- '" + dir + "/98.pdf' > /dev/null 2>&1; python3 '" KW_SOURCE_DIR "/scripts/bbox_to_ptext.py' '" +
               dir + "/98.pdf' '" + dir + "/98.ptext'";
    static_cast<void>(std::system(command.c_str()));
    if (std::filesystem::exists(dir + "/98.pdf")) made.Pdf = dir + "/98.pdf";
    if (std::filesystem::exists(dir + "/98.ptext")) made.PText = dir + "/98.ptext";
    return made;
  }();
  return files;
}

std::size_t SaveToMemory(TkwRTFDocument& document) {
  MemoryStream stream;
  document.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&stream); });
  document.Save();
  return stream.GetBytes().size();
}

void BM_ReflowAndWrite98Pages(benchmark::State& state) {
  const TFiles& files = NinetyEightPages();
  if (files.PText.empty()) return state.SkipWithError("no corpus, qpdf, pdftotext or python3");
  test::TPTextFileDocument source;
  source.LoadFromFile(UTF8ToUnicode(files.PText), u"");
  std::size_t bytes = 0;
  for (auto _ : state) {
    TkwRTFDocument document;
    document.Assign(source, u"");
    bytes = SaveToMemory(document);
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(source.GetPageCount()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rtf_bytes"] = static_cast<double>(bytes);
}

void BM_ConvertToRTF98Pages(benchmark::State& state) {
  const TFiles& files = NinetyEightPages();
  if (files.Pdf.empty()) return state.SkipWithError("no corpus or qpdf");
  for (auto _ : state) {
    TkwvPDFDocument source;
    source.LoadFromFile(UTF8ToUnicode(files.Pdf), u"");
    TkwRTFDocument document;
    document.Assign(source, u"");
    benchmark::DoNotOptimize(SaveToMemory(document));
  }
}

void BM_PdfToText98Pages(benchmark::State& state) {
  const TFiles& files = NinetyEightPages();
  if (files.Pdf.empty()) return state.SkipWithError("no corpus or qpdf");
  const std::string command = "pdftotext '" + files.Pdf + "' /dev/null > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

BENCHMARK(BM_ReflowAndWrite98Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConvertToRTF98Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdfToText98Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
