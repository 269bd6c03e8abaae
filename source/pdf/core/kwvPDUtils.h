#pragma once

// Free routines of the PDF object layer and document model: locale-free number text, hexadecimal and
// "FEFF" (UTF-16BE in hexadecimal) text, literal-string escapes, PDF text strings to UTF-16, PDF dates.
// None keeps state; all are safe to call from several threads. Only PDFStrToFloat raises.

#include <cstdint>
#include <memory>
#include <string_view>

#include "Strings.h"
#include "kwvStream.h"

namespace kw {

struct DateTimeParts;

// A point in time split into fields, as the PDF date routines read and write it.
struct TkwTimeStamp {
  std::int16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t Day = 0;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
  std::uint32_t Fractions = 0;  // not used by the date routines
};

// Numbers. Text is always written with "." and never with an exponent, which PDF does not have.
// Raises EConvertError for text that is not a number.
[[nodiscard]] double PDFStrToFloat(std::string_view text);
// 15 significant digits; "0.000001" rather than "1E-6".
[[nodiscard]] AnsiString PDFFloatToStr(double value);
// Decimal, or hexadecimal after "$"; 0 when the text is no integer.
[[nodiscard]] int PDFStrToInt(std::string_view text) noexcept;
[[nodiscard]] AnsiString PDFIntToStr(int value);
// The hexadecimal value of hexText divided by 255 with four decimals ("FF" gives "1.0000"); an invalid
// value counts as 0.
[[nodiscard]] AnsiString HexByteToUnitText(std::string_view hexText);
// "r g b" with each byte / 255 written with four decimals: 255, 0, 128 gives "1.0000 0.0000 0.5020".
[[nodiscard]] AnsiString FormatRGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Hexadecimal and FEFF text. Output digits are upper case.
[[nodiscard]] AnsiString StrToHex(std::string_view text);
[[nodiscard]] AnsiString BinToHexText(std::string_view text);
// Two digits for each of the first count bytes of text (fewer when text is shorter).
void BytesToHex(std::string_view text, int count, AnsiString& result);
// "FEFF" and then "00" and two digits per byte: the text as UTF-16BE in hexadecimal.
[[nodiscard]] AnsiString TextToFEFFHex(std::string_view text);
// Every character is a hexadecimal digit; true for the empty text.
[[nodiscard]] bool IsHexText(std::string_view text) noexcept;
// Answers true, with value 0, when text is not hexadecimal (inverted: true means failure); otherwise
// value is text read as hexadecimal modulo 256.
bool HexPairToByte(std::string_view text, std::uint8_t& value) noexcept;
// One byte per pair of hexadecimal digits; other characters before a digit are skipped and a lone last
// digit is dropped.
void HexTextToBytes(std::string_view text, TBytes& bytes);
// As HexTextToBytes, except that text starting with "FEFF" is decoded as UTF-16 and narrowed to ANSI.
[[nodiscard]] AnsiString HexDigitsToText(std::string_view text);
// "FEFF" text: every four digits after the mark give one UTF-16 unit, further FEFF marks are dropped, a
// "." stands for itself and other characters are skipped. Any other text as HexDigitsToText, widened.
void HexToWideText(std::string_view text, WideString& result);
// "FEFF" text decoded and narrowed; otherwise each pair of characters (a leading "0" added to odd text)
// gives one byte, 0 for a pair that is not hexadecimal.
[[nodiscard]] AnsiString HexToText(std::string_view text);
[[nodiscard]] AnsiString HexPairsToDecimalText(std::string_view text);

// Strings and text.
// Resolves \( \) \\ \b \f \n \r \t and one to three octal digits; a backslash before anything else is
// kept together with that character.
[[nodiscard]] AnsiString UnescapePDFString(std::string_view text);
[[nodiscard]] bool IsOctalText(std::string_view text) noexcept;
// text read as octal modulo 256; 0 when it is not octal.
void OctalToByte(std::string_view text, std::uint8_t& value) noexcept;
// A text string with its delimiters, "(...)" or "<...>", to UTF-16: the FE FF byte mark means UTF-16BE,
// "FEFF" digit text is decoded as such, anything else is 1252 text.
void PDFTextToWide(std::string_view text, WideString& result);
// Replaces the first occurrence of search again and again until none is left. When replacement itself
// contains search that would never end; then every occurrence is replaced once, left to right.
[[nodiscard]] AnsiString ReplaceAllText(std::string_view text, std::string_view search,
                                        std::string_view replacement);
// From the 1-based position from: white space is skipped, then the text up to the next NUL, tab, CR or LF.
[[nodiscard]] AnsiString ExtractLineText(std::string_view text, int from);
[[nodiscard]] bool IsPDFWhiteSpace(int code) noexcept;

// Sets obj to null before deleting what it held, so that a destructor reaching back finds it gone.
template <typename T>
void FreeAndNilObject(T*& obj) noexcept {
  T* old = obj;
  obj = nullptr;
  delete old;
}
template <typename T>
void FreeAndNilObject(std::unique_ptr<T>& obj) noexcept {
  obj.reset();
}

// Dates in the "D:YYYYMMDDHHmmSS" form. Text without "D:" leaves stamp as it is; fields that are missing
// keep the stamp's value, fields that are no number read as 0, and out-of-range values are reset (month
// and day to 1, hour, minute and second to 0).
void PDFDateToTimeStamp(std::string_view text, TkwTimeStamp& stamp);
// "D:" and the year, then month, day, hour, minute and second as two digits each; no time zone.
void TimeStampToPDFDate(const TkwTimeStamp& stamp, AnsiString& result);
// The same for a wall-clock time.
[[nodiscard]] AnsiString DateTimePartsToPDFDate(const DateTimeParts& parts);

}  // namespace kw
