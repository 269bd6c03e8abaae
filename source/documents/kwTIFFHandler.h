#pragma once

// The TIFF document type: one page per frame, saved as a TIFF file per page or, when the encoder parameters
// ask for it, as one multi-frame file.

#include "kwImageHandler.h"

namespace kw {

// Saving decodes any frame not decoded yet, so every page is written whether or not it was requested or
// drawn before. Pages are LZW-compressed and keep their resolution. Raises what TkwImageHandler raises, the
// encoder's EImageError and the output stream's or file's errors.
class TkwTIFFHandler : public TkwImageHandler {
 public:
  using inherited = TkwImageHandler;

  bool Save() override;
};

}  // namespace kw
