#pragma once

#include <cstdint>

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

}  // namespace kw
