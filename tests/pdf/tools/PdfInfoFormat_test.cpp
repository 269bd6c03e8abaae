#include "PdfInfoFormat.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Dates as the peer tool shows them on a machine set to UTC.
TEST(PdfInfoDateTest, DatesInUtc) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      {"D:20250722140446+02'00'", "Tue Jul 22 12:04:46 2025 UTC"},
      {"D:20090401163925-07'00'", "Wed Apr  1 23:39:25 2009 UTC"},
      {"D:20260226141241Z", "Thu Feb 26 14:12:41 2026 UTC"},
      {"D:20260226141241", "Thu Feb 26 14:12:41 2026 UTC"},
      {"D:20091231233000-01'30", "Fri Jan  1 01:00:00 2010 UTC"},
      {"20240229", "Thu Feb 29 00:00:00 2024 UTC"},
      {"D:2024", "Mon Jan  1 00:00:00 2024 UTC"},
      {"D:202", ""},
      {"yesterday", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(PdfInfoDate(c.Text), c.Expected);
  }
}

}  // namespace
}  // namespace kw
