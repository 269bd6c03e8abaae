#include "kwvViewerBuiltins.h"

#include "kwvDocumentFramework.h"

namespace kw {

void RegisterViewerBuiltins(TkwBrevoFramework& framework) {
  // One line per viewer-side unit, in unit order, added as each viewer, navigation-pane page and plug-in
  // joins the build (the fixed-layout viewer registers ".pdf" ... ".docx" and "*").
  static_cast<void>(framework);
}

}  // namespace kw
