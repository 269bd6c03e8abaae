#include "kwvPDString.h"

#include "Strings.h"

namespace kw {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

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

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Value of a group of hexadecimal characters; 0 when any of them is not a digit.
unsigned GroupValue(std::string_view group) noexcept {
  unsigned value = 0;
  for (const char c : group) {
    const int digit = HexValue(c);
    if (digit < 0) return 0;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

bool StartsWithFEFF(std::string_view text) noexcept {
  return text.size() >= 4 && GroupValue(text.substr(0, 4)) == 0xFEFF;
}

// "FEFF" text: groups of four digits are UTF-16 code units; further FEFF marks are skipped.
AnsiString FEFFHexToText(std::string_view text) {
  constexpr std::size_t kMaxUnits = 999;
  UnicodeString wide;
  for (std::size_t i = 4; i + 4 <= text.size() && wide.size() < kMaxUnits; i += 4) {
    const unsigned unit = GroupValue(text.substr(i, 4));
    if (unit != 0xFEFF) wide.push_back(static_cast<char16_t>(unit));
  }
  return UnicodeToAnsi(wide);
}

AnsiString HexPairsToDecimalText(std::string_view text) {
  if (StartsWithFEFF(text)) return FEFFHexToText(text);
  AnsiString padded;
  if (text.size() % 2 != 0) {
    padded = "0";
    padded += text;
    text = padded;
  }
  AnsiString out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<char>(GroupValue(text.substr(i, 2))));
  return out;
}

}  // namespace

TkwPDString::TkwPDString(std::string_view stringForHex) : FValue(TextToFEFFHex(stringForHex)), FIsHex(true) {}

std::unique_ptr<TkwPDBaseObject> TkwPDString::Clone() const {
  auto copy = std::make_unique<TkwPDString>(FValue, GetObjNumber(), GetGenNumber(), FIsHex);
  copy->SetIsChanged(GetIsChanged());
  copy->SetIsWritten(GetIsWritten());
  return copy;
}

void TkwPDString::Assign(const TkwPDBaseObject& sourceObj) {
  const auto& source = SameClass<TkwPDString>(sourceObj);
  FValue = source.FValue;
  FIsHex = source.FIsHex;
  CopyNumbers(source);
}

AnsiString TkwPDString::GetHexToString() const { return FIsHex ? HexPairsToDecimalText(FValue) : FValue; }

void TkwPDString::SetHexToString(std::string_view text) {
  FValue = FIsHex ? TextToFEFFHex(text) : AnsiString(text);
}

}  // namespace kw
