#pragma once

#include <memory>

#include "kwvObject.h"

namespace kw {

class TkwPDArray;

// A PDF rectangle: elements 0 to 3 of its array as Left, Top, Right, Bottom (so for a normal box Top holds
// the lower y). When linked to the array, the setters write back into its numeric elements. Does not own
// the array, which must outlive the rectangle.
class TkwPDRect : public TkwObject {
 public:
  // All sides -1, not valid, unlinked.
  TkwPDRect() = default;
  // Linked to arrayObject; a side whose element is missing or not a number reads 0. Not valid.
  explicit TkwPDRect(TkwPDArray* arrayObject);
  TkwPDRect(double left, double top, double right, double bottom);

  double GetLeft() const noexcept { return FLeft; }
  double GetTop() const noexcept { return FTop; }
  double GetRight() const noexcept { return FRight; }
  double GetBottom() const noexcept { return FBottom; }
  bool GetIsValid() const noexcept { return FIsValid; }
  // Each stores the side and makes the rectangle valid; a linked real element takes the value, a linked
  // integer element the value rounded half to even, any other element is left alone.
  void SetLeft(double value);
  void SetTop(double value);
  void SetRight(double value);
  void SetBottom(double value);
  void SetValues(double left, double top, double right, double bottom);
  // Takes the four sides of source when it is a rectangle.
  void Assign(const TkwObject& source);
  // An unlinked, valid rectangle with the same sides.
  [[nodiscard]] std::unique_ptr<TkwPDRect> Clone() const;
  TkwPDArray* GetArray() const noexcept { return FBaseObject; }

 private:
  void WriteBack(int index, double value);

  TkwPDArray* FBaseObject = nullptr;
  double FLeft = -1.0;
  double FTop = -1.0;
  double FRight = -1.0;
  double FBottom = -1.0;
  bool FIsValid = false;
};

}  // namespace kw
