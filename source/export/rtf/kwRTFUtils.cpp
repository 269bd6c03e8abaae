#include "kwRTFUtils.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kw::rtf {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(AnsiString& out, unsigned value) {
  out += "\\'";
  out += kHexDigits[(value >> 4) & 0xF];
  out += kHexDigits[value & 0xF];
}

// A unit that is neither a control nor printable ASCII: \uN with a fallback byte for readers without
// Unicode. The Latin-1 range falls back to its own code page 1252 byte; readers that know \uN then read it
// whatever character set the current font declares (a \'e9 alone is read as Cyrillic in a font of
// character set 204).
void AppendNonAscii(AnsiString& out, char16_t c) {
  out += "\\u";
  out += std::to_string(c <= 32767 ? int{c} : int{c} - 65536);
  if (c >= 0xA0 && c <= 0xFF)
    AppendHexByte(out, c);
  else
    out += "\\'3f";
}

void AppendAscii(AnsiString& out, char16_t c) {
  if (c == u'\\' || c == u'{' || c == u'}') out += '\\';
  out += static_cast<char>(c);
}

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A surrogate half without its partner is no character; readers would take the next unit with it.
constexpr char16_t kReplacementCharacter = 0xFFFD;

}  // namespace

AnsiString EscapeRTFText(std::string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

AnsiString TextToRTF(std::u16string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendNonAscii(out, c);
      AppendNonAscii(out, text[++i]);
      continue;
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacementCharacter;
    if (c == u'\t') {
      out += "\\tab ";
    } else if (c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f') {
      out += "\\line ";
    } else if (IsControl(c)) {
      continue;
    } else if (c < 0x80) {
      AppendAscii(out, c);
    } else {
      AppendNonAscii(out, c);
    }
  }
  return out;
}

AnsiString SymbolTextToRTF(std::u16string_view text, SymbolCodes codes) {
  AnsiString out;
  std::size_t plain = 0;  // the start of the text not written yet that is no code
  const auto flush = [&](std::size_t end) {
    if (end > plain) out += TextToRTF(text.substr(plain, end - plain));
  };
  const auto signedUnit = [](char32_t unit) { return std::to_string(unit <= 32767 ? int(unit) : int(unit) - 65536); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    unsigned code = 0;
    if (c >= 0xF020 && c <= 0xF0FF)
      code = c - 0xF000u;
    else if (c >= 0x20 && c <= 0xFF && c != 0x7F)
      code = c;
    else
      continue;
    flush(i);
    plain = i + 1;
    char32_t sign = SymbolCodeToUnicode(codes, code);
    if (sign == 0) sign = code < 0x80 ? code : 0xF000 + code;
    if (sign == code && code < 0x80) {
      AppendAscii(out, static_cast<char16_t>(code));
      continue;
    }
    if (sign > 0xFFFF) {
      out += "\\uc0\\u" + signedUnit(0xD800 + ((sign - 0x10000) >> 10)) + "\\uc1";
      sign = 0xDC00 + ((sign - 0x10000) & 0x3FF);
    }
    out += "\\u" + signedUnit(sign);
    AppendHexByte(out, code);
  }
  flush(text.size());
  return out;
}

AnsiString NameToRTF(std::u16string_view name) {
  AnsiString out;
  for (const char16_t c : name) {
    if (c == u';' || IsControl(c)) continue;
    if (c < 0x80)
      AppendAscii(out, c);
    else
      AppendNonAscii(out, c);
  }
  return out;
}

long long RTFWholeNumber(double value) noexcept {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = std::numeric_limits<int>::max();
  if (value > kLimit) return static_cast<long long>(kLimit);
  if (value < -kLimit) return static_cast<long long>(-kLimit);
  return static_cast<long long>(std::nearbyint(value));
}

}  // namespace kw::rtf
