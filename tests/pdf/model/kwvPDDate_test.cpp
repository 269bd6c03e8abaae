#include "kwvPDDate.h"

#include <gtest/gtest.h>

#include <array>

namespace kw::test {
namespace {

TEST(TkwPDDateTest, Fields) {
  struct TCase {
    const char* Text;
    std::array<int, 6> Fields;  // year, month, day, hour, minutes, seconds
  };
  const TCase cases[] = {
      {"D:20230405", {2023, 4, 5, 0, 0, 0}},
      {"D:20230405090807", {2023, 4, 5, 9, 8, 7}},
      {"D:20230405090807Z", {2023, 4, 5, 9, 8, 7}},
      {"D:20230405090807+01'00'", {2023, 4, 5, 9, 8, 7}},
      {"D:20230405090807-07'00'", {2023, 4, 5, 9, 8, 7}},
      {"D:2023040509", {2023, 4, 5, 9, 0, 0}},
      // Midnight stays 0, in every length.
      {"D:2023040500", {2023, 4, 5, 0, 0, 0}},
      {"D:20230405000000", {2023, 4, 5, 0, 0, 0}},
      {"D:20231300", {2023, 1, 1, 0, 0, 0}},
      {"D:20230132", {2023, 1, 1, 0, 0, 0}},
      {"D:20230105246060", {2023, 1, 5, 0, 0, 0}},
      {"D:2023", {2023, 1, 1, 0, 0, 0}},
      {"D:", {0, 1, 1, 0, 0, 0}},
      // The zone mark right after the hour: no minutes; after the minutes: no seconds.
      {"D:2023040509Z", {2023, 4, 5, 9, 0, 0}},
      {"D:202304050908Z", {2023, 4, 5, 9, 8, 0}},
      // Fifteen digits: neither alone nor before a zone mark, so no seconds.
      {"D:202304050908071", {2023, 4, 5, 9, 8, 0}},
      {"D:2023XX05ab", {2023, 1, 5, 0, 0, 0}},
      {"20230405090807", {0, 0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TkwPDDate date(c.Text);
    EXPECT_EQ((std::array<int, 6>{date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinutes(),
                                  date.GetSeconds()}),
              c.Fields);
  }
}

TEST(TkwPDDateTest, ToString) {
  EXPECT_EQ(TkwPDDate("D:20230405090807+02'00'").ToString(), "D:20230405090807");
  EXPECT_EQ(TkwPDDate("D:0999").ToString(), "D:9990101000000");
  EXPECT_EQ(TkwPDDate("none").ToString(), "D:" + std::string(11, '0'));
}

}  // namespace
}  // namespace kw::test
