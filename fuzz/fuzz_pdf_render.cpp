// The screen device over arbitrary file bytes: a document that opens with the empty password has its first
// three pages recorded through the content interpreter, read back from the stream and replayed onto 64 x 64
// pixels. Seed with ../shared/corpus/pdf, ../shared/corpus/jbig2 and tests/data/pdf/render/*.pdf.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Graphics.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::TkwPDFDocumentHandler doc;
  try {
    doc.LoadDocument(new kw::MemoryStream(std::span<const std::uint8_t>(data, size)), true);
  } catch (const kw::EPDFKiln&) {
    return 0;
  } catch (const kw::ExkwException&) {
    return 0;
  }
  kw::Bitmap bitmap(64, 64, kw::PixelFormat::PArgb32);
  kw::Graphics graphics(bitmap);
  const int pages = std::min(doc.GetPageCount(), 3);
  for (int i = 1; i <= pages; ++i) {
    kw::MemoryStream recorded;
    try {
      kw::TkwPDImageDevice device(&recorded, true, false, true);
      doc.GetPage(i)->Display(device, 72, 72, 0, true, false, true, true);
    } catch (const kw::ExBadPDFPage&) {
      continue;
    }
    if (recorded.GetSize() == 0) continue;
    recorded.SetPosition(0);
    kw::RecordedGraphics recording;
    recording.LoadFromStream(recorded);  // what the device wrote must read back
    const kw::TRectF& bounds = recording.GetBounds();
    const double sx = bounds.Width() > 0 ? 64 / bounds.Width() : 1;
    const double sy = bounds.Height() > 0 ? 64 / bounds.Height() : 1;
    recording.Replay(graphics, kw::Matrix(sx, 0, 0, sy, 0, 0));
  }
  return 0;
}
