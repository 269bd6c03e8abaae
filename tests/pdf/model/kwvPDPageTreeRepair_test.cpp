#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDPage.h"
#include "kwvPDPageTree.h"
#include "kwvPDRect.h"

namespace kw::test {
namespace {

// The /Nr of each page in order (0 for a page without one).
std::vector<int> Numbers(TkwPDFDocumentHandler& doc) {
  std::vector<int> out;
  for (int i = 1; i <= doc.GetPageCount(); ++i) {
    const auto* nr = dynamic_cast<const TkwPDInteger*>(doc.GetPage(i)->GetDictionary()->LookUp("Nr"));
    out.push_back(nr != nullptr ? nr->GetValue() : 0);
    EXPECT_EQ(doc.GetPage(i)->GetPageNum(), i);
  }
  return out;
}

std::vector<int> OneTo(int count) {
  std::vector<int> out;
  for (int i = 1; i <= count; ++i) out.push_back(i);
  return out;
}

// 23-page files cut at several points (tests/data/pdf/model/cut_pages.expect, made with the files by
// scripts/make_cut_pdf_fixtures.py): every /Page object still whole is listed, in page order, where pdfinfo
// opens the cut file as many as it counts; whole files need no repair.
TEST(TkwPDPageTreeRepairTest, CutFilesListThePagesTheyStillHold) {
  const std::string data = std::string(KW_TEST_DATA_DIR) + "/pdf/model/";
  std::ifstream expect(data + "cut_pages.expect");
  ASSERT_TRUE(expect.good());
  std::string line;
  int cases = 0;
  while (std::getline(expect, line)) {
    std::istringstream fields(line);
    std::string file, poppler;
    std::size_t kept = 0;
    int pages = 0;
    ASSERT_TRUE(fields >> file >> kept >> pages >> poppler) << line;
    SCOPED_TRACE(line);
    const std::string whole = ReadBytes(data + file);
    ASSERT_GE(whole.size(), kept);
    if (poppler != "-") {
      EXPECT_EQ(std::stoi(poppler), pages);
    }
    TModelDoc cut(std::string_view(whole).substr(0, kept));
    ASSERT_TRUE(cut.Doc.GetIsLoaded());
    EXPECT_TRUE(cut.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(cut.Doc), OneTo(pages));
    ++cases;
  }
  EXPECT_GT(cases, 0);
  for (const char* file : {"pages23-tree-first.pdf", "pages23-tree-last.pdf", "pages23-objstm.pdf",
                           "pages23-linear.pdf"}) {
    SCOPED_TRACE(file);
    TModelDoc whole(ReadBytes(data + file));
    EXPECT_FALSE(whole.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(whole.Doc), OneTo(23));
  }
}

// Pages p1..p4 (/Nr 1..4) in file order under a root whose /Kids list p3, p1 and a node that is gone (object
// 9, the /Parent of p2 and p4); the table is cut off. The walk's pages keep its order, each page it missed follows the page
// before it in the file. A page whose node survives without the root's link inherits that node's box.
TEST(TkwPDPageTreeRepairTest, MissedPagesFollowThePageBeforeThemInTheFile) {
  struct TCase {
    const char* Name;
    std::string RootKids;
    std::string Count;
    std::vector<int> Expected;
  };
  const TCase cases[] = {
      {"node gone", "[5 0 R 3 0 R 9 0 R]", "/Count 4", {3, 4, 1, 2}},
      {"root counts no more than it reaches", "[5 0 R 3 0 R 9 0 R]", "/Count 2", {3, 1}},
      {"root without kids", "[]", "/Count 4", {1, 2, 3, 4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = BuildTree({"<< /Type /Pages /Kids " + c.RootKids + " " + c.Count + " >>",
                                   Page(2, "/Nr 1"), Page(9, "/Nr 2"), Page(2, "/Nr 3"), Page(9, "/Nr 4")});
    bytes.resize(bytes.find("xref\n"));
    TModelDoc file(bytes);
    ASSERT_TRUE(file.Doc.GetIsLoaded());
    EXPECT_TRUE(file.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(file.Doc), c.Expected);
  }
  std::string bytes = BuildTree({"<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                                 Page(2, "/Nr 1"), "null", "null", "null", "null",
                                 Page(9, "/Nr 2"), "<< /Type /Pages /Kids [8 0 R] /MediaBox [0 0 200 100] >>"});
  bytes.resize(bytes.find("xref\n"));
  TModelDoc file(bytes);
  ASSERT_EQ(file.Doc.GetPageCount(), 2);
  const TkwPDRect* box = file.Doc.GetPage(2)->GetMediabox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetRight() - box->GetLeft(), 200);
}

}  // namespace
}  // namespace kw::test
