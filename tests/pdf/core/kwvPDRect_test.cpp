#include "kwvPDRect.h"

#include <gtest/gtest.h>

#include "kwvPDArray.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"

namespace kw {
namespace {

TEST(TkwPDRectTest, LinkedArrayTakesWrittenSides) {
  TkwPDArray box(nullptr);
  box.Add(std::make_unique<TkwPDInteger>(0));
  box.Add(std::make_unique<TkwPDInteger>(0));
  box.Add(std::make_unique<TkwPDReal>(612.5L));
  box.Add(std::make_unique<TkwPDInteger>(792));
  TkwPDRect rect(&box);
  EXPECT_DOUBLE_EQ(rect.GetRight(), 612.5);
  EXPECT_DOUBLE_EQ(rect.GetBottom(), 792.0);
  EXPECT_FALSE(rect.GetIsValid());

  rect.SetRight(600.4);
  EXPECT_DOUBLE_EQ(static_cast<double>(dynamic_cast<TkwPDReal*>(box.Get(2))->GetValue()), 600.4);
  rect.SetTop(791.5);  // halves go to the even neighbour
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(box.Get(1))->GetValue(), 792);
  rect.SetLeft(2.5);
  EXPECT_EQ(dynamic_cast<TkwPDInteger*>(box.Get(0))->GetValue(), 2);
  EXPECT_TRUE(rect.GetIsValid());
  EXPECT_DOUBLE_EQ(rect.GetTop(), 791.5);

  const auto copy = rect.Clone();
  EXPECT_EQ(copy->GetArray(), nullptr);
  EXPECT_TRUE(copy->GetIsValid());
  EXPECT_DOUBLE_EQ(copy->GetRight(), 600.4);
}

TEST(TkwPDRectTest, ShortOrOddArrays) {
  TkwPDArray odd(nullptr);
  odd.Add(std::make_unique<TkwPDName>("x"));
  odd.Add(std::make_unique<TkwPDReal>(5.0L));
  TkwPDRect rect(&odd);
  EXPECT_DOUBLE_EQ(rect.GetLeft(), 0.0);
  EXPECT_DOUBLE_EQ(rect.GetTop(), 5.0);
  EXPECT_DOUBLE_EQ(rect.GetBottom(), 0.0);
  rect.SetValues(1, 2, 3, 4);  // the name and the missing elements are left alone
  EXPECT_TRUE(odd.Get(0)->IsName("x"));
  EXPECT_EQ(odd.GetLength(), 2);

  TkwPDRect blank;
  EXPECT_DOUBLE_EQ(blank.GetLeft(), -1.0);
  EXPECT_FALSE(blank.GetIsValid());
  blank.Assign(rect);
  EXPECT_DOUBLE_EQ(blank.GetBottom(), 4.0);
  EXPECT_TRUE(blank.GetIsValid());
  TkwPDRect unlinked(nullptr);
  EXPECT_DOUBLE_EQ(unlinked.GetRight(), 0.0);
}

}  // namespace
}  // namespace kw
