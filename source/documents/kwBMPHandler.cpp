#include "kwBMPHandler.h"

#include "BmpCodec.h"

namespace kw {

bool TkwBitmapHandler::Save() {
  SavePages([](const Bitmap& bitmap, Stream& stream) {
    Bitmap scratch;
    EncodeBmp(PrepareForOutput(bitmap, false, scratch), stream);
  });
  return true;
}

}  // namespace kw
