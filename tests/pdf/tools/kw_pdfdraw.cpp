// kw_pdfdraw FILE PAGE WIDTH HEIGHT OUT.png: records the page (1-based) through the screen device at 72 dpi and
// replays the recording at WIDTH x HEIGHT pixels into a PNG. Exit code 1 for bad arguments, 2 when
// the file or page cannot be read. A page whose recording would take more than the viewer's share of its
// budget for a page (64 MiB, or KW_RECORDING_BUDGET bytes) is drawn again directly, as the viewer does.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Graphics.h"
#include "PngCodec.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: kw_pdfdraw FILE PAGE WIDTH HEIGHT OUT.png\n");
    return 1;
  }
  const int pageNumber = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  if (pageNumber < 1 || width < 1 || height < 1) {
    std::fprintf(stderr, "kw_pdfdraw: page, width and height must be positive\n");
    return 1;
  }
  try {
    kw::TkwPDFDocumentHandler doc;
    doc.LoadDocument(kw::AnsiString(argv[1]));
    kw::TkwPDPage* page = doc.GetPage(pageNumber);
    if (page == nullptr) {
      std::fprintf(stderr, "kw_pdfdraw: no page %d\n", pageNumber);
      return 2;
    }
    std::size_t budget = std::size_t{64} << 20;
    if (const char* value = std::getenv("KW_RECORDING_BUDGET"); value != nullptr && *value != 0)
      budget = std::stoull(value);
    kw::MemoryStream recorded;
    kw::TRectF frame;
    bool direct = false;
    {
      kw::TkwPDImageDevice device(&recorded, true, false, true);
      device.SetRecordingBudget(budget);
      page->Display(device, 72, 72, 0, true, false, true, true);
      direct = device.IsOverBudget();
      frame = device.GetPageFrame();
    }
    recorded.SetPosition(0);
    kw::RecordedGraphics recording;
    // A page without /Contents records nothing: it is drawn blank.
    if (recorded.GetSize() > 0) recording.LoadFromStream(recorded);
    const kw::TRectF& bounds = direct ? frame : recording.GetBounds();
    kw::Bitmap bitmap(width, height, kw::PixelFormat::PArgb32);
    kw::Graphics graphics(bitmap);
    graphics.Clear(kw::MakeArgb(255, 255, 255, 255));
    double sx = bounds.Width() > 0 ? width / bounds.Width() : 1;
    double sy = bounds.Height() > 0 ? height / bounds.Height() : 1;
    // A size that a whole resolution gives when rounded or rounded up is drawn at that resolution, as
    // rasterisers do.
    const double dpi = std::nearbyint(sx * 72);
    const auto fits = [dpi](double points, int pixels) {
      const double exact = points * dpi / 72;
      return std::lround(exact) == pixels || static_cast<long>(std::ceil(exact)) == pixels;
    };
    if (fits(bounds.Width(), width) && fits(bounds.Height(), height)) sx = sy = dpi / 72;
    const kw::Matrix scale(sx, 0, 0, sy, 0, 0);
    if (direct) {
      kw::RecordedGraphicsPlayer player(graphics, scale);
      kw::TkwPDImageDevice device(nullptr, true, false, true);
      device.SetDirectOutput([&player](const kw::RecordedGraphics& part) { player.Play(part); });
      page->Display(device, 72, 72, 0, true, false, true, true);
    } else {
      recording.Replay(graphics, scale);
    }
    kw::FileStream out(argv[5], kw::FileMode::Create);
    kw::EncodePng(bitmap, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_pdfdraw: %s\n", e.what());
    return 2;
  }
  return 0;
}
