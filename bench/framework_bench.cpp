#include <benchmark/benchmark.h>

#include "kwvClasses.h"

namespace kw {
namespace {

void BM_ExtMemStreamReadULong(benchmark::State& state) {
  TkwExtMemStream stream(std::vector<std::uint8_t>(1 << 20, 0x5A));
  for (auto _ : state) {
    stream.SetPosition(0);
    std::uint32_t sum = 0;
    for (int i = 0; i < (1 << 18); ++i) sum += stream.ReadULong();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_ExtMemStreamReadULong);

void BM_Utf8ToUnicode(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "d\xC3\xA9j\xC3\xA0 vu \xE2\x82\xAC ";
  for (auto _ : state) benchmark::DoNotOptimize(UTF8ToUnicode(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToUnicode);

}  // namespace
}  // namespace kw
