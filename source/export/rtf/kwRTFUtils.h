#pragma once

// Text to RTF: the conversion every writer element uses for document text, font names and style names.

#include <string_view>

#include "Strings.h"
#include "SymbolFonts.h"

namespace kw::rtf {

// A backslash before every backslash, "{" and "}".
AnsiString EscapeRTFText(std::string_view text);

// The RTF of UTF-16 text, readable whatever code page or character set is declared: printable ASCII as
// itself (backslash and braces escaped), U+00A0..U+00FF as \uN\'hh (hh its code page 1252 byte, the
// fallback of readers without Unicode), U+0080..U+009F and every other unit as \uN\'3f (N signed 16-bit;
// a surrogate pair as its two halves, a lone half as U+FFFD), tab as \tab, CR, LF, VT and FF as \line
// (each of them); NUL, DEL and the other controls are left out.
AnsiString TextToRTF(std::u16string_view text);

// The RTF of text in a symbol font (its entry declared with \fcharset2): each code, U+0020..U+00FF or its
// private-use form U+F020..U+F0FF, as \uN of the sign the codes table gives it followed by \'hh, the code
// itself, the fallback of readers without Unicode; a code from 0x80 the table has no sign for as \uN of
// its private-use form. A sign beyond U+FFFF is its two halves, the first without a fallback (\uc0). An
// ASCII code whose sign is itself or none is written as that character; other text as TextToRTF.
AnsiString SymbolTextToRTF(std::u16string_view text, SymbolCodes codes);

// A font or style name for the font table or the style sheet: as TextToRTF, but without ";" (it ends the
// entry) and without control characters.
AnsiString NameToRTF(std::u16string_view name);

// value to the nearest whole number (halves to the even neighbour) for a control word's argument; values
// beyond the 32-bit range are clamped and NaN gives 0.
long long RTFWholeNumber(double value) noexcept;

}  // namespace kw::rtf
