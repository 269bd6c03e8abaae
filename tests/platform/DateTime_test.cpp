#include "DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "Exceptions.h"

namespace kw {
namespace {

TEST(DateTimeTest, KnownDays) {
  struct Case { DateTimeParts parts; double value; };
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0},
      {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
      {{2018, 4, 23, 0, 0, 0, 0}, 43213},
      {{1, 1, 1, 0, 0, 0, 0}, -693593},
      {{9999, 12, 31, 0, 0, 0, 0}, 2958465},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.value);
    const DateTimeParts p = DecodeDateTime(c.value);
    EXPECT_EQ(p.Year, c.parts.Year);
    EXPECT_EQ(p.Month, c.parts.Month);
    EXPECT_EQ(p.Day, c.parts.Day);
    EXPECT_EQ(p.Hour, c.parts.Hour);
  }
}

TEST(DateTimeTest, TimeRoundsToTheMillisecond) {
  const TDateTime t = EncodeDateTime({2020, 2, 29, 23, 59, 59, 999});
  const DateTimeParts p = DecodeDateTime(t);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Minute, 59);
  EXPECT_EQ(p.Second, 59);
  EXPECT_EQ(p.Millisecond, 999);
  // Half a millisecond before midnight rounds into the next day.
  const DateTimeParts next = DecodeDateTime(EncodeDateTime({2020, 2, 29, 0, 0, 0, 0}) + 1 - 0.4 / 86400000);
  EXPECT_EQ(next.Month, 3);
  EXPECT_EQ(next.Day, 1);
  EXPECT_EQ(next.Hour, 0);
}

TEST(DateTimeTest, OutOfRangeRaises) {
  EXPECT_THROW(EncodeDateTime({2019, 2, 29, 0, 0, 0, 0}), EConvertError);
  EXPECT_THROW(EncodeDateTime({0, 1, 1, 0, 0, 0, 0}), EConvertError);
  EXPECT_THROW(EncodeDateTime({2000, 13, 1, 0, 0, 0, 0}), EConvertError);
  EXPECT_THROW(EncodeDateTime({2000, 1, 1, 24, 0, 0, 0}), EConvertError);
  EXPECT_THROW(DecodeDateTime(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_THROW(DecodeDateTime(1e300), EConvertError);
  EXPECT_THROW(DecodeDateTime(-1e9), EConvertError);
  EXPECT_THROW(DecodeDateTime(2958466.5), EConvertError);
}

TEST(DateTimeTest, FieldPictures) {
  const DateTimeParts morning{2009, 3, 4, 0, 7, 9, 0};  // a Wednesday, just after midnight
  const DateTimeParts evening{1999, 12, 31, 23, 59, 58, 0};
  struct Case { const char16_t* picture; DateTimeParts parts; const char16_t* expected; };
  const Case cases[] = {
      {u"d dd ddd dddd ddddd", morning, u"4 04 Wed Wednesday Wednesday"},
      {u"M MM MMM MMMM", morning, u"3 03 Mar March"},
      {u"y yy yyy yyyy", morning, u"09 09 2009 2009"},
      {u"h hh H HH", morning, u"12 12 0 00"},
      {u"h hh H HH", evening, u"11 11 23 23"},
      {u"m mm s ss", morning, u"7 07 9 09"},
      {u"h:mm AM/PM|am/pm|Am/Pm|tt", morning, u"12:07 AM|AM|AM|AM"},
      {u"h:mm AM/PM|am/pm|tt", evening, u"11:59 PM|PM|PM"},
      {u"'d, M and y' d", morning, u"d, M and y 4"},
      {u"yyyy-MM-dd'T'HH", evening, u"1999-12-31T23"},
      {u"'unclosed dd", morning, u"unclosed dd"},
      {u"", morning, u""},
      {u"x/.:,-", morning, u"x/.:,-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.picture)));
    EXPECT_EQ(FormatDateTimePicture(c.picture, c.parts), c.expected);
  }
}

TEST(DateTimeTest, IsoDatesReadLeniently) {
  struct Case { const char16_t* text; std::optional<DateTimeParts> expected; };
  const Case cases[] = {
      {u"2006-01-02T15:04:05Z", DateTimeParts{2006, 1, 2, 15, 4, 5, 0}},
      {u"2006-01-02T15:04:05", DateTimeParts{2006, 1, 2, 15, 4, 5, 0}},
      {u"2006-01-02T15:04Z", DateTimeParts{2006, 1, 2, 15, 4, 0, 0}},
      {u"2006-01-02 15:04:05.25+02:00", DateTimeParts{2006, 1, 2, 15, 4, 5, 250}},
      {u"2006-01-02", DateTimeParts{2006, 1, 2, 0, 0, 0, 0}},
      {u"2006-01", DateTimeParts{2006, 1, 1, 0, 0, 0, 0}},
      {u"2006", DateTimeParts{2006, 1, 1, 0, 0, 0, 0}},
      {u"", std::nullopt},
      {u"junk", std::nullopt},
      {u"2006-1-2", std::nullopt},
      {u"2006-02-30", std::nullopt},
      {u"2006-01-02T25:00", std::nullopt},
      {u"2006-01-02T15", std::nullopt},
      {u"2006-01-02T15:04:05.", std::nullopt},
      {u"2006-01-02T15:04:05 trailing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    const auto parsed = ParseIsoDateTime(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->Year, c.expected->Year);
    EXPECT_EQ(parsed->Month, c.expected->Month);
    EXPECT_EQ(parsed->Day, c.expected->Day);
    EXPECT_EQ(parsed->Hour, c.expected->Hour);
    EXPECT_EQ(parsed->Minute, c.expected->Minute);
    EXPECT_EQ(parsed->Second, c.expected->Second);
    EXPECT_EQ(parsed->Millisecond, c.expected->Millisecond);
  }
}

}  // namespace
}  // namespace kw
