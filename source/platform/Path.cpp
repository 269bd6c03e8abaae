#include "Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kw {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Parametric angle of the point seen at geometric angle theta from the centre of an a-by-b ellipse.
double ParametricAngle(double theta, double a, double b) {
  if (a == 0 || b == 0) return theta;
  const double t = std::atan2(a * std::sin(theta), b * std::cos(theta));
  // Keep whole turns so sweeps past 180 degrees stay monotonic.
  return t + std::round((theta - t) / (2 * std::numbers::pi)) * 2 * std::numbers::pi;
}

}  // namespace

Path::Path(std::vector<TPointF> points, std::vector<std::uint8_t> types, FillMode fillMode)
    : FPoints(std::move(points)), FTypes(std::move(types)), FFillMode(fillMode) {
  FTypes.resize(FPoints.size(), PathPointType::Line);
  using namespace PathPointType;
  for (std::size_t i = 0; i < FTypes.size(); ++i) {
    std::uint8_t kind = i == 0 ? Start : FTypes[i] & TypeMask;
    if (kind == Bezier) {
      // A curve takes three points of its kind, none of them but the last closing the figure.
      const bool whole = i + 2 < FTypes.size() && (FTypes[i + 1] & TypeMask) == Bezier &&
                         (FTypes[i + 2] & TypeMask) == Bezier && !(FTypes[i] & CloseSubpath) &&
                         !(FTypes[i + 1] & CloseSubpath);
      if (whole) {
        FTypes[i + 1] = Bezier;
        FTypes[i + 2] = std::uint8_t(Bezier | (FTypes[i + 2] & CloseSubpath));
        FTypes[i] = Bezier;
        i += 2;
        continue;
      }
      kind = Line;
    } else if (kind != Start) {
      kind = Line;
    }
    FTypes[i] = std::uint8_t(kind | (FTypes[i] & CloseSubpath));
  }
}

void Path::Reset() noexcept {
  FPoints.clear();
  FTypes.clear();
  FFigureOpen = false;
}

void Path::CloseFigure() noexcept {
  if (FFigureOpen && !FTypes.empty()) FTypes.back() |= PathPointType::CloseSubpath;
  FFigureOpen = false;
}

void Path::CloseAllFigures() noexcept {
  for (std::size_t i = 1; i < FTypes.size(); ++i)
    if ((FTypes[i] & PathPointType::TypeMask) == PathPointType::Start) FTypes[i - 1] |= PathPointType::CloseSubpath;
  if (!FTypes.empty()) FTypes.back() |= PathPointType::CloseSubpath;
  FFigureOpen = false;
}

void Path::Append(TPointF p, std::uint8_t type) {
  FPoints.push_back(p);
  FTypes.push_back(type);
}

void Path::MoveOrJoin(TPointF p) {
  if (!FFigureOpen) {
    Append(p, PathPointType::Start);
    FFigureOpen = true;
  } else if (FPoints.back() != p) {
    Append(p, PathPointType::Line);
  }
}

void Path::AddLine(TPointF p1, TPointF p2) {
  const bool fresh = !FFigureOpen;
  MoveOrJoin(p1);
  // A fresh figure always gets its second point, so a zero-length line still has a segment to cap.
  if (fresh || FPoints.back() != p2) Append(p2, PathPointType::Line);
}

void Path::AddLines(std::span<const TPointF> points) {
  if (points.empty()) return;
  if (points.size() == 1) {
    AddLine(points[0], points[0]);
    return;
  }
  for (std::size_t i = 1; i < points.size(); ++i) AddLine(points[i - 1], points[i]);
}

void Path::AddBezier(TPointF p1, TPointF c1, TPointF c2, TPointF p2) {
  MoveOrJoin(p1);
  Append(c1, PathPointType::Bezier);
  Append(c2, PathPointType::Bezier);
  Append(p2, PathPointType::Bezier);
}

void Path::AddBeziers(std::span<const TPointF> points) {
  for (std::size_t i = 0; i + 3 < points.size(); i += 3)
    AddBezier(points[i], points[i + 1], points[i + 2], points[i + 3]);
}

void Path::AddRectangle(const TRectF& r) {
  FFigureOpen = false;
  Append({r.Left, r.Top}, PathPointType::Start);
  Append({r.Right, r.Top}, PathPointType::Line);
  Append({r.Right, r.Bottom}, PathPointType::Line);
  Append({r.Left, r.Bottom}, PathPointType::Line | PathPointType::CloseSubpath);
}

void Path::AddEllipse(const TRectF& r) {
  FFigureOpen = false;
  AddArc(r, 0, 360);
  CloseFigure();
}

void Path::AddArc(const TRectF& r, double startAngle, double sweepAngle) {
  const double a = r.Width() / 2;
  const double b = r.Height() / 2;
  const double cx = r.Left + a;
  const double cy = r.Top + b;
  sweepAngle = std::clamp(sweepAngle, -360.0, 360.0);
  const double t0 = ParametricAngle(startAngle * kDegToRad, a, b);
  const double t1 = std::abs(sweepAngle) >= 360 ? t0 + sweepAngle * kDegToRad
                                                : ParametricAngle((startAngle + sweepAngle) * kDegToRad, a, b);
  const auto at = [&](double t) { return TPointF{cx + a * std::cos(t), cy + b * std::sin(t)}; };
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(t1 - t0) / (std::numbers::pi / 2) - 1e-9)));
  const double step = (t1 - t0) / segments;
  // Control-arm length of a cubic approximating a circular arc of angle step.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double t = t0;
  for (int i = 0; i < segments; ++i, t += step) {
    const double u = t + step;
    const TPointF p0 = at(t);
    const TPointF p3 = at(u);
    const TPointF c1{p0.X - k * a * std::sin(t), p0.Y + k * b * std::cos(t)};
    const TPointF c2{p3.X + k * a * std::sin(u), p3.Y - k * b * std::cos(u)};
    AddBezier(p0, c1, c2, p3);
  }
}

void Path::AddPath(const Path& other, bool connect) {
  if (other.FPoints.empty()) return;
  const std::size_t first = FPoints.size();
  const bool join = connect && FFigureOpen;
  FPoints.insert(FPoints.end(), other.FPoints.begin(), other.FPoints.end());
  FTypes.insert(FTypes.end(), other.FTypes.begin(), other.FTypes.end());
  if (join) FTypes[first] = PathPointType::Line;
  FFigureOpen = other.FFigureOpen;
}

void Path::Transform(const Matrix& m) noexcept { m.TransformPoints(FPoints); }

TRectF Path::GetBounds(const Matrix* m) const noexcept {
  if (FPoints.empty()) return {};
  // The same arithmetic as Matrix::TransformPoint, kept in the loop: paths of glyphs run to many points.
  const Matrix t = m ? *m : Matrix();
  const bool mapped = m != nullptr;
  const auto map = [&t, mapped](TPointF p) {
    return mapped ? TPointF{t.M11() * p.X + t.M21() * p.Y + t.Dx(), t.M12() * p.X + t.M22() * p.Y + t.Dy()} : p;
  };
  const TPointF p0 = map(FPoints[0]);
  TRectF out{p0.X, p0.Y, p0.X, p0.Y};
  for (const TPointF& q : FPoints) {
    const TPointF p = map(q);
    out.Left = std::min(out.Left, p.X);
    out.Top = std::min(out.Top, p.Y);
    out.Right = std::max(out.Right, p.X);
    out.Bottom = std::max(out.Bottom, p.Y);
  }
  return out;
}

bool Path::GetLastPoint(TPointF& p) const noexcept {
  if (FPoints.empty()) return false;
  p = FPoints.back();
  return true;
}

}  // namespace kw
