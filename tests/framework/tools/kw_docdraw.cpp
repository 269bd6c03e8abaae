// kw_docdraw FILE PAGE WIDTH HEIGHT OUT.png: opens FILE through the document type registered for it (DOCX,
// DOC, RTF, images, PDF) and draws page PAGE (1-based) filling WIDTH x HEIGHT pixels of a white bitmap, as
// the viewer's pages draw, into a PNG. Exit code 1 for bad arguments, 2 when the file or page cannot be read.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

#include "Bitmap.h"
#include "Canvas.h"
#include "PngCodec.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "Strings.h"
#include "kwvBuiltins.h"
#include "kwvClasses.h"
#include "kwvDocumentFramework.h"

namespace {

// The resolution the viewer draws pages at.
constexpr int kDrawResolution = 72;
// Larger bitmaps are refused as bad arguments.
constexpr long long kMaxPixels = 1LL << 28;

bool ParsePositive(std::string_view text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int pageNumber = 0;
  int width = 0;
  int height = 0;
  if (argc != 6 || !ParsePositive(argv[2], pageNumber) || !ParsePositive(argv[3], width) ||
      !ParsePositive(argv[4], height) || static_cast<long long>(width) * height > kMaxPixels) {
    std::fprintf(stderr, "usage: kw_docdraw FILE PAGE WIDTH HEIGHT OUT.png (PAGE, WIDTH, HEIGHT positive)\n");
    return 1;
  }
  kw::RegisterBuiltins();
  const kw::UnicodeString path = kw::UTF8ToUnicode(argv[1]);
  const kw::TkwDocumentClass* documentClass = kw::BrevoFramework().LookupDocument(path);
  if (documentClass == nullptr || documentClass->Create == nullptr) {
    std::fprintf(stderr, "kw_docdraw: no document type opens %s\n", argv[1]);
    return 2;
  }
  std::unique_ptr<kw::Bitmap> bitmap;
  try {
    std::unique_ptr<kw::TkwBaseDocument> document = documentClass->Create();
    document->LoadFromFile(path, u"");
    if (!document->GetIsLoaded()) {
      std::fprintf(stderr, "kw_docdraw: %s was not loaded\n", argv[1]);
      return 2;
    }
    document->SetMeasurementUnit(kw::TkwMeasurementUnit::muPixels);
    if (pageNumber > document->GetPageCount()) {
      std::fprintf(stderr, "kw_docdraw: no page %d (%d pages)\n", pageNumber, document->GetPageCount());
      return 2;
    }
    auto* page = dynamic_cast<kw::TkwBasePage*>(document->GetPage(pageNumber));
    if (page == nullptr) {
      std::fprintf(stderr, "kw_docdraw: page %d cannot be drawn\n", pageNumber);
      return 2;
    }
    bitmap = std::make_unique<kw::Bitmap>(width, height, kw::PixelFormat::PArgb32);
    std::memset(bitmap->GetBits(), 0xFF,
                static_cast<std::size_t>(bitmap->GetStride()) * static_cast<std::size_t>(height));
    kw::Canvas canvas(std::make_unique<kw::RasterCanvasBackend>(*bitmap));
    page->Draw(canvas, width, height, kDrawResolution, kDrawResolution, 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_docdraw: %s\n", e.what());
    return 2;
  }
  try {
    kw::FileStream out(argv[5], kw::FileMode::Create);
    kw::EncodeDrawnPng(*bitmap, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_docdraw: cannot write %s: %s\n", argv[5], e.what());
    return 2;
  }
  return 0;
}
