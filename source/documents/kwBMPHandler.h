#pragma once

// The BMP document type: loads any picture the image decoders read as one page and saves each page as
// a BMP file (palettes kept, 24 bits, or 32 bits where alpha matters).

#include "kwImageHandler.h"

namespace kw {

// One output item per page (the document item for a single page). Raises what TkwImageHandler raises, the
// encoder's EImageError and the output stream's or file's errors.
class TkwBitmapHandler : public TkwImageHandler {
 public:
  using inherited = TkwImageHandler;

  bool Save() override;
};

}  // namespace kw
