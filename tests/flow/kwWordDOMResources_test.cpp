/*
 * Checks that resources get unique ids, that a collection finds them by name or by id, and that
 * ownership moves cleanly in and out of it. A test creates a resource, which takes its id at once,
 * then moves it into a collection and keeps only the raw pointer or the id for later checks.
 * Adding answers that raw pointer, or null on refusal, and removing hands the ownership back. The
 * id source is shared by every collection and thread in the process.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Streams.h"
#include "kwWordDOMResources.h"

namespace kw {
namespace {

std::unique_ptr<MemoryStream> StreamOf(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryStream>(std::move(bytes));
}

TEST(FlowModelResources, RegistrationByIdAndName) {
  auto first = std::make_unique<TkwImageResource>(u"word/media/image1.png");
  auto second = std::make_unique<TkwResource>(u"");
  // Ids are handed out one after another at construction, so this holds only while nothing else
  // creates a resource between the two lines above.
  EXPECT_EQ(second->GetResourceId(), first->GetResourceId() + 1);
  EXPECT_EQ(first->GetResourceLocation(), TkwResourceLoc::rlFile);
  const int firstId = first->GetResourceId();
  const int secondId = second->GetResourceId();

  TkwResourceCollection collection;
  TkwResource* added = collection.AddResource(std::move(first));
  ASSERT_NE(added, nullptr);
  ASSERT_NE(collection.AddResource(std::move(second)), nullptr);
  EXPECT_EQ(collection.GetResource(u"word/media/image1.png"), added);
  EXPECT_EQ(collection.GetResource(firstId), added);
  // An empty name registers by id only.
  EXPECT_TRUE(collection.ContainsResource(secondId));
  // The second resource has an empty name, yet looking up an empty name must not find it.
  EXPECT_FALSE(collection.ContainsResource(UnicodeString()));
  EXPECT_EQ(collection.GetResource(UnicodeString()), nullptr);

  // A name registered already is refused, whatever the id; the refused resource is freed.
  auto sameName = std::make_unique<TkwResource>(u"word/media/image1.png");
  // The id is read before the move, because the refused resource no longer exists after the call.
  const int sameNameId = sameName->GetResourceId();
  EXPECT_EQ(collection.AddResource(std::move(sameName)), nullptr);
  EXPECT_FALSE(collection.ContainsResource(sameNameId));
  EXPECT_EQ(collection.GetResource(u"word/media/image1.png"), added);
  EXPECT_EQ(collection.AddResource(nullptr), nullptr);

  // The list follows the order of adding, and the refused resource left no entry in it.
  const RefList<TkwResource> all = collection.GetEnumerator();
  ASSERT_EQ(all.GetCount(), 2);
  EXPECT_EQ(all[0]->GetResourceId(), firstId);
  EXPECT_EQ(all[1]->GetResourceId(), secondId);
  EXPECT_EQ(collection.GetResource(-1), nullptr);
}

TEST(FlowModelResources, RemovalHandsTheResourceBackAndSaysWhetherItRemoved) {
  TkwResourceCollection collection;
  TkwResource* named = collection.AddResource(std::make_unique<TkwResource>(u"a"));
  TkwResource* byId = collection.AddResource(std::make_unique<TkwResource>(u"b"));
  // Kept as a number because byId dangles once the removal by id below has dropped its temporary
  // owner.
  const int byIdNumber = byId->GetResourceId();

  std::unique_ptr<TkwResource> removed = collection.RemoveResource(u"a");
  EXPECT_EQ(removed.get(), named);
  EXPECT_FALSE(collection.ContainsResource(u"a"));
  // Reading through named is valid only because removed now owns the resource.
  EXPECT_FALSE(collection.ContainsResource(named->GetResourceId()));
  EXPECT_EQ(collection.RemoveResource(u"a"), nullptr);

  EXPECT_EQ(collection.RemoveResource(byIdNumber).get(), byId);
  EXPECT_FALSE(collection.ContainsResource(u"b"));
  EXPECT_EQ(collection.RemoveResource(byIdNumber), nullptr);
  EXPECT_EQ(collection.GetEnumerator().GetCount(), 0);

  // A removed name can be registered again.
  EXPECT_NE(collection.AddResource(std::move(removed)), nullptr);
  collection.Clear();
  EXPECT_FALSE(collection.ContainsResource(u"a"));
}

// Every stream a resource is given is freed with it, an empty one included (the leak checker tells).
TEST(FlowModelResources, LocationFollowsTheLastSetterAndStreamsAreOwned) {
  TkwResourceCollection collection;
  auto resource = std::make_unique<TkwImageResource>(u"empty");
  resource->SetResourceStream(StreamOf({}));
  EXPECT_EQ(resource->GetResourceLocation(), TkwResourceLoc::rlStream);
  EXPECT_EQ(resource->GetResourceStream()->GetSize(), 0);
  resource->SetResourceFile(u"/tmp/picture.png");
  EXPECT_EQ(resource->GetResourceLocation(), TkwResourceLoc::rlFile);
  EXPECT_EQ(resource->GetResourceFile(), u"/tmp/picture.png");
  resource->SetResourceStream(StreamOf({1, 2, 3}));
  EXPECT_EQ(resource->GetResourceLocation(), TkwResourceLoc::rlStream);
  // The image is the very stream the resource already holds, so freeing it once for each role
  // would be a double free.
  resource->SetImage(resource->GetResourceStream());
  collection.AddResource(std::move(resource));
  collection.AddResource(std::make_unique<TkwResource>(u"other"))->SetResourceStream(StreamOf({}));
}

TEST(FlowModelResources, DocumentsOnTwoThreadsNeverShareAnId) {
  constexpr int kPerThread = 2000;
  std::vector<int> ids[2];
  auto create = [](std::vector<int>& out) {
    TkwResourceCollection collection;
    for (int i = 0; i < kPerThread; ++i) {
      auto resource = std::make_unique<TkwResource>(u"");
      out.push_back(resource->GetResourceId());
      collection.AddResource(std::move(resource));
    }
  };
  // Each thread fills its own vector and collection, so the id source is the only thing they
  // contend for.
  std::thread one(create, std::ref(ids[0]));
  std::thread two(create, std::ref(ids[1]));
  one.join();
  two.join();
  // The set drops duplicates, so 4000 entries remain only if no id was given out twice.
  std::set<int> all(ids[0].begin(), ids[0].end());
  all.insert(ids[1].begin(), ids[1].end());
  EXPECT_EQ(all.size(), 2u * kPerThread);
}

}  // namespace
}  // namespace kw
