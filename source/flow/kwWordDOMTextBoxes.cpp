#include "kwWordDOMTextBoxes.h"

#include "ItemCast.h"

namespace kw {

// TkwLineProperties

void TkwLineProperties::Assign(const TkwLineProperties& source, TkwLineProperties& dest) noexcept {
  dest.FSolidFill = source.FSolidFill;
  dest.FWidth = source.FWidth;
}

std::unique_ptr<TkwLineProperties> TkwLineProperties::Clone() const { return CloneByAssign(*this); }

// TkwShapeProperties

TkwShapeProperties::TkwShapeProperties() = default;

TkwShapeProperties::~TkwShapeProperties() = default;

void TkwShapeProperties::Assign(const TkwShapeProperties& source, TkwShapeProperties& dest) {
  if (&source == &dest) return;
  dest.FOffsetX = source.FOffsetX;
  dest.FOffsetY = source.FOffsetY;
  dest.FExtentX = source.FExtentX;
  dest.FExtentY = source.FExtentY;
  dest.FSolidFill = source.FSolidFill;
  dest.FFilled = source.FFilled;
  if (source.FLineProperties) dest.FLineProperties = source.FLineProperties->Clone();
}

std::unique_ptr<TkwShapeProperties> TkwShapeProperties::Clone() const { return CloneByAssign(*this); }

// TkwBodyProperties

void TkwBodyProperties::Assign(const TkwBodyProperties& source, TkwBodyProperties& dest) noexcept {
  dest.FLeftInset = source.FLeftInset;
  dest.FRightInset = source.FRightInset;
  dest.FTopInset = source.FTopInset;
  dest.FBottomInset = source.FBottomInset;
  dest.FAutoFit = source.FAutoFit;
  dest.FTextAnchor = source.FTextAnchor;
}

std::unique_ptr<TkwBodyProperties> TkwBodyProperties::Clone() const { return CloneByAssign(*this); }

// TkwTextBox

TkwTextBox::TkwTextBox() = default;

TkwTextBox::~TkwTextBox() = default;

void TkwTextBox::Draw(TkwBaseCanvas& canvas) {
  for (TkwDocItem* item : FLayoutedDocItems)
    if (item != nullptr) item->Draw(canvas);
}

void TkwTextBox::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwTextBox>(source);
  auto& to = CastItem<TkwTextBox>(dest);
  if (&from == &to) return;
  TkwCompositeDocItem::Assign(source, dest);
  AssignPlacement(from, to);
  to.FRotationAngle = from.FRotationAngle;
  to.FzOrder = from.FzOrder;
  to.FShapeProperties = from.FShapeProperties ? from.FShapeProperties->Clone() : nullptr;
  to.FBodyProperties = from.FBodyProperties ? from.FBodyProperties->Clone() : nullptr;
  // A source not laid out yet has an empty list, and so has the copy.
  TkwDocItemList layouted;
  ObjectList<TkwDocItem> copies;
  CloneItemsInto(from.FLayoutedDocItems, layouted, copies);
  to.SetLayoutedDocItems(std::move(layouted), std::move(copies));
}

std::unique_ptr<TkwDocItem> TkwTextBox::Clone() const {
  return CloneItem(*this);
}

}  // namespace kw
