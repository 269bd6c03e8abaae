// Our inflate against zlib's on the same 50 MB, compressed once at zlib's default level: content-stream text
// (set 0) and picture samples (set 1: RGB rows with flat areas and gradients, whose copies overlap themselves).
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "kwvFileStream.h"
#include "kwvFilterStreams.h"
#include "kwvMemoryStream.h"

namespace kw {
namespace {

constexpr std::size_t kPlainSize = 50u << 20;

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// Content-stream-like text with some binary runs, compressing about 4:1 like real page content.
std::vector<std::uint8_t> ContentText() {
  std::mt19937 rng(7);
  const char* words[] = {"BT ", "ET\n", "/F1 12 Tf ", "0 0 1 rg ", "(Hello world) Tj ", "q ", "Q\n", "1 0 0 1 72 700 cm ",
                         "re f\n", "123.45 ", "-7 ", "TJ "};
  std::vector<std::uint8_t> plain;
  plain.reserve(kPlainSize);
  while (plain.size() < kPlainSize) {
    const char* word = words[rng() % 12];
    while (*word != 0 && plain.size() < kPlainSize) plain.push_back(static_cast<std::uint8_t>(*word++));
    if (rng() % 16 == 0)
      for (int i = 0, n = static_cast<int>(rng() % 24); i < n && plain.size() < kPlainSize; ++i)
        plain.push_back(static_cast<std::uint8_t>(rng()));
  }
  return Compress(plain);
}

// Rows of 1500 RGB pixels: bands of one colour, gradients, and a little noise.
std::vector<std::uint8_t> PictureRows() {
  std::mt19937 rng(11);
  constexpr std::size_t kRow = 1500 * 3;
  std::vector<std::uint8_t> plain;
  plain.reserve(kPlainSize);
  while (plain.size() < kPlainSize) {
    const std::size_t y = plain.size() / kRow;
    for (std::size_t x = 0; x < kRow / 3 && plain.size() < kPlainSize; ++x) {
      const bool flat = (x / 300 + y / 200) % 3 == 0;
      const bool noisy = rng() % 8 == 0;
      for (std::size_t c = 0; c < 3 && plain.size() < kPlainSize; ++c) {
        const auto value = flat ? static_cast<std::uint8_t>(40 * c + y / 200) : static_cast<std::uint8_t>(x / 6 + c * 50 + y / 4);
        plain.push_back(noisy && !flat ? static_cast<std::uint8_t>(value + rng() % 4) : value);
      }
    }
  }
  return Compress(plain);
}

const std::vector<std::uint8_t>& Compressed(std::int64_t set) {
  static const std::vector<std::uint8_t> text = ContentText();
  static const std::vector<std::uint8_t> picture = PictureRows();
  return set == 0 ? text : picture;
}

void BM_InflateZlib(benchmark::State& state) {
  const auto& compressed = Compressed(state.range(0));
  std::vector<std::uint8_t> out(1 << 16);
  for (auto _ : state) {
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    std::size_t total = 0;
    int code = Z_OK;
    while (code == Z_OK) {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      code = inflate(&zs, Z_NO_FLUSH);
      total += out.size() - zs.avail_out;
    }
    inflateEnd(&zs);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPlainSize));
}
BENCHMARK(BM_InflateZlib)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The source is a file stream over memory, as for a stream read from a document.
void BM_InflateOurs(benchmark::State& state) {
  const auto& compressed = Compressed(state.range(0));
  MemoryStream memory(compressed);
  TBytes out;
  for (auto _ : state) {
    auto* source = new TkwFileStream(&memory, 0, static_cast<std::int64_t>(compressed.size()), true);
    TkwStreamRef flate(new TkwFlateStream(source, 1, 1, 1, 8, true));
    std::size_t total = 0;
    for (std::size_t got; (got = flate->Read(out, 1 << 16)) > 0;) total += got;
    benchmark::DoNotOptimize(total);
    if (total != kPlainSize) state.SkipWithError("wrong size");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPlainSize));
}
BENCHMARK(BM_InflateOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
