#include "Strings.h"

#include <array>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace kw {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; undefined bytes keep their C1 control value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf16(UnicodeString& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

template <typename Char>
Char LowerAscii(Char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c;
}

template <typename Char>
Char UpperAscii(Char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 32) : c;
}

}  // namespace

UnicodeString UTF8ToUnicode(std::string_view text) {
  UnicodeString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      i = j;  // the lead byte and the continuation bytes read so far
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

std::string UnicodeToUTF8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

WideChar AnsiCharToWide(unsigned char c) noexcept {
  return (c >= 0x80 && c <= 0x9F) ? kCp1252High[c - 0x80] : static_cast<WideChar>(c);
}

UnicodeString AnsiToUnicode(std::string_view text) {
  UnicodeString out(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = AnsiCharToWide(static_cast<unsigned char>(text[i]));
  return out;
}

AnsiString UnicodeToAnsi(std::u16string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == c) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    // A surrogate pair is one character and becomes one '?'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    out.push_back(mapped);
  }
  return out;
}

UnicodeString LowerCaseAscii(std::u16string_view text) {
  UnicodeString out(text);
  for (auto& c : out) c = LowerAscii(c);
  return out;
}

UnicodeString UpperCaseAscii(std::u16string_view text) {
  UnicodeString out(text);
  for (auto& c : out) c = UpperAscii(c);
  return out;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = LowerAscii(c);
  return out;
}

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = UpperAscii(c);
  return out;
}

bool SameTextAscii(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

UnicodeString UpperCaseUnicode(std::u16string_view text) {
  // The C.UTF-8 locale carries the full Unicode case tables and is never the process's own locale, so the
  // mapping does not follow setlocale. Without it only ASCII letters change.
  static const locale_t kLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  UnicodeString out(text);
  for (auto& c : out) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (kLocale == static_cast<locale_t>(nullptr)) {
      c = UpperAscii(c);
      continue;
    }
    const auto upper = towupper_l(static_cast<wint_t>(c), kLocale);
    if (upper <= 0xFFFF) c = static_cast<char16_t>(upper);
  }
  return out;
}

std::vector<UnicodeString> SplitCommaText(std::u16string_view text) {
  std::vector<UnicodeString> items;
  std::size_t i = 0;
  const auto isBlank = [&](std::size_t at) { return at < text.size() && text[at] >= 1 && text[at] <= ' '; };
  while (isBlank(i)) ++i;
  while (i < text.size()) {
    UnicodeString item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item.push_back(text[i++]);
      }
    } else {
      while (i < text.size() && text[i] > ' ' && text[i] != ',') item.push_back(text[i++]);
    }
    items.push_back(std::move(item));
    while (isBlank(i)) ++i;
    if (i < text.size() && text[i] == ',') {
      if (i + 1 == text.size()) items.emplace_back();
      do {
        ++i;
      } while (isBlank(i));
    } else if (i < text.size() && text[i] == 0) {
      // A NUL ends no item on its own; step over it so the scan always advances.
      ++i;
    }
  }
  return items;
}

}  // namespace kw
