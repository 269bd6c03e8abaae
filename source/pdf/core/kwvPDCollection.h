#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Exceptions.h"
#include "kwvObject.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDParentDoc;

inline constexpr const char* kMsgDuplicateObject = "Duplicates not allowed";
// A second object under an object number the collection already holds.
KW_DECLARE_EXCEPTION(EDuplicateObject, Exception, kMsgDuplicateObject);

// The indirect objects an object store has fetched or been given, by object number; owns every one.
// Raises kiln::ExInvalidObject for a null object and EDuplicateObject for a number already held.
// Not thread-safe.
class TkwPDCollection : public TkwObject {
 public:
  explicit TkwPDCollection(TkwPDParentDoc* parentDoc) noexcept : FParentDoc(parentDoc) {}
  ~TkwPDCollection() override;

  // Stores value under its current object number and answers it.
  TkwPDBaseObject* Add(std::unique_ptr<TkwPDBaseObject> value);
  // nullptr when the number is not held.
  TkwPDBaseObject* GetObject(std::uint32_t objectNumber) const;
  std::size_t GetCount() const noexcept { return FCollection.size(); }
  // Frees every object except the one numbered keep.
  void ClearExcept(std::uint32_t keep);
  TkwPDParentDoc* GetParentDoc() const noexcept { return FParentDoc; }

 private:
  std::unordered_map<std::uint32_t, std::unique_ptr<TkwPDBaseObject>> FCollection;
  TkwPDParentDoc* FParentDoc;
};

}  // namespace kw
