#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "kwvObject.h"

namespace kw {

// One sub-path of the current path: its points in user space, a curve flag per point (a curve stores its
// two control points flagged, its end point not) and its segment count. A plain value; raises nothing.
class TkwPDSubPath : public TkwObject {
 public:
  TkwPDSubPath(double x1, double y1);

  void LineTo(double x1, double y1);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // A line back to the start when the last point differs from it; then closed.
  void ClosePath();

  bool IsClosed() const noexcept { return FClosed; }
  // The segment count, at least 1.
  int GetNumPoints() const noexcept { return FCount; }
  // Stored point index (0-based); an index past the end reads the last point, a negative one the first.
  double GetX(int index) const noexcept { return FX[Clamp(index)]; }
  double GetY(int index) const noexcept { return FY[Clamp(index)]; }
  // False past the end.
  bool GetCurve(int index) const noexcept {
    return index >= 0 && static_cast<std::size_t>(index) < FCurve.size() && FCurve[static_cast<std::size_t>(index)];
  }
  // The number of stored points.
  int GetPointCount() const noexcept { return static_cast<int>(FX.size()); }
  double GetLastX() const noexcept { return FX.back(); }
  double GetLastY() const noexcept { return FY.back(); }
  void AddOffset(double dx, double dy);
  [[nodiscard]] std::unique_ptr<TkwPDSubPath> Copy() const { return std::make_unique<TkwPDSubPath>(*this); }
  TkwPDSubPath(const TkwPDSubPath& other);

 private:
  std::size_t Clamp(int index) const noexcept {
    if (index < 0) return 0;
    return std::min(static_cast<std::size_t>(index), FX.size() - 1);
  }
  void AddPoint(double x, double y, bool curve);
  void CountSegment() noexcept;

  std::vector<double> FX;
  std::vector<double> FY;
  bool FClosed = false;
  std::vector<bool> FCurve;
  int FCount = 1;
  bool FIsIncreased = false;
};

}  // namespace kw
