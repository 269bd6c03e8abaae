#include "kwUtils.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "Numbers.h"
#include "kwExceptions.h"

namespace kw {
namespace {

long double UnitsPerInch(TkwMeasurementUnit unit) noexcept {
  switch (unit) {
    case TkwMeasurementUnit::muPixels: return 96;
    case TkwMeasurementUnit::muPoints: return 72;
    case TkwMeasurementUnit::muInches: return 1;
    case TkwMeasurementUnit::muMM: return 25.4L;
    case TkwMeasurementUnit::muTwips: return 1440;
    case TkwMeasurementUnit::muEMU: return 914400;
  }
  return 1;
}

// Value of a hex digit, or -1.
int HexDigit(char16_t c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::u16string_view TrimControls(std::u16string_view s) noexcept {
  while (!s.empty() && s.front() <= ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= ' ') s.remove_suffix(1);
  return s;
}

std::optional<int> ParseInt(std::u16string_view s) {
  for (char16_t c : s)
    if (c > 0x7F) return std::nullopt;
  return TryStrToInt(UnicodeToUTF8(s));
}

UnicodeString Ascii(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

constexpr std::array<std::string_view, 20> kUnits = {
    "",        "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> kTens = {"",      "ten",   "twenty",  "thirty", "forty",
                                                     "fifty", "sixty", "seventy", "eighty", "ninety"};

// Words of 1 .. 99 inside a group: tens and units apart ("thirty four").
std::string GroupWords(int g) {
  if (g < 20) return std::string(kUnits[static_cast<std::size_t>(g)]);
  std::string words(kTens[static_cast<std::size_t>(g / 10)]);
  if (g % 10 != 0) words.append(" ").append(kUnits[static_cast<std::size_t>(g % 10)]);
  return words;
}

}  // namespace

long double ConvertUnit(TkwMeasurementUnit fromUnit, TkwMeasurementUnit toUnit, long double value) noexcept {
  if (fromUnit == toUnit) return value;
  return value / UnitsPerInch(fromUnit) * UnitsPerInch(toUnit);
}

double PointsToUnit(TkwMeasurementUnit unit, double value) noexcept {
  switch (unit) {
    case TkwMeasurementUnit::muPixels: return value * 96 / 72;
    case TkwMeasurementUnit::muPoints: return value;
    case TkwMeasurementUnit::muInches: return value / 72;
    case TkwMeasurementUnit::muMM: return value * 25.4 / 72;
    case TkwMeasurementUnit::muTwips: return value * 20;
    case TkwMeasurementUnit::muEMU: return value * 12700;
  }
  return value;
}

long double PointsToPixelsAt96(long double value) noexcept { return value * 96 / 72; }

UnicodeString NumberToLetters(int n, bool upperCase) {
  if (n < 0) return {};
  const char16_t letter = static_cast<char16_t>((upperCase ? 'A' : 'a') + n % 26);
  return UnicodeString(static_cast<std::size_t>(n / 26) + 1, letter);
}

UnicodeString NumberToRoman(int n, bool upperCase) {
  if (n < 0) return {};
  if (n == 0) return u"N";
  struct TStep {
    int Value;
    std::string_view Letters;
  };
  static constexpr TStep kSteps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                     {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                     {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string out;
  for (const TStep& step : kSteps) {
    for (; n >= step.Value; n -= step.Value) out += step.Letters;
  }
  return Ascii(upperCase ? out : LowerCaseAscii(out));
}

UnicodeString NumberToCardinalText(int n) {
  if (n < 0 || n >= 10000000) return u" ";
  if (n == 0) return u"Zero";
  std::string text;
  const auto prepend = [&text](const std::string& words) {
    if (!words.empty()) text = text.empty() ? words : words + " " + text;
  };
  const int r = n % 100;
  if (r >= 20 && r % 10 != 0) {
    prepend(std::string(kTens[static_cast<std::size_t>(r / 10)]) + "-" +
            std::string(kUnits[static_cast<std::size_t>(r % 10)]));
  } else {
    prepend(GroupWords(r));
  }
  n /= 100;
  if (const int h = n % 10; h > 0) prepend(std::string(kUnits[static_cast<std::size_t>(h)]) + " hundred");
  n /= 10;
  for (const char* groupName : {"thousand", "lakh"}) {
    const int g = n % 100;
    n /= 100;
    if (g > 0) prepend(GroupWords(g) + " " + groupName);
  }
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return Ascii(text);
}

int CharPos(std::u16string_view s, char16_t c) noexcept {
  const auto at = s.find(c);
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at) + 1;
}

bool ContainsChar(std::u16string_view s, char16_t c) noexcept { return s.find(c) != std::u16string_view::npos; }

int CountChar(std::u16string_view s, char16_t c) noexcept {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

int SubStrPos(std::u16string_view s, std::u16string_view sub) noexcept {
  if (sub.size() > s.size()) return -1;
  const auto at = s.find(sub);
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at) + 1;
}

UnicodeString ReplaceFirst(std::u16string_view s, std::u16string_view find, std::u16string_view replaceWith) {
  const auto at = find.empty() ? std::u16string_view::npos : s.find(find);
  UnicodeString out(s);
  if (at != std::u16string_view::npos) out.replace(at, find.size(), replaceWith);
  return out;
}

UnicodeString CopyChars(std::u16string_view s, int index, int count) {
  if (index < 1) index = 1;
  const auto start = static_cast<std::size_t>(index - 1);
  if (count <= 0 || start >= s.size()) return {};
  return UnicodeString(s.substr(start, static_cast<std::size_t>(count)));
}

UnicodeString LeftChars(std::u16string_view s, int count) { return CopyChars(s, 1, count); }

UnicodeString RightChars(std::u16string_view s, int count) {
  if (count <= 0) return {};
  const auto n = std::min(s.size(), static_cast<std::size_t>(count));
  return UnicodeString(s.substr(s.size() - n));
}

std::vector<UnicodeString> SplitString(std::u16string_view s, char16_t delimiter) {
  std::vector<UnicodeString> pieces;
  std::size_t start = 0;
  while (start <= s.size()) {
    auto end = s.find(delimiter, start);
    if (end == std::u16string_view::npos) end = s.size();
    if (end > start) pieces.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

UnicodeString ReplaceChar(std::u16string_view s, char16_t c, char16_t newChar) {
  UnicodeString out(s);
  std::replace(out.begin(), out.end(), c, newChar);
  return out;
}

int SafeStrToInt(std::u16string_view s) { return ParseInt(s).value_or(0); }

UnicodeString SafeIntToStr(int n) { return Ascii(IntToStr(n)); }

bool IsHexText(std::u16string_view s) noexcept {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return HexDigit(c) >= 0; });
}

bool HexStrToByte(std::u16string_view s, std::uint8_t& value) noexcept {
  value = 0;
  if (!IsHexText(s)) return true;
  unsigned sum = 0;
  for (char16_t c : s) sum = sum * 16 + static_cast<unsigned>(HexDigit(c));
  value = static_cast<std::uint8_t>(sum);
  return false;
}

int HexToInt(std::u16string_view s) noexcept {
  std::uint32_t sum = 0;
  int digit = 0;
  for (char16_t c : s) {
    if (const int d = HexDigit(c); d >= 0) digit = d;
    sum = sum * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<int>(sum);
}

UnicodeString HexToDecStr(std::u16string_view s) {
  if (UpperCaseAscii(s.substr(0, 4)) == u"FEFF") return DecodeFEFFHex(s);
  UnicodeString padded = s.size() % 2 != 0 ? u"0" + UnicodeString(s) : UnicodeString(s);
  UnicodeString out;
  for (std::size_t i = 0; i < padded.size(); i += 2) {
    std::uint8_t value = 0;
    (void)HexStrToByte(std::u16string_view(padded).substr(i, 2), value);
    out += SafeIntToStr(value);
  }
  return out;
}

UnicodeString DecodeFEFFHex(std::u16string_view s) {
  UnicodeString out;
  std::uint32_t unit = 0;
  int digits = 0;
  for (char16_t c : s) {
    const int d = HexDigit(c);
    if (d < 0) continue;
    unit = unit * 16 + static_cast<std::uint32_t>(d);
    if (++digits == 4) {
      out.push_back(static_cast<char16_t>(unit));
      unit = 0;
      digits = 0;
    }
  }
  if (!out.empty() && out.front() == 0xFEFF) out.erase(0, 1);
  return out;
}

UnicodeString ReverseHexBytePairs(std::u16string_view s) {
  UnicodeString out;
  out.reserve(s.size());
  for (std::size_t end = s.size(); end >= 2; end -= 2) out += s.substr(end - 2, 2);
  return out;
}

UnicodeString FormatDateTimeStamp(TDateTime dateTime) {
  const DateTimeParts p = DecodeDateTime(dateTime);
  const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return Ascii(std::to_string(p.Year) + "-" + two(p.Month) + "-" + two(p.Day) + "T" + two(p.Hour) + ":" +
               two(p.Minute) + ":" + two(p.Second) + "Z");
}

TkwPageRange ParsePageRange(std::u16string_view pageRange, int pageCount) {
  // All pages of a document without pages are none.
  if (pageRange.empty() && pageCount <= 0) return {};
  const UnicodeString text = pageRange.empty() ? u"1-" + SafeIntToStr(pageCount) : UnicodeString(pageRange);
  TkwPageRange pages;
  for (const UnicodeString& item : SplitCommaText(text)) {
    const auto dash = item.find(u'-');
    if (dash == UnicodeString::npos) {
      const auto page = ParseInt(item);
      if (!page || *page < 1 || *page > pageCount) throw ExInvalidPageError();
      pages.push_back(*page);
      continue;
    }
    const auto firstText = TrimControls(std::u16string_view(item).substr(0, dash));
    const auto lastText = TrimControls(std::u16string_view(item).substr(dash + 1));
    const auto first = firstText.empty() ? std::optional<int>(1) : ParseInt(firstText);
    const auto last = lastText.empty() ? std::optional<int>(pageCount) : ParseInt(lastText);
    if (!first || !last || *first < 1 || *last < *first || *last > pageCount) throw ExInvalidPageError();
    // Stops on the last page itself, so a last page of INT_MAX cannot overflow.
    for (int page = *first;; ++page) {
      pages.push_back(page);
      if (page == *last) break;
    }
  }
  return pages;
}

}  // namespace kw
