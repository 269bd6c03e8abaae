// Shapes, pens, brushes, opacity, recorded paths and clips of the PDF engine as content-stream operators.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kwvCustomPDFEngine.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

constexpr const char* kCRLF = "\r\n";

std::string Num(double value) { return TkwCustomPDFEngine::FloatToPDFStr(value); }

bool Strokes(const CanvasPen* pen) noexcept { return pen && pen->Style != CanvasPenStyle::Clear; }
bool Fills(const EngineBrush* brush) noexcept { return brush && brush->Style != CanvasBrushStyle::Clear; }

// Control points of an ellipse in page coordinates (y upwards) drawn as four Bezier quarters.
struct TEllipsePoints {
  double Left, Right, Xc, YTop, YBottom, Yc, Xc1, Xc2, Yc1, Yc2;
};

TEllipsePoints GetEllipsePoints(double x1, double y1, double x2, double y2) noexcept {
  const long double k = (std::sqrt(2.0L) - 1.0L) * 4.0L / 3.0L;
  TEllipsePoints e{};
  e.Left = std::min(x1, x2);
  e.Right = std::max(x1, x2);
  e.Xc = (x1 + x2) / 2;
  e.YTop = std::max(y1, y2);
  e.YBottom = std::min(y1, y2);
  e.Yc = (y1 + y2) / 2;
  const double kx = double((e.Xc - e.Left) * k);
  const double ky = double((e.YTop - e.Yc) * k);
  e.Xc1 = e.Xc - kx;
  e.Xc2 = e.Xc + kx;
  e.Yc1 = e.Yc + ky;
  e.Yc2 = e.Yc - ky;
  return e;
}

// The four quarters from the top, clockwise on the page, each followed by a blank.
std::string EllipseCurves(const TEllipsePoints& e) {
  using E = TkwCustomPDFEngine;
  return E::GetCurveToStr(e.Xc2, e.YTop, e.Right, e.Yc1, e.Right, e.Yc) + " " +
         E::GetCurveToStr(e.Right, e.Yc2, e.Xc2, e.YBottom, e.Xc, e.YBottom) + " " +
         E::GetCurveToStr(e.Xc1, e.YBottom, e.Left, e.Yc2, e.Left, e.Yc) + " " +
         E::GetCurveToStr(e.Left, e.Yc1, e.Xc1, e.YTop, e.Xc, e.YTop) + " ";
}

double Rad(double degrees) noexcept { return degrees * std::numbers::pi / 180.0; }

// One Bezier piece of the ellipse arc from angle a1 to a2 (degrees), the point of angle a lying at
// (xc - rx cos a, yc - ry sin a).
std::string GetArcSegmentStr(double xc, double yc, double rx, double ry, double a1, double a2) {
  const double delta = Rad(a2 - a1);
  const double k = a1 == a2 ? 0.0 : 4.0 / 3.0 * (1 - std::cos(delta / 2)) / std::sin(delta / 2);
  const double c1 = std::cos(Rad(a1)), s1 = std::sin(Rad(a1));
  const double c2 = std::cos(Rad(a2)), s2 = std::sin(Rad(a2));
  return TkwCustomPDFEngine::GetCurveToStr(xc - rx * (c1 - k * s1), yc - ry * (s1 + k * c1), xc - rx * (c2 + k * s2),
                                           yc - ry * (s2 - k * c2), xc - rx * c2, yc - ry * s2);
}

}  // namespace

// --- Text builders ---

std::string TkwCustomPDFEngine::GetCSForFill(std::string_view rgb) {
  if (IsPDFALevel(GetPDFPreferences().GetVersion())) return "/CS0 cs " + std::string(rgb) + " scn";
  return std::string(rgb) + " rg";
}

std::string TkwCustomPDFEngine::GetCSForStroke(std::string_view rgb) {
  if (IsPDFALevel(GetPDFPreferences().GetVersion())) return "/CS0 CS " + std::string(rgb) + " SCN";
  return std::string(rgb) + " RG";
}

std::string TkwCustomPDFEngine::GetPenStyleStr(CanvasPenStyle style, std::span<const double> dashes) const {
  std::string text;
  if (!dashes.empty()) {
    text = "[";
    for (std::size_t i = 0; i < dashes.size(); ++i)
      text += (i > 0 ? " " : "") + Num(dashes[i] * GetPixelToPointMultiplier());
    text += "]0";
  } else {
    switch (style) {
      case CanvasPenStyle::Solid: text = "[]0"; break;
      case CanvasPenStyle::Dash: text = "[16 8]0"; break;
      case CanvasPenStyle::Dot: text = "[3 4]0"; break;
      case CanvasPenStyle::DashDot: text = "[8 4 2 4]0"; break;
      case CanvasPenStyle::DashDotDot: text = "[8 4 2 4 2 8]0"; break;
      default: break;
    }
  }
  if (!text.empty()) text += " d ";
  switch (GetPenJoin()) {
    case TkwPenJoinStyle::pjsBevel: text += "2 j "; break;
    case TkwPenJoinStyle::pjsMiter: text += "0 j "; break;
    case TkwPenJoinStyle::pjsRound: text += "1 j "; break;
    default: break;
  }
  switch (GetPenCap()) {
    case TkwPenCapStyle::pcsRound: text += "1 J "; break;
    case TkwPenCapStyle::pcsSquare: text += "2 J "; break;
    case TkwPenCapStyle::pcsFlat: text += "0 J "; break;
    default: break;
  }
  return text;
}

std::string TkwCustomPDFEngine::AddOpacityGState(int opacity) {
  // PDF/A-1 allows no transparency: such files are drawn opaque.
  if (opacity >= 100 || GetPDFPreferences().GetVersion() == TkwPDFSubVersion::sPDFA_VER1B) return {};
  opacity = std::max(opacity, 0);
  if (const auto known = FOpacityTags.find(opacity); known != FOpacityTags.end()) return known->second + " gs";
  auto state = std::make_unique<TkwPDGState>();
  state->SetTag("/GSa" + std::to_string(opacity));
  state->SetObjNo(NextObjNo());
  const std::string value = FloatToStrDot(opacity / 100.0);
  WriteObjStr(std::string("/Type") + kCRLF + "/ExtGState" + kCRLF + "/ca " + value + kCRLF + "/CA " + value + kCRLF,
              state->GetObjNo(), true);
  const std::string tag = state->GetTag();
  FOpacityTags[opacity] = tag;
  GetPDGStateList().push_back(std::move(state));
  return tag + " gs";
}

std::string TkwCustomPDFEngine::AddBlendModeGState(BlendMode mode) {
  // PDF/A-1 allows no blend mode other than Normal.
  if (mode == BlendMode::Normal || GetPDFPreferences().GetVersion() == TkwPDFSubVersion::sPDFA_VER1B) return {};
  const std::string name(BlendModeName(mode));
  if (const auto known = FBlendModeTags.find(mode); known != FBlendModeTags.end()) return known->second + " gs";
  auto state = std::make_unique<TkwPDGState>();
  state->SetTag("/GSb" + name);
  state->SetObjNo(NextObjNo());
  WriteObjStr(std::string("/Type") + kCRLF + "/ExtGState" + kCRLF + "/BM /" + name + kCRLF, state->GetObjNo(), true);
  const std::string tag = state->GetTag();
  FBlendModeTags[mode] = tag;
  GetPDGStateList().push_back(std::move(state));
  return tag + " gs";
}

std::string TkwCustomPDFEngine::GetClosedPathPaintOp(const CanvasPen* pen, const EngineBrush* brush, bool closed) {
  if (Fills(brush) && Strokes(pen)) return "b*";
  if (Fills(brush)) return "f*";
  if (Strokes(pen)) return closed ? "s" : "S";
  return "n";
}

std::string TkwCustomPDFEngine::GetCurveToStr(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (x2 == x3 && y2 == y3) return Num(x1) + " " + Num(y1) + " " + Num(x3) + " " + Num(y3) + " y";
  return Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + Num(x3) + " " + Num(y3) + " c";
}

double TkwCustomPDFEngine::GetPointAngle(double px, double py, double xc, double yc) noexcept {
  if (px > xc) {
    double angle = std::atan((py - yc) / (px - xc)) * 180.0 / std::numbers::pi + 360.0;
    if (angle >= 360.0) angle -= 360.0;
    return angle;
  }
  if (px == xc) return py > yc ? 90.0 : 270.0;
  return std::atan((py - yc) / (px - xc)) * 180.0 / std::numbers::pi + 180.0;
}

std::string TkwCustomPDFEngine::PointStr(double x, double y) const {
  return Num(PixelToPointX(x)) + " " + Num(PixelToPointY(GetCurrentPage(), y));
}

std::string TkwCustomPDFEngine::PenSetup(const CanvasPen& pen, const TkwPenGeometry* geometry) {
  double width = pen.Width != 0 ? pen.Width * GetPixelToPointMultiplier() : 0.001;
  if (geometry != nullptr && geometry->Width > 0) width = geometry->Width * GetPixelToPointMultiplier();
  const std::span<const double> dashes = geometry != nullptr ? std::span<const double>(geometry->Dashes)
                                                             : std::span<const double>();
  return GetPenStyleStr(pen.Style, dashes) + Num(width) + " w " + GetCSForStroke(ColorToPDFRGB(pen.Color)) + " ";
}

std::string TkwCustomPDFEngine::FillSetup(const EngineBrush& brush, bool& hatched) {
  hatched = false;
  if (brush.Style == CanvasBrushStyle::Clear) return {};
  if (const std::string bitmap = RegisterBitmapPattern(brush); !bitmap.empty()) {
    hatched = true;
    return "/Pattern cs /" + bitmap + " scn ";
  }
  if (brush.Style != CanvasBrushStyle::Solid) {
    if (const std::string opaque = RegisterOpaqueHatch(brush); !opaque.empty()) {
      hatched = true;
      return "/Pattern cs /" + opaque + " scn ";
    }
    if (const std::string name = RegisterPattern(brush.Style); !name.empty()) {
      hatched = true;
      return "/CSP cs " + ColorToPDFRGB(brush.Color) + " /" + name + " scn ";
    }
  }
  return GetCSForFill(ColorToPDFRGB(brush.Color)) + " ";
}

std::string TkwCustomPDFEngine::OpacitySetup() {
  const std::string state = AddOpacityGState(GetLineArtSettings().GetOpacity());
  return state.empty() ? state : state + kCRLF;
}

std::string TkwCustomPDFEngine::ArcPathStr(double x1, double y1, double x2, double y2, double x3, double y3,
                                           double x4, double y4) const {
  const int page = GetCurrentPage();
  const double X1 = PixelToPointX(x1), Y1 = PixelToPointY(page, y1), X2 = PixelToPointX(x2),
               Y2 = PixelToPointY(page, y2);
  const double X3 = PixelToPointX(x3), Y3 = PixelToPointY(page, y3), X4 = PixelToPointX(x4),
               Y4 = PixelToPointY(page, y4);
  const double xc = (X1 + X2) / 2, yc = (Y1 + Y2) / 2;
  const double rx = std::fabs(X1 - X2) / 2, ry = std::fabs(Y1 - Y2) / 2;
  const double t = GetPointAngle(X3, Y3, xc, yc) + 180;
  double v = GetPointAngle(X4, Y4, xc, yc) + 180;
  while (v <= t) v += 360;
  std::string text = Num(xc - rx * std::cos(Rad(t))) + " " + Num(yc - ry * std::sin(Rad(t))) + " m";
  double a = t;
  for (; v - a > 90; a += 90) text += " " + GetArcSegmentStr(xc, yc, rx, ry, a, a + 90);
  if (v != a) text += " " + GetArcSegmentStr(xc, yc, rx, ry, a, v);
  return text;
}

// --- Path recording ---

void TkwCustomPDFEngine::ResetVectorState() noexcept {
  FPathStatus = TPathStatus::psNoPath;
  FPath.clear();
  FHasCurrentPoint = false;
  FIsPathClosed = false;
  FClipLevels.clear();
}

void TkwCustomPDFEngine::PathMoveTo(double x, double y) {
  FPath += PointStr(x, y) + " m ";
  FCurrentPoint = {x, y};
  if (!FHasCurrentPoint) FInitialPos = FCurrentPoint;
  FHasCurrentPoint = true;
}

void TkwCustomPDFEngine::PathStart(double x, double y) {
  if (!FHasCurrentPoint || !(FCurrentPoint == TkwPoint{x, y})) PathMoveTo(x, y);
}

void TkwCustomPDFEngine::PathLineTo(double x, double y) {
  if (!FHasCurrentPoint) {
    PathMoveTo(x, y);
    return;
  }
  FPath += PointStr(x, y) + " l ";
  FCurrentPoint = {x, y};
}

// --- Shapes ---

void TkwCustomPDFEngine::PaintClosedShape(const std::string& path, const CanvasPen& pen, const EngineBrush* brush) {
  if (!Strokes(&pen) && !Fills(brush)) return;
  std::string text = OpacitySetup();
  bool hatched = false;
  if (Fills(brush)) text += FillSetup(*brush, hatched) + path + " f ";
  if (Strokes(&pen)) text += PenSetup(pen) + path + (hatched ? " B" : " s");
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q");
}

void TkwCustomPDFEngine::RenderLine(double x1, double y1, double x2, double y2, const CanvasPen& pen) {
  if (InPath()) {
    PathStart(x1, y1);
    PathLineTo(x2, y2);
    return;
  }
  if (!Strokes(&pen)) return;
  WriteContent(std::string(kCRLF) + "q " + PenSetup(pen) + PointStr(x1, y1) + " m " + PointStr(x2, y2) + " l S" +
               kCRLF + "Q");
}

void TkwCustomPDFEngine::RenderRectangle(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                                         const EngineBrush* brush) {
  const std::string path = PointStr(x1, y2) + " " + Num(PixelToPointX(x2 - x1)) + " " +
                           Num(PixelToPointY(0, y2 - y1)) + " re";
  if (InPath()) {
    FPath += path + " ";
    // "re" leaves the path standing at its first corner.
    FCurrentPoint = {x1, y2};
    FHasCurrentPoint = true;
    return;
  }
  if (!Strokes(&pen) && !Fills(brush)) return;
  std::string text = OpacitySetup();
  bool hatched = false;
  if (Fills(brush)) text += FillSetup(*brush, hatched) + path + " f ";
  if (Strokes(&pen)) {
    const double width = pen.Width != 0 ? pen.Width * GetPixelToPointMultiplier() : 0.001;
    text += GetPenStyleStr(pen.Style) + Num(width) + " w  " + GetCSForStroke(ColorToPDFRGB(pen.Color)) + " " + path +
            (hatched ? " B" : " s");
  }
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q");
}

void TkwCustomPDFEngine::RenderRoundRect(double x1, double y1, double x2, double y2, double x3, double y3,
                                         const CanvasPen& pen, const EngineBrush* brush) {
  double w = x3, h = y3;
  if (std::fabs(x2 - x1) < w) w = std::fabs(x2 - x1) + 1;
  if (std::fabs(y2 - y1) < h) h = std::fabs(y2 - y1) + 1;
  const int page = GetCurrentPage();
  const TEllipsePoints e =
      GetEllipsePoints(PixelToPointX(x1), PixelToPointY(page, y1), PixelToPointX(x1 + w), PixelToPointY(page, y1 + h));
  const double dx = PixelToPointX(x2 - x1 - w), dy = PixelToPointY(0, y2 - y1 - h);
  const auto pt = [](double x, double y) { return Num(x) + " " + Num(y); };
  std::string path = pt(e.Xc, e.YTop) + " m " + pt(e.Xc + dx, e.YTop) + " l ";
  path += GetCurveToStr(e.Xc2 + dx, e.YTop, e.Right + dx, e.Yc1, e.Right + dx, e.Yc) + " ";
  path += pt(e.Right + dx, e.Yc - dy) + " l ";
  path += GetCurveToStr(e.Right + dx, e.Yc2 - dy, e.Xc2 + dx, e.YBottom - dy, e.Xc + dx, e.YBottom - dy) + " ";
  path += pt(e.Xc, e.YBottom - dy) + " l ";
  path += GetCurveToStr(e.Xc1, e.YBottom - dy, e.Left, e.Yc2 - dy, e.Left, e.Yc - dy) + " ";
  path += pt(e.Left, e.Yc) + " l ";
  path += GetCurveToStr(e.Left, e.Yc1, e.Xc1, e.YTop, e.Xc, e.YTop);
  PaintClosedShape(path, pen, brush);
}

void TkwCustomPDFEngine::RenderEllipse(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                                       const EngineBrush* brush) {
  const int page = GetCurrentPage();
  const TEllipsePoints e =
      GetEllipsePoints(PixelToPointX(x1), PixelToPointY(page, y1), PixelToPointX(x2), PixelToPointY(page, y2));
  // The figure starts at the top of the ellipse, where its first quarter begins.
  const std::string path = Num(e.Xc) + " " + Num(e.YTop) + " m " + EllipseCurves(e);
  if (InPath()) {
    FPath += path + "h ";
    FCurrentPoint = {(x1 + x2) / 2, std::min(y1, y2)};
    FHasCurrentPoint = true;
    return;
  }
  if (!Strokes(&pen) && !Fills(brush)) return;
  std::string text = OpacitySetup();
  bool hatched = false;
  if (Fills(brush)) text += FillSetup(*brush, hatched) + path + " f";
  if (Strokes(&pen)) {
    if (!text.empty() && text.back() != '\n') text += " ";
    text += PenSetup(pen) + path + (hatched ? " B" : " s");
  }
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q");
}

void TkwCustomPDFEngine::RenderPolygon(std::span<const TkwPoint> points, const EngineBrush* brush,
                                       const CanvasPen& pen, bool closed) {
  if (points.empty()) return;
  if (InPath()) {
    PathStart(points[0].X, points[0].Y);
    for (std::size_t i = 1; i < points.size(); ++i) PathLineTo(points[i].X, points[i].Y);
    if (closed) {
      FPath += "h ";
      FCurrentPoint = points[0];
    }
    return;
  }
  std::string path = PointStr(points[0].X, points[0].Y) + " m ";
  for (std::size_t i = 1; i < points.size(); ++i) path += PointStr(points[i].X, points[i].Y) + " l ";
  if (!closed) {
    if (!Strokes(&pen)) return;
    WriteContent(std::string(kCRLF) + "q" + kCRLF + PenSetup(pen) + path + " S " + kCRLF + "Q ");
    return;
  }
  if (!Strokes(&pen) && !Fills(brush)) return;
  path += PointStr(points[0].X, points[0].Y) + " l ";
  std::string text = OpacitySetup();
  bool hatched = false;
  if (Fills(brush)) text += FillSetup(*brush, hatched);
  if (Strokes(&pen)) text += PenSetup(pen);
  // Filled even-odd, as the polygon fill mode defaults to alternate.
  text += path + (Fills(brush) ? (Strokes(&pen) ? "B*" : "f*") : "s");
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q ");
}

void TkwCustomPDFEngine::RenderArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                   double y4, const CanvasPen& pen) {
  if (!Strokes(&pen)) return;
  const std::string text = OpacitySetup() + PenSetup(pen) + ArcPathStr(x1, y1, x2, y2, x3, y3, x4, y4) + " S";
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + kCRLF + "Q");
}

void TkwCustomPDFEngine::RenderPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                   double y4, const CanvasPen& pen, const EngineBrush* brush) {
  const int page = GetCurrentPage();
  const double xc = (PixelToPointX(x1) + PixelToPointX(x2)) / 2;
  const double yc = (PixelToPointY(page, y1) + PixelToPointY(page, y2)) / 2;
  PaintClosedShape(ArcPathStr(x1, y1, x2, y2, x3, y3, x4, y4) + " " + Num(xc) + " " + Num(yc) + " l", pen, brush);
}

void TkwCustomPDFEngine::RenderChord(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                     double y4, const CanvasPen& pen, const EngineBrush* brush) {
  PaintClosedShape(ArcPathStr(x1, y1, x2, y2, x3, y3, x4, y4), pen, brush);
}

void TkwCustomPDFEngine::RenderPolyBezier(std::span<const TkwPoint> points, const CanvasPen& pen) {
  if (InPath()) {
    if (points.empty()) return;
    PathStart(points[0].X, points[0].Y);
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
      FPath += PointStr(points[i].X, points[i].Y) + " " + PointStr(points[i + 1].X, points[i + 1].Y) + " " +
               PointStr(points[i + 2].X, points[i + 2].Y) + " c ";
      FCurrentPoint = points[i + 2];
    }
    return;
  }
  if (!Strokes(&pen) || points.size() < 4) return;
  std::string text = OpacitySetup() + PenSetup(pen) + PointStr(points[0].X, points[0].Y) + " m ";
  for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
    text += PointStr(points[i].X, points[i].Y) + " " + PointStr(points[i + 1].X, points[i + 1].Y) + " " +
            PointStr(points[i + 2].X, points[i + 2].Y) + " c ";
  }
  WriteContent(std::string(kCRLF) + "q" + kCRLF + text + "S" + kCRLF + "Q ");
}

void TkwCustomPDFEngine::RenderPolyDraw(TkwPolyDrawItem& item) {
  if (!InPath()) return;
  const auto types = item.GetOperations();
  const auto points = item.GetPoints();
  const std::size_t count = std::min(types.size(), points.size());
  for (std::size_t i = 0; i < count;) {
    const TkwPoint p = points[i];
    switch (types[i]) {
      case 6:
        PathMoveTo(p.X, p.Y);
        ++i;
        break;
      case 2:
      case 3:
        PathLineTo(p.X, p.Y);
        if (types[i] == 3) {
          FPath += "h ";
          FIsPathClosed = true;
          FHasCurrentPoint = false;
        }
        ++i;
        break;
      case 4:
        // A Bezier piece takes three points; a truncated one ends the figure.
        if (i + 2 >= count) {
          i = count;
          break;
        }
        if (!FHasCurrentPoint) PathMoveTo(p.X, p.Y);
        FPath += PointStr(p.X, p.Y) + " " + PointStr(points[i + 1].X, points[i + 1].Y) + " " +
                 PointStr(points[i + 2].X, points[i + 2].Y) + " c ";
        FCurrentPoint = points[i + 2];
        if (types[i + 2] == 5) {
          FPath += "h ";
          FIsPathClosed = true;
          FHasCurrentPoint = false;
        }
        i += 3;
        break;
      default: ++i; break;
    }
  }
}

// --- Path bracket ---

void TkwCustomPDFEngine::RenderPath(TkwPathItem& item) {
  const CanvasPen* pen = item.GetPen();
  const EngineBrush* brush = item.GetBrush();
  const bool alternate = item.GetFillAlternate();
  std::string op;
  switch (item.GetPathOperation()) {
    case TkwPathOperation::poBeginPath:
      FPathStatus = TPathStatus::psPathBegins;
      FPath.clear();
      FHasCurrentPoint = false;
      FIsPathClosed = false;
      return;
    case TkwPathOperation::poEndPath:
      if (InPath()) FPathStatus = TPathStatus::psPathEnds;
      return;
    case TkwPathOperation::poCloseFigure:
      if (!InPath()) return;
      FIsPathClosed = true;
      if (FHasCurrentPoint) FPath += "h ";
      FHasCurrentPoint = false;
      return;
    case TkwPathOperation::poAbortPath:
      FPath.clear();
      FPathStatus = TPathStatus::psNoPath;
      return;
    case TkwPathOperation::poSelectClipPath: {
      FPathStatus = TPathStatus::psNoPath;
      const std::string path = std::move(FPath);
      FPath.clear();
      // Every clip takes one level, so that each restore takes back its own; modes other than intersect and
      // copy leave the clip as it is.
      const std::uint32_t mode = item.GetMode();
      OpenClipLevel(mode);
      if (path.empty()) return;
      WriteContent(path + (mode == 1 || mode == 5 ? (alternate ? "W* n" : "W n") : "n") + kCRLF);
      return;
    }
    case TkwPathOperation::poFillPath: op = Fills(brush) ? (alternate ? "h f*" : "h f") : "n"; break;
    case TkwPathOperation::poStrokePath: op = Strokes(pen) ? (FIsPathClosed ? "s" : "S") : "n"; break;
    case TkwPathOperation::poStrokeAndFillPath:
      if (Fills(brush) && Strokes(pen)) {
        op = FIsPathClosed ? (alternate ? "b*" : "b") : (alternate ? "B*" : "B");
      } else if (Fills(brush)) {
        op = alternate ? "f*" : "f";
      } else if (Strokes(pen)) {
        op = FIsPathClosed ? "s" : "S";
      } else {
        op = "n";
      }
      break;
  }
  FPathStatus = TPathStatus::psNoPath;
  const std::string path = std::move(FPath);
  FPath.clear();
  if (path.empty()) return;
  std::string setup;
  if (const std::string state = AddOpacityGState(item.GetOpacity()); !state.empty()) setup += state + kCRLF;
  if (const std::string state = AddBlendModeGState(item.GetBlendMode()); !state.empty()) setup += state + kCRLF;
  bool hatched = false;
  const bool stroke = item.GetPathOperation() != TkwPathOperation::poFillPath && Strokes(pen);
  const bool fill = item.GetPathOperation() != TkwPathOperation::poStrokePath && Fills(brush);
  if (stroke) setup += PenSetup(*pen, &item.GetPenGeometry());
  if (fill) setup += FillSetup(*brush, hatched);
  WriteContent(std::string(kCRLF) + "q" + kCRLF + setup + kCRLF + path + op + kCRLF + "Q");
}

// --- Clips ---

void TkwCustomPDFEngine::PopClipLevels(std::size_t keep) {
  if (FClipLevels.size() <= keep) return;
  WriteContent(kCRLF);
  CloseGraphicsStates(FClipLevels[keep]);
  FClipLevels.resize(keep);
}

void TkwCustomPDFEngine::OpenClipLevel(std::uint32_t mode) {
  // Copy replaces the clip in force; intersect narrows it by one more level.
  if (mode == 5) PopClipLevels(0);
  FClipLevels.push_back(GetGraphicsStateDepth());
  WriteContent(kCRLF);
  OpenGraphicsState();
}

void TkwCustomPDFEngine::RenderClip(TkwClipItem& item) {
  if (item.GetRestore()) {
    if (!FClipLevels.empty()) PopClipLevels(FClipLevels.size() - 1);
    return;
  }
  // Every clip item takes one level, so that each restore takes back its own; an empty copy is no clip,
  // and the modes other than intersect and copy leave the clip as it is.
  const std::uint32_t mode = item.GetMode();
  const int rects = item.GetNoRects();
  OpenClipLevel(mode);
  if ((mode != 1 && mode != 5) || rects <= 0) return;
  std::string path;
  for (int i = rects < 2 ? 0 : 1; i < (rects < 2 ? 1 : rects); ++i) {
    const TRect r = item.GetRects(i);
    path += PointStr(r.Left, r.Top) + " m " + kCRLF + PointStr(r.Right, r.Top) + " l " + kCRLF +
            PointStr(r.Right, r.Bottom) + " l " + kCRLF + PointStr(r.Left, r.Bottom) + " l " + kCRLF +
            PointStr(r.Left, r.Top) + " l " + kCRLF;
  }
  WriteContent(path + "W n" + kCRLF);
}

void TkwCustomPDFEngine::RenderEOF(TkwEOFItem& item) {
  if (item.GetStatus()) PopClipLevels(0);
}

}  // namespace kw::writer
