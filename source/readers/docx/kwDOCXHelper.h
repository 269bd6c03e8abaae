#pragma once

// The WordprocessingML element readers shared by the DOCX style, numbering and main-document parsers: they
// turn "w:pPr", "w:rPr" and their pieces (fonts, borders, tabs, cell margins, conditional-format flags) into
// the flow model's property objects, recording only what the element says and marking the values it states.
//
// Units: twips, points and eighths of a point become pixels at 96 per inch, rounded to the nearest integer
// with halves to even; values are first kept within the limits of the format (font sizes 1 to 1638 points,
// lengths within +-31680 twips), so no hostile value reaches the layout. Colours are six hexadecimal digits;
// any other text leaves the colour unset.
//
// Walks below an element skip the old formatting that tracked changes keep ("w:pPrChange" and the other
// "...PrChange" elements). Every reader answers a new object owned by the caller; nodes are the caller's
// document's. The readers absorb the conversion errors of their guarded items and change no state of this
// object; not thread-safe.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kwClasses.h"
#include "kwDOCXPackage.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMProperties.h"
#include "kwXMLParser.h"

namespace kw {

// Region flags of a "w:cnfStyle" element.
using TkwConditionalFormat = std::map<TkwTableRegions, bool>;

class TkwResourceCollection;
class TkwTableRow;
class TkwTableCell;
class TkwTableProperties;
class TkwTableRowProperties;
class TkwTableCellProperties;
class TkwWordImage;
class TkwTextBox;
namespace flow {
class TkwTable;
}

class TkwDOCXHelperFunctions {
 public:
  TkwDOCXHelperFunctions();

  // The direct child elements named tag, in order; empty when none matches.
  static std::vector<PXMLNode> GetElements(PXMLNode element, std::string_view tag);
  // Appends, depth first in document order, the node and every element below it whose name is in keyWords
  // (every element when keyWords is empty), descending into matches too.
  static void GetDescendants(PXMLNode node, std::span<const std::string_view> keyWords,
                             std::vector<PXMLNode>& returnList);
  // As GetDescendants, but a match is not descended into.
  static void GetNodes(PXMLNode node, std::span<const std::string_view> keyWords, std::vector<PXMLNode>& returnList);

  // Null for a nil element.
  std::unique_ptr<TkwParagraphProperties> GetParagraphProperties(PXMLNode paraElement,
                                                                 const TkwDocumentMediator& mediator) const;
  std::unique_ptr<TkwRunProperties> GetRunProperties(PXMLNode runElement, const TkwDocumentMediator& mediator) const;
  static std::unique_ptr<TkwBorder> GetBorder(PXMLNode borderElement);
  static std::unique_ptr<TkwTab> GetTab(PXMLNode tabElement);
  // Reads "w:rFonts" into runProperties; the theme values take the mediator's theme fonts.
  static void ReadFonts(PXMLNode fontsElement, const TkwDocumentMediator& mediator, TkwRunProperties& runProperties);
  // The flow item of one body, header, footer, cell or text-box element: a paragraph for "w:p" (its styles
  // resolved against tbl, currentRow and currentCell), a table for "w:tbl", a run for "w:r", a field for
  // "w:fldSimple", the first usable alternative of "mc:AlternateContent"; any other element gives the runs
  // below it, one run itself and several grouped in a paragraph; a text box or a picture for "w:drawing", the
  // picture of the VML shape of "w:pict" and "w:object". Null for a nil element and for content nested deeper
  // than the reader follows. part: the header or footer the element comes from, null for the
  // main part. Fields created are entered in the mediator's field lists. Errors inside a paragraph
  // propagate; the fields of the paragraph then leave those lists again.
  std::unique_ptr<TkwDocItem> GetParsedDocItem(PXMLNode element, TkwDocumentMediator& mediator,
                                               const TkwDOCXPackage& package, TkwResourceCollection& rc,
                                               const TkwDocXPackagePart* part, flow::TkwTable* tbl,
                                               TkwTableRow* currentRow, TkwTableCell* currentCell) const;

  // The picture of a "w:drawing", the text box of one (its content read as GetParsedDocItem reads), the
  // picture of a VML shape; null for other elements (see kwDOCXDrawingReader.h). part: as above.
  std::unique_ptr<TkwWordImage> GetImageRun(PXMLNode drawingElement, const TkwDOCXPackage& package,
                                            const TkwDocXPackagePart* part, TkwResourceCollection& rc,
                                            TkwDocumentMediator& mediator) const;
  std::unique_ptr<TkwTextBox> GetTextBox(PXMLNode drawingElement, TkwDocumentMediator& mediator,
                                         const TkwDOCXPackage& package, TkwResourceCollection& rc,
                                         const TkwDocXPackagePart* part, flow::TkwTable* tbl,
                                         TkwTableRow* currentRow, TkwTableCell* currentCell) const;
  std::unique_ptr<TkwWordImage> GetImageRunFromShapeVML(PXMLNode shapeElement, const TkwDOCXPackage& package,
                                                        const TkwDocXPackagePart* part, TkwResourceCollection& rc,
                                                        TkwDocumentMediator& mediator) const;

  // The row of a "w:tr" element of tbl's table and its cells; null for any other element. The row is not
  // inserted into tbl: tbl is the context its paragraphs resolve their styles against.
  std::unique_ptr<TkwTableRow> GetTableRow(PXMLNode tableRow, flow::TkwTable& tbl, TkwDocumentMediator& mediator,
                                           const TkwDOCXPackage& package, TkwResourceCollection& rc,
                                           const TkwDocXPackagePart* part) const;
  // The cell of a "w:tc" element and its paragraphs and nested tables; null for any other element.
  std::unique_ptr<TkwTableCell> GetTableCell(PXMLNode cell, flow::TkwTable& tbl, TkwTableRow& currentRow,
                                             TkwDocumentMediator& mediator, const TkwDOCXPackage& package,
                                             TkwResourceCollection& rc, const TkwDocXPackagePart* part) const;
  // "w:tblPr" (also "w:tblPrEx" and a table style's "w:tblPr"), "w:trPr", "w:tcPr"; null for a nil element.
  // A value that cannot be converted leaves its item unread; a repeated border side or look region replaces
  // the earlier one. Cell margins the table properties do not give stay unset, so that a style's show.
  static std::unique_ptr<TkwTableProperties> GetTableProperties(PXMLNode tblPropElement);
  static std::unique_ptr<TkwTableRowProperties> GetRowProperties(PXMLNode rowPrElement);
  static std::unique_ptr<TkwTableCellProperties> GetCellProperties(PXMLNode cellPrElement);

  // "w:tblCellMar" or "w:tcMar"; null for a nil element. Sides the element does not name take absentSide.
  static std::unique_ptr<TkwMargin> GetMargins(PXMLNode marginElement, int absentSide = 0);
  // Sets the regions whose "w:cnfStyle" attribute is on.
  static void ReadConditionalFormat(PXMLNode cnfStyleElement, TkwConditionalFormat& regions);

  const std::map<UnicodeString, TkwRGBColor>& GetHighLightColorMap() const noexcept { return FHighLightColorMap; }

 private:
  std::map<UnicodeString, TkwRGBColor> FHighLightColorMap;
};

// Conversions of the readers, kept within the format's limits.
int DOCXTwipsToPixels(long double twips) noexcept;
int DOCXPointsToPixels(long double points) noexcept;
// Half-points to whole points within 1 to 1638.
int DOCXHalfPointsToFontSize(long double halfPoints) noexcept;
// Six hexadecimal digits, red first; nothing for any other text.
std::optional<TkwRGBColor> DOCXColor(std::u16string_view text) noexcept;
// A length in twips: an integer, or a number with one of the units mm, cm, in, pt, pc, pi ("2.5in");
// nothing for any other text.
std::optional<long double> DOCXMeasureTwips(std::string_view text) noexcept;
// A percentage in fiftieths of a percent: "NN%" gives NN x 50, a plain number is fiftieths as written;
// nothing for any other text.
std::optional<long double> DOCXPercentFiftieths(std::string_view text) noexcept;
// An on/off value: "1", "true" and "on" are on, "0", "false" and "off" off, in any case; nothing for other text.
std::optional<bool> DOCXOnOffValue(std::string_view value) noexcept;
// An on/off element: nothing when absent; on without "w:val" or with a value that is no on/off value.
std::optional<bool> DOCXOnOff(PXMLNode element) noexcept;
// The colour a "w:shd" shows: its pattern colour ("w:color", black when automatic) over its fill at the share
// "solid" or "pctNN" states, else the fill; autoFill stands for a fill of "auto" (with nothing, none shows).
// Nothing for an absent element, for "nil" and where no colour shows.
std::optional<TkwRGBColor> DOCXShading(PXMLNode shd, std::optional<TkwRGBColor> autoFill);
// A paragraph, run or page border side; null for an absent element and for one that draws nothing
// ("nil", "none", a zero width).
std::unique_ptr<TkwBorder> DOCXBorderSide(PXMLNode borderElement);
// A plain decimal number ("4152.74", "-3", "+.5"); nothing for any other text.
std::optional<long double> DOCXNumber(std::string_view text) noexcept;
// The attribute's raw UTF-8 value; nothing when the element or the attribute is absent.
std::optional<std::string_view> DOCXAttr(PXMLNode element, std::string_view name) noexcept;
// The "w:val" of the child named name; nothing when the child or the attribute is absent.
std::optional<std::string_view> DOCXChildVal(PXMLNode element, std::string_view name) noexcept;
// The attribute as a 32-bit integer; fallback when absent, EConvertError for other text.
int DOCXIntAttr(PXMLNode element, std::string_view name, int fallback);

}  // namespace kw
