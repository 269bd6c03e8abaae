// Blanks put back between the glyph boxes the content extractor makes, against the words the peer finds on the
// same pages (pdftotext's word boxes through scripts/bbox_to_ptext.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "CorpusTestUtil.h"
#include "PText.h"
#include "ReflowTestUtil.h"
#include "kwvPDFContentExtractor.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"

namespace kw {
namespace {

using TWordCounts = std::map<std::u16string, int>;

void CountWords(const UnicodeString& text, TWordCounts& counts) {
  std::u16string word;
  for (const char16_t c : text + u" ") {
    if (c == u' ' || c == 0xA0) {
      if (!word.empty()) ++counts[word];
      word.clear();
    } else {
      word += c;
    }
  }
}

int Common(const TWordCounts& a, const TWordCounts& b) {
  int common = 0;
  for (const auto& [word, count] : a)
    if (const auto it = b.find(word); it != b.end()) common += std::min(count, it->second);
  return common;
}

int Total(const TWordCounts& counts) {
  int total = 0;
  for (const auto& entry : counts) total += entry.second;
  return total;
}

TEST(ReflowWordGapsTest, PaperWordsAgreeWithThePeer) {
  KW_SKIP_WITHOUT_CORPUS();
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0 || std::system("python3 --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext or python3 is missing";
  const std::string pdf = test::CorpusFile("pdf/tracemonkey.pdf");
  std::string dir = (std::filesystem::temp_directory_path() / "kw_reflow_words_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string command =
      "python3 '" KW_SOURCE_DIR "/scripts/bbox_to_ptext.py' '" + pdf + "' '" + dir + "/peer.ptext'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const test::TPTextDocument peer = test::LoadPText(dir + "/peer.ptext");
  std::filesystem::remove_all(dir);

  TkwPDFDocumentHandler doc;
  doc.LoadDocument(pdf);
  ASSERT_EQ(doc.GetPageCount(), static_cast<int>(peer.size()));
  TkwSpaceWidths widths;
  int common = 0;
  int ours = 0;
  int theirs = 0;
  for (int n = 1; n <= doc.GetPageCount(); ++n) {
    TkwPDFContentExtractor extractor;
    doc.GetPage(n)->Display(extractor, 72, 72, 0, true, false, false, false);
    const std::unique_ptr<TkwPDFPageText> text = extractor.TakePageText();
    TkwPageData page;
    for (TkwDocItem* item : text->Items) page.GetDocItems().Add(item);
    test::RunLines(page, widths);
    page.GetDocItems().Clear();
    TWordCounts ourWords;
    for (const auto& element : text->Elements) CountWords(element->GetText(), ourWords);
    TWordCounts peerWords;
    for (const TkwDocItem* item : peer[n - 1]->Page.GetDocItems())
      CountWords(static_cast<const TkwTextElement*>(item)->GetText(), peerWords);
    common += Common(ourWords, peerWords);
    ours += Total(ourWords);
    theirs += Total(peerWords);
  }
  std::printf("tracemonkey words: ours %d, peer %d, in common %d (%.1f %% of ours, %.1f %% of the peer's)\n", ours,
              theirs, common, 100.0 * common / ours, 100.0 * common / theirs);
  EXPECT_GE(double(common) / ours, 0.9);
  EXPECT_GE(double(common) / theirs, 0.9);
}

}  // namespace
}  // namespace kw
