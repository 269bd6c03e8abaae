#pragma once

// Metrics of the 14 standard fonts: ascent, descent, bounding box, default encoding and widths by glyph name,
// all in glyph space units of 1/1000. A TkwBuiltInFont is short-lived and owned by its caller; its widths and
// encoding are views of constant tables that live as long as the program. Nothing here raises.

#include <memory>
#include <span>
#include <string_view>

#include "Strings.h"
#include "kwvObject.h"
#include "kwvPDEncoding.h"

namespace kw {

class TkwPDRect;

struct TkwBuiltInFontWidths {
  std::string_view Character;  // glyph name
  int Width = 0;
};

class TkwBuiltInFont : public TkwObject {
 public:
  // Only the name: no metrics, no widths, an empty encoding.
  explicit TkwBuiltInFont(std::string_view name);
  ~TkwBuiltInFont();

  // The metrics of one of the 14 standard names (exact, case-sensitive), nullptr for any other name.
  [[nodiscard]] static std::unique_ptr<TkwBuiltInFont> MakeBuiltInFont(std::string_view fontName);

  // The width of the named glyph, -1 when the name is empty or not in the table.
  [[nodiscard]] double GetWidth(std::string_view charName) const noexcept;

  const AnsiString& GetName() const noexcept { return FName; }
  double GetAscent() const noexcept { return FAscent; }
  double GetDescent() const noexcept { return FDescent; }
  // Left, Top, Right, Bottom hold the font box in the order of a /FontBBox array (left, bottom, right, top).
  const TkwPDRect& GetBBox() const noexcept { return *FBBox; }
  int GetSize() const noexcept { return FSize; }
  // Sorted by glyph name in byte order.
  std::span<const TkwBuiltInFontWidths> GetWidths() const noexcept { return FWidths; }
  // "StandardEncoding", or "CustomEncoding" for Symbol and ZapfDingbats.
  const AnsiString& GetEncodingName() const noexcept { return FEncodingName; }
  const TkwEncodingArray& GetDefaultBaseEnc() const noexcept { return *FDefaultBaseEnc; }

 private:
  AnsiString FName;
  double FAscent = 0.0;
  double FDescent = 0.0;
  std::unique_ptr<TkwPDRect> FBBox;
  int FSize = 0;
  std::span<const TkwBuiltInFontWidths> FWidths;
  AnsiString FEncodingName;
  const TkwEncodingArray* FDefaultBaseEnc;
};

}  // namespace kw
