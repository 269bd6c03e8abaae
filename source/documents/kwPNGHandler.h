#pragma once

// The PNG document type: loads any picture the image decoders read as one page and saves each page as
// a PNG file at zlib level 6, keeping alpha and palettes.

#include "kwImageHandler.h"

namespace kw {

// One output item per page (the document item for a single page). Raises what TkwImageHandler raises, the
// encoder's EImageError and the output stream's or file's errors.
class TkwPNGHandler : public TkwImageHandler {
 public:
  using inherited = TkwImageHandler;

  bool Save() override;
};

}  // namespace kw
