/*
 * Opens, saves and closes a PDF document and gives access to its pages, outline and information.
 * Loading by file name ends in the stream overload, which builds the object store, then the
 * permissions, the catalog and the document information, and only then marks the document as
 * loaded. Teardown runs the other way, with the stream last. New object numbers come from the
 * cross-reference table when there is one, otherwise from a counter kept here.
 */
#include "kwvPDFDocumentHandler.h"

#include <filesystem>

#include "Streams.h"
#include "kwExceptions.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDCatalog.h"
#include "kwvPDCollection.h"
#include "kwvPDDictionary.h"
#include "kwvPDDocInfo.h"
#include "kwvPDPage.h"
#include "kwvPDPageTree.h"
#include "kwvPDReader.h"
#include "kwvPDTextString.h"
#include "kwvPDXRef.h"

namespace kw {
namespace {

constexpr const char* kMsgCreateFileFailed = "Error occured when creating the File";

}  // namespace

TkwPDFDocumentHandler::TkwPDFDocumentHandler() = default;

// No catalog is built for a store handed in, so until LoadDocument runs the page count is 0 and
// pages, bookmarks and document information are null.
TkwPDFDocumentHandler::TkwPDFDocumentHandler(std::unique_ptr<TkwPDBaseDoc> baseDoc) : FBaseDoc(std::move(baseDoc)) {}

TkwPDFDocumentHandler::~TkwPDFDocumentHandler() {
  ReleaseDocument();
  ReleaseStream();
}

// The store reads from the stream, so it goes first.
void TkwPDFDocumentHandler::ReleaseDocument() {
  // Released in reverse order of creation, since the information was built from the catalog and
  // the catalog from the store's root object.
  FDocInfo.reset();
  FCatalog.reset();
  FBaseDoc.reset();
  FIsLoaded = false;
}

void TkwPDFDocumentHandler::ReleaseStream() noexcept {
  // A stream the caller kept is only let go of. Clearing both fields lets the function run twice
  // without a second delete.
  if (FFreeStream) delete FStream;
  FStream = nullptr;
  FFreeStream = false;
}

void TkwPDFDocumentHandler::LoadDocument(const AnsiString& fileName) {
  // The previous document goes before the new file is even checked, so a failed load leaves none
  // open.
  ReleaseDocument();
  ReleaseStream();
  std::error_code error;
  // With an error code this call does not throw; a directory or an unreachable path simply counts
  // as not found.
  if (!std::filesystem::is_regular_file(fileName, error)) throw ExFileNotFound();
  FFileName = fileName;
  std::unique_ptr<Stream> file;
  // Errors from opening the file are turned into this class's own exception types, the ones its
  // callers catch.
  try {
    // Read into memory unless very large: objects are fetched by seeking all over the file.
    file = OpenPDFFile(fileName);
  } catch (const kiln::ExFileNotFound&) {
    throw ExFileNotFound();
  } catch (const kiln::ExFileOpenError&) {
    throw ExFileOpenError();
  }
  // From here the handler owns the stream and frees it later, even if the load fails.
  LoadDocument(file.release(), true);
}

void TkwPDFDocumentHandler::LoadDocument(Stream* stream, bool freeStream) {
  ReleaseDocument();
  // Releasing the stream when it is the one already held could delete the very object about to be
  // read.
  if (stream != FStream) {
    ReleaseStream();
    FStream = stream;
  }
  // Loading the stream it owns again (another password) leaves the facade its owner.
  FFreeStream = FFreeStream || freeStream;
  FPermissions = TkwPDPermissions{};
  // Kept local until it has loaded, so a failure leaves FBaseDoc empty. The stream stays held,
  // which allows another attempt with a different password.
  auto store = std::make_unique<TkwPDBaseDoc>();
  try {
    store->LoadDocument(stream, PasswordToPDFBytes(FPassword));
  } catch (const kiln::ExInvalidPassword&) {
    throw ExPasswordRequired();
  } catch (const kiln::ExUnsupportedEncryption& e) {
    throw ExUnsupportedEncryption(e.GetIsOtherHandler() ? kMsgUnsupportedSecurityHandler : kMsgUnsupportedEncryption);
  }
  FBaseDoc = std::move(store);
  try {
    // An unencrypted document keeps the default permissions set above.
    if (FBaseDoc->GetIsEncrypted()) FillPermissions();
    FCatalog = std::make_unique<TkwPDCatalog>(this, nullptr, FBaseDoc->GetDocRoot());
    FDocInfo = std::make_unique<TkwPDDocInfo>(this, FCatalog.get());
  } catch (const Exception&) {
    // Avoids a half-built document when the catalog or the information cannot be read; the stream
    // remains held.
    ReleaseDocument();
    throw;
  }
  FIsLoaded = true;
}

void TkwPDFDocumentHandler::FillPermissions() {
  using enum TkwUserPermissionsType;
  const TkwUserPermissions granted = FBaseDoc->GetPermissions({});
  FPermissions.CopyText = granted.Contains(AllowCopy);
  FPermissions.ModifyContents = granted.Contains(AllowModify);
  FPermissions.Print = granted.Contains(AllowPrint);
  FPermissions.ModifyTextAnnots = granted.Contains(AllowAnnotation);
  FPermissions.FillForms = granted.Contains(AllowFormFill);
  FPermissions.PrintToDigitalCopy = granted.Contains(AllowAccessibility);
  FPermissions.AssmbleDoc = granted.Contains(AllowDocAssembly);
  FPermissions.PrintHighQuality = granted.Contains(AllowHighResPrint);
}

void TkwPDFDocumentHandler::SaveDocument(const AnsiString& fileName) {
  if (fileName.empty()) throw kiln::ExInvalidFileName();
  // The document is written to memory first, because creating the file truncates an existing one:
  // the store may still read from it, and a save that throws leaves it untouched.
  MemoryStream memory;
  SaveDocument(&memory);
  std::unique_ptr<FileStream> file;
  try {
    file = std::make_unique<FileStream>(fileName, FileMode::Create);
  } catch (const EFileError& e) {
    throw ExFileCreateError(kMsgCreateFileFailed + e.GetReason());
  }
  memory.SaveToStream(*file);
}

void TkwPDFDocumentHandler::SaveDocument(Stream* stream) {
  if (FBaseDoc == nullptr) return;
  if (FCatalog != nullptr) FCatalog->Update();
  FBaseDoc->SaveDocument(stream);
}

void TkwPDFDocumentHandler::CloseDocument() {
  ReleaseDocument();
  ReleaseStream();
}

TkwPDPage* TkwPDFDocumentHandler::GetPage(int index) {
  return FCatalog != nullptr ? FCatalog->GetPageTree()->GetPage(index) : nullptr;
}

int TkwPDFDocumentHandler::GetPageCount() { return FCatalog != nullptr ? FCatalog->GetPageTree()->GetCount() : 0; }

TkwPDFBookmark* TkwPDFDocumentHandler::GetBookmarkRoot() {
  return FCatalog != nullptr ? FCatalog->GetBookmarkRoot() : nullptr;
}

std::vector<AnsiString> TkwPDFDocumentHandler::GetFonts() const {
  if (!FFontList.empty()) return FFontList;
  // Callers get at least one font name even when the list is empty.
  return {"Arial"};
}

TkwPDDocInfo* TkwPDFDocumentHandler::GetDocInfo() {
  if (FDocInfo == nullptr && FCatalog != nullptr) FDocInfo = std::make_unique<TkwPDDocInfo>(this, FCatalog.get());
  return FDocInfo.get();
}

TkwPDXRef* TkwPDFDocumentHandler::GetXRef() const noexcept {
  return FBaseDoc != nullptr && FBaseDoc->GetReader() != nullptr ? FBaseDoc->GetReader()->GetXRef() : nullptr;
}

bool TkwPDFDocumentHandler::GetIsRepaired() const noexcept {
  const TkwPDXRef* xRef = GetXRef();
  return xRef != nullptr && xRef->GetDamaged();
}

std::uint32_t TkwPDFDocumentHandler::GetLastObjectNumber() const noexcept {
  const TkwPDXRef* xRef = GetXRef();
  // The own counter matters only while there is no table; the setter makes the same choice, so a
  // value set is read back from the same place.
  return xRef != nullptr ? xRef->GetLastObjectNumber() : FLastObjectNumber;
}

void TkwPDFDocumentHandler::SetLastObjectNumber(std::uint32_t value) noexcept {
  TkwPDXRef* xRef = GetXRef();
  if (xRef != nullptr)
    xRef->SetLastObjectNumber(value);
  else
    FLastObjectNumber = value;
}

std::uint32_t TkwPDFDocumentHandler::NewObjectNumber() {
  // If the table ends at 40 and the store already holds 41 and 42, the answer is 43.
  std::uint32_t number = GetLastObjectNumber() + 1;
  // Objects handed to the store may already use numbers past the table's.
  if (FBaseDoc != nullptr)
    while (FBaseDoc->GetCollection().GetObject(number) != nullptr) ++number;
  // Recorded at once, so the next call continues behind this number even if no object is stored
  // under it.
  SetLastObjectNumber(number);
  return number;
}

}  // namespace kw
