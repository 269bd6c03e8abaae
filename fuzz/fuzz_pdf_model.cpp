// The document model over arbitrary file bytes: a document that opens with the empty password answers
// every page's geometry, its information, preferences, layout, mode and metadata, every action, destination,
// file spec and date of its catalog, outline, pages and annotations, every annotation's common entries,
// draws every page and every annotation's appearance through the content interpreter, takes a new note and
// a reply on its first page, reads and fills every form field, is saved to memory and read back with the
// same number of pages.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "Streams.h"
#include "kwExceptions.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDAnnot.h"
#include "kwvPDArray.h"
#include "kwvPDCatalog.h"
#include "kwvPDContentStream.h"
#include "kwvPDDocInfo.h"
#include "kwvPDDictionary.h"
#include "kwvPDExportDevice.h"
#include "kwvPDForm.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"
#include "kwvPDViewerPreference.h"
#include "pdf_model_forms.h"
#include "pdf_model_navigation.h"

namespace {

// Draws forms as a renderer would, to a bounded depth (forms may draw themselves).
class TFormDevice : public kw::TkwPDExportDevice {
 public:
  void DrawFormXObject(kw::TkwPDState& state, kw::TkwPDForm& form) override {
    if (FDepth >= 8) return;
    ++FDepth;
    std::shared_ptr<kw::TkwPDState> nested = state.Copy();
    if (form.GetMatrix() != nullptr) nested->ConcatCTM(*form.GetMatrix());
    kw::TkwPDContentStream content(form.GetParentDoc(), &form, form.GetBaseObject());
    content.SetIsNestedCall(true);
    try {
      content.DispalyObject(*this, nested, form.GetResources());
    } catch (const std::exception&) {
      // Errors inside a form end its run, as they end a page's stream.
    }
    --FDepth;
  }

 private:
  int FDepth = 0;
};

void TouchAnnot(kw::TkwPDAnnot& annot) {
  (void)annot.GetRect();
  (void)annot.GetBounds();
  (void)annot.GetContents();
  (void)annot.GetName();
  (void)annot.GetAuthor();
  (void)annot.GetDate();
  (void)annot.GetFlags();
  (void)annot.GetBorderStyle();
  (void)annot.GetBorderWidth();
  (void)annot.GetColor();
  (void)annot.GetAnnotType();
  (void)annot.GetPageNumber();
  (void)annot.IsReply();
  (void)annot.IsValid();
  (void)annot.GetActions();
  try {
    (void)annot.GetTitle();
    if (auto* note = dynamic_cast<kw::TkwPDTextAnnot*>(&annot)) {
      (void)note->GetOpen();
      (void)note->GetState();
      (void)note->GetStateModel();
    }
  } catch (const kw::ExBadPDFAnnotation&) {
  }
  if (kw::TkwPDAnnotPtr answered = annot.GetInReplyToAnnot()) (void)answered->GetContents();
  TFormDevice device;
  try {
    annot.Display(device, 72, 72);
  } catch (const kw::ExBadPDFPage&) {
  }
}

void TouchAnnotations(kw::TkwPDFDocumentHandler& doc, kw::TkwPDPage& page) {
  if (std::vector<kw::TkwPDAnnotPtr>* annots = page.GetAnnots())
    for (kw::TkwPDAnnotPtr& annot : *annots) TouchAnnot(*annot);
  // The base class over every entry, widgets and other subtypes included.
  auto* entries = dynamic_cast<kw::TkwPDArray*>(page.GetDictionary()->LookUp("Annots"));
  for (int i = 0; entries != nullptr && i < entries->GetLength() && i < 500; ++i) {
    kw::TkwPDAnnot annot(&doc, &page, entries->Get(i));
    TouchAnnot(annot);
  }
}

// A note, and a reply to the first annotation the page lists.
void AddNotes(kw::TkwPDPage& page) {
  kw::TkwPDTextAnnot note;
  note.GetRect()->SetValues(10, 10, 28, 28);
  note.SetContents("note");
  page.InsertAnnotation(note, nullptr);
  std::vector<kw::TkwPDAnnotPtr>* annots = page.GetAnnots();
  if (annots == nullptr || annots->empty()) return;
  kw::TkwPDTextAnnot reply;
  if (const kw::TkwPDRect* rect = annots->front()->GetRect()) reply.GetRect()->Assign(*rect);
  reply.SetContents("\xD0\x90");
  page.InsertAnnotation(reply, annots->front().get());
}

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
  for (int i = 1; i <= doc.GetPageCount(); ++i) {
    TouchPage(*doc.GetPage(i));
    if (doc.GetPage(i)->GetDictionary() != nullptr) TouchAnnotations(doc, *doc.GetPage(i));
  }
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
  TouchFormFields(doc);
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
  if (doc.GetPageCount() > 0 && doc.GetPage(1)->GetDictionary() != nullptr) {
    try {
      AddNotes(*doc.GetPage(1));
    } catch (const kw::ExBadPDFPage&) {
    }
  }
  FillFormFields(doc);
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
