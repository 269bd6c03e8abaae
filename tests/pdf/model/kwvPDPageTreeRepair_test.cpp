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
#include "kwvPDStream.h"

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

// Whether no page shows the blank content of an update's first revision, and each page whose text survives
// the cut shows "Page <its /Nr>".
bool PagesShowTheirNumbers(TkwPDFDocumentHandler& doc) {
  for (int i = 1; i <= doc.GetPageCount(); ++i) {
    TkwPDDictionary* dict = doc.GetPage(i)->GetDictionary();
    const auto* nr = dynamic_cast<const TkwPDInteger*>(dict->LookUp("Nr"));
    auto* contents = dynamic_cast<TkwPDStream*>(dict->LookUp("Contents"));
    if (nr == nullptr) return false;
    if (contents == nullptr) continue;
    contents->Reset();
    std::string data;
    TBytes buffer;
    while (const std::size_t got = contents->GetStream()->Read(buffer, 65536))
      data.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (data.find("blank page") != std::string::npos) return false;
    if (data.find("Tj ET") != std::string::npos &&
        data.find("(Page " + std::to_string(nr->GetValue()) + ") Tj ET") == std::string::npos)
      return false;
  }
  return true;
}

std::vector<int> OneTo(int count) {
  std::vector<int> out;
  for (int i = 1; i <= count; ++i) out.push_back(i);
  return out;
}

// 23-page files cut at several points (tests/data/pdf/model/cut_pages.expect, made with the files by
// scripts/make_cut_pdf_fixtures.py): every /Page object still whole is listed, in page order, with the text of
// its newest content; where pdfinfo opens a cut file without an update, as many as it counts (a cut update it
// opens as the one blank page of the revision before). Files cut before their catalog list their pages too.
// Whole files need no repair.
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
    if (poppler != "-" && file.find("update") == std::string::npos) {
      EXPECT_EQ(std::stoi(poppler), pages);
    }
    TModelDoc cut(std::string_view(whole).substr(0, kept));
    ASSERT_TRUE(cut.Doc.GetIsLoaded());
    EXPECT_TRUE(cut.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(cut.Doc), OneTo(pages));
    EXPECT_TRUE(PagesShowTheirNumbers(cut.Doc));
    ++cases;
  }
  EXPECT_GT(cases, 0);
  for (const char* file : {"pages23-tree-first.pdf", "pages23-tree-last.pdf", "pages23-objstm.pdf",
                           "pages23-linear.pdf", "pages23-catalog-last.pdf", "pages23-update.pdf",
                           "pages23-update-xrefstm.pdf"}) {
    SCOPED_TRACE(file);
    TModelDoc whole(ReadBytes(data + file));
    EXPECT_FALSE(whole.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(whole.Doc), OneTo(23));
    EXPECT_TRUE(PagesShowTheirNumbers(whole.Doc));
  }
}

// A repaired cut file saves as a whole one with the pages it showed: a file cut before its root node gets a
// new one, an update cut before its table keeps the update's pages, a file cut before its catalog gets a new
// catalog over the pages found.
TEST(TkwPDPageTreeRepairTest, RepairedCutFilesSaveWhole) {
  const std::string data = std::string(KW_TEST_DATA_DIR) + "/pdf/model/";
  const std::pair<const char*, int> cases[] = {{"pages23-tree-last.pdf", 18},
                                               {"pages23-update.pdf", 18},
                                               {"pages23-update-xrefstm.pdf", 17},
                                               {"pages23-catalog-last.pdf", 18}};
  for (const auto& [file, pages] : cases) {
    SCOPED_TRACE(file);
    const std::string whole = ReadBytes(data + file);
    TModelDoc cut(std::string_view(whole).substr(0, whole.size() * 7 / 10));
    ASSERT_TRUE(cut.Doc.GetIsRepaired());
    ASSERT_EQ(Numbers(cut.Doc), OneTo(pages));
    TModelDoc saved(SaveToBytes(cut.Doc));
    ASSERT_TRUE(saved.Doc.GetIsLoaded());
    EXPECT_FALSE(saved.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(saved.Doc), OneTo(pages));
    EXPECT_TRUE(PagesShowTheirNumbers(saved.Doc));
  }
}

// Files of tests/data/pdf/model made by scripts/make_damaged_tree_fixtures.py whose page tree a changed byte
// puts out of reach (pdfinfo counts their pages by the linearization dictionary): a catalog whose reference to
// the root node reads "/Pages 1\xCC 0 R", and a root node in an object stream whose /First is a name. The
// pages come from the /Page objects of the file, which is then a repaired one and saves whole.
TEST(TkwPDPageTreeRepairTest, UnreachableTreesListThePagesOfTheFile) {
  const std::string data = std::string(KW_TEST_DATA_DIR) + "/pdf/model/";
  for (const char* file : {"tree-pages-ref.pdf", "tree-objstm-first.pdf"}) {
    SCOPED_TRACE(file);
    TModelDoc damaged(ReadBytes(data + file));
    ASSERT_TRUE(damaged.Doc.GetIsLoaded());
    EXPECT_TRUE(damaged.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(damaged.Doc), OneTo(3));
    EXPECT_TRUE(PagesShowTheirNumbers(damaged.Doc));
    TModelDoc saved(SaveToBytes(damaged.Doc));
    ASSERT_TRUE(saved.Doc.GetIsLoaded());
    EXPECT_FALSE(saved.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(saved.Doc), OneTo(3));
    EXPECT_TRUE(PagesShowTheirNumbers(saved.Doc));
  }
}

// Files whose table is whole but a changed byte sends the tree's only kid elsewhere (to the catalog, to a
// field with kids of its own): the tree reaches no page, so the pages come from the /Page objects of the
// file, which is then a repaired one and saves whole.
TEST(TkwPDPageTreeRepairTest, TreesThatReachNoPageListThePagesOfTheFile) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"kid leads to the catalog", {"<< /Type /Pages /Kids [1 0 R] /Count 2 >>", Page(2, "/Nr 1"), Page(2, "/Nr 2")}},
      {"kid leads to a field",
       {"<< /Type /Pages /Kids [3 0 R] /Count 2 >>", "<< /FT /Tx /T (a) /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
        Page(2, "/Nr 1"), "<< /Subtype /Widget /Parent 3 0 R /Rect [0 0 10 10] >>", Page(2, "/Nr 2")}},
  };
  for (const auto& [name, bodies] : cases) {
    SCOPED_TRACE(name);
    TModelDoc file(BuildTree(bodies));
    ASSERT_TRUE(file.Doc.GetIsLoaded());
    EXPECT_EQ(Numbers(file.Doc), OneTo(2));
    EXPECT_TRUE(file.Doc.GetIsRepaired());
    TModelDoc saved(SaveToBytes(file.Doc));
    ASSERT_TRUE(saved.Doc.GetIsLoaded());
    EXPECT_FALSE(saved.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(saved.Doc), OneTo(2));
  }
}

// A kid without /Kids of its own is a page whatever its /Type, as other readers take it: a "/Type /Page" that
// lost a byte (in its name, its key, the blank between them) costs no page. tree-page-type.pdf
// (scripts/make_damaged_tree_fixtures.py) holds three such pages; the cases here one beside a whole one. The
// file is a repaired one and saves with /Type /Page on every page. tree-xrefstm-deflate.pdf, whose
// cross-reference stream does not decode, opens rebuilt with its page; so does tree-objstm-xrefstream.pdf, whose
// damaged cross-reference stream decodes into entries that place its page in an object stream it lacks, and so
// do tree-xrefstream-check.pdf and tree-xrefstream-before-start.pdf with their three pages, whose damaged
// cross-reference streams inflate into rows that free a page or the root node.
TEST(TkwPDPageTreeRepairTest, KidsWhoseTypeIsDamagedArePages) {
  const std::string data = std::string(KW_TEST_DATA_DIR) + "/pdf/model/";
  const std::pair<const char*, int> files[] = {{"tree-page-type.pdf", 3},
                                               {"tree-xrefstm-deflate.pdf", 1},
                                               {"tree-objstm-xrefstream.pdf", 1},
                                               {"tree-xrefstream-check.pdf", 3},
                                               {"tree-xrefstream-before-start.pdf", 3}};
  for (const auto& [file, count] : files) {
    SCOPED_TRACE(file);
    TModelDoc damaged(ReadBytes(data + file));
    ASSERT_TRUE(damaged.Doc.GetIsLoaded());
    const int pages = damaged.Doc.GetPageCount();
    EXPECT_EQ(Numbers(damaged.Doc), OneTo(count));
    EXPECT_TRUE(damaged.Doc.GetIsRepaired());
    EXPECT_TRUE(PagesShowTheirNumbers(damaged.Doc));
    TModelDoc saved(SaveToBytes(damaged.Doc));
    ASSERT_TRUE(saved.Doc.GetIsLoaded());
    EXPECT_FALSE(saved.Doc.GetIsRepaired());
    EXPECT_EQ(Numbers(saved.Doc), OneTo(pages));
    for (int i = 1; i <= saved.Doc.GetPageCount(); ++i) EXPECT_TRUE(saved.Doc.GetPage(i)->GetDictionary()->IsDict("Page"));
  }
  const std::pair<const char*, std::string> cases[] = {
      {"name", "<< /Type /Pag\x06 /Parent 2 0 R /Nr 1 >>"},
      {"key", "<< /4ype /Page /Parent 2 0 R /Nr 1 >>"},
      {"blank", "<< /Type\xAB/Page /Parent 2 0 R /Nr 1 >>"},
      // "/" ends the name and starts an empty one, which takes the next key as its value.
      {"delimiter", "<< /Type/Pag/\n/Resources 9 0 R /Nr 1 /Parent 2 0 R >>"},
      {"no type", "<< /Parent 2 0 R /Nr 1 >>"},
  };
  for (const auto& [name, page] : cases) {
    SCOPED_TRACE(name);
    TModelDoc file(BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page, Page(2, "/Nr 2")}));
    ASSERT_TRUE(file.Doc.GetIsLoaded());
    EXPECT_EQ(Numbers(file.Doc), OneTo(2));
    EXPECT_TRUE(file.Doc.GetIsRepaired());
  }
}

// A page object whose "N G obj" lost a byte, or names another generation or an object that stands in its own
// place, is the page found at its entry's offset: no page is lost, and the file is a repaired one.
TEST(TkwPDPageTreeRepairTest, PagesWhoseHeaderIsDamagedAreKept) {
  const std::string whole =
      BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", Page(2, "/Nr 1"), Page(2, "/Nr 2")});
  const std::pair<const char*, const char*> cases[] = {
      {"3 0 ob\x06", "keyword"}, {"3 5 obj", "generation"}, {"3#0 obj", "stray byte"},
      {"4 0 obj", "number of the next page"}, {"2 0 obj", "number of the root node"},
  };
  for (const auto& [header, name] : cases) {
    SCOPED_TRACE(name);
    std::string bytes = whole;
    bytes.replace(bytes.find("3 0 obj"), 7, header);
    TModelDoc file(bytes);
    ASSERT_TRUE(file.Doc.GetIsLoaded());
    EXPECT_EQ(Numbers(file.Doc), OneTo(2));
    EXPECT_TRUE(file.Doc.GetIsRepaired());
  }
}

// tree-update-cut.pdf: two pages, then an update that rewrites page 1 (object 3) to show content 8 instead
// of the blank content 4. Cut anywhere inside the rewritten page, the file keeps the page of the revision
// before; cut after its "endobj", the update's page.
TEST(TkwPDPageTreeRepairTest, CutRedefinitionKeepsTheWholeOne) {
  const std::string whole = ReadBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/model/tree-update-cut.pdf");
  const std::size_t start = whole.rfind("3 0 obj");
  const std::size_t end = whole.find("endobj", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const auto contentsOfFirst = [](TkwPDFDocumentHandler& doc) {
    const TkwPDBaseObject* contents = doc.GetPage(1)->GetDictionary()->LookupRefObj("Contents");
    return contents != nullptr ? static_cast<int>(contents->GetObjNumber()) : 0;
  };
  for (std::size_t kept = start + 1; kept < end + 6; ++kept) {
    SCOPED_TRACE(kept);
    TModelDoc cut(std::string_view(whole).substr(0, kept));
    ASSERT_TRUE(cut.Doc.GetIsLoaded());
    ASSERT_EQ(Numbers(cut.Doc), OneTo(2));
    EXPECT_EQ(contentsOfFirst(cut.Doc), 4);
  }
  for (const std::size_t kept : {end + 6, whole.size()}) {
    SCOPED_TRACE(kept);
    TModelDoc updated(std::string_view(whole).substr(0, kept));
    ASSERT_EQ(Numbers(updated.Doc), OneTo(2));
    EXPECT_EQ(contentsOfFirst(updated.Doc), 8);
    EXPECT_TRUE(PagesShowTheirNumbers(updated.Doc));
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
  // A page whose /Parent chain is gone altogether inherits what the root holds.
  bytes = BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 2 /MediaBox [0 0 300 200] >>", Page(2, "/Nr 1"),
                     Page(9, "/Nr 2")});
  bytes.resize(bytes.find("xref\n"));
  TModelDoc orphan(bytes);
  ASSERT_EQ(Numbers(orphan.Doc), OneTo(2));
  box = orphan.Doc.GetPage(2)->GetMediabox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetRight() - box->GetLeft(), 300);
}

}  // namespace
}  // namespace kw::test
