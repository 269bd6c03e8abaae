/*
 * Checks how a destination array becomes a page, a display kind and four sides, and how a
 * destination name is resolved to such an array. The tests build a document with three pages,
 * objects 3 to 5, and place the arrays or name-tree nodes under test from object 6 on.
 * FindNamedDestination looks in the catalog's /Dests dictionary and in the name tree under /Names.
 * What it finds is passed to TkwvPDFDestination, so the named tests also rely on the array reading
 * tested first.
 */
#include "kwvPDDestination.h"

#include <gtest/gtest.h>

#include <array>

#include "NavigationTestUtil.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw::test {
namespace {

TEST(TkwvPDFDestinationTest, ExplicitArrays) {
  using enum TkwPageDisplayOptions;
  struct TCase {
    const char* Array;
    int Page;
    TkwPageDisplayOptions Kind;
    std::array<double, 4> Sides;  // Left, Top, Right, Bottom
  };
  // Once the kind is known, sides without a usable number are 0; with an unknown kind all four
  // stay -1. For /XYZ the third slot, Right, carries the zoom, as 1.25 does in the second row.
  // Page 0 means no page was found: object 2 is the page tree and not a page, and index 3 is past
  // the last of three pages. The largest int is included because turning an index into a page
  // number by adding 1 would overflow there.
  const TCase cases[] = {
      {"[3 0 R /XYZ 100 700 null]", 1, FitZoom, {100, 700, 0, 0}},
      {"[4 0 R /XYZ 10.5 20 1.25]", 2, FitZoom, {10.5, 20, 1.25, 0}},
      // The sides in array order: Top receives the lower y.
      {"[4 0 R /FitR 10 20 300 400]", 2, FitRect, {10, 20, 300, 400}},
      {"[5 0 R /Fit]", 3, FitAll, {0, 0, 0, 0}},
      {"[3 0 R /FitH 50.5]", 1, FitHeight, {0, 50.5, 0, 0}},
      {"[3 0 R /FitV]", 1, FitWidth, {0, 0, 0, 0}},
      {"[3 0 R /FitB]", 1, FitBoundingBox, {0, 0, 0, 0}},
      {"[3 0 R /FitBH 7]", 1, FitBoundingBoxHeight, {0, 7, 0, 0}},
      {"[3 0 R /FitBV 8]", 1, FitBoundingBoxWidth, {8, 0, 0, 0}},
      // An integer is a 0-based page index.
      {"[2 /Fit]", 3, FitAll, {0, 0, 0, 0}},
      {"[0 /FitH 3]", 1, FitHeight, {0, 3, 0, 0}},
      {"[3 /Fit]", 0, FitAll, {0, 0, 0, 0}},
      {"[-1 /Fit]", 0, FitAll, {0, 0, 0, 0}},
      {"[2147483647 /Fit]", 0, FitAll, {0, 0, 0, 0}},
      {"[99 0 R /XYZ (a) 5 /n]", 0, FitZoom, {0, 5, 0, 0}},
      {"[2 0 R /Fit]", 0, FitAll, {0, 0, 0, 0}},
      {"[3 0 R /Foo 1 2]", 1, None, {-1, -1, -1, -1}},
      {"[3 0 R (XYZ) 1 2 3]", 1, None, {-1, -1, -1, -1}},
      {"[]", 0, None, {-1, -1, -1, -1}},
  };
  std::vector<std::string> arrays;
  for (const TCase& c : cases) arrays.push_back(c.Array);
  // One document serves all rows, so the array of row i is object 6 + i. Anything placed before
  // the arrays would shift that number.
  TModelDoc m(ThreePages({}, arrays));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Array);
    TkwvPDFDestination dest(&m.Doc, nullptr, Object(m.Doc, static_cast<std::uint32_t>(6 + i)));
    EXPECT_EQ(PageNumber(dest.GetPage()), c.Page);
    EXPECT_EQ(dest.GetDisplayOptions(), c.Kind);
    EXPECT_EQ(Sides(dest.GetRect()), c.Sides);
  }
}

TEST(TkwvPDFDestinationTest, WithoutArray) {
  TModelDoc m(ThreePages());
  // A default destination has the same values as one read from an empty array: no page, kind None
  // and all sides -1.
  TkwvPDFDestination empty;
  EXPECT_EQ(empty.GetPage(), nullptr);
  EXPECT_EQ(empty.GetDisplayOptions(), TkwPageDisplayOptions::None);
  EXPECT_EQ(Sides(empty.GetRect()), (std::array<double, 4>{-1, -1, -1, -1}));
  const TkwPDRect rect(1, 2, 3, 4);
  // Page, kind and sides can also be given directly, with no array to read. The setters below then
  // change page and kind separately.
  TkwvPDFDestination given(&m.Doc, m.Doc.GetPage(2), TkwPageDisplayOptions::FitRect, &rect);
  EXPECT_EQ(PageNumber(given.GetPage()), 2);
  EXPECT_EQ(given.GetDisplayOptions(), TkwPageDisplayOptions::FitRect);
  EXPECT_EQ(Sides(given.GetRect()), (std::array<double, 4>{1, 2, 3, 4}));
  given.SetPage(m.Doc.GetPage(3));
  given.SetDisplayOptions(TkwPageDisplayOptions::FitAll);
  EXPECT_EQ(PageNumber(given.GetPage()), 3);
  EXPECT_EQ(given.GetDisplayOptions(), TkwPageDisplayOptions::FitAll);
}

// A name tree of name-tree nodes 6.. as given, rooted at 6; pages 3..5.
std::string NameTree(std::vector<std::string> nodes, std::string_view catalogExtra = {}) {
  // The first node has to be the root, since /Dests points at object 6. The others follow in
  // order, so nodes[5] is object 11.
  return ThreePages("/Names << /Dests 6 0 R >> " + std::string(catalogExtra), std::move(nodes));
}

struct TFound {
  bool HasNameTree;
  std::string Written;  // the found array's first element and kind, e.g. "4 FitH"; "-" for nothing
};

// hasNameTree starts as true, so a false in the result must have been written by the call. For an
// array, Written is the page number followed by the display kind as an integer, which lets one
// string compare both.
TFound Find(TkwPDFDocumentHandler& doc, std::string_view name) {
  bool hasNameTree = true;
  TkwPDBaseObject* found = FindNamedDestination(doc.GetCatalog(), name, hasNameTree);
  if (found == nullptr) return {hasNameTree, "-"};
  TkwvPDFDestination dest(&doc, nullptr, found);
  if (!found->IsArray()) return {hasNameTree, "other"};
  return {hasNameTree, std::to_string(PageNumber(dest.GetPage())) + " " + std::to_string(static_cast<int>(dest.GetDisplayOptions()))};
}

// Object 9 lists both the root and itself as kids, so the search has to end despite two cycles.
// The key dup stands in object 7 with page 1 and deeper, in object 10, with page 3; stopping at
// the first match would give the wrong one. Values come as a plain array, as a dictionary with /D,
// and as a reference to object 11.
TEST(TkwPDNamedDestinationTest, NameTreeAtAnyDepth) {
  // 6 root: /Names at the root and kids 7 and 8; 8 holds 9, which holds 10 and loops back to 6.
  TModelDoc m(NameTree({"<< /Names [(root) [3 0 R /Fit]] /Kids [7 0 R 8 0 R] >>",
                        "<< /Names [(a) << /D [4 0 R /Fit] >> (dup) [3 0 R /Fit] (b) 11 0 R] >>",
                        "<< /Kids [9 0 R] >>",
                        "<< /Kids [10 0 R 6 0 R 9 0 R] >>",
                        "<< /Names [<646565702D6E616D65> [5 0 R /Fit] (dup) << /D [5 0 R /Fit] >> (nod) << /S /GoTo >>] >>",
                        "[4 0 R /FitH 3]"}));
  const int fit = static_cast<int>(TkwPageDisplayOptions::FitAll);
  struct TCase {
    const char* Name;
    std::string Expected;
  };
  // Kids is a key of the node dictionaries but not a destination name, so a plain dictionary
  // lookup on a tree node would wrongly find something.
  const TCase cases[] = {
      {"root", "1 " + std::to_string(fit)},
      {"a", "2 " + std::to_string(fit)},
      {"b", "2 " + std::to_string(static_cast<int>(TkwPageDisplayOptions::FitHeight))},
      {"deep-name", "3 " + std::to_string(fit)},
      // The later of two equal keys wins.
      {"dup", "3 " + std::to_string(fit)},
      // A dictionary value without /D gives nothing.
      {"nod", "-"},
      {"missing", "-"},
      {"Kids", "-"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFound found = Find(m.Doc, c.Name);
    EXPECT_TRUE(found.HasNameTree);
    EXPECT_EQ(found.Written, c.Expected);
  }
}

TEST(TkwPDNamedDestinationTest, DestsDictionaryAndNoTree) {
  TModelDoc m(ThreePages("/Dests << /Chap1 [3 0 R /Fit] /Chap2 << /D [4 0 R /Fit] >> /Chap3 6 0 R >> "
                         "/Names << /Dests << /Names [(Chap4) [5 0 R /Fit]] >> >>",
                         {"[5 0 R /Fit]"}));
  // The literal "1 2" is page 1 and FitAll, whose integer value is 2. Reordering
  // TkwPageDisplayOptions would break these strings. The three chapters cover an array, a
  // dictionary with /D and a reference to object 6.
  EXPECT_EQ(Find(m.Doc, "Chap1").Written, "1 2");
  EXPECT_EQ(Find(m.Doc, "Chap2").Written, "2 2");
  EXPECT_EQ(Find(m.Doc, "Chap3").Written, "3 2");
  // A document with both also searches its name tree.
  EXPECT_EQ(Find(m.Doc, "Chap4").Written, "3 2");
  EXPECT_EQ(Find(m.Doc, "Chap5").Written, "-");

  // /Names is present but has no /Dests, which counts as having no name tree.
  TModelDoc none(ThreePages("/Names << /EmbeddedFiles << >> >>"));
  const TFound found = Find(none.Doc, "Chap1");
  EXPECT_FALSE(found.HasNameTree);
  EXPECT_EQ(found.Written, "-");
  // The flag is set to true first, to show that a null catalog also makes the call write false.
  bool hasNameTree = true;
  EXPECT_EQ(FindNamedDestination(nullptr, "x", hasNameTree), nullptr);
  EXPECT_FALSE(hasNameTree);
}

TEST(TkwPDNamedDestinationTest, DeepChainIsBounded) {
  // 6 -> 7 -> ... each node one kid deeper; the name sits at the bottom.
  const auto chain = [](int depth) {
    std::vector<std::string> nodes;
    // Node i is object 6 + i and its only kid is 7 + i. With depth 20 the links are objects 6 to
    // 25 and the name sits in object 26.
    for (int i = 0; i < depth; ++i) nodes.push_back("<< /Kids [" + std::to_string(7 + i) + " 0 R] >>");
    nodes.push_back("<< /Names [(bottom) [3 0 R /Fit]] >>");
    return nodes;
  };
  TModelDoc shallow(NameTree(chain(20)));
  EXPECT_EQ(Find(shallow.Doc, "bottom").Written, "1 2");
  // This chain has no cycle, so remembering visited nodes would not stop the search; only a limit
  // on depth or work does. The limit must let 20 levels through and give up before 5000, and a
  // name below it is reported as not found.
  TModelDoc deep(NameTree(chain(5000)));
  EXPECT_EQ(Find(deep.Doc, "bottom").Written, "-");
}

}  // namespace
}  // namespace kw::test
