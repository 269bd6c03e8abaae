/*
 * Turns glyph names into Unicode values or text, and Unicode values into Symbol font codes.
 * GlyphNameToUnicode gives one 16-bit value, from a hashed name table first and then from the
 * uniXXXX and uXXXX spellings, with 0 for no result. GlyphNameToText builds on it but splits
 * compound names, keeps whole uni sequences and can produce surrogate pairs. The name indexes are
 * made on first use from constant tables and not changed afterwards.
 */
#include "kwvPDAdobeGlyphList.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kw {
namespace {

// Declared ahead of the include because the entries of kUnicodeToSymbolTable have this type.
struct TSymbolCode {
  std::uint16_t Unicode = 0;
  std::uint16_t Code = 0;
};

#include "kwvPDAdobeGlyphListTables.inc"

constexpr std::uint16_t kHeavyCheckMark = 0x2714;
constexpr std::uint16_t kBlackCircle = 0x25CF;

using TGlyphIndex = std::unordered_map<std::string_view, std::uint16_t>;

// Glyphs are looked up for every character shown: by hash, the index made once.
TGlyphIndex MakeIndex(std::span<const TGlyphList> list) {
  TGlyphIndex index(list.size());
  // The keys are views of the table's own characters, so the table must outlive the index. For a
  // name listed twice, emplace keeps the first value.
  for (const TGlyphList& entry : list) index.emplace(entry.GlyphName, entry.ScalarValue);
  return index;
}

std::optional<std::uint16_t> FindGlyph(const TGlyphIndex& index, std::string_view name) noexcept {
  const auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

const TGlyphIndex& AdobeIndex() {
  static const TGlyphIndex index = MakeIndex(kAdobeGlyphListTable);
  return index;
}

const TGlyphIndex& ZapfDingbatsIndex() {
  static const TGlyphIndex index = MakeIndex(kZapfDingbatsGlyphListTable);
  return index;
}

// Uppercase hexadecimal digits only, as glyph names spell them.
std::optional<std::uint32_t> ParseHex(std::string_view digits) noexcept {
  // Empty input gives 0, and length is not checked: beyond eight digits the leading ones would be
  // shifted out. Callers pass at most six.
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
    // A malformed uni name ends with 0 here and is not tried as a u name.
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
    // A value such as u1F600 is refused because the result has 16 bits; AppendComponent handles it
    // as a surrogate pair.
    if (!value || IsSurrogate(*value) || *value > 0xFFFF) return 0;
    return static_cast<std::uint16_t>(*value);
  }
  return 0;
}

void AppendCodePoint(std::u16string& text, std::uint32_t value) {
  if (value <= 0xFFFF) {
    text.push_back(static_cast<char16_t>(value));
  } else {
    // For U+1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D and its lower ten bits
    // 0x200 give 0xDE00.
    text.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
  }
}

// The letters of the Latin ligatures U+FB00 to U+FB06.
constexpr std::u16string_view kLigatureLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};

// One component of a glyph name; false when it stands for nothing.
bool AppendComponent(std::u16string& text, std::string_view part, bool zapfDingbats) {
  if (part.empty()) return false;
  // ParseUnicodeName has checked all the groups, which is why the loop may dereference ParseHex
  // directly. Here uni00660069 gives both letters, "fi", where GlyphNameToUnicode would give just
  // the first.
  if (!zapfDingbats && part.size() > 3 && part.starts_with("uni") && ParseUnicodeName(part) != 0) {
    for (std::size_t pos = 3; pos < part.size(); pos += 4) AppendCodePoint(text, *ParseHex(part.substr(pos, 4)));
    return true;
  }
  if (!zapfDingbats && part.size() >= 5 && part.size() <= 7 && part[0] == 'u') {
    const auto value = ParseHex(part.substr(1));
    if (value && !IsSurrogate(*value) && *value <= 0x10FFFF) {
      AppendCodePoint(text, *value);
      return true;
    }
  }
  const std::uint16_t unicode = GlyphNameToUnicode(part, zapfDingbats);
  if (unicode == 0) return false;
  // Ligatures found by list name are spelled out, so U+FB01 becomes "fi" through index 1. The name
  // uniFB01 was taken by the branch above and keeps the single character.
  if (unicode >= 0xFB00 && unicode <= 0xFB06)
    text += kLigatureLetters[unicode - 0xFB00];
  else
    text.push_back(static_cast<char16_t>(unicode));
  return true;
}

}  // namespace

std::u16string GlyphNameToText(std::string_view glyphName, bool zapfDingbats) {
  // A name the list holds whole (some carry periods or underscores) stands for itself.
  std::u16string text;
  if (AppendComponent(text, glyphName, zapfDingbats)) return text;
  text.clear();
  // The suffix from the first period on is dropped: f_f_i.alt yields "ffi" if the list does not
  // hold it whole, and .notdef leaves nothing, so the text is empty.
  std::string_view name = glyphName.substr(0, glyphName.find('.'));
  while (!name.empty()) {
    const std::size_t end = name.find('_');
    // One unknown or empty component discards the text gathered so far, so callers get no partial
    // result.
    if (!AppendComponent(text, name.substr(0, end), zapfDingbats)) return {};
    name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
  }
  return text;
}

std::span<const TGlyphList> AdobeGlyphList() noexcept { return kAdobeGlyphListTable; }

std::span<const TGlyphList> ZapfDingbatsGlyphList() noexcept { return kZapfDingbatsGlyphListTable; }

std::uint16_t GlyphNameToUnicode(std::string_view glyphName, bool zapfDingbats) noexcept {
  if (glyphName.empty()) return 0;
  if (zapfDingbats) {
    if (const auto value = FindGlyph(ZapfDingbatsIndex(), glyphName)) return *value;
    // Latin names for codes 0x34 and 0x6C, where the Zapf Dingbats encoding has these two symbols;
    // tried after the list, so a list entry wins.
    if (glyphName == "four") return kHeavyCheckMark;
    if (glyphName == "l") return kBlackCircle;
  } else if (const auto value = FindGlyph(AdobeIndex(), glyphName)) {
    return *value;
  }
  return ParseUnicodeName(glyphName);
}

std::uint16_t UnicodeToSymbolCode(std::uint16_t unicode) noexcept {
  const auto* const end = std::end(kUnicodeToSymbolTable);
  // The binary search needs kUnicodeToSymbolTable sorted by ascending Unicode. It stops at the
  // first entry not below the key, hence the equality test before Code is used.
  const auto* const it = std::lower_bound(std::begin(kUnicodeToSymbolTable), end, unicode,
                                          [](const TSymbolCode& entry, std::uint16_t key) { return entry.Unicode < key; });
  return it != end && it->Unicode == unicode ? it->Code : 0;
}

}  // namespace kw
