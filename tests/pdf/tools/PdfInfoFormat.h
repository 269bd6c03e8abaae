#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kw {

class TkwPDFDocumentHandler;

// The page lines of the peer tool's "-box" listing for pages first..last of a loaded document, as the model
// sees them: "Pages:", then per page its size (crop box) and normalised rotation, then per page its media,
// crop, bleed, trim and art boxes. Boxes are shown as the PDF rules make them effective: sides ordered, the
// crop box defaulting to the media box, bleed, trim and art boxes to the crop box, all clipped to the
// media box; a page without a usable media box shows US letter.
std::vector<std::string> PdfInfoPageLines(TkwPDFDocumentHandler& doc, int first, int last);

// The document information lines of the peer tool for the file: "Title:", "Subject:", "Keywords:",
// "Author:", "Creator:", "Producer:" (UTF-8, present entries only), "CreationDate:" and "ModDate:" in UTC
// ("Tue Jul 22 12:04:46 2025 UTC"; a date that does not parse as written), each key padded to 17
// characters. Read from the file's own trailer: the document facade stamps /Producer on loading. Raises
// what loading raises.
std::vector<std::string> PdfInfoDocumentLines(const std::string& fileName, const std::string& password);
// "Encrypted:       yes" or "no".
std::string PdfInfoEncryptedLine(TkwPDFDocumentHandler& doc);
// The outline, one item a line, depth first: two spaces per level below the top, the title (UTF-8,
// control characters as blanks), a tab and the 1-based page of its destination or GoTo action, 0 when
// it has none.
std::vector<std::string> PdfOutlineLines(TkwPDFDocumentHandler& doc);
// The PDF date text as the peer tool shows it; empty when it does not parse.
std::string PdfInfoDate(std::string_view text);

}  // namespace kw
