#pragma once

#include <map>
#include <memory>

#include "kwvPDBaseObject.h"

namespace kw {

// A minimal object store: owns objects by number and answers them to containers.
class PDTestStore : public TkwPDParentDoc {
 public:
  TkwPDBaseObject* Put(std::uint32_t number, std::unique_ptr<TkwPDBaseObject> object) {
    object->SetObjNumber(number);
    object->SetGenNumber(0);
    auto* raw = object.get();
    FObjects[number] = std::move(object);
    return raw;
  }
  TkwPDBaseObject* GetObject(std::uint32_t objectNumber) override {
    const auto it = FObjects.find(objectNumber);
    return it == FObjects.end() ? nullptr : it->second.get();
  }

 private:
  std::map<std::uint32_t, std::unique_ptr<TkwPDBaseObject>> FObjects;
};

}  // namespace kw
