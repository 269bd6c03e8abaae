#pragma once

// Script analysis of a line of text: items of one script and one bidirectional level, their visual order,
// and glyphs shaped from a face file at 1000 units per em, so advances are thousandths of the em.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FontFace.h"

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace kw {

// A stretch [Start, End) of UTF-16 units of one script at one embedding level. Script is an OpenType
// script tag as HarfBuzz gives it ('Arab', 'Latn', ...); never Common or Inherited unless the whole text is.
struct ScriptItem {
  int Start = 0;
  int End = 0;
  std::uint8_t Level = 0;
  std::uint32_t Script = 0;
  bool IsRightToLeft() const noexcept { return (Level & 1) != 0; }
};

// Cuts the text into items: the paragraph's embedding levels (base direction given) split where the
// script changes; characters of no script of their own (digits, punctuation, marks) join the item before
// them, at the start of the text the one after them. A surrogate pair stays in one item. Empty text gives none.
std::vector<ScriptItem> ItemizeText(std::u16string_view text, bool rightToLeft);

// The visual order of items from their levels: element k is the index of the k-th item from the left.
std::vector<int> LayoutItems(std::span<const std::uint8_t> levels);

// Whether text of the script needs shaping to show correctly: the scripts that join, reorder or stack
// (Arabic, Hebrew, Syriac, Thaana, N'Ko, the Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian),
// or any text with a combining mark.
bool ScriptIsComplex(std::u16string_view text, std::uint32_t script);

// One shaped glyph. Cluster is the UTF-16 position (in the shaped text) of the first character it shows;
// lengths are thousandths of the em.
struct ShapedGlyph {
  unsigned Id = 0;  // 0: the face lacks the character
  unsigned Cluster = 0;
  int Advance = 0;
  int XOffset = 0;
  int YOffset = 0;
  int XBearing = 0;  // left side of the ink
  int Width = 0;     // width of the ink
};

// A face of a font file opened for shaping, at 1000 units per em. Faces are shared and cached per file and
// index; shaping is thread-safe. Raises EFontError when the file is no font.
class ShapingFace {
 public:
  ShapingFace(const std::string& fileName, int index);
  ~ShapingFace();
  ShapingFace(const ShapingFace&) = delete;
  ShapingFace& operator=(const ShapingFace&) = delete;

  [[nodiscard]] static std::shared_ptr<const ShapingFace> Open(const std::string& fileName, int index);

  const std::string& GetFileName() const noexcept { return FFileName; }
  int GetIndex() const noexcept { return FIndex; }
  // The face has TrueType (quadratic, glyf) outlines.
  bool IsTrueType() const noexcept { return FTrueType; }
  bool HasCharacter(char32_t ch) const;
  // Glyphs in visual order (left to right), the direction given and the script an item's.
  [[nodiscard]] std::vector<ShapedGlyph> Shape(std::u16string_view text, std::uint32_t script,
                                               bool rightToLeft) const;

 private:
  std::string FFileName;
  int FIndex = 0;
  hb_face_t* FFace = nullptr;
  hb_font_t* FFont = nullptr;
  bool FTrueType = false;
};

}  // namespace kw
