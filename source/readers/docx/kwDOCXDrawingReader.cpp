/*
 * Turns the drawings of a Word document, both DrawingML ("w:drawing") and the older VML
 * ("w:pict"), into text boxes and pictures of the document model. ReadDOCXDrawing and
 * ReadDOCXVMLTextBoxes choose the kind of item. The placement readers then fill in size, position
 * and wrapping, and the shape and body readers add fill, outline, geometry and insets. Lengths end
 * up as whole pixels at 96 per inch, while group coordinates are carried unrounded through nested
 * frames and rounded once per drawing. Text inside a box goes back to the caller through a
 * readContent callback, and picture data is registered once per name in the resource collection of
 * the read context.
 */
#include "kwDOCXDrawingReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Numbers.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMWrap.h"
#include "kwDOCXShapePaths.h"

namespace kw {
namespace {

// An inch has 914400 EMU and 96 pixels, so one pixel is 9525 EMU.
constexpr long double kEmuPerPixel = 914400.0L / 96;
// That is 2112 pixels. Sizes are held between 0 and this value; DrawingML offsets are not.
constexpr long double kMaxSizePixels = 22 * 96;  // no drawing is larger than 22 inches
// Values are held within plus and minus 2147483647 before they are cast, because casting a
// floating value outside the range of int is undefined. Divided by 9525, this limit is about
// 225458 pixels, which still fits.
constexpr long double kMaxEmu = std::numeric_limits<std::int32_t>::max();
// Content controls and custom XML around a text box's paragraphs are followed this deep.
constexpr int kMaxWrapperNesting = 16;

// Sign and up to 40 digits as written; nothing for any other text. Values past the 32-bit range are
// clamped by the callers.
std::optional<long double> IntegerText(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    // Once the sign is taken off, a lone "-" or "+" leaves empty text, which the next check
    // refuses.
    text.remove_prefix(1);
  }
  // Forty digits stay below 1e40, so the sum in the loop cannot reach infinity in a long double.
  // Precision is lost long before that, but only for values that the clamps cut down anyway.
  if (text.empty() || text.size() > 40) return std::nullopt;
  long double value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Converts without dividing, so despite its name the result is not a pixel count. It serves the
// stacking order, where a "relativeHeight" of 4000000000 becomes 2147483647 instead of overflowing
// the cast.
int ClampedEmu(long double value) noexcept {
  return static_cast<int>(std::clamp(value, -kMaxEmu, kMaxEmu));
}

// Gives nothing both for an absent attribute and for one that is not a whole number, so callers
// can keep a default in either case. With isSize the result is limited to 0 to 2112 pixels;
// without it the sign survives.
std::optional<int> EmuAttr(PXMLNode element, std::string_view name, bool isSize = false) {
  const auto text = DOCXAttr(element, name);
  return text ? DOCXEmuToPixels(*text, isSize) : std::nullopt;
}

// The first element named name at or below node, in document order.
PXMLNode FirstBelow(PXMLNode node, std::string_view name) {
  // A null node gives a null node, so searches can be nested, as in FirstBelow(FirstBelow(drawing,
  // "pic:blipFill"), "a:blip").
  if (!node) return {};
  const std::string_view names[] = {name};
  std::vector<PXMLNode> found;
  TkwDOCXHelperFunctions::GetNodes(node, names, found);
  return found.empty() ? PXMLNode() : found.front();
}

// A "wp:effectExtent" in pixels, as the layout weighs it against the distances from the text; an empty
// rectangle for any other element.
TRect ReadEffectExtent(PXMLNode element) {
  TRect rect{};
  if (!element || element.GetNodeName() != "wp:effectExtent") return rect;
  // An absent or unreadable side counts as 0. The sides are not read as sizes, so a negative
  // extent stays negative; "19050" gives 2 pixels.
  const auto side = [&](std::string_view name) { return EmuAttr(element, name).value_or(0); };
  rect.Left = side("l");
  rect.Top = side("t");
  rect.Right = side("r");
  rect.Bottom = side("b");
  return rect;
}

// "bothSides", an absent attribute and an unknown value all end at the last line. An empty
// optional compares unequal to each of the words, so it needs no check of its own.
TkwWrapText ReadWrapText(PXMLNode element) {
  const auto value = DOCXAttr(element, "wrapText");
  if (value == "largest") return TkwWrapText::wtLargest;
  if (value == "left") return TkwWrapText::wtLeft;
  if (value == "right") return TkwWrapText::wtRight;
  return TkwWrapText::wtBothSides;
}

// The start point must be added first and the "wp:lineTo" points after it in document order, since
// the list is the outline in drawing order. A coordinate that cannot be read becomes 0 rather than
// dropping the point, which would change the outline's corner count.
void ReadPolygon(PXMLNode polygon, ObjectList<TkwPoint>& points) {
  if (!polygon || polygon.GetNodeName() != "wp:wrapPolygon") return;
  const auto add = [&](PXMLNode point) {
    points.Add(std::make_unique<TkwPoint>(EmuAttr(point, "x").value_or(0), EmuAttr(point, "y").value_or(0)));
  };
  if (const PXMLNode start = polygon.FindChild("wp:start")) add(start);
  for (const PXMLNode lineTo : TkwDOCXHelperFunctions::GetElements(polygon, "wp:lineTo")) add(lineTo);
}

// Calls set only when the attribute holds a readable number, so whatever default the target object
// was made with stays in force otherwise.
template <typename TSetter>
void SetEmu(PXMLNode element, std::string_view name, TSetter set) {
  if (const auto value = EmuAttr(element, name)) set(*value);
}

// Distances named in names among "distL", "distR", "distT", "distB".
void ReadWrapDistances(PXMLNode element, TkwGraphicsWrap& wrap, bool sides, bool topAndBottom) {
  // The two flags follow the distances that each wrap element carries: a square wrap reads all
  // four, top-and-bottom only "distT" and "distB", tight and through only "distL" and "distR".
  if (sides) {
    SetEmu(element, "distL", [&](int v) { wrap.SetDistL(v); });
    SetEmu(element, "distR", [&](int v) { wrap.SetDistR(v); });
  }
  if (topAndBottom) {
    SetEmu(element, "distT", [&](int v) { wrap.SetDistT(v); });
    SetEmu(element, "distB", [&](int v) { wrap.SetDistB(v); });
  }
}

// Tells the references apart by single letters instead of whole words. Only "character" and
// "column" share a first letter, so the second one decides: 'h' against 'o'. The length check
// makes that second letter readable, and text that starts with no known letter keeps the fallback.
TkwHRelativePosition HorizontalReference(std::string_view from, TkwHRelativePosition fallback) {
  if (from.size() <= 2) return fallback;
  switch (from.front()) {
    case 'c': return from[1] == 'h' ? TkwHRelativePosition::hrpCharacter : TkwHRelativePosition::hrpColumn;
    case 'm': return TkwHRelativePosition::hrpMargin;
    case 'l': return TkwHRelativePosition::hrpLeftMargin;
    case 'r': return TkwHRelativePosition::hrpRightMargin;
    case 'p': return TkwHRelativePosition::hrpPage;
    case 'i': return TkwHRelativePosition::hrpInsideMargin;
    case 'o': return TkwHRelativePosition::hrpOutsideMargin;
    default: return fallback;
  }
}

// "page" and "paragraph" first differ at the third letter, 'g' against 'r', so the text must be
// longer than two letters before from[2] is read. The limit here still lets the four letters of
// "page" through.
TkwVRelativePosition VerticalReference(std::string_view from, TkwVRelativePosition fallback) {
  if (from.size() <= 3) return fallback;
  switch (from.front()) {
    case 'p': return from[2] == 'g' ? TkwVRelativePosition::vrpPage : TkwVRelativePosition::vrpParagraph;
    case 'b': return TkwVRelativePosition::vrpBottomMargin;
    case 'i': return TkwVRelativePosition::vrpInsideMargin;
    case 'l': return TkwVRelativePosition::vrpLine;
    case 'm': return TkwVRelativePosition::vrpMargin;
    case 'o': return TkwVRelativePosition::vrpOutsideMargin;
    case 't': return TkwVRelativePosition::vrpTopMargin;
    default: return fallback;
  }
}

// No "wp:align" element means that the offset places the drawing, which differs from an alignment
// with unknown text: that one counts as left, as does "left" itself.
TkwDrawingHAlignment HorizontalAlignment(PXMLNode align) {
  if (!align) return TkwDrawingHAlignment::dhaNoAlignment;
  const std::string_view value = align.GetText();
  if (value == "right") return TkwDrawingHAlignment::dhaRight;
  if (value == "center") return TkwDrawingHAlignment::dhaCenter;
  if (value == "inside") return TkwDrawingHAlignment::dhaInside;
  if (value == "outside") return TkwDrawingHAlignment::dhaOutside;
  return TkwDrawingHAlignment::dhaLeft;
}

// Works as HorizontalAlignment does, with "top" and unknown text both ending at the last line.
TkwDrawingVAlignment VerticalAlignment(PXMLNode align) {
  if (!align) return TkwDrawingVAlignment::dvaNoAlignment;
  const std::string_view value = align.GetText();
  if (value == "bottom") return TkwDrawingVAlignment::dvaBottom;
  if (value == "center") return TkwDrawingVAlignment::dvaCenter;
  if (value == "inside") return TkwDrawingVAlignment::dvaInside;
  if (value == "outside") return TkwDrawingVAlignment::dvaOutside;
  return TkwDrawingVAlignment::dvaTop;
}

// "wp:positionH" or "wp:positionV" of the anchor; one in alternate content is taken from the first choice
// that gives an offset or an alignment this reader knows, else from the fallback (relative offsets are
// newer than the plain ones).
PXMLNode PositionElement(PXMLNode anchor, std::string_view name) {
  // A plain position element wins over one in alternate content, which is searched only when there
  // is no direct child.
  if (const PXMLNode direct = anchor.FindChild(name)) return direct;
  for (const PXMLNode alternate : TkwDOCXHelperFunctions::GetElements(anchor, "mc:AlternateContent")) {
    for (const PXMLNode choice : TkwDOCXHelperFunctions::GetElements(alternate, "mc:Choice")) {
      const PXMLNode position = choice.FindChild(name);
      // A choice whose position holds only a relative offset, such as "wp14:pctPosHOffset", is
      // passed over here, so that the fallback's plain offset is used.
      if (position && (position.FindChild("wp:posOffset") || position.FindChild("wp:align"))) return position;
    }
    if (const PXMLNode position = alternate.FindChild("mc:Fallback").FindChild(name)) return position;
  }
  return {};
}

// The paragraphs and tables of a text box, those inside content controls and custom XML included.
void CollectBoxContent(PXMLNode element, int depth, std::vector<PXMLNode>& found) {
  for (PXMLNode child = element.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    const std::string_view name = child.GetNodeName();
    // A wrapper is replaced by its content at the same spot, so the order of the text is kept.
    if (name == "w:sdt" || name == "w:sdtContent" || name == "w:customXml") {
      // A content control uses up two levels, one for "w:sdt" and one for "w:sdtContent", so 16
      // levels reach eight controls nested in each other. What lies deeper is left out, which
      // bounds the recursion.
      if (depth < kMaxWrapperNesting) CollectBoxContent(child, depth + 1, found);
    } else if (name != "w:sdtPr" && name != "w:sdtEndPr" && name != "w:customXmlPr") {
      // Every other element is kept, not just paragraphs and tables; it is handed to the content
      // reader, which decides what becomes of it. Only the property elements of the wrappers are
      // held back, since they are not content.
      found.push_back(child);
    }
  }
}

// Gives nothing when the position is stated by an alignment, and the caller then leaves the item's
// coordinate alone. Offsets may be negative, so they are not converted as sizes.
std::optional<int> PositionOffset(PXMLNode position) {
  const PXMLNode offset = position.FindChild("wp:posOffset");
  return offset ? DOCXEmuToPixels(offset.GetText()) : std::nullopt;
}

// Width and height are set separately, so one unreadable value does not lose the other. A "cx" of
// 914400 gives 96 pixels, and a negative one gives 0.
template <typename TDrawing>
void SetExtent(PXMLNode extent, TDrawing& drawing) {
  if (!extent) return;
  if (const auto width = EmuAttr(extent, "cx", true)) drawing.SetWidth(*width);
  if (const auto height = EmuAttr(extent, "cy", true)) drawing.SetHeight(*height);
}

// The placement of a picture or a text box from its "wp:anchor" or "wp:inline".
template <typename TDrawing>
void ReadPlacement(PXMLNode drawing, TDrawing& item) {
  // An anchor makes the drawing float; without one it stands in the line, even when there is no
  // "wp:inline" either. In the line only the effect extent and the size are read, and the
  // position, distances and wrap of the item stay as they were made.
  const PXMLNode anchor = drawing.FindChild("wp:anchor");
  if (!anchor) {
    item.SetIsInLine(true);
    if (const PXMLNode inlined = drawing.FindChild("wp:inline")) {
      item.SetEffectRectangle(ReadEffectExtent(inlined.FindChild("wp:effectExtent")));
      SetExtent(inlined.FindChild("wp:extent"), item);
    }
    return;
  }
  SetExtent(anchor.FindChild("wp:extent"), item);
  const auto behind = DOCXAttr(anchor, "behindDoc");
  // The first letter is enough to tell "1" and "true" from "0" and "false". An absent or empty
  // attribute puts the drawing in front of the text.
  item.SetBehindDoc(behind && !behind->empty() && (behind->front() == 't' || behind->front() == '1'));
  SetEmu(anchor, "distL", [&](int v) { item.SetDistL(v); });
  SetEmu(anchor, "distR", [&](int v) { item.SetDistR(v); });
  SetEmu(anchor, "distT", [&](int v) { item.SetDistT(v); });
  SetEmu(anchor, "distB", [&](int v) { item.SetDistB(v); });
  if (const auto height = DOCXAttr(anchor, "relativeHeight")) {
    // An unreadable height leaves the item's stacking order as it was.
    if (const auto value = IntegerText(*height)) item.SetZOrder(ClampedEmu(*value));
  }
  item.SetIsInLine(false);
  item.SetEffectRectangle(ReadEffectExtent(anchor.FindChild("wp:effectExtent")));

  std::unique_ptr<TkwGraphicsWrap> wrap;
  for (const std::string_view name :
       {"wp:wrapNone", "wp:wrapThrough", "wp:wrapTopAndBottom", "wp:wrapSquare", "wp:wrapTight"}) {
    // If an anchor has several of these elements, the last one in the list above wins.
    // "wp:wrapNone" makes ReadDOCXWrap return null, the same result as having no wrap element.
    if (const PXMLNode element = anchor.FindChild(name)) wrap = ReadDOCXWrap(element);
  }
  // The wrap keeps its own copy of the behind-text flag, so this must come after SetBehindDoc on
  // the item and before the wrap is moved away.
  if (wrap) wrap->SetBehindDoc(item.GetBehindDoc());
  item.SetWrap(std::move(wrap));

  if (const PXMLNode position = PositionElement(anchor, "wp:positionH")) {
    // The item's present reference is passed as the fallback, so an absent or unknown
    // "relativeFrom" changes nothing.
    item.SetHRelativePosition(
        HorizontalReference(DOCXAttr(position, "relativeFrom").value_or(""), item.GetHRelativePosition()));
    if (const auto offset = PositionOffset(position)) item.SetPositionX(*offset);
    // This is set even when an offset was found. A position without "wp:align" resets the
    // alignment to none, so that the offset counts.
    item.SetHAlignment(HorizontalAlignment(position.FindChild("wp:align")));
  }
  if (const PXMLNode position = PositionElement(anchor, "wp:positionV")) {
    item.SetVRelativePosition(
        VerticalReference(DOCXAttr(position, "relativeFrom").value_or(""), item.GetVRelativePosition()));
    if (const auto offset = PositionOffset(position)) item.SetPositionY(*offset);
    item.SetVAlignment(VerticalAlignment(position.FindChild("wp:align")));
  }
}

// The main part's name is not part of a resource name; a header's or footer's is, with ",".
UnicodeString ResourceName(const TkwDocXPackagePart* part, std::string_view id) {
  // For a part with the URI "/word/header1.xml", the id "rId1" becomes "/word/header1.xml,rId1".
  // Parts number their relationships separately, so without the prefix two parts' "rId1" would
  // share one resource. TkwDOCXImageResource splits the name again at the first comma, so both
  // places must keep the same form.
  if (part == nullptr) return UTF8ToUnicode(id);
  return UTF8ToUnicode(part->GetPackagePart().GetURI() + "," + std::string(id));
}

// Registers the resource of id (once per name), names it in the picture and gives the picture its format.
void AttachResource(TkwWordImage& picture, std::string_view id, const TkwDOCXReadContext& context) {
  // Without an id the picture stays unnamed but keeps its size and place, so the layout still has
  // room for it.
  if (id.empty()) return;
  // Pictures with the same part and id get the same name and therefore share one resource; the
  // image data is loaded only for the first of them.
  const UnicodeString name = ResourceName(context.Part, id);
  if (!context.RC.ContainsResource(name))
    context.RC.AddResource(std::make_unique<TkwDOCXImageResource>(context.Package, context.Part, name));
  picture.SetResourceName(name);
  // The collection hands back a general resource, so the cast checks that this one is an image.
  // The format was detected from the image's bytes when the resource was made, or kept its default
  // when no data could be read.
  if (const auto* resource = dynamic_cast<const TkwImageResource*>(context.RC.GetResource(name)))
    picture.SetImageFormat(resource->GetImageFormat());
}

// A DrawingML colour: "a:srgbClr" as six hexadecimal digits or "a:prstClr" by its name; nothing for other
// forms (scheme and system colours) and for values that are neither.
std::optional<TkwRGBColor> ReadColor(PXMLNode fill) {
  if (!fill) return std::nullopt;
  // When an "a:srgbClr" is present its result is final, so an unreadable value there is not made
  // up for by an "a:prstClr".
  if (const PXMLNode rgb = fill.FindChild("a:srgbClr"))
    return DOCXColor(UTF8ToUnicode(DOCXAttr(rgb, "val").value_or("")));
  if (const PXMLNode preset = fill.FindChild("a:prstClr")) {
    // The helper is made once, on the first call, so that its colour table is not built again for
    // each colour.
    static const TkwDOCXHelperFunctions names;
    const auto& map = names.GetHighLightColorMap();
    const auto found = map.find(UTF8ToUnicode(DOCXAttr(preset, "val").value_or("")));
    if (found != map.end()) return found->second;
  }
  return std::nullopt;
}

// Collects offset, extent, geometry, fill and outline, and leaves at its default whatever the
// element does not state. Callers test the geometry afterwards: sgPath means that a custom
// geometry really gave figures to draw.
std::unique_ptr<TkwShapeProperties> ReadShapeProperties(PXMLNode spPr) {
  auto shape = std::make_unique<TkwShapeProperties>();
  if (const PXMLNode xfrm = spPr.FindChild("a:xfrm")) {
    const PXMLNode off = xfrm.FindChild("a:off");
    SetEmu(off, "x", [&](int v) { shape->SetOffsetX(v); });
    SetEmu(off, "y", [&](int v) { shape->SetOffsetY(v); });
    const PXMLNode ext = xfrm.FindChild("a:ext");
    // These are pixels, limited as sizes. The custom geometry below needs the unrounded EMU of the
    // same attributes and therefore reads them a second time.
    if (const auto cx = EmuAttr(ext, "cx", true)) shape->SetExtentX(*cx);
    if (const auto cy = EmuAttr(ext, "cy", true)) shape->SetExtentY(*cy);
  }
  if (const PXMLNode custom = spPr.FindChild("a:custGeom")) {
    const PXMLNode ext = spPr.FindChild("a:xfrm").FindChild("a:ext");
    const auto size = [&](std::string_view name) {
      const auto text = DOCXAttr(ext, name);
      const auto value = text ? IntegerText(*text) : std::nullopt;
      // An absent, unreadable or negative size becomes 0. The value stays in EMU, since rounding
      // it to pixels would shift the points computed from it.
      return value ? static_cast<double>(std::clamp(*value, 0.0L, kMaxEmu)) : 0.0;
    };
    std::vector<TkwShapePath> paths = ReadDOCXCustomGeometry(custom, size("cx"), size("cy"));
    // A flipped shape shows its figures mirrored in its box.
    const PXMLNode xfrm = spPr.FindChild("a:xfrm");
    const auto on = [&](std::string_view name) {
      // An absent flip attribute reads as "0", which means not mirrored.
      const std::string_view value = DOCXAttr(xfrm, name).value_or("0");
      return value == "1" || value == "true";
    };
    const bool flipH = on("flipH");
    const bool flipV = on("flipV");
    for (TkwShapePath& path : paths)
      for (TkwPathPoint& point : path.Points) {
        // The points are fractions of the box, so mirroring is a subtraction from 1: a point at
        // 0.25 moves to 0.75. Doing it here means that whoever draws the paths needs to know
        // nothing of flips.
        if (flipH) point.X = 1 - point.X;
        if (flipV) point.Y = 1 - point.Y;
      }
    // A geometry without usable figures keeps the default geometry, and the callers then do not
    // treat the shape as a freeform.
    if (!paths.empty()) {
      shape->SetGeometry(TkwShapeGeometry::sgPath);
      shape->SetPaths(std::move(paths));
    }
  }
  // A theme colour gives nothing from ReadColor, so the fill stays as the object was made. Only
  // "a:noFill" switches it off.
  if (const auto fill = ReadColor(spPr.FindChild("a:solidFill"))) shape->SetSolidFill(*fill);
  if (spPr.FindChild("a:noFill")) shape->SetFilled(false);
  // An outline without fill is no outline.
  if (const PXMLNode ln = spPr.FindChild("a:ln"); ln && !ln.FindChild("a:noFill")) {
    // The line object exists only for an outline that shows; with no "a:ln", or one with
    // "a:noFill", the shape has no line properties at all.
    auto line = std::make_unique<TkwLineProperties>();
    // The width is rounded to whole pixels, so 12700 EMU (1 pt, or 1.33 pixels) gives 1. A
    // negative width counts as 0.
    SetEmu(ln, "w", [&](int v) { line->SetWidth(std::max(v, 0)); });
    if (const auto color = ReadColor(ln.FindChild("a:solidFill"))) line->SetSolidFill(*color);
    shape->SetLineProperties(std::move(line));
  }
  return shape;
}

// Insets that are not stated keep the defaults of TkwBodyProperties, and so do the fit and the
// text anchor.
std::unique_ptr<TkwBodyProperties> ReadBodyProperties(PXMLNode bodyPr) {
  auto body = std::make_unique<TkwBodyProperties>();
  SetEmu(bodyPr, "lIns", [&](int v) { body->SetLeftInset(v); });
  SetEmu(bodyPr, "tIns", [&](int v) { body->SetTopInset(v); });
  SetEmu(bodyPr, "rIns", [&](int v) { body->SetRightInset(v); });
  SetEmu(bodyPr, "bIns", [&](int v) { body->SetBottomInset(v); });
  // The three fit elements are tested one after the other, so if more than one were present the
  // last test would win.
  if (bodyPr.FindChild("a:noAutofit")) body->SetAutoFit(TkwAutoFit::afNoAutoFit);
  if (bodyPr.FindChild("a:normAutofit")) body->SetAutoFit(TkwAutoFit::afNormalAutoFit);
  if (bodyPr.FindChild("a:spAutoFit")) body->SetAutoFit(TkwAutoFit::afShapeAutoFit);
  const std::string_view anchor = DOCXAttr(bodyPr, "anchor").value_or("");
  if (anchor == "ctr") body->SetTextAnchor(TkwTextAnchor::taCenter);
  else if (anchor == "b") body->SetTextAnchor(TkwTextAnchor::taBottom);
  return body;
}

// A VML length ("72pt", "1in", "2.54cm", "25.4mm", "96px", "96") in pixels; nothing for other text.
std::optional<int> VMLLength(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Each factor is the number of pixels in one unit at 96 pixels per inch, so "72pt", "1in" and
  // "2.54cm" all give 96. Text without a known unit keeps a scale of 1 and is taken as pixels.
  static constexpr struct {
    std::string_view Unit;
    long double PixelsPer;
  } kUnits[] = {{"pt", 96.0L / 72}, {"in", 96}, {"cm", 96 / 2.54L}, {"mm", 96 / 25.4L}, {"pc", 16}, {"px", 1}};
  long double scale = 1;
  for (const auto& unit : kUnits) {
    if (text.ends_with(unit.Unit)) {
      scale = unit.PixelsPer;
      text.remove_suffix(unit.Unit.size());
      // Only one unit is taken off; without the break, text left over could be matched against a
      // later unit and lose more letters.
      break;
    }
  }
  const std::optional<double> value = TryStrToFloat(text);
  // The check for finite values comes before the clamp, because a NaN would pass through it and
  // make the cast undefined.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // Negative lengths become 0 here, which suits sizes and distances; VMLOffset takes the sign off
  // first for that reason. "0.75pt" gives exactly 1 pixel.
  return static_cast<int>(std::nearbyintl(std::clamp(*value * scale, 0.0L, kMaxSizePixels)));
}

// A null node has an empty name here and so is no shape, which lets callers pass the result of a
// search directly.
bool IsVMLShape(PXMLNode element) {
  const std::string_view name = element ? element.GetNodeName() : std::string_view();
  return name == "v:shape" || name == "v:rect";
}

void ReadBoxContent(PXMLNode content, TkwTextBox& box, const TkwDOCXContentReader& readContent) {
  // A freeform has no content element, and its box then simply stays empty.
  if (!content) return;
  std::vector<PXMLNode> children;
  CollectBoxContent(content, 0, children);
  // The callback may add none, one or several items for each element, so they are gathered in a
  // list that owns them until the box takes them over.
  std::vector<std::unique_ptr<TkwDocItem>> items;
  for (const PXMLNode child : children) readContent(child, items);
  // Add receives a plain pointer, so release passes the ownership on and the list does not delete
  // the item as well.
  for (std::unique_ptr<TkwDocItem>& item : items) box.Add(item.release());
}

// A group's frame: where a point of its children's coordinates lands in the outermost group, in EMU from that
// group's corner.
struct TGroupFrame {
  // The size is handed down unchanged to each inner frame, because a box in an inner group also
  // states its place relative to the outermost one.
  int Width = 0;   // the outermost group's size, in pixels
  int Height = 0;
  long double OffsetX = 0, OffsetY = 0;  // outermost EMU = Offset + (child - ChildOffset) * Scale
  // This is the point of the children's coordinates that lands on Offset. It need not be zero.
  long double ChildOffsetX = 0, ChildOffsetY = 0;
  // Outermost EMU per unit of the children's coordinates; 1 leaves coordinates as they are.
  long double ScaleX = 1, ScaleY = 1;
};

// Unlike EmuAttr this stays in EMU, so that nested frames do not add up rounding errors. Absent or
// unreadable text counts as 0.
long double EmuValue(PXMLNode element, std::string_view name) {
  const auto text = DOCXAttr(element, name);
  const auto value = text ? IntegerText(*text) : std::nullopt;
  return value ? std::clamp(*value, -kMaxEmu, kMaxEmu) : 0;
}

// The frame of a group inside parent, from the group's "a:xfrm" (offset and extent in parent's child
// coordinates; child offset and extent in its own).
TGroupFrame InnerFrame(const TGroupFrame& parent, PXMLNode xfrm, bool outermost) {
  TGroupFrame frame;
  frame.Width = parent.Width;
  frame.Height = parent.Height;
  const PXMLNode off = xfrm.FindChild("a:off");
  const PXMLNode ext = xfrm.FindChild("a:ext");
  const PXMLNode chOff = xfrm.FindChild("a:chOff");
  const PXMLNode chExt = xfrm.FindChild("a:chExt");
  const long double extX = ext ? EmuValue(ext, "cx") : 0;
  const long double extY = ext ? EmuValue(ext, "cy") : 0;
  // Without a child extent the children use the same units as the group's own extent, so the scale
  // below comes out as the parent's.
  const long double chExtX = chExt ? EmuValue(chExt, "cx") : extX;
  const long double chExtY = chExt ? EmuValue(chExt, "cy") : extY;
  // The outermost group fills the drawing's extent, wherever its offset says it is.
  const long double x = outermost ? 0 : parent.OffsetX + (EmuValue(off, "x") - parent.ChildOffsetX) * parent.ScaleX;
  const long double y = outermost ? 0 : parent.OffsetY + (EmuValue(off, "y") - parent.ChildOffsetY) * parent.ScaleY;
  // Both cases give the group's width in outermost EMU. The outermost group takes it from the
  // drawing's extent in pixels, an inner one from its own extent scaled by its parent.
  const long double outerX = outermost ? frame.Width * kEmuPerPixel : extX * parent.ScaleX;
  const long double outerY = outermost ? frame.Height * kEmuPerPixel : extY * parent.ScaleY;
  frame.OffsetX = x;
  frame.OffsetY = y;
  // Without a child offset the children's coordinates count from the group's own offset, so a
  // child at that offset lands in the group's corner.
  frame.ChildOffsetX = chOff ? EmuValue(chOff, "x") : EmuValue(off, "x");
  frame.ChildOffsetY = chOff ? EmuValue(chOff, "y") : EmuValue(off, "y");
  // An outermost group 96 pixels wide covers 914400 EMU; with a child extent of 1828800 the scale
  // is 0.5, and a child at 914400 with a child offset of 0 lands at 457200 EMU, or 48 pixels. A
  // child extent of 0 or less would divide by zero or mirror the group, so the scale is inherited
  // instead.
  frame.ScaleX = chExtX > 0 ? outerX / chExtX : (outermost ? 1 : parent.ScaleX);
  frame.ScaleY = chExtY > 0 ? outerY / chExtY : (outermost ? 1 : parent.ScaleY);
  return frame;
}

// The clamp comes before the cast, since scales multiplied through nested groups can push a
// coordinate past the range of int.
int EmuPixels(long double emu) {
  return static_cast<int>(std::nearbyintl(std::clamp(emu, -kMaxEmu, kMaxEmu) / kEmuPerPixel));
}

// The text boxes and freeforms of a DrawingML group and of the groups inside it, each at its place in the
// outermost group.
void ReadGroupBoxes(PXMLNode drawing, PXMLNode group, const TGroupFrame& parent, int depth, TkwParagraph& boxes,
                    const TkwDOCXContentReader& readContent) {
  // Depth counts from 0, so 16 levels of groups are read and anything nested deeper is left out.
  if (depth >= kMaxWrapperNesting) return;
  // Only the call at depth 0 treats its group as the outermost one, whose stated offset is ignored
  // because the drawing's own placement already says where it stands.
  const TGroupFrame frame = InnerFrame(parent, group.FindChild("wpg:grpSpPr").FindChild("a:xfrm"), depth == 0);
  for (PXMLNode child = group.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    const std::string_view name = child.GetNodeName();
    if (name == "wpg:grpSp") {
      // The drawing itself is handed down too, since each box reads the floating placement from it
      // again.
      ReadGroupBoxes(drawing, child, frame, depth + 1, boxes, readContent);
      continue;
    }
    // Only shapes give boxes here; pictures in the group and other children add nothing.
    if (name != "wps:wsp") continue;
    const PXMLNode content = child.FindChild("wps:txbx").FindChild("w:txbxContent");
    const PXMLNode spPr = child.FindChild("wps:spPr");
    // Read before the test below, because only the finished properties tell whether a custom
    // geometry produced figures.
    std::unique_ptr<TkwShapeProperties> shape = ReadShapeProperties(spPr);
    // A freeform without text shows its figures.
    if (!content && shape->GetGeometry() != TkwShapeGeometry::sgPath) continue;
    auto box = std::make_unique<TkwTextBox>();
    // This gives the box the placement of the whole drawing, its size included. The shape's own
    // size set further down replaces that one, so the order matters.
    ReadPlacement(drawing, *box);
    box->SetShapeProperties(std::move(shape));
    if (const PXMLNode bodyPr = child.FindChild("wps:bodyPr")) box->SetBodyProperties(ReadBodyProperties(bodyPr));
    const PXMLNode xfrm = spPr.FindChild("a:xfrm");
    const PXMLNode off = xfrm.FindChild("a:off");
    const PXMLNode ext = xfrm.FindChild("a:ext");
    // The frame already belongs to the group that holds this shape, so one step leads from the
    // shape's offset to outermost EMU, however deep the group is nested.
    const long double x = frame.OffsetX + (EmuValue(off, "x") - frame.ChildOffsetX) * frame.ScaleX;
    const long double y = frame.OffsetY + (EmuValue(off, "y") - frame.ChildOffsetY) * frame.ScaleY;
    box->SetWidth(std::clamp(EmuPixels(EmuValue(ext, "cx") * frame.ScaleX), 0, static_cast<int>(kMaxSizePixels)));
    box->SetHeight(std::clamp(EmuPixels(EmuValue(ext, "cy") * frame.ScaleY), 0, static_cast<int>(kMaxSizePixels)));
    // The box keeps the group's position and carries its own offset within the group beside it.
    // The group's size is given as at least 1, so a group without a size still passes a positive
    // one.
    box->SetGroupPlace(std::max(parent.Width, 1), std::max(parent.Height, 1), EmuPixels(x), EmuPixels(y));
    ReadBoxContent(content, *box, readContent);
    boxes.Add(box.release());
  }
}

// The "key:value" pairs of a VML style attribute, blanks around them removed.
std::vector<std::pair<std::string_view, std::string_view>> VMLStyle(PXMLNode shape) {
  // The pairs are views into the text of the attribute and copy nothing, so that text must outlive
  // them.
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  const std::string_view style = DOCXAttr(shape, "style").value_or("");
  const auto trim = [](std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  };
  // The last pair has no ';' after it, so find gives npos and min turns that into the end of the
  // text. start then becomes one more than the length, which ends the loop.
  for (std::size_t start = 0; start <= style.size();) {
    const std::size_t end = std::min(style.find(';', start), style.size());
    const std::string_view pair = style.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = pair.find(':');
    // The first colon divides key from value, so a value may contain colons itself. A piece
    // without a colon is dropped.
    if (colon != std::string_view::npos) pairs.emplace_back(trim(pair.substr(0, colon)), trim(pair.substr(colon + 1)));
  }
  return pairs;
}

// The first pair with the key wins, and the key must match exactly, letter case included. An
// absent key and an empty value look the same to the caller.
std::string_view StyleValue(const std::vector<std::pair<std::string_view, std::string_view>>& style,
                            std::string_view key) {
  for (const auto& [name, value] : style)
    if (name == key) return value;
  return {};
}

// A VML length with its sign (VMLLength keeps sizes), in pixels; nothing for other text.
std::optional<int> VMLOffset(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  // VMLLength would turn a negative length into 0, so the sign is kept aside: "-36pt" is read as
  // 48 pixels and returned as -48. The result therefore lies between -2112 and 2112.
  if (negative) text.remove_prefix(1);
  const std::optional<int> value = VMLLength(text);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// A VML colour: "#rrggbb", "#rgb" or a colour name the highlight table knows, with anything after a blank
// ("#ff0000 [3204]") left out.
std::optional<TkwRGBColor> VMLColor(std::string_view text) {
  text = text.substr(0, std::min(text.find(' '), text.size()));
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') {
    std::string hex(text.substr(1));
    // Each digit of the short form is doubled, so "f80" becomes "ff8800".
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    // Length and digits are checked before the conversion, so malformed text gives nothing and the
    // caller's default colour applies. The cast matters because isxdigit is undefined for negative
    // char values.
    if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
      return std::nullopt;
    return DOCXColor(UTF8ToUnicode(hex));
  }
  static const TkwDOCXHelperFunctions names;
  const auto& map = names.GetHighLightColorMap();
  const auto found = map.find(UTF8ToUnicode(text));
  if (found != map.end()) return found->second;
  return std::nullopt;
}

// An absent attribute is not false, so the switches tested with this ("filled", "stroked", "on")
// count as on unless they are switched off in so many words.
bool VMLFalse(std::optional<std::string_view> value) {
  return value && (*value == "f" || *value == "false" || *value == "0");
}

// A VML group's frame: a point of its children's coordinates (coordorigin, coordsize) lands at
// Offset + (point - Origin) * Scale pixels from the outermost group's corner.
struct TVMLGroup {
  // Inner groups copy this size unchanged, as each drawing's place is given relative to the
  // outermost group.
  int Width = 0;  // the outermost group's size, in pixels
  int Height = 0;
  // Pixels from the outermost group's corner, kept as fractions so that nested groups do not round
  // at each level.
  double OffsetX = 0, OffsetY = 0;
  // In the units of the group's own coordinates, not pixels.
  double OriginX = 0, OriginY = 0;
  double ScaleX = 1, ScaleY = 1;
  // The element whose style holds the floating placement for all drawings of the group; inner
  // groups carry it along unchanged.
  PXMLNode Outermost;
};

// Each number falls back on its own: "200" with fallbacks of 0 gives 200 and 0. Values that are
// not finite are replaced too, so no infinity or NaN gets into the scales.
std::pair<double, double> NumberPair(std::string_view text, double fallbackX, double fallbackY) {
  const std::size_t comma = text.find(',');
  const auto x = TryStrToFloat(text.substr(0, std::min(comma, text.size())));
  const auto y = comma == std::string_view::npos ? std::nullopt : TryStrToFloat(text.substr(comma + 1));
  return {x && std::isfinite(*x) ? *x : fallbackX, y && std::isfinite(*y) ? *y : fallbackY};
}

// The floating placement of a VML shape from its style: offsets, references, alignments, stacking and its
// "w10:wrap"; a shape not positioned absolutely stands in the line.
template <typename TDrawing>
void ReadVMLPlacement(PXMLNode shape, TDrawing& item) {
  const auto style = VMLStyle(shape);
  // The size is read before the position is looked at, because a shape in the line needs it as
  // well.
  if (const auto width = VMLLength(StyleValue(style, "width"))) item.SetWidth(*width);
  if (const auto height = VMLLength(StyleValue(style, "height"))) item.SetHeight(*height);
  const std::string_view position = StyleValue(style, "position");
  if (position != "absolute") {
    item.SetIsInLine(true);
    // The references, offsets and wrap of a shape in the line are left untouched.
    return;
  }
  item.SetIsInLine(false);
  const std::string_view horizontal = StyleValue(style, "mso-position-horizontal-relative");
  // An absent or unknown reference counts as the column here, and as the paragraph for the
  // vertical one below.
  item.SetHRelativePosition(horizontal == "page"           ? TkwHRelativePosition::hrpPage
                            : horizontal == "margin"       ? TkwHRelativePosition::hrpMargin
                            : horizontal == "char"         ? TkwHRelativePosition::hrpCharacter
                            : horizontal == "left-margin-area" ? TkwHRelativePosition::hrpLeftMargin
                            : horizontal == "right-margin-area" ? TkwHRelativePosition::hrpRightMargin
                                                           : TkwHRelativePosition::hrpColumn);
  const std::string_view vertical = StyleValue(style, "mso-position-vertical-relative");
  item.SetVRelativePosition(vertical == "page"               ? TkwVRelativePosition::vrpPage
                            : vertical == "margin"           ? TkwVRelativePosition::vrpMargin
                            : vertical == "line"             ? TkwVRelativePosition::vrpLine
                            : vertical == "top-margin-area"  ? TkwVRelativePosition::vrpTopMargin
                            : vertical == "bottom-margin-area" ? TkwVRelativePosition::vrpBottomMargin
                                                             : TkwVRelativePosition::vrpParagraph);
  // The "margin-" form is tried first and the plain one only if the first cannot be read. With
  // neither, the offset is 0.
  const auto offset = [&](std::string_view margin, std::string_view plain) {
    auto value = VMLOffset(StyleValue(style, margin));
    if (!value) value = VMLOffset(StyleValue(style, plain));
    return value.value_or(0);
  };
  item.SetPositionX(offset("margin-left", "left"));
  item.SetPositionY(offset("margin-top", "top"));
  const std::string_view hAlign = StyleValue(style, "mso-position-horizontal");
  // "absolute" and an absent value both mean no alignment, so that the offsets set above decide
  // the place.
  item.SetHAlignment(hAlign == "left"      ? TkwDrawingHAlignment::dhaLeft
                     : hAlign == "center"  ? TkwDrawingHAlignment::dhaCenter
                     : hAlign == "right"   ? TkwDrawingHAlignment::dhaRight
                     : hAlign == "inside"  ? TkwDrawingHAlignment::dhaInside
                     : hAlign == "outside" ? TkwDrawingHAlignment::dhaOutside
                                           : TkwDrawingHAlignment::dhaNoAlignment);
  const std::string_view vAlign = StyleValue(style, "mso-position-vertical");
  item.SetVAlignment(vAlign == "top"       ? TkwDrawingVAlignment::dvaTop
                     : vAlign == "center"  ? TkwDrawingVAlignment::dvaCenter
                     : vAlign == "bottom"  ? TkwDrawingVAlignment::dvaBottom
                     : vAlign == "inside"  ? TkwDrawingVAlignment::dvaInside
                     : vAlign == "outside" ? TkwDrawingVAlignment::dvaOutside
                                           : TkwDrawingVAlignment::dvaNoAlignment);
  const std::string_view z = StyleValue(style, "z-index");
  // Only the sign of the stacking number is used: "-1" puts the shape behind the text, "1" in
  // front of it.
  item.SetBehindDoc(!z.empty() && z.front() == '-');
  // Without a wrap element the shape floats over the text.
  const PXMLNode wrap = shape.FindChild("w10:wrap");
  const std::string_view type = DOCXAttr(wrap, "type").value_or("");
  std::unique_ptr<TkwGraphicsWrap> made;
  // Tight and through wraps become square ones here, as no outline is read from the VML element
  // for the text to follow.
  if (type == "topAndBottom") made = std::make_unique<TkwWrapTopAndBottom>();
  else if (type == "square" || type == "tight" || type == "through") made = std::make_unique<TkwWrapSquare>();
  if (made) {
    // A distance that is not stated is 0. Distances are read as lengths, so they cannot be
    // negative.
    const auto distance = [&](std::string_view key) { return VMLLength(StyleValue(style, key)).value_or(0); };
    made->SetDistL(distance("mso-wrap-distance-left"));
    made->SetDistR(distance("mso-wrap-distance-right"));
    made->SetDistT(distance("mso-wrap-distance-top"));
    made->SetDistB(distance("mso-wrap-distance-bottom"));
    made->SetBehindDoc(item.GetBehindDoc());
  }
  // Called with null as well, so a shape without a known wrap type replaces any wrap the item had
  // before.
  item.SetWrap(std::move(made));
}

// The size and place of a VML shape's box or picture: its own, or in group at its place in the group (a group
// in the line leaves its drawings in the line: InlineGroupBox gathers them).
template <typename TDrawing>
void PlaceVMLShape(PXMLNode shape, const TVMLGroup* group, TDrawing& box) {
  if (group == nullptr) {
    ReadVMLPlacement(shape, box);
  } else {
    // The floating placement comes from the outermost group, not from the shape. It also sets the
    // group's size on the item, which is replaced by the shape's own size below.
    ReadVMLPlacement(group->Outermost, box);
    const auto style = VMLStyle(shape);
    // Inside a group these values are plain numbers in the group's units, so they are not read as
    // lengths with a unit. An absent or unreadable one is 0.
    const auto number = [&](std::string_view key) {
      const auto value = TryStrToFloat(StyleValue(style, key));
      return value && std::isfinite(*value) ? *value : 0.0;
    };
    // With an offset of 0, an origin of 1000 and a scale of 0.1, a "left" of 1500 lands at 50
    // pixels.
    const double x = group->OffsetX + (number("left") - group->OriginX) * group->ScaleX;
    const double y = group->OffsetY + (number("top") - group->OriginY) * group->ScaleY;
    // Places are held within 8 times 2112, or 16896 pixels, on either side, so the cast stays in
    // range while a drawing may still lie well outside its group.
    const auto pixels = [](double value) {
      return static_cast<int>(std::nearbyint(std::clamp(value, -static_cast<double>(kMaxSizePixels) * 8,
                                                        static_cast<double>(kMaxSizePixels) * 8)));
    };
    box.SetWidth(std::clamp(pixels(number("width") * group->ScaleX), 0, static_cast<int>(kMaxSizePixels)));
    box.SetHeight(std::clamp(pixels(number("height") * group->ScaleY), 0, static_cast<int>(kMaxSizePixels)));
    box.SetGroupPlace(std::max(group->Width, 1), std::max(group->Height, 1), pixels(x), pixels(y));
  }
}

// A drawing of a group in the line, floating at its place in the group's box.
template <typename TDrawing>
void PlaceInInlineGroup(TDrawing& drawing) {
  drawing.SetIsInLine(false);
  drawing.SetBehindDoc(false);
  drawing.SetWrap(nullptr);
  drawing.SetHRelativePosition(TkwHRelativePosition::hrpColumn);
  drawing.SetVRelativePosition(TkwVRelativePosition::vrpParagraph);
  drawing.SetHAlignment(TkwDrawingHAlignment::dhaNoAlignment);
  drawing.SetVAlignment(TkwDrawingVAlignment::dvaNoAlignment);
  // The place in the group becomes an ordinary offset from the paragraph in the group's box. Both
  // offsets must be read before SetGroupPlace clears them.
  drawing.SetPositionX(drawing.GetOffsetInGroupX());
  drawing.SetPositionY(drawing.GetOffsetInGroupY());
  drawing.SetGroupPlace(0, 0, 0, 0);
}

// A group standing in the line (a drawing canvas): one box of the group's size in the line, without fill,
// outline or insets, whose one paragraph holds the group's drawings (taken from members) at their places in it.
// The line makes room for the whole group, and the drawings move with it.
std::unique_ptr<TkwTextBox> InlineGroupBox(int width, int height, TkwParagraph& members) {
  auto group = std::make_unique<TkwTextBox>();
  group->SetIsInLine(true);
  // At least 1 pixel each way, so that a group without a stated size still has a box to hold its
  // drawings.
  group->SetWidth(std::clamp(width, 1, static_cast<int>(kMaxSizePixels)));
  group->SetHeight(std::clamp(height, 1, static_cast<int>(kMaxSizePixels)));
  auto shape = std::make_unique<TkwShapeProperties>();
  shape->SetFilled(false);
  group->SetShapeProperties(std::move(shape));
  group->SetBodyProperties(std::make_unique<TkwBodyProperties>());
  // The spacing and indents are set to 0 so that nothing shifts the paragraph from the box's
  // corner, from which the drawings' places are counted. With the automatic rule, 240 is single
  // line spacing.
  auto properties = std::make_unique<TkwParagraphProperties>();
  properties->SetSpaceBefore(0);
  properties->SetSpaceAfter(0);
  properties->SetLeftIndent(0);
  properties->SetRightIndent(0);
  properties->SetFirstLineIndent(0);
  properties->SetLineSpacingRule(TkwSpacingRule::srAuto);
  properties->SetLineSpacing(240);
  auto paragraph = std::make_unique<TkwParagraph>();
  paragraph->SetTag(std::make_unique<TkwparagraphTag>(paragraph.get()));
  paragraph->SetParagraphProperties(std::move(properties));
  // Must follow SetParagraphProperties, since it works with the properties set there.
  paragraph->UseParagraphPropertiesAsFinal();
  // The pointers are copied before members is emptied. Clear has to let go of the items without
  // deleting them, because the same objects are added to the new paragraph; skipping it would
  // leave each drawing with two owners.
  const std::vector<TkwDocItem*> drawings(members.GetItems().begin(), members.GetItems().end());
  members.Clear();
  for (TkwDocItem* drawing : drawings) {
    // Text boxes and pictures are different types with the same placement setters, so each needs
    // its own cast before it can be placed.
    if (auto* box = dynamic_cast<TkwTextBox*>(drawing)) PlaceInInlineGroup(*box);
    else if (auto* picture = dynamic_cast<TkwWordImage*>(drawing)) PlaceInInlineGroup(*picture);
    paragraph->Add(drawing);
  }
  group->Add(paragraph.release());
  return group;
}

// The fill (white unless switched off) and outline (black, 0.75 pt, unless switched off) of a VML shape.
std::unique_ptr<TkwShapeProperties> VMLShapeProperties(PXMLNode shape) {
  auto properties = std::make_unique<TkwShapeProperties>();
  // An absent "filled" counts as filled, and a colour that cannot be read becomes white.
  if (VMLFalse(DOCXAttr(shape, "filled")))
    properties->SetFilled(false);
  else
    properties->SetSolidFill(VMLColor(DOCXAttr(shape, "fillcolor").value_or("")).value_or(TkwRGBColor{255, 255, 255}));
  if (!VMLFalse(DOCXAttr(shape, "stroked"))) {
    auto line = std::make_unique<TkwLineProperties>();
    // The outline is at least 1 pixel wide, so a thin one such as "0.25pt", which rounds to 0,
    // still shows. The stated default of "0.75pt" is exactly 1 pixel.
    line->SetWidth(std::max(VMLLength(DOCXAttr(shape, "strokeweight").value_or("0.75pt")).value_or(1), 1));
    line->SetSolidFill(VMLColor(DOCXAttr(shape, "strokecolor").value_or("")).value_or(TkwRGBColor{0, 0, 0}));
    properties->SetLineProperties(std::move(line));
  }
  return properties;
}

// The text box of a VML shape with a "v:textbox": its size and place (in group, at its place in the group),
// fill, outline, insets and content.
std::unique_ptr<TkwTextBox> ReadVMLTextBox(PXMLNode shape, const TVMLGroup* group,
                                           const TkwDOCXContentReader& readContent) {
  const PXMLNode textbox = shape.FindChild("v:textbox");
  // Null tells ReadVMLGroup to try the shape as WordArt, a freeform or a picture instead.
  if (!textbox) return nullptr;
  auto box = std::make_unique<TkwTextBox>();
  PlaceVMLShape(shape, group, *box);
  box->SetShapeProperties(VMLShapeProperties(shape));
  auto body = std::make_unique<TkwBodyProperties>();
  // Insets "left,top,right,bottom"; 0.1 in at the sides and 0.05 in above and below when not given.
  const std::string_view inset = DOCXAttr(textbox, "inset").value_or("");
  // The defaults in whole pixels: 0.1 in is 9.6 and becomes 10, 0.05 in is 4.8 and becomes 5.
  int insets[4] = {10, 5, 10, 5};
  std::size_t start = 0;
  for (int& side : insets) {
    // After the last part, start lies one past the text's length and the loop stops, so "0,0" sets
    // left and top and leaves the other two at their defaults. A part that cannot be read also
    // keeps its default.
    if (start > inset.size()) break;
    const std::size_t end = std::min(inset.find(',', start), inset.size());
    if (const auto value = VMLLength(inset.substr(start, end - start))) side = *value;
    start = end + 1;
  }
  body->SetLeftInset(insets[0]);
  body->SetTopInset(insets[1]);
  body->SetRightInset(insets[2]);
  body->SetBottomInset(insets[3]);
  const auto textStyle = VMLStyle(textbox);
  // Only the exact value "t" lets the box grow with its text.
  body->SetAutoFit(StyleValue(textStyle, "mso-fit-shape-to-text") == "t" ? TkwAutoFit::afShapeAutoFit
                                                                         : TkwAutoFit::afNoAutoFit);
  // "middle", "bottom" and their "-center" and "-baseline" forms; the rest stand at the top.
  const std::string_view anchor = StyleValue(VMLStyle(shape), "v-text-anchor");
  if (anchor.starts_with("middle")) body->SetTextAnchor(TkwTextAnchor::taCenter);
  else if (anchor.starts_with("bottom")) body->SetTextAnchor(TkwTextAnchor::taBottom);
  box->SetBodyProperties(std::move(body));
  ReadBoxContent(textbox.FindChild("w:txbxContent"), *box, readContent);
  return box;
}

// The first family of a CSS font-family list, without its quotes.
std::string_view FirstFontFamily(std::string_view families) {
  // The list is cut at the first comma before quotes and blanks are stripped, so "'Times New
  // Roman', serif" gives the name without its quotes.
  families = families.substr(0, std::min(families.find(','), families.size()));
  while (!families.empty() && (families.front() == ' ' || families.front() == '"' || families.front() == '\''))
    families.remove_prefix(1);
  while (!families.empty() && (families.back() == ' ' || families.back() == '"' || families.back() == '\''))
    families.remove_suffix(1);
  return families;
}

// The colour WordArt text is filled with: the shape's fill colour, else its "v:fill" colour; a shape not
// filled shows its outline's colour; black when none is given.
TkwRGBColor WordArtColor(PXMLNode shape) {
  const PXMLNode fill = shape.FindChild("v:fill");
  // Either switch turns the fill off: "filled" on the shape or "on" in its "v:fill". The outline's
  // colour then stands in, so that the letters can still be seen.
  const bool filled = !VMLFalse(DOCXAttr(shape, "filled")) && !VMLFalse(DOCXAttr(fill, "on"));
  std::optional<TkwRGBColor> color;
  if (filled) {
    color = VMLColor(DOCXAttr(shape, "fillcolor").value_or(""));
    if (!color) color = VMLColor(DOCXAttr(fill, "color").value_or(""));
  } else {
    color = VMLColor(DOCXAttr(shape, "strokecolor").value_or(""));
    if (!color) color = VMLColor(DOCXAttr(shape.FindChild("v:stroke"), "color").value_or(""));
  }
  return color.value_or(TkwRGBColor{0, 0, 0});
}

// The WordArt of a VML shape whose "v:textpath" has text: a box of the shape's size and place (in group, at
// its place in the group) showing the text, each line without the blanks around it, in the path's font,
// weight and slant and the shape's colour. Null for a shape without such a path.
std::unique_ptr<TkwTextBox> ReadVMLWordArt(PXMLNode shape, const TVMLGroup* group) {
  const PXMLNode path = shape.FindChild("v:textpath");
  // A path that is switched off shows no text, and the shape is then free to be read as something
  // else.
  if (!path || VMLFalse(DOCXAttr(path, "on"))) return nullptr;
  const UnicodeString written = UTF8ToUnicode(DOCXAttr(path, "string").value_or(""));
  std::vector<UnicodeString> lines;
  for (std::size_t start = 0; start <= written.size();) {
    // Carriage return, line feed and vertical tab all end a line. Without one of them npos is
    // turned into the end of the text.
    const std::size_t end = std::min(written.find_first_of(u"\r\n\v", start), written.size());
    std::size_t first = start, last = end;
    while (first < last && (written[first] == u' ' || written[first] == u'\t')) ++first;
    while (last > first && (written[last - 1] == u' ' || written[last - 1] == u'\t')) --last;
    lines.push_back(written.substr(first, last - first));
    // "\r\n" ends one line.
    start = end + (end + 1 < written.size() && written[end] == u'\r' && written[end + 1] == u'\n' ? 2 : 1);
  }
  // Blank lines before and after the text show nothing.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // The blank lines at the end are gone by now, so the search finds the first line to show.
  // Removing lines after this point could leave the iterator dangling.
  const auto firstShown = std::find_if(lines.begin(), lines.end(), [](const UnicodeString& line) { return !line.empty(); });
  UnicodeString text;
  // Blank lines inside the text are kept. A string of "A", "\r\n" and " B " becomes "A", "\n" and
  // "B".
  for (auto line = firstShown; line != lines.end(); ++line) text += (line == firstShown ? u"" : u"\n") + *line;
  if (text.empty()) return nullptr;
  const auto style = VMLStyle(path);
  TkwRunProperties look;
  const std::string_view family = FirstFontFamily(StyleValue(style, "font-family"));
  look.SetFontName(family.empty() ? UnicodeString(u"Arial") : UTF8ToUnicode(family));
  const std::string_view weight = StyleValue(style, "font-weight");
  // A numeric weight is bold from 600 up, so "700" is bold and "400" is not.
  const std::optional<double> weightNumber = TryStrToFloat(weight);
  TkwFontStyles styles;
  if (weight == "bold" || weight == "bolder" || (weightNumber && *weightNumber >= 600)) styles.Include(TkwFontStyle::fsBold);
  const std::string_view slant = StyleValue(style, "font-style");
  if (slant == "italic" || slant == "oblique") styles.Include(TkwFontStyle::fsItalic);
  look.SetFontStyle(styles);
  // The layout fits the size to the box; the stated one stands until then.
  const std::optional<int> size = VMLLength(StyleValue(style, "font-size"));
  // Converts pixels back to points at 3/4 point per pixel: "24pt" was read as 32 pixels and gives
  // 24 again. The division drops fractions, so a tiny size is raised to 1; without a usable size
  // it is 36.
  look.SetFontSize(size && *size > 0 ? std::max(1, *size * 3 / 4) : 36);
  look.GetBrush().Color = WordArtColor(shape);
  // Bold and italic are marked as set even when they are off, just as colour and size are.
  TkwExplicitlySetValues stated;
  for (const std::uint8_t value : {kExplicitBold, kExplicitItalic, kExplicitColor, kExplicitFontSize})
    stated.Include(value);
  look.SetExplicitlySetVal(stated);
  auto box = std::make_unique<TkwTextBox>();
  PlaceVMLShape(shape, group, *box);
  box->SetWordArt(text, look);
  return box;
}

// The picture of a VML shape with a "v:imagedata" in a group, at its place in the group; null for other shapes.
std::unique_ptr<TkwWordImage> ReadVMLGroupPicture(PXMLNode shape, const TVMLGroup& group,
                                                  const TkwDOCXReadContext& context) {
  const PXMLNode imageData = IsVMLShape(shape) ? shape.FindChild("v:imagedata") : PXMLNode();
  if (!imageData) return nullptr;
  auto picture = std::make_unique<TkwWordImage>(&context.RC);
  PlaceVMLShape(shape, &group, *picture);
  // The size repeats the width and height, so it has to follow PlaceVMLShape, which sets them.
  picture->SetSize(TSize{picture->GetWidth(), picture->GetHeight()});
  AttachResource(*picture, DOCXAttr(imageData, "r:id").value_or(""), context);
  return picture;
}

// A freeform of a VML group: a "v:shape" with its own path and no text, as a box of the shape's size at its
// place in the group showing the path's figures; null for other shapes and for paths without figures.
std::unique_ptr<TkwTextBox> ReadVMLFreeform(PXMLNode shape, const TVMLGroup& group) {
  // A shape with image data is left to ReadVMLGroupPicture, even if it also has a path.
  if (!shape || shape.GetNodeName() != "v:shape" || shape.FindChild("v:imagedata")) return nullptr;
  const std::optional<std::string_view> path = DOCXAttr(shape, "path");
  if (!path) return nullptr;
  // The path's points are in the shape's own coordinates, which are separate from those of the
  // group it stands in. These two pairs let ReadVMLPath relate them to the shape's box.
  const auto [originX, originY] = NumberPair(DOCXAttr(shape, "coordorigin").value_or(""), 0, 0);
  const auto [sizeX, sizeY] = NumberPair(DOCXAttr(shape, "coordsize").value_or(""), 21600, 21600);
  std::vector<TkwShapePath> paths = ReadVMLPath(*path, originX, originY, sizeX, sizeY);
  if (paths.empty()) return nullptr;
  auto box = std::make_unique<TkwTextBox>();
  PlaceVMLShape(shape, &group, *box);
  // Fill and outline are read as for any VML shape; only the geometry is replaced by the path's
  // figures.
  std::unique_ptr<TkwShapeProperties> properties = VMLShapeProperties(shape);
  properties->SetGeometry(TkwShapeGeometry::sgPath);
  properties->SetPaths(std::move(paths));
  box->SetShapeProperties(std::move(properties));
  box->SetBodyProperties(std::make_unique<TkwBodyProperties>());
  return box;
}

// The text boxes and freeforms of a VML group and of the groups inside it, and with a context their pictures.
void ReadVMLGroup(PXMLNode group, const TVMLGroup* parent, int depth, TkwParagraph& boxes,
                  const TkwDOCXContentReader& readContent, const TkwDOCXReadContext* context) {
  if (depth >= kMaxWrapperNesting) return;
  TVMLGroup frame;
  const auto style = VMLStyle(group);
  if (parent == nullptr) {
    frame.Outermost = group;
    // The outermost group states its size as lengths with units, while an inner group uses plain
    // numbers in its parent's units, hence the two ways of reading.
    frame.Width = VMLLength(StyleValue(style, "width")).value_or(0);
    frame.Height = VMLLength(StyleValue(style, "height")).value_or(0);
  } else {
    // The copy brings along the outermost size and element. Offset, origin and scale are all
    // replaced below with the inner group's own.
    frame = *parent;
    const auto number = [&](std::string_view key) {
      const auto value = TryStrToFloat(StyleValue(style, key));
      return value && std::isfinite(*value) ? *value : 0.0;
    };
    frame.OffsetX = parent->OffsetX + (number("left") - parent->OriginX) * parent->ScaleX;
    frame.OffsetY = parent->OffsetY + (number("top") - parent->OriginY) * parent->ScaleY;
  }
  const double width = parent == nullptr ? frame.Width : TryStrToFloat(StyleValue(style, "width")).value_or(0) * parent->ScaleX;
  const double height =
      parent == nullptr ? frame.Height : TryStrToFloat(StyleValue(style, "height")).value_or(0) * parent->ScaleY;
  const auto [originX, originY] = NumberPair(DOCXAttr(group, "coordorigin").value_or(""), 0, 0);
  const auto [sizeX, sizeY] = NumberPair(DOCXAttr(group, "coordsize").value_or(""), 1000, 1000);
  frame.OriginX = originX;
  frame.OriginY = originY;
  // A group 200 pixels wide with a coordinate width of 1000 gets a scale of 0.2, so a child's
  // "left" of 500 lands at 100 pixels. A coordinate size of 0 or less gives a scale of 0, which
  // avoids the division and collapses the children onto the group's corner.
  frame.ScaleX = sizeX > 0 && std::isfinite(width) ? width / sizeX : 0;
  frame.ScaleY = sizeY > 0 && std::isfinite(height) ? height / sizeY : 0;
  for (PXMLNode child = group.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    if (child.GetNodeName() == "v:group") {
      // The frame lives on this call's stack; it is only read while the inner call runs.
      ReadVMLGroup(child, &frame, depth + 1, boxes, readContent, context);
    } else if (auto box = ReadVMLTextBox(child, &frame, readContent)) {
      // The readers are tried in a fixed order and each returns null for a shape that is not its
      // kind, so a child gives one drawing at most. Text comes first, so a shape with both a text
      // box and a path becomes a text box.
      boxes.Add(box.release());
    } else if (auto art = ReadVMLWordArt(child, &frame)) {
      boxes.Add(art.release());
    } else if (auto freeform = ReadVMLFreeform(child, frame)) {
      boxes.Add(freeform.release());
    } else if (context == nullptr) {
      // Pictures need the package and the resource collection, so without a context they are
      // passed over.
      continue;
    } else if (auto picture = ReadVMLGroupPicture(child, frame, *context)) {
      boxes.Add(picture.release());
    }
  }
}

}  // namespace

// The format is judged by the first bytes of the data and not by any file name or stated type.
// Data that is too short or unknown falls through to ifCustom.
TkwImageFormat DetectDOCXImageFormat(const std::vector<std::uint8_t>& bytes) noexcept {
  const auto starts = [&](std::initializer_list<std::uint8_t> magic, std::size_t at = 0) {
    // The length is checked before the comparison, so short data never leads to a read past its
    // end, at offset 40 either.
    return bytes.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin() + at);
  };
  if (starts({0x89, 'P', 'N', 'G'})) return TkwImageFormat::ifPNG;
  if (starts({0xFF, 0xD8, 0xFF})) return TkwImageFormat::ifJPEG;
  if (starts({'G', 'I', 'F', '8'})) return TkwImageFormat::ifGIF;
  if (starts({'I', 'I', 0x2A, 0}) || starts({'M', 'M', 0, 0x2A})) return TkwImageFormat::ifTIFF;
  if (starts({'B', 'M'})) return TkwImageFormat::ifBMP;
  // EMF: a header record (type 1) with the " EMF" signature; WMF: the placeable key or a plain header.
  if (starts({1, 0, 0, 0}) && starts({' ', 'E', 'M', 'F'}, 40)) return TkwImageFormat::ifMetafile;
  if (starts({0xD7, 0xCD, 0xC6, 0x9A}) || starts({1, 0, 9, 0}) || starts({2, 0, 9, 0}))
    return TkwImageFormat::ifMetafile;
  return TkwImageFormat::ifCustom;
}

// Divides by 9525 and rounds to the nearest pixel. "-9525" gives -1 as a position but 0 as a size,
// and a size of more than 22 inches becomes 2112. Nothing is returned for text that is not a whole
// number.
std::optional<int> DOCXEmuToPixels(std::string_view text, bool isSize) noexcept {
  const std::optional<long double> emu = IntegerText(text);
  if (!emu) return std::nullopt;
  const long double pixels = std::clamp(*emu, -kMaxEmu, kMaxEmu) / kEmuPerPixel;
  return static_cast<int>(std::nearbyintl(isSize ? std::clamp(pixels, 0.0L, kMaxSizePixels) : pixels));
}

TkwDOCXImageResource::TkwDOCXImageResource(const TkwDOCXPackage& package, const TkwDocXPackagePart* part,
                                           UnicodeString resourceName)
    : TkwImageResource(std::move(resourceName)) {
  SetResourceLocation(TkwResourceLoc::rlStream);
  const std::string name = UnicodeToUTF8(GetResourceName());
  // Undoes the name that ResourceName made: what follows the first comma is the relationship id,
  // and a name without a comma is the id itself.
  const std::size_t comma = name.find(',');
  const std::string id = comma == std::string::npos ? name : name.substr(comma + 1);
  // The id belongs to the part the picture comes from: a header's "rId1" is not the main part's.
  const TkwPackagePart* owner = part != nullptr ? &part->GetPackagePart() : package.GetDocumentPart();
  const TkwPackageRelationShip* relationship = owner != nullptr ? owner->GetRelationship(id) : nullptr;
  // With an unknown id or a target outside the package the resource stays without data. It is
  // still registered under its name, so later pictures with that name do not try again.
  if (relationship == nullptr || relationship->GetTargetMode() == TkwTargetMode::tmExternal) return;
  std::unique_ptr<MemoryStream> stream;
  try {
    stream = package.GetPackage().GetTargetPart(*relationship)->GetStream();
  } catch (const Exception&) {
    return;  // a damaged entry: the picture stays empty, the rest of the document is read
  }
  if (stream == nullptr) return;
  // Reading the bytes for the format check moves the stream to its end, so it is set back to the
  // start before SetImage reads it.
  stream->SetPosition(0);
  TkwImageResource::SetImageFormat(DetectDOCXImageFormat(stream->ReadRemaining()));
  stream->SetPosition(0);
  // Uses the stream through a plain pointer, so it must come before the next line, which gives the
  // stream away and leaves the local pointer null.
  SetImage(stream.get());
  SetResourceStream(std::move(stream));
}

// Null covers a null element, "wp:wrapNone" and unknown names alike, so the caller needs no
// separate case for drawings that text does not wrap around.
std::unique_ptr<TkwGraphicsWrap> ReadDOCXWrap(PXMLNode element) {
  const std::string_view name = element ? element.GetNodeName() : std::string_view();
  if (name == "wp:wrapSquare") {
    auto wrap = std::make_unique<TkwWrapSquare>();
    wrap->SetEffectExtentRectangle(ReadEffectExtent(element.FindChild("wp:effectExtent")));
    wrap->SetWrapText(ReadWrapText(element));
    ReadWrapDistances(element, *wrap, true, true);
    return wrap;
  }
  if (name == "wp:wrapTopAndBottom") {
    auto wrap = std::make_unique<TkwWrapTopAndBottom>();
    wrap->SetEffectExtentRectangle(ReadEffectExtent(element.FindChild("wp:effectExtent")));
    ReadWrapDistances(element, *wrap, false, true);
    return wrap;
  }
  // Tight and through differ only in the class made. Both take an outline and a wrap side, and
  // neither reads the distances above and below.
  std::unique_ptr<TkwPolygonWrap> wrap;
  if (name == "wp:wrapTight") wrap = std::make_unique<TkwWrapTight>();
  else if (name == "wp:wrapThrough") wrap = std::make_unique<TkwWrapThrough>();
  else return nullptr;
  ReadPolygon(element.FindChild("wp:wrapPolygon"), wrap->GetPoints());
  wrap->SetWrapText(ReadWrapText(element));
  ReadWrapDistances(element, *wrap, true, false);
  return wrap;
}

namespace {

// Picture adjustments. A percentage of a:lum is in thousandths of a per cent: brightness is that share of
// full intensity; contrast c below 0 scales by 1 + c, above 0 by 1 / (1 - c).
void ReadLuminance(PXMLNode blip, TkwWordImage& picture) {
  const PXMLNode lum = blip.FindChild("a:lum");
  if (!lum) return;
  const auto percent = [&](std::string_view name) -> std::optional<double> {
    const auto value = DOCXAttr(lum, name);
    const auto number = value ? DOCXNumber(*value) : std::nullopt;
    if (!number) return std::nullopt;
    // "20000" is 20 per cent and gives 0.2. Shares past 100 per cent either way are cut to 1 or
    // -1, which also keeps the contrast factor below from turning negative.
    return std::clamp(static_cast<double>(*number) / 100000.0, -1.0, 1.0);
  };
  if (const auto bright = percent("bright")) picture.SetBrightness(*bright);
  // A contrast of -0.5 gives a factor of 0.5, and 0.5 gives 2. At full contrast 1 - c would be 0,
  // so the divisor is held at 0.01 and the factor ends at 100.
  if (const auto contrast = percent("contrast"))
    picture.SetContrast(*contrast <= 0 ? 1 + *contrast : 1 / std::max(1 - *contrast, 0.01));
}

// A VML fraction: a number, or a count of 1/65536 with the suffix "f".
std::optional<double> VMLFraction(std::string_view text) {
  // The suffix has to be taken off before the number is read; "32768f" gives 0.5.
  const bool fixed = !text.empty() && text.back() == 'f';
  if (fixed) text.remove_suffix(1);
  const auto number = DOCXNumber(text);
  if (!number) return std::nullopt;
  return static_cast<double>(*number) / (fixed ? 65536.0 : 1.0);
}

// VML picture adjustments: gain is the contrast factor; blacklevel, from -0.5 to 0.5, half the brightness.
void ReadGainAndBlackLevel(PXMLNode imageData, TkwWordImage& picture) {
  // A negative gain is ignored and the picture keeps its contrast, while a gain of 0 is accepted.
  if (const auto gain = VMLFraction(DOCXAttr(imageData, "gain").value_or("")); gain && *gain >= 0)
    picture.SetContrast(*gain);
  if (const auto black = VMLFraction(DOCXAttr(imageData, "blacklevel").value_or("")))
    picture.SetBrightness(std::clamp(*black * 2, -1.0, 1.0));
}

}  // namespace

std::unique_ptr<TkwWordImage> ReadDOCXPicture(PXMLNode drawing, const TkwDOCXReadContext& context) {
  if (!drawing || drawing.GetNodeName() != "w:drawing") return nullptr;
  auto picture = std::make_unique<TkwWordImage>(&context.RC);
  ReadPlacement(drawing, *picture);
  // ReadPlacement looks only at direct children of the anchor or inline element. This takes the
  // first effect extent at any depth and replaces the earlier one when it finds one.
  if (const PXMLNode effect = FirstBelow(drawing, "wp:effectExtent"))
    picture->SetEffectRectangle(ReadEffectExtent(effect));
  picture->SetSize(TSize{picture->GetWidth(), picture->GetHeight()});
  // The search goes through "pic:blipFill" so that an image used elsewhere in the drawing, such as
  // a shape's fill, is not taken for the picture itself.
  if (const PXMLNode blip = FirstBelow(FirstBelow(drawing, "pic:blipFill"), "a:blip")) {
    std::string_view id = DOCXAttr(blip, "r:embed").value_or("");
    // A linked image is used only when none is embedded. If the link leads outside the package,
    // the resource made for it stays without data.
    if (id.empty()) id = DOCXAttr(blip, "r:link").value_or("");
    AttachResource(*picture, id, context);
    ReadLuminance(blip, *picture);
  }
  // A drawing without an image still gives a picture with its size and place.
  return picture;
}

// Takes the first shape properties, body properties and text found anywhere below the drawing, so
// it suits a drawing with a single shape; groups go through ReadGroupBoxes instead.
std::unique_ptr<TkwTextBox> ReadDOCXTextBox(PXMLNode drawing, const TkwDOCXReadContext& /*context*/,
                                            const TkwDOCXContentReader& readContent) {
  if (!drawing || drawing.GetNodeName() != "w:drawing") return nullptr;
  auto box = std::make_unique<TkwTextBox>();
  ReadPlacement(drawing, *box);
  if (const PXMLNode spPr = FirstBelow(drawing, "wps:spPr")) box->SetShapeProperties(ReadShapeProperties(spPr));
  if (const PXMLNode bodyPr = FirstBelow(drawing, "wps:bodyPr")) box->SetBodyProperties(ReadBodyProperties(bodyPr));
  ReadBoxContent(FirstBelow(drawing, "wps:txbx").FindChild("w:txbxContent"), *box, readContent);
  return box;
}

std::unique_ptr<TkwDocItem> ReadDOCXDrawing(PXMLNode drawing, const TkwDOCXReadContext& context,
                                            const TkwDOCXContentReader& readContent) {
  // A drawing without its placement holds nothing to show.
  if (!drawing || (!drawing.FindChild("wp:inline") && !drawing.FindChild("wp:anchor"))) return nullptr;
  // Groups are tried first, because the searches further down would find only the first shape of a
  // group and lose the rest.
  if (drawing.FindChild("wp:anchor")) {
    if (const PXMLNode group = FirstBelow(drawing, "wpg:wgp")) {
      // Each text box of a floating group is a box of its own, placed with the group.
      auto boxes = std::make_unique<TkwParagraph>();
      boxes->SetTag(std::make_unique<TkwparagraphTag>(boxes.get()));
      // This box is never added to the document. It only lets ReadPlacement work out the drawing's
      // size in pixels for the group's frame.
      TkwTextBox probe;
      ReadPlacement(drawing, probe);
      TGroupFrame frame;
      frame.Width = probe.GetWidth();
      frame.Height = probe.GetHeight();
      ReadGroupBoxes(drawing, group, frame, 0, *boxes, readContent);
      if (boxes->GetCount() == 1) {
        // The item is taken over before the paragraph is emptied, and Clear must not delete it, or
        // the returned pointer would dangle. The paragraph is only a holder, so a single box is
        // returned without it.
        std::unique_ptr<TkwDocItem> only(boxes->GetItem(0));
        boxes->Clear();
        return only;
      }
      // A group that gave no boxes falls through to the checks below and may still be read as a
      // picture.
      if (boxes->GetCount() > 1) return boxes;
    }
  } else if (PXMLNode group = FirstBelow(drawing, "wpg:wgp") ? FirstBelow(drawing, "wpg:wgp")
                                                              : FirstBelow(drawing, "wpc:wpc")) {
    // A group or drawing canvas in the line holding text boxes or freeforms: one box of its size holding them.
    TkwTextBox probe;
    ReadPlacement(drawing, probe);
    TGroupFrame frame;
    frame.Width = probe.GetWidth();
    frame.Height = probe.GetHeight();
    // Only a temporary holder: InlineGroupBox moves the drawings out of it before it goes out of
    // scope.
    TkwParagraph members;
    // A canvas has no "wpg:grpSpPr", so InnerFrame gets no extents and uses a scale of 1: the
    // shapes' offsets are taken as EMU from the canvas's corner.
    ReadGroupBoxes(drawing, group, frame, 0, members, readContent);
    if (members.GetCount() > 0) return InlineGroupBox(frame.Width, frame.Height, members);
  }
  // A group whose shapes lie deeper than ReadGroupBoxes follows can also arrive here, and then its
  // first text box is shown.
  if (FirstBelow(drawing, "wps:txbx")) return ReadDOCXTextBox(drawing, context, readContent);
  // A freeform alone is a box without text showing its figures.
  if (const PXMLNode spPr = FirstBelow(drawing, "wps:wsp").FindChild("wps:spPr");
      spPr && spPr.FindChild("a:custGeom") && ReadShapeProperties(spPr)->GetGeometry() == TkwShapeGeometry::sgPath)
    return ReadDOCXTextBox(drawing, context, readContent);
  return ReadDOCXPicture(drawing, context);
}

// The context may be null; text boxes, WordArt and freeforms are then still read, but the pictures
// of groups are left out. Pictures outside groups are ReadDOCXVMLPicture's task.
std::unique_ptr<TkwDocItem> ReadDOCXVMLTextBoxes(PXMLNode pict, const TkwDOCXContentReader& readContent,
                                                 const TkwDOCXReadContext* context) {
  if (!pict) return nullptr;
  auto boxes = std::make_unique<TkwParagraph>();
  boxes->SetTag(std::make_unique<TkwparagraphTag>(boxes.get()));
  for (PXMLNode child = pict.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    if (child.GetNodeName() == "v:group") {
      const auto style = VMLStyle(child);
      if (StyleValue(style, "position") == "absolute") {
        // The drawings of a floating group go straight into the result, each one a floating item
        // that carries its place in the group.
        ReadVMLGroup(child, nullptr, 0, *boxes, readContent, context);
        continue;
      }
      // A group in the line (a drawing canvas) takes its size there, drawings or not.
      TkwParagraph members;
      ReadVMLGroup(child, nullptr, 0, members, readContent, context);
      // InlineGroupBox empties members, so the drawings belong to the new box by the time the
      // temporary paragraph is destroyed. A group without drawings still gives a box, which keeps
      // its room in the line.
      boxes->Add(InlineGroupBox(VMLLength(StyleValue(style, "width")).value_or(0),
                                VMLLength(StyleValue(style, "height")).value_or(0), members)
                     .release());
    } else if (child.FindChild("v:textbox")) {
      // A null group means that the shape stands alone and its own style gives the placement.
      if (auto box = ReadVMLTextBox(child, nullptr, readContent)) boxes->Add(box.release());
    } else if (auto art = ReadVMLWordArt(child, nullptr)) {
      boxes->Add(art.release());
    }
  }
  // Null tells the caller that there was nothing of this kind in the element.
  if (boxes->GetCount() == 0) return nullptr;
  if (boxes->GetCount() == 1) {
    // As in ReadDOCXDrawing, a single item is returned without the paragraph around it, and must
    // be taken over before Clear.
    std::unique_ptr<TkwDocItem> only(boxes->GetItem(0));
    boxes->Clear();
    return only;
  }
  return boxes;
}

std::unique_ptr<TkwWordImage> ReadDOCXVMLPicture(PXMLNode shape, const TkwDOCXReadContext& context) {
  if (!shape) return nullptr;
  const std::string_view name = shape.GetNodeName();
  if (name == "w:pict" || name == "w:object") {
    for (PXMLNode child = shape.GetFirstChild(); child; child = child.GetNextSibling()) {
      // Only direct children are looked at, and the first shape with image data is used. The inner
      // call gets the shape itself, so it goes past this branch and the recursion ends after one
      // step.
      if (IsVMLShape(child) && child.FindChild("v:imagedata")) return ReadDOCXVMLPicture(child, context);
    }
    return nullptr;
  }
  if (!IsVMLShape(shape)) return nullptr;
  const PXMLNode imageData = shape.FindChild("v:imagedata");
  if (!imageData) return nullptr;
  auto picture = std::make_unique<TkwWordImage>(&context.RC);
  // The picture is put in the line whatever position its style states; only the width and height
  // are taken from there.
  picture->SetIsInLine(true);
  const std::string_view style = DOCXAttr(shape, "style").value_or("");
  // Splits the style as VMLStyle does, but acts on each pair as it comes, so a repeated key takes
  // its last value here, whereas StyleValue takes the first.
  for (std::size_t start = 0; start <= style.size();) {
    const std::size_t end = std::min(style.find(';', start), style.size());
    const std::string_view pair = style.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = pair.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = pair.substr(0, colon);
    while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    const std::optional<int> length = VMLLength(pair.substr(colon + 1));
    // Pairs whose value is not a length are skipped whatever their key, so an unreadable width
    // leaves the picture's width alone.
    if (!length) continue;
    if (key == "width") picture->SetWidth(*length);
    else if (key == "height") picture->SetHeight(*length);
  }
  // Has to follow the loop, since it copies the width and height found there.
  picture->SetSize(TSize{picture->GetWidth(), picture->GetHeight()});
  AttachResource(*picture, DOCXAttr(imageData, "r:id").value_or(""), context);
  ReadGainAndBlackLevel(imageData, *picture);
  return picture;
}

}  // namespace kw

namespace kw {

std::unique_ptr<TkwWordImage> TkwDOCXHelperFunctions::GetImageRun(PXMLNode drawingElement,
                                                                 const TkwDOCXPackage& package,
                                                                 const TkwDocXPackagePart* part,
                                                                 TkwResourceCollection& rc,
                                                                 TkwDocumentMediator& mediator) const {
  // The context is a temporary that holds the caller's objects for the length of this one call.
  // Its members are filled by position, so the order here must match the declaration.
  return ReadDOCXPicture(drawingElement, TkwDOCXReadContext{mediator, package, rc, part});
}

std::unique_ptr<TkwTextBox> TkwDOCXHelperFunctions::GetTextBox(PXMLNode drawingElement,
                                                              TkwDocumentMediator& mediator,
                                                              const TkwDOCXPackage& package,
                                                              TkwResourceCollection& rc,
                                                              const TkwDocXPackagePart* part, flow::TkwTable* tbl,
                                                              TkwTableRow* currentRow,
                                                              TkwTableCell* currentCell) const {
  const TkwDOCXReadContext context{mediator, package, rc, part};
  // The callback captures by reference, which is sound because it is called only while
  // ReadDOCXTextBox runs. It passes the current table, row and cell on, so that the box's content
  // is read with the same surroundings as the drawing.
  return ReadDOCXTextBox(drawingElement, context, [&](PXMLNode child, std::vector<std::unique_ptr<TkwDocItem>>& items) {
    ReadDOCXBlock(*this, child, context, tbl, currentRow, currentCell, 1, items);
  });
}

std::unique_ptr<TkwWordImage> TkwDOCXHelperFunctions::GetImageRunFromShapeVML(PXMLNode shapeElement,
                                                                             const TkwDOCXPackage& package,
                                                                             const TkwDocXPackagePart* part,
                                                                             TkwResourceCollection& rc,
                                                                             TkwDocumentMediator& mediator) const {
  // Accepts the shape itself as well as the "w:pict" or "w:object" around it, since
  // ReadDOCXVMLPicture finds the shape in either case.
  return ReadDOCXVMLPicture(shapeElement, TkwDOCXReadContext{mediator, package, rc, part});
}

}  // namespace kw
