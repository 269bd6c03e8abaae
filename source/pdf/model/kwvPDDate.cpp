#include "kwvPDDate.h"

#include <algorithm>
#include <cstdio>

#include "kwvPDUtils.h"

namespace kw {
namespace {

// The field at 1-based position from; 0 for text that is no number or is negative.
std::uint16_t Field(std::string_view text, std::size_t from, std::size_t count) noexcept {
  return static_cast<std::uint16_t>(std::clamp(PDFStrToInt(text.substr(from - 1, count)), 0, 0xFFFF));
}

// The 1-based positions of "+", "-" and "Z" combined bit by bit; 0 when there is none.
std::size_t ZoneMark(std::string_view text) noexcept {
  std::size_t mark = 0;
  for (const char c : {'+', '-', 'Z'})
    if (const std::size_t at = text.find(c); at != std::string_view::npos) mark |= at + 1;
  return mark;
}

}  // namespace

TkwPDDate::TkwPDDate(std::string_view text) {
  const std::size_t prefix = text.find("D:");
  if (prefix == std::string_view::npos) return;
  AnsiString s(text.substr(0, prefix));
  s += text.substr(prefix + 2);
  const std::size_t length = s.size();
  const std::size_t mark = ZoneMark(s);
  if (length >= 4) FYear = Field(s, 1, 4);
  if (length >= 6) FMonth = Field(s, 5, 2);
  if (length >= 8) FDay = Field(s, 7, 2);
  if (length >= 10) FHour = Field(s, 9, 2);
  if (length >= 12 && mark != 11) FMinutes = Field(s, 11, 2);
  if ((mark == 0 && length == 14) || mark == 15) FSeconds = Field(s, 13, 2);
  if (FMonth == 0 || FMonth > 12) FMonth = 1;
  if (FDay == 0 || FDay > 31) FDay = 1;
  // Hour 00 is midnight.
  if (FHour > 23) FHour = 0;
  if (FMinutes >= 60) FMinutes = 0;
  if (FSeconds >= 60) FSeconds = 0;
}

AnsiString TkwPDDate::ToString() const {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "D:%u%02u%02u%02u%02u%02u", unsigned{FYear}, unsigned{FMonth},
                unsigned{FDay}, unsigned{FHour}, unsigned{FMinutes}, unsigned{FSeconds});
  return buffer;
}

}  // namespace kw
