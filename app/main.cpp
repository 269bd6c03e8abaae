// Program start: registers every document type and viewer, then shows the main form until it closes.

#include "Application.h"
#include "UDocumentViewer.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvViewerBuiltins.h"

int main(int argc, char** argv) {
  kw::RegisterBuiltins();
  kw::RegisterViewerBuiltins(kw::BrevoFramework());

  kw::TkwApplication application(argc, argv);
  kw::TkwApplication::setApplicationDisplayName(QString());
  kw::TForm1 form(kw::TkwApplication::arguments());
  form.show();
  return kw::TkwApplication::exec();
}
