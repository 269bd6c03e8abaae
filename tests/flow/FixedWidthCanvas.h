#pragma once

// A measuring canvas whose text metrics depend on the font size only, so layout tests do not depend on the
// fonts installed: a text of n UTF-16 units in a font of pt points measures n * round(ppem / 2) by
// round(1.2 * ppem) pixels, ppem = round(pt * 4 / 3). Without a font the size is 10 points. Strings drawn
// are noted; other drawing does nothing.

#include <vector>

#include "kwClasses.h"

namespace kw::flowtest {

class FixedWidthCanvas : public TkwBaseCanvas {
 public:
  struct DrawnString {
    UnicodeString Text;
    int Left = 0;
    int Top = 0;
    int FontSize = 0;
  };

  // Pixels per em of a font of `points` points.
  static int Ppem(int points) noexcept;

  TSize Measure(const UnicodeString& text) override;
  void DrawString(const UnicodeString& text, int left, int top, bool isHighlighted) override;
  void DrawImage(Stream* stream, const TRect& rect) override {}
  void DrawLine(TPoint startPoint, TPoint endPoint) override {}
  void DrawRect(const TRect& rect, bool isFill, bool isStroke) override {}
  void CreateCanvas() override {}

  const std::vector<DrawnString>& GetDrawnStrings() const noexcept { return FDrawnStrings; }

 private:
  int FontSize() const noexcept;

  std::vector<DrawnString> FDrawnStrings;
};

// Makes FixedWidthCanvas the default canvas class for as long as it lives, then restores the one before.
class ScopedFixedWidthCanvasClass {
 public:
  ScopedFixedWidthCanvasClass();
  ~ScopedFixedWidthCanvasClass();
  ScopedFixedWidthCanvasClass(const ScopedFixedWidthCanvasClass&) = delete;
  ScopedFixedWidthCanvasClass& operator=(const ScopedFixedWidthCanvasClass&) = delete;

 private:
  TkwCanvasClass FSaved;
};
}  // namespace kw::flowtest
