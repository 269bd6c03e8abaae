#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Geometry.h"
#include "Matrix.h"

namespace kw {

// Alternate is the even-odd rule, Winding the nonzero rule.
enum class FillMode : std::uint8_t { Alternate, Winding };

// Low three bits give the kind of the point; CloseSubpath marks the last point of a closed figure.
namespace PathPointType {
inline constexpr std::uint8_t Start = 0;
inline constexpr std::uint8_t Line = 1;
inline constexpr std::uint8_t Bezier = 3;
inline constexpr std::uint8_t TypeMask = 7;
inline constexpr std::uint8_t CloseSubpath = 0x80;
}  // namespace PathPointType

// A list of figures made of lines and cubic Beziers, in world coordinates. Lines and curves added to an open
// figure are joined to its last point; rectangles and ellipses are figures of their own. A value type.
class Path {
 public:
  explicit Path(FillMode fillMode = FillMode::Alternate) noexcept : FFillMode(fillMode) {}
  // Takes point and type lists as GetPoints and GetTypes give them, of equal length. Lists from elsewhere
  // are made well formed: the first point starts a figure, unknown kinds and Beziers short of three points
  // become lines, and flags other than CloseSubpath are dropped. The last figure is left closed to additions.
  Path(std::vector<TPointF> points, std::vector<std::uint8_t> types, FillMode fillMode);

  FillMode GetFillMode() const noexcept { return FFillMode; }
  void SetFillMode(FillMode value) noexcept { FFillMode = value; }

  void Reset() noexcept;
  // The next point starts a new figure; the current one stays open.
  void StartFigure() noexcept { FFigureOpen = false; }
  void CloseFigure() noexcept;
  void CloseAllFigures() noexcept;

  // A line whose ends coincide is kept, so a stroke draws its caps.
  void AddLine(TPointF p1, TPointF p2);
  void AddLines(std::span<const TPointF> points);
  void AddBezier(TPointF p1, TPointF c1, TPointF c2, TPointF p2);
  // points: start, then three per curve.
  void AddBeziers(std::span<const TPointF> points);
  void AddRectangle(const TRectF& r);
  void AddEllipse(const TRectF& r);
  // Angles in degrees, clockwise from the x axis, measured on the ellipse inscribed in r.
  void AddArc(const TRectF& r, double startAngle, double sweepAngle);
  // connect joins the first figure of other to this path's open figure.
  void AddPath(const Path& other, bool connect);

  void Transform(const Matrix& m) noexcept;
  // The bounds of every point (control points included), optionally transformed first; empty gives all zero.
  TRectF GetBounds(const Matrix* m = nullptr) const noexcept;

  std::size_t GetPointCount() const noexcept { return FPoints.size(); }
  std::span<const TPointF> GetPoints() const noexcept { return FPoints; }
  std::span<const std::uint8_t> GetTypes() const noexcept { return FTypes; }
  bool GetLastPoint(TPointF& p) const noexcept;

 private:
  // Adds p as the start of a new figure or, in an open figure, as a joining line unless it is the last point.
  void MoveOrJoin(TPointF p);
  void Append(TPointF p, std::uint8_t type);

  std::vector<TPointF> FPoints;
  std::vector<std::uint8_t> FTypes;
  FillMode FFillMode;
  bool FFigureOpen = false;
};

}  // namespace kw
