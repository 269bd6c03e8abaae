// A plain-text document over arbitrary bytes: loading (mark detection, UTF-8 check, decoding, line
// splitting), the page size, one small drawing, and the bytes a save would write read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "kwvTextDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::TkwTextDocument document;
  document.LoadFromStream(new kw::MemoryStream(std::vector<std::uint8_t>(data, data + size)), u"", true);
  document.SetMeasurementUnit(kw::TkwMeasurementUnit::muPoints);
  auto* page = static_cast<kw::TkwBasePage*>(document.GetPage(1));
  const kw::TkwPageSize pageSize = page->GetPageSize();
  if (pageSize.Width != 595 || pageSize.Height < 842) __builtin_trap();
  kw::Bitmap bitmap(64, 80, kw::PixelFormat::PArgb32);
  kw::Canvas canvas(std::make_unique<kw::RasterCanvasBackend>(bitmap));
  page->Draw(canvas, 64, 80, 72, 72, 0);

  // What a save writes loads back to the same lines.
  const std::string saved = document.EncodeText();
  kw::TkwTextDocument reloaded;
  reloaded.LoadFromStream(new kw::MemoryStream(std::vector<std::uint8_t>(saved.begin(), saved.end())), u"", true);
  const kw::TWideStrings* before = document.GetLines();
  const kw::TWideStrings* after = reloaded.GetLines();
  if (before->Count() != after->Count()) __builtin_trap();
  for (int i = 0; i < before->Count(); ++i) {
    // Lone surrogates cannot be written as UTF-8 and come back as U+FFFD; everything else must be equal.
    const kw::UnicodeString a = before->Get(i);
    const kw::UnicodeString b = after->Get(i);
    if (a.size() != b.size()) __builtin_trap();
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k] != b[k] && !(b[k] == u'\uFFFD' && a[k] >= 0xD800 && a[k] <= 0xDFFF)) __builtin_trap();
  }
  return 0;
}
