// A Word 97-2003 document over arbitrary bytes: the whole load (package, parser set, story items, layout),
// then up to three pages drawn on a small raster canvas.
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
#include "kwvDOCDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::RegisterCanvasClass();
  kw::TkwvDOCDocument document;
  try {
    document.LoadFromStream(new kw::MemoryStream(std::vector<std::uint8_t>(data, data + size)), u"", true);
  } catch (const kw::Exception&) {
    return 0;  // refused or damaged files
  }
  for (int index = 1; index <= std::min(document.GetPageCount(), 3); ++index) {
    kw::Bitmap bitmap(64, 80, kw::PixelFormat::PArgb32);
    kw::Canvas canvas(std::make_unique<kw::RasterCanvasBackend>(bitmap));
    static_cast<kw::TkwBasePage*>(document.GetPage(index))->Draw(canvas, 64, 80, 96, 96, index == 2 ? 90 : 0);
  }
  return 0;
}
