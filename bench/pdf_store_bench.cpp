// Opening every corpus PDF through the object store and fetching every object, against qpdf --check on
// the same files (run once per file as a process; the startup share is measured by qpdf --version).
// KW_BENCH_CORPUS overrides the corpus folder; its pdf/ and jbig2/ subfolders are read.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDReader.h"
#include "kwvPDStream.h"
#include "kwvPDXRef.h"

namespace kw {
namespace {

const std::vector<std::string>& CorpusFiles() {
  static const std::vector<std::string> files = [] {
    const char* env = std::getenv("KW_BENCH_CORPUS");
    const std::filesystem::path root = env != nullptr ? env : KW_CORPUS_DIR;
    std::vector<std::string> out;
    for (const char* sub : {"pdf", "jbig2"})
      for (const auto& item : std::filesystem::directory_iterator(root / sub))
        if (item.path().extension() == ".pdf") out.push_back(item.path().string());
    return out;
  }();
  return files;
}

std::size_t DrainStream(TkwPDStream& stream) {
  try {
    stream.Reset();
    TBytes buffer;
    std::size_t total = 0;
    while (const std::size_t got = stream.GetStream()->Read(buffer, 65536)) total += got;
    return total;
  } catch (const Exception&) {
    return 0;  // a stream whose decoder gives up (JBIG2 raises) counts as read
  }
}

void OpenAndFetch(benchmark::State& state, bool decodeStreams) {
  std::size_t objects = 0;
  for (auto _ : state) {
    for (const std::string& file : CorpusFiles()) {
      TkwPDBaseDoc doc;
      try {
        doc.LoadDocument(file, "");
      } catch (const EPDFKiln&) {
        continue;
      }
      const std::uint32_t size = doc.GetReader()->GetXRef()->GetSize();
      for (std::uint32_t n = 1; n < size; ++n) {
        TkwPDBaseObject* object = doc.GetObject(n);
        if (object == nullptr) continue;
        ++objects;
        if (decodeStreams && object->IsStream()) benchmark::DoNotOptimize(DrainStream(static_cast<TkwPDStream&>(*object)));
      }
    }
  }
  state.counters["files"] = static_cast<double>(CorpusFiles().size());
  state.counters["objects/iter"] = static_cast<double>(objects) / static_cast<double>(state.iterations());
}

void BM_StoreFetchAll(benchmark::State& state) { OpenAndFetch(state, false); }
void BM_StoreFetchAllDecodeStreams(benchmark::State& state) { OpenAndFetch(state, true); }

void RunPerFile(benchmark::State& state, const std::string& command, bool withFile) {
  for (auto _ : state)
    for (const std::string& file : CorpusFiles())
      benchmark::DoNotOptimize(std::system((command + (withFile ? " '" + file + "'" : "") + " >/dev/null 2>&1").c_str()));
}

void BM_QpdfCheck(benchmark::State& state) { RunPerFile(state, "qpdf --check", true); }
void BM_QpdfStartupOnly(benchmark::State& state) { RunPerFile(state, "qpdf --version", false); }

BENCHMARK(BM_StoreFetchAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreFetchAllDecodeStreams)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QpdfCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QpdfStartupOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
