#pragma once

#include <memory>
#include <vector>

#include "Object.h"
#include "kwvPDSubPath.h"

namespace kw {

// The current path: its sub-paths (owned) and a pending move-to that makes a sub-path only once a segment
// follows. LineTo, CurveTo and Close need a sub-path or a pending move (callers check IsCurrentPoint);
// without either they do nothing. Raises nothing.
class TkwPDPath : public TObject {
 public:
  TkwPDPath() = default;
  TkwPDPath(const TkwPDPath& other);
  TkwPDPath& operator=(const TkwPDPath&) = delete;

  // Replaces an earlier pending move.
  void MoveTo(double x, double y) noexcept;
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void Close();

  bool IsPath() const noexcept { return !FSubPathList.empty(); }
  bool IsCurrentPoint() const noexcept { return IsPath() || FJustMoved; }
  int GetSubPathCount() const noexcept { return static_cast<int>(FSubPathList.size()); }
  // nullptr outside 0..SubPathCount - 1.
  TkwPDSubPath* GetSubPath(int index) const noexcept;
  // The last point of the last sub-path; 0 without one.
  double GetLastX() const noexcept { return IsPath() ? FSubPathList.back()->GetLastX() : 0.0; }
  double GetLastY() const noexcept { return IsPath() ? FSubPathList.back()->GetLastY() : 0.0; }
  bool GetJustMoved() const noexcept { return FJustMoved; }
  double GetFirstX() const noexcept { return FFirstX; }
  double GetFirstY() const noexcept { return FFirstY; }

  // Appends copies of path's sub-paths; no move is pending afterwards.
  void Append(const TkwPDPath& path);
  void AddOffset(double dx, double dy);
  [[nodiscard]] std::unique_ptr<TkwPDPath> Copy() const { return std::make_unique<TkwPDPath>(*this); }

 private:
  // The sub-path the next segment goes to, started at the pending move when there is one.
  TkwPDSubPath* Current();

  bool FJustMoved = false;
  double FFirstX = 0.0;
  double FFirstY = 0.0;
  std::vector<std::unique_ptr<TkwPDSubPath>> FSubPathList;
};

}  // namespace kw
