// Hatch and background tiling patterns, the page background, and poly-shape and poly-polygon items of the
// PDF engine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "kwvCustomPDFEngine.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

constexpr const char* kCRLF = "\r\n";
constexpr const char* kBackgroundPattern = "PI";

std::string Num(double value) { return TkwCustomPDFEngine::FloatToPDFStr(value); }

struct THatch {
  CanvasBrushStyle Style;
  const char* Name;
  const char* Content;
};

constexpr THatch kHatches[] = {
    {CanvasBrushStyle::Horizontal, "PH", "2 J 2 j 0.3 w 0 2.5 m 5 2.5 l S"},
    {CanvasBrushStyle::Vertical, "PV", "2 J 2 j 0.3 w 2.5 0 m 2.5 5 l S"},
    {CanvasBrushStyle::FDiagonal, "PFD", "2 J 2 j 0.3 w 0 2.5 m 2.5 0 l 5 2.5 m 2.5 5 l S"},
    {CanvasBrushStyle::BDiagonal, "PBD", "2 J 2 j 0.3 w 0 2.5 m 2.5 5 l 2.5 0 m 5 2.5 l S"},
    {CanvasBrushStyle::Cross, "PC", "2 J 2 j 0.3 w 0 2.5 m 5 2.5 l 2.5 0 m 2.5 5 l S"},
    {CanvasBrushStyle::DiagCross, "PDC", "2 J 2 j 0.3 w 2.5 0 m 5 2.5 l 2.5 5 l 0 2.5 l s"},
};

const THatch* FindHatch(std::string_view name) noexcept {
  for (const THatch& hatch : kHatches) {
    if (name == hatch.Name) return &hatch;
  }
  return nullptr;
}

std::span<const std::uint8_t> Bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// --- Patterns ---

std::string TkwCustomPDFEngine::RegisterPattern(CanvasBrushStyle style) {
  const auto hatch =
      std::find_if(std::begin(kHatches), std::end(kHatches), [style](const THatch& h) { return h.Style == style; });
  if (hatch == std::end(kHatches)) return {};
  auto& patterns = GetPatternList();
  const bool known = std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return p.first == hatch->Name; });
  if (!known) patterns.emplace_back(hatch->Name, NextObjNo());
  return hatch->Name;
}

std::string TkwCustomPDFEngine::RegisterOpaqueHatch(const EngineBrush& brush) {
  if (!brush.HatchBackground) return {};
  const auto found = std::find_if(std::begin(kHatches), std::end(kHatches),
                                  [&](const THatch& h) { return h.Style == brush.Style; });
  if (found == std::end(kHatches)) return {};
  const std::string hatch = found->Name;
  // Named by the hatch and its two colours as RGB values: "PH_0000FF_FFFF00".
  const auto hex = [](TColor color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::uint32_t rgb = ColorToRGB(color) & 0xFFFFFF;
    std::string text;
    for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(rgb >> shift) & 0xF];
    return text;
  };
  const std::string name = hatch + "_" + hex(brush.Color) + "_" + hex(*brush.HatchBackground);
  auto& patterns = GetPatternList();
  const bool known = std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return p.first == name; });
  if (!known) patterns.emplace_back(name, NextObjNo());
  return name;
}

std::string TkwCustomPDFEngine::RegisterBitmapPattern(const EngineBrush& brush) {
  if (!brush.Pattern || brush.Pattern->IsEmpty()) return {};
  for (const auto& [name, bitmap] : FBitmapPatterns)
    if (bitmap == brush.Pattern) return name;
  std::string name = "PB" + std::to_string(FBitmapPatterns.size() + 1);
  FBitmapPatterns.emplace_back(name, brush.Pattern);
  GetPatternList().emplace_back(name, NextObjNo());
  return name;
}

std::string TkwCustomPDFEngine::HatchFillText(const EngineBrush& brush) {
  if (const std::string bitmap = RegisterBitmapPattern(brush); !bitmap.empty())
    return "/Pattern cs /" + bitmap + " scn";
  if (const std::string opaque = RegisterOpaqueHatch(brush); !opaque.empty()) return "/Pattern cs /" + opaque + " scn";
  const std::string name = RegisterPattern(brush.Style);
  if (name.empty()) return GetCSForFill(ColorToPDFRGB(brush.Color));
  return "/CSP cs " + ColorToPDFRGB(brush.Color) + " /" + name + " scn";
}

void TkwCustomPDFEngine::WritePatterns() {
  auto& patterns = GetPatternList();
  const bool background = GetBackgroundImage() && !GetBackgroundImage()->IsEmpty() && FBGImageObj > 0;
  if (background) patterns.emplace_back(kBackgroundPattern, NextObjNo());
  // The content stream's first "cm" scales by the screen over the input resolution; the background cell,
  // given in content units, is scaled the same way into the page's space.
  const double ppi = EngineScreenPPI();
  const double sx = ppi / (GetInputXRes() > 0 ? GetInputXRes() : ppi);
  const double sy = ppi / (GetInputYRes() > 0 ? GetInputYRes() : ppi);
  for (const auto& [name, objNo] : patterns) {
    std::string entries, content;
    if (const THatch* hatch = FindHatch(name)) {
      entries = std::string("/Type /Pattern") + kCRLF + "/Resources << /ProcSet [/PDF ] >>" + kCRLF +
                "/PatternType 1" + kCRLF + "/PaintType 2" + kCRLF + "/TilingType 1" + kCRLF + "/BBox [0 0 5 5]" +
                kCRLF + "/XStep 5" + kCRLF + "/YStep 5" + kCRLF;
      content = hatch->Content;
    } else if (const THatch* opaque = FindHatch(std::string_view(name).substr(0, name.find('_')));
               opaque != nullptr && name.size() == std::strlen(opaque->Name) + 14) {
      // The background filled, then the lines in their colour.
      const auto color = [&](std::size_t at) { return ColorToPDFRGB(TColor(std::stoul(name.substr(at, 6), nullptr, 16))); };
      const std::size_t fore = std::strlen(opaque->Name) + 1, back = fore + 7;
      entries = std::string("/Type /Pattern") + kCRLF + "/Resources << /ProcSet [/PDF ] >>" + kCRLF +
                "/PatternType 1" + kCRLF + "/PaintType 1" + kCRLF + "/TilingType 1" + kCRLF + "/BBox [0 0 5 5]" +
                kCRLF + "/XStep 5" + kCRLF + "/YStep 5" + kCRLF;
      content = color(back) + " rg 0 0 5 5 re f " + color(fore) + " RG " + opaque->Content;
    } else if (name == kBackgroundPattern && FBGImageObj > 0) {
      const std::string w = Num(FBackgroundImageWidth), h = Num(FBackgroundImageHeight);
      entries = "/Type/Pattern/PatternType 1/PaintType 1/Resources << /ProcSet [/PDF /ImageC] /XObject << /Img0 " +
                GetObjRef(FBGImageObj) + " >> " + kCRLF + ">>" + "/TilingType 1" + "/BBox [0 0 " + w + " " + h +
                "]" + "/Matrix [" + Num(sx) + " 0 0 " + Num(sy) + " " + Num(FBackgroundImageLeft * sx) + " " +
                Num(FBackgroundImageTop * sy) + "]" + "/XStep " + w + "/YStep " + h;
      content = std::string(kCRLF) + "q" + kCRLF + w + " 0 0 " + h + " 0 0 " + "cm" + kCRLF + "/Img0" + " Do" + kCRLF +
                "Q";
    } else if (const auto bitmap = std::find_if(FBitmapPatterns.begin(), FBitmapPatterns.end(),
                                                [&](const auto& entry) { return entry.first == name; });
               bitmap != FBitmapPatterns.end()) {
      // The tile as an inline image over one cell of its pixels, each pixel one input pixel of the page, the
      // tiles laid from the page's top left corner as the drawing lays them.
      const Bitmap& tile = *bitmap->second;
      const int w = tile.GetWidth(), h = tile.GetHeight();
      const double unit = PixelToPointX(1.0);
      const double pageHeight = PixelToPointY(0, GetPage().GetStoredHeight()) * sy;
      const double shift = std::fmod(pageHeight, h * unit * sy);
      entries = "/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/Resources << /ProcSet [/PDF /ImageC] >>" +
                std::string("/BBox [0 0 ") + std::to_string(w) + " " + std::to_string(h) + "]/XStep " +
                std::to_string(w) + "/YStep " + std::to_string(h) + "/Matrix [" + Num(unit * sx) + " 0 0 " +
                Num(unit * sy) + " 0 " + Num(shift) + "]";
      content = "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm BI /W " + std::to_string(w) +
                " /H " + std::to_string(h) + " /CS /RGB /BPC 8 ID ";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Over white where the tile is not opaque.
          const Argb pixel = tile.GetPixel(x, y);
          const unsigned alpha = pixel >> 24;
          for (const int shiftBits : {16, 8, 0})
            content += char((((pixel >> shiftBits) & 0xFF) * alpha + 255 * (255 - alpha)) / 255);
        }
      content += "\nEI Q";
    } else {
      continue;  // left to the missing-object pass
    }
    WriteStreamObj(objNo, entries, Bytes(content));
  }
}

// --- Page background ---

void TkwCustomPDFEngine::DrawPageBackground() {
  const TkwPageItem* pageItem = GetPageItem(GetCurrentPage() - 1);
  const TkwPageSettings& page = pageItem ? pageItem->GetSettings() : GetPage();
  // The page in content units, which the page's first "cm" maps onto its media box.
  const double w = PixelToPointX(page.GetStoredWidth()), h = PixelToPointY(0, page.GetStoredHeight());
  std::string text;
  if (GetBackgroundColor() != TColor(0x1FFFFFFF)) {
    text += GetCSForFill(ColorToPDFRGB(GetBackgroundColor())) + " " + Num(0) + " " + Num(0) + " " + Num(w) + " " +
            Num(h) + " re f " + kCRLF;
  }
  const Bitmap* picture = GetBackgroundImage();
  if (picture && !picture->IsEmpty()) {
    using D = TkwBackgroundDisplayType;
    const D type = GetBackgroundImageDisplayType();
    const double pw = picture->GetWidth(), ph = picture->GetHeight();
    double top = 0, left = 0;
    if (type == D::dtTopLeft || type == D::dtTopCenter || type == D::dtTopRight) top = h - ph;
    if (type == D::dtCenterLeft || type == D::dtCenter || type == D::dtCenterRight) top = h / 2 - ph / 2;
    if (type == D::dtTopCenter || type == D::dtCenter || type == D::dtBottomCenter) left = w / 2 - pw / 2;
    if (type == D::dtTopRight || type == D::dtCenterRight || type == D::dtBottomRight) left = w - pw;
    top = std::max(top, 0.0);
    left = std::max(left, 0.0);
    if (FBGImageObj <= 0) FBGImageObj = WriteBackgroundImage(*picture);
    // A picture that overflows the page either way is fitted into the page.
    const bool overflows = w < pw + left || h < ph + top;
    const double cellWidth = overflows ? w : pw, cellHeight = overflows ? h : ph;
    if (overflows) left = top = 0;
    FBackgroundImageLeft = left;
    FBackgroundImageTop = top;
    FBackgroundImageWidth = cellWidth;
    FBackgroundImageHeight = cellHeight;
    // A tiled picture covers the whole page; the others fill their one cell.
    const bool tile = type == D::dtTile && !overflows;
    text += std::string("/CSP cs /") + kBackgroundPattern + " scn " + Num(tile ? 0 : left) + " " +
            Num(tile ? 0 : top) + " " + Num(tile ? w : cellWidth) + " " + Num(tile ? h : cellHeight) + " re f";
  }
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q ");
}

// --- Poly shapes ---

void TkwCustomPDFEngine::RenderPolyShapeItem(TkwPolyShapeItem& item, bool closed) {
  const auto& shapes = item.GetShapes();
  if (shapes.empty() || !shapes.front()) return;
  const TkwShapeItem& first = *shapes.front();
  const CanvasPen& pen = first.GetPen();
  const EngineBrush* brush = closed ? first.GetBrush() : nullptr;
  const bool strokes = pen.Style != CanvasPenStyle::Clear;
  const bool fills = brush && brush->Style != CanvasBrushStyle::Clear;
  if (InPath()) {
    for (const auto& shape : shapes) {
      const TkwPoints points = shape ? shape->GetPoints() : TkwPoints{};
      if (points.empty()) continue;
      PathMoveTo(points[0].X, points[0].Y);
      for (std::size_t i = 1; i < points.size(); ++i) PathLineTo(points[i].X, points[i].Y);
      if (closed) {
        FPath += "h ";
        FCurrentPoint = points[0];
      }
    }
    return;
  }
  if (!strokes && !fills) return;
  // The join and cap are the first part's, not those of the shape rendered before.
  FPenJoin = first.GetPenJoinStyle();
  FPenCap = first.GetPenCapStyle();
  std::string path;
  for (const auto& shape : shapes) {
    const TkwPoints points = shape ? shape->GetPoints() : TkwPoints{};
    if (points.empty()) continue;
    for (std::size_t i = 0; i < points.size(); ++i) path += PointStr(points[i].X, points[i].Y) + (i == 0 ? " m " : " l ");
    // Each closed part returns to its start and is closed, so every corner is joined.
    if (closed) path += PointStr(points[0].X, points[0].Y) + " l h ";
  }
  if (path.empty()) return;
  std::string text = AddOpacityGState(first.GetLineArtSettings().GetOpacity());
  if (!text.empty()) text += kCRLF;
  if (strokes) text += PenSetup(pen);
  if (fills) {
    const std::string fill = brush->Style == CanvasBrushStyle::Solid && !brush->Pattern
                                 ? GetCSForFill(ColorToPDFRGB(brush->Color))
                                 : HatchFillText(*brush);
    text += fill + kCRLF + path + kCRLF + (item.GetFillAlternate() ? "f*" : "f") + kCRLF;
  }
  if (strokes) text += path + (closed ? "s" : "S");
  // Each item keeps its colours and opacity to itself, inside a clip too.
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q");
}

void TkwCustomPDFEngine::RenderPolyPolygon(TkwPolyPolygonItem& item) {
  const auto counts = item.GetNoPoints();
  const auto all = item.GetPointArray();
  // Counts that claim more points than the item holds end the list.
  std::vector<std::span<const TkwPoint>> parts;
  std::size_t used = 0;
  for (int i = 1; i <= item.GetNoPoly() && std::size_t(i) < counts.size(); ++i) {
    const int count = counts[std::size_t(i)];
    if (count < 0 || used + std::size_t(count) > all.size()) break;
    if (count > 0) parts.push_back(all.subspan(used, std::size_t(count)));
    used += std::size_t(count);
  }
  if (InPath()) {
    for (const auto part : parts) {
      PathMoveTo(part[0].X, part[0].Y);
      for (std::size_t i = 1; i < part.size(); ++i) PathLineTo(part[i].X, part[i].Y);
      FPath += "h ";
      FCurrentPoint = part[0];
    }
    return;
  }
  const EngineBrush& brush = item.GetBrush();
  const CanvasPen& pen = item.GetPen();
  const bool strokes = pen.Style != CanvasPenStyle::Clear;
  const bool fills = brush.Style != CanvasBrushStyle::Clear;
  if (parts.empty() || (!strokes && !fills)) return;
  std::string path;
  for (const auto part : parts) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      path += PointStr(part[i].X, part[i].Y) + (i == 0 ? " m " : " l ") + kCRLF;
    }
    path += std::string("h") + kCRLF;
  }
  std::string text = AddOpacityGState(GetLineArtSettings().GetOpacity());
  if (!text.empty()) text += kCRLF;
  if (fills) {
    const std::string fill = brush.Style == CanvasBrushStyle::Solid && !brush.Pattern
                                 ? GetCSForFill(ColorToPDFRGB(brush.Color))
                                 : HatchFillText(brush);
    text += fill + kCRLF + path + (item.GetFillAlternate() ? "f*" : "f") + kCRLF;
  }
  if (strokes) text += PenSetup(pen) + path + "s";
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q ");
}

}  // namespace kw::writer
