/*
 * Derives text sizes from the font size alone, records drawn strings, and swaps the default canvas
 * class for the lifetime of a scope object.
 */
#include "FixedWidthCanvas.h"

#include <memory>

#include "Numbers.h"

namespace kw::flowtest {

int FixedWidthCanvas::Ppem(int points) noexcept { return RoundInt(points * 4.0 / 3.0); }

int FixedWidthCanvas::FontSize() const noexcept { return GetFont() != nullptr ? GetFont()->Size : 10; }

TSize FixedWidthCanvas::Measure(const UnicodeString& text) {
  const int ppem = Ppem(FontSize());
  // Three units at 12 points: ppem is 16, so 3 * 8 = 24 wide and round(19.2) = 19 high.
  return TSize{static_cast<int>(text.size()) * RoundInt(ppem / 2.0), RoundInt(1.2 * ppem)};
}

void FixedWidthCanvas::DrawString(const UnicodeString& text, int left, int top, bool) {
  FDrawnStrings.push_back({text, left, top, FontSize()});
}

ScopedFixedWidthCanvasClass::ScopedFixedWidthCanvasClass() : FSaved(GetDefaultCanvasClass()) {
  // Both factories are replaced, so canvases created with or without a TObject measure alike.
  SetDefaultCanvasClass(TkwCanvasClass{
      []() -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<FixedWidthCanvas>(); },
      [](TObject*) -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<FixedWidthCanvas>(); }});
}

ScopedFixedWidthCanvasClass::~ScopedFixedWidthCanvasClass() { SetDefaultCanvasClass(FSaved); }

}  // namespace kw::flowtest
