#include "kwvBuiltins.h"

#include <mutex>

#include "kwBMPHandler.h"
#include "kwImageHandler.h"
#include "kwJPEGHandler.h"
#include "kwMetaFileHandler.h"
#include "kwPNGHandler.h"
#include "kwTIFFHandler.h"
#include "kwvCanvas.h"
#include "kwvDOCDocument.h"
#include "kwvDOCXDocument.h"
#include "kwvDocumentFramework.h"
#include "kwvPDFDocument.h"
#include "kwvRTFDocument.h"
#include "kwvTextDocument.h"

namespace kw {

namespace {

void RegisterImageDocuments(TkwBrevoFramework& framework) {
  framework.RegisterDocument(DocumentClassOf<TkwTIFFHandler>(), u".tiff", u"TIFF");
  framework.RegisterDocument(DocumentClassOf<TkwTIFFHandler>(), u".tif", u"TIFF");
  framework.RegisterDocument(DocumentClassOf<TkwMetaFileHandler>(), u".wmf", u"Windows Metafile");
  framework.RegisterDocument(DocumentClassOf<TkwMetaFileHandler>(), u".emf", u"Enhanced Metafile");
  framework.RegisterDocument(DocumentClassOf<TkwJPEGHandler>(), u".jpg", u"JPEG");
  framework.RegisterDocument(DocumentClassOf<TkwJPEGHandler>(), u".jpe", u"JPEG");
  framework.RegisterDocument(DocumentClassOf<TkwJPEGHandler>(), u".jpeg", u"JPEG");
  framework.RegisterDocument(DocumentClassOf<TkwPNGHandler>(), u".png", u"Portable Network Graphics");
  framework.RegisterDocument(DocumentClassOf<TkwBitmapHandler>(), u".bmp", u"Bitmap");
  framework.RegisterDocument(DocumentClassOf<TkwImageHandler>(), u".ico", u"Icon");
  // The description's trailing blank is deliberate: the dialog filter carries it.
  framework.RegisterDocument(DocumentClassOf<TkwImageHandler>(), u".gif", u"GIF ");
  framework.RegisterDocument(DocumentClassOf<TkwImageHandler>(), u".cur", u"Cursor");
}

}  // namespace

void RegisterBuiltins(TkwBrevoFramework& framework) {
  // One line per document unit, in unit order (PDF, DOCX, TIFF, metafiles, JPEG, PNG, bitmap, icon/GIF/cursor,
  // RTF, DOC, text), added as each document type joins the build.
  framework.RegisterDocument(DocumentClassOf<TkwvPDFDocument>(), u".pdf", u"Portable Document Format");
  framework.RegisterDocument(DocumentClassOf<TkwvDOCXDocument>(), u".docx", u"Word Document");
  framework.RegisterDocument(DocumentClassOf<TkwvDOCXDocument>(), u".dotx", u"Word Template");
  RegisterImageDocuments(framework);
  framework.RegisterDocument(DocumentClassOf<TkwvDOCDocument>(), u".doc", u"Word 97-2003 Document");
  framework.RegisterDocument(DocumentClassOf<TkwvDOCDocument>(), u".dot", u"Word 97-2003 Template");
  framework.RegisterDocument(DocumentClassOf<TkwRTFDocument>(), u".rtf", u"Rich Text Format");
  framework.RegisterDocument(DocumentClassOf<TkwTextDocument>(), u".txt", u"Plain Text File");
}

void RegisterBuiltins() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCanvasClass();
    RegisterBuiltins(BrevoFramework());
  });
}

}  // namespace kw
