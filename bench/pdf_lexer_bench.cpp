// Lexer throughput over a large page content stream. The stream is generated (text with kerned TJ arrays,
// paths, colours, a few images' worth of operators) unless KW_BENCH_CONTENT names a file of decompressed
// content, e.g. one written by: qpdf --show-object=N --filtered-stream-data file.pdf > content.txt
// Both are repeated to about 16 MB so that one iteration is long enough to time.
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Streams.h"
#include "kwvMemoryStream.h"
#include "kwvPDBaseObject.h"
#include "kwvPDLexer.h"

namespace kw {
namespace {

constexpr std::size_t kTargetSize = 16u << 20;

std::string GeneratedPage(std::mt19937& rng) {
  std::uniform_real_distribution<double> coord(0, 600);
  std::uniform_int_distribution<int> kern(-300, 120);
  std::uniform_int_distribution<int> letter('a', 'z');
  const auto num = [&](double v) { return std::to_string(static_cast<int>(v * 1000) / 1000.0).substr(0, 8); };
  std::string out = "q 1 0 0 1 72 720 cm\n";
  for (int line = 0; line < 40; ++line) {
    out += "BT\n/F" + std::to_string(line % 4 + 1) + " 10.9589 Tf " + num(coord(rng)) + " " + num(coord(rng)) +
           " Td[";
    for (int w = 0; w < 10; ++w) {
      out += '(';
      for (int i = 0; i < 6; ++i) out.push_back(static_cast<char>(letter(rng)));
      if (w % 4 == 0) out += "\\(x\\)";
      out += ')' + std::to_string(kern(rng));
    }
    out += "]TJ\nET\n";
    if (line % 5 == 0) {
      out += "0.5 0.25 0.75 rg " + num(coord(rng)) + " " + num(coord(rng)) + " m " + num(coord(rng)) + " " +
             num(coord(rng)) + " l " + num(coord(rng)) + " " + num(coord(rng)) + " " + num(coord(rng)) + " " +
             num(coord(rng)) + " " + num(coord(rng)) + " " + num(coord(rng)) + " c h f\n";
      out += "/GS1 gs 0 0 100 50 re S % frame\n<</MCID 3>>BDC <4142434445> Tj EMC\n";
    }
  }
  return out + "Q\n";
}

std::vector<std::uint8_t> Content() {
  std::string unit;
  if (const char* file = std::getenv("KW_BENCH_CONTENT")) {
    const auto bytes = ReadFileBytes(file);
    unit.assign(bytes.begin(), bytes.end());
  } else {
    std::mt19937 rng(42);
    for (int i = 0; i < 20; ++i) unit += GeneratedPage(rng);
  }
  if (unit.empty()) unit = "0 ";
  std::vector<std::uint8_t> all;
  all.reserve(kTargetSize + unit.size());
  while (all.size() < kTargetSize) all.insert(all.end(), unit.begin(), unit.end());
  return all;
}

const std::vector<std::uint8_t>& SharedContent() {
  static const std::vector<std::uint8_t> content = Content();
  return content;
}

template <typename ReadAll>
void RunLexer(benchmark::State& state, ReadAll readAll) {
  const auto& content = SharedContent();
  MemoryStream memory{std::span<const std::uint8_t>(content)};
  std::int64_t tokens = 0;
  for (auto _ : state) {
    TkwMemoryStream stream(&memory, 0, static_cast<std::int64_t>(content.size()), true, false);
    TkwPDLexer lexer(&stream, false);
    tokens += readAll(lexer);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
  state.SetItemsProcessed(tokens);
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

// The allocation-free path the content interpreter uses.
void BM_LexerNextToken(benchmark::State& state) {
  RunLexer(state, [](TkwPDLexer& lexer) {
    std::int64_t count = 0;
    TkwPDToken token;
    for (lexer.NextToken(token); token.Kind != TkwPDTokenKind::tkEOF; lexer.NextToken(token)) ++count;
    return count;
  });
}
BENCHMARK(BM_LexerNextToken)->Unit(benchmark::kMillisecond);

// One new object per token, as the parser takes them.
void BM_LexerGetObject(benchmark::State& state) {
  RunLexer(state, [](TkwPDLexer& lexer) {
    std::int64_t count = 0;
    for (auto obj = lexer.GetObject(); !obj->IsEOF(); obj = lexer.GetObject()) ++count;
    return count;
  });
}
BENCHMARK(BM_LexerGetObject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
