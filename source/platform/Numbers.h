#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4). NaN gives 0; values beyond the 64-bit range
// are clamped.
std::int64_t Round(double value) noexcept;
// Round clamped to the 32-bit range.
int RoundInt(double value) noexcept;
// Windows-style MulDiv: a * b / c rounded half away from zero, 64-bit intermediate; -1 when c is 0 or the
// result leaves the 32-bit range.
int MulDiv(int a, int b, int c) noexcept;

// Locale-free number text. "." is always the decimal separator.
//
// FloatToStr: the general format with 15 significant digits: fixed notation for magnitudes from 1E-5 up to
// 15 integer digits, otherwise d.dddE+x written as "1.5E20" / "1E-6" (no "+", no leading zeros); trailing
// zeros and a trailing "." dropped; "NAN", "INF", "-INF" for the special values.
std::string FloatToStr(double value);
// Fixed notation with exactly `decimals` digits after the point (0 gives no point). Special values as above.
std::string FormatFixed(double value, int decimals);
// Fixed notation with at most `decimals` digits after the point, trailing zeros and point dropped; never
// an exponent. "-0" becomes "0".
std::string FormatFixedTrim(double value, int decimals);
std::string IntToStr(std::int64_t value);

// The two layouts of formatted float text: ffGeneral, the shortest text of a number of significant digits;
// ffFixed, a number of decimals after the point.
enum class TFloatFormat : std::uint8_t { ffGeneral, ffFixed };

// Parses a decimal number with optional sign, fraction and exponent; surrounding blanks are allowed.
// Answers nothing for malformed text or values out of the double range.
std::optional<double> TryStrToFloat(std::string_view text) noexcept;
std::optional<std::int64_t> TryStrToInt64(std::string_view text) noexcept;
std::optional<int> TryStrToInt(std::string_view text) noexcept;
// As above, raising EConvertError for malformed text.
double StrToFloat(std::string_view text);
int StrToInt(std::string_view text);
double StrToFloatDef(std::string_view text, double fallback) noexcept;
int StrToIntDef(std::string_view text, int fallback) noexcept;

}  // namespace kw
