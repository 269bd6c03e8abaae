#include "Lists.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

struct Counted {
  explicit Counted(int& alive) : FAlive(alive) { ++FAlive; }
  ~Counted() { --FAlive; }
  int& FAlive;
};

TEST(ListsTest, ObjectListOwnsItsEntries) {
  int alive = 0;
  {
    ObjectList<Counted> list;
    Counted* a = list.Add(std::make_unique<Counted>(alive));
    list.Add(std::make_unique<Counted>(alive));
    list.Insert(0, std::make_unique<Counted>(alive));
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(list.IndexOf(a), 1);
    auto taken = list.Extract(1);  // handed back, not freed
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(list.GetCount(), 2);
    list.Delete(0);
    EXPECT_EQ(alive, 2);
    EXPECT_THROW(list.GetItem(5), EArgumentOutOfRangeException);
    EXPECT_THROW(list.Insert(4, nullptr), EArgumentOutOfRangeException);
  }
  EXPECT_EQ(alive, 0);
}

TEST(ListsTest, RefListFreesNothing) {
  int alive = 0;
  Counted a(alive), b(alive);
  {
    RefList<Counted> list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    EXPECT_EQ(list.Remove(&a), 0);  // the first occurrence only
    EXPECT_EQ(list.IndexOf(&a), 1);
    EXPECT_THROW(list.GetItem(-1), EArgumentOutOfRangeException);
  }
  EXPECT_EQ(alive, 2);
}

}  // namespace
}  // namespace kw
