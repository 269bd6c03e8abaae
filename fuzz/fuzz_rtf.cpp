// An RTF document over arbitrary bytes: the whole load (tokenizer, handlers, layout), then up to three pages
// drawn on a small raster canvas, the second turned.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Exceptions.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "kwvCanvas.h"
#include "kwvRTFDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::RegisterCanvasClass();
  kw::TkwRTFDocument document;
  try {
    document.LoadFromStream(new kw::MemoryStream(std::vector<std::uint8_t>(data, data + size)), u"", true);
  } catch (const kw::Exception&) {
    return 0;
  }
  const int pages = std::min(document.GetPageCount(), 3);
  for (int index = 1; index <= pages; ++index) {
    kw::Bitmap bitmap(64, 80, kw::PixelFormat::PArgb32);
    kw::Canvas canvas(std::make_unique<kw::RasterCanvasBackend>(bitmap));
    auto* page = static_cast<kw::TkwBasePage*>(document.GetPage(index));
    page->Draw(canvas, 64, 80, 96, 96, index == 2 ? 90 : 0);
  }
  return 0;
}
