// The viewer's page drawing of tracemonkey.pdf: every page's first Draw (recording and replay) at 100 % and at
// 200 %, a second Draw of every page at 200 % (replay only), and mutool draw -r 96 of the whole file in the same
// run (as a process). Sizes are those the viewer asks for: pixels at 96 per inch, content recorded at 72; the
// target bitmaps are made outside the timing.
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

// Targets of every page at a zoom, made before timing so that only the drawing is measured.
std::vector<Bitmap> Targets(TkwvPDFDocument& document, double zoom) {
  std::vector<Bitmap> targets;
  for (int n = 1; n <= document.GetPageCount(); ++n) {
    const TkwPageSize size = document.GetPage(n)->GetPageSize();
    targets.emplace_back(std::max(1, int(std::lround(size.Width * zoom))),
                         std::max(1, int(std::lround(size.Height * zoom))), PixelFormat::PArgb32);
  }
  return targets;
}

void DrawAll(TkwvPDFDocument& document, std::vector<Bitmap>& targets) {
  for (int n = 1; n <= document.GetPageCount(); ++n) {
    Bitmap& bitmap = targets[std::size_t(n - 1)];
    Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
    dynamic_cast<TkwBasePage&>(*document.GetPage(n)).Draw(canvas, bitmap.GetWidth(), bitmap.GetHeight(), 72, 72, 0);
    benchmark::DoNotOptimize(bitmap.GetPixel(0, 0));
  }
}

std::unique_ptr<TkwvPDFDocument> Open() {
  auto document = std::make_unique<TkwvPDFDocument>();
  document->LoadFromFile(UTF8ToUnicode(File()), u"");
  document->SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  return document;
}

// The first Draw of every page of a freshly loaded document: recording, then replay.
void BM_FirstDraw(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  const double zoom = double(state.range(0)) / 100;
  int pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto document = Open();
    pages = document->GetPageCount();
    std::vector<Bitmap> targets = Targets(*document, zoom);
    state.ResumeTiming();
    DrawAll(*document, targets);
  }
  state.counters["pages"] = pages;
}

// A later Draw of every page, after a first one at 100 %: replay only.
void BM_SecondDraw(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  auto document = Open();
  std::vector<Bitmap> first = Targets(*document, 1);
  DrawAll(*document, first);
  std::vector<Bitmap> targets = Targets(*document, double(state.range(0)) / 100);
  for (auto _ : state) DrawAll(*document, targets);
  state.counters["pages"] = document->GetPageCount();
}

void BM_MutoolDraw96(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        std::system(("mutool draw -q -r 96 -F pam -o /dev/null '" + File() + "' >/dev/null 2>&1").c_str()));
}

BENCHMARK(BM_FirstDraw)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SecondDraw)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutoolDraw96)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kw
