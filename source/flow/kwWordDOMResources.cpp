/*
 * Hands out process-wide resource ids and keeps a document's resources reachable by id and by
 * name. The id map owns the objects, while the name map holds plain pointers into it, so adding,
 * removing and clearing must keep the two in step. Ids start at 1; the counter needs only atomic
 * increments, as no other data is published through it.
 */
#include "kwWordDOMResources.h"

#include <atomic>

namespace kw {
namespace {

// Shared by every document, on whatever thread it loads.
std::atomic<int> gLastResourceId{0};

}  // namespace

// TkwResource

TkwResource::TkwResource(UnicodeString resourceName)
    : FResID(gLastResourceId.fetch_add(1, std::memory_order_relaxed) + 1),
      FResourceName(std::move(resourceName)) {}

TkwResource::~TkwResource() = default;

void TkwResource::SetResourceFile(UnicodeString value) {
  FResourceLocation = TkwResourceLoc::rlFile;
  FResFile = std::move(value);
}

// The stream held before is freed here, so pointers obtained earlier from GetResourceStream end
// with it.
void TkwResource::SetResourceStream(std::unique_ptr<Stream> value) {
  FResourceLocation = TkwResourceLoc::rlStream;
  FResStream = std::move(value);
}

// TkwResourceCollection

TkwResourceCollection::TkwResourceCollection() = default;

TkwResourceCollection::~TkwResourceCollection() = default;

TkwResource* TkwResourceCollection::AddResource(std::unique_ptr<TkwResource> resource) {
  if (!resource) return nullptr;
  const UnicodeString& name = resource->GetResourceName();
  // An empty name skips the name test, so any number of unnamed resources can be registered.
  if (ContainsResource(resource->GetResourceId()) || (!name.empty() && ContainsResource(name))) return nullptr;
  // Moving the unique_ptr leaves the object where it is, so both this pointer and the name
  // reference stay valid below.
  TkwResource* added = resource.get();
  FResById.emplace(added->GetResourceId(), std::move(resource));
  if (!name.empty()) FResByName.emplace(name, added);
  return added;
}

TkwResource* TkwResourceCollection::GetResource(int resId) const noexcept {
  const auto found = FResById.find(resId);
  return found == FResById.end() ? nullptr : found->second.get();
}

TkwResource* TkwResourceCollection::GetResource(const UnicodeString& resName) const noexcept {
  const auto found = FResByName.find(resName);
  return found == FResByName.end() ? nullptr : found->second;
}

std::unique_ptr<TkwResource> TkwResourceCollection::RemoveResource(int resId) {
  const auto found = FResById.find(resId);
  if (found == FResById.end()) return nullptr;
  // Taken out before the erase, which would otherwise destroy the resource whose name is still
  // needed.
  std::unique_ptr<TkwResource> removed = std::move(found->second);
  FResById.erase(found);
  const auto named = FResByName.find(removed->GetResourceName());
  if (named != FResByName.end() && named->second == removed.get()) FResByName.erase(named);
  return removed;
}

std::unique_ptr<TkwResource> TkwResourceCollection::RemoveResource(const UnicodeString& resName) {
  const TkwResource* resource = GetResource(resName);
  return resource == nullptr ? nullptr : RemoveResource(resource->GetResourceId());
}

void TkwResourceCollection::Clear() noexcept {
  // The pointers go before their owners.
  FResByName.clear();
  FResById.clear();
}

RefList<TkwResource> TkwResourceCollection::GetEnumerator() const {
  RefList<TkwResource> result;
  for (const auto& [id, resource] : FResById) result.Add(resource.get());
  return result;
}

}  // namespace kw
