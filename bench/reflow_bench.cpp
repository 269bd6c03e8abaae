// The line analyser over whole pages: the 98 pages of tracemonkey.pdf seven times over (qpdf --empty
// --pages), from the peer's word boxes (scripts/bbox_to_ptext.py), and one page of 5,000 one-glyph elements
// on jittered baselines. Each page is reflowed from a fresh copy of its elements; the counters give the
// slowest page in milliseconds. The 98-page run is skipped without the corpus, qpdf, pdftotext or python3.
// BM_Format98Pages runs the whole reflow (the formatter's four stages and its sections) over the same pages,
// timing only the formatting: pages per second.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "PText.h"
#include "kwAnalyzer.h"
#include "kwFormatter.h"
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

void BM_Format98Pages(benchmark::State& state) {
  const test::TPTextDocument* pages = NinetyEightPages();
  if (pages == nullptr) {
    state.SkipWithError("no corpus, qpdf, pdftotext or python3");
    return;
  }
  TkwSpaceWidths widths;
  double seconds = 0;
  std::int64_t formatted = 0;
  for (auto _ : state) {
    // Fresh copies: the line analyser changes the elements it is given.
    std::vector<TkwTextElementStore> copies(pages->size());
    std::vector<TkwPageData> data(pages->size());
    for (std::size_t n = 0; n < pages->size(); ++n) {
      CopyTextElements((*pages)[n]->Page.GetDocItems(), copies[n]);
      for (TkwDocItem* item : copies[n].Items) data[n].GetDocItems().Add(item);
      data[n].SetPageWidth((*pages)[n]->Page.GetPageWidth());
      data[n].SetPageHeight((*pages)[n]->Page.GetPageHeight());
    }
    const auto start = std::chrono::steady_clock::now();
    {
      TkwFormatter formatter(nullptr, &widths);
      for (TkwPageData& page : data) formatter.GetUnformattedData().GetCollection().Add(&page);
      benchmark::DoNotOptimize(formatter.GetFormattedData().GetCollection().GetCount());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    formatted += static_cast<std::int64_t>(data.size());
    for (TkwPageData& page : data) page.GetDocItems().Clear();
  }
  state.counters["pages_per_s"] = seconds > 0 ? formatted / seconds : 0;
}
BENCHMARK(BM_Format98Pages)->Unit(benchmark::kMillisecond)->UseManualTime();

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
