#pragma once

// The JPEG document type: loads any picture the image decoders read as one page and saves each page as
// a JPEG file at quality 90 (alpha flattened onto white, as pages show it).

#include "kwImageHandler.h"

namespace kw {

// One output item per page (the document item for a single page). Raises what TkwImageHandler raises, the
// encoder's EImageError and the output stream's or file's errors.
class TkwJPEGHandler : public TkwImageHandler {
 public:
  using inherited = TkwImageHandler;

  bool Save() override;
};

}  // namespace kw
