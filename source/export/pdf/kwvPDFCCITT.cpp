// The extended engine's CCITT fax encoding of 1-bit pictures.
#include "kwvCCITTDecode.h"
#include "kwvExPDFEngine.h"

namespace kw::writer {

std::unique_ptr<MemoryStream> TkwExPDFEngine::EncodeCCITT(const Bitmap& bitmap, TkwOutputImageFormat format) {
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  TkwCCITTEncode encoder(w, format != TkwOutputImageFormat::ifCCITT3);
  std::vector<std::uint8_t> row(std::size_t(w > 0 ? w : 0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Transparent parts count as laid over white; pixels darker than luminance 128 are black.
      const Argb c = bitmap.GetPixel(x, y);
      const unsigned a = AlphaOf(c);
      const auto over = [a](unsigned v) { return (v * a + 255 * (255 - a)) / 255; };
      row[std::size_t(x)] = 299 * over(RedOf(c)) + 587 * over(GreenOf(c)) + 114 * over(BlueOf(c)) < 128000 ? 1 : 0;
    }
    encoder.EncodeRow(row);
  }
  return std::make_unique<MemoryStream>(encoder.Finish());
}

}  // namespace kw::writer
