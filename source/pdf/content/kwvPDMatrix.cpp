/*
 * Builds, combines and inverts affine matrices for points taken as row vectors. PreMultiply and
 * GetInverse return new values and leave their operands alone, while SetValues, Assign and Inverse
 * change the object in place.
 */
#include "kwvPDMatrix.h"

#include "kwvPDArray.h"
#include "kwvPDFunction.h"
#include "kwvPDReal.h"

namespace kw {

TkwPDMatrix::TkwPDMatrix(const TkwPDArray* arrayObject) {
  if (arrayObject == nullptr || arrayObject->GetLength() <= 5) return;
  double values[6];
  for (int i = 0; i < 6; ++i) {
    const TkwPDBaseObject* item = arrayObject->Get(i);
    values[i] = item != nullptr && item->IsNumber() ? PDNumberValue(item) : 0.0;
  }
  SetValues(values[0], values[1], values[2], values[3], values[4], values[5]);
}

void TkwPDMatrix::SetValues(double m11, double m12, double m21, double m22, double dx, double dy) noexcept {
  FM11 = m11;
  FM12 = m12;
  FM21 = m21;
  FM22 = m22;
  FDx = dx;
  FDy = dy;
}

void TkwPDMatrix::Assign(const TkwPDMatrix& value) noexcept {
  SetValues(value.FM11, value.FM12, value.FM21, value.FM22, value.FDx, value.FDy);
}

std::unique_ptr<TkwPDArray> TkwPDMatrix::GetArray() const {
  auto array = std::make_unique<TkwPDArray>(nullptr);
  for (const double value : {FM11, FM12, FM21, FM22, FDx, FDy}) array->Add(std::make_unique<TkwPDReal>(value));
  return array;
}

TkwPDMatrix TkwPDMatrix::PreMultiply(const TkwPDMatrix& m) const noexcept {
  // The move of m passes through this matrix's linear part before its own move is added. With this
  // a scale by 2 and m a move by (3, 0), the new Dx is 3·2 + 0 + 0 = 6.
  return TkwPDMatrix(m.FM11 * FM11 + m.FM12 * FM21, m.FM11 * FM12 + m.FM12 * FM22, m.FM21 * FM11 + m.FM22 * FM21,
                     m.FM21 * FM12 + m.FM22 * FM22, m.FDx * FM11 + m.FDy * FM21 + FDx,
                     m.FDx * FM12 + m.FDy * FM22 + FDy);
}

TkwPDMatrix TkwPDMatrix::GetInverse() const noexcept {
  const double det = FM11 * FM22 - FM12 * FM21;
  if (det == 0.0) return TkwPDMatrix();
  // The move is taken back through the inverted linear part: for a scale by 2 with Dx 6, det is 4
  // and the new Dx is (0 - 2·6) / 4 = -3.
  return TkwPDMatrix(FM22 / det, -FM12 / det, -FM21 / det, FM11 / det, (FM21 * FDy - FM22 * FDx) / det,
                     (FM12 * FDx - FM11 * FDy) / det);
}

void TkwPDMatrix::Inverse() noexcept {
  // Tested here as well because GetInverse answers a singular matrix with the identity, which
  // would overwrite this one.
  if (FM11 * FM22 - FM12 * FM21 == 0.0) return;
  Assign(GetInverse());
}

bool TkwPDMatrix::IsIdentity() const noexcept {
  // Compared exactly, so a matrix that is off by a rounding error does not count.
  return FM11 == 1.0 && FM12 == 0.0 && FM21 == 0.0 && FM22 == 1.0 && FDx == 0.0 && FDy == 0.0;
}

}  // namespace kw
