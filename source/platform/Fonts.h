#pragma once

// Installed font families and the faces text is measured and drawn with, at a fixed 96 dpi.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Colors.h"
#include "Exceptions.h"
#include "FontFace.h"
#include "Numbers.h"
#include "Set.h"
#include "Strings.h"

namespace kw {

inline constexpr int kScreenPixelsPerInch = 96;

enum class FontStyle : std::uint8_t { Bold, Italic, Underline, StrikeOut };
using FontStyles = TkwSet<FontStyle>;

// A font description as a canvas holds it. Height < 0 is the em height in pixels, > 0 the cell height
// (ascent + descent), 0 the default; Size is the em height in points (Height = -MulDiv(Size, 96, 72)).
// A value type.
class Font {
 public:
  const UnicodeString& GetName() const noexcept { return FName; }
  void SetName(UnicodeString value) { FName = std::move(value); }
  int GetHeight() const noexcept { return FHeight; }
  void SetHeight(int value) noexcept { FHeight = value; }
  int GetSize() const noexcept;
  void SetSize(int points) noexcept;
  FontStyles GetStyle() const noexcept { return FStyle; }
  void SetStyle(FontStyles value) noexcept { FStyle = value; }
  TColor GetColor() const noexcept { return FColor; }
  void SetColor(TColor value) noexcept { FColor = value; }
  std::uint8_t GetCharset() const noexcept { return FCharset; }
  void SetCharset(std::uint8_t value) noexcept { FCharset = value; }
  // LOGFONT's pitch (FIXED_PITCH, VARIABLE_PITCH) and family (FF_ROMAN, FF_SWISS, ...); 0 says nothing.
  std::uint8_t GetPitchAndFamily() const noexcept { return FPitchAndFamily; }
  void SetPitchAndFamily(std::uint8_t value) noexcept { FPitchAndFamily = value; }
  friend bool operator==(const Font&, const Font&) = default;

 private:
  UnicodeString FName = u"Arial";
  int FHeight = -11;  // 8 points
  FontStyles FStyle;
  TColor FColor = clBlack;
  std::uint8_t FCharset = DEFAULT_CHARSET;
  std::uint8_t FPitchAndFamily = 0;
};

// Where a family name, weight and slant lead: a face of an installed file, the styles to simulate, and for
// the broad Unicode family a second face for the characters the first lacks.
struct FontMatch {
  std::string FileName;
  int Index = 0;
  UnicodeString Family;
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
  bool Symbolic = false;
  SymbolCodes Codes = SymbolCodes::None;
  std::string FallbackFileName;  // empty: none
  int FallbackIndex = 0;
};

// The installed fonts, through fontconfig and FreeType. Names the documents use are mapped through a fixed
// alias table to metric-compatible faces (Arial to Liberation Sans and so on); any other name goes to the
// installed family of that name, or to fontconfig's substitute. Faces are cached per file, index, size and
// simulated style and shared. Thread-safe.
class Fonts {
 public:
  // Installed family names plus the alias names whose target is installed, sorted case-insensitively.
  static const std::vector<UnicodeString>& GetFamilies();
  // Whether the name is an installed family or an alias of one (case-insensitive).
  static bool IsFamilyAvailable(std::u16string_view name);
  static FontMatch Match(std::u16string_view name, bool bold, bool italic);
  // The face for the font's name, bold, italic and height; never null. Raises EFontError when no font at all
  // can be opened.
  static std::shared_ptr<const FontFace> GetFace(const Font& font);
  static std::shared_ptr<const FontFace> GetFace(std::u16string_view name, FontStyles style, int height);
  // The character sets the faces of a family offer (union over its styles), ascending; empty when the
  // family is not available.
  static std::vector<std::uint8_t> GetFamilyCharsets(std::u16string_view name);
};

}  // namespace kw
