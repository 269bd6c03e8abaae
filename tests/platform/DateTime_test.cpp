#include "DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace kw
