// The text pages of tracemonkey.pdf (those without images or forms) recorded through the screen device at
// 72 dpi and replayed at 96 dpi, beside mutool draw -r 96 -F pam of the same pages in the same run (as a
// process). Both counters give the glyphs drawn per second; the glyph count is that of our DrawChar calls.
#include <algorithm>
#include <cmath>
#include <cstdlib>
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

constexpr int kTextPages[] = {1, 3, 4, 5, 8, 9, 12, 14};

std::string File() { return std::string(KW_CORPUS_DIR) + "/pdf/tracemonkey.pdf"; }

class TCountingDevice : public TkwPDImageDevice {
 public:
  TCountingDevice(Stream& out, long& glyphs) : TkwPDImageDevice(&out, true, false, true), FGlyphs(glyphs) {}
  void DrawChar(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                const AnsiString& charName) override {
    ++FGlyphs;
    TkwPDImageDevice::DrawChar(state, x, y, dx, dy, code, charName);
  }

 private:
  long& FGlyphs;
};

void Replay(const RecordedGraphics& page) {
  constexpr double kScale = 96.0 / 72.0;
  Bitmap bitmap(static_cast<int>(std::lround(page.GetBounds().Width() * kScale)),
                static_cast<int>(std::lround(page.GetBounds().Height() * kScale)), PixelFormat::PArgb32);
  Graphics graphics(bitmap);
  graphics.Clear(MakeArgb(255, 255, 255, 255));
  page.Replay(graphics, Matrix(kScale, 0, 0, kScale, 0, 0));
  benchmark::DoNotOptimize(bitmap.GetPixel(0, 0));
}

// Opens the file and records its text pages, replaying each at once when replay is set; answers the glyphs.
long DrawTextPages(bool replay = true, std::vector<RecordedGraphics>* pages = nullptr) {
  long glyphs = 0;
  TkwPDFDocumentHandler doc;
  doc.LoadDocument(File());
  for (const int n : kTextPages) {
    MemoryStream out;
    {
      TCountingDevice device(out, glyphs);
      doc.GetPage(n)->Display(device, 72, 72, 0, true, false, true, true);
    }
    out.SetPosition(0);
    RecordedGraphics page;
    page.LoadFromStream(out);
    if (replay) Replay(page);
    if (pages != nullptr) pages->push_back(std::move(page));
  }
  return glyphs;
}

void SetGlyphRate(benchmark::State& state, long glyphs) {
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(glyphs) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_OursTextPages(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  long glyphs = 0;
  for (auto _ : state) glyphs = DrawTextPages();
  state.counters["glyphs"] = static_cast<double>(glyphs);
  SetGlyphRate(state, glyphs);
}

// The two halves of the above: recording alone, and replaying recordings made beforehand.
void BM_OursRecordOnly(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  long glyphs = 0;
  for (auto _ : state) glyphs = DrawTextPages(false);
  SetGlyphRate(state, glyphs);
}

// Writing recordings made beforehand, as the device does at the end of each page.
void BM_OursWriteOnly(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  std::vector<RecordedGraphics> pages;
  const long glyphs = DrawTextPages(false, &pages);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const RecordedGraphics& page : pages) {
      MemoryStream out;
      page.SaveToStream(out);
      bytes += static_cast<std::size_t>(out.GetSize());
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  SetGlyphRate(state, glyphs);
}

void BM_OursReplayOnly(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  std::vector<RecordedGraphics> pages;
  const long glyphs = DrawTextPages(false, &pages);
  for (auto _ : state)
    for (const RecordedGraphics& page : pages) Replay(page);
  SetGlyphRate(state, glyphs);
}

void BM_MutoolTextPages(benchmark::State& state) {
  if (!std::filesystem::exists(File())) return state.SkipWithError("no corpus");
  std::string pages;
  for (const int n : kTextPages) pages += (pages.empty() ? "" : ",") + std::to_string(n);
  const std::string command = "mutool draw -q -r 96 -F pam -o /dev/null '" + File() + "' " + pages + " >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  // The same glyphs as ours, so that the rates compare.
  SetGlyphRate(state, DrawTextPages(false));
}

BENCHMARK(BM_OursTextPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OursRecordOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OursWriteOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_OursReplayOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutoolTextPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kw
