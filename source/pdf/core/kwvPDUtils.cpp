#include "kwvPDUtils.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "DateTime.h"
#include "Numbers.h"
#include "kwvPDLexer.h"
#include "kwvUtils.h"

namespace kw {

namespace {

int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsOctalChar(char c) noexcept { return c >= '0' && c <= '7'; }

bool StartsWithFEFF(std::string_view text) noexcept {
  return text.size() >= 4 && (text[0] == 'F' || text[0] == 'f') && (text[1] == 'E' || text[1] == 'e') &&
         (text[2] == 'F' || text[2] == 'f') && (text[3] == 'F' || text[3] == 'f');
}

// "$" + text as the platform reads it: one to eight hexadecimal digits, kept to 32 bits.
std::optional<int> DollarHexValue(std::string_view text) noexcept {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);
}

// A date field from 1-based position `from`; 0 when it is no number.
int DateField(std::string_view text, std::size_t from, std::size_t count) noexcept {
  return StrToIntDef(text.substr(from - 1, count), 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Numbers

double PDFStrToFloat(std::string_view text) { return StrToFloat(text); }

AnsiString PDFFloatToStr(double value) { return FloatToStrDot(value); }

int PDFStrToInt(std::string_view text) noexcept {
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '$') {
    const auto value = DollarHexValue(rest.substr(1));
    if (!value) return 0;
    return negative ? static_cast<int>(0u - static_cast<std::uint32_t>(*value)) : *value;
  }
  return StrToIntDef(text, 0);
}

AnsiString PDFIntToStr(int value) { return IntToStr(value); }

AnsiString HexByteToUnitText(std::string_view hexText) {
  return FormatFixed(DollarHexValue(hexText).value_or(0) / 255.0, 4);
}

AnsiString FormatRGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto unit = [](std::uint8_t v) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(v));
    return HexByteToUnitText(digits);
  };
  return unit(r) + ' ' + unit(g) + ' ' + unit(b);
}

// ---------------------------------------------------------------------------------------------------------
// Hexadecimal and FEFF text

AnsiString StrToHex(std::string_view text) { return AnsiStrToHex(text); }

AnsiString BinToHexText(std::string_view text) { return AnsiStrToHex(text); }

void BytesToHex(std::string_view text, int count, AnsiString& result) {
  result = AnsiStrToHex(text.substr(0, static_cast<std::size_t>(std::max(count, 0))));
}

AnsiString TextToFEFFHex(std::string_view text) {
  AnsiString out = "FEFF";
  out.reserve(4 + text.size() * 4);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += "00";
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 15]);
  }
  return out;
}

bool IsHexText(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

bool HexPairToByte(std::string_view text, std::uint8_t& value) noexcept {
  value = 0;
  if (!IsHexText(text)) return true;
  for (const char c : text) value = static_cast<std::uint8_t>(value << 4 | HexDigitValue(c));
  return false;
}

void HexTextToBytes(std::string_view text, TBytes& bytes) {
  int high = -1;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
}

AnsiString HexDigitsToText(std::string_view text) {
  if (StartsWithFEFF(text)) {
    WideString wide;
    HexToWideText(text, wide);
    return UnicodeToAnsi(wide);
  }
  TBytes bytes;
  bytes.reserve(text.size() / 2);
  HexTextToBytes(text, bytes);
  return AnsiString(bytes.begin(), bytes.end());
}

void HexToWideText(std::string_view text, WideString& result) {
  result.clear();
  if (!StartsWithFEFF(text)) {
    result = AnsiToUnicode(HexDigitsToText(text));
    return;
  }
  result.reserve((text.size() - 4) / 4);
  unsigned unit = 0;
  int digits = 0;
  for (const char c : text.substr(4)) {
    if (c == '.') {
      result.push_back(u'.');
      continue;
    }
    const int digit = HexDigitValue(c);
    if (digit < 0) continue;
    unit = unit << 4 | static_cast<unsigned>(digit);
    if (++digits < 4) continue;
    if (unit != 0xFEFF) result.push_back(static_cast<char16_t>(unit));
    unit = 0;
    digits = 0;
  }
}

AnsiString HexToText(std::string_view text) {
  if (StartsWithFEFF(text)) {
    WideString wide;
    HexToWideText(text, wide);
    return UnicodeToAnsi(wide);
  }
  AnsiString padded;
  if (text.size() % 2 != 0) {
    padded.reserve(text.size() + 1);
    padded.push_back('0');
    padded.append(text);
    text = padded;
  }
  AnsiString out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t value = 0;
    HexPairToByte(text.substr(i, 2), value);
    out.push_back(static_cast<char>(value));
  }
  return out;
}

AnsiString HexPairsToDecimalText(std::string_view text) { return HexToText(text); }

// ---------------------------------------------------------------------------------------------------------
// Strings and text

AnsiString UnescapePDFString(std::string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out.push_back(c);
      continue;
    }
    const char next = text[++i];
    switch (next) {
      case '(': case ')': case '\\': out.push_back(next); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      default:
        if (IsOctalChar(next)) {
          unsigned value = static_cast<unsigned>(next - '0');
          for (int n = 0; n < 2 && i + 1 < text.size() && IsOctalChar(text[i + 1]); ++n)
            value = value * 8 + static_cast<unsigned>(text[++i] - '0');
          out.push_back(static_cast<char>(value & 0xFF));
        } else {
          out.push_back('\\');
          out.push_back(next);
        }
    }
  }
  return out;
}

bool IsOctalText(std::string_view text) noexcept { return std::all_of(text.begin(), text.end(), IsOctalChar); }

void OctalToByte(std::string_view text, std::uint8_t& value) noexcept {
  value = 0;
  if (!IsOctalText(text)) return;
  for (const char c : text) value = static_cast<std::uint8_t>(value * 8 + (c - '0'));
}

void PDFTextToWide(std::string_view text, WideString& result) {
  result.clear();
  if (text.empty() || text == "()" || text == "<>") return;
  AnsiString value = UnescapePDFString(text);
  if (!value.empty() && (value.front() == '(' || value.front() == '<'))
    value = value.size() >= 2 ? value.substr(1, value.size() - 2) : AnsiString();
  // Only the byte-order mark makes a string UTF-16: text that merely starts with a control character or a
  // blank is still 1252 text.
  const bool utf16 = value.size() >= 2 && static_cast<unsigned char>(value[0]) == 0xFE &&
                     static_cast<unsigned char>(value[1]) == 0xFF;
  std::string_view body = value;
  if (utf16) body.remove_prefix(2);
  if (StartsWithFEFF(body)) return HexToWideText(body, result);
  if (!utf16) {
    result = AnsiToUnicode(body);
    return;
  }
  result.reserve(body.size() / 2);
  for (std::size_t i = 0; i < body.size();) {
    // Joined field names put a "." between UTF-16 parts.
    if (body[i] == '.') {
      ++i;
      continue;
    }
    if (body.size() - i < 2) break;
    result.push_back(static_cast<char16_t>(static_cast<unsigned char>(body[i]) << 8 |
                                           static_cast<unsigned char>(body[i + 1])));
    i += 2;
  }
}

AnsiString ReplaceAllText(std::string_view text, std::string_view search, std::string_view replacement) {
  AnsiString out(text);
  if (search.empty()) return out;
  if (replacement.find(search) != std::string_view::npos) {
    for (std::size_t pos = out.find(search); pos != AnsiString::npos; pos = out.find(search, pos + replacement.size()))
      out.replace(pos, search.size(), replacement);
    return out;
  }
  // A replacement can complete a new occurrence that starts at most search.size() - 1 bytes before it;
  // nothing earlier can change, so the search resumes there instead of at the start. Some pairs rewrite
  // without end even so; the cap lies far above what ordinary text needs.
  std::size_t budget = (text.size() + 1) * 64;
  for (std::size_t pos = out.find(search); pos != AnsiString::npos && budget > 0; --budget) {
    out.replace(pos, search.size(), replacement);
    pos = out.find(search, pos >= search.size() - 1 ? pos - (search.size() - 1) : 0);
  }
  return out;
}

AnsiString ExtractLineText(std::string_view text, int from) {
  const auto isBlank = [](char c) { return c == '\0' || c == '\t' || c == '\r' || c == '\n' || c == ' '; };
  const auto isEnd = [](char c) { return c == '\0' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = from > 1 ? static_cast<std::size_t>(from - 1) : 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  const std::size_t start = std::min(i, text.size());
  while (i < text.size() && !isEnd(text[i])) ++i;
  return AnsiString(text.substr(start, i - start));
}

bool IsPDFWhiteSpace(int code) noexcept {
  return code >= 0 && code <= 255 && PDCharClass(static_cast<std::uint8_t>(code)) == TkwPDCharClass::ccWhiteSpace;
}

// ---------------------------------------------------------------------------------------------------------
// Dates

void PDFDateToTimeStamp(std::string_view text, TkwTimeStamp& stamp) {
  const std::size_t mark = text.find("D:");
  if (mark == std::string_view::npos) return;
  AnsiString date(text.substr(0, mark));
  date += text.substr(mark + 2);
  const std::size_t length = date.size();
  const std::size_t sign = date.find_first_of("+-Z");  // 0-based; position 11 is index 10
  if (length > 4) stamp.Year = static_cast<std::int16_t>(DateField(date, 1, 4));
  if (length > 5) stamp.Month = static_cast<std::uint16_t>(DateField(date, 5, 2));
  if (length > 7) stamp.Day = static_cast<std::uint16_t>(DateField(date, 7, 2));
  if (length > 9) stamp.Hour = static_cast<std::uint16_t>(DateField(date, 9, 2));
  if (length > 11 && sign != 10) stamp.Minute = static_cast<std::uint16_t>(DateField(date, 11, 2));
  if ((sign == std::string_view::npos && length == 14) || sign == 14)
    stamp.Second = static_cast<std::uint16_t>(DateField(date, 13, 2));
  if (stamp.Month == 0 || stamp.Month > 12) stamp.Month = 1;
  if (stamp.Day == 0 || stamp.Day > 31) stamp.Day = 1;
  // Hour 0 is midnight in a 24-hour stamp and stays 0.
  if (stamp.Hour > 23) stamp.Hour = 0;
  if (stamp.Minute >= 60) stamp.Minute = 0;
  if (stamp.Second >= 60) stamp.Second = 0;
}

void TimeStampToPDFDate(const TkwTimeStamp& stamp, AnsiString& result) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "D:%d%02u%02u%02u%02u%02u", stamp.Year, unsigned{stamp.Month},
                unsigned{stamp.Day}, unsigned{stamp.Hour}, unsigned{stamp.Minute}, unsigned{stamp.Second});
  result = buffer;
}

AnsiString DateTimePartsToPDFDate(const DateTimeParts& parts) {
  TkwTimeStamp stamp;
  stamp.Year = static_cast<std::int16_t>(parts.Year);
  stamp.Month = static_cast<std::uint16_t>(parts.Month);
  stamp.Day = static_cast<std::uint16_t>(parts.Day);
  stamp.Hour = static_cast<std::uint16_t>(parts.Hour);
  stamp.Minute = static_cast<std::uint16_t>(parts.Minute);
  stamp.Second = static_cast<std::uint16_t>(parts.Second);
  AnsiString result;
  TimeStampToPDFDate(stamp, result);
  return result;
}

}  // namespace kw
