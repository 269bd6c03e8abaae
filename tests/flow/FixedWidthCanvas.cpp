#include "FixedWidthCanvas.h"

#include "Numbers.h"

namespace kw::flowtest {

int FixedWidthCanvas::Ppem(int points) noexcept { return RoundInt(points * 4.0 / 3.0); }

int FixedWidthCanvas::FontSize() const noexcept { return GetFont() != nullptr ? GetFont()->Size : 10; }

TSize FixedWidthCanvas::Measure(const UnicodeString& text) {
  const int ppem = Ppem(FontSize());
  return TSize{static_cast<int>(text.size()) * RoundInt(ppem / 2.0), RoundInt(1.2 * ppem)};
}

void FixedWidthCanvas::DrawString(const UnicodeString& text, int left, int top, bool) {
  FDrawnStrings.push_back({text, left, top, FontSize()});
}

}  // namespace kw::flowtest
