#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "Exceptions.h"

namespace kw {
namespace {

std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> SpecialValue(double value) {
  if (std::isnan(value)) return std::string("NAN");
  if (std::isinf(value)) return std::string(value < 0 ? "-INF" : "INF");
  return std::nullopt;
}

// FormatFixed's digits found from the value scaled in extended precision, where they can be: up to six
// decimals of values below 1e9 in magnitude, whose scaled value (off by under 1e-4 at most) is not near a
// tie; the nearest integer is then the one the exact value rounds to. nullopt where to_chars must decide.
std::optional<std::string> ScaledFixed(double value, int decimals) {
  static constexpr long double kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  if constexpr (std::numeric_limits<long double>::digits < 64) return std::nullopt;
  if (decimals > 6 || !(std::abs(value) < 1e9)) return std::nullopt;
  const bool negative = value < 0;
  const long double scaled = static_cast<long double>(negative ? -value : value) * kPowers[decimals];
  const auto whole = static_cast<std::uint64_t>(scaled);  // below 1e15: truncation is the floor
  const long double fraction = scaled - static_cast<long double>(whole);
  if (std::abs(fraction - 0.5L) < 1e-4L) return std::nullopt;
  const std::uint64_t n = whole + (fraction > 0.5L ? 1 : 0);
  const auto power = static_cast<std::uint64_t>(kPowers[decimals]);
  char buf[48];
  char* end = buf;
  // "-0.00" is written without its sign.
  if (negative && n != 0) *end++ = '-';
  end = std::to_chars(end, buf + 24, n / power).ptr;
  if (decimals > 0) {
    *end++ = '.';
    std::uint64_t rest = n % power;
    for (int i = decimals; i-- > 0;) {
      end[i] = char('0' + rest % 10);
      rest /= 10;
    }
    end += decimals;
  }
  return std::string(buf, end);
}

}  // namespace

std::int64_t Round(double value) noexcept {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or beyond it is clamped.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::nearbyint(value));
}

int RoundInt(double value) noexcept {
  const std::int64_t r = Round(value);
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

int MulDiv(int a, int b, int c) noexcept {
  if (c == 0) return -1;
  const std::int64_t product = std::int64_t{a} * b;
  const std::int64_t divisor = std::llabs(std::int64_t{c});
  std::int64_t quotient = (std::llabs(product) + divisor / 2) / divisor;
  if ((product < 0) != (c < 0)) quotient = -quotient;
  return quotient > INT32_MAX || quotient < INT32_MIN ? -1 : int(quotient);
}

std::string FloatToStr(double value) {
  if (auto special = SpecialValue(value)) return *special;
  if (value == 0) return "0";
  // 15 significant digits: d.dddddddddddddde±x
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t ePos = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(0, ePos))
    if (c >= '0' && c <= '9') digits.push_back(c);
  int exponent = 0;
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent < -5 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
    return out;
  }
  if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    return out;
  }
  const auto intDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += digits + std::string(intDigits - digits.size(), '0');
  } else {
    out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
  }
  return out;
}

std::string FormatFixed(double value, int decimals) {
  if (auto special = SpecialValue(value)) return *special;
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  if (auto scaled = ScaledFixed(value, decimals)) return std::move(*scaled);
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, res.ptr);
  // "-0.00" is written without its sign.
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string FormatFixedTrim(double value, int decimals) {
  std::string out = FormatFixed(value, decimals);
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::optional<double> TryStrToFloat(std::string_view text) noexcept {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) noexcept {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> TryStrToInt(std::string_view text) noexcept {
  const auto v = TryStrToInt64(text);
  if (!v || *v > std::numeric_limits<int>::max() || *v < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(*v);
}

double StrToFloat(std::string_view text) {
  if (auto v = TryStrToFloat(text)) return *v;
  throw EConvertError();
}

int StrToInt(std::string_view text) {
  if (auto v = TryStrToInt(text)) return *v;
  throw EConvertError();
}

double StrToFloatDef(std::string_view text, double fallback) noexcept {
  return TryStrToFloat(text).value_or(fallback);
}

int StrToIntDef(std::string_view text, int fallback) noexcept { return TryStrToInt(text).value_or(fallback); }

}  // namespace kw
