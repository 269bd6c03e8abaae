/*
 * Builds small PDFs in memory, loads them into a document and checks the bookmark tree it gives
 * back: shape, titles, targets and what happens when links loop or the outline is absent.
 * OutlineFile turns page, root and item texts into file bytes, Load reads those bytes, and the
 * tests then step through the nodes from GetBookmarkRoot, comparing either single nodes or the
 * indented text that Titles makes of the whole tree. Object numbers follow from the order in which
 * the bodies are added, so that order and the placeholder arithmetic have to agree.
 */
#include "kwvPDFOutline.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Streams.h"
#include "kwvPDFDocument.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

// A PDF whose pages have the given entries (objects 3..), followed by the outline root and its items.
// In the root and item texts, {R} stands for a reference to the root, {I3} to item 3 and {P1} to page 1
// (both 0-based).
std::string OutlineFile(const std::vector<std::string>& pages, const std::string& root,
                        const std::vector<std::string>& items) {
  // Object 2 is the page tree and the pages follow from 3, so with two pages the root is object 5,
  // {I0} is 6 and {P1} is 4.
  const int rootNumber = 3 + static_cast<int>(pages.size());
  const auto expand = [&](std::string text) {
    // The search resumes where the replacement was put in; that text holds no brace, so it isn't
    // expanded twice. A literal brace can't be used in a title here, as it would be taken for a
    // placeholder.
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
      const std::size_t end = text.find('}', at);
      // {R} has no digits, and std::stoi throws on an empty string, so the index is parsed for the
      // other placeholders only.
      const int index = text[at + 1] == 'R' ? 0 : std::stoi(text.substr(at + 2, end - at - 2));
      const int number = text[at + 1] == 'R' ? rootNumber : text[at + 1] == 'P' ? 3 + index : rootNumber + 1 + index;
      text.replace(at, end - at + 1, std::to_string(number) + " 0 R");
    }
    return text;
  };
  std::string kids;
  // Holds the place of object 2, whose /Kids list is complete only after the loop over the pages.
  std::vector<std::string> bodies{""};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    bodies.push_back(test::Page(2, pages[i]));
  }
  bodies[0] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  // The root must come straight after the pages and the items straight after the root, or the
  // numbers worked out in expand would point at other objects.
  bodies.push_back(expand(root));
  for (const std::string& item : items) bodies.push_back(expand(item));
  return test::BuildTree(std::move(bodies), "/Outlines " + std::to_string(rootNumber) + " 0 R");
}

std::unique_ptr<TkwvPDFDocument> Load(const std::string& file) {
  auto document = std::make_unique<TkwvPDFDocument>();
  const std::vector<std::uint8_t> bytes(file.begin(), file.end());
  document->LoadFromStream(new MemoryStream(bytes), u"", true);
  // An ASSERT_ macro can't be used in a function that returns a value. A failed load is therefore
  // recorded and the document still returned, so the calling test runs on.
  EXPECT_TRUE(document->GetIsLoaded());
  return document;
}

// In points; at 96 pixels per inch this page is 816 by 1056 pixels.
const std::string kLetter = "/MediaBox [0 0 612 792]";

// Items with the given titles as siblings under the root, each leading nowhere.
std::string Siblings(int count) {
  // The count must be at least 1, because the root names item 0 as its /First whatever the count.
  // The last item gets no /Next, which ends the chain.
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i)
    items.push_back("<< /Title (" + std::to_string(i) + ") /Parent {R}" +
                    (i + 1 < count ? " /Next {I" + std::to_string(i + 1) + "}" : std::string()) + " >>");
  return OutlineFile({kLetter}, "<< /Type /Outlines /First {I0} >>", items);
}

// The titles below node in pre-order, each behind two blanks per level.
void Titles(TkwPDFOutline* node, int level, std::string& out) {
  // Siblings are taken in a loop and only children by recursion, so the stack grows with the depth
  // of the tree and not with its width. The walk has no guard of its own against cycles and ends
  // only if GetChild and GetNext do.
  for (TkwPDFOutline* child = node->GetChild(); child != nullptr; child = child->GetNext()) {
    out += std::string(2 * level, ' ') + UnicodeToUTF8(child->GetTitle()) + "\n";
    Titles(child, level + 1, out);
  }
}

std::string Titles(TkwPDFOutline* root) {
  std::string out;
  Titles(root, 0, out);
  return out;
}

TEST(TkwPDFOutlineTest, WalksTheOutlineAndKeepsItsNodes) {
  const std::string file = OutlineFile(
      {kLetter, kLetter},
      "<< /Type /Outlines /First {I0} /Last {I2} >>",
      {"<< /Title (One) /Parent {R} /Next {I1} /First {I3} /Last {I4} >>",
       "<< /Title (Two) /Parent {R} /Prev {I0} /Next {I2} >>",
       "<< /Title (Three) /Parent {R} /Prev {I1} /First {I5} >>",
       "<< /Title (One.A) /Parent {I0} /Next {I4} >>",
       "<< /Title (One.B) /Parent {I0} /Prev {I3} >>",
       "<< /Title (Three.A) /Parent {I2} >>"});
  auto document = Load(file);
  TkwPDFOutline* root = document->GetBookmarkRoot();
  ASSERT_NE(root, nullptr);
  // Asking again must give the same node, not a second tree.
  EXPECT_EQ(document->GetBookmarkRoot(), root);
  EXPECT_EQ(Titles(root), "One\n  One.A\n  One.B\nTwo\nThree\n  Three.A\n");

  TkwPDFOutline* one = root->GetFirstChild();
  TkwPDFOutline* two = one->GetNext();
  TkwPDFOutline* three = two->GetNext();
  EXPECT_EQ(root->GetChild(), one);
  EXPECT_EQ(one->GetNext(), two);
  EXPECT_EQ(three->GetNext(), nullptr);
  EXPECT_EQ(three->GetPrev(), two);
  EXPECT_EQ(one->GetPrev(), nullptr);
  EXPECT_EQ(root->GetNext(), nullptr);
  EXPECT_EQ(root->GetPrev(), nullptr);
  // The index counts from 0 among the siblings.
  EXPECT_EQ(three->GetBookmarkIndex(), 2);
  EXPECT_EQ(one->GetChild()->GetNext()->GetParent(), one);
  EXPECT_EQ(two->GetChild(), nullptr);
  // The tree must read the same on a second walk, after the steps between nodes above.
  EXPECT_EQ(Titles(root), "One\n  One.A\n  One.B\nTwo\nThree\n  Three.A\n");
}

TEST(TkwPDFOutlineTest, LoopsAndSharedItemsEndTheWalk) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Items;
    std::string Expected;
  };
  // A link to an item already in the tree counts as the end of the chain. In the last case the
  // walk reaches the shared item through A first, so it stays there and B has no children.
  const TCase cases[] = {
      {"a /Next chain back to the first item",
       {"<< /Title (A) /Parent {R} /Next {I1} >>", "<< /Title (B) /Parent {R} /Next {I0} >>"},
       "A\nB\n"},
      {"an item that names itself as /Next",
       {"<< /Title (A) /Parent {R} /Next {I0} >>"},
       "A\n"},
      {"a /First back to the parent",
       {"<< /Title (A) /Parent {R} /First {I1} >>", "<< /Title (A.1) /Parent {I0} /First {I0} /Next {I0} >>"},
       "A\n  A.1\n"},
      {"a child shared by two parents",
       {"<< /Title (A) /Parent {R} /First {I2} /Next {I1} >>", "<< /Title (B) /Parent {R} /First {I2} >>",
        "<< /Title (Shared) /Parent {I0} >>"},
       "A\n  Shared\nB\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto document = Load(OutlineFile({kLetter}, "<< /Type /Outlines /First {I0} >>", c.Items));
    // If a cycle weren't cut, Titles would not return, so such an error shows as a hang or a stack
    // overflow rather than as a mismatch.
    EXPECT_EQ(Titles(document->GetBookmarkRoot()), c.Expected);
  }
}

TEST(TkwPDFOutlineTest, ThousandsOfSiblingsAtOneLevel) {
  auto document = Load(Siblings(5000));
  int count = 0;
  TkwPDFOutline* last = nullptr;
  for (TkwPDFOutline* node = document->GetBookmarkRoot()->GetChild(); node != nullptr; node = node->GetNext()) {
    last = node;
    ++count;
  }
  EXPECT_EQ(count, 5000);
  ASSERT_NE(last, nullptr);
  // Titles count from 0, so the last of 5000 is "4999".
  EXPECT_EQ(UnicodeToUTF8(last->GetTitle()), "4999");
  EXPECT_EQ(UnicodeToUTF8(last->GetPrev()->GetTitle()), "4998");
}

TEST(TkwPDFOutlineTest, TitlesKeepEveryCharacter) {
  // "Ελληνικά" and "日本語" in UTF-16BE, and PDFDocEncoding's bullet (0x80) and euro (0xA0).
  auto document = Load(OutlineFile(
      {kLetter}, "<< /Type /Outlines /First {I0} >>",
      {"<< /Title <FEFF0395039B039B0397039D0399039A0386> /Parent {R} /Next {I1} >>",
       "<< /Title <FEFF65E5672C8A9E> /Parent {R} /Next {I2} >>", "<< /Title <80A0> /Parent {R} >>"}));
  TkwPDFOutline* greek = document->GetBookmarkRoot()->GetChild();
  EXPECT_EQ(greek->GetTitle(), u"\u0395\u039B\u039B\u0397\u039D\u0399\u039A\u0386");
  EXPECT_EQ(greek->GetNext()->GetTitle(), u"\u65E5\u672C\u8A9E");
  // This title has no FEFF mark, so its bytes are read singly as PDFDocEncoding. Taken as Latin-1
  // they would give U+0080 and U+00A0 instead.
  EXPECT_EQ(greek->GetNext()->GetNext()->GetTitle(), u"\u2022\u20AC");
}

// The doubled backslashes put PDF escapes into the file, which become line breaks when the string
// is parsed. Inner breaks and blanks at either end must survive: " Three \r" loses only its last
// character.
TEST(TkwPDFOutlineTest, TitlesLoseTrailingLineBreaksOnly) {
  auto document = Load(OutlineFile({kLetter}, "<< /Type /Outlines /First {I0} >>",
                                   {"<< /Title (One\\r\\n) /Parent {R} /Next {I1} >>",
                                    "<< /Title (Two\\nlines\\n\\n) /Parent {R} /Next {I2} >>",
                                    "<< /Title ( Three \\r) /Parent {R} >>"}));
  TkwPDFOutline* first = document->GetBookmarkRoot()->GetChild();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetTitle(), u"One");
  EXPECT_EQ(first->GetNext()->GetTitle(), u"Two\nlines");
  EXPECT_EQ(first->GetNext()->GetNext()->GetTitle(), u" Three ");
}

// Where a bookmark leads: page number and the point in pixels at 96 per inch from the shown page's top left.
TEST(TkwPDFOutlineTest, Destinations) {
  struct TCase {
    const char* Name;
    std::string Page;  // entries of page 2 (page 1 is a plain letter page)
    std::string Target;  // /Dest or /A entry of the bookmark
    // When false, GetDestination must return null and the numbers below are not compared.
    bool Found;
    // PageNumber counts from 1, while {P1} and a page index in /Dest count from 0.
    int PageNumber, X, Y;
  };
  const std::string letter = kLetter;
  // Pixels are points times 96/72, with y measured down from the top: 72 700 gives x = 96 and y =
  // (792 - 700) * 4/3 = 122.67, so 123. The crop box's corner is subtracted first: (122 - 50) *
  // 4/3 = 96 and (892 - 792) * 4/3 = 133. Turned by 90, the old height runs across, so x = 700 *
  // 4/3 = 933 and y = 96; by 180, x = (612 - 72) * 4/3 = 720. A side that is null or not given
  // counts as 0 on the shown page.
  const TCase cases[] = {
      {"XYZ", letter, "/Dest [{P1} /XYZ 72 700 null]", true, 2, 96, 123},
      {"XYZ with a null top", letter, "/Dest [{P1} /XYZ 72 null 2]", true, 2, 96, 0},
      {"XYZ with null sides", letter, "/Dest [{P1} /XYZ null null null]", true, 2, 0, 0},
      {"Fit", letter, "/Dest [{P1} /Fit]", true, 2, 0, 0},
      {"FitB", letter, "/Dest [{P1} /FitB]", true, 2, 0, 0},
      {"FitH", letter, "/Dest [{P1} /FitH 692]", true, 2, 0, 133},
      {"FitBH", letter, "/Dest [{P1} /FitBH 692]", true, 2, 0, 133},
      {"FitV", letter, "/Dest [{P1} /FitV 150]", true, 2, 200, 0},
      {"FitBV", letter, "/Dest [{P1} /FitBV 150]", true, 2, 200, 0},
      {"FitR", letter, "/Dest [{P1} /FitR 72 100 300 692]", true, 2, 96, 133},
      {"FitR from its top corner", letter, "/Dest [{P1} /FitR 300 692 72 100]", true, 2, 96, 133},
      {"page by index", letter, "/Dest [0 /XYZ 0 792 0]", true, 1, 0, 0},
      {"crop box off the origin", "/MediaBox [0 0 612 992] /CropBox [50 100 562 892]",
       "/Dest [{P1} /XYZ 122 792 null]", true, 2, 96, 133},
      {"rotated 90", letter + " /Rotate 90", "/Dest [{P1} /XYZ 72 700 null]", true, 2, 933, 96},
      {"rotated 180", letter + " /Rotate 180", "/Dest [{P1} /XYZ 72 700 null]", true, 2, 720, 933},
      {"rotated 270", letter + " /Rotate -90", "/Dest [{P1} /XYZ 72 700 null]", true, 2, 123, 720},
      {"rotated 90 without a top", letter + " /Rotate 90", "/Dest [{P1} /FitV 72]", true, 2, 0, 96},
      {"no such page", letter, "/Dest [7 /Fit]", false, 0, 0, 0},
      {"GoTo action", letter, "/A << /S /GoTo /D [{P1} /XYZ 72 700 null] >>", true, 2, 96, 123},
      {"GoTo action to FitBH", letter, "/A << /S /GoTo /D [{P1} /FitBH 692] >>", true, 2, 0, 133},
      {"GoTo action to FitR", letter, "/A << /S /GoTo /D [{P1} /FitR 72 100 300 692] >>", true, 2, 96, 133},
      {"GoTo action without a destination", letter, "/A << /S /GoTo >>", false, 0, 0, 0},
      {"URI action", letter, "/A << /S /URI /URI (https://example.org) >>", false, 0, 0, 0},
      {"action whose type is no name", letter, "/A << /S (GoTo) /D [{P1} /Fit] >>", false, 0, 0, 0},
      {"no target", letter, "", false, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The case's page comes second, so a target that wrongly fell back to the first page would
    // show in PageNumber.
    auto document = Load(OutlineFile({kLetter, c.Page}, "<< /Type /Outlines /First {I0} >>",
                                     {"<< /Title (Target) /Parent {R} " + c.Target + " >>"}));
    TkwPDFOutline* node = document->GetBookmarkRoot()->GetChild();
    ASSERT_NE(node, nullptr);
    const TkwPageDestination* destination = node->GetDestination();
    ASSERT_EQ(destination != nullptr, c.Found);
    if (destination == nullptr) continue;
    EXPECT_EQ(destination->PageNumber, c.PageNumber);
    // Compared exactly, so the point must already be rounded to whole pixels.
    EXPECT_EQ(destination->X, c.X);
    EXPECT_EQ(destination->Y, c.Y);
    EXPECT_EQ(node->GetDestination(), destination);
  }
}

// A document that isn't loaded has no root at all, whereas a loaded one without /Outlines has an
// empty root, so its callers can ask for children without a null check.
TEST(TkwPDFOutlineTest, DocumentsWithoutAnOutline) {
  TkwvPDFDocument unloaded;
  EXPECT_EQ(unloaded.GetBookmarkRoot(), nullptr);

  const std::string plain = test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", test::Page(2, kLetter)});
  auto document = Load(plain);
  ASSERT_NE(document->GetBookmarkRoot(), nullptr);
  EXPECT_EQ(document->GetBookmarkRoot()->GetChild(), nullptr);
  EXPECT_EQ(document->GetBookmarkRoot()->GetTitle(), u"");
  EXPECT_EQ(document->GetBookmarkRoot()->GetDestination(), nullptr);
}

TEST(TkwPDFOutlineTest, ANewLoadReplacesTheTree) {
  auto document = Load(Siblings(3));
  // Asks for the tree before the second load, so that a root kept from the first file would be
  // noticed below.
  ASSERT_NE(document->GetBookmarkRoot()->GetChild(), nullptr);
  const std::string other = Siblings(1);
  document->LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(other.begin(), other.end())), u"", true);
  TkwPDFOutline* first = document->GetBookmarkRoot()->GetChild();
  ASSERT_NE(first, nullptr);
  // The first title is "0" in both files; only the missing sibling tells the new tree from the old
  // one.
  EXPECT_EQ(first->GetNext(), nullptr);
}

}  // namespace
}  // namespace kw
