// Every page of the corpus PDFs recorded through the screen device at 72 dpi and replayed at 96 dpi, the
// replay alone over recordings made beforehand, and mutool draw -r 96 -F pam on the same files in the same
// run (as processes). Files that do not open here are left out of all three.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Graphics.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

// Records every page of file; false when it does not open.
bool RecordFile(const std::string& file, std::vector<RecordedGraphics>& pages) {
  try {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    for (int i = 1; i <= doc.GetPageCount(); ++i) {
      MemoryStream out;
      {
        TkwPDImageDevice device(&out, true, false, true);
        doc.GetPage(i)->Display(device, 72, 72, 0, true, false, true, true);
      }
      if (out.GetSize() == 0) continue;
      out.SetPosition(0);
      pages.emplace_back().LoadFromStream(out);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ReplayAt96(const RecordedGraphics& page) {
  constexpr double kScale = 96.0 / 72.0;
  const TRectF& b = page.GetBounds();
  Bitmap bitmap(std::max(1, static_cast<int>(std::lround(b.Width() * kScale))),
                std::max(1, static_cast<int>(std::lround(b.Height() * kScale))), PixelFormat::PArgb32);
  Graphics graphics(bitmap);
  page.Replay(graphics, Matrix(kScale, 0, 0, kScale, 0, 0));
  benchmark::DoNotOptimize(bitmap.GetPixel(0, 0));
}

const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> result;
    const std::filesystem::path dir = std::string(KW_CORPUS_DIR) + "/pdf";
    if (!std::filesystem::is_directory(dir)) return result;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".pdf") continue;
      std::vector<RecordedGraphics> pages;
      if (RecordFile(entry.path().string(), pages)) result.push_back(entry.path().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }();
  return files;
}

void BM_RecordAndReplay(benchmark::State& state) {
  if (Files().empty()) return state.SkipWithError("no corpus");
  for (auto _ : state) {
    for (const std::string& file : Files()) {
      std::vector<RecordedGraphics> pages;
      RecordFile(file, pages);
      for (const RecordedGraphics& page : pages) ReplayAt96(page);
    }
  }
}

void BM_ReplayOnly(benchmark::State& state) {
  if (Files().empty()) return state.SkipWithError("no corpus");
  std::vector<RecordedGraphics> pages;
  for (const std::string& file : Files()) RecordFile(file, pages);
  for (auto _ : state)
    for (const RecordedGraphics& page : pages) ReplayAt96(page);
  state.counters["pages"] = static_cast<double>(pages.size());
}

void BM_MutoolDraw(benchmark::State& state) {
  if (Files().empty()) return state.SkipWithError("no corpus");
  for (auto _ : state)
    for (const std::string& file : Files())
      benchmark::DoNotOptimize(
          std::system(("mutool draw -q -r 96 -F pam -o /dev/null '" + file + "' >/dev/null 2>&1").c_str()));
}

BENCHMARK(BM_RecordAndReplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReplayOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MutoolDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
