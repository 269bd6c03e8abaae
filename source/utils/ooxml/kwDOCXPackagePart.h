#pragma once

#include <memory>

#include "kwOOXMLPackage.h"

namespace kw {

// A part of a DOCX package other than the main document (a header, a footer), as the readers hand it on.
class TkwDocXPackagePart {
 public:
  explicit TkwDocXPackagePart(std::unique_ptr<TkwPackagePart> packagePart);

  const TkwPackagePart& GetPackagePart() const noexcept { return *FPackagePart; }

 private:
  std::unique_ptr<TkwPackagePart> FPackagePart;
};

}  // namespace kw
