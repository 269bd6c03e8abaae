#pragma once

#include "Object.h"

namespace kw {

// Root class of the PDF library; carries no state.
class TkwObject : public TObject {
 public:
  TkwObject() = default;
  TkwObject(const TkwObject&) = delete;
  TkwObject& operator=(const TkwObject&) = delete;
};

}  // namespace kw
