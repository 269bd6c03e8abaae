#include "kwvPDAdobeGlyphList.h"

#include <algorithm>
#include <optional>

namespace kw {
namespace {

struct TSymbolCode {
  std::uint16_t Unicode = 0;
  std::uint16_t Code = 0;
};

#include "kwvPDAdobeGlyphListTables.inc"

constexpr std::uint16_t kHeavyCheckMark = 0x2714;
constexpr std::uint16_t kBlackCircle = 0x25CF;

std::optional<std::uint16_t> FindGlyph(std::span<const TGlyphList> list, std::string_view name) noexcept {
  const auto it = std::lower_bound(list.begin(), list.end(), name,
                                   [](const TGlyphList& entry, std::string_view key) { return entry.GlyphName < key; });
  if (it == list.end() || it->GlyphName != name) return std::nullopt;
  return it->ScalarValue;
}

// Uppercase hexadecimal digits only, as glyph names spell them.
std::optional<std::uint32_t> ParseHex(std::string_view digits) noexcept {
  std::uint32_t value = 0;
  for (const char c : digits) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  return value;
}

bool IsSurrogate(std::uint32_t value) noexcept { return value >= 0xD800 && value <= 0xDFFF; }

// "uniXXXX[XXXX...]": every group must be a character outside the surrogates; the first one counts.
// "uXXXX" to "uXXXXXX": one character, which must fit 16 bits here.
std::uint16_t ParseUnicodeName(std::string_view name) noexcept {
  if (name.starts_with("uni")) {
    const std::string_view digits = name.substr(3);
    if (digits.empty() || digits.size() % 4 != 0) return 0;
    std::uint32_t first = 0;
    for (std::size_t pos = 0; pos < digits.size(); pos += 4) {
      const auto group = ParseHex(digits.substr(pos, 4));
      if (!group || IsSurrogate(*group)) return 0;
      if (pos == 0) first = *group;
    }
    return static_cast<std::uint16_t>(first);
  }
  if (name.starts_with("u")) {
    const std::string_view digits = name.substr(1);
    if (digits.size() < 4 || digits.size() > 6) return 0;
    const auto value = ParseHex(digits);
    if (!value || IsSurrogate(*value) || *value > 0xFFFF) return 0;
    return static_cast<std::uint16_t>(*value);
  }
  return 0;
}

}  // namespace

std::span<const TGlyphList> AdobeGlyphList() noexcept { return kAdobeGlyphListTable; }

std::span<const TGlyphList> ZapfDingbatsGlyphList() noexcept { return kZapfDingbatsGlyphListTable; }

std::uint16_t GlyphNameToUnicode(std::string_view glyphName, bool zapfDingbats) noexcept {
  if (glyphName.empty()) return 0;
  if (zapfDingbats) {
    if (const auto value = FindGlyph(kZapfDingbatsGlyphListTable, glyphName)) return *value;
    if (glyphName == "four") return kHeavyCheckMark;
    if (glyphName == "l") return kBlackCircle;
  } else if (const auto value = FindGlyph(kAdobeGlyphListTable, glyphName)) {
    return *value;
  }
  return ParseUnicodeName(glyphName);
}

std::uint16_t UnicodeToSymbolCode(std::uint16_t unicode) noexcept {
  const auto* const end = std::end(kUnicodeToSymbolTable);
  const auto* const it = std::lower_bound(std::begin(kUnicodeToSymbolTable), end, unicode,
                                          [](const TSymbolCode& entry, std::uint16_t key) { return entry.Unicode < key; });
  return it != end && it->Unicode == unicode ? it->Code : 0;
}

}  // namespace kw
