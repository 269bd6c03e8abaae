#include "kwPNGHandler.h"

#include "PngCodec.h"

namespace kw {
namespace {

// zlib's default: nearly the smallest output at a fraction of the cost of level 9.
constexpr int kPngLevel = 6;

}  // namespace

bool TkwPNGHandler::Save() {
  SavePages([](const Bitmap& bitmap, Stream& stream) {
    Bitmap scratch;
    EncodePng(PrepareForOutput(bitmap, false, scratch), stream, kPngLevel);
  });
  return true;
}

}  // namespace kw
