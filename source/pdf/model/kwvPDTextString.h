#pragma once

// PDF text strings and the model's UTF-8 text. A text string is read from UTF-16BE (FE FF mark) or
// PDFDocEncoding without loss and written as PDFDocEncoding when every character has a byte there, else as
// UTF-16BE with the FE FF mark. None keeps state.

#include <string_view>

#include "Strings.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDDictionary;

// The bytes of a string object (hex digits decoded); empty for anything else.
[[nodiscard]] AnsiString PDFStringBytes(const TkwPDBaseObject* value);
// The text of a string object as UTF-8; empty for anything else.
[[nodiscard]] AnsiString PDFStringToUTF8(const TkwPDBaseObject* value);
[[nodiscard]] AnsiString PDFTextToUTF8(std::string_view bytes);
[[nodiscard]] AnsiString UTF8ToPDFText(std::string_view text);
// Writes UTF-8 text under key: a literal string already there keeps its form, any other value becomes a
// hexadecimal string.
void WriteTextString(TkwPDDictionary& dict, std::string_view key, std::string_view text);
// The bytes a security handler compares: PDFDocEncoding when every character fits, else the UTF-8 itself.
[[nodiscard]] AnsiString PasswordToPDFBytes(std::string_view text);

}  // namespace kw
