#include "Matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kw {

bool Matrix::IsIdentity() const noexcept { return *this == Matrix(); }

bool Matrix::IsInvertible() const noexcept {
  const double det = Determinant();
  return std::isfinite(det) && det != 0;
}

Matrix operator*(const Matrix& a, const Matrix& b) noexcept {
  return Matrix(a.FM11 * b.FM11 + a.FM12 * b.FM21, a.FM11 * b.FM12 + a.FM12 * b.FM22,
                a.FM21 * b.FM11 + a.FM22 * b.FM21, a.FM21 * b.FM12 + a.FM22 * b.FM22,
                a.FDx * b.FM11 + a.FDy * b.FM21 + b.FDx, a.FDx * b.FM12 + a.FDy * b.FM22 + b.FDy);
}

void Matrix::Multiply(const Matrix& other, MatrixOrder order) noexcept {
  *this = order == MatrixOrder::Prepend ? other * *this : *this * other;
}

void Matrix::Translate(double dx, double dy, MatrixOrder order) noexcept {
  Multiply(Matrix(1, 0, 0, 1, dx, dy), order);
}

void Matrix::Scale(double sx, double sy, MatrixOrder order) noexcept {
  Multiply(Matrix(sx, 0, 0, sy, 0, 0), order);
}

void Matrix::Rotate(double angle, MatrixOrder order) noexcept {
  // Exact values for quarter turns keep page rotations free of rounding noise.
  double s = 0;
  double c = 1;
  const double q = std::fmod(angle, 360.0);
  if (q == 0) {
  } else if (q == 90 || q == -270) {
    s = 1, c = 0;
  } else if (q == 180 || q == -180) {
    s = 0, c = -1;
  } else if (q == 270 || q == -90) {
    s = -1, c = 0;
  } else {
    const double rad = angle * std::numbers::pi / 180.0;
    s = std::sin(rad);
    c = std::cos(rad);
  }
  Multiply(Matrix(c, s, -s, c, 0, 0), order);
}

bool Matrix::Invert() noexcept {
  if (!IsInvertible()) return false;
  const double det = Determinant();
  const double m11 = FM22 / det;
  const double m12 = -FM12 / det;
  const double m21 = -FM21 / det;
  const double m22 = FM11 / det;
  const double dx = -(FDx * m11 + FDy * m21);
  const double dy = -(FDx * m12 + FDy * m22);
  *this = Matrix(m11, m12, m21, m22, dx, dy);
  return true;
}

TPointF Matrix::TransformPoint(TPointF p) const noexcept {
  return {FM11 * p.X + FM21 * p.Y + FDx, FM12 * p.X + FM22 * p.Y + FDy};
}

TPointF Matrix::TransformVector(TPointF v) const noexcept {
  return {FM11 * v.X + FM21 * v.Y, FM12 * v.X + FM22 * v.Y};
}

void Matrix::TransformPoints(std::span<TPointF> points) const noexcept {
  for (TPointF& p : points) p = TransformPoint(p);
}

TRectF Matrix::TransformBounds(const TRectF& r) const noexcept {
  const TPointF corners[4] = {TransformPoint({r.Left, r.Top}), TransformPoint({r.Right, r.Top}),
                              TransformPoint({r.Right, r.Bottom}), TransformPoint({r.Left, r.Bottom})};
  TRectF out{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TPointF& p : corners) {
    out.Left = std::min(out.Left, p.X);
    out.Top = std::min(out.Top, p.Y);
    out.Right = std::max(out.Right, p.X);
    out.Bottom = std::max(out.Bottom, p.Y);
  }
  return out;
}

}  // namespace kw
