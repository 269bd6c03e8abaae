#include "kwvPDArray.h"

#include <gtest/gtest.h>

#include "PDTestStore.h"
#include "kwvPDBoolean.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"

namespace kw {
namespace {

std::unique_ptr<TkwPDInteger> Int(int value) { return std::make_unique<TkwPDInteger>(value); }

int IntAt(const TkwPDBaseObject* object) { return dynamic_cast<const TkwPDInteger&>(*object).GetValue(); }

TEST(TkwPDArrayTest, ClonesShareTheirElements) {
  auto original = std::make_unique<TkwPDArray>(nullptr, 4, 0);
  original->Add(Int(1));
  EXPECT_TRUE(original->GetIsChanged());
  auto copy = original->Clone();
  auto& clone = dynamic_cast<TkwPDArray&>(*copy);
  EXPECT_EQ(clone.GetObjNumber(), 4u);
  EXPECT_TRUE(clone.GetIsChanged());

  clone.Add(Int(2));
  EXPECT_EQ(original->GetLength(), 2);
  EXPECT_EQ(original->GetRefObj(1), clone.GetRefObj(1));

  // The shared core lives until the last array over it goes.
  original.reset();
  EXPECT_EQ(IntAt(clone.Get(0)), 1);
  EXPECT_EQ(IntAt(clone.Get(1)), 2);
}

TEST(TkwPDArrayTest, AssignCopiesInDepth) {
  TkwPDArray source(nullptr, 3, 0);
  source.Add(std::make_unique<TkwPDBoolean>(true, 8, 0));
  auto inner = std::make_unique<TkwPDArray>(nullptr);
  inner->Add(Int(5));
  source.Add(std::move(inner));
  source.Add(std::make_unique<TkwPDName>("N"));

  TkwPDArray target(nullptr);
  target.Assign(source);
  EXPECT_EQ(target.GetObjNumber(), 3u);
  ASSERT_EQ(target.GetLength(), 3);
  EXPECT_NE(target.GetRefObj(1), source.GetRefObj(1));
  dynamic_cast<TkwPDArray*>(target.Get(1))->Add(Int(6));
  EXPECT_EQ(dynamic_cast<TkwPDArray*>(source.Get(1))->GetLength(), 1);
  EXPECT_EQ(target.Get(0)->GetObjNumber(), kPDDirectNumber);  // a boolean is copied by value only
  EXPECT_TRUE(target.Get(2)->IsName("N"));

  auto shared = source.Clone();
  source.Assign(*shared);  // the same core on both sides: appends the three once
  EXPECT_EQ(source.GetLength(), 6);
}

TEST(TkwPDArrayTest, IndexRules) {
  PDTestStore store;
  store.Put(9, Int(99));
  TkwPDArray array(&store);
  array.Add(std::make_unique<TkwPDIndirectRef>(9, 0));
  array.Add(Int(1));
  array.Add(nullptr);  // kept as a null, so every element is an object
  EXPECT_TRUE(array.Get(2)->IsNull());

  EXPECT_EQ(IntAt(array.Get(0)), 99);
  EXPECT_TRUE(array.GetRefObj(0)->IsIndirectRef());
  EXPECT_EQ(IntAt(array.GetClone(0).get()), 99);
  EXPECT_EQ(array.Get(3), nullptr);
  EXPECT_EQ(array.Get(-1), nullptr);
  EXPECT_TRUE(array.GetClone(3)->IsNull());
  EXPECT_TRUE(array.GetRefObjClone(-1)->IsNull());

  array.SetIsChanged(false);
  array.SetValue(Int(7), 1);
  EXPECT_EQ(IntAt(array.Get(1)), 7);
  EXPECT_EQ(array.GetLength(), 3);
  EXPECT_FALSE(array.GetIsChanged());
  array.SetValue(Int(8), 3);  // at the end it appends
  EXPECT_EQ(array.GetLength(), 4);
  EXPECT_THROW(array.SetValue(Int(0), 5), EArgumentOutOfRangeException);
  EXPECT_THROW(array.Insert(Int(0), -1), EArgumentOutOfRangeException);

  array.Remove(10);
  EXPECT_EQ(array.GetLength(), 4);
  array.Insert(Int(0), 0);
  array.Remove(0);
  EXPECT_TRUE(array.GetIsChanged());
  EXPECT_EQ(IntAt(array.Get(0)), 99);
}

TEST(TkwPDArrayTest, IndirectRefsStopAtASelfContainingArray) {
  TkwPDArray array(nullptr);
  array.Add(std::make_unique<TkwPDIndirectRef>(1, 0));
  auto self = array.Clone();
  array.Add(std::move(self));  // the core now holds an array over itself
  RefList<TkwPDBaseObject> refs;
  array.GetIndirectRefs(refs);
  EXPECT_GT(refs.GetCount(), 1);
  array.Remove(1);  // break the cycle so the core can be freed
}

}  // namespace
}  // namespace kw
