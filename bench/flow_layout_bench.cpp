#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "FlowDocumentBuilder.h"
#include "TestWordParser.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTables.h"
#include "kwWordLayoutEngine.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

constexpr int kParagraphs = 6000;  // about 500 pages of 11-point text
constexpr int kWordsPerParagraph = 60;

void BuildDocument(flowtest::FlowDocumentBuilder& builder) {
  const char16_t* words[] = {u"layout", u"pagination", u"of", u"a", u"generated", u"document", u"with", u"text"};
  TkwSection& section = builder.Section();
  section.GetPageMargin().SetHeader(48);
  section.GetPageMargin().SetFooter(48);
  TkwParagraph& footer = builder.Paragraph(section.GetDefaultPageFooter());
  builder.Field(footer, u"PAGE", u"1");
  for (int p = 0; p < kParagraphs; ++p) {
    UnicodeString text;
    for (int w = 0; w < kWordsPerParagraph; ++w) {
      if (w > 0) text += u' ';
      text += words[(p + w * 3) % 8];
    }
    builder.Run(builder.Paragraph(), text, 11);
  }
}

// One timed pagination of the document build() makes: building the model and freeing everything are not
// timed. The number of pages.
template <typename Build>
std::size_t TimedPagination(benchmark::State& state, Build build) {
  state.PauseTiming();
  TkwDocumentMediator mediator(nullptr);
  auto builder = std::make_unique<flowtest::FlowDocumentBuilder>(mediator);
  build(*builder);
  flowtest::TestWordParser parser(mediator, *builder);
  state.ResumeTiming();
  ObjectList<TkwSection> sections;
  std::vector<std::unique_ptr<TkwWordPage>> pages;
  {
    TkwWordLayoutEngine engine(parser);
    while (auto page = engine.GetNextPage()) pages.push_back(std::move(page));
    sections = engine.GetElementExtractor()->TakeSections();
  }
  const std::size_t pageCount = pages.size();
  state.PauseTiming();
  pages.clear();
  sections.Clear();
  builder.reset();
  state.ResumeTiming();
  return pageCount;
}

// Pages laid out per second with the default canvas, text only; the building of the model is not timed.
// Counters: pages, and the peak resident memory per word in bytes.
void BM_PaginateTextDocument(benchmark::State& state) {
  RegisterCanvasClass();
  std::size_t pageCount = 0;
  for (auto _ : state) pageCount = TimedPagination(state, BuildDocument);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["pages"] = static_cast<double>(pageCount);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pageCount) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_bytes_per_word"] =
      static_cast<double>(usage.ru_maxrss) * 1024.0 / (static_cast<double>(kParagraphs) * kWordsPerParagraph);
}
BENCHMARK(BM_PaginateTextDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// One table of state.range(0) rows of three cells under a header row repeated on every page. Counters:
// pages, pages per second, and seconds per row, which must stay flat as the table grows.
void BM_PaginateLongTable(benchmark::State& state) {
  RegisterCanvasClass();
  const int rows = static_cast<int>(state.range(0));
  std::size_t pageCount = 0;
  auto build = [rows](flowtest::FlowDocumentBuilder& builder) {
    builder.Section();
    flow::TkwTable& table = builder.Table(rows + 1, 3, 200);
    table.GetRows().GetItem(0)->GetTableRowProperties().SetIsHeader(true);
    for (int i = 0; i <= rows; ++i)
      for (int j = 0; j < 3; ++j) {
        TkwTableCell& cell = *table.GetRows().GetItem(i)->GetCells().GetItem(j);
        const UnicodeString text =
            i == 0 ? UnicodeString(u"heading") : u"cell text of row " + UTF8ToUnicode(std::to_string(i));
        builder.Run(static_cast<TkwParagraph&>(*cell.GetDocItems().GetItem(0)), text, 11);
      }
  };
  for (auto _ : state) pageCount = TimedPagination(state, build);
  state.counters["pages"] = static_cast<double>(pageCount);
  state.counters["s/row"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pageCount) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaginateLongTable)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// state.range(0) pages (a line and a page break each) under a footer far taller than the page: three nested
// tables of 200 lines "{PAGE}/{NUMPAGES}". The footer is cut to what the page gives it and laid out again on
// every page. Counters: pages, and seconds per page, which must stay flat as the document grows.
void BM_PaginateTallFooter(benchmark::State& state) {
  RegisterCanvasClass();
  const int pages = static_cast<int>(state.range(0));
  std::size_t pageCount = 0;
  auto build = [pages](flowtest::FlowDocumentBuilder& builder) {
    TkwSection& section = builder.Section();
    section.GetPageMargin().SetFooter(48);
    flow::TkwTable& outer = builder.Table(section.GetDefaultPageFooter(), 1, 1, 600);
    flow::TkwTable& middle = builder.Table(*outer.GetRows()[0]->GetCells()[0], 1, 1, 580);
    flow::TkwTable& inner = builder.Table(*middle.GetRows()[0]->GetCells()[0], 1, 1, 560);
    TkwTableCell& cell = *inner.GetRows()[0]->GetCells()[0];
    for (int i = 0; i < 200; ++i) {
      TkwParagraph& line = i == 0 ? static_cast<TkwParagraph&>(*cell.GetDocItems()[0]) : builder.Paragraph(cell);
      builder.Field(line, u"PAGE", u"1");
      builder.Run(line, u"/");
      builder.Field(line, u"NUMPAGES", u"1");
    }
    for (int i = 0; i < pages; ++i) {
      TkwParagraph& paragraph = builder.Paragraph();
      builder.Run(paragraph, u"body " + UTF8ToUnicode(std::to_string(i)), 11);
      if (i + 1 < pages) builder.Break(paragraph, TkwBreakType::btPage);
    }
  };
  for (auto _ : state) pageCount = TimedPagination(state, build);
  state.counters["pages"] = static_cast<double>(pageCount);
  state.counters["s/page"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaginateTallFooter)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kw
