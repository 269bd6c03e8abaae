// Twenty A4 pages, each holding one 2480 x 3508 RGB scan, written as PDF by the export engine and, as the
// baseline, by cairo's PDF surface; both compress the pixels with zlib at its default level.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "Bitmap.h"
#include "Streams.h"
#include "kwvExPDFEngine.h"

namespace {

using namespace kw;
using namespace kw::writer;

constexpr int kWidth = 2480, kHeight = 3508, kPages = 20;

// A page scan: paper with slight noise and lines of dark word blocks.
const Bitmap& Scan() {
  static const Bitmap scan = [] {
    Bitmap b(kWidth, kHeight, PixelFormat::Rgb24);
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* row = b.ScanLine(y).data();
      const bool textRow = y > 300 && y < kHeight - 300 && (y / 30) % 2 == 0;
      int wordEnd = 0;
      bool ink = false;
      for (int x = 0; x < kWidth; ++x) {
        if (x >= wordEnd) {
          ink = textRow && x > 250 && x < kWidth - 250 && !ink;
          wordEnd = x + 20 + int(next() >> 26);
        }
        const std::uint8_t v = ink ? std::uint8_t(20 + (next() >> 28)) : std::uint8_t(247 + (next() >> 29));
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
      }
    }
    return b;
  }();
  return scan;
}

void BM_EngineWritesScans(benchmark::State& state) {
  const TkwGraphic scan(Scan());
  for (auto _ : state) {
    MemoryStream output;
    TkwExPDFEngine engine;
    engine.GetPreferences().SetOpenAfterCreate(false);
    engine.GetPreferences().SetShowSetupDialog(false);
    engine.GetPreferences().SetOutputToUserStream(true);
    engine.SetUserStream(&output);
    engine.GetCompression().SetEnabled(true);
    engine.GetCompression().SetLevel(TkwCompressionLevel::cMaxCompress);  // zlib's default level
    engine.GetImageSettings().SetOutputImageFormat(TkwOutputImageFormat::ifBMP);
    engine.GetImageSettings().SetStretch(true);
    // Every page holds its own scan: nothing is shared between pages.
    engine.GetPreferences().SetUseImagesAsResources(false);
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    engine.SetReferencePoint(TkwReferencePoint::rpPage);
    engine.GetPage().SetPaperSize(TkwPaperSize::A4);
    engine.BeginDoc();
    for (int page = 0; page < kPages; ++page) {
      if (page > 0) engine.NewPage();
      engine.DrawImage(TkwRect{0, 0, 794, 1123}, scan);
    }
    engine.EndDoc();
    state.counters["MB"] = double(output.GetSize()) / 1e6;
  }
}
BENCHMARK(BM_EngineWritesScans)->Unit(benchmark::kMillisecond)->Iterations(2);

cairo_status_t Discard(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<std::uint64_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

void BM_CairoWritesScans(benchmark::State& state) {
  const Bitmap& scan = Scan();
  for (auto _ : state) {
    std::uint64_t bytes = 0;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(Discard, &bytes, 595.28, 841.89);
    cairo_t* cr = cairo_create(pdf);
    for (int page = 0; page < kPages; ++page) {
      // A surface of its own per page, as every page holds its own scan.
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
      unsigned char* data = cairo_image_surface_get_data(image);
      const int stride = cairo_image_surface_get_stride(image);
      for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* src = scan.ScanLine(y).data();
        auto* dst = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < kWidth; ++x) dst[x] = 0xFF000000u | src[3 * x + 2] << 16 | src[3 * x + 1] << 8 | src[3 * x];
      }
      cairo_surface_mark_dirty(image);
      cairo_save(cr);
      cairo_scale(cr, 595.28 / kWidth, 841.89 / kHeight);
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_show_page(cr);
      cairo_surface_destroy(image);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
    state.counters["MB"] = double(bytes) / 1e6;
  }
}
BENCHMARK(BM_CairoWritesScans)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
