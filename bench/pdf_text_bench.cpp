// Showing all text of a document glyph by glyph on a device that does nothing with the glyphs (it asks for
// DrawChar calls and decoded composite fonts), beside pdftotext on the same file in the same run (as a
// process; its startup share is measured on a one-page empty file). Two files: tracemonkey.pdf of the
// corpus and a generated 200-page CJK file (font not embedded, predefined CMap UniJIS-UCS2-H, a 5,000-entry
// /W array and a 5,000-entry ToUnicode map).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CJKBenchFile.h"
#include "StoreTestUtil.h"
#include "Streams.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

constexpr int kEntries = 5000;

// Counts the glyphs it is handed.
class TGlyphSink : public TkwPDExportDevice {
 public:
  TGlyphSink() {
    FUseDrawChar = true;
    FCIDToGIDNeeded = true;
  }
  void DrawChar(TkwPDState&, double, double, double dx, double, std::uint16_t code, const AnsiString&) override {
    ++Glyphs;
    benchmark::DoNotOptimize(dx + code);
  }
  std::size_t Glyphs = 0;
};

// 5,000 single-CID entries over the CIDs the text reaches and beyond.
std::string Widths() {
  std::string out = "/W [";
  for (int i = 0; i < kEntries; ++i) out += std::to_string(600 + 3 * i) + " [" + std::to_string(900 + i % 100) + "] ";
  return out + "]";
}

std::string WriteTemp(const char* stem, const std::string& bytes) {
  const std::string file =
      (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(::getpid()) + ".pdf")).string();
  WriteFileBytes(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return file;
}

const std::string& CJKFile() {
  static const std::string path = [] {
    const std::string file = WriteTemp("kw_text_bench_", bench::CJKFileBytes(kEntries, Widths()));
    std::atexit([] { std::filesystem::remove(CJKFile()); });
    return file;
  }();
  return path;
}

const std::string& EmptyFile() {
  static const std::string path = [] {
    const std::string file = WriteTemp(
        "kw_text_bench_empty_",
        test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                       "/Root 1 0 R"));
    std::atexit([] { std::filesystem::remove(EmptyFile()); });
    return file;
  }();
  return path;
}

const std::string& FileOf(int kind) {
  static const std::string tracemonkey = std::string(KW_CORPUS_DIR) + "/pdf/tracemonkey.pdf";
  return kind == 0 ? tracemonkey : CJKFile();
}

void BM_ShowAllText(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  std::size_t glyphs = 0;
  for (auto _ : state) {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    TGlyphSink device;
    for (int page = 1; page <= doc.GetPageCount(); ++page)
      doc.GetPage(page)->Display(device, 72, 72, 0, false, false, false, false);
    glyphs = device.Glyphs;
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
}

void BM_Pdftotext(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  const std::string command = "pdftotext '" + file + "' /dev/null >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void BM_PdftotextStartupOnly(benchmark::State& state) {
  const std::string command = "pdftotext '" + EmptyFile() + "' /dev/null >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// Argument: 0 tracemonkey.pdf, 1 the generated CJK file.
BENCHMARK(BM_ShowAllText)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftotext)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PdftotextStartupOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kw
