/*
 * Collects path segments into owned sub-paths. MoveTo only records a point; Current turns it into
 * a sub-path when LineTo, CurveTo or Close asks for one, so repeated moves leave no empty
 * sub-paths behind.
 */
#include "kwvPDPath.h"

namespace kw {

// Copies the sub-paths deeply and carries over the pending move, so both paths can be extended
// independently.
TkwPDPath::TkwPDPath(const TkwPDPath& other)
    : TObject(), FJustMoved(other.FJustMoved), FFirstX(other.FFirstX), FFirstY(other.FFirstY) {
  FSubPathList.reserve(other.FSubPathList.size());
  for (const auto& subPath : other.FSubPathList) FSubPathList.push_back(subPath->Copy());
}

void TkwPDPath::MoveTo(double x, double y) noexcept {
  FJustMoved = true;
  FFirstX = x;
  FFirstY = y;
}

TkwPDSubPath* TkwPDPath::Current() {
  if (FJustMoved) {
    FSubPathList.push_back(std::make_unique<TkwPDSubPath>(FFirstX, FFirstY));
    // Cleared so that the following segments extend this sub-path instead of starting another at
    // the same point.
    FJustMoved = false;
  }
  return FSubPathList.empty() ? nullptr : FSubPathList.back().get();
}

void TkwPDPath::LineTo(double x, double y) {
  if (TkwPDSubPath* subPath = Current()) subPath->LineTo(x, y);
}

void TkwPDPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (TkwPDSubPath* subPath = Current()) subPath->CurveTo(x1, y1, x2, y2, x3, y3);
}

void TkwPDPath::Close() {
  // After a bare MoveTo this creates a sub-path holding just its start and closes it.
  if (TkwPDSubPath* subPath = Current()) subPath->ClosePath();
}

TkwPDSubPath* TkwPDPath::GetSubPath(int index) const noexcept {
  if (index < 0 || static_cast<std::size_t>(index) >= FSubPathList.size()) return nullptr;
  return FSubPathList[static_cast<std::size_t>(index)].get();
}

void TkwPDPath::Append(const TkwPDPath& path) {
  // Copied first: path may be this one.
  std::vector<std::unique_ptr<TkwPDSubPath>> copies;
  copies.reserve(path.FSubPathList.size());
  for (const auto& subPath : path.FSubPathList) copies.push_back(subPath->Copy());
  for (auto& copy : copies) FSubPathList.push_back(std::move(copy));
  // A segment added next therefore continues the last sub-path in the list.
  FJustMoved = false;
}

void TkwPDPath::AddOffset(double dx, double dy) {
  for (const auto& subPath : FSubPathList) subPath->AddOffset(dx, dy);
}

}  // namespace kw
