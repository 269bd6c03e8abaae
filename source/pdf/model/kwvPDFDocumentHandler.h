#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Strings.h"
#include "kwClasses.h"
#include "kwvObject.h"
#include "kwvPDCMap.h"
#include "kwvPDTypes.h"

namespace kw {

class Stream;
class TkwPDBaseDoc;
class TkwPDCatalog;
class TkwPDDocInfo;
class TkwPDFBookmark;
class TkwPDPage;
class TkwPDXRef;

// The document-level face of one loaded PDF file: owns the object store, the catalog and the document
// information view, loads a file or a stream with a password, hands out pages by 1-based number and
// saves the store. Every model element keeps it as its parent document. Texts (password, file name,
// font names) are UTF-8.
// LoadDocument raises ExFileNotFound and ExFileOpenError for a file, ExPasswordRequired when the password
// opens neither as user nor as owner password, ExUnsupportedEncryption when no password can open it
// (AES-256, another security handler), and passes the object layer's exceptions for damaged
// files; SaveDocument raises kiln::ExInvalidFileName and ExFileCreateError. Not thread-safe.
class TkwPDFDocumentHandler : public TkwObject {
 public:
  TkwPDFDocumentHandler();
  // Over an existing store, without a catalog (so without pages).
  explicit TkwPDFDocumentHandler(std::unique_ptr<TkwPDBaseDoc> baseDoc);
  ~TkwPDFDocumentHandler() override;

  void LoadDocument(const AnsiString& fileName);
  // stream is read from its cross-reference data, wherever it is positioned, and must stay open while
  // the document is loaded; with freeStream the facade frees it after the store.
  void LoadDocument(Stream* stream, bool freeStream);
  // The file is written whole once the save succeeded, so the file loaded can be the target.
  void SaveDocument(const AnsiString& fileName);
  // Does nothing before a load.
  void SaveDocument(Stream* stream);
  void CloseDocument();

  TkwPDPage* GetPage(int index);
  TkwPDPage* GetPageObject(int index) { return GetPage(index); }
  // The catalog's outline root; nullptr without a catalog.
  TkwPDFBookmark* GetBookmarkRoot();
  // The number of pages the page tree holds; 0 without a catalog.
  int GetPageCount();
  // The font list, or the one name "Arial" when it is empty.
  std::vector<AnsiString> GetFonts() const;
  const AnsiString& GetFileName() const noexcept { return FFileName; }
  static TkwDocumentType GetDocumentType() { return TkwDocumentType::dtFixed; }
  // Made for the current catalog when missing; nullptr before a load.
  TkwPDDocInfo* GetDocInfo();

  TkwPDBaseDoc* GetBaseDoc() const noexcept { return FBaseDoc.get(); }
  TkwPDCatalog* GetCatalog() const noexcept { return FCatalog.get(); }
  const AnsiString& GetCMapPath() const noexcept { return FCMapPath; }
  void SetCMapPath(AnsiString value) { FCMapPath = std::move(value); }
  const AnsiString& GetPassword() const noexcept { return FPassword; }
  void SetPassword(AnsiString value) { FPassword = std::move(value); }
  const TkwPDPermissions& GetPermissions() const noexcept { return FPermissions; }
  const std::vector<AnsiString>& GetFontList() const noexcept { return FFontList; }
  void SetFontList(std::vector<AnsiString> value) { FFontList = std::move(value); }
  bool GetIsLoaded() const noexcept { return FIsLoaded; }
  TkwMeasurementUnit GetMeasurementUnit() const noexcept { return FMeasurementUnit; }
  void SetMeasurementUnit(TkwMeasurementUnit value) noexcept { FMeasurementUnit = value; }
  // The highest object number in use, kept by the store's cross-reference table.
  std::uint32_t GetLastObjectNumber() const noexcept;
  void SetLastObjectNumber(std::uint32_t value) noexcept;
  // The store's cross-reference table; nullptr before a load.
  TkwPDXRef* GetXRef() const noexcept;
  // Whether the file's cross-reference data was damaged or cut and the table was completed from a scan.
  bool GetIsRepaired() const noexcept;
  // Raises the last object number past every object the store holds and answers it.
  std::uint32_t NewObjectNumber();

 private:
  void ReleaseDocument();
  void ReleaseStream() noexcept;
  void FillPermissions();

  std::unique_ptr<TkwPDBaseDoc> FBaseDoc;
  std::unique_ptr<TkwPDCatalog> FCatalog;
  std::unique_ptr<TkwPDDocInfo> FDocInfo;
  AnsiString FCMapPath = TkwPDCMap::DefaultCMapPath();
  AnsiString FFileName;
  Stream* FStream = nullptr;  // owned when FFreeStream
  bool FFreeStream = false;
  AnsiString FPassword;
  TkwPDPermissions FPermissions;
  std::vector<AnsiString> FFontList;
  bool FIsLoaded = false;
  TkwMeasurementUnit FMeasurementUnit = TkwMeasurementUnit::muPixels;
  std::uint32_t FLastObjectNumber = 0;  // without a cross-reference table
};

}  // namespace kw
