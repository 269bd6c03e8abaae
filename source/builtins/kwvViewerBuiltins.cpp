#include "kwvViewerBuiltins.h"

#include "PDFBookmarkNavPage.h"
#include "kwvDocumentFramework.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDFAnnotViewerPanePage.h"
#include "kwvPDFAnnotViewerPlugin.h"
#include "kwvPDFFormFillingViewerPlugin.h"
#include "kwvPDFDocument.h"

namespace kw {

void RegisterViewerBuiltins(TkwBrevoFramework& framework) {
  // One block per viewer-side unit, in unit order, added as each viewer, navigation-pane page and plug-in
  // joins the build.
  framework.RegisterNavPanePage(DocumentClassOf<TkwvPDFDocument>(), NavigationPanePageClassOf<TkwPDFBookMarkPage>());
  framework.RegisterViewerPlugin(DocumentClassOf<TkwvPDFDocument>(), ViewerPluginClassOf<TkwFormFillingViewerPlugin>());
  for (const char16_t* extension : {u".pdf", u".bmp", u".ico", u".wmf", u".emf", u".jpg", u".xps", u".jpe",
                                    u".jpeg", u".tiff", u".tif", u".fax", u".scr", u".pbm", u".gif", u".cur",
                                    u".png", u".docx", u"*"})
    framework.RegisterViewer(extension, ViewerClassOf<TkwFixedLayoutDocumentViewer>());
  framework.RegisterViewerPlugin(DocumentClassOf<TkwvPDFDocument>(), ViewerPluginClassOf<TkwvPDFAnotViewerPlugin>());
  framework.RegisterNavPanePage(DocumentClassOf<TkwvPDFDocument>(),
                                NavigationPanePageClassOf<TkwvPDFAnnotViewerPanePage>());
  framework.RegisterViewerPlugin(DocumentClassOf<TkwvPDFDocument>(),
                                 ViewerPluginClassOf<TkwvPDFAnnotPanePageViewerPlugin>());
}

}  // namespace kw
