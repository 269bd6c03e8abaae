#include "Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Exceptions.h"

namespace kw {
namespace {

TEST(NumbersTest, RoundHalfToEven) {
  struct Case { double in; std::int64_t out; };
  const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2},
                        {2.5001, 3}, {-0.4, 0}, {1e300, std::numeric_limits<std::int64_t>::max()},
                        {-1e300, std::numeric_limits<std::int64_t>::min()}, {std::nan(""), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Round(c.in), c.out);
  }
  EXPECT_EQ(RoundInt(1e12), std::numeric_limits<int>::max());
}

TEST(NumbersTest, FloatToStrGeneralFormat) {
  struct Case { double in; const char* out; };
  const Case cases[] = {
      {0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1, "0.1"}, {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {1.5e20, "1.5E20"}, {0.00001, "0.00001"},
      {0.000001, "1E-6"}, {-2.5e-7, "-2.5E-7"}, {100, "100"}, {12.75, "12.75"},
      {std::numeric_limits<double>::infinity(), "INF"}, {std::nan(""), "NAN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(FloatToStr(c.in), c.out);
  }
}

TEST(NumbersTest, FixedFormats) {
  EXPECT_EQ(FormatFixed(1.005, 2), "1.00");  // the binary value lies below 1.005
  EXPECT_EQ(FormatFixed(2.5, 0), "2");
  EXPECT_EQ(FormatFixed(-0.0001, 2), "0.00");
  EXPECT_EQ(FormatFixed(1e-7, 3), "0.000");
  EXPECT_EQ(FormatFixedTrim(1.5, 4), "1.5");
  EXPECT_EQ(FormatFixedTrim(0.000001, 4), "0");
  EXPECT_EQ(FormatFixedTrim(-0.00001, 3), "0");
  EXPECT_EQ(FormatFixedTrim(12, 3), "12");
  EXPECT_EQ(FormatFixedTrim(1e20, 2), "100000000000000000000");
}

// Fixed formats round the exact binary value, whatever path finds the digits: checked against printf's exact
// rounding over values of many sizes, near ties and at them.
TEST(NumbersTest, FixedFormatsRoundTheExactValue) {
  const auto reference = [](double value, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string out = buf;
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
  };
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.03125, 1.00005, 2.00015, -3.00025,
                                123.45675, 999999999.99995, 1e9, -1e9, 4503599627370497.0, 1e-12, 0.99999995};
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    const double unit = double(next() % 2000000) / 1000.0 - 1000.0;
    const double scale = std::pow(10.0, int(next() % 16) - 6);
    values.push_back(unit * scale);
    values.push_back((double(next() % 200000) + 0.5) / 10000.0);  // near ties of four decimals
  }
  for (const double v : values)
    for (int decimals = 0; decimals <= 8; ++decimals) ASSERT_EQ(FormatFixed(v, decimals), reference(v, decimals)) << v;
}

TEST(NumbersTest, Parsing) {
  EXPECT_EQ(TryStrToFloat(" 1.25 "), 1.25);
  EXPECT_EQ(TryStrToFloat("+3"), 3.0);
  EXPECT_EQ(TryStrToFloat("-.5"), -0.5);
  EXPECT_EQ(TryStrToFloat("1E3"), 1000.0);
  EXPECT_FALSE(TryStrToFloat("1,5"));
  EXPECT_FALSE(TryStrToFloat(""));
  EXPECT_FALSE(TryStrToFloat("++1"));
  EXPECT_FALSE(TryStrToFloat("1e999"));
  EXPECT_EQ(TryStrToInt("-42"), -42);
  EXPECT_FALSE(TryStrToInt("2147483648"));
  EXPECT_FALSE(TryStrToInt("12a"));
  EXPECT_THROW(StrToInt("x"), EConvertError);
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_EQ(StrToFloatDef("2.5", 0), 2.5);
}

TEST(NumbersTest, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int A, B, C, Expected;
  };
  const Case cases[] = {{12, 96, 72, 16}, {10, 96, 72, 13}, {-11, 72, 96, -8}, {1, 1, 2, 1},
                        {-1, 1, 2, -1},   {3, -1, 2, -2},   {5, 5, 0, -1},     {INT32_MAX, 4, 1, -1}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << ' ' << c.B << ' ' << c.C;
}

}  // namespace
}  // namespace kw
