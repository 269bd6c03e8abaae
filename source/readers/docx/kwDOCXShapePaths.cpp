#include "kwDOCXShapePaths.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Numbers.h"

namespace kw {
namespace {

using Kind = TkwPathPointKind;

// Collects the figures of one path, dropping what follows the point budget and closes without a figure.
class TFigureSink {
 public:
  TFigureSink(double originX, double originY, double sizeX, double sizeY, std::size_t& budget)
      : FOriginX(originX), FOriginY(originY), FSizeX(sizeX), FSizeY(sizeY), FBudget(budget) {}

  bool HasFigure() const noexcept { return FHasFigure; }
  TkwShapePath& GetPath() noexcept { return FPath; }

  void MoveTo(double x, double y) {
    if (!Add(Kind::ppMoveTo, x, y)) return;
    FHasFigure = true;
    FStartX = x;
    FStartY = y;
  }
  void LineTo(double x, double y) {
    if (FHasFigure) Add(Kind::ppLineTo, x, y);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!FHasFigure || FBudget < 3) return;
    Add(Kind::ppCurveTo, x1, y1);
    Add(Kind::ppCurveTo, x2, y2);
    Add(Kind::ppCurveTo, x3, y3);
  }
  // A quadratic curve from the current point as the cubic curve it equals.
  void QuadTo(double cx, double cy, double x, double y) {
    if (!FHasFigure) return;
    const double x0 = FLastX, y0 = FLastY;
    CurveTo(x0 + (cx - x0) * 2 / 3, y0 + (cy - y0) * 2 / 3, x + (cx - x) * 2 / 3, y + (cy - y) * 2 / 3, x, y);
  }
  // The current point goes back to the figure's start.
  void Close() {
    if (!FHasFigure || FPath.Points.back().Kind == Kind::ppClose || !Add(Kind::ppClose, FStartX, FStartY)) return;
    FLastX = FStartX;
    FLastY = FStartY;
  }
  double GetLastX() const noexcept { return FLastX; }
  double GetLastY() const noexcept { return FLastY; }

 private:
  bool Add(Kind kind, double x, double y) {
    if (FBudget == 0) return false;
    --FBudget;
    if (kind != Kind::ppClose) {
      FLastX = x;
      FLastY = y;
    }
    FPath.Points.push_back({kind, Fraction(x, FOriginX, FSizeX), Fraction(y, FOriginY, FSizeY)});
    return true;
  }

  // Where value lies across the box; points far outside it (or sums of huge numbers that overflowed) are kept
  // within kMaxBoxes boxes of it, so the drawing side never sees a value it cannot draw.
  static double Fraction(double value, double origin, double size) {
    constexpr double kMaxBoxes = 1e3;
    const double fraction = (value - origin) / size;
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction, -kMaxBoxes, kMaxBoxes);
  }

  double FOriginX, FOriginY, FSizeX, FSizeY;
  std::size_t& FBudget;
  TkwShapePath FPath;
  bool FHasFigure = false;
  double FLastX = 0, FLastY = 0;
  double FStartX = 0, FStartY = 0;
};

std::optional<double> Coordinate(PXMLNode point, std::string_view name) {
  const auto text = DOCXAttr(point, name);
  const auto value = text ? DOCXNumber(*text) : std::nullopt;
  if (!value || !std::isfinite(static_cast<double>(*value))) return std::nullopt;
  return static_cast<double>(*value);
}

// The "a:pt" children of a command, count of them, all numeric; false otherwise.
bool CommandPoints(PXMLNode command, std::size_t count, double (&xy)[6]) {
  std::size_t found = 0;
  for (PXMLNode child = command.GetFirstChild(); child && found < count; child = child.GetNextSibling()) {
    if (!child.IsElement() || child.GetNodeName() != "a:pt") continue;
    const auto x = Coordinate(child, "x");
    const auto y = Coordinate(child, "y");
    if (!x || !y) return false;
    xy[2 * found] = *x;
    xy[2 * found + 1] = *y;
    ++found;
  }
  return found == count;
}

bool IsFalse(std::optional<std::string_view> value) {
  return value && (*value == "0" || *value == "false" || *value == "none");
}

void ReadCustomPath(PXMLNode path, double extentX, double extentY, std::size_t& budget,
                    std::vector<TkwShapePath>& paths) {
  const double w = Coordinate(path, "w").value_or(0);
  const double h = Coordinate(path, "h").value_or(0);
  const double sizeX = w > 0 ? w : extentX;
  const double sizeY = h > 0 ? h : extentY;
  if (!(sizeX > 0) || !(sizeY > 0)) return;
  TFigureSink sink(0, 0, sizeX, sizeY, budget);
  for (PXMLNode command = path.GetFirstChild(); command; command = command.GetNextSibling()) {
    if (!command.IsElement()) continue;
    const std::string_view name = command.GetNodeName();
    double xy[6] = {};
    if (name == "a:moveTo") {
      if (CommandPoints(command, 1, xy)) sink.MoveTo(xy[0], xy[1]);
    } else if (name == "a:lnTo") {
      if (CommandPoints(command, 1, xy)) sink.LineTo(xy[0], xy[1]);
    } else if (name == "a:cubicBezTo") {
      if (CommandPoints(command, 3, xy)) sink.CurveTo(xy[0], xy[1], xy[2], xy[3], xy[4], xy[5]);
    } else if (name == "a:quadBezTo") {
      if (CommandPoints(command, 2, xy)) sink.QuadTo(xy[0], xy[1], xy[2], xy[3]);
    } else if (name == "a:close") {
      sink.Close();
    }
  }
  if (!sink.HasFigure()) return;
  TkwShapePath& made = sink.GetPath();
  made.Filled = DOCXAttr(path, "fill").value_or("norm") != "none";
  made.Stroked = !IsFalse(DOCXAttr(path, "stroke"));
  paths.push_back(std::move(made));
}

// The arity of a VML path command, or nothing for a command this reader does not follow.
std::optional<int> VMLArity(std::string_view command) {
  if (command == "m" || command == "l" || command == "r" || command == "t") return 2;
  if (command == "c" || command == "v") return 6;
  if (command == "x" || command == "e" || command == "nf" || command == "ns") return 0;
  return std::nullopt;
}

// The numbers after a command up to the next letter: separated by commas or blanks, an empty place before,
// between or after commas counting 0 ("l21600," is 21600, 0); nothing when one is not a plain number (a
// formula).
std::optional<std::vector<double>> VMLNumbers(std::string_view text) {
  std::vector<double> values;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view piece = text.substr(start, comma - start);
    start = comma + 1;
    bool any = false;
    for (std::size_t at = 0; at < piece.size();) {
      const std::size_t blank = std::min(piece.find(' ', at), piece.size());
      const std::string_view number = piece.substr(at, blank - at);
      at = blank + 1;
      if (number.empty()) continue;
      const std::optional<double> value = TryStrToFloat(number);
      if (!value || !std::isfinite(*value)) return std::nullopt;
      values.push_back(*value);
      any = true;
    }
    if (!any) values.push_back(0);
  }
  return values;
}

bool IsLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The command at the start of text: "nf" and "ns", else one letter.
std::string_view VMLCommand(std::string_view text) {
  return text.substr(0, text.starts_with("nf") || text.starts_with("ns") ? 2 : 1);
}

}  // namespace

std::vector<TkwShapePath> ReadDOCXCustomGeometry(PXMLNode custGeom, double extentX, double extentY) {
  std::vector<TkwShapePath> paths;
  std::size_t budget = kMaxShapePathPoints;
  for (PXMLNode path = custGeom.FindChild("a:pathLst").GetFirstChild(); path; path = path.GetNextSibling())
    if (path.IsElement() && path.GetNodeName() == "a:path") ReadCustomPath(path, extentX, extentY, budget, paths);
  return paths;
}

std::vector<TkwShapePath> ReadVMLPath(std::string_view path, double originX, double originY, double sizeX,
                                      double sizeY) {
  std::vector<TkwShapePath> paths;
  if (!(sizeX > 0) || !(sizeY > 0) || !std::isfinite(sizeX) || !std::isfinite(sizeY)) return paths;
  std::size_t budget = kMaxShapePathPoints;
  std::optional<TFigureSink> sink;
  bool filled = true, stroked = true;
  const auto finish = [&]() {
    if (sink && sink->HasFigure()) {
      sink->GetPath().Filled = filled;
      sink->GetPath().Stroked = stroked;
      paths.push_back(std::move(sink->GetPath()));
    }
    sink.reset();
    filled = stroked = true;
  };
  std::size_t at = 0;
  while (at < path.size()) {
    if (!IsLetter(path[at])) {
      // Numbers before any command, or a formula reference: no path this reader can follow.
      if (path[at] == ' ' || path[at] == ',') {
        ++at;
        continue;
      }
      return {};
    }
    const std::string_view command = VMLCommand(path.substr(at));
    const std::optional<int> arity = VMLArity(command);
    if (!arity) return {};
    at += command.size();
    std::size_t end = at;
    while (end < path.size() && !IsLetter(path[end])) ++end;
    const std::optional<std::vector<double>> numbers = VMLNumbers(path.substr(at, end - at));
    at = end;
    if (!numbers) return {};
    if (!sink) sink.emplace(originX, originY, sizeX, sizeY, budget);
    if (command == "e") {
      finish();
      continue;
    }
    if (command == "x") sink->Close();
    if (command == "nf") filled = false;
    if (command == "ns") stroked = false;
    if (*arity == 0) continue;
    std::vector<double> values = *numbers;
    // A command with too few numbers takes 0 for the missing ones; more numbers repeat the command.
    if (values.size() < static_cast<std::size_t>(*arity)) values.resize(*arity, 0);
    for (std::size_t i = 0; i + *arity <= values.size(); i += *arity) {
      const double* v = &values[i];
      const double x = sink->GetLastX(), y = sink->GetLastY();
      if (command == "m") sink->MoveTo(v[0], v[1]);
      else if (command == "t") sink->MoveTo(x + v[0], y + v[1]);
      else if (command == "l") sink->LineTo(v[0], v[1]);
      else if (command == "r") sink->LineTo(x + v[0], y + v[1]);
      else if (command == "c") sink->CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
      else sink->CurveTo(x + v[0], y + v[1], x + v[2], y + v[3], x + v[4], y + v[5]);
    }
  }
  finish();
  return paths;
}

}  // namespace kw
