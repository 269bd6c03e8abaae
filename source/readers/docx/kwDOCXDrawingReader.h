#pragma once

// The drawings of WordprocessingML: DrawingML pictures and text boxes ("w:drawing" with "wp:inline" or
// "wp:anchor"), with their size, placement, distances and wrap, and VML pictures ("v:shape" or "v:rect" with
// "v:imagedata" under "w:pict" or "w:object"). A picture's data is a resource of the document's collection
// holding the target of the relationship that the picture names, looked up among the relationships of the
// part the drawing comes from.
//
// Units: EMU lengths become pixels at 914400 per inch and 96 pixels per inch, rounded to the nearest with
// halves to even; sizes are kept within 0 to 22 inches, offsets and distances within what a 32-bit EMU value
// holds. Effect extents become pixels too: the layout weighs them against the distances from the text. A
// value that is not an integer, or a colour the reader does not know, leaves its setting at the default;
// nothing here raises for the drawing's own content.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kwDOCXTableReader.h"
#include "kwWordDOMResources.h"

namespace kw {

class TkwWordImage;
class TkwTextBox;
class TkwGraphicsWrap;

// The data of a DOCX picture: the target of the relationship named in the resource name (the id after the
// first ",", the whole name when there is none) among the relationships of part, or of the main document part
// when part is null. The data is fetched at construction, so neither package nor part need outlive the
// resource; an unknown id or an external target leaves it without stream. The image format is the one the
// bytes show: PNG, JPEG, GIF, TIFF, BMP, or a metafile (EMF, WMF); ifCustom for any other bytes.
class TkwDOCXImageResource : public TkwImageResource {
 public:
  TkwDOCXImageResource(const TkwDOCXPackage& package, const TkwDocXPackagePart* part, UnicodeString resourceName);

  // The format is the data's own.
  void SetImageFormat(TkwImageFormat) noexcept override {}
};

// The format the leading bytes of a picture show; ifCustom for none.
TkwImageFormat DetectDOCXImageFormat(const std::vector<std::uint8_t>& bytes) noexcept;

// An EMU length in pixels; nothing for text that is not an integer. Sizes stay within 0 to 22 inches,
// other lengths within the 32-bit EMU range.
std::optional<int> DOCXEmuToPixels(std::string_view text, bool isSize = false) noexcept;

// Reads one element of a text box's content (a paragraph or table) into items with the item reader's context:
// one item, or, nested too deep, the paragraphs it flattens into.
using TkwDOCXContentReader = std::function<void(PXMLNode, std::vector<std::unique_ptr<TkwDocItem>>&)>;

// A "w:drawing": the text boxes and freeforms of a floating group (several as the items of a paragraph that the
// paragraph they are added to takes in), else its text box when it holds a "wps:txbx", otherwise its picture;
// null for other elements and for a drawing with neither "wp:inline" nor "wp:anchor". A shape with custom
// geometry shows its figures (TkwShapeGeometry::sgPath), alone or in a group even without text.
std::unique_ptr<TkwDocItem> ReadDOCXDrawing(PXMLNode drawing, const TkwDOCXReadContext& context,
                                            const TkwDOCXContentReader& readContent);
// The picture of a "w:drawing"; null for other elements.
std::unique_ptr<TkwWordImage> ReadDOCXPicture(PXMLNode drawing, const TkwDOCXReadContext& context);
// The text box of a "w:drawing"; null for other elements.
std::unique_ptr<TkwTextBox> ReadDOCXTextBox(PXMLNode drawing, const TkwDOCXReadContext& context,
                                            const TkwDOCXContentReader& readContent);
// The text boxes of a "w:pict": each VML shape with a "v:textbox" (its "w:txbxContent" read by readContent),
// those of groups at their places in the group, with a group's freeforms (shapes with a path of their own) as
// boxes showing their figures (with a context, a group's pictures too); one box alone, several
// as the items of a paragraph that the paragraph they are added to takes in; null when there are none. A group
// in the line (no "position:absolute") is one box of the group's size in the line, without fill or outline,
// holding its drawings at their places in it.
std::unique_ptr<TkwDocItem> ReadDOCXVMLTextBoxes(PXMLNode pict, const TkwDOCXContentReader& readContent,
                                                 const TkwDOCXReadContext* context = nullptr);
// The in-line picture of a VML shape: "v:shape" or "v:rect" with a "v:imagedata" child, or "w:pict" or
// "w:object" holding such a shape; null otherwise.
std::unique_ptr<TkwWordImage> ReadDOCXVMLPicture(PXMLNode shape, const TkwDOCXReadContext& context);

// The wrap element's wrap ("wp:wrapSquare", "wp:wrapTopAndBottom", "wp:wrapTight", "wp:wrapThrough");
// null for any other element.
std::unique_ptr<TkwGraphicsWrap> ReadDOCXWrap(PXMLNode wrapElement);

}  // namespace kw
