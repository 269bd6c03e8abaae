// A generated 50 MB text file (UTF-8 without a mark, mixed Latin, Greek and CJK lines of 40 to 120
// characters): loading it with the page size, and painting one screenful of its page at 100 % as the viewer
// paints a large page, part by part under a clip.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Bitmap.h"
#include "Canvas.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "kwvTextDocument.h"

namespace kw {
namespace {

constexpr std::size_t kFileSize = 50u << 20;
constexpr int kPartWidth = 1000;
constexpr int kPartHeight = 800;

// The text is generated and written on the first call; the static keeps the path, so both
// benchmarks share one file and later calls cost nothing.
const std::string& TextFile() {
  static const std::string path = [] {
    const std::string name = "/tmp/kw_bench_text_" + std::to_string(::getpid()) + ".txt";
    const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "\xCE\xBA\xCE\xB5\xCE\xAF\xCE\xBC\xCE\xB5\xCE\xBD\xCE\xBF",
                           "\xE6\x96\x87\xE6\x9C\xAC", "consectetur", "adipiscing", "elit."};
    std::string text;
    // The last line may start just below kFileSize and run past it by at most 133 bytes, so the
    // spare 256 avoid a reallocation.
    text.reserve(kFileSize + 256);
    // The fixed seed makes every run produce the same text, so timings stay comparable; the
    // unsigned arithmetic wraps by definition.
    unsigned seed = 12345;
    while (text.size() < kFileSize) {
      seed = seed * 1103515245 + 12345;
      // A target of 40 to 119, counted in bytes rather than characters. The line ends with the
      // first word that reaches it: at 118 bytes of 119, a 14-byte Greek word and its space give
      // 133.
      const std::size_t length = 40 + (seed >> 16) % 80;
      const std::size_t start = text.size();
      while (text.size() - start < length) {
        seed = seed * 1103515245 + 12345;
        text += words[(seed >> 16) % 10];
        text += ' ';
      }
      text += '\n';
    }
    WriteFileBytes(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    std::atexit([] { std::remove(TextFile().c_str()); });
    return name;
  }();
  return path;
}

void BM_LoadWithPageSize(benchmark::State& state) {
  const std::string& path = TextFile();
  int lines = 0;
  double height = 0;
  for (auto _ : state) {
    // A new document each time, so every iteration pays for the full load as well as for the page
    // size and line count asked below.
    TkwTextDocument document;
    document.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
    document.LoadFromFile(UTF8ToUnicode(path), u"");
    height = document.GetPage(1)->GetPageSize().Height;
    lines = document.GetLines()->Count();
  }
  state.counters["lines"] = lines;
  state.counters["page_height_pt"] = height;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_LoadWithPageSize)->Unit(benchmark::kMillisecond)->Iterations(3);

// Draws onto a bitmap that holds one part of the page, shifted by the part's origin.
class TPartBackend : public RasterCanvasBackend {
 public:
  TPartBackend(Bitmap& target, int top) : RasterCanvasBackend(target), FTop(top) {}
  void FillRect(const TRect& r, const CanvasBrush& brush) override {
    RasterCanvasBackend::FillRect({r.Left, r.Top - FTop, r.Right, r.Bottom - FTop}, brush);
  }
  void TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
               const CanvasBrush& brush) override {
    RasterCanvasBackend::TextOut({at.X, at.Y - FTop}, text, font, face, brush);
  }
  void TextOutSpaced(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                     const CanvasBrush& brush, std::span<const int> advances) override {
    RasterCanvasBackend::TextOutSpaced({at.X, at.Y - FTop}, text, font, face, brush, advances);
  }
  void SetClipRect(const TRect* r) override {
    // A null rectangle has no coordinates to shift, so it is passed on as it is.
    if (r == nullptr) return RasterCanvasBackend::SetClipRect(nullptr);
    const TRect shifted{r->Left, r->Top - FTop, r->Right, r->Bottom - FTop};
    RasterCanvasBackend::SetClipRect(&shifted);
  }

 private:
  int FTop;
};

void BM_PaintVisiblePart(benchmark::State& state) {
  TkwTextDocument document;
  // Loading stays outside the timed loop, so only painting is measured.
  document.LoadFromFile(UTF8ToUnicode(TextFile()), u"");
  document.SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  auto& page = static_cast<TkwBasePage&>(*document.GetPage(1));
  const TkwPageSize size = page.GetPageSize();
  const int width = static_cast<int>(size.Width);
  const int height = static_cast<int>(size.Height);
  // The part starts halfway down the page: with a height of 1,000,000, it covers rows 500,000 to
  // 500,799.
  const int top = height / 2;
  Bitmap part(kPartWidth, kPartHeight, PixelFormat::PArgb32);
  for (auto _ : state) {
    Canvas canvas(std::make_unique<TPartBackend>(part, top));
    // The clip is given in page coordinates; the backend turns it into {0, 0, 1000, 800}, the
    // whole bitmap.
    canvas.SetClipRect({0, top, kPartWidth, top + kPartHeight});
    // The full page size is passed, not the part's, which keeps the scale at 100 %.
    page.Draw(canvas, width, height, 72, 72, 0);
  }
  state.counters["page_height_px"] = height;
}
BENCHMARK(BM_PaintVisiblePart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
