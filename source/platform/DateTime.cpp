#include "DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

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

constexpr const char* kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                     "Saturday"};
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

void AppendAscii(UnicodeString& out, std::string_view text) { out.append(text.begin(), text.end()); }

// value with at least digits digits.
void AppendNumber(UnicodeString& out, int value, int digits) {
  std::string text = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  if (value < 0) text.insert(0, 1, '-');
  AppendAscii(out, text);
}

// 0 = Sunday; parts with an impossible date count as Sunday.
int DayOfWeek(const DateTimeParts& parts) {
  using namespace std::chrono;
  const year_month_day date{year{parts.Year}, month{static_cast<unsigned>(parts.Month)},
                            day{static_cast<unsigned>(parts.Day)}};
  if (!date.ok()) return 0;
  return static_cast<int>(weekday{sys_days{date}}.c_encoding());
}

// The name at a 1-based index, or the number when it is out of range.
void AppendName(UnicodeString& out, const char* const* names, int count, int index) {
  if (index >= 1 && index <= count)
    AppendAscii(out, names[index - 1]);
  else
    AppendNumber(out, index, 1);
}

bool StartsWithAmPm(std::u16string_view text) {
  return text.size() >= 5 && SameTextAscii(text.substr(0, 5), u"am/pm");
}

// Appends the field for a run of count letters c.
void AppendPictureField(UnicodeString& out, char16_t c, int count, const DateTimeParts& parts) {
  const int hour12 = parts.Hour % 12 == 0 ? 12 : parts.Hour % 12;
  switch (c) {
    case u'd':
      if (count >= 4)
        AppendAscii(out, kLongDays[DayOfWeek(parts)]);
      else if (count == 3)
        AppendAscii(out, kShortDays[DayOfWeek(parts)]);
      else
        AppendNumber(out, parts.Day, count);
      break;
    case u'M':
      if (count >= 4)
        AppendName(out, kLongMonths, 12, parts.Month);
      else if (count == 3)
        AppendName(out, kShortMonths, 12, parts.Month);
      else
        AppendNumber(out, parts.Month, count);
      break;
    case u'y':
      if (count >= 3)
        AppendNumber(out, parts.Year, 4);
      else
        AppendNumber(out, parts.Year % 100, 2);
      break;
    case u'h': AppendNumber(out, hour12, count >= 2 ? 2 : 1); break;
    case u'H': AppendNumber(out, parts.Hour, count >= 2 ? 2 : 1); break;
    case u'm': AppendNumber(out, parts.Minute, count >= 2 ? 2 : 1); break;
    case u's': AppendNumber(out, parts.Second, count >= 2 ? 2 : 1); break;
    default: out.append(count, c); break;
  }
}

// Reads exactly digits decimal digits at pos.
std::optional<int> ReadDigits(std::u16string_view text, std::size_t& pos, std::size_t digits) {
  if (text.size() - pos < digits) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char16_t c = text[pos + i];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  pos += digits;
  return value;
}

bool Accept(std::u16string_view text, std::size_t& pos, char16_t c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Reads the time part after the date separator; false when it is malformed.
bool ReadIsoTime(std::u16string_view text, std::size_t& pos, DateTimeParts& parts) {
  const auto hour = ReadDigits(text, pos, 2);
  if (!hour || !Accept(text, pos, u':')) return false;
  const auto minute = ReadDigits(text, pos, 2);
  if (!minute) return false;
  parts.Hour = *hour;
  parts.Minute = *minute;
  if (Accept(text, pos, u':')) {
    const auto second = ReadDigits(text, pos, 2);
    if (!second) return false;
    parts.Second = *second;
    if (Accept(text, pos, u'.') || Accept(text, pos, u',')) {
      const std::size_t start = pos;
      int scale = 100;
      while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        parts.Millisecond += (text[pos] - u'0') * scale;
        scale /= 10;
        ++pos;
      }
      if (pos == start) return false;
    }
  }
  if (Accept(text, pos, u'Z')) return true;
  if (Accept(text, pos, u'+') || Accept(text, pos, u'-')) {
    if (!ReadDigits(text, pos, 2)) return false;
    Accept(text, pos, u':');
    if (!ReadDigits(text, pos, 2)) return false;
  }
  return true;
}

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

UnicodeString FormatDateTimePicture(std::u16string_view picture, const DateTimeParts& parts) {
  UnicodeString out;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      const std::size_t end = picture.find(u'\'', i + 1);
      const std::size_t stop = end == std::u16string_view::npos ? picture.size() : end;
      out.append(picture.substr(i + 1, stop - i - 1));
      i = stop == picture.size() ? stop : stop + 1;
    } else if (StartsWithAmPm(picture.substr(i)) || picture.substr(i, 2) == u"tt") {
      AppendAscii(out, parts.Hour < 12 ? "AM" : "PM");
      i += picture[i] == u't' ? 2 : 5;
    } else {
      std::size_t count = 1;
      while (i + count < picture.size() && picture[i + count] == c) ++count;
      AppendPictureField(out, c, static_cast<int>(count), parts);
      i += count;
    }
  }
  return out;
}

std::optional<DateTimeParts> ParseIsoDateTime(std::u16string_view text) {
  DateTimeParts parts;
  parts.Month = 1;
  parts.Day = 1;
  std::size_t pos = 0;
  const auto year = ReadDigits(text, pos, 4);
  if (!year) return std::nullopt;
  parts.Year = *year;
  if (Accept(text, pos, u'-')) {
    const auto month = ReadDigits(text, pos, 2);
    if (!month) return std::nullopt;
    parts.Month = *month;
    if (Accept(text, pos, u'-')) {
      const auto day = ReadDigits(text, pos, 2);
      if (!day) return std::nullopt;
      parts.Day = *day;
      if ((Accept(text, pos, u'T') || Accept(text, pos, u' ')) && !ReadIsoTime(text, pos, parts))
        return std::nullopt;
    }
  }
  if (pos != text.size()) return std::nullopt;
  try {
    EncodeDateTime(parts);  // rejects impossible dates and times
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  return parts;
}

DateTimeParts LocalNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  DateTimeParts parts;
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
  parts.Millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return parts;
}

}  // namespace kw
