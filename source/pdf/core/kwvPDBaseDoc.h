#pragma once

#include <cstdint>
#include <memory>

#include "DateTime.h"
#include "Strings.h"
#include "kwvEncryptionSettings.h"
#include "kwvUtils.h"
#include "kwvPDObjectStore.h"

namespace kw {

class Stream;
class TkwPDCollection;
class TkwPDDictionary;
class TkwPDReader;
class TkwPDWriter;
class TkwStream;

// What a signature field asks the writer to put into the signature dictionary it left as a placeholder.
class TkwSignature : public TObject {
 public:
  const AnsiString& GetAuthor() const noexcept { return FAuthor; }
  void SetAuthor(AnsiString value) { FAuthor = std::move(value); }
  const AnsiString& GetContactInfo() const noexcept { return FContactInfo; }
  void SetContactInfo(AnsiString value) { FContactInfo = std::move(value); }
  const AnsiString& GetLocation() const noexcept { return FLocation; }
  void SetLocation(AnsiString value) { FLocation = std::move(value); }
  const AnsiString& GetReason() const noexcept { return FReason; }
  void SetReason(AnsiString value) { FReason = std::move(value); }
  const AnsiString& GetFilter() const noexcept { return FFilter; }
  void SetFilter(AnsiString value) { FFilter = std::move(value); }
  const AnsiString& GetPFXFileName() const noexcept { return FPFXFileName; }
  void SetPFXFileName(AnsiString value) { FPFXFileName = std::move(value); }
  const AnsiString& GetPFXPassWord() const noexcept { return FPFXPassWord; }
  void SetPFXPassWord(AnsiString value) { FPFXPassWord = std::move(value); }
  const AnsiString& GetSubfilter() const noexcept { return FSubfilter; }
  void SetSubfilter(AnsiString value) { FSubfilter = std::move(value); }
  TkwSigCertLevel GetCerificationLevel() const noexcept { return FCerificationLevel; }
  void SetCerificationLevel(TkwSigCertLevel value) noexcept { FCerificationLevel = value; }
  // 0: no signing time.
  TDateTime GetDateTime() const noexcept { return FDateTime; }
  void SetDateTime(TDateTime value) noexcept { FDateTime = value; }

 private:
  AnsiString FAuthor;
  AnsiString FContactInfo;
  AnsiString FLocation;
  AnsiString FReason;
  AnsiString FFilter;
  AnsiString FPFXFileName;
  AnsiString FPFXPassWord;
  AnsiString FSubfilter;
  TkwSigCertLevel FCerificationLevel = TkwSigCertLevel::clNoChange;
  TDateTime FDateTime = 0;
};

// How the store is to be saved. A new store writes a full file with a PDF 1.7 header.
struct TkwPDSaveOptions {
  AnsiString Header = "%PDF-1.7\r\n";
  bool Incremental = false;
  bool Full = true;
  bool Copy = false;
  bool Linearize = false;
  bool UniDirectional = false;
  bool KeepModDate = false;
  bool UnCompressed = false;
  bool Compressed = false;
};

// The object store of one PDF file: loads it from a file or a platform stream, keeps its trailer, finds the
// catalog, document information and Encrypt dictionary, checks the password, and answers every indirect
// object by number, fetching each once and owning it until the store is destroyed. Every container read
// from the file has the store as its parent document.
// The catalog, Encrypt dictionary and document information are the objects the trailer names; they live
// in the collection like every other object.
// A platform stream given to LoadDocument must stay open while the store lives (objects are fetched on
// demand); a file opened by name is owned and closed with the store.
// Raises the kiln exceptions: ExFileNotFound, ExFileOpenError, ExInvalidStream, ExInvalidPDFFile,
// ExStartXrefNotFound and ExImproperCrossRefTableOrStream while loading, ExInvalidPassword for a wrong
// password, ExUnsupportedEncryption for an encryption no password opens (AES-256, another handler), ExBadRootObj and ExNoPageTreeObj from GetDocRoot. Unreadable objects are answered as nullptr.
// Not thread-safe.
class TkwPDBaseDoc : public TkwPDObjectStore {
 public:
  TkwPDBaseDoc();
  TkwPDBaseDoc(const TkwPDBaseDoc&) = delete;
  TkwPDBaseDoc& operator=(const TkwPDBaseDoc&) = delete;
  ~TkwPDBaseDoc() override;

  // A second load replaces everything the first one read. After ExInvalidPassword the store keeps the
  // table, the trailer and the Encrypt settings, so that another password can be tried.
  void LoadDocument(const AnsiString& fileName, const AnsiString& password);
  void LoadDocument(Stream* stream, const AnsiString& password);

  // Owned by the store; nullptr when the number cannot be resolved.
  TkwPDBaseObject* GetObject(std::uint32_t objectNumber) override;
  // Hands an indirect object to the store; raises kiln::ExInvalidObject for nullptr.
  void AddToCollection(std::unique_ptr<TkwPDBaseObject> value);
  bool IsObjectWritten(std::uint32_t objectNumber);

  // A damaged file (rebuilt or completed from a scan) that has pages but no catalog gets a new catalog, and
  // one whose root node is lost a new root node: empty, the page list fills it with the pages found. A
  // catalog whose /Pages reaches no node marks the file damaged and gets a new root node so.
  TkwPDDictionary* GetDocRoot();
  // nullptr for a clear file.
  TkwPDDictionary* GetEncrypt();
  // A file without /Info gets a new, empty-but-for-/Producer dictionary that the trailer then names.
  TkwPDDictionary* GetDocInfo();
  // nullptr before a load. With SaveOptions.Full, /Prev is removed first.
  TkwPDDictionary* GetTrailer();
  // The dictionary of a linearized file's first object, else nullptr; looked for once.
  TkwPDDictionary* GetLinearized();

  // Elements 0 and 1 of the trailer's /ID as stored (a hex string's digit text); a missing element leaves
  // its variable unchanged.
  void GetDocID(AnsiString& instanceID, AnsiString& permanentID);
  // The texts are hex digit text; they become the hex strings of /ID.
  void SetDocID(const AnsiString& instanceID, const AnsiString& permanentID);
  // Adds to the permissions of the encryption settings what /P allows and what userPermissions holds, and
  // answers them; a clear file allows everything.
  TkwUserPermissions GetPermissions(TkwUserPermissions userPermissions);

  bool GetIsEncrypted() const override { return FIsEncrypted; }
  const TkwEncryptionSettings* GetEncryptSettings() const override { return FEncryptSettings.get(); }
  const AnsiString& GetPassword() const override { return FPassword; }
  TkwEncryptionSettings* GetEncryptionSettings() const noexcept { return FEncryptSettings.get(); }
  TkwEncryptionSettings* GetUserEncryptionSettings() const noexcept { return FUserEncryptionSettings.get(); }
  // nullptr is ignored.
  void SetUserEncryptionSettings(std::unique_ptr<TkwEncryptionSettings> value);
  bool GetIsOwner() const noexcept { return FIsOwner; }
  TkwPDReader* GetReader() const noexcept { return FReader.get(); }
  TkwPDCollection& GetCollection();
  TkwPDSaveOptions GetSaveOptions() const { return FSaveOptions; }
  void SetSaveOptions(TkwPDSaveOptions value) { FSaveOptions = std::move(value); }

  // Saves through the writer (made on the first save) from position 0 of stream, as a full file or as an
  // update of the file read (SaveOptions.Incremental), then sets stream's position to 0. The store's
  // objects keep their numbers, so the store can be used and saved again. Raises what TkwPDWriter raises.
  void SaveDocument(Stream* stream);
  // Creates the file (kiln::ExInvalidFileName for an empty name, kiln::ExFileCreateError when it cannot
  // be created), saves into it and closes it.
  void SaveDocument(const AnsiString& fileName);
  TkwPDWriter* GetWriter() const noexcept { return FWriter.get(); }
  // Made on first use.
  TkwSignature& GetSignature();
  // The writer fills the signature placeholder after saving.
  bool GetSignDoc() const noexcept { return FSignDoc; }
  void SetSignDoc(bool value) noexcept { FSignDoc = value; }

 private:
  void Reset();
  void Load(Stream* stream, std::unique_ptr<Stream> ownedFile, const AnsiString& password);
  void ReadEncryptSettings(TkwPDDictionary& encrypt);
  void CheckPassword(const AnsiString& password);
  TkwPDDictionary* FindLinearized();
  // Past the table's numbers and the store's; needs the reader.
  std::uint32_t NewObjectNumber();
  // Whether the table was rebuilt or completed from a scan of the file.
  bool IsRebuilt() const noexcept;
  // A new /Pages node without /Count, handed to the store; answers its number.
  std::uint32_t AddPageTree();
  // nullptr unless the file is damaged and the trailer names no catalog.
  TkwPDDictionary* MakeCatalog();

  std::unique_ptr<TkwPDCollection> FCollection;
  std::unique_ptr<Stream> FOwnedFile;
  std::unique_ptr<TkwPDReader> FReader;
  std::unique_ptr<TkwPDWriter> FWriter;
  std::unique_ptr<TkwSignature> FSignature;
  bool FSignDoc = false;
  TkwPDSaveOptions FSaveOptions;
  TkwStream* FCryptStream = nullptr;  // one reference held
  AnsiString FPassword;
  std::unique_ptr<TkwEncryptionSettings> FEncryptSettings;
  std::unique_ptr<TkwEncryptionSettings> FUserEncryptionSettings;
  bool FIsOwner = false;
  std::unique_ptr<TkwPDDictionary> FTrailer;
  std::unique_ptr<TkwPDDictionary> FLinearizedObject;
  bool FLinearizedSearched = false;
  // Not owned: the collection holds them.
  TkwPDDictionary* FCatalog = nullptr;
  TkwPDDictionary* FEncrypt = nullptr;
  TkwPDDictionary* FDocInfo = nullptr;
  std::uint32_t FDocInfoNum = 0;
  std::uint32_t FCatalogNum = 0;
  std::uint32_t FEncryptNum = 0;
  bool FIsEncrypted = false;
};

}  // namespace kw
