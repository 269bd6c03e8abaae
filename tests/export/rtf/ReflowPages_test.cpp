// The line analyser over whole pages: pages set by the layout builder at each granularity, the .ptext
// loader, and pages of a real paper from the peer's word boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "CorpusTestUtil.h"
#include "PText.h"
#include "ReflowLayoutBuilder.h"
#include "ReflowTestUtil.h"
#include "kwAnalyzer.h"
#include "kwvSpaceWidth.h"

namespace kw {
namespace {

using test::TBuildStyle;
using test::TGranularity;
using test::TLayoutBuilder;

// 0xA0 is the no-break space, which parts words here just like a plain one.
bool IsBlank(char16_t c) { return c == u' ' || c == 0xA0; }

// The words of a line: element texts split at blanks, and neighbouring elements apart by more than a point.
std::vector<std::u16string> WordsOf(const TkwFormatterLine& line) {
  // Blanks and gaps both end a word, and empty words are never added, so a blank next to a gap
  // gives one break and not two. This makes pages set per glyph, per word and per line comparable
  // with the same truth.
  std::vector<std::u16string> words;
  std::u16string word;
  const TkwTextElement* previous = nullptr;
  for (const TkwDocItem* item : line.GetDocItems()) {
    const auto* element = static_cast<const TkwTextElement*>(item);
    // The gap runs from the right edge of the previous element to the left edge of this one. A
    // blank of the 10 point body text is wider than the limit of 1, while glyphs of one word touch
    // and stay together.
    if (previous != nullptr && element->GetBoundingRect()->GetX() - previous->GetBoundingRect()->GetRight() > 1 &&
        !word.empty())
      words.push_back(std::exchange(word, {}));
    for (const char16_t c : element->GetText()) {
      if (IsBlank(c)) {
        if (!word.empty()) words.push_back(std::exchange(word, {}));
      } else {
        word += c;
      }
    }
    previous = element;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Plain ASCII with single blanks: the failure message below narrows each character to a char.
const char16_t* const kText =
    u"The reflow rebuilds flowing text from positioned runs. Every run lies on one baseline, and the "
    u"analyser gathers the runs of a page into lines, from left to right, before blocks, columns and "
    u"paragraphs are found. Gaps between character boxes become blanks again where the producer left them out.";

using TDesign = void (*)(TLayoutBuilder&);

// A bold heading, a justified paragraph and a narrower, indented one in another face. The second
// paragraph starts from the baseline that the first one returns, so the two cannot overlap however
// many lines the text takes.
void Column(TLayoutBuilder& b) {
  const TBuildStyle heading{u"Arial", 16, true};
  const TBuildStyle body{};
  b.Line({u"Reflow", u"of", u"positioned", u"text"}, 72, 90, heading);
  double y = b.Paragraph(kText, 72, 120, 300, body, true);
  b.Paragraph(kText, 90, y + 6, 280, TBuildStyle{u"Arial", 9, false});
}

// Both paragraphs share their baselines, and the second starts at 72 + 210 + 48 = 330. The truth
// lists them separately, so the analyser must split each baseline at the 48 point gutter.
void Columns(TLayoutBuilder& b) {
  const TBuildStyle body{};
  b.Paragraph(kText, 72, 100, 210, body, true);
  b.Paragraph(kText, 72 + 210 + 48, 100, 210, body, true);
}

// Each cell goes in through its own Line call and so counts as a visual line of its own: 5 rows of
// 3 cells make 15 expected lines. Columns start at 72, 202 and 332.
void Table(TLayoutBuilder& b) {
  const TBuildStyle body{u"Arial", 10, false};
  const std::vector<std::vector<std::u16string>> rows = {
      {u"Name", u"Size", u"Kind"}, {u"alpha.pdf", u"12 kB", u"paper"}, {u"b", u"3 MB", u"scan of a book"},
      {u"report", u"800 kB", u"tables"}, {u"x", u"1", u"y"}};
  double y = 100;
  for (const auto& row : rows) {
    double x = 72;
    for (const auto& cell : row) {
      std::vector<std::u16string> words;
      std::u16string w;
      // The added blank at the end pushes out the last word of the cell; without it that word
      // would be dropped.
      for (char16_t c : cell + u" ") {
        if (c == u' ') {
          words.push_back(w);
          w.clear();
        } else {
          w += c;
        }
      }
      b.Line(words, x, y, body);
      x += 130;
    }
    y += 16;
  }
}

// Script glues its word to the last word of the truth, so "mc" followed by "2" is expected as
// "mc2". Continue then extends the same visual line, which means that shifted baselines must not
// split it.
void Scripts(TLayoutBuilder& b) {
  const TBuildStyle body{};
  b.Line({u"Energy", u"is", u"E", u"=", u"mc"}, 72, 100, body);
  b.Script(u"2", body, true);
  b.Continue({u"as", u"noted", u"in", u"the", u"paper"}, body);
  b.Script(u"1", body, true);
  b.Line({u"Water", u"is", u"H"}, 72, 116, body);
  b.Script(u"2", body, false);
  b.Continue({u"O", u"at", u"room", u"temperature"}, body);
  b.Paragraph(kText, 72, 140, 300, body);
}

// Covers 4 designs, 3 granularities and 2 jitters, 24 pages in all, with the same expectation for
// each: how the producer cuts the text into runs must not change the lines.
TEST(ReflowPagesTest, BuilderPagesGiveOneLinePerVisualLine) {
  const std::pair<const char*, TDesign> designs[] = {
      {"column", Column}, {"columns", Columns}, {"table", Table}, {"scripts", Scripts}};
  const std::pair<const char*, TGranularity> granularities[] = {
      {"glyph", TGranularity::Glyph}, {"word", TGranularity::Word}, {"line", TGranularity::Line}};
  TkwSpaceWidths widths;
  for (const auto& [designName, design] : designs) {
    for (const auto& [granularityName, granularity] : granularities) {
      // The jitter moves each run up or down by at most 0.005, so runs of one visual line no
      // longer have exactly equal baselines.
      for (const double jitter : {0.0, 0.005}) {
        SCOPED_TRACE(std::string(designName) + " per " + granularityName + (jitter > 0 ? ", jittered" : ""));
        TLayoutBuilder builder(granularity, jitter);
        design(builder);
        const auto result = test::RunLines(builder.GetPage(), widths);
        // Multisets ignore the order in which lines are found but still count repeats, which
        // matter here because some designs set the same text twice.
        std::multiset<std::vector<std::u16string>> expected(builder.GetTruth().begin(), builder.GetTruth().end());
        std::multiset<std::vector<std::u16string>> found;
        for (const TkwFormatterLine* line : result.Lines) found.insert(WordsOf(*line));
        // Needed beside the search for missing lines, which says nothing about surplus ones.
        EXPECT_EQ(result.Lines.size(), builder.GetTruth().size());
        std::vector<std::vector<std::u16string>> missing;
        std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(missing));
        for (const auto& words : missing) {
          std::string text;
          for (const auto& w : words) text += std::string(w.begin(), w.end()) + " ";
          ADD_FAILURE() << "line not found: " << text;
        }
      }
    }
  }
}

// The result of RunLines is not used: the analyser writes the alignment into the page's own
// elements, and these are read back afterwards.
TEST(ReflowPagesTest, ScriptsAreFolded) {
  TLayoutBuilder builder(TGranularity::Word);
  Scripts(builder);
  TkwSpaceWidths widths;
  test::RunLines(builder.GetPage(), widths);
  std::map<std::u16string, TkwTextAlignment> alignment;
  for (const TkwDocItem* item : builder.GetPage().GetDocItems()) {
    const auto* element = static_cast<const TkwTextElement*>(item);
    // Scripts are set in 7 points, 0.7 of the 10 point body, so the size alone picks them out.
    // Keys are texts, and a later element with the same text overwrites an earlier one.
    if (element->GetFont()->Size != 10) alignment[element->GetText()] = element->GetTextAlignment();
  }
  EXPECT_EQ(alignment[u"2"], TkwTextAlignment::taSubscript);  // the last "2" seen is the subscript's
  EXPECT_EQ(alignment[u"1"], TkwTextAlignment::taSuperscript);
}

// ---------------------------------------------------------------------------------------------------------

TEST(PTextTest, ParsesRunsAndSkipsWhatDoesNotParse) {
  // A bad line must be dropped alone, without spoiling the run or page around it. Here "zz" is not
  // hexadecimal, the 0062 line lacks a number and 1e400 overflows a double, so page 1 keeps two
  // runs. The "\r\n" ending checks that a carriage return does no harm.
  const auto pages = test::ParsePText(
      "# made by hand\n"
      "char 0041 0 0 1 1\n"  // before any page: skipped
      "page 1 612 792\n"
      "element 10 100 12 Times New Roman\n"
      "style BI\n"
      "truth 3\n"
      "char 0049 10 90 4 10\r\n"
      "char 0061 16 91 5 9\n"
      "char zz 1 1 1 1\n"
      "char 0062 1 1 1\n"
      "element 1e400 1 1 X\n"
      "element 50 100 10\n"
      "char D83D 50 90 5 10\n"
      "page 2\n"
      "garbage line\n");
  ASSERT_EQ(pages.size(), 2u);
  const test::TPTextPage& first = *pages[0];
  EXPECT_EQ(first.Page.GetPageWidth(), 612);
  ASSERT_EQ(first.Page.GetDocItems().GetCount(), 2);
  const auto* run = static_cast<const TkwTextElement*>(first.Page.GetDocItems().GetItem(0));
  EXPECT_EQ(run->GetText(), u"Ia");
  EXPECT_EQ(run->GetFont()->Name, u"Times New Roman");
  EXPECT_EQ(run->GetFont()->Size, 12);
  EXPECT_TRUE(run->GetFont()->Style.Contains(TkwFontStyle::fsBold));
  EXPECT_TRUE(run->GetFont()->Style.Contains(TkwFontStyle::fsItalic));
  // The box is the union of the character boxes: x goes from 10 to 16 + 5 = 21, so the width is
  // 11, and y from 90 to 100, so the height is 10.
  EXPECT_DOUBLE_EQ(run->GetBoundingRect()->GetWidth(), 11);
  EXPECT_DOUBLE_EQ(run->GetBoundingRect()->GetHeight(), 10);
  // The second run has no truth line and gets -1, which keeps the list parallel to the page's
  // items.
  EXPECT_EQ(first.Truth, (std::vector<int>{3, -1}));
  const auto* second = static_cast<const TkwTextElement*>(first.Page.GetDocItems().GetItem(1));
  // Half of a surrogate pair is kept as it stands, neither dropped nor replaced.
  EXPECT_EQ(second->GetText(), u"\xD83D");
  EXPECT_EQ(second->GetFont()->Name, u"");
  // A page whose lines are all unreadable still exists, only empty, so page numbers do not shift.
  EXPECT_EQ(pages[1]->Page.GetDocItems().GetCount(), 0);
}

TEST(PTextTest, FixturesLoadAndReflow) {
  struct TCase {
    const char* File;
    std::vector<std::u16string> Lines;
  };
  // One line per baseline; blanks are not compared: the fixtures' font has widths of its own, unlike its glyphs.
  const TCase cases[] = {
      {"rise-leading.ptext", {u"Up", u"Down", u"quote", u"twowords", u"end"}},
      {"spacing.ptext", {u"widetext", u"HelloWorld/ABC"}},
  };
  TkwSpaceWidths widths;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    auto pages = test::LoadPText(std::string(KW_TEST_DATA_DIR) + "/reflow/" + c.File);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::u16string> lines = test::RunLines(pages[0]->Page, widths).Texts;
    for (auto& line : lines) std::erase(line, u' ');
    EXPECT_EQ(lines, c.Lines);
  }
}

// A page of the peer's word boxes: the share of our lines whose runs are exactly the words of one peer line.
struct TLineAgreement {
  int Lines = 0;
  int Agreeing = 0;
};

// A line agrees when it has as many runs as the peer's line and all of them come from it. Both
// conditions are needed: if a peer line of 8 words is split into 5 and 3, each part is pure but
// neither is complete, so two lines disagree.
TLineAgreement Agreement(test::TPTextPage& page, TkwSpaceWidths& widths) {
  std::map<const TkwDocItem*, int> truthOf;
  std::map<int, int> wordsInLine;
  for (int n = 0; n < page.Page.GetDocItems().GetCount(); ++n) {
    // Truth runs parallel to the page's items, so index n must mean the same run in both. Keying
    // by address lets runs be traced after the analyser has regrouped them.
    truthOf[page.Page.GetDocItems().GetItem(n)] = page.Truth[n];
    ++wordsInLine[page.Truth[n]];
  }
  TLineAgreement agreement;
  // Naming the member directly keeps the whole temporary result alive for the loop; reaching the
  // lines through a function that returns a reference would not.
  for (const TkwFormatterLine* line : test::RunLines(page.Page, widths).Lines) {
    ++agreement.Lines;
    // The first run decides which peer line this one is measured against, so each line must hold
    // at least one item.
    const int truth = truthOf[line->GetDocItems().GetItem(0)];
    bool same = line->GetDocItems().GetCount() == wordsInLine[truth];
    for (const TkwDocItem* item : line->GetDocItems()) same = same && truthOf[item] == truth;
    agreement.Agreeing += same;
    // Setting KW_REFLOW_DUMP to any value prints each line that disagrees: its y, our count and
    // the peer's count of runs, then each text with its peer line in brackets.
    if (!same && std::getenv("KW_REFLOW_DUMP") != nullptr) {
      std::string text;
      for (const TkwDocItem* item : line->GetDocItems()) {
        const auto& t = static_cast<const TkwTextElement*>(item)->GetText();
        text += std::string(t.begin(), t.end()) + "[" + std::to_string(truthOf[item]) + "] ";
      }
      std::printf("%.2f %d/%d: %s\n", line->GetBoundingRect()->GetY(), line->GetDocItems().GetCount(),
                  wordsInLine[truth], text.c_str());
    }
  }
  return agreement;
}

// Answers an empty path on failure, which the caller has to check before building file names from
// it.
std::filesystem::path UniqueTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kw_reflow_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Needs the corpus, pdftotext and python3, and is skipped if one of them is absent. Once they are
// there, a failing script is an error and no longer a reason to skip.
TEST(PTextTest, PaperLinesAgreeWithThePeer) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::string pdf = test::CorpusFile("pdf/tracemonkey.pdf");
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0 || std::system("python3 --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext or python3 is missing";
  const std::filesystem::path dir = UniqueTempDir();
  ASSERT_FALSE(dir.empty());
  const std::string out = (dir / "tracemonkey.ptext").string();
  const std::string command = "python3 '" KW_SOURCE_DIR "/scripts/bbox_to_ptext.py' '" + pdf + "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto pages = test::LoadPText(out);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(pages.size(), 14u);
  TkwSpaceWidths widths;
  TLineAgreement total;
  for (auto& page : pages) {
    const TLineAgreement a = Agreement(*page, widths);
    total.Lines += a.Lines;
    total.Agreeing += a.Agreeing;
  }
  // The sums run over all pages, so a page weighs as much as it has lines. With no lines at all
  // the rate is not a number, and the check below fails as it should.
  const double rate = double(total.Agreeing) / total.Lines;
  std::printf("tracemonkey per word: %d of %d lines agree (%.1f %%)\n", total.Agreeing, total.Lines, 100 * rate);
  // Full agreement is not required: up to one line in twenty may differ from the peer's grouping.
  EXPECT_GE(rate, 0.95);
}

}  // namespace
}  // namespace kw
