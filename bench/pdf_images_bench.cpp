// Reading and colour-mapping a 20-megapixel image drawn by "Do": every row through the sample reader and
// every pixel through the colour map to RGB, beside mutool draw -r 72 -F pam of the same one-image page in
// the same run (as a process). Two generated images, Flate-compressed: 5000 × 4000 DeviceRGB and
// 5000 × 4000 8-bit Indexed over RGB.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "StoreTestUtil.h"
#include "kwvPDColorSpace.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDImage.h"
#include "kwvPDImageColorMap.h"
#include "kwvPDImageStream.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

constexpr int kWidth = 5000;
constexpr int kHeight = 4000;

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 1);
  out.resize(size);
  return out;
}

std::string ImageFile(bool indexed) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (indexed ? "kw_bench_indexed.pdf" : "kw_bench_rgb.pdf")).string();
  if (std::filesystem::exists(path)) return path;
  const int comps = indexed ? 1 : 3;
  std::string samples(static_cast<std::size_t>(kWidth) * kHeight * comps, '\0');
  std::size_t at = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < comps; ++c) samples[at++] = static_cast<char>((x * (c + 3) + y * (5 - c) + ((x ^ y) >> 4)) & 0xff);
  std::string palette;
  for (int i = 0; i < 256; ++i) {
    char entry[8];
    std::snprintf(entry, sizeof entry, "%02X%02X%02X", i, 255 - i, (i * 7) & 0xff);
    palette += entry;
  }
  const std::string space = indexed ? "[/Indexed /DeviceRGB 255 <" + palette + ">]" : "/DeviceRGB";
  const std::string data = Deflate(samples);
  const std::string content = "q 612 0 0 792 0 0 cm /Im0 Do Q";
  std::ofstream(path, std::ios::binary) << test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R "
       ">> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " + std::to_string(kHeight) +
           " /BitsPerComponent 8 /ColorSpace " + space + " /Filter /FlateDecode /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"},
      "/Root 1 0 R");
  return path;
}

// Reads every image as a renderer does and keeps a checksum of the RGB bytes.
class TImageReadingDevice : public TkwPDExportDevice {
 public:
  void DrawImage(TkwPDState&, TkwPDImage& image) override {
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const TkwPDColorSpace* space = image.GetColorSpace();
    const int comps = space != nullptr ? space->GetNoOfComps() : 1;
    TkwPDImageColorMap* map = image.GetColorMap();
    TkwPDImageStream samples(image.GetImageStream(), width, comps, image.GetBitsPerComponent());
    for (int y = 0; y < height; ++y) {
      const TBytes& line = samples.GetLine();
      for (int x = 0; x < width; ++x) {
        TkwRGB rgb;
        map->GetRGB(line, x * comps, rgb);
        Sum += static_cast<std::uint32_t>(ColorCompToByte(rgb.R) + ColorCompToByte(rgb.G) + ColorCompToByte(rgb.B));
      }
    }
  }
  std::uint32_t Sum = 0;
};

void BM_ReadAndMapImage(benchmark::State& state) {
  const std::string file = ImageFile(state.range(0) == 1);
  for (auto _ : state) {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(file);
    TImageReadingDevice device;
    doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
    benchmark::DoNotOptimize(device.Sum);
  }
}

void BM_MutoolDrawPam(benchmark::State& state) {
  const std::string command =
      "mutool draw -r 72 -F pam -o /dev/null '" + ImageFile(state.range(0) == 1) + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// Argument: 0 DeviceRGB, 1 Indexed.
BENCHMARK(BM_ReadAndMapImage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MutoolDrawPam)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kw
