#include "kwvPDDictionary.h"

#include <gtest/gtest.h>

#include "PDTestStore.h"
#include "kwvMemoryStream.h"
#include "kwvPDArray.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

std::unique_ptr<TkwPDInteger> Int(int value) { return std::make_unique<TkwPDInteger>(value); }

int IntAt(TkwPDBaseObject* object) { return dynamic_cast<TkwPDInteger&>(*object).GetValue(); }

TEST(TkwPDDictionaryTest, FirstLookUpSortsTheEntries) {
  TkwPDDictionary dict(nullptr);
  dict.Add("b", Int(1));
  dict.Add("a", Int(2));
  EXPECT_EQ(dict.GetKey(0), "b");
  EXPECT_EQ(IntAt(dict.GetValue(0)), 1);
  EXPECT_EQ(dict.GetValue(2), nullptr);
  EXPECT_EQ(dict.GetKey(-1), "");

  EXPECT_EQ(IntAt(dict.LookUp("a")), 2);
  EXPECT_EQ(dict.GetKey(0), "a");
  EXPECT_EQ(dict.GetKey(1), "b");

  // Later additions append until the next look-up; bytes order case-sensitively ("B" < "a").
  dict.Add("B", Int(3));
  EXPECT_EQ(dict.GetKey(2), "B");
  EXPECT_EQ(dict.LookUp("missing"), nullptr);
  EXPECT_EQ(dict.GetKey(0), "B");
  dict.SetKey(0, "z");
  EXPECT_EQ(IntAt(dict.LookUp("z")), 3);
  EXPECT_EQ(dict.GetKey(2), "z");
}

TEST(TkwPDDictionaryTest, DuplicateKeysAnswerTheFirst) {
  TkwPDDictionary dict(nullptr);
  dict.Add("K", Int(1));
  dict.Add("A", Int(0));
  dict.Add("K", Int(2));
  EXPECT_EQ(IntAt(dict.LookUp("K")), 1);
  dict.Remove("K");
  EXPECT_EQ(dict.GetLength(), 2);
  EXPECT_EQ(IntAt(dict.LookUp("K")), 2);
  dict.SetKeyValue("K", Int(3));
  EXPECT_EQ(dict.GetLength(), 2);
  EXPECT_EQ(IntAt(dict.LookUp("K")), 3);
}

TEST(TkwPDDictionaryTest, LookUpFollowsReferencesThroughTheStore) {
  PDTestStore store;
  store.Put(5, Int(55));
  TkwPDDictionary dict(&store);
  dict.Add("Ref", std::make_unique<TkwPDIndirectRef>(5, 3));  // the generation is not compared
  dict.Add("Dangling", std::make_unique<TkwPDIndirectRef>(6, 0));

  EXPECT_EQ(IntAt(dict.LookUp("Ref")), 55);
  EXPECT_TRUE(dict.LookupRefObj("Ref")->IsIndirectRef());
  EXPECT_EQ(dict.LookUp("Dangling"), nullptr);
  EXPECT_TRUE(dict.GetValueRefObj(0)->IsIndirectRef());

  // Clones belong to the caller; the store keeps its own object.
  auto clone = dict.LookUpClone("Ref");
  EXPECT_EQ(IntAt(clone.get()), 55);
  EXPECT_NE(clone.get(), store.GetObject(5));
  EXPECT_TRUE(dict.LookUpClone("Dangling")->IsNull());
  EXPECT_TRUE(dict.LookUpClone("Nothing")->IsNull());
  EXPECT_TRUE(dict.LookupRefObjClone("Ref")->IsIndirectRef());

  // Without a store the reference comes back as stored.
  TkwPDDictionary loose(nullptr);
  loose.Add("Ref", std::make_unique<TkwPDIndirectRef>(5, 0));
  EXPECT_TRUE(loose.LookUp("Ref")->IsIndirectRef());
}

TEST(TkwPDDictionaryTest, SetValueHandsBackTheReplacedValue) {
  TkwPDDictionary dict(nullptr);
  dict.Add("A", Int(1));
  auto old = dict.SetValue(0, Int(2));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(IntAt(old.get()), 1);
  EXPECT_EQ(IntAt(dict.LookUp("A")), 2);

  // Ignoring the answer frees it (LeakSanitizer checks); setting the entry's own value keeps it.
  dict.SetValue(0, Int(3));
  TkwPDBaseObject* current = dict.GetValue(0);
  EXPECT_EQ(dict.SetValue(0, std::unique_ptr<TkwPDBaseObject>(current)), nullptr);
  EXPECT_EQ(IntAt(dict.GetValue(0)), 3);
  EXPECT_EQ(IntAt(dict.SetValue(5, Int(9)).get()), 9);  // outside the range the value comes back
}

TEST(TkwPDDictionaryTest, ChangedFlags) {
  TkwPDDictionary dict(nullptr);
  EXPECT_TRUE(dict.GetIsChanged());
  dict.SetIsChanged(false);
  dict.Remove("absent");
  EXPECT_FALSE(dict.GetIsChanged());
  dict.SetValue(0, Int(1));
  EXPECT_FALSE(dict.GetIsChanged());
  dict.Add("A", Int(1));
  EXPECT_TRUE(dict.GetIsChanged());
  dict.SetIsChanged(false);
  dict.Remove("A");
  EXPECT_TRUE(dict.GetIsChanged());

  // A key that is not a name adds nothing; its value is freed.
  dict.Add(Int(4).get(), Int(5));
  EXPECT_EQ(dict.GetLength(), 0);
  const TkwPDName key("N");
  dict.Add(&key, Int(6));
  EXPECT_EQ(IntAt(dict.LookUp("N")), 6);
}

TEST(TkwPDDictionaryTest, CloneIsDeepAndSortedAssignAppends) {
  TkwPDDictionary dict(7, 0, nullptr);
  dict.Add("Type", std::make_unique<TkwPDName>("Page"));
  dict.Add("Inner", std::make_unique<TkwPDDictionary>(nullptr));
  dict.SetIsChanged(false);

  auto copy = dict.Clone();
  auto& clone = dynamic_cast<TkwPDDictionary&>(*copy);
  EXPECT_EQ(clone.GetObjNumber(), 7u);
  EXPECT_TRUE(clone.GetIsChanged());
  EXPECT_EQ(clone.GetKey(0), "Inner");  // sorted as for a look-up
  EXPECT_EQ(dict.GetKey(0), "Type");    // the source keeps its order
  dynamic_cast<TkwPDDictionary*>(clone.LookUp("Inner"))->Add("X", Int(1));
  EXPECT_EQ(dynamic_cast<TkwPDDictionary*>(dict.LookUp("Inner"))->GetLength(), 0);
  EXPECT_TRUE(clone.IsDict("Page"));
  EXPECT_FALSE(clone.IsDict("Pages"));

  TkwPDDictionary target(nullptr);
  target.Add("Z", Int(0));
  target.Assign(dict);
  EXPECT_EQ(target.GetObjNumber(), 7u);
  ASSERT_EQ(target.GetLength(), 3);
  EXPECT_EQ(target.GetKey(0), "Z");
  EXPECT_NE(target.LookUp("Inner"), dict.LookUp("Inner"));

  target.Assign(target);  // doubles the entries and stops
  EXPECT_EQ(target.GetLength(), 6);
}

TEST(TkwPDDictionaryTest, IndirectRefsOfNestedContainersButNotStreams) {
  TkwPDDictionary dict(nullptr);
  dict.Add("A", std::make_unique<TkwPDIndirectRef>(1, 0));
  auto array = std::make_unique<TkwPDArray>(nullptr);
  array->Add(std::make_unique<TkwPDIndirectRef>(2, 0));
  auto inner = std::make_unique<TkwPDDictionary>(nullptr);
  inner->Add("C", std::make_unique<TkwPDIndirectRef>(3, 0));
  array->Add(std::move(inner));
  dict.Add("B", std::move(array));
  auto streamDict = std::make_unique<TkwPDDictionary>(nullptr);
  streamDict->Add("Length", std::make_unique<TkwPDIndirectRef>(4, 0));
  dict.Add("S", std::make_unique<TkwPDStream>(nullptr, std::move(streamDict)));

  RefList<TkwPDBaseObject> refs;
  dict.GetIndirectRefs(refs);
  ASSERT_EQ(refs.GetCount(), 3);
  EXPECT_EQ(refs[0]->GetObjNumber(), 1u);
  EXPECT_EQ(refs[1]->GetObjNumber(), 2u);
  EXPECT_EQ(refs[2]->GetObjNumber(), 3u);
}

}  // namespace
}  // namespace kw
