// The viewer's page drawing of tracemonkey.pdf: every page's first Draw at 100 % (recording and replay), a
// second Draw of every page at 200 % (replay only), and mutool draw -r 96 of the whole file in the same run
// (as a process). Sizes are those the viewer asks for: pixels at 96 per inch, content recorded at 72.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Bitmap.h"
#include "Canvas.h"
#include "RasterCanvas.h"
#include "kwvPDFDocument.h"

namespace kw {
namespace {

const std::string& File() {
  static const std::string file = std::string(KW_CORPUS_DIR) + "/pdf/tracemonkey.pdf";
  return file;
}

void DrawAt(TkwPage& page, double zoom) {
  const TkwPageSize size = page.GetPageSize();
  const int width = std::max(1, int(std::lround(size.Width * zoom)));
  const int height = std::max(1, int(std::lround(size.Height * zoom)));
  Bitmap bitmap(width, height, PixelFormat::PArgb32);
  Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
  dynamic_cast<TkwBasePage&>(page).Draw(canvas, width, height, 72, 72, 0);
  benchmark::DoNotOptimize(bitmap.GetPixel(0, 0));
}

std::unique_ptr<TkwvPDFDocument> Open() {
  auto document = std::make_unique<TkwvPDFDocument>();
  document->LoadFromFile(UTF8ToUnicode(File()), u"");
  document->SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  return document;
}

void BM_FirstDraw100(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  int pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto document = Open();
    pages = document->GetPageCount();
    state.ResumeTiming();
    for (int n = 1; n <= pages; ++n) DrawAt(*document->GetPage(n), 1);
  }
  state.counters["pages"] = pages;
}

void BM_SecondDraw200(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  auto document = Open();
  const int pages = document->GetPageCount();
  for (int n = 1; n <= pages; ++n) DrawAt(*document->GetPage(n), 1);
  for (auto _ : state)
    for (int n = 1; n <= pages; ++n) DrawAt(*document->GetPage(n), 2);
  state.counters["pages"] = pages;
}

void BM_MutoolDraw96(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        std::system(("mutool draw -q -r 96 -F pam -o /dev/null '" + File() + "' >/dev/null 2>&1").c_str()));
}

BENCHMARK(BM_FirstDraw100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SecondDraw200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutoolDraw96)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kw
