// The document model over arbitrary file bytes: a document that opens with the empty password answers
// every page's geometry, its information, preferences, layout, mode and metadata, every action, destination,
// file spec and date of its catalog, outline, pages and annotations, draws every page through the
// content interpreter, is saved to memory and read back with the same number of pages.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Streams.h"
#include "kwExceptions.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDCatalog.h"
#include "kwvPDDocInfo.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvPDViewerPreference.h"
#include "pdf_model_navigation.h"

namespace {

void TouchPage(kw::TkwPDPage& page) {
  try {
    (void)page.GetMediabox();
    (void)page.GetCropbox();
    (void)page.GetBleedbox();
    (void)page.GetTrimBox();
    (void)page.GetPageSize();
    kw::TkwPDExportDevice device;
    page.Display(device, 72, 72, 0, false, false, false, false);
  } catch (const kw::ExBadPDFPage&) {
  }
  (void)page.GetRotate();
}

void TouchDocument(kw::TkwPDFDocumentHandler& doc) {
  for (int i = 1; i <= doc.GetPageCount(); ++i) TouchPage(*doc.GetPage(i));
  kw::TkwPDDocInfo& info = *doc.GetDocInfo();
  (void)info.GetTitle();
  (void)info.GetAuthor();
  (void)info.GetSubject();
  (void)info.GetKeyword();
  (void)info.GetCreator();
  (void)info.GetProducer();
  (void)info.GetCreateDate();
  (void)info.GetModeDate();
  kw::TkwPDCatalog& catalog = *doc.GetCatalog();
  (void)catalog.GetPageLayout();
  (void)catalog.GetPageMode();
  (void)catalog.GetMetadata();
  (void)catalog.GetNamesDict();
  kw::TkwPDViewerPref& prefs = *catalog.GetViewerPref();
  (void)prefs.GetHideToolBar();
  (void)prefs.GetFitWindow();
  (void)prefs.GetDisplayDocTitle();
  TouchNavigation(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::TkwPDFDocumentHandler doc;
  try {
    doc.LoadDocument(new kw::MemoryStream(std::span<const std::uint8_t>(data, size)), true);
  } catch (const kw::EPDFKiln&) {
    return 0;
  } catch (const kw::ExkwException&) {
    return 0;
  }
  TouchDocument(doc);
  kw::MemoryStream saved;
  try {
    doc.SaveDocument(&saved);
  } catch (const kw::EPDFKiln&) {
    return 0;
  }
  kw::TkwPDFDocumentHandler readBack;
  try {
    readBack.LoadDocument(&saved, false);
  } catch (const kw::EPDFKiln&) {
    return 0;
  } catch (const kw::ExkwException&) {
    return 0;
  }
  if (readBack.GetPageCount() != doc.GetPageCount()) __builtin_trap();
  TouchDocument(readBack);
  return 0;
}
