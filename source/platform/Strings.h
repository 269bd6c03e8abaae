#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kw {

// UTF-16 text, as the document model and the viewer keep it.
using UnicodeString = std::u16string;
using WideString = std::u16string;
using WideChar = char16_t;
// 8-bit text and raw bytes: PDF names, strings and keywords, file contents.
using AnsiString = std::string;
using RawByteString = std::string;

// UTF-8 <-> UTF-16. Malformed input (bad UTF-8 sequences, lone surrogates) becomes U+FFFD.
UnicodeString UTF8ToUnicode(std::string_view text);
std::string UnicodeToUTF8(std::u16string_view text);

// The "ANSI" code page is fixed to Windows-1252 on every machine. Every byte maps to one UTF-16 unit
// (the five bytes 1252 leaves undefined map to the C1 control of the same value, as Windows does);
// a character without a 1252 byte becomes '?'.
WideChar AnsiCharToWide(unsigned char c) noexcept;
UnicodeString AnsiToUnicode(std::string_view text);
AnsiString UnicodeToAnsi(std::u16string_view text);

// ASCII-only case mapping; other characters stay as they are.
UnicodeString LowerCaseAscii(std::u16string_view text);
UnicodeString UpperCaseAscii(std::u16string_view text);
std::string LowerCaseAscii(std::string_view text);
std::string UpperCaseAscii(std::string_view text);
bool SameTextAscii(std::u16string_view a, std::u16string_view b) noexcept;
// Unicode simple upper-case mapping of each UTF-16 unit, the same on every machine whatever its locale;
// the length never changes, so positions in the result are positions in the text.
UnicodeString UpperCaseUnicode(std::u16string_view text);

// Splits comma text: items end at a comma or at a character up to blank (control characters included);
// blanks around items are dropped; an item that starts with a double quote runs to the closing quote, ""
// inside standing for one quote, so it may hold blanks and commas. Two commas in a row, or a comma at the
// end, give an empty item.
std::vector<UnicodeString> SplitCommaText(std::u16string_view text);

// Literal helper for tests and fixed texts: u"..." from a plain ASCII/UTF-8 literal.
inline UnicodeString U(std::string_view utf8) { return UTF8ToUnicode(utf8); }

}  // namespace kw
