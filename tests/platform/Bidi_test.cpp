#include "Bidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kw {
namespace {

std::vector<std::uint8_t> Levels(std::initializer_list<int> values) {
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(BidiTest, LevelsOfMixedText) {
  struct Case {
    const char* Name;
    std::u16string Text;
    bool RightToLeft;
    std::vector<std::uint8_t> Expected;
  };
  const std::u16string alef = u"\u05D0";  // Hebrew alef
  const std::u16string sin = u"\u0633";   // Arabic sin
  const Case cases[] = {
      {"latin, left to right", u"ab c", false, Levels({0, 0, 0, 0})},
      {"latin in a right-to-left paragraph", u"ab", true, Levels({2, 2})},
      {"hebrew, left to right", alef + alef, false, Levels({1, 1})},
      {"space between two right-to-left words", sin + u" " + sin, false, Levels({1, 1, 1})},
      {"space between the directions takes the paragraph's", u"a " + sin, false, Levels({0, 0, 1})},
      {"european digits after arabic", sin + u"12", true, Levels({1, 2, 2})},
      {"brackets around arabic pair up", u"(" + sin + u")", true, Levels({1, 1, 1})},
      {"a surrogate pair takes one level for both halves", u"a\U0001D400", true, Levels({2, 2, 2})},
      {"empty", u"", true, Levels({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BidiLevels(c.Text, c.RightToLeft), c.Expected);
  }
}

}  // namespace
}  // namespace kw
