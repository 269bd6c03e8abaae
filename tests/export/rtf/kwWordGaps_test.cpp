/*
 * Builds a text element from each table row, runs TkwWordGaps over it and checks after which
 * characters it reports a word gap. Marked turns a row into boxes, advances and a font, then
 * spells the answer as the text with bars in it, so that a failure shows where a gap was gained or
 * lost. The rows vary the gaps, the letter spacing carried in the advances and the font size.
 */
#include "kwWordGaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kwPageElements.h"
#include "kwWordDOMClasses.h"

namespace kw {
namespace {

// Characters 6 points wide at size 10 (a word gap is wider than 1 point), each gap after a character as given;
// the text with "|" after each character that a word gap follows.
struct TCase {
  const char* Name;
  std::u16string Text;
  std::vector<double> Gaps;      // one fewer than the characters
  std::vector<double> Spacing;   // the letter spacing in each advance; empty: no advances
  int Size = 10;
  std::u16string Expected;
};

std::u16string Marked(const TCase& c) {
  // The element's box list points at the boxes without owning them, so the store is declared first
  // and outlives the element and the gaps.
  TkWRectFStore store;
  TkwTextElement element;
  auto font = std::make_unique<TkwFont>();
  font->Size = c.Size;
  // Size 0 gives an element without a font, which is how the last row reaches the fixed gap.
  element.SetFont(c.Size > 0 ? std::move(font) : nullptr);
  double x = 0;
  for (std::size_t i = 0; i < c.Text.size(); ++i) {
    element.GetCharBoundingRect().Add(store.Add(x, 0, 6, 10));
    // An advance holds the letter spacing but not an extra shift. In the row that splits at 0.1 em
    // the second advance is 6 + 1.5 = 7.5, while the next box starts 6 + 2.5 = 8.5 further on; the
    // 1 point left over marks the gap.
    if (!c.Spacing.empty()) element.GetCharAdvances().push_back(6 + c.Spacing[i]);
    x += 6 + (i < c.Gaps.size() ? c.Gaps[i] : 0);
  }
  element.SetText(c.Text);
  // The row without a size brackets the 2 passed here: a gap of 1.5 gives no bar, one of 2.5 does.
  const TkwWordGaps gaps(element, 2);
  std::u16string marked;
  for (std::size_t i = 0; i < c.Text.size(); ++i) {
    marked += c.Text[i];
    if (gaps.After(i)) marked += u'|';
  }
  return marked;
}

TEST(TkwWordGapsTest, WordGapsByTheElementsOwnSpacing) {
  const TCase cases[] = {
      {"a shift of 0.11 em after a list number", u"10.Link", {0, 0, 1.1, 0, 0, 0}, {}, 10, u"10.|Link"},
      {"0.1 em is no word gap", u"ab", {1}, {}, 10, u"ab"},
      {"one gap alone", u"ab", {1.2}, {}, 10, u"a|b"},
      {"kerning apart", u"AVAWAY", {-0.8, -0.8, 0.4, -0.6, 0}, {}, 10, u"AVAWAY"},
      {"letter-spaced capitals stay whole", u"AT THE", {1.5, 1.5, 1.5, 1.5, 1.5}, {}, 10, u"AT THE"},
      {"letter-spaced words apart", u"ATTHE", {1.5, 4, 1.5, 1.5}, {}, 10, u"AT|THE"},
      {"letter spacing in the advances: the shift of 0.1 em splits",
       u"ATTHE",
       {1.5, 2.5, 1.5, 1.5},
       {1.5, 1.5, 1.5, 1.5, 1.5},
       10,
       u"AT|THE"},
      {"shifts between single letters", u"1234", {3, 3, 3}, {0, 0, 0, 0}, 10, u"1|2|3|4"},
      {"even gaps without advances read as letter spacing", u"1234", {3, 3, 3}, {}, 10, u"1234"},
      {"a larger size needs a larger gap", u"ab", {1.5}, {}, 20, u"ab"},
      {"leader dots are no letter spacing", u"Ab......1", {0, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5}, {}, 10,
       u"Ab|.|.|.|.|.|.|1"},
      {"between marks the fixed gap holds", u"a____.b", {0, 1.5, 1.5, 1.5, 2.5, 0}, {}, 10, u"a____|.b"},
      {"without a size: the fixed gap", u"abc", {1.5, 2.5}, {}, 0, u"ab|c"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Marked(c), c.Expected);
  }
}

}  // namespace
}  // namespace kw
