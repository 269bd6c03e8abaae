#include "kwvConvUtils.h"

namespace kw {

WideString ReplaceAllTextNoCase(std::u16string_view s, std::u16string_view oldPattern,
                                std::u16string_view newPattern) {
  if (oldPattern.empty()) return WideString(s);
  // Simple case mapping keeps lengths, so positions found in the upper-cased text hold in s.
  const UnicodeString upperText = UpperCaseUnicode(s);
  const UnicodeString upperPattern = UpperCaseUnicode(oldPattern);
  WideString out;
  std::size_t from = 0;
  for (auto at = upperText.find(upperPattern); at != UnicodeString::npos;
       at = upperText.find(upperPattern, from)) {
    out.append(s.substr(from, at - from)).append(newPattern);
    from = at + upperPattern.size();
  }
  out.append(s.substr(from));
  return out;
}

std::string BytesToHex(std::span<const std::uint8_t> data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

double UnitToPixelFactor(TkwUnitType unit) noexcept {
  switch (unit) {
    case TkwUnitType::muInches: return PixelsPerPoint * 72;
    case TkwUnitType::muMM: return PixelsPerPoint * 2.83464;
    case TkwUnitType::muPoints: return PixelsPerPoint;
    case TkwUnitType::muTwips: return PixelsPerPoint * 0.05;
    case TkwUnitType::muPixels: return 1;
  }
  return 1;
}

}  // namespace kw
