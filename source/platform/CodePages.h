#pragma once

// Text of the Windows code pages that font character sets select, decoded to UTF-16 through iconv.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Strings.h"

namespace kw {

// The code page single-byte text of a font character set is written in: 932, 936, 949, 950 and 1361 for the
// East Asian sets, 874 and 1250..1258 for the others; 1252 for ANSI, default, symbol, OEM and unknown sets.
int CharsetToCodePage(std::uint8_t charset) noexcept;

// Decodes bytes of a code page. A lead byte of a double-byte code page takes the next byte with it; bytes that
// do not decode become U+FFFD, one per byte. unitBytes, when given, receives for each UTF-16 unit of the result
// the number of bytes its character took (0 for the second unit of a surrogate pair). Besides those
// CharsetToCodePage answers, the DOS code pages (437, 850, 852, 860-866, 869) and the Mac ones (10000 Roman,
// 10001 Japanese, 10002 and 10008 Chinese, 10003 Korean, 10007 and 10017 Cyrillic, 10029 Central European,
// 10079 Icelandic) are read; any other code page as 1252.
UnicodeString CodePageToUnicode(int codePage, std::string_view bytes, std::vector<std::uint8_t>* unitBytes = nullptr);

}  // namespace kw
