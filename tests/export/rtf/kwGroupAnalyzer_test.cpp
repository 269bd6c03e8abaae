#include "kwGroupAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "ReflowGroupTestUtil.h"
#include "ReflowLayoutBuilder.h"
#include "ReflowTestUtil.h"
#include "ReflowTruthPage.h"

namespace kw {
namespace {

using test::GroupTexts;
using test::RunGroups;
using test::TFixedSpaceWidths;
using test::TTestLines;

struct TLineSpec {
  std::u16string Text;
  double X;
  double Y;  // baseline
  double Width;
  double Height = 10;
};

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string Describe(const std::vector<std::u16string>& texts) {
  std::string out;
  for (const auto& text : texts) out += "[" + Narrow(text) + "] ";
  return out;
}

// Every block has lines, and its box spans them: Left and Right those of the union of its lines, Y the top of
// its first line, Bottom the baseline of its last one.
void ExpectSoundBoxes(const std::vector<TkwFormatterGroup*>& groups) {
  for (const TkwFormatterGroup* group : groups) {
    SCOPED_TRACE(Narrow(test::GroupText(*group)));
    ASSERT_FALSE(group->GetDocItems().IsEmpty());
    ASSERT_NE(group->GetBoundingRect(), nullptr);
    double left = 1e300;
    double right = -1e300;
    for (const TkwDocItem* item : group->GetDocItems()) {
      const TkWRectF& box = *static_cast<const TkwFormatterLine*>(item)->GetBoundingRect();
      left = std::min(left, box.GetX());
      right = std::max(right, box.GetRight());
    }
    const auto* first = static_cast<const TkwFormatterLine*>(group->GetDocItems().GetItem(0));
    const auto* last =
        static_cast<const TkwFormatterLine*>(group->GetDocItems().GetItem(group->GetDocItems().GetCount() - 1));
    const TkWRectF& box = *group->GetBoundingRect();
    EXPECT_DOUBLE_EQ(box.GetX(), left);
    EXPECT_DOUBLE_EQ(box.GetRight(), right);
    EXPECT_DOUBLE_EQ(group->GetLeft(), left);
    EXPECT_DOUBLE_EQ(group->GetRight(), right);
    EXPECT_DOUBLE_EQ(group->GetCenter(), (left + right) / 2);
    EXPECT_DOUBLE_EQ(box.GetY(), first->GetBoundingRect()->GetY() - first->GetBoundingRect()->GetHeight());
    EXPECT_DOUBLE_EQ(box.GetBottom(), last->GetBoundingRect()->GetY());
  }
}

// Space width 3 points at size 10, so single lines join below a gap of 15. Lines are 10 tall.
TEST(TkwGroupAnalyzerTest, BlocksFromLines) {
  struct TCase {
    const char* Name;
    std::vector<TLineSpec> Lines;
    std::vector<std::u16string> Placed;  // after placing
    std::vector<std::u16string> Final;
    std::vector<int> SelectedPoints;  // of the final blocks
  };
  const TCase cases[] = {
      {"one line", {{u"a", 100, 100, 50}}, {u"a"}, {u"a"}, {0}},
      {"same left, baselines 29.9 apart", {{u"a", 100, 100, 50}, {u"b", 100, 129.9, 80}}, {u"a|b"}, {u"a|b"}, {1}},
      // Placed apart; the block above then takes the one below.
      {"same left, baselines 30 apart", {{u"a", 100, 100, 50}, {u"b", 100, 130, 80}}, {u"a", u"b"}, {u"a|b"}, {0}},
      {"left edges 1 apart", {{u"a", 100, 100, 50}, {u"b", 101, 112, 80}}, {u"a|b"}, {u"a|b"}, {1}},
      {"centred under centred, edges differ",
       {{u"a", 100, 100, 100}, {u"b", 120, 112, 60}, {u"c", 90, 124, 120}},
       {u"a|b|c"},
       {u"a|b|c"},
       {2}},
      {"right edges within 1", {{u"a", 100, 100, 100}, {u"b", 150, 112, 50.5}}, {u"a|b"}, {u"a|b"}, {3}},
      {"a line matching a block's left edge joins it", {{u"a", 100, 100, 50}, {u"c", 100, 112, 150}}, {u"a|c"},
       {u"a|c"}, {1}},
      // c's span covers b's left edge: c starts a block of its own, and a and b are closed.
      {"a line spanning another block's edge",
       {{u"a", 100, 100, 50}, {u"b", 200, 100, 50}, {u"c", 100, 112, 150}},
       {u"a", u"b", u"c"},
       {u"a", u"b", u"c"},
       {0, 0, 0}},
      // c overlaps a1's block on a2's level: the block is closed and gives a2 up.
      {"a closed block gives up its last line",
       {{u"a1", 100, 100, 100}, {u"a2", 100, 112, 60}, {u"c", 130, 120, 100}},
       {u"a1", u"a2", u"c"},
       {u"a1", u"a2", u"c"},
       {1, 0, 0}},
      // The same with a block of one line: it is left empty and dropped.
      {"a closed block left empty is dropped", {{u"a1", 100, 100, 100}, {u"c", 150, 105, 100}}, {u"a1", u"c"},
       {u"a1", u"c"}, {0, 0}},
      {"a line starting below the overlapped block's last line", {{u"a1", 100, 100, 100}, {u"c", 150, 111, 100}},
       {u"a1", u"c"}, {u"a1", u"c"}, {0, 0}},
      {"single lines 14 apart on one level", {{u"a", 100, 100, 50}, {u"b", 164, 101, 30}}, {u"a", u"b"}, {u"a/b"},
       {0}},
      {"single lines 15 apart on one level", {{u"a", 100, 100, 50}, {u"b", 165, 101, 30}}, {u"a", u"b"},
       {u"a", u"b"}, {0, 0}},
      {"single lines 14 apart, tops 5 apart", {{u"a", 100, 100, 50}, {u"b", 164, 105, 30}}, {u"a", u"b"},
       {u"a", u"b"}, {0, 0}},
      // The second single line lies left of the first: the joined line still reads from left to right.
      {"single line joined from the left", {{u"right", 200, 100, 50}, {u"left", 100, 101, 30}},
       {u"right", u"left"}, {u"left/right"}, {0}},
      // Merged upwards across the gap, then cut again where it is.
      {"gap over 30", {{u"a", 100, 100, 50}, {u"b", 100, 160, 200}}, {u"a", u"b"}, {u"a", u"b"}, {0, 0}},
      {"gap of exactly 30", {{u"a", 100, 100, 50}, {u"b", 100, 140, 50}}, {u"a", u"b"}, {u"a|b"}, {0}},
      {"gap of 30.5", {{u"a", 100, 100, 50}, {u"b", 100, 140.5, 50}}, {u"a", u"b"}, {u"a", u"b"}, {0, 0}},
      // Two columns: side by side, each its own block.
      {"two columns",
       {{u"l1", 72, 100, 200}, {u"r1", 330, 100, 200}, {u"l2", 72, 112, 200}, {u"r2", 330, 112, 200},
        {u"l3", 72, 124, 120}, {u"r3", 330, 124, 90}},
       {u"l1|l2|l3", u"r1|r2|r3"},
       {u"l1|l2|l3", u"r1|r2|r3"},
       {1, 1}},
      // An indented first line is placed apart and taken in by the block below.
      {"indented first line", {{u"p1", 90, 100, 170}, {u"p2", 72, 112, 200}, {u"p3", 72, 124, 150}},
       {u"p1", u"p2|p3"}, {u"p1|p2|p3"}, {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestLines lines;
    for (const TLineSpec& l : c.Lines) lines.Add(l.Text, l.X, l.Y, l.Width, l.Height);
    TFixedSpaceWidths widths;
    {
      TkwGroupAnalyzer analyzer(nullptr, nullptr, &widths);
      const auto placed = GroupTexts(analyzer.PlaceLines(lines.Lines));
      EXPECT_EQ(placed, c.Placed) << Describe(placed);
    }
    const auto result = RunGroups(lines.Lines, widths);
    const auto texts = GroupTexts(result.Groups);
    EXPECT_EQ(texts, c.Final) << Describe(texts);
    std::vector<int> points;
    for (const TkwFormatterGroup* group : result.Groups) points.push_back(group->GetSelectedPoint());
    EXPECT_EQ(points, c.SelectedPoints);
    ExpectSoundBoxes(result.Groups);
  }
}

// A block's box is the union of its lines, also where its lines do not share the edges it kept, and where
// lines left it.
TEST(TkwGroupAnalyzerTest, BoxesSpanTheirLines) {
  struct TCase {
    const char* Name;
    std::vector<TLineSpec> Lines;
    std::vector<std::u16string> Final;
    std::vector<std::pair<double, double>> Spans;  // Left, Right of each final block
  };
  const TCase cases[] = {
      // a, b and c merge into one block, which is cut below a: b reaches further right than c, which starts
      // further left.
      {"ragged lines after a cut",
       {{u"a", 100, 100, 200}, {u"b", 150, 200, 100}, {u"c", 100, 212, 100}},
       {u"a", u"b|c"},
       {{100, 300}, {100, 250}}},
      // The wide line below is merged in and cut off again; the block above keeps only its own extent.
      {"a wide line merged and cut off", {{u"a", 100, 100, 50}, {u"b", 100, 160, 200}}, {u"a", u"b"},
       {{100, 150}, {100, 300}}},
      {"centred lines", {{u"a", 100, 100, 100}, {u"b", 80, 112, 140}, {u"c", 120, 124, 60}}, {u"a|b|c"},
       {{80, 220}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestLines lines;
    for (const TLineSpec& l : c.Lines) lines.Add(l.Text, l.X, l.Y, l.Width, l.Height);
    TFixedSpaceWidths widths;
    const auto result = RunGroups(lines.Lines, widths);
    ASSERT_EQ(GroupTexts(result.Groups), c.Final) << Describe(GroupTexts(result.Groups));
    for (std::size_t n = 0; n < c.Spans.size(); ++n) {
      EXPECT_DOUBLE_EQ(result.Groups[n]->GetLeft(), c.Spans[n].first) << n;
      EXPECT_DOUBLE_EQ(result.Groups[n]->GetRight(), c.Spans[n].second) << n;
    }
    ExpectSoundBoxes(result.Groups);
  }
}

TEST(TkwGroupAnalyzerTest, JoinedSingleLinesGetTheLineBounds) {
  TTestLines lines;
  lines.Add(u"right", 200, 100, 50, 10);
  lines.Add(u"left", 100, 101, 30, 12);
  TFixedSpaceWidths widths;
  const auto result = RunGroups(lines.Lines, widths);
  ASSERT_EQ(result.Groups.size(), 1u);
  const auto* line = static_cast<const TkwFormatterLine*>(result.Groups[0]->GetDocItems().GetItem(0));
  const TkWRectF& box = *line->GetBoundingRect();
  EXPECT_DOUBLE_EQ(box.GetX(), 100);
  EXPECT_DOUBLE_EQ(box.GetY(), 101);  // the first element's baseline
  EXPECT_DOUBLE_EQ(box.GetWidth(), 150);
  EXPECT_DOUBLE_EQ(box.GetHeight(), 12);
  EXPECT_DOUBLE_EQ(line->GetLeft(), 100);
  EXPECT_DOUBLE_EQ(line->GetRight(), 250);
  EXPECT_DOUBLE_EQ(line->GetCenter(), 175);
  // The larger font's space decides: at size 20 a space is 6, so a gap of 20 joins.
  TTestLines sized;
  sized.Add(u"a", 100, 100, 50, 10);
  sized.Elements.back()->GetFont()->Size = 20;
  sized.Add(u"b", 170, 101, 30, 10);
  EXPECT_EQ(GroupTexts(RunGroups(sized.Lines, widths).Groups), (std::vector<std::u16string>{u"a/b"}));
}

TEST(TkwGroupAnalyzerTest, KeepsThePageArgumentsAndSkipsOtherItems) {
  TTestLines lines;
  lines.Add(u"a", 100, 100, 50);
  TkwFormatterLine boxless;
  TkwPageData page;
  TkwDataCollection input;
  TkwDataCollection output;
  input.GetCollection().Add(&page);
  input.GetCollection().Add(&boxless);
  input.GetCollection().Add(lines.Lines[0]);
  TFixedSpaceWidths widths;
  TkwGroupAnalyzer analyzer(&input, &output, &widths);
  TkwPageMargins margins;
  analyzer.Analyze(&margins, 612, 792, nullptr);
  EXPECT_EQ(analyzer.GetPageMargin(), &margins);
  EXPECT_EQ(analyzer.GetPageWidth(), 612);
  EXPECT_EQ(analyzer.GetPageHeight(), 792);
  ASSERT_EQ(output.GetCollection().GetCount(), 1);
  EXPECT_EQ(static_cast<TkwFormatterGroup*>(output.GetCollection().GetItem(0))->GetDocItems().GetItem(0),
            lines.Lines[0]);
  TkwDataCollection empty;
  TkwDataCollection none;
  TkwGroupAnalyzer idle(&empty, &none, &widths);
  idle.Analyze(nullptr, 0, 0, nullptr);
  EXPECT_TRUE(none.GetCollection().IsEmpty());
}

// Random pages: every element ends in exactly one line of one block, and every block is sound.
TEST(TkwGroupAnalyzerTest, RandomPagesKeepEveryLineOnce) {
  std::mt19937 random(7);
  TFixedSpaceWidths widths;
  for (int page = 0; page < 40; ++page) {
    SCOPED_TRACE(page);
    TTestLines lines;
    std::uniform_real_distribution<double> x(0, 500);
    std::uniform_real_distribution<double> width(5, 300);
    std::uniform_int_distribution<int> left(0, 3);
    const double lefts[] = {72, 90, 300, 320};
    double y = 50;
    for (int n = 0; n < 150; ++n) {
      y += std::uniform_real_distribution<double>(0, 20)(random);
      const double lineX = random() % 3 == 0 ? x(random) : lefts[left(random)];
      lines.Add(u"l" + std::u16string(1, char16_t(u'A' + n % 26)), lineX, y, width(random),
                std::uniform_real_distribution<double>(4, 20)(random));
    }
    const auto result = RunGroups(lines.Lines, widths);
    std::map<const TkwDocItem*, int> seen;
    for (const TkwFormatterGroup* group : result.Groups)
      for (const TkwDocItem* line : group->GetDocItems())
        for (const TkwDocItem* element : static_cast<const TkwFormatterLine*>(line)->GetDocItems()) ++seen[element];
    EXPECT_EQ(seen.size(), lines.Elements.size());
    for (const auto& [line, count] : seen) EXPECT_EQ(count, 1);
    ExpectSoundBoxes(result.Groups);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The merges look only at the blocks near each one. Beside them, the rules as first written, every block
// against every other: both must leave the same blocks, in the same order, with the same boxes.

namespace reference {

const TkWRectF& Box(const TkwFormatterGroup& group) { return *group.GetBoundingRect(); }

bool Close(double a, double b) { return std::abs(b - a) <= TkwGroupAnalyzer::kClose; }

bool Within(const TkwFormatterGroup& h, const TkwFormatterGroup& g) {
  const double hl = h.GetLeft();
  const double hr = h.GetRight();
  const double gl = g.GetLeft();
  const double gr = g.GetRight();
  return (hl >= gl || Close(hl, gl)) && (hl <= gr || Close(hl, gr)) && (hr >= gl || Close(hr, gl)) &&
         (hr <= gr || Close(hr, gr));
}

bool Meets(const TkWRectF& box, double c0, double r0) {
  const double x = box.GetX();
  const double right = box.GetRight();
  return (x >= c0 && x <= r0) || (right >= c0 && right <= r0) || (x <= c0 && right >= r0);
}

void Append(TkwFormatterGroup& to, const TkwFormatterGroup& from) {
  for (TkwDocItem* line : from.GetDocItems()) to.GetDocItems().Add(line);
}

void MergeUpwards(TkwGroupAnalyzer& stage, std::vector<TkwFormatterGroup*>& groups) {
  std::size_t i = 1;
  while (i < groups.size()) {
    TkwFormatterGroup* g = groups[i];
    const TkWRectF gb = Box(*g);
    TkwFormatterGroup* t = nullptr;
    std::size_t tIndex = 0;
    for (std::size_t j = 0; j <= i && Box(*groups[j]).GetY() <= gb.GetY(); ++j) {
      TkwFormatterGroup* h = groups[j];
      if (h == g || !Within(*h, *g)) continue;
      if (t == nullptr || Box(*h).GetY() > Box(*t).GetY()) {
        t = h;
        tIndex = j;
      }
    }
    if (t == nullptr) {
      ++i;
      continue;
    }
    const TkWRectF tb = Box(*t);
    const double c0 = gb.GetX() >= tb.GetX() ? tb.GetX() : gb.GetX();
    const double r0 = tb.GetRight() >= gb.GetRight() ? tb.GetRight() : gb.GetRight();
    bool blocked = false;
    for (std::size_t k = 0; k < i && !blocked; ++k) {
      if (groups[k] == t) continue;
      const TkWRectF& kb = Box(*groups[k]);
      if (!Meets(kb, c0, r0)) continue;
      blocked = (tb.GetBottom() <= kb.GetY() && kb.GetY() <= gb.GetBottom()) ||
                (tb.GetY() <= kb.GetBottom() && kb.GetBottom() <= gb.GetY());
    }
    if (!blocked && tb.GetBottom() - gb.GetY() < TkwGroupAnalyzer::kLineDistance) {
      Append(*t, *g);
      groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
      stage.SetBounds(*t);
      i = tIndex;
      continue;
    }
    ++i;
  }
}

void MergeDownwards(TkwGroupAnalyzer& stage, std::vector<TkwFormatterGroup*>& groups) {
  std::size_t i = 0;
  while (i + 1 < groups.size()) {
    TkwFormatterGroup* g = groups[i];
    const TkWRectF gb = Box(*g);
    TkwFormatterGroup* t = nullptr;
    std::size_t tIndex = 0;
    for (std::size_t j = i + 1; j < groups.size() && Box(*groups[j]).GetY() >= gb.GetY(); ++j) {
      TkwFormatterGroup* h = groups[j];
      if (!Within(*h, *g)) continue;
      if (t == nullptr || Box(*h).GetY() < Box(*t).GetY()) {
        t = h;
        tIndex = j;
      }
    }
    if (t == nullptr) {
      ++i;
      continue;
    }
    const TkWRectF tb = Box(*t);
    const double c0 = gb.GetX() < tb.GetX() ? gb.GetX() : tb.GetX();
    const double r0 = tb.GetRight() >= gb.GetRight() ? tb.GetRight() : gb.GetRight();
    bool blocked = false;
    for (std::size_t k = i + 1; k < groups.size() && !blocked && Box(*groups[k]).GetY() <= tb.GetBottom(); ++k) {
      if (groups[k] == t) continue;
      const TkWRectF& kb = Box(*groups[k]);
      if (!Meets(kb, c0, r0)) continue;
      blocked = (gb.GetBottom() <= kb.GetY() && kb.GetY() <= tb.GetBottom()) ||
                (gb.GetY() <= kb.GetBottom() && kb.GetBottom() <= tb.GetY()) || kb.GetY() >= tb.GetY() ||
                kb.GetBottom() >= tb.GetY();
    }
    if (!blocked && gb.GetBottom() - tb.GetY() < TkwGroupAnalyzer::kLineDistance) {
      Append(*g, *t);
      groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(tIndex));
      stage.SetBounds(*g);
      continue;
    }
    ++i;
  }
}

}  // namespace reference

// Two identical sets of blocks over the same lines, one block per line or per run of a few lines.
struct TTwinBlocks {
  std::vector<std::unique_ptr<TkwFormatterGroup>> Made;
  std::vector<TkwFormatterGroup*> A;
  std::vector<TkwFormatterGroup*> B;

  void Add(TkwGroupAnalyzer& stage, const std::vector<TkwFormatterLine*>& lines) {
    for (std::vector<TkwFormatterGroup*>* side : {&A, &B}) {
      Made.push_back(std::make_unique<TkwFormatterGroup>());
      for (TkwFormatterLine* line : lines) Made.back()->GetDocItems().Add(line);
      stage.SetBounds(*Made.back());
      side->push_back(Made.back().get());
    }
  }
};

// The blocks as the lines they hold and their boxes, bit for bit.
std::string Layout(const std::vector<TkwFormatterGroup*>& groups, const std::vector<TkwFormatterLine*>& lines) {
  std::map<const TkwDocItem*, std::size_t> number;
  for (std::size_t n = 0; n < lines.size(); ++n) number[lines[n]] = n;
  std::string out;
  char buffer[160];
  for (const TkwFormatterGroup* group : groups) {
    out += "[";
    for (const TkwDocItem* line : group->GetDocItems()) out += std::to_string(number.at(line)) + " ";
    const TkWRectF& box = *group->GetBoundingRect();
    std::snprintf(buffer, sizeof buffer, "%a %a %a %a %a %a]", box.GetX(), box.GetY(), box.GetWidth(),
                  box.GetHeight(), group->GetLeft(), group->GetRight());
    out += buffer;
  }
  return out;
}

TEST(TkwGroupAnalyzerTest, MergesMatchTheRuleOfEveryBlockAgainstEveryOther) {
  std::mt19937 random(35);
  TFixedSpaceWidths widths;
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  // Scattered small boxes; lines at a few left edges, as paragraphs and columns give; lines on a coarse
  // grid, so that tops, edges and gaps tie; tall lines crowded together, so that blocks reach beside and
  // into each other; and pages listed out of baseline order.
  enum class TKind { Scattered, Edges, Grid, Crowded, Shuffled, NotFinite };
  const std::pair<const char*, TKind> kinds[] = {{"scattered", TKind::Scattered}, {"edges", TKind::Edges},
                                                 {"grid", TKind::Grid},           {"crowded", TKind::Crowded},
                                                 {"shuffled", TKind::Shuffled},   {"not finite", TKind::NotFinite}};
  for (const auto& [kindName, kind] : kinds) {
    for (int page = 0; page < 40; ++page) {
      SCOPED_TRACE(std::string(kindName) + " page " + std::to_string(page));
      TTestLines lines;
      const int count = 2 + static_cast<int>(random() % (page < 5 ? 8 : 400));
      for (int n = 0; n < count; ++n) {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = uniform(3, 14);
        switch (kind) {
          case TKind::Scattered:
          case TKind::Shuffled:
          case TKind::NotFinite:
            x = uniform(0, 600), y = uniform(0, 800), width = uniform(0, 40);
            if (random() % 8 == 0) width = uniform(40, 400);
            break;
          case TKind::Edges: {
            const double lefts[] = {72, 90, 300, 320, 160};
            x = random() % 4 == 0 ? uniform(0, 500) : lefts[random() % 5];
            y = 40 + n * uniform(4, 16);
            width = uniform(5, 260);
            break;
          }
          case TKind::Crowded:
            x = uniform(0, 300), y = uniform(0, 300), width = uniform(0, 200), height = uniform(3, 40);
            break;
          case TKind::Grid:
            x = 10.0 * static_cast<double>(random() % 40), y = 6.0 * static_cast<double>(random() % 60);
            width = 4.0 * static_cast<double>(random() % 12), height = 2.0 * static_cast<double>(1 + random() % 6);
            break;
        }
        lines.Add(u"l", x, y, width, height);
      }
      std::vector<TkwFormatterLine*> order = lines.Lines;
      if (kind != TKind::Shuffled && kind != TKind::NotFinite)
        std::stable_sort(order.begin(), order.end(), [](const TkwFormatterLine* a, const TkwFormatterLine* b) {
          return a->GetBoundingRect()->GetY() < b->GetBoundingRect()->GetY();
        });
      if (kind == TKind::NotFinite) {
        const double odd[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300};
        for (int n = 0; n < 1 + count / 20; ++n) {
          TkWRectF& box = *order[random() % order.size()]->GetBoundingRect();
          const double value = odd[random() % 4];
          switch (random() % 4) {
            case 0: box.SetX(value); break;
            case 1: box.SetY(value); break;
            case 2: box.SetWidth(value); break;
            default: box.SetHeight(value); break;
          }
        }
      }
      TkwGroupAnalyzer stage(nullptr, nullptr, &widths);
      TTwinBlocks blocks;
      for (std::size_t n = 0; n < order.size();) {
        const std::size_t take = std::min<std::size_t>(order.size() - n, random() % 5 == 0 ? 1 + random() % 3 : 1);
        blocks.Add(stage, std::vector<TkwFormatterLine*>(order.begin() + static_cast<std::ptrdiff_t>(n),
                                                         order.begin() + static_cast<std::ptrdiff_t>(n + take)));
        n += take;
      }
      reference::MergeUpwards(stage, blocks.A);
      stage.MergeUpwards(blocks.B);
      ASSERT_EQ(Layout(blocks.B, order), Layout(blocks.A, order)) << "upwards";
      reference::MergeDownwards(stage, blocks.A);
      stage.MergeDownwards(blocks.B);
      ASSERT_EQ(Layout(blocks.B, order), Layout(blocks.A, order)) << "downwards";
      // Again over what the first passes left, as the analyser repeats them.
      reference::MergeUpwards(stage, blocks.A);
      stage.MergeUpwards(blocks.B);
      ASSERT_EQ(Layout(blocks.B, order), Layout(blocks.A, order)) << "upwards again";
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Pages set by the layout builder: which paragraph and which column each element belongs to.

using test::TBuildStyle;
using test::TGranularity;
using test::TLayoutBuilder;
using test::TTruthPage;

const char16_t* const kText =
    u"The reflow rebuilds flowing text from positioned runs. Every run lies on one baseline, and the "
    u"analyser gathers the runs of a page into lines, from left to right, before blocks, columns and "
    u"paragraphs are found. Gaps between character boxes become blanks again where the producer left them out.";

using TDesign = void (*)(TTruthPage&);

void Article(TTruthPage& p) {
  p.Builder.Line({u"Reflow", u"of", u"positioned", u"text"}, 72, 90, TBuildStyle{u"Arial", 16, true});
  p.Mark(0);
  const double y = p.Builder.Paragraph(kText, 72, 120, 300, TBuildStyle{}, true);
  p.Mark(0);
  p.Builder.Paragraph(kText, 90, y + 6, 280, TBuildStyle{u"Arial", 9, false});
  p.Mark(0);
}

void TwoColumns(TTruthPage& p) {
  for (int column = 0; column < 2; ++column) {
    const double x = 72 + column * (210 + 36);
    double y = p.Builder.Paragraph(kText, x, 100, 210, TBuildStyle{}, true);
    p.Mark(column);
    y = p.Builder.Paragraph(kText, x + 12, y + 4, 198, TBuildStyle{}, true);
    p.Mark(column);
    p.Builder.Paragraph(kText, x, y + 4, 210, TBuildStyle{}, false);
    p.Mark(column);
  }
}

void Grid(TTruthPage& p) {
  const std::vector<std::vector<std::vector<std::u16string>>> rows = {
      {{u"Name"}, {u"Size"}, {u"Kind"}},
      {{u"alpha.pdf"}, {u"12", u"kB"}, {u"paper"}},
      {{u"b"}, {u"3", u"MB"}, {u"scan", u"of", u"a", u"book"}},
      {{u"report"}, {u"800", u"kB"}, {u"tables"}},
      {{u"x"}, {u"1"}, {u"y"}}};
  double y = 100;
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      p.Builder.Line(row[column], 72 + 130.0 * column, y, TBuildStyle{u"Arial", 10, false});
      p.Mark(static_cast<int>(column));
    }
    y += 16;
  }
}

TEST(TkwGroupAnalyzerTest, BuilderPagesKeepParagraphsWholeAndColumnsApart) {
  const std::pair<const char*, TDesign> designs[] = {{"article", Article}, {"two columns", TwoColumns},
                                                     {"grid", Grid}};
  const std::pair<const char*, TGranularity> granularities[] = {
      {"glyph", TGranularity::Glyph}, {"word", TGranularity::Word}, {"line", TGranularity::Line}};
  TkwSpaceWidths widths;
  for (const auto& [designName, design] : designs) {
    for (const auto& [granularityName, granularity] : granularities) {
      for (const double jitter : {0.0, 0.005}) {
        SCOPED_TRACE(std::string(designName) + " per " + granularityName + (jitter > 0 ? ", jittered" : ""));
        TTruthPage page(granularity, jitter);
        design(page);
        const auto lines = test::RunLines(page.Builder.GetPage(), widths);
        const auto groups = RunGroups(lines.Lines, widths);
        std::map<int, std::set<int>> blocksOfParagraph;
        std::map<int, std::set<int>> columnsOfBlock;
        for (std::size_t g = 0; g < groups.Groups.size(); ++g)
          for (const TkwDocItem* line : groups.Groups[g]->GetDocItems())
            for (const TkwDocItem* item : static_cast<const TkwFormatterLine*>(line)->GetDocItems()) {
              const auto [paragraph, column] = page.Truth.at(item);
              blocksOfParagraph[paragraph].insert(static_cast<int>(g));
              columnsOfBlock[static_cast<int>(g)].insert(column);
            }
        EXPECT_EQ(static_cast<int>(blocksOfParagraph.size()), page.Paragraphs);
        for (const auto& [paragraph, blocks] : blocksOfParagraph)
          EXPECT_EQ(blocks.size(), 1u) << "paragraph " << paragraph << " lies in several blocks";
        for (const auto& [block, columns] : columnsOfBlock)
          EXPECT_EQ(columns.size(), 1u) << "block " << block << " mixes columns";
        if (HasFailure())
          for (const TkwFormatterGroup* group : groups.Groups)
            std::printf("%.1f %.1f %.1f %.1f: %s\n", group->GetLeft(), group->GetBoundingRect()->GetY(),
                        group->GetRight(), group->GetBoundingRect()->GetBottom(),
                        Narrow(test::GroupText(*group)).c_str());
        ExpectSoundBoxes(groups.Groups);
      }
    }
  }
}

}  // namespace
}  // namespace kw
