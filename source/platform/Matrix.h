#pragma once

#include <span>

#include "Geometry.h"

namespace kw {

// Where a multiplication puts the other matrix: Prepend applies it before this one, Append after.
enum class MatrixOrder : std::uint8_t { Prepend, Append };

// 2-D affine transform in row-vector form: x' = m11*x + m21*y + dx, y' = m12*x + m22*y + dy.
// A plain value; copying is cheap.
class Matrix {
 public:
  constexpr Matrix() noexcept = default;
  constexpr Matrix(double m11, double m12, double m21, double m22, double dx, double dy) noexcept
      : FM11(m11), FM12(m12), FM21(m21), FM22(m22), FDx(dx), FDy(dy) {}

  double M11() const noexcept { return FM11; }
  double M12() const noexcept { return FM12; }
  double M21() const noexcept { return FM21; }
  double M22() const noexcept { return FM22; }
  double Dx() const noexcept { return FDx; }
  double Dy() const noexcept { return FDy; }

  bool IsIdentity() const noexcept;
  bool IsInvertible() const noexcept;
  double Determinant() const noexcept { return FM11 * FM22 - FM12 * FM21; }

  void Reset() noexcept { *this = Matrix(); }
  void Multiply(const Matrix& other, MatrixOrder order = MatrixOrder::Prepend) noexcept;
  void Translate(double dx, double dy, MatrixOrder order = MatrixOrder::Prepend) noexcept;
  void Scale(double sx, double sy, MatrixOrder order = MatrixOrder::Prepend) noexcept;
  // Degrees; positive turns from the x axis towards the y axis (clockwise on a y-down screen).
  void Rotate(double angle, MatrixOrder order = MatrixOrder::Prepend) noexcept;
  // Answers false and leaves the matrix unchanged when it is singular.
  bool Invert() noexcept;

  TPointF TransformPoint(TPointF p) const noexcept;
  // Ignores the translation.
  TPointF TransformVector(TPointF v) const noexcept;
  void TransformPoints(std::span<TPointF> points) const noexcept;
  // The axis-aligned bounds of the transformed rectangle's four corners.
  TRectF TransformBounds(const TRectF& r) const noexcept;

  friend bool operator==(const Matrix&, const Matrix&) = default;
  // a * b applies a first, then b.
  friend Matrix operator*(const Matrix& a, const Matrix& b) noexcept;

 private:
  double FM11 = 1, FM12 = 0, FM21 = 0, FM22 = 1, FDx = 0, FDy = 0;
};

}  // namespace kw
