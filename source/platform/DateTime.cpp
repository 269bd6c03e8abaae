#include "DateTime.h"

#include <chrono>
#include <cmath>

#include "Exceptions.h"
#include "Numbers.h"

namespace kw {
namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Days from 30 December 1899 to 1 January 1970.
constexpr std::int64_t kUnixDelta = 25569;
// The day numbers of 1 January 1 and 31 December 9999.
constexpr double kMinDay = -693593;
constexpr double kMaxDay = 2958465;

}  // namespace

TDateTime EncodeDateTime(const DateTimeParts& parts) {
  using namespace std::chrono;
  const year_month_day date{year{parts.Year}, month{static_cast<unsigned>(parts.Month)},
                            day{static_cast<unsigned>(parts.Day)}};
  if (parts.Year < 1 || parts.Year > 9999 || parts.Month < 1 || parts.Month > 12 || parts.Day < 1 ||
      !date.ok())
    throw EConvertError();
  if (parts.Hour < 0 || parts.Hour > 23 || parts.Minute < 0 || parts.Minute > 59 || parts.Second < 0 ||
      parts.Second > 59 || parts.Millisecond < 0 || parts.Millisecond > 999)
    throw EConvertError();
  const double days = static_cast<double>(sys_days(date).time_since_epoch().count() + kUnixDelta);
  const double time =
      ((parts.Hour * 60.0 + parts.Minute) * 60.0 + parts.Second + parts.Millisecond / 1000.0) / 86400.0;
  // Before the epoch day the fraction still runs forward from the start of the day.
  return days < 0 ? days - time : days + time;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  if (std::isnan(value) || value < kMinDay - 1 || value > kMaxDay + 1) throw EConvertError();
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  if (value >= 0) {
    const std::int64_t total = Round(value * kMSecsPerDay);
    days = total / kMSecsPerDay;
    msecs = total % kMSecsPerDay;
  } else {
    days = static_cast<std::int64_t>(std::trunc(value));
    msecs = Round(std::fabs(value - static_cast<double>(days)) * kMSecsPerDay);
    if (msecs == kMSecsPerDay) {
      --days;
      msecs = 0;
    }
  }
  if (days < kMinDay || days > kMaxDay) throw EConvertError();
  using namespace std::chrono;
  const year_month_day date{sys_days{std::chrono::days{days - kUnixDelta}}};
  DateTimeParts parts;
  parts.Year = static_cast<int>(date.year());
  parts.Month = static_cast<int>(static_cast<unsigned>(date.month()));
  parts.Day = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.Hour = static_cast<int>(msecs / 3600000);
  parts.Minute = static_cast<int>(msecs / 60000 % 60);
  parts.Second = static_cast<int>(msecs / 1000 % 60);
  parts.Millisecond = static_cast<int>(msecs % 1000);
  return parts;
}

}  // namespace kw
