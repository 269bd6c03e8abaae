#pragma once

namespace kw {

// Common polymorphic root: the sender type of events and the type of untyped object parameters.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};

}  // namespace kw
