// kw_pdfdraw FILE PAGE WIDTH HEIGHT OUT.png: records the page (1-based) through the screen device at 72 dpi and
// replays the recording at WIDTH x HEIGHT pixels into a PNG; images are recorded at no more than twice that
// size. Exit code 1 for bad arguments, 2 when the file or page cannot be read. A page whose recording would
// take more than the viewer's share of its budget for a page (64 MiB, or KW_RECORDING_BUDGET bytes) is drawn
// again directly, as the viewer does.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "Graphics.h"
#include "PngCodec.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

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
    kw::MemoryStream unused;
    std::unique_ptr<kw::RecordedGraphics> recording;
    kw::TRectF frame;
    bool direct = false;
    // The page is replayed once, at about WIDTH x HEIGHT: images are converted at twice that, which the
    // rasteriser's filter takes down smoothly, instead of at the viewer's headroom for zooming in.
    double imageScale = 0;
    if (kw::TkwPDRect box; page->GetVisibleBox(box)) {
      double w = std::abs(box.GetRight() - box.GetLeft());
      double h = std::abs(box.GetTop() - box.GetBottom());
      if (page->GetRotate() % 180 != 0) std::swap(w, h);
      if (w > 0 && h > 0) imageScale = 2 * std::max(width / w, height / h);
    }
    {
      kw::TkwPDImageDevice device(&unused, true, false, true);
      device.SetRecordingBudget(budget);
      device.SetImageScale(imageScale);
      device.SetKeepRecording(true);
      page->Display(device, 72, 72, 0, true, false, true, true);
      direct = device.IsOverBudget();
      frame = device.GetPageFrame();
      recording = device.TakeRecording();
    }
    // A page without /Contents records nothing: it is drawn blank.
    if (recording == nullptr) recording = std::make_unique<kw::RecordedGraphics>();
    const kw::TRectF& bounds = direct ? frame : recording->GetBounds();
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
      device.SetImageScale(imageScale);
      device.SetDirectOutput([&player](const kw::RecordedGraphics& part) { player.Play(part); });
      page->Display(device, 72, 72, 0, true, false, true, true);
      player.Finish();
    } else {
      recording->Replay(graphics, scale);
    }
    kw::FileStream out(argv[5], kw::FileMode::Create);
    kw::EncodeDrawnPng(bitmap, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_pdfdraw: %s\n", e.what());
    return 2;
  }
  return 0;
}
