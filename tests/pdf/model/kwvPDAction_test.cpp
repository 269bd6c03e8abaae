/*
 * Loads three-page documents whose extra objects are action dictionaries, wraps those objects in
 * actions and checks the type, the destination and the follow-up actions they report. The catalog
 * is object 1, the page tree 2 and the pages 3 to 5, so the first extra body is object 6 and a
 * reference to 4 0 R means page 2. Expected results depend on this numbering: inserting a body
 * shifts the objects after it. Other tests build actions without a dictionary, from a type or a
 * destination alone.
 */
#include "kwvPDAction.h"

#include <gtest/gtest.h>

#include <array>

#include "NavigationTestUtil.h"
#include "kwExceptions.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDFileSpec.h"
#include "kwvPDInteger.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw::test {
namespace {

// The type is an exact, case-sensitive match on the name in /S: "goto" is as unknown as "Foo", and
// both give actionNone. A missing /S is tolerated in the same way, but an /S of the wrong kind,
// here a string, throws.
TEST(TkwPDActionTest, TypeFromS) {
  using enum TkwPDActionType;
  const std::pair<const char*, TkwPDActionType> cases[] = {
      {"GoTo", actionGoTo},           {"GoToR", actionGoToR},         {"GoToE", actionGoToE},
      {"Launch", actionLaunch},       {"Thread", actionThread},       {"URI", actionURI},
      {"Sound", actionSound},         {"Movie", actionMovie},         {"Hide", actionHide},
      {"Named", actionNamed},         {"SubmitForm", actionSubmitForm}, {"ResetForm", actionResetForm},
      {"ImportData", actionImportData}, {"JavaScript", actionJavaScript}, {"SetOCGState", actionSetOCGState},
      {"Rendition", actionRendition}, {"Trans", actionTrans},         {"GoTo3DView", actionGoTo3DView},
      {"Foo", actionNone},            {"goto", actionNone}};
  std::vector<std::string> bodies;
  for (const auto& [name, type] : cases) bodies.push_back("<< /S /" + std::string(name) + " >>");
  bodies.push_back("<< /Type /Action >>");
  bodies.push_back("<< /S (GoTo) >>");
  bodies.push_back("<< /S 99 0 R >>");
  TModelDoc m(ThreePages({}, bodies));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    TkwPDAction action(&m.Doc, nullptr, Object(m.Doc, static_cast<std::uint32_t>(6 + i)));
    EXPECT_EQ(action.GetActionType(), cases[i].second);
  }
  // The table has 20 rows, objects 6 to 25, so next is 26. Objects 26, 27 and 28 are the
  // dictionary without /S, the one with a string and the one with a dangling reference.
  const auto next = static_cast<std::uint32_t>(6 + std::size(cases));
  TkwPDAction noType(&m.Doc, nullptr, Object(m.Doc, next));
  EXPECT_EQ(noType.GetActionType(), actionNone);
  TkwPDAction stringType(&m.Doc, nullptr, Object(m.Doc, next + 1));
  // The inner catch checks the message and throws the exception again, because EXPECT_THROW sees
  // only the type.
  EXPECT_THROW(
      {
        try {
          (void)stringType.GetActionType();
        } catch (const ExBadPDFAction& e) {
          EXPECT_STREQ(e.what(), "Bad Action object");
          throw;
        }
      },
      ExBadPDFAction);
  // A reference to nothing is no /S at all.
  TkwPDAction missing(&m.Doc, nullptr, Object(m.Doc, next + 2));
  EXPECT_EQ(missing.GetActionType(), actionNone);
  // A type that has been set takes the place of the one in the dictionary, so the call that threw
  // above now answers without an exception.
  stringType.SetActionType(actionURI);
  EXPECT_EQ(stringType.GetActionType(), actionURI);
  TkwPDAction typed(&m.Doc, nullptr, actionLaunch);
  EXPECT_EQ(typed.GetActionType(), actionLaunch);
}

// Checks how a /D array or name is turned into a page, a display kind and four sides. PageNumber
// answers 0 for a destination without a page.
TEST(TkwPDActionTest, ExplicitDestination) {
  using enum TkwPageDisplayOptions;
  struct TCase {
    const char* D;
    int Page;
    TkwPageDisplayOptions Kind;
    std::array<double, 4> Sides;  // Left, Top, Right, Bottom
  };
  // The sides are stored as left, top, right, bottom, so /FitR 10 20 300 400 becomes {10, 400,
  // 300, 20}. /XYZ puts left and top first and its zoom in the third place, where null reads as 0.
  // /FitBH has only a top, so 12 lands in the second place. An unknown kind in an array keeps the
  // page but ignores its numbers and sets every side to -1, whereas an unknown bare name leaves
  // them at 0.
  const TCase cases[] = {
      // The action reads FitR as left, bottom, right, top.
      {"[4 0 R /FitR 10 20 300 400]", 2, FitRect, {10, 400, 300, 20}},
      {"[3 0 R /XYZ 100 700 null]", 1, FitZoom, {100, 700, 0, 0}},
      {"[5 0 R /FitBH 12]", 3, FitBoundingBoxHeight, {0, 12, 0, 0}},
      // A page index is not a page reference here.
      {"[1 /Fit]", 0, FitAll, {0, 0, 0, 0}},
      {"[3 0 R /Bogus 1 2 3 4]", 1, None, {-1, -1, -1, -1}},
      // A bare kind name: no page, every side 0.
      {"/FitH", 0, FitHeight, {0, 0, 0, 0}},
      {"/NotAKind", 0, None, {0, 0, 0, 0}},
  };
  std::vector<std::string> bodies;
  for (const TCase& c : cases) bodies.push_back("<< /S /GoTo /D " + std::string(c.D) + " >>");
  bodies.push_back("<< /S /GoTo /D 12 >>");
  bodies.push_back("<< /S /URI >>");
  TModelDoc m(ThreePages({}, bodies));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.D);
    TkwPDAction action(&m.Doc, nullptr, Object(m.Doc, static_cast<std::uint32_t>(6 + i)));
    TkwvPDFDestination* dest = action.GetDestination();
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(PageNumber(dest->GetPage()), c.Page);
    EXPECT_EQ(dest->GetDisplayOptions(), c.Kind);
    EXPECT_EQ(Sides(dest->GetRect()), c.Sides);
  }
  // The seven rows fill objects 6 to 12, so 13 holds the numeric /D and 14 has no /D. Neither
  // yields a destination object, unlike an unknown name, which yields one with kind None.
  TkwPDAction number(&m.Doc, nullptr, Object(m.Doc, static_cast<std::uint32_t>(6 + std::size(cases))));
  EXPECT_EQ(number.GetDestination(), nullptr);
  TkwPDAction noD(&m.Doc, nullptr, Object(m.Doc, static_cast<std::uint32_t>(7 + std::size(cases))));
  EXPECT_EQ(noD.GetDestination(), nullptr);
}

// GetDestination reads /D on every call but keeps one destination object, so a pointer obtained
// earlier stays usable and shows the newer values after the next successful read.
TEST(TkwPDActionTest, DestinationIsReadAgainIntoTheSameObject) {
  TModelDoc m(ThreePages({}, {"<< /S /GoTo /D [3 0 R /XYZ 1 2 3] >>"}));
  auto* dict = static_cast<TkwPDDictionary*>(Object(m.Doc, 6));
  TkwPDAction action(&m.Doc, nullptr, dict);
  TkwvPDFDestination* first = action.GetDestination();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PageNumber(first->GetPage()), 1);
  dict->Remove("D");
  dict->Add("D", std::make_unique<TkwPDInteger>(1));
  EXPECT_EQ(action.GetDestination(), first);  // unusable: unchanged
  // The number now in /D cannot be read as a destination, so the values of the earlier /XYZ 1 2 3
  // are still there.
  EXPECT_EQ(Sides(first->GetRect()), (std::array<double, 4>{1, 2, 3, 0}));
  TModelDoc other(ThreePages({}, {"<< /S /GoTo /D [5 0 R /FitV 9] >>"}));
  // The same action over a new dictionary updates its destination in place.
  action.SetBaseObject(Object(other.Doc, 6));
  // The new /D names object 5 of the second document, so the action is given that document
  // together with its dictionary.
  action.SetParentDoc(&other.Doc);
  EXPECT_EQ(action.GetDestination(), first);
  EXPECT_EQ(PageNumber(first->GetPage()), 3);
  EXPECT_EQ(first->GetDisplayOptions(), TkwPageDisplayOptions::FitWidth);
  // Only the left side comes from /FitV 9. The zeros show that the old 2 and 3 were cleared and
  // not left over from the first read.
  EXPECT_EQ(Sides(first->GetRect()), (std::array<double, 4>{9, 0, 0, 0}));
}

// A /D string or name is looked up in the name tree under /Names /Dests. The name /chapter finds
// the string key (chapter), so both spellings share one tree. The value may be the array itself or
// a dictionary holding it in /D: (intro) leads to [4 0 R /XYZ 5 6 0], which is page 2 with sides
// {5, 6, 0, 0}.
TEST(TkwPDActionTest, NamedDestination) {
  // The name tree 10 has its pairs in the second kid, a dictionary value and an array value.
  TModelDoc m(ThreePages("/Names << /Dests 10 0 R >>",
                         {"<< /S /GoTo /D (intro) >>", "<< /S /GoTo /D /chapter >>", "<< /S /GoTo /D <6E6F6E65> >>",
                          "<< /S /GoTo /D /Fit >>", "<< /Kids [11 0 R 12 0 R] >>", "<< /Names [(aaa) [3 0 R /Fit]] >>",
                          "<< /Names [(chapter) [5 0 R /FitR 1 2 3 4] (intro) << /D [4 0 R /XYZ 5 6 0] >>] >>"}));
  TkwPDAction intro(&m.Doc, nullptr, Object(m.Doc, 6));
  ASSERT_NE(intro.GetDestination(), nullptr);
  EXPECT_EQ(PageNumber(intro.GetDestination()->GetPage()), 2);
  EXPECT_EQ(Sides(intro.GetDestination()->GetRect()), (std::array<double, 4>{5, 6, 0, 0}));
  TkwPDAction chapter(&m.Doc, nullptr, Object(m.Doc, 7));
  ASSERT_NE(chapter.GetDestination(), nullptr);
  EXPECT_EQ(PageNumber(chapter.GetDestination()->GetPage()), 3);
  EXPECT_EQ(Sides(chapter.GetDestination()->GetRect()), (std::array<double, 4>{1, 4, 3, 2}));
  // An unresolved string goes nowhere; an unresolved name is read as a kind name.
  TkwPDAction unknown(&m.Doc, nullptr, Object(m.Doc, 8));
  EXPECT_EQ(unknown.GetDestination(), nullptr);
  TkwPDAction kind(&m.Doc, nullptr, Object(m.Doc, 9));
  ASSERT_NE(kind.GetDestination(), nullptr);
  EXPECT_EQ(kind.GetDestination()->GetDisplayOptions(), TkwPageDisplayOptions::FitAll);
  EXPECT_EQ(kind.GetDestination()->GetPage(), nullptr);
}

// Actions can be built without document or dictionary. The destination is moved in, so the action
// owns it and the raw pointer kept here is valid only as long as the action lives; the destination
// document is passed by plain pointer. Giving a destination does not set a type: the action still
// reports actionNone.
TEST(TkwPDActionTest, WithoutDictionary) {
  auto dest = std::make_unique<TkwvPDFDestination>();
  TkwvPDFDestination* given = dest.get();
  TkwPDFDocumentHandler destDoc;
  TkwPDAction action(nullptr, nullptr, std::move(dest), &destDoc);
  EXPECT_EQ(action.GetDestination(), given);
  EXPECT_EQ(action.GetDestDoc(), &destDoc);
  EXPECT_EQ(action.GetAllActions(), nullptr);
  EXPECT_EQ(action.GetActionType(), TkwPDActionType::actionNone);
  TkwPDAction launch(nullptr, nullptr, TkwPDActionType::actionLaunch, std::make_unique<TkwPDFileSpec>());
  EXPECT_EQ(launch.GetActionType(), TkwPDActionType::actionLaunch);
  EXPECT_EQ(launch.GetFileSpec(), nullptr);
  EXPECT_EQ(launch.GetDestination(), nullptr);
}

// Types of the directly following actions only, without descending into theirs. A missing list and
// an empty one both give an empty vector, so tests that care about the difference must call
// GetAllActions themselves.
std::vector<TkwPDActionType> NextTypes(TkwPDAction& action) {
  std::vector<TkwPDActionType> types;
  if (TkwPDActionList* list = action.GetAllActions())
    for (const auto& next : *list) types.push_back(next->GetActionType());
  return types;
}

// /Next may be one dictionary, a reference or an array, and nested arrays are flattened in order:
// object 6 gives URI, then GoTo. References that lead back to an array or action already being
// followed are dropped, so reading ends on cyclic input.
TEST(TkwPDActionTest, NextActions) {
  using enum TkwPDActionType;
  TModelDoc m(ThreePages({}, {
      "<< /S /GoTo /Next [<< /S /URI >> [<< /S /GoTo >>]] >>",  // 6
      "<< /S /GoTo /Next << /S /Named >> >>",                   // 7
      "<< /S /GoTo /Next 9 0 R >>",                             // 8
      "[9 0 R << /S /Hide >> [[9 0 R]] 13 0 R]",                // 9: holds itself
      "<< /S /URI /Next 10 0 R >>",                             // 10: follows itself
      "<< /S /URI /Next 12 0 R >>",                             // 11 -> 12 -> 11
      "<< /S /Launch /Next [11 0 R 13 0 R] >>",                 // 12
      "<< /S /Trans >>",                                        // 13
      "<< /S /GoTo /Next 5 >>",                                 // 14
      "<< /S /GoTo >>",                                         // 15
  }));
  // Object 8 reaches array 9, whose two references to itself are skipped, leaving Hide and the
  // Trans of object 13. Object 10 follows itself and object 14 has a number as /Next: both give a
  // list that exists but is empty, while object 15, without /Next, gives no list at all.
  const struct {
    std::uint32_t Object;
    std::vector<TkwPDActionType> Types;
  } cases[] = {{6, {actionURI, actionGoTo}}, {7, {actionNamed}}, {8, {actionHide, actionTrans}}, {10, {}}, {14, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Object);
    TkwPDAction action(&m.Doc, nullptr, Object(m.Doc, c.Object));
    EXPECT_EQ(NextTypes(action), c.Types);
    ASSERT_NE(action.GetAllActions(), nullptr);
    // Repeated calls must answer the same list object, so pointers taken from it are not replaced
    // by a second call.
    EXPECT_EQ(action.GetAllActions(), action.GetAllActions());
  }
  TkwPDAction none(&m.Doc, nullptr, Object(m.Doc, 15));
  EXPECT_EQ(none.GetAllActions(), nullptr);
  // The chain 11 -> 12 -> back to 11 ends: 12 lists only 13.
  TkwPDAction chain(&m.Doc, nullptr, Object(m.Doc, 11));
  ASSERT_EQ(NextTypes(chain), std::vector<TkwPDActionType>{actionLaunch});
  TkwPDAction& second = *(*chain.GetAllActions())[0];
  // A following action has the action that listed it as its parent, which links the chain
  // backwards as well.
  EXPECT_EQ(second.GetParentElement(), &chain);
  EXPECT_EQ(NextTypes(second), std::vector<TkwPDActionType>{actionTrans});
}

}  // namespace
}  // namespace kw::test
