#include "kwTIFFHandler.h"

#include <algorithm>
#include <vector>

#include "TiffCodec.h"

namespace kw {

bool TkwTIFFHandler::Save() {
  const auto* params = dynamic_cast<const TkwImageEncoderParams*>(GetEncoderParams());
  RequireSomePage();
  const int count = GetPageCount();
  if (params == nullptr || !params->GetMultiFrameTIFF()) {
    for (int i = 1; i <= count; ++i) {
      TkwImagePage& page = RequirePage(i);
      WriteOutput(TkwOutputItem::oiPage, i, [&](Stream& stream) {
        Bitmap scratch;
        EncodeTiff(PrepareForOutput(page.GetBitmap(), false, scratch), stream);
      });
    }
    return true;
  }
  WriteOutput(TkwOutputItem::oiDocument, 1, [&](Stream& stream) {
    std::vector<Bitmap> scratch(std::size_t(std::max(count, 0)));
    std::vector<const Bitmap*> frames;
    for (int i = 1; i <= count; ++i)
      frames.push_back(&PrepareForOutput(RequirePage(i).GetBitmap(), false, scratch[std::size_t(i - 1)]));
    EncodeTiff(frames, stream);
  });
  return true;
}

}  // namespace kw
