#pragma once

#include <mutex>

#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvViewerBuiltins.h"

namespace kw::test {

// The built-in types and viewers are registered once per test program, whichever suite asks first (a
// suite that registered them itself counts).
inline void RegisterViewerBuiltinsOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (BrevoFramework().LookupViewerController(u"a.pdf") != nullptr) return;
    RegisterBuiltins();
    RegisterViewerBuiltins(BrevoFramework());
  });
}

}  // namespace kw::test
