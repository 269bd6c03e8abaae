/*
 * Presents the root dictionary of a PDF document as typed parts: page tree, layout and mode,
 * viewer preferences, metadata, destinations, form fields and outline. Parts such as the page tree
 * are made on first request and cached, and asking for the viewer preferences or the outline root
 * can add a missing entry to the dictionary. Form fields come from a single walk down the AcroForm
 * tree, in which a node passes a record of inherited values to its kids; a widget outside that
 * tree gets such a record by climbing /Parent instead.
 */
#include "kwvPDCatalog.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Streams.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFBookmark.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFormField.h"
#include "kwvFont.h"
#include "kwvPDArray.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDPageTree.h"
#include "kwvPDStream.h"
#include "kwvPDViewerPreference.h"

namespace kw {
namespace {

// Names by enumeration value; index 0 (lmNone, pmNone) is the empty name.
constexpr std::array<std::string_view, 7> kLayoutNames = {
    "", "SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight", "TwoPageLeft", "TwoPageRight"};
// Getters cast a position in these tables to the enumeration and setters do the reverse, so an
// entry added or moved here needs the same change there.
constexpr std::array<std::string_view, 7> kModeNames = {
    "", "UseNone", "UseThumb", "UseOutlines", "FullScreen", "UseOC", "UseAttachments"};

// Field trees nest a handful of levels; deeper chains are garbage and would only exhaust the stack.
constexpr int kMaxFieldDepth = 64;

bool IsHexDigits(std::string_view text) noexcept {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A partial field name as UTF-8. Some writers store UTF-16BE as the hex digits "FEFF..." inside a literal
// string; those are decoded too.
AnsiString PartialName(const TkwPDBaseObject* name) {
  const AnsiString bytes = PDFStringBytes(name);
  // The even count lets the digits pair into bytes: "FEFF0041" becomes FE FF 00 41, the UTF-16BE
  // text "A" behind its byte order mark.
  if (bytes.size() >= 4 && bytes.size() % 2 == 0 && (bytes[0] == 'F' || bytes[0] == 'f') &&
      (bytes[1] == 'E' || bytes[1] == 'e') && (bytes[2] == 'F' || bytes[2] == 'f') &&
      (bytes[3] == 'F' || bytes[3] == 'f') && IsHexDigits(bytes)) {
    TBytes units;
    HexTextToBytes(bytes, units);
    return PDFTextToUTF8(AnsiString(units.begin(), units.end()));
  }
  return PDFTextToUTF8(bytes);
}

// Whether the walk makes a field object of node: it has its own /FT, or it is a terminal field (named by
// /T, no kid named) that inherits one. Kids of a radio group without their own /FT stay items of the group.
bool IsFieldOfItsOwn(TkwPDDictionary& node) {
  if (node.LookUp("FT") != nullptr) return true;
  const TkwPDBaseObject* name = node.LookUp("T");
  if (name == nullptr || !name->IsString()) return false;
  const auto* type = dynamic_cast<const TkwPDName*>(InheritedFieldEntry(&node, "FT"));
  if (type == nullptr) return false;
  // A kid with a /T is a field in its own right, so this node only groups fields and passes values
  // down.
  if (auto* kids = dynamic_cast<TkwPDArray*>(node.LookUp("Kids")))
    for (int i = 0; i < kids->GetLength(); ++i)
      if (auto* kid = dynamic_cast<TkwPDDictionary*>(kids->Get(i)); kid != nullptr && kid->LookUp("T") != nullptr)
        return false;
  const auto* ff = dynamic_cast<const TkwPDInteger*>(InheritedFieldEntry(&node, "Ff"));
  const int flags = ff != nullptr ? ff->GetValue() : 0;
  // A button with the radio bit 0x8000 set and the pushbutton bit 0x10000 clear is one item of a
  // group: /Ff 49152 is 0xC000, so such a node makes no field.
  const bool radioItem = type->IsName("Btn") && flags != -1 && (flags & 0x10000) == 0 && (flags & 0x8000) != 0;
  return !radioItem;
}

// The record a field tree starts from: the AcroForm's default appearance and /DR fonts (none without a form).
TkwFormFieldVals FormDefaults(TkwPDDictionary* acroForm) {
  TkwFormFieldVals start;
  if (acroForm == nullptr) return start;
  if (auto* resources = dynamic_cast<TkwPDDictionary*>(acroForm->LookUp("DR")))
    start.FontDict = resources->LookUp("Font");
  start.DAValue = PDFStringBytes(acroForm->LookUp("DA"));
  return start;
}

// The entries node passes down to the fields below it (and keeps for itself): flags, default value and
// appearance, /DR fonts, and its partial name appended to the full name.
void TakeNodeEntries(TkwPDDictionary& node, TkwFormFieldVals& record) {
  // An entry present replaces the inherited one and an absent entry leaves it alone, so the node
  // nearest to the field wins. Nodes must be taken from the top down, or the full name comes out
  // in the wrong order.
  if (const auto* flag = dynamic_cast<const TkwPDInteger*>(node.LookUp("F"))) record.FFlag = flag->GetValue();
  if (const TkwPDBaseObject* dv = node.LookUp("DV")) {
    if (const auto* name = dynamic_cast<const TkwPDName*>(dv))
      record.DefaultValue = name->GetValue();
    else if (dv->IsString())
      record.DefaultValue = PDFStringToUTF8(dv);
  }
  if (const TkwPDBaseObject* da = node.LookUp("DA"); da != nullptr && da->IsString()) record.DAValue = PDFStringBytes(da);
  if (auto* resources = dynamic_cast<TkwPDDictionary*>(node.LookUp("DR")))
    if (TkwPDBaseObject* fonts = resources->LookUp("Font")) record.FontDict = fonts;
  if (const TkwPDBaseObject* name = node.LookUp("T"); name != nullptr && name->IsString()) {
    const AnsiString partial = PartialName(name);
    // "address" above "city" gives "address.city"; a node without /T adds nothing, so a nameless
    // widget shares its parent's full name.
    record.FieldName = record.FieldName.empty() ? partial : record.FieldName + "." + partial;
  }
}

// Decoded XMP beyond this is not copied: a small compressed stream can inflate without bound.
constexpr std::size_t kMaxMetadataBytes = std::size_t{64} << 20;

template <std::size_t N>
int NameIndex(const TkwPDBaseObject* value, const std::array<std::string_view, N>& names) {
  // Index 0 covers a missing entry, a value that is not a name and a name not in the table, so the
  // caller's cast always lands on a listed value.
  const auto* name = dynamic_cast<const TkwPDName*>(value);
  if (name == nullptr) return 0;
  for (std::size_t i = 1; i < N; ++i)
    if (name->GetValue() == names[i]) return static_cast<int>(i);
  return 0;
}

}  // namespace

TkwPDCatalog::TkwPDCatalog(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDCatalog::~TkwPDCatalog() = default;

TkwPDDictionary* TkwPDCatalog::GetDictionary() const noexcept { return dynamic_cast<TkwPDDictionary*>(GetBaseObject()); }

// A tree object comes back even when the root has no /Pages; it is then built on nullptr.
TkwPDPageTree* TkwPDCatalog::GetPageTree() {
  if (FPageTree == nullptr) {
    TkwPDDictionary* dict = GetDictionary();
    FPageTree = std::make_unique<TkwPDPageTree>(static_cast<TkwPDFDocumentHandler*>(GetParentDoc()), this,
                                                dict != nullptr ? dict->LookUp("Pages") : nullptr);
  }
  return FPageTree.get();
}

// lmNone also means not read yet, so a missing or unknown layout is looked up again on each call
// and a known one only once.
TkwPDLayoutMode TkwPDCatalog::GetPageLayout() {
  if (FPageLayout == TkwPDLayoutMode::lmNone)
    if (TkwPDDictionary* dict = GetDictionary())
      FPageLayout = static_cast<TkwPDLayoutMode>(NameIndex(dict->LookUp("PageLayout"), kLayoutNames));
  return FPageLayout;
}

void TkwPDCatalog::SetPageLayout(TkwPDLayoutMode value) {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return;
  FPageLayout = value;
  ReplaceEntry(*dict, "PageLayout", std::make_unique<TkwPDName>(kLayoutNames[static_cast<std::size_t>(value)]));
}

TkwPDPageMode TkwPDCatalog::GetPageMode() {
  if (FPageMode == TkwPDPageMode::pmNone)
    if (TkwPDDictionary* dict = GetDictionary())
      FPageMode = static_cast<TkwPDPageMode>(NameIndex(dict->LookUp("PageMode"), kModeNames));
  return FPageMode;
}

void TkwPDCatalog::SetPageMode(TkwPDPageMode value) {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return;
  FPageMode = value;
  ReplaceEntry(*dict, "PageMode", std::make_unique<TkwPDName>(kModeNames[static_cast<std::size_t>(value)]));
}

// Asking for the preferences can change the document: an entry that is missing or not a dictionary
// is replaced by a new empty one, so that the returned object has a dictionary to work on.
TkwPDViewerPref* TkwPDCatalog::GetViewerPref() {
  if (FViewerPref != nullptr) return FViewerPref.get();
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* prefs = nullptr;
  if (dict != nullptr) {
    prefs = dict->LookUp("ViewerPreferences");
    if (prefs == nullptr || !prefs->IsDict()) {
      auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
      auto created = std::make_unique<TkwPDDictionary>(doc != nullptr ? doc->GetBaseDoc() : nullptr);
      prefs = created.get();
      ReplaceEntry(*dict, "ViewerPreferences", std::move(created));
    }
  }
  FViewerPref = std::make_unique<TkwPDViewerPref>(GetParentDoc(), this, prefs);
  return FViewerPref.get();
}

// The stream comes back positioned at its end, so a reader has to seek to the start first. It
// stays owned by the catalog. A missing stream is not remembered: the next call looks again.
MemoryStream* TkwPDCatalog::GetMetadata() {
  if (FMetadata != nullptr) return FMetadata.get();
  TkwPDDictionary* dict = GetDictionary();
  auto* stream = dynamic_cast<TkwPDStream*>(dict != nullptr ? dict->LookUp("Metadata") : nullptr);
  if (stream == nullptr) return nullptr;
  FMetadata = std::make_unique<MemoryStream>(ReadDecodedData(*stream, kMaxMetadataBytes));
  FMetadata->Seek(0, SeekOrigin::End);
  return FMetadata.get();
}

// Writes the text as a new stream object under a new number and points /Metadata at it, without
// altering the object used before. /Length is the plain byte count, since no filter is declared.
void TkwPDCatalog::SetXMPMetadata(const AnsiString& metadata) {
  TkwPDDictionary* dict = GetDictionary();
  auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  if (dict == nullptr || doc == nullptr || doc->GetBaseDoc() == nullptr) return;
  TkwPDBaseDoc* store = doc->GetBaseDoc();
  auto streamDict = std::make_unique<TkwPDDictionary>(store);
  streamDict->Add("Type", std::make_unique<TkwPDName>("Metadata"));
  streamDict->Add("Subtype", std::make_unique<TkwPDName>("XML"));
  streamDict->Add("Length", std::make_unique<TkwPDInteger>(static_cast<int>(metadata.size())));
  const std::uint32_t number = doc->NewObjectNumber();
  auto stream = std::make_unique<TkwPDStream>(MakeMemoryStreamData(metadata), std::move(streamDict), number, 0);
  stream->SetIsChanged(true);
  store->AddToCollection(std::move(stream));
  ReplaceEntry(*dict, "Metadata", std::make_unique<TkwPDIndirectRef>(number, 0));
  // The cached copy holds the old text. Dropping it also ends the life of a pointer got earlier
  // from GetMetadata.
  FMetadata.reset();
}

TkwPDBaseObject* TkwPDCatalog::GetNamesDict() {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return nullptr;
  // The result has two shapes in PDF: /Dests in the root is a plain dictionary of names, /Dests
  // under /Names is the root of a name tree. The first wins when both exist, and the caller has to
  // tell them apart.
  if (TkwPDBaseObject* dests = dict->LookUp("Dests")) return dests;
  auto* names = dynamic_cast<TkwPDDictionary*>(dict->LookUp("Names"));
  return names != nullptr ? names->LookUp("Dests") : nullptr;
}

TkwPDDictionary* TkwPDCatalog::GetAcroFormField() {
  // A flag is needed because nullptr is a valid answer; without it a document with no form would
  // be searched on every call. A form added after the first call is not seen.
  if (!FAcroFormLooked) {
    FAcroFormLooked = true;
    TkwPDDictionary* dict = GetDictionary();
    FAcroFormFields = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("AcroForm")) : nullptr;
  }
  return FAcroFormFields;
}

TkwPDFormField* TkwPDCatalog::GetAcroFormField(TkwPDBaseObject* formFieldObj) {
  if (!FFieldsWalked) {
    FFieldsWalked = true;
    if (TkwPDDictionary* acroForm = GetAcroFormField()) ProcessAcroFormField(acroForm);
  }
  if (formFieldObj == nullptr) return nullptr;
  // Direct dictionaries have no number: only the object itself matches them.
  const auto same = [](const TkwPDBaseObject* a, const TkwPDBaseObject* b) {
    return a == b || (a->IsIndirect() && b->IsIndirect() && a->GetObjNumber() == b->GetObjNumber());
  };
  // The widget's own field first: a kid that repeats its parent's /FT is a field of its own.
  for (TkwPDFormField* field : FFormFieldList)
    if (same(field->GetBaseObject(), formFieldObj)) return field;
  // A widget without a field of its own, such as a radio button kid with no /FT, is answered by
  // the field of its /Parent. Only one step up is tried.
  auto* dict = dynamic_cast<TkwPDDictionary*>(formFieldObj);
  const TkwPDBaseObject* parent = dict != nullptr ? dict->LookUp("Parent") : nullptr;
  if (parent != nullptr)
    for (TkwPDFormField* field : FFormFieldList)
      if (same(field->GetBaseObject(), parent)) return field;
  return nullptr;
}

void TkwPDCatalog::ProcessAcroFormField(TkwPDDictionary* acroFormDict) {
  const TkwFormFieldVals start = FormDefaults(acroFormDict);
  auto* fields = dynamic_cast<TkwPDArray*>(acroFormDict->LookUp("Fields"));
  if (fields == nullptr) return;
  FFormFieldList.clear();
  FWalkedNodes.clear();
  for (int i = 0; i < fields->GetLength(); ++i) ProcessField(fields->GetRefObj(i), start, 0);
  FWalkedNodes.clear();
}

void TkwPDCatalog::ProcessField(TkwPDBaseObject* baseObject, const TkwFormFieldVals& fieldRec, int depth) {
  if (depth >= kMaxFieldDepth || baseObject == nullptr) return;
  if (baseObject->IsIndirectRef()) {
    // Skips a node reached before: /Kids that lead back to an ancestor would otherwise loop for ever.
    if (!FWalkedNodes.insert(baseObject->GetObjNumber()).second) return;
    auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
    baseObject = doc != nullptr && doc->GetBaseDoc() != nullptr ? doc->GetBaseDoc()->GetObject(baseObject->GetObjNumber())
                                                                : nullptr;
  }
  auto* node = dynamic_cast<TkwPDDictionary*>(baseObject);
  if (node == nullptr) return;
  // A copy per node keeps siblings apart: what one kid sets must not reach the next.
  TkwFormFieldVals record = fieldRec;
  TakeNodeEntries(*node, record);
  if (IsFieldOfItsOwn(*node)) {
    if (std::unique_ptr<TkwPDFormField> field = TkwPDFormField::MakeFormField(
            static_cast<TkwPDFDocumentHandler*>(GetParentDoc()), this, node, record)) {
      field->SetFullQualifiedName(record.FieldName);
      field->SetFont(ParseDA(record.DAValue, record.FontDict));
      // The list borrows the pointer while FFormObjectRef owns the field, so the raw pointer has
      // to be taken before the move.
      FFormFieldList.push_back(field.get());
      FFormObjectRef.push_back(std::move(field));
    }
  }
  // Kids are walked whether or not this node became a field, since a group without /FT can still
  // hold fields. A parent is therefore listed before its kids.
  if (auto* kids = dynamic_cast<TkwPDArray*>(node->LookUp("Kids")))
    for (int i = 0; i < kids->GetLength(); ++i) ProcessField(kids->GetRefObj(i), record, depth + 1);
}

std::unique_ptr<TkwPDFormField> TkwPDCatalog::MakeUnlistedField(TkwPDElement* parentElement, TkwPDDictionary& widget) {
  // The chain from the widget up, ended by a missing or looping /Parent; then taken top-down as the walk would.
  std::vector<TkwPDDictionary*> chain{&widget};
  while (chain.size() < static_cast<std::size_t>(kMaxFieldDepth)) {
    auto* parent = dynamic_cast<TkwPDDictionary*>(chain.back()->LookUp("Parent"));
    if (parent == nullptr || std::find(chain.begin(), chain.end(), parent) != chain.end()) break;
    chain.push_back(parent);
  }
  TkwFormFieldVals record = FormDefaults(GetAcroFormField());
  // Going from the top down lets the nearest node win and joins the names in order: a widget "c"
  // under "b" under "a" becomes "a.b.c".
  for (auto node = chain.rbegin(); node != chain.rend(); ++node) TakeNodeEntries(**node, record);
  std::unique_ptr<TkwPDFormField> field = TkwPDFormField::MakeFormField(
      static_cast<TkwPDFDocumentHandler*>(GetParentDoc()), parentElement, &widget, record);
  if (field == nullptr) return nullptr;
  field->SetFullQualifiedName(record.FieldName);
  field->SetFont(ParseDA(record.DAValue, record.FontDict));
  return field;
}

void TkwPDCatalog::RemoveXFA() {
  // Repeats until no entry is left, so a key that occurs twice goes entirely; the fields
  // themselves stay.
  if (TkwPDDictionary* acroForm = GetAcroFormField())
    while (acroForm->LookupRefObj("XFA") != nullptr) acroForm->Remove("XFA");
}

TkwPDFBookmark* TkwPDCatalog::GetBookmarkRoot() {
  if (FBookmarkRoot != nullptr) return FBookmarkRoot.get();
  auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* outlines = dict != nullptr ? dict->LookUp("Outlines") : nullptr;
  // Asking creates a missing entry here too, but as an indirect object: it is numbered, handed to
  // the base document and only then referred to from the root. Without a base document the
  // bookmark root is built on nullptr.
  if (outlines == nullptr && dict != nullptr && doc != nullptr && doc->GetBaseDoc() != nullptr) {
    const std::uint32_t number = doc->NewObjectNumber();
    auto created = std::make_unique<TkwPDDictionary>(number, 0, doc->GetBaseDoc());
    outlines = created.get();
    doc->GetBaseDoc()->AddToCollection(std::move(created));
    ReplaceEntry(*dict, "Outlines", std::make_unique<TkwPDIndirectRef>(number, 0));
  }
  FBookmarkRoot = std::make_unique<TkwPDFBookmark>(doc, nullptr, outlines);
  return FBookmarkRoot.get();
}

void TkwPDCatalog::Update() {
  // Only parts already made are asked to update, as one never requested has no changes waiting.
  // Layout, mode and metadata need nothing here, because their setters write to the dictionary
  // directly.
  if (FPageTree != nullptr) FPageTree->Update();
  if (FViewerPref != nullptr) FViewerPref->Update();
}

}  // namespace kw
