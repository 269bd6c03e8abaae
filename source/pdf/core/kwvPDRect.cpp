#include "kwvPDRect.h"

#include "Numbers.h"
#include "kwvPDArray.h"
#include "kwvPDInteger.h"
#include "kwvPDReal.h"

namespace kw {

namespace {

double SideOf(const TkwPDArray& array, int index) {
  const TkwPDBaseObject* element = array.Get(index);
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(element)) return integer->GetValue();
  if (const auto* real = dynamic_cast<const TkwPDReal*>(element)) return static_cast<double>(real->GetValue());
  return 0.0;
}

}  // namespace

TkwPDRect::TkwPDRect(TkwPDArray* arrayObject) : FBaseObject(arrayObject) {
  FLeft = FTop = FRight = FBottom = 0.0;
  if (arrayObject == nullptr) return;
  FLeft = SideOf(*arrayObject, 0);
  FTop = SideOf(*arrayObject, 1);
  FRight = SideOf(*arrayObject, 2);
  FBottom = SideOf(*arrayObject, 3);
}

TkwPDRect::TkwPDRect(double left, double top, double right, double bottom) { SetValues(left, top, right, bottom); }

void TkwPDRect::WriteBack(int index, double value) {
  if (FBaseObject == nullptr) return;
  TkwPDBaseObject* element = FBaseObject->Get(index);
  if (auto* real = dynamic_cast<TkwPDReal*>(element))
    real->SetValue(value);
  else if (auto* integer = dynamic_cast<TkwPDInteger*>(element))
    integer->SetValue(RoundInt(value));
}

void TkwPDRect::SetLeft(double value) {
  FLeft = value;
  FIsValid = true;
  WriteBack(0, value);
}

void TkwPDRect::SetTop(double value) {
  FTop = value;
  FIsValid = true;
  WriteBack(1, value);
}

void TkwPDRect::SetRight(double value) {
  FRight = value;
  FIsValid = true;
  WriteBack(2, value);
}

void TkwPDRect::SetBottom(double value) {
  FBottom = value;
  FIsValid = true;
  WriteBack(3, value);
}

void TkwPDRect::SetValues(double left, double top, double right, double bottom) {
  SetLeft(left);
  SetTop(top);
  SetRight(right);
  SetBottom(bottom);
}

void TkwPDRect::Assign(const TkwObject& source) {
  if (const auto* rect = dynamic_cast<const TkwPDRect*>(&source))
    SetValues(rect->FLeft, rect->FTop, rect->FRight, rect->FBottom);
}

std::unique_ptr<TkwPDRect> TkwPDRect::Clone() const {
  return std::make_unique<TkwPDRect>(FLeft, FTop, FRight, FBottom);
}

}  // namespace kw
