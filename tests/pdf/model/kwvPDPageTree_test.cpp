#include "kwvPDPageTree.h"

#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "kwvPDArray.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInheritedProperty.h"
#include "kwvPDInteger.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw::test {
namespace {

// Object numbers of the pages in order; -1 for a direct page dictionary.
std::vector<int> PageNumbers(TkwPDFDocumentHandler& doc) {
  std::vector<int> numbers;
  for (int i = 1; i <= doc.GetPageCount(); ++i) {
    const TkwPDDictionary* dict = doc.GetPage(i)->GetDictionary();
    numbers.push_back(dict->IsIndirect() ? static_cast<int>(dict->GetObjNumber()) : -1);
    EXPECT_EQ(doc.GetPage(i)->GetPageNum(), i);
  }
  return numbers;
}

struct TTreeCase {
  const char* Name;
  std::vector<std::string> Bodies;  // objects 2.., object 2 the root node
  std::vector<int> Pages;
};

const TTreeCase kTrees[] = {
    {"flat", {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", Page(2), Page(2), Page(2)}, {3, 4, 5}},
    {"nested",
     {"<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>", "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] >>",
      Page(3), Page(3), Page(2)},
     {4, 5, 6}},
    // A node without /Kids holds no pages; the pages after it stay.
    {"node without kids",
     {"<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 3 >>", Page(2), "<< /Type /Pages /Parent 2 0 R >>",
      Page(4), Page(2)},
     {3, 6}},
    {"kids not an array",
     {"<< /Type /Pages /Kids [3 0 R 4 0 R] >>", "<< /Type /Pages /Kids 7 >>", Page(2)},
     {4}},
    // The root listed under its own descendant is not walked again.
    {"loop to the root",
     {"<< /Type /Pages /Kids [3 0 R 4 0 R] >>", "<< /Type /Pages /Kids [2 0 R 5 0 R] >>", Page(2), Page(3)},
     {5, 4}},
    {"node listed under itself",
     {"<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] >>", Page(3)},
     {4}},
    {"page listed twice", {"<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 3 >>", Page(2), Page(2)}, {3, 4}},
    {"page shared by two nodes",
     {"<< /Type /Pages /Kids [3 0 R 4 0 R] >>", "<< /Type /Pages /Kids [5 0 R] >>",
      "<< /Type /Pages /Kids [5 0 R 6 0 R] >>", Page(3), Page(4)},
     {5, 6}},
    {"count too large", {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 5 >>", Page(2), Page(2), Page(2)}, {3, 4, 5}},
    {"count too small", {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", Page(2), Page(2)}, {3, 4}},
    {"count huge", {"<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", Page(2)}, {3}},
    {"no count", {"<< /Type /Pages /Kids [3 0 R] >>", Page(2)}, {3}},
    // A dictionary without /Kids of its own is a page whatever its /Type; other objects are not.
    {"not pages",
     {"<< /Type /Pages /Kids [3 0 R 4 0 R 99 0 R 5 0 R 6 0 R null 7] >>", "<< /Parent 2 0 R >>",
      "<< /Type /Annot >>", "[1 2]", Page(2)},
     {3, 4, 6}},
    // A kid that leads back to the catalog is a loop.
    {"catalog as a kid", {"<< /Type /Pages /Kids [1 0 R 3 0 R] >>", Page(2)}, {3}},
    {"direct page", {"<< /Type /Pages /Kids [<< /Type /Page >> 3 0 R] >>", Page(2)}, {-1, 3}},
    // A damaged root holding /Kids and /Count twice: the first of each counts.
    {"kids and count twice",
     {"<< /Type /Pages /Kids [3 0 R] /Count 1 /Kids [4 0 R] /Count 7 >>", Page(2), "<< /Type /Pages /Kids [] >>"},
     {3}},
    {"root neither pages nor page", {"<< /Type /Annot >>"}, {}},
    {"root without kids", {"<< /Type /Pages /Count 3 >>"}, {}},
};

TEST(TkwPDPageTreeTest, WalksTrees) {
  for (const TTreeCase& c : kTrees) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = BuildTree(c.Bodies);
    TModelDoc m(bytes);
    EXPECT_EQ(PageNumbers(m.Doc), c.Pages);
    const int count = static_cast<int>(c.Pages.size());
    EXPECT_EQ(m.Doc.GetPageCount(), count);
    for (const int index : {-1, 0, count + 1, count + 2}) EXPECT_EQ(m.Doc.GetPage(index), nullptr) << index;
  }
}

// A catalog whose /Pages is a page has that one page, also once saved; a root typed as a page that holds
// /Kids is walked as a node.
TEST(TkwPDPageTreeTest, RootThatIsAPageIsTheOnlyPage) {
  TModelDoc m(BuildTree({"<< /Type /Page /MediaBox [0 0 100 100] >>"}));
  EXPECT_EQ(PageNumbers(m.Doc), std::vector<int>{2});
  const std::string saved = SaveToBytes(m.Doc);
  TModelDoc reloaded(saved);
  EXPECT_EQ(reloaded.Doc.GetPageCount(), 1);
  TModelDoc withKids(BuildTree({"<< /Type /Page /Kids [3 0 R] >>", Page(2)}));
  EXPECT_EQ(PageNumbers(withKids.Doc), std::vector<int>{3});
}

int IntOf(TkwPDBaseObject* value) {
  const auto* integer = dynamic_cast<const TkwPDInteger*>(value);
  return integer != nullptr ? integer->GetValue() : -1;
}

// Saving writes a one-level tree with every page found, in order, each naming the root as its parent.
TEST(TkwPDPageTreeTest, SaveFlattensWithoutLosingPages) {
  for (const TTreeCase& c : kTrees) {
    if (c.Pages.empty()) continue;
    SCOPED_TRACE(c.Name);
    const std::string bytes = BuildTree(c.Bodies);
    TModelDoc m(bytes);
    const int count = m.Doc.GetPageCount();
    ASSERT_EQ(count, static_cast<int>(c.Pages.size()));
    for (int i = 1; i <= count; ++i) m.Doc.GetPage(i)->GetDictionary()->Add("Nr", std::make_unique<TkwPDInteger>(i));
    const std::string saved = SaveToBytes(m.Doc);
    TModelDoc reloaded(saved);
    ASSERT_EQ(reloaded.Doc.GetPageCount(), count);
    auto* root = static_cast<TkwPDDictionary*>(reloaded.Doc.GetBaseDoc()->GetDocRoot()->LookUp("Pages"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(IntOf(root->LookUp("Count")), count);
    // One /Kids and one /Count: a reader may take any one of several.
    int kidsEntries = 0, countEntries = 0;
    for (int i = 0; i < root->GetLength(); ++i) {
      kidsEntries += root->GetKey(i) == "Kids";
      countEntries += root->GetKey(i) == "Count";
    }
    EXPECT_EQ(kidsEntries, 1);
    EXPECT_EQ(countEntries, 1);
    const auto* kids = dynamic_cast<const TkwPDArray*>(root->LookUp("Kids"));
    ASSERT_NE(kids, nullptr);
    EXPECT_EQ(kids->GetLength(), count);
    for (int i = 1; i <= count; ++i) {
      TkwPDDictionary* page = reloaded.Doc.GetPage(i)->GetDictionary();
      EXPECT_EQ(IntOf(page->LookUp("Nr")), i);
      EXPECT_EQ(page->LookUp("Parent"), root) << i;
      EXPECT_EQ(kids->GetRefObj(i - 1)->GetObjNumber(), page->GetObjNumber());
    }
  }
}

// What an intermediate node passed down stays with the page once the node is gone from the tree.
TEST(TkwPDPageTreeTest, SaveCopiesInheritedAttributes) {
  const std::string bytes = BuildTree({
      "<< /Type /Pages /Kids [3 0 R 6 0 R] /MediaBox [0 0 100 100] /Rotate 180 /Resources << /Root true >> >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /MediaBox [0 0 200 300] /CropBox 7 0 R /Rotate 90 "
      "/Resources << /ProcSet [/PDF] >> >>",
      Page(3), Page(3, "/Rotate 270 /MediaBox [0 0 10 20]"), Page(2), "[5 5 50 60]"});
  TModelDoc m(bytes);
  ASSERT_EQ(m.Doc.GetPageCount(), 3);
  TModelDoc reloaded(SaveToBytes(m.Doc));
  struct TExpect { double Width, Height, CropLeft; int Rotate; bool OwnResources; };
  // The second page's own media box cuts the inherited crop box down to [5 5 10 20].
  const TExpect expected[] = {{45, 55, 5, 90, true}, {5, 15, 5, 270, true}, {100, 100, -1, 180, false}};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    TkwPDPage* page = reloaded.Doc.GetPage(i);
    const TExpect& e = expected[i - 1];
    EXPECT_EQ(page->GetPageWidth(), e.Width);
    EXPECT_EQ(page->GetPageHeight(), e.Height);
    EXPECT_EQ(page->GetRotate(), e.Rotate);
    const TkwPDRect* crop = page->GetCropbox();
    EXPECT_EQ(crop != nullptr ? crop->GetLeft() : -1, e.CropLeft);
    EXPECT_EQ(page->GetDictionary()->LookupRefObj("Resources") != nullptr, e.OwnResources);
  }
  EXPECT_EQ(reloaded.Doc.GetPage(2)->GetMediabox()->GetRight(), 10);
}

TEST(TkwPDPageTreeTest, TreeIsLeftAsReadWhenNoPageWasAsked) {
  const std::string bytes = BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 7 >>",
                                       "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>", Page(3)});
  TModelDoc m(bytes);
  TModelDoc reloaded(SaveToBytes(m.Doc));
  auto* root = static_cast<TkwPDDictionary*>(reloaded.Doc.GetBaseDoc()->GetDocRoot()->LookUp("Pages"));
  EXPECT_EQ(IntOf(root->LookUp("Count")), 7);
  EXPECT_EQ(reloaded.Doc.GetPageCount(), 1);
}

TEST(TkwPDPageTreeTest, PageByReference) {
  const std::string bytes = BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R] >>", Page(2), Page(2)});
  TModelDoc m(bytes);
  TkwPDPageTree* tree = m.Doc.GetCatalog()->GetPageTree();
  const TkwPDIndirectRef second(4, 0), notAPage(2, 0);
  EXPECT_EQ(tree->GetPageByIndRef(&second), m.Doc.GetPage(2));
  EXPECT_EQ(tree->GetPageByIndRef(&notAPage), nullptr);
  EXPECT_EQ(tree->GetPageByIndRef(nullptr), nullptr);
  EXPECT_EQ(tree->GetPageBaseObject(1), m.Doc.GetPage(1)->GetDictionary());
  EXPECT_EQ(tree->GetPageBaseObject(3), nullptr);
}

TEST(TkwPDPageTreeTest, FieldTreeEntriesOfTheNodeOnly) {
  const std::string bytes = BuildTree({"<< /Type /Pages /Kids [3 0 R] /FT /Tx /V (root) >>",
                                       Page(2, "/T (name) /Ff 4 /DV (d)")});
  TModelDoc m(bytes);
  TkwPDInheritedProperty* prop = m.Doc.GetPage(1)->GetInheritedProp();
  EXPECT_EQ(prop->GetFormFieldType(), nullptr);
  EXPECT_EQ(prop->GetFormFieldValue(), nullptr);
  EXPECT_EQ(IntOf(prop->GetFormFieldFlag()), 4);
  ASSERT_NE(prop->GetFormFiledName(), nullptr);
  EXPECT_TRUE(prop->GetFormFiledName()->IsString());
  EXPECT_NE(prop->GetFormFieldDefaultValue(), nullptr);
  ASSERT_NE(prop->GetParent(), nullptr);
  EXPECT_NE(prop->GetParent()->GetFormFieldType(), nullptr);
}

// A damaged file (found by fuzzing) whose font dictionary was read as a hex string holding "</Type/Font"
// keeps its page through saving: the string is written with its digits only.
TEST(TkwPDPageTreeTest, DamagedFileKeepsItsPagesThroughSaving) {
  TModelDoc m(ReadBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/model/damaged_hex_string.pdf"));
  const int count = m.Doc.GetPageCount();
  ASSERT_GT(count, 0);
  TModelDoc reloaded(SaveToBytes(m.Doc));
  EXPECT_EQ(reloaded.Doc.GetPageCount(), count);
}

// Each level holds a page and the next level: the walk, the inherited attributes and freeing the pages
// must not recurse per level.
TEST(TkwPDPageTreeTest, DeepChain) {
  constexpr int kLevels = 100000;
  std::vector<std::string> bodies;
  bodies.reserve(2 * kLevels);
  for (int level = 0; level < kLevels; ++level) {
    const int node = 2 + 2 * level;
    const std::string next = level + 1 < kLevels ? " " + std::to_string(node + 2) + " 0 R" : "";
    bodies.push_back("<< /Type /Pages /Kids [" + std::to_string(node + 1) + " 0 R" + next + "]" +
                     (level == 0 ? " /MediaBox [0 0 612 792]" : "") + (level == 7 ? " /Rotate 90" : "") + " >>");
    bodies.push_back(Page(node));
  }
  const std::string bytes = BuildTree(bodies);
  TModelDoc m(bytes);
  ASSERT_EQ(m.Doc.GetPageCount(), kLevels);
  TkwPDPage* last = m.Doc.GetPage(kLevels);
  EXPECT_EQ(last->GetDictionary()->GetObjNumber(), static_cast<std::uint32_t>(2 * kLevels + 1));
  EXPECT_EQ(last->GetPageWidth(), 612);
  EXPECT_EQ(last->GetRotate(), 90);
  EXPECT_EQ(m.Doc.GetPage(7)->GetRotate(), 0);
}

}  // namespace
}  // namespace kw::test
