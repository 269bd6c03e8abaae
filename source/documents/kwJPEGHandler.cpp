#include "kwJPEGHandler.h"

#include "JpegCodec.h"

namespace kw {
namespace {

// Quality of saved pages: visually lossless for scans and rendered text at about a fifth of the raw size.
constexpr int kJpegQuality = 90;

}  // namespace

bool TkwJPEGHandler::Save() {
  SavePages([](const Bitmap& bitmap, Stream& stream) {
    Bitmap scratch;
    EncodeJpeg(PrepareForOutput(bitmap, true, scratch), stream, kJpegQuality);
  });
  return true;
}

}  // namespace kw
