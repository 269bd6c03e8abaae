// Our DCTDecode against libjpeg-turbo on one 24-megapixel 4:2:0 JPEG (and its progressive form), both with
// the integer inverse DCT and replicated chroma. Run:
//   cmake -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKW_BUILD_BENCH=ON && cmake --build build/bench
//   build/bench/bench/kw_bench_pdf_dct
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "kwvFilterStreams.h"
#include "kwvMemoryStream.h"

namespace kw {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A photo-like test image: smooth gradients, hard-edged shapes and sensor-like noise, at quality 90.
std::vector<std::uint8_t> Encode(bool progressive) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      const int n = static_cast<int>(rng() % 17) - 8;
      const bool shape = ((x / 300) + (y / 200)) % 3 == 0;
      p[0] = static_cast<std::uint8_t>(std::clamp((shape ? 200 : x * 255 / kWidth) + n, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp((shape ? 40 : y * 255 / kHeight) + n, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(((x + y) / 40) % 256 + n, 0, 255));
    }
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[static_cast<std::size_t>(c.next_scanline) * kWidth * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

const std::vector<std::uint8_t>& Jpeg(bool progressive) {
  static const std::vector<std::uint8_t> baseline = Encode(false);
  static const std::vector<std::uint8_t> prog = Encode(true);
  return progressive ? prog : baseline;
}

void BM_DecodeLibjpeg(benchmark::State& state) {
  const auto& jpeg = Jpeg(state.range(0) != 0);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_ISLOW;
    d.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d);
    std::uint64_t sum = 0;
    while (d.output_scanline < d.output_height) {
      JSAMPROW p = row.data();
      jpeg_read_scanlines(&d, &p, 1);
      sum += row[0];
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}

void BM_DecodeOurs(benchmark::State& state) {
  const auto& jpeg = Jpeg(state.range(0) != 0);
  TBytes chunk(1 << 20);
  std::size_t total = 0;
  // The data is in memory once, as a PDF stream's would be; Reset rewinds it.
  TkwStreamRef source(new TkwMemoryStream(std::make_unique<MemoryStream>(std::span<const std::uint8_t>(jpeg)), 0,
                                          static_cast<std::int64_t>(jpeg.size()), true));
  TkwDCTStream dct(source.get(), false, -1);
  for (auto _ : state) {
    dct.Reset();
    total = 0;
    for (std::size_t got = 1; got > 0; total += got) got = dct.Read(chunk, chunk.size());
    benchmark::DoNotOptimize(chunk.data());
  }
  if (total != static_cast<std::size_t>(kWidth) * kHeight * 3) state.SkipWithError("short decode");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_DecodeLibjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw

