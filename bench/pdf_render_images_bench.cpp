// Image-heavy corpus files drawn at 96 dpi: every page recorded through the screen device at 72 dpi and
// replayed at 96 dpi (with the recording's bytes per page), beside mutool draw -r 96 -F pam of the same
// files in the same run. Sets: 0 cmykjpeg.pdf, 1 tracemonkey.pdf, 2 the 49 files of jbig2/, 3 reported/
// issue1905.pdf (large JPEGs and soft-masked pictures), 4 reported/images.pdf (soft-masked pictures).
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

std::vector<std::string> FileSet(int set) {
  const std::string corpus = KW_CORPUS_DIR;
  if (set == 0) return {corpus + "/pdf/cmykjpeg.pdf"};
  if (set == 1) return {corpus + "/pdf/tracemonkey.pdf"};
  if (set == 3) return {corpus + "/reported/issue1905.pdf"};
  if (set == 4) return {corpus + "/reported/images.pdf"};
  std::vector<std::string> files;
  const std::filesystem::path dir = corpus + "/jbig2";
  if (std::filesystem::is_directory(dir))
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

struct TDrawTotals {
  std::int64_t Pages = 0;
  std::int64_t RecordedBytes = 0;
};

// Records each page of the file and replays it onto a 96 dpi bitmap at once, as the viewer's first paint does.
void DrawFile(const std::string& file, TDrawTotals& totals) {
  TkwPDFDocumentHandler doc;
  doc.LoadDocument(file);
  for (int i = 1; i <= doc.GetPageCount(); ++i) {
    MemoryStream recorded;
    {
      TkwPDImageDevice device(&recorded, true, false, true);
      doc.GetPage(i)->Display(device, 72, 72, 0, true, false, true, true);
    }
    if (recorded.GetSize() == 0) continue;
    ++totals.Pages;
    totals.RecordedBytes += recorded.GetSize();
    recorded.SetPosition(0);
    RecordedGraphics page;
    page.LoadFromStream(recorded);
    constexpr double kScale = 96.0 / 72.0;
    Bitmap bitmap(std::max(1, static_cast<int>(std::lround(page.GetBounds().Width() * kScale))),
                  std::max(1, static_cast<int>(std::lround(page.GetBounds().Height() * kScale))),
                  PixelFormat::PArgb32);
    Graphics graphics(bitmap);
    page.Replay(graphics, Matrix(kScale, 0, 0, kScale, 0, 0));
    benchmark::DoNotOptimize(bitmap.GetPixel(0, 0));
  }
}

void BM_Ours(benchmark::State& state) {
  const std::vector<std::string> files = FileSet(static_cast<int>(state.range(0)));
  if (files.empty() || !std::filesystem::exists(files.front())) return state.SkipWithError("no corpus");
  TDrawTotals totals;
  for (auto _ : state) {
    totals = {};
    for (const std::string& file : files) {
      try {
        DrawFile(file, totals);
      } catch (const std::exception&) {
        // A file that does not open costs what it cost.
      }
    }
  }
  state.counters["pages"] = static_cast<double>(totals.Pages);
  state.counters["bytes_per_page"] =
      totals.Pages > 0 ? static_cast<double>(totals.RecordedBytes) / static_cast<double>(totals.Pages) : 0;
}

void BM_Mutool(benchmark::State& state) {
  const std::vector<std::string> files = FileSet(static_cast<int>(state.range(0)));
  if (files.empty() || !std::filesystem::exists(files.front())) return state.SkipWithError("no corpus");
  for (auto _ : state)
    for (const std::string& file : files)
      benchmark::DoNotOptimize(
          std::system(("mutool draw -q -r 96 -F pam -o /dev/null '" + file + "' >/dev/null 2>&1").c_str()));
}

BENCHMARK(BM_Ours)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mutool)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
