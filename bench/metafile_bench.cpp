// The metafile interpreter: 100 recorder-made pages (50 lines of text, a few shapes and one image each) turned
// into items by an engine that writes nothing, beside the EMF-to-SVG library on the same bytes in the same
// process. Report the ratio of the two times per page.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <emf2svg.h>

#include "EmfRecorder.h"
#include "Metafile.h"
#include "kwvCustomPlainSheetEngine.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {
namespace {

constexpr int kPages = 100;

std::vector<std::vector<std::uint8_t>> Pages() {
  static const std::vector<std::vector<std::uint8_t>> pages = [] {
    std::vector<std::vector<std::uint8_t>> out;
    Bitmap image(320, 240, PixelFormat::Rgb24);
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) image.SetPixel(x, y, MakeArgb(255, x & 255, y & 255, (x ^ y) & 255));
    for (int page = 0; page < kPages; ++page) {
      Metafile metafile;
      metafile.SetWidth(794);
      metafile.SetHeight(1123);
      {
        auto canvas = CreateMetafileCanvas(metafile);
        canvas->GetFont().SetName(u"Arial");
        canvas->GetFont().SetHeight(-13);
        canvas->GetBrush().Style = CanvasBrushStyle::Clear;
        for (int line = 0; line < 50; ++line) {
          const std::string text = "Page " + std::to_string(page + 1) + ", line " + std::to_string(line + 1) +
                                   ": the quick brown fox jumps over the lazy dog.";
          canvas->TextOut(60, 60 + line * 18, std::u16string(text.begin(), text.end()));
        }
        canvas->GetBrush().Style = CanvasBrushStyle::Solid;
        canvas->GetBrush().Color = 0xCCEEFF;
        canvas->Rectangle({60, 980, 300, 1060});
        canvas->Ellipse({320, 980, 420, 1060});
        canvas->MoveTo(60, 1070);
        canvas->LineTo(730, 1070);
        canvas->StretchDraw({440, 960, 730, 1060}, image);
      }
      out.emplace_back(metafile.GetBytes().begin(), metafile.GetBytes().end());
    }
    return out;
  }();
  return pages;
}

void BM_InterpretPages(benchmark::State& state) {
  const auto& pages = Pages();
  std::size_t items = 0;
  for (auto _ : state) {
    TkwCustomPlainSheetEngine engine;
    engine.GetPreferences().SetOpenAfterCreate(false);
    engine.BeginDoc();
    for (const auto& page : pages) {
      TkwMetafileProcessor processor(engine);
      processor.CombineCharsToSentence = true;
      processor.Execute(page, 0, 0);
      items = engine.GetCurrentDocumentItemList()->size();
      engine.GetCurrentDocumentItemList()->clear();
    }
    benchmark::DoNotOptimize(items);
  }
  state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["items_per_page"] = double(items);
}

void BM_SvgConversionPages(benchmark::State& state) {
  const auto& pages = Pages();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& page : pages) {
      generatorOptions options{};
      options.nameSpace = const_cast<char*>("svg");
      options.svgDelimiter = true;
      options.imgWidth = 794;
      options.imgHeight = 1123;
      char* out = nullptr;
      std::size_t length = 0;
      std::vector<char> contents(page.begin(), page.end());
      if (emf2svg(contents.data(), contents.size(), &out, &length, &options) == 1) bytes = length;
      std::free(out);
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["svg_bytes"] = double(bytes);
}

BENCHMARK(BM_InterpretPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgConversionPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw::writer
