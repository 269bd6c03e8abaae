#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "Strings.h"
#include "kwvPDElement.h"
#include "kwvPDTypes.h"

namespace kw {

class MemoryStream;
class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDFBookmark;
class TkwPDFDocumentHandler;
class TkwPDFormField;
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
  // The field of a widget annotation's dictionary (or of its /Parent); the first call walks the AcroForm
  // field tree. nullptr when no field matches. The catalog owns the fields.
  TkwPDFormField* GetAcroFormField(TkwPDBaseObject* formFieldObj);
  // A field for a widget that the walk does not reach (not under /Fields, a /Parent chain that breaks off,
  // no AcroForm at all), made from the widget and its /Parent chain as the walk makes fields and bound to
  // the widget; the caller owns it. nullptr when neither the widget nor a parent has a known /FT.
  [[nodiscard]] std::unique_ptr<TkwPDFormField> MakeUnlistedField(TkwPDElement* parentElement, TkwPDDictionary& widget);
  // The fields made by the walk, in walk order; empty before the first GetAcroFormField (field).
  const std::vector<TkwPDFormField*>& GetFormFields() const noexcept { return FFormFieldList; }
  void RemoveXFA();
  // The outline root over /Outlines; a document without one gets a new empty indirect dictionary there.
  TkwPDFBookmark* GetBookmarkRoot();
  // Updates the page tree and the viewer preferences when they were made.
  void Update() override;

 private:
  TkwPDDictionary* GetDictionary() const noexcept;
  void ProcessAcroFormField(TkwPDDictionary* acroFormDict);
  // Walks one node of the field tree with the record its parent passed down; depth counts the nodes above.
  void ProcessField(TkwPDBaseObject* baseObject, const TkwFormFieldVals& fieldRec, int depth);

  std::unique_ptr<TkwPDPageTree> FPageTree;
  TkwPDLayoutMode FPageLayout = TkwPDLayoutMode::lmNone;
  TkwPDPageMode FPageMode = TkwPDPageMode::pmNone;
  std::unique_ptr<MemoryStream> FMetadata;
  std::unique_ptr<TkwPDViewerPref> FViewerPref;
  TkwPDDictionary* FAcroFormFields = nullptr;
  bool FAcroFormLooked = false;
  std::unique_ptr<TkwPDFBookmark> FBookmarkRoot;
  std::vector<TkwPDFormField*> FFormFieldList;
  std::vector<std::unique_ptr<TkwPDFormField>> FFormObjectRef;
  bool FFieldsWalked = false;
  // Indirect field nodes reached during the walk: a /Kids entry leading back to one is not walked again.
  std::unordered_set<std::uint32_t> FWalkedNodes;
};

}  // namespace kw
