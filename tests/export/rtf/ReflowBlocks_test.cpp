// Blocks of real pages against the blocks the peer finds (pdftotext -bbox-layout, through scripts/bbox_blocks.py),
// for the peer's own words (scripts/bbox_to_ptext.py) and for the content extractor's elements: how many of the
// peer's blocks lie in one of ours and of ours in one of the peer's, and whether any of ours spans the gutter of
// a two-column paper.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "PText.h"
#include "ReflowColumnChecks.h"
#include "ReflowColumnTestUtil.h"
#include "ReflowGroupTestUtil.h"
#include "ReflowTestUtil.h"
#include "kwvPDFContentExtractor.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

struct TPeerBlock {
  double X0, Y0, X1, Y1;
  int Flow;  // the peer's text flow (a column's run of blocks), per page
};
using TPeerPages = std::vector<std::vector<TPeerBlock>>;

TPeerPages LoadBlocks(const std::string& path) {
  TPeerPages pages;
  std::ifstream in(path);
  std::string line;
  int flow = -1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "page") {
      pages.emplace_back();
      flow = -1;
    } else if (kind == "flow") {
      ++flow;
    } else if (kind == "block" && !pages.empty()) {
      TPeerBlock block{};
      block.Flow = flow;
      if (fields >> block.X0 >> block.Y0 >> block.X1 >> block.Y1) pages.back().push_back(block);
    }
  }
  return pages;
}

// The peer block holding the middle of the element's box (its text lies above its baseline Y), -1 for none.
int PeerBlockOf(const TkwTextElement& element, const std::vector<TPeerBlock>& blocks) {
  const TkWRectF& box = *element.GetBoundingRect();
  const double x = box.GetX() + box.GetWidth() / 2;
  const double y = box.GetY() - box.GetHeight() / 2;
  for (std::size_t n = 0; n < blocks.size(); ++n)
    if (x >= blocks[n].X0 && x <= blocks[n].X1 && y >= blocks[n].Y0 && y <= blocks[n].Y1) return static_cast<int>(n);
  return -1;
}

struct TBlockAgreement {
  int Blocks = 0;      // blocks with some text in a peer block
  int Agreeing = 0;    // blocks whose placed text lies in one peer block
  int OneFlow = 0;     // blocks whose placed text lies in one peer flow
  int Unplaced = 0;    // elements in no peer block, left out
  int Mixed = 0;       // blocks with a line wholly left of the gutter and one wholly right of it
  int PeerBlocks = 0;  // peer blocks with text of ours
  int PeerWhole = 0;   // peer blocks whose text lies in one block of ours
  void Add(const TBlockAgreement& other) {
    Blocks += other.Blocks;
    Agreeing += other.Agreeing;
    OneFlow += other.OneFlow;
    Unplaced += other.Unplaced;
    Mixed += other.Mixed;
    PeerBlocks += other.PeerBlocks;
    PeerWhole += other.PeerWhole;
  }
};

// gutter: the middle of the gap between the columns of a two-column page, 0 for none.
TBlockAgreement Agreement(TkwPageData& page, const std::vector<TPeerBlock>& blocks, TkwSpaceWidths& widths,
                          const char* what, int number, double gutter) {
  const auto lines = test::RunLines(page, widths);
  const auto groups = test::RunGroups(lines.Lines, widths);
  TBlockAgreement agreement;
  std::map<int, std::set<const TkwFormatterGroup*>> oursOfPeer;
  for (const TkwFormatterGroup* group : groups.Groups) {
    std::set<int> peers;
    std::set<int> flows;
    bool left = false;
    bool right = false;
    for (const TkwDocItem* line : group->GetDocItems()) {
      const TkWRectF& box = *static_cast<const TkwFormatterLine*>(line)->GetBoundingRect();
      left = left || box.GetRight() < gutter;
      right = right || box.GetX() > gutter;
    }
    agreement.Mixed += gutter > 0 && left && right;
    for (const TkwDocItem* line : group->GetDocItems())
      for (const TkwDocItem* item : static_cast<const TkwFormatterLine*>(line)->GetDocItems()) {
        const int peer = PeerBlockOf(*static_cast<const TkwTextElement*>(item), blocks);
        if (peer < 0)
          ++agreement.Unplaced;
        else
          peers.insert(peer), flows.insert(blocks[peer].Flow), oursOfPeer[peer].insert(group);
      }
    if (peers.empty()) continue;
    ++agreement.Blocks;
    agreement.Agreeing += peers.size() == 1;
    agreement.OneFlow += flows.size() == 1;
    if (peers.size() > 1 && std::getenv("KW_REFLOW_DUMP") != nullptr) {
      const std::u16string text = test::GroupText(*group).substr(0, 100);
      std::printf("%s page %d: %zu peer blocks, %zu flows: %s\n", what, number, peers.size(), flows.size(),
                  std::string(text.begin(), text.end()).c_str());
    }
  }
  for (const auto& [peer, ours] : oursOfPeer) {
    ++agreement.PeerBlocks;
    agreement.PeerWhole += ours.size() == 1;
  }
  return agreement;
}

class ReflowBlocksTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReflowBlocksTest, BlocksLieInThePeersBlocks) {
  KW_SKIP_WITHOUT_CORPUS();
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0 || std::system("python3 --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext or python3 is missing";
  const std::string name = GetParam();
  // The paper's body is set in two columns with a gap from 293 to 317 points.
  const double gutter = name == "tracemonkey" ? 305 : 0;
  const std::string pdf = test::CorpusFile("pdf/" + name + ".pdf");
  std::string dir = (std::filesystem::temp_directory_path() / "kw_reflow_blocks_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string words = dir + "/peer.ptext";
  const std::string peerBlocks = dir + "/peer.blocks";
  for (const std::string& command :
       {"python3 '" KW_SOURCE_DIR "/scripts/bbox_to_ptext.py' '" + pdf + "' '" + words + "'",
        "python3 '" KW_SOURCE_DIR "/scripts/bbox_blocks.py' '" + pdf + "' '" + peerBlocks + "'"})
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto peerWords = test::LoadPText(words);
  const TPeerPages blocks = LoadBlocks(peerBlocks);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(peerWords.size(), blocks.size());

  TkwSpaceWidths widths;
  TBlockAgreement fromWords;
  for (std::size_t n = 0; n < peerWords.size(); ++n)
    fromWords.Add(Agreement(peerWords[n]->Page, blocks[n], widths, "words", static_cast<int>(n + 1), gutter));

  TkwPDFDocumentHandler doc;
  doc.LoadDocument(pdf);
  ASSERT_EQ(doc.GetPageCount(), static_cast<int>(blocks.size()));
  TBlockAgreement fromElements;
  for (int n = 1; n <= doc.GetPageCount(); ++n) {
    TkwPDFContentExtractor extractor;
    doc.GetPage(n)->Display(extractor, 72, 72, 0, true, false, false, false);
    const std::unique_ptr<TkwPDFPageText> text = extractor.TakePageText();
    TkwPageData page;
    for (TkwDocItem* item : text->Items) page.GetDocItems().Add(item);
    fromElements.Add(Agreement(page, blocks[n - 1], widths, "elements", n, gutter));
    page.GetDocItems().Clear();
  }
  for (const auto& [what, a] : {std::pair{"peer words", fromWords}, std::pair{"extracted elements", fromElements}}) {
    std::printf("%s, %s: %d of %d blocks in one peer block (%.1f %%), %d in one peer flow (%.1f %%), %d elements in "
                "none, %d mixing columns; %d of %d peer blocks in one block of ours (%.1f %%)\n",
                name.c_str(), what, a.Agreeing, a.Blocks, 100.0 * a.Agreeing / std::max(1, a.Blocks), a.OneFlow,
                100.0 * a.OneFlow / std::max(1, a.Blocks), a.Unplaced, a.Mixed, a.PeerWhole, a.PeerBlocks,
                100.0 * a.PeerWhole / std::max(1, a.PeerBlocks));
    // The peer's blocks are paragraphs; ours are runs of aligned lines, often several paragraphs of a column
    // (paragraphs are cut later), and the columns of a grid. So ours hold the peer's whole, and only the
    // wholesale gathering of unrelated text would bring the share of ours within one of the peer's low.
    EXPECT_GT(a.Blocks, 0) << what;
    EXPECT_EQ(a.Mixed, 0) << what;
    EXPECT_GE(a.PeerWhole, 0.85 * a.PeerBlocks) << what;
    EXPECT_GE(a.Agreeing, 0.4 * a.Blocks) << what;
  }
}

// The paper's pages through the three stages: sections of two columns, one each side of the gutter, and what
// the rest of each page gives.
struct TPageShape {
  bool TwoColumns = false;  // a section with two columns either side of the gutter
  int Sections = 0;
  int Tables = 0;
};

TPageShape Shape(TkwPageData& page, TkwSpaceWidths& widths, double gutter) {
  const auto lines = test::RunLines(page, widths);
  const auto groups = test::RunGroups(lines.Lines, widths);
  const auto columns = test::RunColumns(groups.Groups);
  test::ExpectSoundSections(columns.Sections);
  TPageShape shape;
  shape.Sections = static_cast<int>(columns.Sections.size());
  for (const TkwUnFormattedSection* section : columns.Sections) {
    for (const TkwFormatterColumns* column : section->GetColumns())
      for (const TkwDocItem* item : column->GetDocItems()) shape.Tables += dynamic_cast<const TkwFormatterTable*>(item) != nullptr;
    if (section->GetNumberOfColumns() == 2 && section->GetColumns()[0]->GetBoundingRect()->GetRight() < gutter &&
        section->GetColumns()[1]->GetBoundingRect()->GetLeft() > gutter)
      shape.TwoColumns = true;
  }
  return shape;
}

TEST(ReflowColumnsTest, PaperPagesHaveTwoColumns) {
  KW_SKIP_WITHOUT_CORPUS();
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0 || std::system("python3 --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext or python3 is missing";
  const std::string pdf = test::CorpusFile("pdf/tracemonkey.pdf");
  std::string dir = (std::filesystem::temp_directory_path() / "kw_reflow_columns_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string command = "python3 '" KW_SOURCE_DIR "/scripts/bbox_to_ptext.py' '" + pdf + "' '" + dir + "/peer.ptext'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto peerWords = test::LoadPText(dir + "/peer.ptext");
  std::filesystem::remove_all(dir);
  constexpr double kGutter = 305;
  TkwSpaceWidths widths;
  TkwPDFDocumentHandler doc;
  doc.LoadDocument(pdf);
  ASSERT_EQ(doc.GetPageCount(), static_cast<int>(peerWords.size()));
  int fromWords = 0;
  int fromElements = 0;
  for (int n = 1; n <= doc.GetPageCount(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const TPageShape words = Shape(peerWords[n - 1]->Page, widths, kGutter);
    TkwPDFContentExtractor extractor;
    doc.GetPage(n)->Display(extractor, 72, 72, 0, true, false, false, false);
    const std::unique_ptr<TkwPDFPageText> text = extractor.TakePageText();
    TkwPageData page;
    for (TkwDocItem* item : text->Items) page.GetDocItems().Add(item);
    const TPageShape elements = Shape(page, widths, kGutter);
    page.GetDocItems().Clear();
    fromWords += words.TwoColumns;
    fromElements += elements.TwoColumns;
    std::printf("tracemonkey page %d: peer words %s, %d sections, %d tables; extracted elements %s, %d sections, %d "
                "tables\n",
                n, words.TwoColumns ? "two columns" : "no two columns", words.Sections, words.Tables,
                elements.TwoColumns ? "two columns" : "no two columns", elements.Sections, elements.Tables);
  }
  std::printf("tracemonkey: two columns on %d of %d pages from the peer's words, %d from extracted elements\n",
              fromWords, doc.GetPageCount(), fromElements);
  EXPECT_EQ(fromWords, doc.GetPageCount());
  EXPECT_EQ(fromElements, doc.GetPageCount());
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReflowBlocksTest, ::testing::Values("tracemonkey", "standard_fonts"));

}  // namespace
}  // namespace kw
