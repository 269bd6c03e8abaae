#include <benchmark/benchmark.h>

#include <memory>

#include "kwWordDOMLayoutTags.h"
#include "kwWordLayoutManager.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

std::unique_ptr<TkwParagraph> ParagraphOf(const UnicodeString& text) {
  auto paragraph = std::make_unique<TkwParagraph>();
  paragraph->UseParagraphPropertiesAsFinal();
  auto* run = new TkwRun();
  run->GetFinalRunProperties()->SetFontName(u"Liberation Serif");
  run->GetFinalRunProperties()->SetFontSize(11);
  run->Add(new TkwTextitem(text, run->GetFinalRunProperties()));
  paragraph->Add(run);
  paragraph->SetTag(std::make_unique<TkwparagraphTag>(paragraph.get()));
  return paragraph;
}

// Pieces broken, measured and cut per second: a paragraph of 1000 words, warm cache.
void BM_BreakAndMeasureWords(benchmark::State& state) {
  TkwVCLCanvas canvas;
  canvas.CreateCanvas();
  UnicodeString text;
  for (int i = 0; i < 1000; ++i) text += i % 3 == 0 ? u"measuring " : u"text ";
  for (auto _ : state) {
    auto paragraph = ParagraphOf(text);
    ParagraphTagOf(*paragraph).BreakTextRuns();
    ParagraphTagOf(*paragraph).Measure(TRect{0, 0, 600, 800}, canvas);
    benchmark::DoNotOptimize(paragraph->GetItem(0)->GetWidth());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BreakAndMeasureWords);

// Cutting one word without blanks of `range` characters into region-wide pieces.
void BM_CutLongWord(benchmark::State& state) {
  TkwVCLCanvas canvas;
  canvas.CreateCanvas();
  const UnicodeString word(static_cast<std::size_t>(state.range(0)), u'w');
  for (auto _ : state) {
    auto paragraph = ParagraphOf(word);
    ParagraphTagOf(*paragraph).Measure(TRect{0, 0, 600, 800}, canvas);
    benchmark::DoNotOptimize(paragraph->GetItem(0)->GetWidth());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CutLongWord)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Pieces placed on lines per second: the 1000-word paragraph, broken and measured once, laid out in a page
// column again and again.
void BM_LayOutParagraph(benchmark::State& state) {
  TkwVCLCanvas canvas;
  canvas.CreateCanvas();
  UnicodeString text;
  for (int i = 0; i < 1000; ++i) text += i % 3 == 0 ? u"measuring " : u"text ";
  auto paragraph = ParagraphOf(text);
  for (auto _ : state) {
    TkwPageLayoutEngine engine(nullptr, TRect{96, 96, 720, 100000}, 1, 0, canvas);
    TkwCauseForCompletion cause = TkwCauseForCompletion::cfcRegionEnd;
    engine.ProcessParagraph(*paragraph, cause);
    engine.FinalizeLayout();
    benchmark::DoNotOptimize(engine.GetY());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LayOutParagraph);

}  // namespace
}  // namespace kw
