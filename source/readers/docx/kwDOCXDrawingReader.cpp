#include "kwDOCXDrawingReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Numbers.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMWrap.h"

namespace kw {
namespace {

constexpr long double kEmuPerPixel = 914400.0L / 96;
constexpr long double kMaxSizePixels = 22 * 96;  // no drawing is larger than 22 inches
constexpr long double kMaxEmu = std::numeric_limits<std::int32_t>::max();
// Content controls and custom XML around a text box's paragraphs are followed this deep.
constexpr int kMaxWrapperNesting = 16;

// Sign and up to 40 digits as written; nothing for any other text. Values past the 32-bit range are
// clamped by the callers.
std::optional<long double> IntegerText(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 40) return std::nullopt;
  long double value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

int ClampedEmu(long double value) noexcept {
  return static_cast<int>(std::clamp(value, -kMaxEmu, kMaxEmu));
}

std::optional<int> EmuAttr(PXMLNode element, std::string_view name, bool isSize = false) {
  const auto text = DOCXAttr(element, name);
  return text ? DOCXEmuToPixels(*text, isSize) : std::nullopt;
}

// The first element named name at or below node, in document order.
PXMLNode FirstBelow(PXMLNode node, std::string_view name) {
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
  const auto side = [&](std::string_view name) { return EmuAttr(element, name).value_or(0); };
  rect.Left = side("l");
  rect.Top = side("t");
  rect.Right = side("r");
  rect.Bottom = side("b");
  return rect;
}

TkwWrapText ReadWrapText(PXMLNode element) {
  const auto value = DOCXAttr(element, "wrapText");
  if (value == "largest") return TkwWrapText::wtLargest;
  if (value == "left") return TkwWrapText::wtLeft;
  if (value == "right") return TkwWrapText::wtRight;
  return TkwWrapText::wtBothSides;
}

void ReadPolygon(PXMLNode polygon, ObjectList<TkwPoint>& points) {
  if (!polygon || polygon.GetNodeName() != "wp:wrapPolygon") return;
  const auto add = [&](PXMLNode point) {
    points.Add(std::make_unique<TkwPoint>(EmuAttr(point, "x").value_or(0), EmuAttr(point, "y").value_or(0)));
  };
  if (const PXMLNode start = polygon.FindChild("wp:start")) add(start);
  for (const PXMLNode lineTo : TkwDOCXHelperFunctions::GetElements(polygon, "wp:lineTo")) add(lineTo);
}

template <typename TSetter>
void SetEmu(PXMLNode element, std::string_view name, TSetter set) {
  if (const auto value = EmuAttr(element, name)) set(*value);
}

// Distances named in names among "distL", "distR", "distT", "distB".
void ReadWrapDistances(PXMLNode element, TkwGraphicsWrap& wrap, bool sides, bool topAndBottom) {
  if (sides) {
    SetEmu(element, "distL", [&](int v) { wrap.SetDistL(v); });
    SetEmu(element, "distR", [&](int v) { wrap.SetDistR(v); });
  }
  if (topAndBottom) {
    SetEmu(element, "distT", [&](int v) { wrap.SetDistT(v); });
    SetEmu(element, "distB", [&](int v) { wrap.SetDistB(v); });
  }
}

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

TkwDrawingHAlignment HorizontalAlignment(PXMLNode align) {
  if (!align) return TkwDrawingHAlignment::dhaNoAlignment;
  const std::string_view value = align.GetText();
  if (value == "right") return TkwDrawingHAlignment::dhaRight;
  if (value == "center") return TkwDrawingHAlignment::dhaCenter;
  if (value == "inside") return TkwDrawingHAlignment::dhaInside;
  if (value == "outside") return TkwDrawingHAlignment::dhaOutside;
  return TkwDrawingHAlignment::dhaLeft;
}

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
  if (const PXMLNode direct = anchor.FindChild(name)) return direct;
  for (const PXMLNode alternate : TkwDOCXHelperFunctions::GetElements(anchor, "mc:AlternateContent")) {
    for (const PXMLNode choice : TkwDOCXHelperFunctions::GetElements(alternate, "mc:Choice")) {
      const PXMLNode position = choice.FindChild(name);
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
    if (name == "w:sdt" || name == "w:sdtContent" || name == "w:customXml") {
      if (depth < kMaxWrapperNesting) CollectBoxContent(child, depth + 1, found);
    } else if (name != "w:sdtPr" && name != "w:sdtEndPr" && name != "w:customXmlPr") {
      found.push_back(child);
    }
  }
}

std::optional<int> PositionOffset(PXMLNode position) {
  const PXMLNode offset = position.FindChild("wp:posOffset");
  return offset ? DOCXEmuToPixels(offset.GetText()) : std::nullopt;
}

template <typename TDrawing>
void SetExtent(PXMLNode extent, TDrawing& drawing) {
  if (!extent) return;
  if (const auto width = EmuAttr(extent, "cx", true)) drawing.SetWidth(*width);
  if (const auto height = EmuAttr(extent, "cy", true)) drawing.SetHeight(*height);
}

// The placement of a picture or a text box from its "wp:anchor" or "wp:inline".
template <typename TDrawing>
void ReadPlacement(PXMLNode drawing, TDrawing& item) {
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
  item.SetBehindDoc(behind && !behind->empty() && (behind->front() == 't' || behind->front() == '1'));
  SetEmu(anchor, "distL", [&](int v) { item.SetDistL(v); });
  SetEmu(anchor, "distR", [&](int v) { item.SetDistR(v); });
  SetEmu(anchor, "distT", [&](int v) { item.SetDistT(v); });
  SetEmu(anchor, "distB", [&](int v) { item.SetDistB(v); });
  if (const auto height = DOCXAttr(anchor, "relativeHeight")) {
    if (const auto value = IntegerText(*height)) item.SetZOrder(ClampedEmu(*value));
  }
  item.SetIsInLine(false);
  item.SetEffectRectangle(ReadEffectExtent(anchor.FindChild("wp:effectExtent")));

  std::unique_ptr<TkwGraphicsWrap> wrap;
  for (const std::string_view name :
       {"wp:wrapNone", "wp:wrapThrough", "wp:wrapTopAndBottom", "wp:wrapSquare", "wp:wrapTight"}) {
    if (const PXMLNode element = anchor.FindChild(name)) wrap = ReadDOCXWrap(element);
  }
  if (wrap) wrap->SetBehindDoc(item.GetBehindDoc());
  item.SetWrap(std::move(wrap));

  if (const PXMLNode position = PositionElement(anchor, "wp:positionH")) {
    item.SetHRelativePosition(
        HorizontalReference(DOCXAttr(position, "relativeFrom").value_or(""), item.GetHRelativePosition()));
    if (const auto offset = PositionOffset(position)) item.SetPositionX(*offset);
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
  if (part == nullptr) return UTF8ToUnicode(id);
  return UTF8ToUnicode(part->GetPackagePart().GetURI() + "," + std::string(id));
}

// Registers the resource of id (once per name), names it in the picture and gives the picture its format.
void AttachResource(TkwWordImage& picture, std::string_view id, const TkwDOCXReadContext& context) {
  if (id.empty()) return;
  const UnicodeString name = ResourceName(context.Part, id);
  if (!context.RC.ContainsResource(name))
    context.RC.AddResource(std::make_unique<TkwDOCXImageResource>(context.Package, context.Part, name));
  picture.SetResourceName(name);
  if (const auto* resource = dynamic_cast<const TkwImageResource*>(context.RC.GetResource(name)))
    picture.SetImageFormat(resource->GetImageFormat());
}

// A DrawingML colour: "a:srgbClr" as six hexadecimal digits or "a:prstClr" by its name; nothing for other
// forms (scheme and system colours) and for values that are neither.
std::optional<TkwRGBColor> ReadColor(PXMLNode fill) {
  if (!fill) return std::nullopt;
  if (const PXMLNode rgb = fill.FindChild("a:srgbClr"))
    return DOCXColor(UTF8ToUnicode(DOCXAttr(rgb, "val").value_or("")));
  if (const PXMLNode preset = fill.FindChild("a:prstClr")) {
    static const TkwDOCXHelperFunctions names;
    const auto& map = names.GetHighLightColorMap();
    const auto found = map.find(UTF8ToUnicode(DOCXAttr(preset, "val").value_or("")));
    if (found != map.end()) return found->second;
  }
  return std::nullopt;
}

std::unique_ptr<TkwShapeProperties> ReadShapeProperties(PXMLNode spPr) {
  auto shape = std::make_unique<TkwShapeProperties>();
  if (const PXMLNode xfrm = spPr.FindChild("a:xfrm")) {
    const PXMLNode off = xfrm.FindChild("a:off");
    SetEmu(off, "x", [&](int v) { shape->SetOffsetX(v); });
    SetEmu(off, "y", [&](int v) { shape->SetOffsetY(v); });
    const PXMLNode ext = xfrm.FindChild("a:ext");
    if (const auto cx = EmuAttr(ext, "cx", true)) shape->SetExtentX(*cx);
    if (const auto cy = EmuAttr(ext, "cy", true)) shape->SetExtentY(*cy);
  }
  if (const auto fill = ReadColor(spPr.FindChild("a:solidFill"))) shape->SetSolidFill(*fill);
  if (const PXMLNode ln = spPr.FindChild("a:ln")) {
    auto line = std::make_unique<TkwLineProperties>();
    SetEmu(ln, "w", [&](int v) { line->SetWidth(std::max(v, 0)); });
    if (const auto color = ReadColor(ln.FindChild("a:solidFill"))) line->SetSolidFill(*color);
    shape->SetLineProperties(std::move(line));
  }
  return shape;
}

std::unique_ptr<TkwBodyProperties> ReadBodyProperties(PXMLNode bodyPr) {
  auto body = std::make_unique<TkwBodyProperties>();
  SetEmu(bodyPr, "lIns", [&](int v) { body->SetLeftInset(v); });
  SetEmu(bodyPr, "tIns", [&](int v) { body->SetTopInset(v); });
  SetEmu(bodyPr, "rIns", [&](int v) { body->SetRightInset(v); });
  SetEmu(bodyPr, "bIns", [&](int v) { body->SetBottomInset(v); });
  if (bodyPr.FindChild("a:noAutofit")) body->SetAutoFit(TkwAutoFit::afNoAutoFit);
  if (bodyPr.FindChild("a:normAutofit")) body->SetAutoFit(TkwAutoFit::afNormalAutoFit);
  if (bodyPr.FindChild("a:spAutoFit")) body->SetAutoFit(TkwAutoFit::afShapeAutoFit);
  return body;
}

// A VML length ("72pt", "1in", "2.54cm", "25.4mm", "96px", "96") in pixels; nothing for other text.
std::optional<int> VMLLength(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  static constexpr struct {
    std::string_view Unit;
    long double PixelsPer;
  } kUnits[] = {{"pt", 96.0L / 72}, {"in", 96}, {"cm", 96 / 2.54L}, {"mm", 96 / 25.4L}, {"pc", 16}, {"px", 1}};
  long double scale = 1;
  for (const auto& unit : kUnits) {
    if (text.ends_with(unit.Unit)) {
      scale = unit.PixelsPer;
      text.remove_suffix(unit.Unit.size());
      break;
    }
  }
  const std::optional<double> value = TryStrToFloat(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return static_cast<int>(std::nearbyintl(std::clamp(*value * scale, 0.0L, kMaxSizePixels)));
}

bool IsVMLShape(PXMLNode element) {
  const std::string_view name = element ? element.GetNodeName() : std::string_view();
  return name == "v:shape" || name == "v:rect";
}

}  // namespace

TkwImageFormat DetectDOCXImageFormat(const std::vector<std::uint8_t>& bytes) noexcept {
  const auto starts = [&](std::initializer_list<std::uint8_t> magic, std::size_t at = 0) {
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
  const std::size_t comma = name.find(',');
  const std::string id = comma == std::string::npos ? name : name.substr(comma + 1);
  // The id belongs to the part the picture comes from: a header's "rId1" is not the main part's.
  const TkwPackagePart* owner = part != nullptr ? &part->GetPackagePart() : package.GetDocumentPart();
  const TkwPackageRelationShip* relationship = owner != nullptr ? owner->GetRelationship(id) : nullptr;
  if (relationship == nullptr || relationship->GetTargetMode() == TkwTargetMode::tmExternal) return;
  std::unique_ptr<MemoryStream> stream;
  try {
    stream = package.GetPackage().GetTargetPart(*relationship)->GetStream();
  } catch (const Exception&) {
    return;  // a damaged entry: the picture stays empty, the rest of the document is read
  }
  if (stream == nullptr) return;
  stream->SetPosition(0);
  TkwImageResource::SetImageFormat(DetectDOCXImageFormat(stream->ReadRemaining()));
  stream->SetPosition(0);
  SetImage(stream.get());
  SetResourceStream(std::move(stream));
}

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
  std::unique_ptr<TkwPolygonWrap> wrap;
  if (name == "wp:wrapTight") wrap = std::make_unique<TkwWrapTight>();
  else if (name == "wp:wrapThrough") wrap = std::make_unique<TkwWrapThrough>();
  else return nullptr;
  ReadPolygon(element.FindChild("wp:wrapPolygon"), wrap->GetPoints());
  wrap->SetWrapText(ReadWrapText(element));
  ReadWrapDistances(element, *wrap, true, false);
  return wrap;
}

std::unique_ptr<TkwWordImage> ReadDOCXPicture(PXMLNode drawing, const TkwDOCXReadContext& context) {
  if (!drawing || drawing.GetNodeName() != "w:drawing") return nullptr;
  auto picture = std::make_unique<TkwWordImage>(&context.RC);
  ReadPlacement(drawing, *picture);
  if (const PXMLNode effect = FirstBelow(drawing, "wp:effectExtent"))
    picture->SetEffectRectangle(ReadEffectExtent(effect));
  picture->SetSize(TSize{picture->GetWidth(), picture->GetHeight()});
  if (const PXMLNode blip = FirstBelow(FirstBelow(drawing, "pic:blipFill"), "a:blip")) {
    std::string_view id = DOCXAttr(blip, "r:embed").value_or("");
    if (id.empty()) id = DOCXAttr(blip, "r:link").value_or("");
    AttachResource(*picture, id, context);
  }
  return picture;
}

std::unique_ptr<TkwTextBox> ReadDOCXTextBox(PXMLNode drawing, const TkwDOCXReadContext& /*context*/,
                                            const TkwDOCXContentReader& readContent) {
  if (!drawing || drawing.GetNodeName() != "w:drawing") return nullptr;
  auto box = std::make_unique<TkwTextBox>();
  ReadPlacement(drawing, *box);
  if (const PXMLNode spPr = FirstBelow(drawing, "wps:spPr")) box->SetShapeProperties(ReadShapeProperties(spPr));
  if (const PXMLNode bodyPr = FirstBelow(drawing, "wps:bodyPr")) box->SetBodyProperties(ReadBodyProperties(bodyPr));
  if (const PXMLNode content = FirstBelow(drawing, "wps:txbx").FindChild("w:txbxContent")) {
    std::vector<PXMLNode> children;
    CollectBoxContent(content, 0, children);
    for (const PXMLNode child : children) {
      if (std::unique_ptr<TkwDocItem> item = readContent(child)) box->Add(item.release());
    }
  }
  return box;
}

std::unique_ptr<TkwDocItem> ReadDOCXDrawing(PXMLNode drawing, const TkwDOCXReadContext& context,
                                            const TkwDOCXContentReader& readContent) {
  // A drawing without its placement holds nothing to show.
  if (!drawing || (!drawing.FindChild("wp:inline") && !drawing.FindChild("wp:anchor"))) return nullptr;
  if (FirstBelow(drawing, "wps:txbx")) return ReadDOCXTextBox(drawing, context, readContent);
  return ReadDOCXPicture(drawing, context);
}

std::unique_ptr<TkwWordImage> ReadDOCXVMLPicture(PXMLNode shape, const TkwDOCXReadContext& context) {
  if (!shape) return nullptr;
  const std::string_view name = shape.GetNodeName();
  if (name == "w:pict" || name == "w:object") {
    for (PXMLNode child = shape.GetFirstChild(); child; child = child.GetNextSibling()) {
      if (IsVMLShape(child) && child.FindChild("v:imagedata")) return ReadDOCXVMLPicture(child, context);
    }
    return nullptr;
  }
  if (!IsVMLShape(shape)) return nullptr;
  const PXMLNode imageData = shape.FindChild("v:imagedata");
  if (!imageData) return nullptr;
  auto picture = std::make_unique<TkwWordImage>(&context.RC);
  picture->SetIsInLine(true);
  const std::string_view style = DOCXAttr(shape, "style").value_or("");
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
    if (!length) continue;
    if (key == "width") picture->SetWidth(*length);
    else if (key == "height") picture->SetHeight(*length);
  }
  picture->SetSize(TSize{picture->GetWidth(), picture->GetHeight()});
  AttachResource(*picture, DOCXAttr(imageData, "r:id").value_or(""), context);
  return picture;
}

}  // namespace kw

namespace kw {

std::unique_ptr<TkwWordImage> TkwDOCXHelperFunctions::GetImageRun(PXMLNode drawingElement,
                                                                 const TkwDOCXPackage& package,
                                                                 const TkwDocXPackagePart* part,
                                                                 TkwResourceCollection& rc,
                                                                 TkwDocumentMediator& mediator) const {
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
  return ReadDOCXTextBox(drawingElement, context, [&](PXMLNode child) {
    return ReadDOCXItem(*this, child, context, tbl, currentRow, currentCell, 1);
  });
}

std::unique_ptr<TkwWordImage> TkwDOCXHelperFunctions::GetImageRunFromShapeVML(PXMLNode shapeElement,
                                                                             const TkwDOCXPackage& package,
                                                                             const TkwDocXPackagePart* part,
                                                                             TkwResourceCollection& rc,
                                                                             TkwDocumentMediator& mediator) const {
  return ReadDOCXVMLPicture(shapeElement, TkwDOCXReadContext{mediator, package, rc, part});
}

}  // namespace kw
