/*
 * Converts between the bytes of PDF strings and UTF-8, with UTF-16 units as the step between.
 * Reading decodes hex digits first, then chooses UTF-16BE or PDFDocEncoding by the leading mark.
 * Writing tries the one-byte encoding first and falls back to UTF-16BE for the whole text.
 */
#include "kwvPDTextString.h"

#include <array>
#include <optional>

#include "kwvPDDictionary.h"
#include "kwvPDModelUtils.h"
#include "kwvPDString.h"
#include "kwvPDUtils.h"

namespace kw {
namespace {

// PDFDocEncoding bytes 0x18..0x1F, 0x80..0xA0 that differ from Latin-1; every other byte stands for the
// code point of its value (the undefined 0x7F, 0x9F and 0xAD included, so that no byte is lost).
constexpr std::array<char16_t, 8> kLow = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by byte minus 0x80, so the order is fixed: the first entry is 0x80 and the last, the
// euro sign, is 0xA0.
constexpr std::array<char16_t, 33> kHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};

char16_t DocByteToUnit(unsigned char b) noexcept {
  if (b >= 0x18 && b <= 0x1F) return kLow[b - 0x18];
  if (b >= 0x80 && b <= 0xA0) return kHigh[b - 0x80];
  return b;
}

// The inverse of DocByteToUnit. The first test accepts a code only if its byte reads back as the
// same code: U+00A0 fails, since byte 0xA0 is the euro sign, and has no byte at all. U+20AC is
// found at index 32 of kHigh and gives 0xA0.
std::optional<unsigned char> UnitToDocByte(char16_t c) noexcept {
  if (c <= 0xFF && DocByteToUnit(static_cast<unsigned char>(c)) == c) return static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < kLow.size(); ++i)
    if (kLow[i] == c) return static_cast<unsigned char>(0x18 + i);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

// The text in PDFDocEncoding, or nothing when a character has no byte there.
std::optional<AnsiString> ToDocEncoding(std::u16string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    const std::optional<unsigned char> b = UnitToDocByte(c);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

}  // namespace

AnsiString PDFStringBytes(const TkwPDBaseObject* value) {
  const auto* text = dynamic_cast<const TkwPDString*>(value);
  if (text == nullptr) return {};
  if (!text->IsHexString()) return text->GetValue();
  TBytes bytes;
  HexTextToBytes(text->GetValue(), bytes);
  return AnsiString(bytes.begin(), bytes.end());
}

AnsiString PDFStringToUTF8(const TkwPDBaseObject* value) { return PDFTextToUTF8(PDFStringBytes(value)); }

AnsiString PDFTextToUTF8(std::string_view bytes) {
  std::u16string units;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    units.reserve(bytes.size() / 2);
    // Starts after the mark, and an odd last byte is dropped: FE FF 00 41 42 gives just "A". The
    // casts keep bytes from 0x80 up from being sign-extended into the other half.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1])));
  } else {
    units.reserve(bytes.size());
    for (const char b : bytes) units.push_back(DocByteToUnit(static_cast<unsigned char>(b)));
  }
  return UnicodeToUTF8(units);
}

AnsiString UTF8ToPDFText(std::string_view text) {
  const UnicodeString units = UTF8ToUnicode(text);
  // The undefined bytes stand for their code points only when read: other readers drop them, so text
  // holding those characters goes as UTF-16.
  const bool undefined = units.find_first_of(u"\u007F\u009F\u00AD") != UnicodeString::npos;
  if (std::optional<AnsiString> doc = undefined ? std::nullopt : ToDocEncoding(units)) return *doc;
  // Surrogate pairs need no special care, as each unit is written by itself, high byte first.
  AnsiString out = "\xFE\xFF";
  out.reserve(2 + units.size() * 2);
  for (const char16_t c : units) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

void WriteTextString(TkwPDDictionary& dict, std::string_view key, std::string_view text) {
  const AnsiString bytes = UTF8ToPDFText(text);
  auto* existing = dynamic_cast<TkwPDString*>(dict.LookUp(key));
  // Only a literal string can take the raw bytes; a hexadecimal one holds digits and is replaced
  // below.
  if (existing != nullptr && !existing->IsHexString()) {
    existing->SetValue(bytes);
    dict.SetIsChanged(true);
    existing->SetIsChanged(true);
  } else {
    ReplaceEntry(dict, key, std::make_unique<TkwPDString>(StrToHex(bytes), true));
  }
}

// Unlike UTF8ToPDFText it never yields UTF-16 and does not single out the undefined bytes.
AnsiString PasswordToPDFBytes(std::string_view text) {
  if (std::optional<AnsiString> doc = ToDocEncoding(UTF8ToUnicode(text))) return *doc;
  return AnsiString(text);
}

}  // namespace kw
