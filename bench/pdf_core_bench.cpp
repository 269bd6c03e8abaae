#include <array>
#include <string_view>

#include <benchmark/benchmark.h>

#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"

namespace kw {
namespace {

constexpr std::array<std::string_view, 16> kPageKeys = {
    "Type", "Parent", "Resources", "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox",
    "Contents", "Rotate", "Group", "Thumb", "Annots", "UserUnit", "Tabs", "StructParents"};

// One iteration is 1,000,000 look-ups in a page-sized dictionary, every other one for an absent key.
void BM_DictionaryLookUp1M(benchmark::State& state) {
  TkwPDDictionary dict(nullptr);
  for (std::size_t i = 0; i < kPageKeys.size(); i += 2) dict.Add(kPageKeys[i], std::make_unique<TkwPDInteger>(1));
  dict.Add("Type", std::make_unique<TkwPDName>("Page"));
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < 1'000'000; ++i) found += dict.LookUp(kPageKeys[static_cast<std::size_t>(i) & 15]) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_DictionaryLookUp1M)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
