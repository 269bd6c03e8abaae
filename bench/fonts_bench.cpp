// Cost of measuring a word: cached (the same words again) and first (a face seeing new words).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Fonts.h"

namespace {

std::vector<std::u16string> Words(int count, int seed) {
  std::vector<std::u16string> words;
  std::uint32_t state = 2463534242u + seed;
  for (int i = 0; i < count; ++i) {
    std::u16string word;
    const int length = 3 + i % 8;
    for (int j = 0; j < length; ++j) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      word += char16_t(u'a' + state % 26);
    }
    words.push_back(std::move(word));
  }
  return words;
}

void BM_MeasureWordCached(benchmark::State& state) {
  const auto face = kw::Fonts::GetFace(u"Arial", {}, -16);
  const auto words = Words(1000, 1);
  for (const auto& w : words) face->GetTextWidth(w);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(face->GetTextWidth(words[i]));
    i = (i + 1) % words.size();
  }
}
BENCHMARK(BM_MeasureWordCached);

// Each iteration opens a fresh size of the face, so every word and glyph is measured for the first time.
void BM_MeasureWordFirst(benchmark::State& state) {
  const auto words = Words(200, 2);
  int height = -8;
  for (auto _ : state) {
    state.PauseTiming();
    const auto face = kw::Fonts::GetFace(u"Times New Roman", {}, height);
    height = height <= -400 ? -8 : height - 1;
    face->GetCharWidth(U' ');
    state.ResumeTiming();
    for (const auto& w : words) benchmark::DoNotOptimize(face->GetTextWidth(w));
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(words.size()));
}
BENCHMARK(BM_MeasureWordFirst)->Iterations(300);

}  // namespace
