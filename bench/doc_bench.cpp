// Reading a Word 97 file of about 300 pages (scripts/make_doc_bench_fixture.py: 900,000 characters, a bold
// run and a paragraph record per paragraph): the package is opened from memory and the main-document parser
// initialised (piece table, property runs, the seven stories with their runs). Beside it antiword converts
// the same file to text, run as a process (its start-up share is measured by antiword without arguments).
// KW_BENCH_DOC names another file to read instead of the generated one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Streams.h"
#include "kwWordDOMMediator.h"
#include "kwvDOCParser.h"

namespace kw {
namespace {

// The benchmark file: KW_BENCH_DOC, or the generated fixture (made once per run, removed at exit).
const std::string& DocFile() {
  static const std::string file = [] {
    if (const char* env = std::getenv("KW_BENCH_DOC")) return std::string(env);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kw_doc_bench_" + std::to_string(getpid()) + ".doc")).string();
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = python + " " KW_SCRIPTS_DIR "/make_doc_bench_fixture.py '" + path + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "could not make the fixture: %s\n", command.c_str());
      std::exit(1);
    }
    std::atexit([] { std::filesystem::remove(DocFile()); });
    return path;
  }();
  return file;
}

const std::vector<std::uint8_t>& DocBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(DocFile(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_DOCOpenAndInitialize(benchmark::State& state) {
  std::size_t characters = 0;
  std::size_t paragraphs = 0;
  for (auto _ : state) {
    MemoryStream stream(DocBytes());
    readers::TkwDOCPackage package(stream, u"");
    TkwDocumentMediator mediator(nullptr);
    readers::TkwDOCParser parser(package, mediator);
    auto& main = static_cast<readers::TkwDOCMainDocumentParser&>(*parser.GetDocumentParser());
    main.Initialize();
    characters = main.GetStoryText(u"MainDocument").size();
    paragraphs = main.GetStoryParagraphs(u"MainDocument").size();
    benchmark::DoNotOptimize(characters);
  }
  state.counters["characters"] = static_cast<double>(characters);
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DocBytes().size()));
}

void BM_DOCInitializeOnly(benchmark::State& state) {
  MemoryStream stream(DocBytes());
  readers::TkwDOCPackage package(stream, u"");
  TkwDocumentMediator mediator(nullptr);
  readers::TkwDOCParser parser(package, mediator);
  auto& main = static_cast<readers::TkwDOCMainDocumentParser&>(*parser.GetDocumentParser());
  for (auto _ : state) {
    main.Initialize();
    benchmark::DoNotOptimize(main.GetPieces().data());
  }
}

void BM_Antiword(benchmark::State& state) {
  const std::string command = "antiword '" + DocFile() + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void BM_AntiwordStartupOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::system("antiword >/dev/null 2>&1"));
}

BENCHMARK(BM_DOCOpenAndInitialize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DOCInitializeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Antiword)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_AntiwordStartupOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace kw
