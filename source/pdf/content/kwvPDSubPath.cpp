#include "kwvPDSubPath.h"

namespace kw {

TkwPDSubPath::TkwPDSubPath(double x1, double y1) { AddPoint(x1, y1, false); }

TkwPDSubPath::TkwPDSubPath(const TkwPDSubPath& other)
    : TkwObject(),
      FX(other.FX),
      FY(other.FY),
      FClosed(other.FClosed),
      FCurve(other.FCurve),
      FCount(other.FCount),
      FIsIncreased(other.FIsIncreased) {}

void TkwPDSubPath::AddPoint(double x, double y, bool curve) {
  FX.push_back(x);
  FY.push_back(y);
  FCurve.push_back(curve);
}

void TkwPDSubPath::CountSegment() noexcept {
  // The count starts at 1 for the first segment; each later one adds 1.
  if (FIsIncreased)
    ++FCount;
  else
    FIsIncreased = true;
}

void TkwPDSubPath::LineTo(double x1, double y1) {
  AddPoint(x1, y1, false);
  CountSegment();
}

void TkwPDSubPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  AddPoint(x1, y1, true);
  AddPoint(x2, y2, true);
  AddPoint(x3, y3, false);
  CountSegment();
}

void TkwPDSubPath::ClosePath() {
  if (FX.back() != FX.front() || FY.back() != FY.front()) LineTo(FX.front(), FY.front());
  FClosed = true;
}

void TkwPDSubPath::AddOffset(double dx, double dy) {
  for (double& x : FX) x += dx;
  for (double& y : FY) y += dy;
}

}  // namespace kw
