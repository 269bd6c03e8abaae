// The line analyser over whole pages: the 98 pages of tracemonkey.pdf seven times over (qpdf --empty
// --pages), from the peer's word boxes (scripts/bbox_to_ptext.py), and one page of 5,000 one-glyph elements
// on jittered baselines. Each page is reflowed from a fresh copy of its elements; the counters give the
// slowest page in milliseconds. The 98-page run is skipped without the corpus, qpdf, pdftotext or python3.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "PText.h"
#include "kwAnalyzer.h"
#include "kwvSpaceWidth.h"
#include "kwvTextElementCopy.h"

namespace kw {
namespace {

// Reflows a copy of the page; answers the milliseconds it took.
double ReflowCopy(const TkwPageData& source, TkwSpaceWidths& widths) {
  TkwTextElementStore copy;
  CopyTextElements(source.GetDocItems(), copy);
  TkwPageData page;
  for (TkwDocItem* item : copy.Items) page.GetDocItems().Add(item);
  const auto start = std::chrono::steady_clock::now();
  TkwDataCollection input;
  TkwDataCollection output;
  input.GetCollection().Add(&page);
  {
    TkwLineAnalyzer analyzer(&input, &output, &widths);
    analyzer.Analyze(nullptr, 0, 0, nullptr);
    benchmark::DoNotOptimize(output.GetCollection().GetCount());
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  page.GetDocItems().Clear();
  return ms;
}

const test::TPTextDocument* NinetyEightPages() {
  static const test::TPTextDocument* pages = []() -> const test::TPTextDocument* {
    static test::TPTextDocument loaded;
    const std::string pdf = KW_CORPUS_DIR "/pdf/tracemonkey.pdf";
    if (!std::filesystem::exists(pdf)) return nullptr;
    std::string dir = (std::filesystem::temp_directory_path() / "kw_reflow_bench_XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return nullptr;
    std::string command = "qpdf --empty --pages";
    for (int n = 0; n < 7; ++n) command += " '" + pdf + "'";
    command += " -- '" + dir + "/98.pdf' && python3 '" KW_SOURCE_DIR "/scripts/bbox_to_ptext.py' '" + dir +
               "/98.pdf' '" + dir + "/98.ptext'";
    if (std::system(command.c_str()) == 0) loaded = test::LoadPText(dir + "/98.ptext");
    std::filesystem::remove_all(dir);
    return loaded.empty() ? nullptr : &loaded;
  }();
  return pages;
}

void BM_Reflow98Pages(benchmark::State& state) {
  const test::TPTextDocument* pages = NinetyEightPages();
  if (pages == nullptr) {
    state.SkipWithError("no corpus, qpdf, pdftotext or python3");
    return;
  }
  TkwSpaceWidths widths;
  double worst = 0;
  for (auto _ : state)
    for (const auto& page : *pages) worst = std::max(worst, ReflowCopy(page->Page, widths));
  state.counters["pages"] = static_cast<double>(pages->size());
  state.counters["worst_page_ms"] = worst;
}
BENCHMARK(BM_Reflow98Pages)->Unit(benchmark::kMillisecond);

void BM_Reflow5000Glyphs(benchmark::State& state) {
  TkwTextElementStore store;
  TkwPageData page;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> jitter(-0.005, 0.005);
  for (int row = 0; row < 50; ++row) {
    for (int n = 0; n < 100; ++n) {
      TkwTextElement element;
      auto font = std::make_unique<TkwFont>();
      font->Name = u"Arial";
      font->Size = 10;
      element.SetFont(std::move(font));
      element.SetText(std::u16string(1, static_cast<char16_t>(u'a' + n % 26)));
      const double x = 40 + n * 5 + (n / 6) * 3;
      const double y = 60 + row * 13 + jitter(random);
      TkWRectF box(x, y - 8, 5, 10);
      element.GetCharBoundingRect().Add(&box);
      element.SetBoundingRect(std::make_unique<TkWRectF>(x, y, 5, 10));
      page.GetDocItems().Add(CopyTextElement(element, store));
    }
  }
  TkwSpaceWidths widths;
  double worst = 0;
  for (auto _ : state) worst = std::max(worst, ReflowCopy(page, widths));
  state.counters["worst_page_ms"] = worst;
  page.GetDocItems().Clear();
}
BENCHMARK(BM_Reflow5000Glyphs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
