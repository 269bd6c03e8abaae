#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "Strings.h"

namespace kw {

// A point in time as days since 30 December 1899, the fraction being the time of day. Before that day the
// whole part counts back while the fraction still counts forward (-1.25 is 29 December 1899, 06:00).
using TDateTime = double;

struct DateTimeParts {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

// Raises EConvertError for a date outside 1 January 1 .. 31 December 9999 or a time outside the day.
TDateTime EncodeDateTime(const DateTimeParts& parts);
// Rounds to the millisecond. Raises EConvertError for NaN or a value outside the years 1 .. 9999.
DateTimeParts DecodeDateTime(TDateTime value);

// Formats parts with a date-time picture of word-processing fields, English names:
//   d dd       day (dd: two digits)          ddd dddd   weekday name (Sun, Sunday)
//   M MM       month (MM: two digits)        MMM MMMM   month name (Jan, January)
//   y yy       two-digit year                yyy yyyy   four-digit year
//   h hh       12-hour clock                 H HH       24-hour clock
//   m mm       minute                        s ss       second
//   AM/PM, am/pm (in any case) and tt: AM or PM
// Text between single quotes stands as it is (an unclosed quote runs to the end); every other character is
// copied. Longer runs of a letter read as the longest form above.
UnicodeString FormatDateTimePicture(std::u16string_view picture, const DateTimeParts& parts);

// Reads an ISO 8601 date: yyyy[-MM[-dd[(T| )hh:mm[:ss[.fff]]]]] with an optional Z or +hh:mm / -hh:mm
// after the time, which is ignored (the wall time is kept). Empty for anything else or an impossible date.
std::optional<DateTimeParts> ParseIsoDateTime(std::u16string_view text);

// Where the current date and time come from; tests substitute a fixed one.
using DateTimeClock = std::function<DateTimeParts()>;
// The local wall-clock time now.
DateTimeParts LocalNow();

}  // namespace kw
