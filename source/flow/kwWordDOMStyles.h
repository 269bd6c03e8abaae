#pragma once

// A named style of a word-processing document, as far as the formatting classes refer to it: its
// identifier and display name.

#include "Object.h"
#include "Strings.h"

namespace kw {

class TkwStyle : public TObject {
 public:
  const UnicodeString& GetStyleID() const noexcept { return FStyleID; }
  void SetStyleID(UnicodeString value) { FStyleID = std::move(value); }
  const UnicodeString& GetStyleName() const noexcept { return FStyleName; }
  void SetStyleName(UnicodeString value) { FStyleName = std::move(value); }

 private:
  UnicodeString FStyleID;
  UnicodeString FStyleName;
};

}  // namespace kw
