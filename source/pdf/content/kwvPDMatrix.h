#pragma once

#include <memory>

#include "kwvObject.h"

namespace kw {

class TkwPDArray;

// The affine matrix [a b c d e f] of the PDF layer. Points map as row vectors:
// x' = M11·x + M21·y + Dx, y' = M12·x + M22·y + Dy. A plain value; raises nothing.
class TkwPDMatrix : public TkwObject {
 public:
  TkwPDMatrix() = default;
  // The six numbers of an array of more than five elements, else the identity; an element that is not a
  // number reads 0.
  explicit TkwPDMatrix(const TkwPDArray* arrayObject);
  TkwPDMatrix(double m11, double m12, double m21, double m22, double dx, double dy) noexcept
      : FM11(m11), FM12(m12), FM21(m21), FM22(m22), FDx(dx), FDy(dy) {}
  TkwPDMatrix(const TkwPDMatrix& other) noexcept : TkwObject() { Assign(other); }
  TkwPDMatrix& operator=(const TkwPDMatrix& other) noexcept {
    Assign(other);
    return *this;
  }

  double GetM11() const noexcept { return FM11; }
  double GetM12() const noexcept { return FM12; }
  double GetM21() const noexcept { return FM21; }
  double GetM22() const noexcept { return FM22; }
  double GetDx() const noexcept { return FDx; }
  double GetDy() const noexcept { return FDy; }
  void SetM11(double value) noexcept { FM11 = value; }
  void SetM12(double value) noexcept { FM12 = value; }
  void SetM21(double value) noexcept { FM21 = value; }
  void SetM22(double value) noexcept { FM22 = value; }
  void SetDx(double value) noexcept { FDx = value; }
  void SetDy(double value) noexcept { FDy = value; }

  void SetValues(double m11, double m12, double m21, double m22, double dx, double dy) noexcept;
  void Assign(const TkwPDMatrix& value) noexcept;
  [[nodiscard]] std::unique_ptr<TkwPDMatrix> Copy() const { return std::make_unique<TkwPDMatrix>(*this); }
  // A new direct array of six reals.
  [[nodiscard]] std::unique_ptr<TkwPDArray> GetArray() const;
  // other × this: the transform of other applied first.
  [[nodiscard]] TkwPDMatrix PreMultiply(const TkwPDMatrix& other) const noexcept;
  // The inverse, or the identity for a singular matrix.
  [[nodiscard]] TkwPDMatrix GetInverse() const noexcept;
  // In place; a singular matrix stays as it is.
  void Inverse() noexcept;
  bool IsIdentity() const noexcept;

  void Transform(double x, double y, double& outX, double& outY) const noexcept {
    outX = FM11 * x + FM21 * y + FDx;
    outY = FM12 * x + FM22 * y + FDy;
  }
  void TransformDelta(double x, double y, double& outX, double& outY) const noexcept {
    outX = FM11 * x + FM21 * y;
    outY = FM12 * x + FM22 * y;
  }

 private:
  double FM11 = 1.0;
  double FM12 = 0.0;
  double FM21 = 0.0;
  double FM22 = 1.0;
  double FDx = 0.0;
  double FDy = 0.0;
};

}  // namespace kw
