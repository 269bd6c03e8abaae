#pragma once

#include "Exceptions.h"
#include "kwClasses.h"

namespace kw {

// The item as a T; EInvalidCast when it is of another class.
template <typename T>
T& CastItem(TkwDocItem& item) {
  auto* result = dynamic_cast<T*>(&item);
  if (result == nullptr) throw EInvalidCast();
  return *result;
}

template <typename T>
const T& CastItem(const TkwDocItem& item) {
  const auto* result = dynamic_cast<const T*>(&item);
  if (result == nullptr) throw EInvalidCast();
  return *result;
}

}  // namespace kw
