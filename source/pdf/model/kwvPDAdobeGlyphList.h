#pragma once

// Glyph names to Unicode: the Adobe Glyph List, the ZapfDingbats glyph list, and the reverse map from Unicode to
// the codes of the standard Symbol font. Constant tables, sorted by name in byte order; the routines keep no
// state and may be called from any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kw {

struct TGlyphList {
  std::string_view GlyphName;
  std::uint16_t ScalarValue = 0;
};

// 4281 entries; a name with several code points keeps the first.
[[nodiscard]] std::span<const TGlyphList> AdobeGlyphList() noexcept;
// 201 entries, "a1" to "a206".
[[nodiscard]] std::span<const TGlyphList> ZapfDingbatsGlyphList() noexcept;

// The Unicode value of a glyph name from the Adobe Glyph List, or from the ZapfDingbats list when zapfDingbats
// is set, where "four" and "l" (the check mark and bullet of check boxes and radio buttons) fall back to U+2714
// and U+25CF. A name the list lacks of the form "uni" + groups of four uppercase hexadecimal digits gives its
// first group, "u" + four to six such digits its value; surrogates and values above U+FFFF give 0. Any other
// name gives 0.
[[nodiscard]] std::uint16_t GlyphNameToUnicode(std::string_view glyphName, bool zapfDingbats) noexcept;

// The whole text a glyph name stands for, as UTF-16: a name of the list (the Latin ligatures such as "fi"
// and "ffl" give their letters), else the name up to its first period read as components joined by "_",
// each a name of the list, "uni" + groups of four hexadecimal digits (one character each) or "u" + four
// to six digits (characters above U+FFFF as surrogate pairs). Empty when any component stands for nothing.
[[nodiscard]] std::u16string GlyphNameToText(std::string_view glyphName, bool zapfDingbats);

// The code of the standard Symbol font that shows the character, 0 when there is none.
[[nodiscard]] std::uint16_t UnicodeToSymbolCode(std::uint16_t unicode) noexcept;

}  // namespace kw
