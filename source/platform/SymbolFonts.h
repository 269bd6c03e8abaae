#pragma once

// The signs of the classic symbol fonts (Symbol, Wingdings, Wingdings 2, Wingdings 3) as Unicode characters,
// for systems where those fonts are not installed: their codes mean other signs in any other face.

#include <cstdint>
#include <string_view>

namespace kw {

enum class SymbolCodes : std::uint8_t { None, Wingdings, Wingdings2, Wingdings3, Symbol };

// The code table a family name (case-insensitive, a leading "@" ignored) stands for; None for other names.
// Symbol is not among them: the face standing in for it draws its codes itself.
[[nodiscard]] SymbolCodes SymbolCodesOf(std::u16string_view family) noexcept;
// As SymbolCodesOf, Symbol included: the table that tells which sign a code of text in that font is.
[[nodiscard]] SymbolCodes SymbolFontCodesOf(std::u16string_view family) noexcept;

// The Unicode character the font shows for a code, given as a byte or in the private-use page
// U+F020..U+F0FF; 0 for other characters and for codes without a counterpart.
[[nodiscard]] char32_t SymbolCodeToUnicode(SymbolCodes codes, char32_t ch) noexcept;

}  // namespace kw
