/*
 * Checks the outline tree: walking, searching, reading and changing its items, and saving the
 * result. OutlineDoc and Book build PDFs with known object numbers, so tests can address items
 * directly. TkwPDFBookmark objects are made as navigation reaches them and are then reused, while
 * Chain and CountOf read the dictionaries underneath. The editing tests compare both views, since
 * a change has to keep links, /Count values and bookmark objects in step. Changes that must last
 * are read again from saved bytes.
 */
#include "kwvPDFBookmark.h"

#include <gtest/gtest.h>

#include <array>

#include "NavigationTestUtil.h"
#include "kwvPDAction.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCatalog.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"

namespace kw::test {
namespace {

// Three pages (3..5), the outline root as object 6 and the items as objects 7...
std::string OutlineDoc(std::vector<std::string> items, std::string_view root = "<< /Type /Outlines /First 7 0 R >>",
                       std::string_view catalogExtra = {}) {
  // The root goes in front of the items and so takes number 6, right after the pages; items[0]
  // becomes object 7, items[1] object 8 and so on. The /First, /Next and /Prev numbers in the
  // tests depend on this order.
  items.insert(items.begin(), std::string(root));
  return ThreePages("/Outlines 6 0 R " + std::string(catalogExtra), items);
}

// Chapter 1 (open, Section 1.1 and 1.2 under it), Chapter 2, Chapter 3 (closed, Appendix under it).
std::string Book() {
  // The chapters are objects 7 to 9, the sections 10 and 11, the appendix 12. The root's /Count is
  // 5: three chapters plus the two sections of the open Chapter 1. The appendix is left out
  // because its parent is closed, which the -1 on Chapter 3 says.
  return OutlineDoc({"<< /Title (Chapter 1) /Parent 6 0 R /Next 8 0 R /First 10 0 R /Last 11 0 R /Count 2 >>",
                     "<< /Title (Chapter 2) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R >>",
                     "<< /Title (Chapter 3) /Parent 6 0 R /Prev 8 0 R /First 12 0 R /Last 12 0 R /Count -1 >>",
                     "<< /Title (Section 1.1) /Parent 7 0 R /Next 11 0 R >>",
                     "<< /Title (Section 1.2) /Parent 7 0 R /Prev 10 0 R >>",
                     "<< /Title (Appendix) /Parent 9 0 R >>"},
                    "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 5 >>");
}

// Gives null for an object that is not a dictionary. CountOf uses the result unchecked, so it may
// be given only the number of a dictionary.
TkwPDDictionary* Dict(TkwPDFDocumentHandler& doc, std::uint32_t number) {
  return dynamic_cast<TkwPDDictionary*>(Object(doc, number));
}

std::string Utf8(const UnicodeString& text) { return UnicodeToUTF8(text); }

// The titles of a parent's children along /First and /Next, and along /Last and /Prev.
std::string Chain(TkwPDDictionary* parent, const char* start, const char* step) {
  std::string out;
  auto* item = dynamic_cast<TkwPDDictionary*>(parent->LookUp(start));
  // The limit of 20 ends the loop if an edit has left the links in a circle, so that a broken
  // chain fails a comparison instead of hanging the test.
  for (int i = 0; item != nullptr && i < 20; ++i, item = dynamic_cast<TkwPDDictionary*>(item->LookUp(step)))
    out += (out.empty() ? "" : ",") + PDFStringToUTF8(item->LookUp("Title"));
  return out;
}
// Both directions are compared after an edit because each reads different entries: a missing /Prev
// or a stale /Last leaves Forward correct and shows only in Backward.
std::string Forward(TkwPDDictionary* parent) { return Chain(parent, "First", "Next"); }
std::string Backward(TkwPDDictionary* parent) { return Chain(parent, "Last", "Prev"); }

// Titles of the items made so far below item, depth first, with their level and index: "1:0:Chapter 1".
void Made(TkwPDFBookmark* item, std::vector<std::string>& out) {
  // GetChild makes children on demand and gives null past the last one, which ends the loop. Each
  // child's own subtree is listed before its next sibling, so parents stand before their children
  // in the result.
  for (int i = 0; TkwPDFBookmark* child = item->GetChild(i); ++i) {
    out.push_back(std::to_string(child->GetLevel()) + ":" + std::to_string(child->GetBookmarkIndex()) + ":" +
                  Utf8(child->GetTitle()));
    Made(child, out);
  }
}

int CountOf(TkwPDFDocumentHandler& doc, std::uint32_t number) {
  const auto* count = dynamic_cast<const TkwPDInteger*>(Dict(doc, number)->LookUp("Count"));
  // 999 stands for a /Count that is missing or not an integer. No test expects that number, and it
  // keeps a missing entry distinct from a stored 0.
  return count != nullptr ? count->GetValue() : 999;
}

TEST(TkwPDFBookmarkTest, WalksTheTree) {
  TModelDoc m(Book());
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, m.Doc.GetCatalog()->GetBookmarkRoot());
  EXPECT_EQ(root->GetLevel(), 0);
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(root->GetNext(), nullptr);
  // GetCount gives the value as stored, sign included: 5 for the root here and -1 for the closed
  // Chapter 3 below.
  EXPECT_EQ(root->GetCount(), 5);
  std::vector<std::string> made;
  Made(root, made);
  EXPECT_EQ(made, (std::vector<std::string>{"1:0:Chapter 1", "2:0:Section 1.1", "2:1:Section 1.2", "1:1:Chapter 2",
                                            "1:2:Chapter 3", "2:0:Appendix"}));
  TkwPDFBookmark* chapter1 = root->GetFirstChild();
  TkwPDFBookmark* chapter3 = root->GetLastChild();
  EXPECT_EQ(Utf8(chapter3->GetTitle()), "Chapter 3");
  EXPECT_EQ(chapter3->GetCount(), -1);
  EXPECT_EQ(chapter3->GetParent(), root);
  // Comparing pointers shows that going back along the siblings reaches the same bookmark objects
  // as going down from the root, not new ones for the same dictionaries.
  EXPECT_EQ(chapter3->GetPrev()->GetPrev(), chapter1);
  EXPECT_EQ(chapter1->GetPrev(), nullptr);
  EXPECT_TRUE(chapter1->HasChildren());
  EXPECT_FALSE(chapter1->GetNext()->HasChildren());
  EXPECT_EQ(chapter1->GetLastChild()->GetIndent(), 2);
  EXPECT_TRUE(chapter1->IsSame(root->GetChild(0)));
  EXPECT_FALSE(chapter1->IsSame(chapter3));
}

TEST(TkwPDFBookmarkTest, GetChildMakesTheSiblingsOnTheWay) {
  TModelDoc m(Book());
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  // The first request on a fresh root is for index 2, so the two chapters before it have to be
  // made on the way and given their indexes. An index past the end or below zero gives null.
  TkwPDFBookmark* third = root->GetChild(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(Utf8(third->GetTitle()), "Chapter 3");
  EXPECT_EQ(third->GetBookmarkIndex(), 2);
  EXPECT_EQ(Utf8(root->GetChild(1)->GetTitle()), "Chapter 2");
  EXPECT_EQ(root->GetChild(3), nullptr);
  EXPECT_EQ(root->GetChild(-1), nullptr);
}

// /Next and /First that lead back into the chain or up the path end the walk at the item met again.
TEST(TkwPDFBookmarkTest, LoopsEndTheWalk) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Items;
    std::vector<std::string> Made;
  };
  // In "shared subtree" both A and B name object 9 as /First. The depth-first search below reaches
  // it through A, so C stays A's child and B ends up with none. In the last case the links are not
  // dictionaries and count as absent.
  const TCase cases[] = {
      {"next to itself", {"<< /Title (A) /Next 7 0 R >>"}, {"1:0:A"}},
      {"next back to the first", {"<< /Title (A) /Next 8 0 R >>", "<< /Title (B) /Next 7 0 R >>"}, {"1:0:A", "1:1:B"}},
      {"first to the parent", {"<< /Title (A) /First 7 0 R /Next 8 0 R >>", "<< /Title (B) >>"}, {"1:0:A", "1:1:B"}},
      {"first to the root", {"<< /Title (A) /First 6 0 R >>"}, {"1:0:A"}},
      {"next to an ancestor", {"<< /Title (A) /First 8 0 R >>", "<< /Title (B) /Next 7 0 R >>"}, {"1:0:A", "2:0:B"}},
      {"shared subtree",
       {"<< /Title (A) /First 9 0 R /Next 8 0 R >>", "<< /Title (B) /First 9 0 R >>", "<< /Title (C) >>"},
       {"1:0:A", "2:0:C", "1:1:B"}},
      {"not a dictionary", {"<< /Title (A) /Next 5 /First (x) >>"}, {"1:0:A"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TModelDoc m(OutlineDoc(c.Items));
    TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
    // A search that finds nothing has to visit the whole tree, so it returns only if the walk ends
    // in spite of the loop.
    EXPECT_EQ(root->GetByTitle("missing", TkwOutlineTaversalType::ottDepthFirst,
                               TkwOutlineTraversalDepth::otdFullSubtree),
              nullptr);
    // OutlineDoc's default root has no /Last, yet a last child must be found.
    EXPECT_NE(root->GetLastChild(), nullptr);
    // An index far beyond the items must give null rather than go round the loop until the count
    // is reached.
    EXPECT_EQ(root->GetChild(1000), nullptr);
    std::vector<std::string> made;
    Made(root, made);
    EXPECT_EQ(made, c.Made);
  }
}

TEST(TkwPDFBookmarkTest, DepthIsBounded) {
  // Each item's /First is the next object: a nesting deeper than any outline.
  std::vector<std::string> items;
  // Item i is object 7 + i and points to object 8 + i. The item titled "last" therefore lies at
  // level depth + 1, which is 51 below the limit, and neither walking nor searching may reach it.
  const int depth = TkwPDFBookmark::kMaxOutlineDepth + 50;
  for (int i = 0; i < depth; ++i)
    items.push_back("<< /Title (L" + std::to_string(i + 1) + ") /First " + std::to_string(8 + i) + " 0 R >>");
  items.push_back("<< /Title (last) >>");
  TModelDoc m(OutlineDoc(items));
  TkwPDFBookmark* item = m.Doc.GetBookmarkRoot();
  int levels = 0;
  while (TkwPDFBookmark* child = item->GetFirstChild()) item = child, ++levels;
  EXPECT_EQ(levels, TkwPDFBookmark::kMaxOutlineDepth);
  EXPECT_EQ(m.Doc.GetBookmarkRoot()->GetByTitle("last", TkwOutlineTaversalType::ottDepthFirst,
                                                TkwOutlineTraversalDepth::otdFullSubtree),
            nullptr);
}

TEST(TkwPDFBookmarkTest, GetByTitle) {
  using enum TkwOutlineTraversalDepth;
  // Intro (7) and Chapter 2 (8) are the root's children, Part (9) is under Intro and Nested (10)
  // under Part. That puts one title at each depth the search options tell apart.
  TModelDoc m(OutlineDoc({"<< /Title (Intro) /First 9 0 R /Next 8 0 R >>", "<< /Title (Chapter 2) >>",
                          "<< /Title (Part) /First 10 0 R >>", "<< /Title (Nested) >>"}));
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  struct TCase {
    const char* Name;
    TkwOutlineTraversalDepth Depth;
    const char* Found;  // nullptr: none; "" the root
  };
  // Case is ignored but the whole title must match, so "Chapter" finds nothing. From the root,
  // otdSiblingsOnly looks at the root alone, as it has no siblings; otdChildrenOnly adds its
  // direct children, which leaves out Part and Nested. The empty name matches the root, whose
  // title is empty.
  const TCase cases[] = {
      {"chapter 2", otdFullSubtree, "Chapter 2"}, {"chapter 2", otdChildrenOnly, "Chapter 2"},
      {"chapter 2", otdSiblingsOnly, nullptr},    {"NESTED", otdFullSubtree, "Nested"},
      {"nested", otdChildrenOnly, nullptr},       {"part", otdFullSubtree, "Part"},
      {"part", otdChildrenOnly, nullptr},         {"", otdSiblingsOnly, ""},
      {"Chapter", otdFullSubtree, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(static_cast<int>(c.Depth)));
    TkwPDFBookmark* found = root->GetByTitle(c.Name, TkwOutlineTaversalType::ottDepthFirst, c.Depth);
    if (c.Found == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(Utf8(found->GetTitle()), c.Found);
      // An empty title alone would not prove which item was found, so the pointer is compared too.
      if (*c.Found == '\0') {
        EXPECT_EQ(found, root);
      }
    }
  }
  // From an item: its following siblings and, one level down, their children.
  TkwPDFBookmark* intro = root->GetFirstChild();
  EXPECT_EQ(Utf8(intro->GetByTitle("part", TkwOutlineTaversalType::ottDepthFirst, otdChildrenOnly)->GetTitle()), "Part");
  EXPECT_EQ(intro->GetByTitle("nested", TkwOutlineTaversalType::ottDepthFirst, otdChildrenOnly), nullptr);
}

TEST(TkwPDFBookmarkTest, GreekTitleMatchesIgnoringCase) {
  // The stored title starts with capital kappa (039A) and the search text with the small one (CE
  // BA, which is 03BA), so ignoring case has to work beyond ASCII.
  TModelDoc m(OutlineDoc({"<< /Title <FEFF039A03B503C603AC03BB03B103B903BF> >>"}));
  TkwPDFBookmark* found = m.Doc.GetBookmarkRoot()->GetByTitle(
      "\xCE\xBA\xCE\xB5\xCF\x86\xCE\xAC\xCE\xBB\xCE\xB1\xCE\xB9\xCE\xBF", TkwOutlineTaversalType::ottDepthFirst,
      TkwOutlineTraversalDepth::otdChildrenOnly);  // κεφάλαιο
  EXPECT_NE(found, nullptr);
}

TEST(TkwPDFBookmarkTest, ReadsTitles) {
  struct TCase {
    const char* Title;
    const char* Expected;  // UTF-8
  };
  // The second case writes the UTF-16BE mark and the zero bytes as octal escapes in a literal
  // string: \376\377 is FE FF and \000A is 0041. The name in the last case is not a string and
  // reads as an empty title.
  const TCase cases[] = {
      {"(Plain)", "Plain"},
      {"(\\376\\377\\000A\\000B)", "AB"},
      {"<FEFF004100420043>", "ABC"},
      {"<FEFF65E5672C>", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本
      {"(\x80 Caf\xE9)", "\xE2\x80\xA2 Caf\xC3\xA9"},   // PDFDocEncoding bullet and e acute
      {"<43616665>", "Cafe"},
      {"/NotAString", ""},
  };
  std::vector<std::string> items;
  // Item i is object 7 + i, so its next sibling is 8 + i. The last item gets no /Next, as that
  // object would not exist.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    items.push_back("<< /Title " + std::string(cases[i].Title) +
                    (i + 1 < std::size(cases) ? " /Next " + std::to_string(8 + i) + " 0 R" : "") + " >>");
  TModelDoc m(OutlineDoc(items));
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Title);
    EXPECT_EQ(Utf8(root->GetChild(static_cast<int>(i))->GetTitle()), cases[i].Expected);
  }
}

// Titles are written without loss: PDFDocEncoding when every character fits, else UTF-16BE; a literal /Title
// stays literal, others become hexadecimal strings.
TEST(TkwPDFBookmarkTest, WritesTitles) {
  struct TCase {
    const char* Title;
    const char* Value;  // UTF-8
    bool Hex;
    // A literal string holds raw bytes, a hexadecimal one its digits: Café is 436166E9 there. As
    // this is a C string, a literal case needs UTF-16 text without a zero byte. Greek fits (03
    // 9A), but a Latin letter beside it would add 00 and cut the expected value short.
    const char* Stored;  // the string's value as held
  };
  // The last item has no /Title at all; setting one creates a hexadecimal string, here 80 for the
  // bullet, 20 for the space and 78 for x.
  const TCase cases[] = {
      {"(Old)", "Caf\xC3\xA9", false, "Caf\xE9"},
      {"(Old)", "\xCE\x9A\xCE\xB1", false, "\xFE\xFF\x03\x9A\x03\xB1"},  // Κα
      {"<4F6C64>", "\xE6\x97\xA5", true, "FEFF65E5"},                      // 日
      {"<4F6C64>", "Caf\xC3\xA9", true, "436166E9"},
      {nullptr, "\xE2\x80\xA2 x", true, "802078"},
  };
  std::vector<std::string> items;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    items.push_back("<< " + (cases[i].Title != nullptr ? "/Title " + std::string(cases[i].Title) : std::string()) +
                    (i + 1 < std::size(cases) ? " /Next " + std::to_string(8 + i) + " 0 R" : "") + " >>");
  TModelDoc m(OutlineDoc(items));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Value);
    TkwPDFBookmark* item = m.Doc.GetBookmarkRoot()->GetChild(static_cast<int>(i));
    item->SetTitle(U(cases[i].Value));
    EXPECT_EQ(Utf8(item->GetTitle()), cases[i].Value);
    const auto* stored = dynamic_cast<const TkwPDString*>(item->GetDictionary()->LookUp("Title"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->IsHexString(), cases[i].Hex);
    EXPECT_EQ(stored->GetValue(), cases[i].Stored);
  }
  // The saved file must give the same titles, which shows that the strings are also written out
  // and parsed without loss.
  TModelDoc back(SaveToBytes(m.Doc));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Utf8(back.Doc.GetBookmarkRoot()->GetChild(static_cast<int>(i))->GetTitle()), cases[i].Value);
}

TEST(TkwPDFBookmarkTest, FlagsAndColour) {
  // /F 3 is italic (1) plus bold (2). The second item has entries of the wrong kind or length and
  // the third has none, which the getters must tell apart.
  TModelDoc m(OutlineDoc({"<< /F 3 /C [1 0 0.5] /Next 8 0 R >>", "<< /F (x) /C [] /Next 9 0 R >>", "<< >>"}));
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  TkwPDFBookmark* first = root->GetChild(0);
  TkwPDFBookmark* second = root->GetChild(1);
  TkwPDFBookmark* third = root->GetChild(2);
  const TkwPDOutlineFlag flags = first->GetFlags();
  EXPECT_TRUE(flags.Italic && flags.Bold && !flags.Underline && !flags.StrikeOut);
  EXPECT_FALSE(second->GetFlags().Bold);
  EXPECT_FALSE(third->GetFlags().Italic);

  TkwPDColorValue color;
  EXPECT_TRUE(first->GetColor(color));
  EXPECT_EQ(color.ColorSpace, TkwPDColorSpaceType::DeviceRGB);
  EXPECT_EQ(color.Value, (std::array<double, 4>{1, 0, 0.5, 0}));
  // An empty /C array is still a colour entry: GetColor returns true and reports Transparent.
  // Without /C it returns false.
  EXPECT_TRUE(second->GetColor(color));
  EXPECT_EQ(color.ColorSpace, TkwPDColorSpaceType::Transparent);
  EXPECT_FALSE(third->GetColor(color));

  TkwPDOutlineFlag bold;
  bold.Bold = true;
  third->SetFlags(bold);
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(third->GetDictionary()->LookUp("F"))->GetValue(), 2);
  // Clearing the flags stores 0 and keeps the /F entry.
  third->SetFlags(TkwPDOutlineFlag{});
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(third->GetDictionary()->LookUp("F"))->GetValue(), 0);
  // /C takes three numbers whatever the colour space given. The first three components are stored
  // unconverted and the fourth is dropped, so the 1 here reads back as 0.
  TkwPDColorValue cmyk{TkwPDColorSpaceType::DeviceCMYK, {0.25, 0.5, 0.75, 1}};
  third->SetColor(cmyk);
  TModelDoc back(SaveToBytes(m.Doc));
  TkwPDFBookmark* saved = back.Doc.GetBookmarkRoot()->GetChild(2);
  EXPECT_TRUE(saved->GetColor(color));
  EXPECT_EQ(color.Value, (std::array<double, 4>{0.25, 0.5, 0.75, 0}));
  EXPECT_EQ(dynamic_cast<TkwPDArray*>(saved->GetDictionary()->LookUp("C"))->GetLength(), 3);
}

TEST(TkwPDFBookmarkTest, Destinations) {
  using enum TkwPageDisplayOptions;
  struct TCase {
    const char* Item;
    const char* CatalogExtra;
    int Page;  // -1: no destination
    TkwPageDisplayOptions Kind;
    std::array<double, 4> Sides;
  };
  // A name tree whose only leaf sits under /Kids, with the array wrapped in a dictionary under /D.
  // Finding (intro) needs both steps.
  const char* tree = "/Names << /Dests << /Kids [<< /Names [(intro) << /D [4 0 R /FitH 500] >>] >>] >> >> ";
  // Pages 1 to 3 are objects 3 to 5. A string is looked up in the name tree, a name in the
  // catalog's /Dests. Without /Dests, the name /Fit is itself taken as a display option with page
  // 0; with /Dests it is a key that is not found, so there is no destination. The null zoom of
  // /XYZ reads as 0, and /FitH puts its top value in the second place. An /A action does not count
  // as a destination.
  const TCase cases[] = {
      {"<< /Dest [5 0 R /XYZ 10 700 null] >>", "", 3, FitZoom, {10, 700, 0, 0}},
      {"<< /D [3 0 R /FitR 1 2 3 4] >>", "", 1, FitRect, {1, 2, 3, 4}},
      {"<< /Dest /Fit >>", "", 0, FitAll, {0, 0, 0, 0}},
      {"<< /Dest /Fit >>", "/Dests << /other [3 0 R /Fit] >> ", -1, None, {}},
      {"<< /Dest (intro) >>", tree, 2, FitHeight, {0, 500, 0, 0}},
      {"<< /Dest /intro >>", "/Dests << /intro [5 0 R /Fit] >> ", 3, FitAll, {0, 0, 0, 0}},
      {"<< /Dest (nowhere) >>", "", -1, None, {}},
      {"<< /Dest 12 >>", "", -1, None, {}},
      {"<< /A << /S /GoTo /D [3 0 R /Fit] >> >>", "", -1, None, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    TModelDoc m(OutlineDoc({c.Item}, "<< /First 7 0 R >>", c.CatalogExtra));
    TkwPDFBookmark* item = m.Doc.GetBookmarkRoot()->GetFirstChild();
    TkwvPDFDestination* dest = item->GetDestination();
    if (c.Page < 0) {
      EXPECT_EQ(dest, nullptr);
      continue;
    }
    ASSERT_NE(dest, nullptr);
    // The second call must give the object made by the first, so that callers can hold on to the
    // pointer.
    EXPECT_EQ(item->GetDestination(), dest);
    EXPECT_EQ(PageNumber(dest->GetPage()), c.Page);
    EXPECT_EQ(dest->GetDisplayOptions(), c.Kind);
    EXPECT_EQ(Sides(dest->GetRect()), c.Sides);
  }
}

TEST(TkwPDFBookmarkTest, ActionIsMadeOnceAndRemoved) {
  TModelDoc m(OutlineDoc({"<< /A << /S /GoTo /D [4 0 R /Fit] >> >>"}));
  TkwPDFBookmark* item = m.Doc.GetBookmarkRoot()->GetFirstChild();
  TkwPDAction* action = item->GetAction();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(item->GetAction(), action);
  EXPECT_EQ(action->GetActionType(), TkwPDActionType::actionGoTo);
  EXPECT_EQ(PageNumber(action->GetDestination()->GetPage()), 2);
  // Both the action object and the /A entry have to go: with the entry left, the next GetAction
  // would make the action again.
  item->RemoveAction();
  EXPECT_EQ(item->GetAction(), nullptr);
  EXPECT_EQ(item->GetDictionary()->LookUp("A"), nullptr);
}

TEST(TkwPDFBookmarkTest, SetDestination) {
  TModelDoc m(OutlineDoc({"<< /A << /S /URI >> /Next 8 0 R >>", "<< /Dest [3 0 R /Fit] >>"}));
  TkwPDFBookmark* first = m.Doc.GetBookmarkRoot()->GetChild(0);
  TkwPDFBookmark* second = m.Doc.GetBookmarkRoot()->GetChild(1);
  // The action is fetched first so that the item already holds one when the destination is set.
  // SetDestination must then drop that object as well as the /A entry.
  ASSERT_NE(first->GetAction(), nullptr);
  TkwPDRect rect;
  rect.SetValues(10, 20, 300, 400);
  auto dest = std::make_unique<TkwvPDFDestination>(&m.Doc, m.Doc.GetPage(2), TkwPageDisplayOptions::FitRect, &rect);
  // The bookmark takes over the destination; this plain pointer is kept only to check that
  // GetDestination returns the very object given.
  TkwvPDFDestination* given = dest.get();
  first->SetDestination(std::move(dest));
  EXPECT_EQ(first->GetDestination(), given);
  EXPECT_EQ(first->GetAction(), nullptr);
  EXPECT_EQ(first->GetDictionary()->LookUp("A"), nullptr);
  const auto* array = dynamic_cast<TkwPDArray*>(first->GetDictionary()->LookUp("Dest"));
  ASSERT_NE(array, nullptr);
  // The page reference, the name FitR and the four sides make six entries. GetPage(2) is the
  // second page, object 4.
  ASSERT_EQ(array->GetLength(), 6);
  EXPECT_EQ(array->GetRefObj(0)->GetObjNumber(), 4u);
  EXPECT_TRUE(array->Get(1)->IsName("FitR"));

  // A destination without a page writes nothing.
  TkwvPDFDestination* before = second->GetDestination();
  second->SetDestination(std::make_unique<TkwvPDFDestination>(&m.Doc, nullptr, TkwPageDisplayOptions::FitAll, nullptr));
  // The refused call leaves the earlier destination object in place, so the pointer taken before
  // it stays in use.
  EXPECT_EQ(second->GetDestination(), before);
  EXPECT_EQ(PageNumber(before->GetPage()), 1);

  TModelDoc back(SaveToBytes(m.Doc));
  TkwPDFBookmark* saved = back.Doc.GetBookmarkRoot()->GetChild(0);
  EXPECT_EQ(PageNumber(saved->GetDestination()->GetPage()), 2);
  EXPECT_EQ(saved->GetDestination()->GetDisplayOptions(), TkwPageDisplayOptions::FitRect);
  EXPECT_EQ(Sides(saved->GetDestination()->GetRect()), (std::array<double, 4>{10, 20, 300, 400}));
  TkwPDFBookmark* other = back.Doc.GetBookmarkRoot()->GetChild(1);
  // A destination over another item's array gives that array's numbers.
  auto copy = std::make_unique<TkwvPDFDestination>(&back.Doc, nullptr, saved->GetDictionary()->LookUp("Dest"));
  other->SetDestination(std::move(copy));
  const auto* written = dynamic_cast<TkwPDArray*>(other->GetDictionary()->LookUp("Dest"));
  ASSERT_EQ(written->GetLength(), 6);
  // The number is compared with that of the reloaded page instead of a fixed 4, so the check does
  // not depend on saving keeping the object numbers.
  EXPECT_EQ(written->GetRefObj(0)->GetObjNumber(), saved->GetDestination()->GetPage()->GetDictionary()->GetObjNumber());
}

TEST(TkwPDFBookmarkTest, DeleteChild) {
  {
    SCOPED_TRACE("first of two");
    TModelDoc m(OutlineDoc({"<< /Title (A) /Parent 6 0 R /Next 8 0 R >>", "<< /Title (B) /Parent 6 0 R /Prev 7 0 R >>"},
                           "<< /First 7 0 R /Last 8 0 R /Count 2 >>"));
    TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
    TkwPDFBookmark* second = root->GetChild(1);
    EXPECT_TRUE(root->DeleteChild(0));
    // The remaining sibling keeps its bookmark object and moves up to index 0; its /Prev must go,
    // or it would still point to the deleted item.
    EXPECT_EQ(root->GetFirstChild(), second);
    EXPECT_EQ(second->GetBookmarkIndex(), 0);
    EXPECT_EQ(second->GetDictionary()->LookUp("Prev"), nullptr);
    EXPECT_EQ(Forward(root->GetDictionary()), "B");
    EXPECT_EQ(Backward(root->GetDictionary()), "B");
    EXPECT_EQ(CountOf(m.Doc, 6), 1);
    // Deleting the only child leaves no one to point to, so both /First and /Last disappear from
    // the root. A further delete has nothing to remove and returns false.
    EXPECT_TRUE(root->DeleteChild(0));
    EXPECT_EQ(root->GetDictionary()->LookUp("First"), nullptr);
    EXPECT_EQ(root->GetDictionary()->LookUp("Last"), nullptr);
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    EXPECT_FALSE(root->DeleteChild(0));
  }
  {
    SCOPED_TRACE("last of three, an open one with two children");
    TModelDoc m(Book());
    TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
    EXPECT_TRUE(root->DeleteChild(2));
    EXPECT_EQ(root->GetChild(1)->GetDictionary()->LookUp("Next"), nullptr);
    EXPECT_EQ(Backward(root->GetDictionary()), "Chapter 2,Chapter 1");
    // The closed Chapter 3 counted for itself only, so 5 becomes 4. The open Chapter 1 takes its
    // two sections with it: 4 - 3 = 1.
    EXPECT_EQ(CountOf(m.Doc, 6), 4);
    EXPECT_TRUE(root->DeleteChild(0));
    EXPECT_EQ(Forward(root->GetDictionary()), "Chapter 2");
    EXPECT_EQ(CountOf(m.Doc, 6), 1);
    EXPECT_TRUE(root->GetChild(0)->GetByTitle("Section 1.1", TkwOutlineTaversalType::ottDepthFirst,
                                              TkwOutlineTraversalDepth::otdFullSubtree) == nullptr);
  }
}

TEST(TkwPDFBookmarkTest, DeleteNextAndPrev) {
  TModelDoc m(Book());
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  TkwPDFBookmark* chapter1 = root->GetFirstChild();
  TkwPDFBookmark* section1 = chapter1->GetFirstChild();
  // Without a neighbour on the asked side the call returns false and leaves the chain as it was.
  EXPECT_FALSE(section1->DeletePrev());
  EXPECT_EQ(Forward(chapter1->GetDictionary()), "Section 1.1,Section 1.2");
  EXPECT_TRUE(section1->DeleteNext());
  EXPECT_EQ(Forward(chapter1->GetDictionary()), "Section 1.1");
  EXPECT_EQ(Backward(chapter1->GetDictionary()), "Section 1.1");
  // Chapter 1 is open: it and the root lose the section.
  EXPECT_EQ(CountOf(m.Doc, 7), 1);
  EXPECT_EQ(CountOf(m.Doc, 6), 4);
  EXPECT_FALSE(section1->DeleteNext());

  TkwPDFBookmark* chapter3 = root->GetChild(2);
  // This removes Chapter 2, which has no children, and takes the root from 4 to 3. The next call
  // removes Chapter 1 with its one section, 3 - 2 = 1.
  EXPECT_TRUE(chapter3->DeletePrev());
  EXPECT_EQ(chapter3->GetBookmarkIndex(), 1);
  EXPECT_EQ(Forward(root->GetDictionary()), "Chapter 1,Chapter 3");
  EXPECT_EQ(Backward(root->GetDictionary()), "Chapter 3,Chapter 1");
  EXPECT_TRUE(chapter3->DeletePrev());
  EXPECT_EQ(Forward(root->GetDictionary()), "Chapter 3");
  EXPECT_EQ(chapter3->GetDictionary()->LookUp("Prev"), nullptr);
  // Chapter 1 showed itself and its one section.
  EXPECT_EQ(CountOf(m.Doc, 6), 1);
  // The closed chapter counts its hidden appendix, negated.
  EXPECT_TRUE(chapter3->DeleteChild(0));
  // From -1 the count goes to a stored 0, while the root stays at 1, because an item under a
  // closed chapter was never part of its count.
  EXPECT_EQ(CountOf(m.Doc, 9), 0);
  EXPECT_EQ(CountOf(m.Doc, 6), 1);
}

TEST(TkwPDFBookmarkTest, AddPrevAndNextLinkBothWays) {
  TModelDoc m(Book());
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  TkwPDFBookmark* chapter1 = root->GetChild(0);
  TkwPDFBookmark* chapter2 = root->GetChild(1);
  TNewOutlineItem x(m.Doc, "X");
  // Inserting X changes four sibling links: X's own /Prev and /Next, Chapter 1's /Next and Chapter
  // 2's /Prev. It also sets X's /Parent and raises the root's count from 5 to 6.
  chapter2->AddPrev(*x.Item);
  EXPECT_EQ(Forward(root->GetDictionary()), "Chapter 1,X,Chapter 2,Chapter 3");
  EXPECT_EQ(Backward(root->GetDictionary()), "Chapter 3,Chapter 2,X,Chapter 1");
  EXPECT_EQ(x.Dict->LookUp("Parent"), root->GetDictionary());
  EXPECT_EQ(CountOf(m.Doc, 6), 6);
  // Navigation follows the file.
  EXPECT_EQ(Utf8(chapter1->GetNext()->GetTitle()), "X");
  // X takes index 1, so Chapter 2 moves from 1 to 2 although its bookmark object was made before
  // the insertion.
  EXPECT_EQ(chapter2->GetBookmarkIndex(), 2);
  EXPECT_EQ(chapter2->GetPrev(), chapter1->GetNext());

  TNewOutlineItem y(m.Doc, "Y");
  root->GetLastChild()->AddNext(*y.Item);
  EXPECT_EQ(Backward(root->GetDictionary()), "Y,Chapter 3,Chapter 2,X,Chapter 1");
  // At the end of the chain /Next is a null object, so LookupRefObj returns something that can be
  // asked. The root's /Last has to move to Y.
  EXPECT_TRUE(y.Dict->LookupRefObj("Next")->IsNull());
  EXPECT_EQ(Utf8(root->GetLastChild()->GetTitle()), "Y");

  // Under the open chapter, both chapter and root count it; under the closed one only the chapter.
  TNewOutlineItem z(m.Doc, "Z");
  chapter1->GetFirstChild()->AddPrev(*z.Item);
  EXPECT_EQ(Forward(chapter1->GetDictionary()), "Z,Section 1.1,Section 1.2");
  EXPECT_EQ(CountOf(m.Doc, 7), 3);
  // Y brought the root to 7 and Z makes it 8.
  EXPECT_EQ(CountOf(m.Doc, 6), 8);
  TNewOutlineItem w(m.Doc, "W");
  // With X inserted, Chapter 3 is child 3 of the root. It is closed, so W takes its count from -1
  // to -2 and leaves the root at 8.
  root->GetChild(3)->GetFirstChild()->AddNext(*w.Item);
  EXPECT_EQ(Forward(dynamic_cast<TkwPDDictionary*>(Object(m.Doc, 9))), "Appendix,W");
  EXPECT_EQ(CountOf(m.Doc, 9), -2);
  EXPECT_EQ(CountOf(m.Doc, 6), 8);

  // Deleting after adding keeps the chain whole.
  EXPECT_TRUE(chapter1->DeleteNext());
  EXPECT_EQ(Forward(root->GetDictionary()), "Chapter 1,Chapter 2,Chapter 3,Y");
  EXPECT_EQ(Backward(root->GetDictionary()), "Y,Chapter 3,Chapter 2,Chapter 1");

  // An item already in the outline, or the item itself, is not linked a second time.
  chapter2->AddNext(*chapter1);
  chapter2->AddNext(*chapter2);
  EXPECT_EQ(Forward(root->GetDictionary()), "Chapter 1,Chapter 2,Chapter 3,Y");
  TkwPDFBookmark noDictionary;
  chapter2->AddNext(noDictionary);
  EXPECT_EQ(Forward(root->GetDictionary()), "Chapter 1,Chapter 2,Chapter 3,Y");

  std::vector<std::string> made;
  TModelDoc back(SaveToBytes(m.Doc));
  Made(back.Doc.GetBookmarkRoot(), made);
  EXPECT_EQ(made, (std::vector<std::string>{"1:0:Chapter 1", "2:0:Z", "2:1:Section 1.1", "2:2:Section 1.2",
                                            "1:1:Chapter 2", "1:2:Chapter 3", "2:0:Appendix", "2:1:W", "1:3:Y"}));
}

TEST(TkwPDFBookmarkTest, UnLinkNullsTheLinks) {
  TModelDoc m(Book());
  TkwPDFBookmark* chapter2 = m.Doc.GetBookmarkRoot()->GetChild(1);
  TkwPDFBookmark* chapter3 = m.Doc.GetBookmarkRoot()->GetChild(2);
  // UnLink sets only this item's own /Next and /Prev to null objects. The bookmark objects were
  // made beforehand and keep their order, so navigation still gives Chapter 3 afterwards.
  chapter2->UnLink();
  EXPECT_TRUE(chapter2->GetDictionary()->LookupRefObj("Next")->IsNull());
  EXPECT_TRUE(chapter2->GetDictionary()->LookupRefObj("Prev")->IsNull());
  EXPECT_EQ(chapter2->GetNext(), chapter3);
  EXPECT_EQ(m.Doc.GetBookmarkRoot()->GetChild(2), chapter3);
}

TEST(TkwPDFBookmarkTest, ItemWithoutDictionaryKeepsWhatItIsGiven) {
  // Without a dictionary the setters have nothing to write to, so title, flags and destination
  // live in the object itself. Navigation finds nothing, and IsSame is false even for the item
  // compared with itself.
  TkwPDFBookmark item;
  item.SetTitle(u"t");
  TkwPDOutlineFlag flags;
  flags.StrikeOut = true;
  item.SetFlags(flags);
  EXPECT_EQ(item.GetTitle(), u"t");
  EXPECT_TRUE(item.GetFlags().StrikeOut);
  EXPECT_EQ(item.GetFirstChild(), nullptr);
  EXPECT_EQ(item.GetDestination(), nullptr);
  item.SetDestination(std::make_unique<TkwvPDFDestination>());
  EXPECT_NE(item.GetDestination(), nullptr);
  EXPECT_FALSE(item.DeleteChild(0));
  EXPECT_FALSE(item.IsSame(&item));
}

TEST(TkwPDFBookmarkTest, RootIsMadeWhenTheDocumentHasNone) {
  TModelDoc m(ThreePages());
  // Read before GetBookmarkRoot, because that call adds the outline root as a new object; it must
  // get the next number, last + 1, and be referred to indirectly from the catalog.
  const std::uint32_t last = m.Doc.GetLastObjectNumber();
  TkwPDFBookmark* root = m.Doc.GetBookmarkRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetFirstChild(), nullptr);
  const auto* ref = m.Doc.GetBaseDoc()->GetDocRoot()->LookupRefObj("Outlines");
  ASSERT_NE(ref, nullptr);
  EXPECT_TRUE(ref->IsIndirectRef());
  EXPECT_EQ(ref->GetObjNumber(), last + 1);
  EXPECT_EQ(root->GetDictionary(), Object(m.Doc, last + 1));
  EXPECT_EQ(m.Doc.GetBookmarkRoot(), root);
  TModelDoc back(SaveToBytes(m.Doc));
  EXPECT_NE(back.Doc.GetBaseDoc()->GetDocRoot()->LookUp("Outlines"), nullptr);
  // A handler with no document open has no catalog to put a root in, so the result is null.
  EXPECT_EQ(TkwPDFDocumentHandler().GetBookmarkRoot(), nullptr);
}

}  // namespace
}  // namespace kw::test
