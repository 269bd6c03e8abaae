/*
 * Takes over one package part and asserts that it is not null.
 */
#include "kwDOCXPackagePart.h"

#include <cassert>

namespace kw {

TkwDocXPackagePart::TkwDocXPackagePart(std::unique_ptr<TkwPackagePart> packagePart)
    : FPackagePart(std::move(packagePart)) {
  assert(FPackagePart != nullptr);
}

}  // namespace kw
