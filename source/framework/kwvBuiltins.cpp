#include "kwvBuiltins.h"

#include <mutex>

#include "kwvCanvas.h"
#include "kwvDocumentFramework.h"

namespace kw {

void RegisterBuiltins(TkwBrevoFramework& framework) {
  // One line per document unit, in unit order (PDF, DOCX, TIFF, metafiles, JPEG, PNG, bitmap, icon/GIF/cursor,
  // RTF, DOC, text), added as each document type joins the build.
  static_cast<void>(framework);
}

void RegisterBuiltins() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCanvasClass();
    RegisterBuiltins(BrevoFramework());
  });
}

}  // namespace kw
