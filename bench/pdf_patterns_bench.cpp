// Pages filled with tiling patterns: page 1 of the corpus files recorded through the screen device at 72 dpi
// and replayed at 96 dpi, beside mutool draw -r 96 -F pam of the same page in the same run (as a process).
// The counter "recorded" is the size in bytes of the page's recording.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "Graphics.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

const char* const kFiles[] = {"tiling-pattern-box.pdf", "colorkeymask.pdf"};

std::string FilePath(const benchmark::State& state) {
  return std::string(KW_CORPUS_DIR) + "/pdf/" + kFiles[state.range(0)];
}

void BM_PatternPage(benchmark::State& state) {
  const std::string file = FilePath(state);
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  state.SetLabel(kFiles[state.range(0)]);
  std::int64_t recorded = 0;
  for (auto _ : state) {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    MemoryStream out;
    {
      TkwPDImageDevice device(&out, true, false, true);
      doc.GetPage(1)->Display(device, 72, 72, 0, true, false, true, true);
    }
    recorded = out.GetSize();
    out.SetPosition(0);
    RecordedGraphics page;
    page.LoadFromStream(out);
    constexpr double kScale = 96.0 / 72.0;
    const TRectF& b = page.GetBounds();
    Bitmap bitmap(std::max(1, static_cast<int>(std::lround(b.Width() * kScale))),
                  std::max(1, static_cast<int>(std::lround(b.Height() * kScale))), PixelFormat::PArgb32);
    Graphics graphics(bitmap);
    page.Replay(graphics, Matrix(kScale, 0, 0, kScale, 0, 0));
    benchmark::DoNotOptimize(bitmap.GetPixel(0, 0));
  }
  state.counters["recorded"] = static_cast<double>(recorded);
}

void BM_PatternPageMutool(benchmark::State& state) {
  const std::string file = FilePath(state);
  if (!std::filesystem::exists(file)) return state.SkipWithError("no corpus");
  state.SetLabel(kFiles[state.range(0)]);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        std::system(("mutool draw -q -r 96 -F pam -o /dev/null '" + file + "' 1 >/dev/null 2>&1").c_str()));
}

BENCHMARK(BM_PatternPage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PatternPageMutool)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace kw
