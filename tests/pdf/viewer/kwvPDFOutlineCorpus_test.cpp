// The bookmark tree of real and generated files, checked against mutool's outline.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusTestUtil.h"
#include "documents/DocumentTestUtil.h"
#include "kwvPDFDocument.h"
#include "kwvPDFOutline.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

using test::RunTool;

// One bookmark: its level, title (UTF-8) and where it leads; Page 0 when it leads nowhere, Y NaN when the
// outline gives no vertical position.
struct TBookmarkLine {
  int Level = 0;
  std::string Title;
  int Page = 0;
  double Y = NAN;
};

// mutool prints one line per bookmark: a state sign, one tab per level, the quoted title, a tab and a link
// such as "#page=3&zoom=nan,0,28.35" (x and y from the page's top left, in points) or "(null)".
std::vector<TBookmarkLine> MutoolOutline(const std::string& file) {
  std::vector<TBookmarkLine> out;
  std::istringstream lines(RunTool("mutool show '" + file + "' outline 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('"');
    const std::size_t tab = line.rfind('\t');
    if (open == std::string::npos || tab == std::string::npos || tab < open) continue;
    TBookmarkLine entry;
    entry.Level = static_cast<int>(open) - 2;
    entry.Title = line.substr(open + 1, line.rfind('"', tab) - open - 1);
    const std::string link = line.substr(tab + 1);
    double zoom = 0, x = 0, y = 0;
    if (std::sscanf(link.c_str(), "#page=%d&zoom=%lf,%lf,%lf", &entry.Page, &zoom, &x, &y) == 4) entry.Y = y;
    out.push_back(entry);
  }
  return out;
}

void Walk(TkwPDFOutline* node, int level, std::vector<TBookmarkLine>& out) {
  for (TkwPDFOutline* child = node->GetChild(); child != nullptr; child = child->GetNext()) {
    TBookmarkLine entry;
    entry.Level = level;
    entry.Title = UnicodeToUTF8(child->GetTitle());
    if (const TkwPageDestination* destination = child->GetDestination()) {
      entry.Page = destination->PageNumber;
      entry.Y = destination->Y;
    }
    out.push_back(entry);
    Walk(child, level + 1, out);
  }
}

void ExpectSameAsMutool(const std::string& file) {
  SCOPED_TRACE(file);
  TkwvPDFDocument document;
  document.LoadFromFile(UTF8ToUnicode(file), u"");
  ASSERT_TRUE(document.GetIsLoaded());
  std::vector<TBookmarkLine> ours;
  Walk(document.GetBookmarkRoot(), 0, ours);
  const std::vector<TBookmarkLine> expected = MutoolOutline(file);
  ASSERT_EQ(ours.size(), expected.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(expected[i].Title);
    EXPECT_EQ(ours[i].Level, expected[i].Level);
    EXPECT_EQ(ours[i].Title, expected[i].Title);
    EXPECT_EQ(ours[i].Page, expected[i].Page);
    if (!std::isnan(expected[i].Y)) {
      EXPECT_NEAR(ours[i].Y, expected[i].Y * 96 / 72, 1.0);
    }
  }
}

bool HaveMutool() { return std::system("command -v mutool >/dev/null 2>&1") == 0; }

TEST(TkwPDFOutlineCorpusTest, SameTreeAsMutool) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveMutool()) GTEST_SKIP() << "mutool is not installed";
  for (const char* name : {"nested_outline.pdf", "outlines_se.pdf", "dates.pdf", "doc_actions.pdf", "issue17215.pdf",
                           "labelled_pages.pdf", "rotated.pdf", "textfields.pdf", "tracemonkey.pdf"}) {
    ExpectSameAsMutool(test::CorpusFile(std::string("pdf/") + name));
  }
}

// Turned pages and a crop box away from the origin, where the point has to be carried into the shown page.
TEST(TkwPDFOutlineCorpusTest, TurnedAndCroppedPagesAsMutool) {
  if (!HaveMutool()) GTEST_SKIP() << "mutool is not installed";
  const std::vector<std::string> pages = {"/MediaBox [0 0 612 792] /Rotate 90", "/MediaBox [0 0 612 792] /Rotate 180",
                                          "/MediaBox [0 0 612 792] /Rotate 270",
                                          "/MediaBox [0 0 612 992] /CropBox [50 100 562 892]"};
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
  for (const std::string& page : pages) bodies.push_back(test::Page(2, page));
  bodies.push_back("<< /Type /Outlines /First 8 0 R /Last 11 0 R >>");
  bodies.push_back("<< /Title (Ninety) /Parent 7 0 R /Next 9 0 R /Dest [3 0 R /XYZ 72 700 null] >>");
  bodies.push_back("<< /Title (Half) /Parent 7 0 R /Next 10 0 R /Dest [4 0 R /XYZ 72 700 null] >>");
  bodies.push_back("<< /Title (Back) /Parent 7 0 R /Next 11 0 R /Dest [5 0 R /FitH 600] >>");
  bodies.push_back("<< /Title (Cropped) /Parent 7 0 R /Dest [6 0 R /XYZ 122 792 null] >>");
  const std::string bytes = test::BuildTree(std::move(bodies), "/Outlines 7 0 R");
  test::TempFile file(".pdf");
  {
    std::FILE* out = std::fopen(file.Path().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  ExpectSameAsMutool(file.Path());
}

}  // namespace
}  // namespace kw
