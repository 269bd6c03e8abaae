// Outlines of 2000 glyphs of a large CJK program at size 50: through the processor, which keeps its face,
// and with a cache manager, a copy of the program and a face made afresh for every glyph.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "kwvFontProcessor.h"

namespace {

constexpr unsigned kFirstGlyph = 1000;
constexpr unsigned kGlyphs = 2000;
constexpr unsigned kSize = 50;

const std::vector<std::uint8_t>& Program() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void PerGlyphCounter(benchmark::State& state) {
  state.counters["per_glyph"] =
      benchmark::Counter(kGlyphs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OutlinesKeptFace(benchmark::State& state) {
  if (Program().empty()) return state.SkipWithError("DroidSansFallbackFull.ttf not installed");
  kw::MemoryStream stream{std::span<const std::uint8_t>(Program())};
  std::uint8_t error = 0;
  kw::TkwFontProcessor processor(stream, kSize, 72, 72, error);
  kw::TkwGlyphOutline glyph;
  for (auto _ : state) {
    for (unsigned index = kFirstGlyph; index < kFirstGlyph + kGlyphs; ++index) {
      if (processor.DecomposeOutlineGlyph(kw::TGlyphType::GlyphIndex, index, {}, kSize, glyph) != 0)
        return state.SkipWithError("glyph failed");
      benchmark::DoNotOptimize(glyph.Points.data());
    }
  }
  PerGlyphCounter(state);
}
BENCHMARK(BM_OutlinesKeptFace)->Unit(benchmark::kMillisecond);

int Append(std::vector<double>& out, std::initializer_list<double> values) {
  out.insert(out.end(), values);
  return 0;
}

void BM_OutlinesFacePerGlyph(benchmark::State& state) {
  if (Program().empty()) return state.SkipWithError("DroidSansFallbackFull.ttf not installed");
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    return Append(*static_cast<std::vector<double>*>(user), {1, to->x / 64.0, -to->y / 64.0});
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    return Append(*static_cast<std::vector<double>*>(user), {2, to->x / 64.0, -to->y / 64.0});
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
    return Append(*static_cast<std::vector<double>*>(user), {3, c->x / 64.0, -c->y / 64.0, to->x / 64.0, -to->y / 64.0});
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    return Append(*static_cast<std::vector<double>*>(user),
                  {4, c1->x / 64.0, -c1->y / 64.0, c2->x / 64.0, -c2->y / 64.0, to->x / 64.0, -to->y / 64.0});
  };
  std::vector<double> points;
  for (auto _ : state) {
    for (unsigned index = kFirstGlyph; index < kFirstGlyph + kGlyphs; ++index) {
      kw::TFontProcessorCacheCollection collection(library, 0, 0, 0);
      FT_Face face = collection.GetFileFaceSize(Program(), kSize, kSize);
      if (face == nullptr || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return state.SkipWithError("glyph failed");
      points.clear();
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &points);
      benchmark::DoNotOptimize(points.data());
    }
  }
  PerGlyphCounter(state);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_OutlinesFacePerGlyph)->Unit(benchmark::kMillisecond);

}  // namespace
