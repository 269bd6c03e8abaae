#pragma once

// Free routines shared by the whole library: length conversion between measurement units, list-number
// texts, small string and hexadecimal routines of the readers and the flow model, date stamps and the
// page-range parser of Assign and the exporters. None keeps state; all may run on any thread.
//
// Strings are 1-based where positions are answered or taken, and positions outside a string are clamped
// rather than trusted. Only ParsePageRange raises.

#include <cstdint>
#include <string_view>
#include <vector>

#include "DateTime.h"
#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"

namespace kw {

// Units per inch: pixels 96, points 72, inches 1, millimetres 25.4, twips 1440, EMU 914400.
long double ConvertUnit(TkwMeasurementUnit fromUnit, TkwMeasurementUnit toUnit, long double value) noexcept;
double PointsToUnit(TkwMeasurementUnit unit, double value) noexcept;
long double PointsToPixelsAt96(long double value) noexcept;

// n counts from 0: 0 gives A, 25 Z, 26 AA, 27 BB. Negative n gives the empty text.
UnicodeString NumberToLetters(int n, bool upperCase);
// 0 gives "N", negative n the empty text; no upper limit (4000 gives MMMM).
UnicodeString NumberToRoman(int n, bool upperCase);
// English words with Indian grouping (thousand, lakh) for 0 .. 9,999,999, first letter upper case, no
// dangling hyphen or blank where a part is zero ("Twenty", "One lakh"). Anything else gives a single blank.
UnicodeString NumberToCardinalText(int n);

// -1 when absent.
int CharPos(std::u16string_view s, char16_t c) noexcept;
bool ContainsChar(std::u16string_view s, char16_t c) noexcept;
int CountChar(std::u16string_view s, char16_t c) noexcept;
// -1 when absent or when sub is longer than s; an empty sub gives 1.
int SubStrPos(std::u16string_view s, std::u16string_view sub) noexcept;
// s with the first occurrence of find replaced; s unchanged when find does not occur or is empty.
UnicodeString ReplaceFirst(std::u16string_view s, std::u16string_view find, std::u16string_view replaceWith);
UnicodeString CopyChars(std::u16string_view s, int index, int count);
UnicodeString LeftChars(std::u16string_view s, int count);
UnicodeString RightChars(std::u16string_view s, int count);
// The pieces between delimiters, empty pieces dropped.
std::vector<UnicodeString> SplitString(std::u16string_view s, char16_t delimiter);
UnicodeString ReplaceChar(std::u16string_view s, char16_t c, char16_t newChar);
// 0 when s is no 32-bit integer.
int SafeStrToInt(std::u16string_view s);
UnicodeString SafeIntToStr(int n);
// A diagnostic hook; there is no log.
inline void WriteLog(const TObject* sender, std::u16string_view message) noexcept {}

// True when every character is 0-9, A-F or a-f; true for the empty text.
bool IsHexText(std::u16string_view s) noexcept;
// Answers true (and value 0) when s is not hex text; otherwise value gets s read as hexadecimal, kept to
// 8 bits, and the answer is false.
bool HexStrToByte(std::u16string_view s, std::uint8_t& value) noexcept;
// Most significant digit first, kept to 32 bits; a character that is no hex digit repeats the digit
// before it (0 at the start).
int HexToInt(std::u16string_view s) noexcept;
// Hex text starting with FEFF (any case) is UTF-16BE text and is decoded by DecodeFEFFHex. Other text is
// padded with one leading 0 to an even length and each digit pair becomes the decimal text of its value
// ("FF" gives "255", "0A1B" gives "1027").
UnicodeString HexToDecStr(std::u16string_view s);
// UTF-16BE hex text: characters that are no hex digit are skipped, every four digits give one code unit,
// a leading FEFF byte-order mark is dropped and an incomplete last group is ignored.
UnicodeString DecodeFEFFHex(std::u16string_view s);
// The two-character pairs of s in reverse order, taken from the end: AABBCC gives CCBBAA, ABC gives BC.
UnicodeString ReverseHexBytePairs(std::u16string_view s);

// year-month-dayThh:mm:ssZ, the year as plain decimal, milliseconds dropped, no time-zone conversion.
// Raises EConvertError for a value outside the years 1 .. 9999.
UnicodeString FormatDateTimeStamp(TDateTime dateTime);

// Page numbers of a range text such as "1-3,5,8-" for a document of pageCount pages, in the order
// written, duplicates kept; an empty text means all pages. Items are comma text; "a-b" with an empty a
// means 1 and an empty b means pageCount. Raises ExInvalidPageError for anything malformed or out of range.
[[nodiscard]] TkwPageRange ParsePageRange(std::u16string_view pageRange, int pageCount);

}  // namespace kw
