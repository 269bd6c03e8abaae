#pragma once

#include <string>
#include <vector>

namespace kw {

class TkwPDFDocumentHandler;

// The page lines of the peer tool's "-box" listing for pages first..last of a loaded document, as the model
// sees them: "Pages:", then per page its size (crop box) and normalised rotation, then per page its media,
// crop, bleed, trim and art boxes. Boxes are shown as the PDF rules make them effective: sides ordered, the
// crop box defaulting to the media box, bleed, trim and art boxes to the crop box, all clipped to the
// media box; a page without a usable media box shows US letter.
std::vector<std::string> PdfInfoPageLines(TkwPDFDocumentHandler& doc, int first, int last);

}  // namespace kw
