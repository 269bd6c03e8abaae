#pragma once

// The seven named encodings of simple fonts: 256 glyph names each, an empty name where a code has no glyph.
// Each accessor answers one immutable table, built on first use (thread-safe) and kept until the program ends.

#include <array>

#include "Strings.h"

namespace kw {

using TkwEncodingArray = std::array<AnsiString, 256>;

[[nodiscard]] const TkwEncodingArray& MacRomanEncoding();
[[nodiscard]] const TkwEncodingArray& MacExpertEncoding();
[[nodiscard]] const TkwEncodingArray& WinAnsiEncoding();
[[nodiscard]] const TkwEncodingArray& StandardEncoding();
// The Expert encoding of CFF fonts (expert-set fonts).
[[nodiscard]] const TkwEncodingArray& ExpertEncoding();
// The built-in encodings of the standard Symbol and ZapfDingbats fonts.
[[nodiscard]] const TkwEncodingArray& SymbolEncoding();
[[nodiscard]] const TkwEncodingArray& ZapfDingbatsEncoding();

}  // namespace kw
