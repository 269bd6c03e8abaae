#pragma once
// The characters of an embedded font program's glyphs, read backwards from the program itself, for fonts
// that give no /ToUnicode and no usable encoding.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Strings.h"

namespace kw {

// Reads a TrueType or OpenType program (the first font of a collection) or a bare CFF program once: the
// code-to-glyph maps of the TrueType cmap's symbol (3,0) and Macintosh (1,0) subtables, the glyph-to-character
// map of its Unicode subtables ((3,1), (3,10), (0,*)) and the post table's glyph names; a CFF program's
// charset (glyph names, or the CIDs of a CID-keyed program). A program it cannot read gives empty maps.
// Counts and offsets from the program are checked against its size. Not thread-safe.
class TkwFontProgramText {
 public:
  explicit TkwFontProgramText(std::span<const std::uint8_t> program);

  // The glyph a simple font's code selects through the program's own cmap: the symbol subtable at the code
  // and at F000 + code, then the Macintosh subtable, then the Unicode subtable at the code; -1 for none.
  int GlyphOfCode(std::uint8_t code) const;
  // The glyph that shows a CID: through a CID-keyed CFF program's charset; the CID itself otherwise; -1 when
  // the charset has no such CID.
  int GlyphOfCID(int cid) const;
  // The text of a glyph: from the Unicode subtable, else from its glyph name through the glyph list; empty
  // when the program does not tell.
  UnicodeString TextOfGlyph(int glyph) const;

 private:
  void ReadSfnt(std::span<const std::uint8_t> data, std::size_t start);
  void ReadCmap(std::span<const std::uint8_t> table);
  void ReadPost(std::span<const std::uint8_t> table);
  void ReadCFF(std::span<const std::uint8_t> data);

  std::unordered_map<std::uint32_t, int> FSymbolGlyphs;  // (3,0) code -> glyph
  std::unordered_map<std::uint32_t, int> FMacGlyphs;     // (1,0) code -> glyph
  std::unordered_map<std::uint32_t, int> FUnicodeGlyphs;  // Unicode -> glyph
  std::unordered_map<int, char32_t> FUnicodeOfGlyph;      // the lowest character of each glyph
  std::vector<std::string> FNames;                       // glyph names by glyph
  std::unordered_map<int, int> FGlyphOfCID;              // a CID-keyed CFF program's charset
  bool FCIDKeyed = false;
};

}  // namespace kw
