// Pages whose text runs down, up or upside down: the direction found from the character boxes, the page
// turned so that its text reads left to right, and plain text and RTF of such PDF pages.
#include "kwUprightText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReflowTestUtil.h"
#include "StoreTestUtil.h"
#include "Streams.h"
#include "kwvPDFDocument.h"
#include "kwvRTFDocument.h"
#include "kwvTextDocument.h"

namespace kw {
namespace {

using test::TTestPage;

// An element of `count` character boxes, each `advance` along the line and `across` across it, from (x, y)
// in the direction `turns` (0 right, 1 down, 2 left, 3 up).
void AddRun(TTestPage& page, int turns, double x, double y, int count, double advance = 6, double across = 12) {
  TkwTextElement* element = page.Add(std::u16string(static_cast<std::size_t>(count), u'a'), x, y);
  TkWRectFList& boxes = element->GetCharBoundingRect();
  for (int n = 0; n < count; ++n) {
    const double along = advance * n;
    TkWRectF& box = *boxes.GetItem(n);
    switch (turns) {
      case 1: box = TkWRectF(x, y + along, across, advance); break;
      case 2: box = TkWRectF(x - along - advance, y, advance, across); break;
      case 3: box = TkWRectF(x, y - along - advance, across, advance); break;
      default: box = TkWRectF(x + along, y, advance, across); break;
    }
  }
}

TEST(UprightTextTest, DirectionOfMostCharacters) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, int>> Runs;  // direction, characters
    int Turns;
  };
  const TCase cases[] = {
      {"no text", {}, 0},
      {"left to right", {{0, 20}}, 0},
      {"down the page", {{1, 20}}, 1},
      {"upside down", {{2, 20}}, 2},
      {"up the page", {{3, 20}}, 3},
      {"single characters tell nothing", {{2, 1}, {2, 1}, {2, 1}}, 0},
      {"a turned caption beside more level text", {{0, 30}, {3, 12}}, 0},
      {"level labels beside a longer turned text", {{0, 3}, {0, 3}, {1, 20}}, 1},
      {"a tie keeps the page", {{0, 11}, {2, 11}}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    double y = 100;
    for (const auto& [direction, count] : c.Runs) {
      AddRun(page, direction, 300, y, count);
      y += 40;
    }
    EXPECT_EQ(TextQuarterTurns(page.Page.GetDocItems()), c.Turns);
  }
}

// Letters set upright one below the other, and characters too far apart or off the line, are no run.
TEST(UprightTextTest, OnlyGlyphsOfOneLineCount) {
  struct TCase {
    const char* Name;
    std::vector<TkWRectF> Boxes;
  };
  const TCase cases[] = {
      {"upright letters down the page", {{100, 100, 6, 12}, {100, 112, 6, 12}, {100, 124, 6, 12}}},
      {"steps wider than a character's height", {{100, 100, 12, 6}, {100, 120, 12, 6}, {100, 140, 12, 6}}},
      {"boxes stepping off the line", {{100, 100, 6, 12}, {94, 106, 6, 12}, {88, 112, 6, 12}}},
      {"empty boxes", {{100, 100, 0, 12}, {94, 100, 0, 12}, {88, 100, 6, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPage page;
    TkwTextElement* element = page.Add(std::u16string(c.Boxes.size(), u'a'), 100, 100);
    for (std::size_t n = 0; n < c.Boxes.size(); ++n)
      *element->GetCharBoundingRect().GetItem(static_cast<int>(n)) = c.Boxes[n];
    EXPECT_EQ(TextQuarterTurns(page.Page.GetDocItems()), 0);
  }
}

// A run's boxes after the turn: left to right from where it started, on one baseline, within the turned page.
TEST(UprightTextTest, TurnedRunsReadLeftToRight) {
  struct TCase {
    int Turns;
    double X;  // where the run starts on the page, and its baseline point
    double Y;
    double Width;  // of the turned page
    double Height;
  };
  const TCase cases[] = {{1, 300, 100, 792, 612}, {2, 500, 700, 612, 792}, {3, 300, 500, 792, 612}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Turns);
    TTestPage page;
    AddRun(page, c.Turns, c.X, c.Y, 4);
    auto* element = static_cast<TkwTextElement*>(page.Page.GetDocItems().GetItem(0));
    double width = c.Turns % 2 != 0 ? c.Height : c.Width;
    double height = c.Turns % 2 != 0 ? c.Width : c.Height;
    TurnText(page.Page.GetDocItems(), c.Turns, width, height);
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.Height);
    const TkWRectFList& boxes = element->GetCharBoundingRect();
    for (int n = 0; n < boxes.GetCount(); ++n) {
      const TkWRectF& box = *boxes.GetItem(n);
      EXPECT_DOUBLE_EQ(box.GetWidth(), 6) << n;
      EXPECT_DOUBLE_EQ(box.GetHeight(), 12) << n;
      EXPECT_DOUBLE_EQ(box.GetY(), boxes.GetItem(0)->GetY()) << n;
      if (n > 0) EXPECT_DOUBLE_EQ(box.GetX(), boxes.GetItem(n - 1)->GetRight()) << n;
      EXPECT_GE(box.GetX(), 0);
      EXPECT_LE(box.GetRight(), c.Width);
      EXPECT_GE(box.GetY(), 0);
      EXPECT_LE(box.GetBottom(), c.Height);
    }
    const TkWRectF& bounds = *element->GetBoundingRect();
    EXPECT_DOUBLE_EQ(bounds.GetRight(), boxes.GetItem(boxes.GetCount() - 1)->GetRight());
    EXPECT_DOUBLE_EQ(bounds.GetHeight(), 12);
  }
  // No turn changes nothing.
  TTestPage page;
  AddRun(page, 2, 500, 700, 4);
  const auto* element = static_cast<const TkwTextElement*>(page.Page.GetDocItems().GetItem(0));
  const TkWRectF& first = *element->GetCharBoundingRect().GetItem(0);
  const TkWRectF before = first;
  double width = 612;
  double height = 792;
  TurnText(page.Page.GetDocItems(), 0, width, height);
  const TkWRectF& after = first;
  EXPECT_EQ(after.GetX(), before.GetX());
  EXPECT_EQ(after.GetY(), before.GetY());
  EXPECT_EQ(width, 612);
}

// ---------------------------------------------------------------------------------------------------------
// PDF pages: two lines of 24-point text at the top left and a line of 12-point text far below, with /Rotate.

// The page's text set upright on the page before its /Rotate turns it (`landscape` false), or turned against
// the /Rotate so that the page shows it upright (the usual landscape page).
std::vector<std::uint8_t> TurnedPagePdf(int rotate, bool landscape) {
  const bool quarter = rotate % 180 != 0;
  // The size the page is shown at, and the matrix from those coordinates to the page's own.
  const double shownHeight = landscape && quarter ? 612 : 792;
  std::string matrix = "1 0 0 1 0 0";
  if (landscape && rotate == 90) matrix = "0 1 -1 0 612 0";
  if (landscape && rotate == 180) matrix = "-1 0 0 -1 612 792";
  if (landscape && rotate == 270) matrix = "0 -1 1 0 0 792";
  const std::string top = std::to_string(static_cast<int>(shownHeight) - 100);
  const std::string low = std::to_string(static_cast<int>(shownHeight) - 500);
  const std::string content = "q " + matrix + " cm BT /F1 24 Tf 72 " + top +
                              " Td (Box test: the quick brown fox) Tj 0 -30 Td (second line of text here) Tj ET "
                              "BT /F1 12 Tf 400 " + low + " Td (bottom right corner) Tj ET Q";
  const std::string pdf = test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
           " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
      "/Root 1 0 R");
  return {pdf.begin(), pdf.end()};
}

std::vector<UnicodeString> TextOf(const std::vector<std::uint8_t>& pdf) {
  TkwvPDFDocument source;
  source.LoadFromStream(new MemoryStream(pdf), u"", true);
  TkwTextDocument text;
  text.Assign(source, u"");
  std::vector<UnicodeString> lines;
  for (int n = 0; n < text.GetLines()->Count(); ++n) lines.push_back(text.GetLines()->Get(n));
  return lines;
}

std::string RtfOf(const std::vector<std::uint8_t>& pdf) {
  TkwvPDFDocument source;
  source.LoadFromStream(new MemoryStream(pdf), u"", true);
  TkwRTFDocument rtf;
  rtf.Assign(source, u"");
  MemoryStream stream;
  rtf.SetOnNeedOutputStream([&](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(&stream); });
  rtf.Save();
  const auto bytes = stream.GetBytes();
  return {bytes.begin(), bytes.end()};
}

TEST(UprightTextTest, RotatedPagesGiveTheLinesAsWritten) {
  const std::vector<UnicodeString> expected{u"Page 1", u"Box test: the quick brown fox", u"second line of text here",
                                            u"bottom right corner"};
  for (const int rotate : {0, 90, 180, 270}) {
    for (const bool landscape : {false, true}) {
      SCOPED_TRACE("/Rotate " + std::to_string(rotate) + (landscape ? ", text turned against it" : ""));
      EXPECT_EQ(TextOf(TurnedPagePdf(rotate, landscape)), expected);
      // The RTF's page is the one the text reads upright on, its paragraphs in reading order.
      const std::string rtf = RtfOf(TurnedPagePdf(rotate, landscape));
      const bool wide = landscape && rotate % 180 != 0;
      EXPECT_NE(rtf.find(wide ? "\\paperw15840\\paperh12240" : "\\paperw12240\\paperh15840"), std::string::npos);
      const std::size_t first = rtf.find("Box test: the quick brown fox");
      const std::size_t second = rtf.find("second line of text here");
      const std::size_t third = rtf.find("bottom right corner");
      ASSERT_NE(first, std::string::npos);
      ASSERT_NE(second, std::string::npos);
      ASSERT_NE(third, std::string::npos);
      EXPECT_LT(first, second);
      EXPECT_LT(second, third);
    }
  }
}

}  // namespace
}  // namespace kw
