#pragma once

#include <memory>

#include "Strings.h"
#include "kwvPDElement.h"
#include "kwvPDTypes.h"

namespace kw {

class MemoryStream;
class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDFBookmark;
class TkwPDFDocumentHandler;
class TkwPDPageTree;
class TkwPDViewerPref;

// The document catalog (/Root): page tree, page layout and mode, viewer preferences, XMP metadata, the
// AcroForm dictionary, the named-destination tree and the outline root. Elements are made on first use and owned until the
// catalog is freed; the dictionaries belong to the object store. Not thread-safe.
class TkwPDCatalog : public TkwPDElement {
 public:
  TkwPDCatalog(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDCatalog() override;

  TkwPDPageTree* GetPageTree();
  TkwPDLayoutMode GetPageLayout();
  void SetPageLayout(TkwPDLayoutMode value);
  TkwPDPageMode GetPageMode();
  void SetPageMode(TkwPDPageMode value);
  // The catalog's /ViewerPreferences; an empty dictionary is added when there is none.
  TkwPDViewerPref* GetViewerPref();
  // Every decoded byte of /Metadata, copied once; nullptr when there is none. Owned by the catalog.
  MemoryStream* GetMetadata();
  // A new XMP stream object replaces /Metadata.
  void SetXMPMetadata(const AnsiString& metadata);
  // The catalog's /Dests, else /Names /Dests, else nullptr.
  TkwPDBaseObject* GetNamesDict();
  // The /AcroForm dictionary, looked up once; nullptr when absent.
  TkwPDDictionary* GetAcroFormField();
  void RemoveXFA();
  // The outline root over /Outlines; a document without one gets a new empty indirect dictionary there.
  TkwPDFBookmark* GetBookmarkRoot();
  // Updates the page tree and the viewer preferences when they were made.
  void Update() override;

 private:
  TkwPDDictionary* GetDictionary() const noexcept;

  std::unique_ptr<TkwPDPageTree> FPageTree;
  TkwPDLayoutMode FPageLayout = TkwPDLayoutMode::lmNone;
  TkwPDPageMode FPageMode = TkwPDPageMode::pmNone;
  std::unique_ptr<MemoryStream> FMetadata;
  std::unique_ptr<TkwPDViewerPref> FViewerPref;
  TkwPDDictionary* FAcroFormFields = nullptr;
  bool FAcroFormLooked = false;
  std::unique_ptr<TkwPDFBookmark> FBookmarkRoot;
};

}  // namespace kw
