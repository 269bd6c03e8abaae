#pragma once

// The line box of the flow layout: the text items and inline images of one laid-out line, placed on a
// common bottom line, justified and shifted. The line refers to its items (the page owns them); only the
// clip items it adds itself and the copies a cloned line holds are its own. Values are integer pixels.

#include <algorithm>
#include <memory>

#include "Lists.h"
#include "kwClasses.h"

namespace kw {

class TkwTextLine : public TkwCompositeDocItem {
 public:
  TkwTextLine() = default;
  ~TkwTextLine() override;

  int GetLineHeight() const noexcept { return FLineHeight; }
  // Raise-only; a raised value also becomes the item's height.
  void SetLineHeight(int value) noexcept;
  // The line height before rounding to pixels (text measures fractions), where it rounds to the line height;
  // else the line height. Raise-only.
  double GetExactLineHeight() const noexcept;
  void SetExactLineHeight(double value) noexcept { FExactLineHeight = std::max(FExactLineHeight, value); }
  int GetLineDescent() const noexcept { return FLineDescent; }
  void SetLineDescent(int value) noexcept { FLineDescent = std::max(FLineDescent, value); }
  int GetLineSpace() const noexcept { return FLineSpace; }
  void SetLineSpace(int value) noexcept { FLineSpace = value; }
  int GetLineAscent() const noexcept { return FLineAscent; }
  void SetLineAscent(int value) noexcept { FLineAscent = std::max(FLineAscent, value); }
  int GetActualLineHeight() const noexcept { return FActualLineHeight; }
  void SetActualLineHeight(int value) noexcept { FActualLineHeight = value; }
  int GetTextHeight() const noexcept { return FTextHeight; }
  void SetTextHeight(int value) noexcept { FTextHeight = std::max(FTextHeight, value); }
  TkwSpacingRule GetSpacingRule() const noexcept { return FSpacingRule; }
  void SetSpacingRule(TkwSpacingRule value) noexcept { FSpacingRule = value; }
  int GetTabCounter() const noexcept { return FTabCounter; }
  void SetTabCounter(int value) noexcept { FTabCounter = value; }
  int GetColorReference() const noexcept { return FColorReference; }
  void SetColorReference(int value) noexcept { FColorReference = value; }
  int GetFontreference() const noexcept { return FFontreference; }
  void SetFontreference(int value) noexcept { FFontreference = value; }

  // Places every text item on the line's bottom line by the spacing rule and its text alignment, every
  // image lower than the line at the line's bottom; an exact line more than 10 pixels lower than its text
  // is clipped to its height from endY.
  void MoveToBaseLine(int& endY);
  // Spreads shiftX pixels over the gaps after the line's single-space items between its words, the
  // remainder to the last.
  void JustifyTextLine(int shiftX);
  void ShiftTextItemsHorizontally(int shiftX);
  void ShiftTextItems(int offsetX, int offsetY);
  void ShiftYPosTo(int yOffset);
  void MoveTextItems(int shiftX, int shiftY);

  void Draw(TkwBaseCanvas& canvas) override;
  // Items of the destination are copies of the source's, owned by the destination line.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  int FLineHeight = 0;
  double FExactLineHeight = 0;
  int FLineDescent = 0;
  int FLineSpace = 0;
  int FLineWidth = 0;
  int FLineAscent = 0;
  int FActualLineHeight = 0;
  int FTextHeight = 0;
  TkwSpacingRule FSpacingRule = TkwSpacingRule::srAuto;
  int FTabCounter = 0;
  bool FUnderlinedTexthandled = false;
  int FColorReference = -1;
  int FFontreference = -1;
  ObjectList<TkwDocItem> FOwnedItems;
};

}  // namespace kw
