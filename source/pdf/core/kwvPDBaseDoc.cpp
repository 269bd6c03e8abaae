#include "kwvPDBaseDoc.h"

#include "Streams.h"
#include "kwvCryptStream.h"
#include "kwvFileStream.h"
#include "kwvPDArray.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDBoolean.h"
#include "kwvPDCollection.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDLexer.h"
#include "kwvPDName.h"
#include "kwvPDParser.h"
#include "kwvPDReader.h"
#include "kwvPDReal.h"
#include "kwvPDString.h"
#include "kwvPDWriter.h"
#include "kwvPDXRef.h"

namespace kw {
namespace {

constexpr const char* kProducer = "Velmora PDFKiln v 4.0";

// A string in its written form: "<digits>" for a hex string, "(bytes)" for a literal one.
AnsiString Delimited(const TkwPDBaseObject* value) {
  const auto* text = dynamic_cast<const TkwPDString*>(value);
  if (text == nullptr) return {};
  return text->IsHexString() ? "<" + text->GetValue() + ">" : "(" + text->GetValue() + ")";
}

int IntOf(const TkwPDBaseObject* value, int fallback) {
  return value != nullptr && value->IsInteger() ? static_cast<const TkwPDInteger*>(value)->GetValue() : fallback;
}

// Some writers store /P as a real, others as the unsigned value of its 32 bits (4294967292 for -4), which
// reads as a real too.
int PermissionOf(const TkwPDBaseObject* value) {
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value)) {
    const double p = static_cast<double>(real->GetValue());
    if (p >= -2147483648.0 && p <= 2147483647.0) return static_cast<int>(p);
    if (p > 2147483647.0 && p <= 4294967295.0) return static_cast<int>(static_cast<std::uint32_t>(p));
  }
  return IntOf(value, 0);
}

TkwPDDictionary* AsDict(TkwPDBaseObject* value) { return dynamic_cast<TkwPDDictionary*>(value); }

// The key length follows the revision: revision 2 always uses 40 bits, later revisions the 128 bits the
// security handler supports, whatever /Length says (it is optional for V 4 and free for revision 3).
// Without a revision only /Length is left to go by.
TkwPDFEncryptionLevel LevelOf(int revision, int length, bool aes, TkwPDFEncryptionLevel fallback) {
  using enum TkwPDFEncryptionLevel;
  if (aes) return elAES_128Bit;
  if (revision == 2) return elRC4_40Bit;
  if (revision >= 3) return elRC4_128Bit;
  if (length == 40) return elRC4_40Bit;
  if (length == 128) return elRC4_128Bit;
  return fallback;
}

// Crypt filters (V 4 and on) whose streams and strings are named /Identity and whose attachments (/EFF)
// are not: everything but the attachments is in the clear, and the file is read as it is, whatever the
// handler and its revision. The attachments stay as they are stored.
bool OnlyAttachmentsEncrypted(TkwPDDictionary& encrypt) {
  if (IntOf(encrypt.LookUp("V"), 0) < 4) return false;
  const TkwPDBaseObject* attachments = encrypt.LookUp("EFF");
  if (attachments == nullptr || !attachments->IsName() || attachments->IsName("Identity")) return false;
  for (const char* key : {"StmF", "StrF"}) {
    const TkwPDBaseObject* filter = encrypt.LookUp(key);
    if (filter == nullptr || !filter->IsName("Identity")) return false;
  }
  return true;
}

}  // namespace

TkwPDBaseDoc::TkwPDBaseDoc() = default;

TkwPDBaseDoc::~TkwPDBaseDoc() {
  FWriter.reset();
  Reset();
}

void TkwPDBaseDoc::SaveDocument(Stream* stream) {
  if (stream == nullptr) throw kiln::ExInvalidStream();
  if (FWriter == nullptr) FWriter = std::make_unique<TkwPDWriter>(this);
  FWriter->SaveDocument(stream);
  stream->SetPosition(0);
}

void TkwPDBaseDoc::SaveDocument(const AnsiString& fileName) {
  if (FWriter == nullptr) FWriter = std::make_unique<TkwPDWriter>(this);
  FWriter->SaveDocument(fileName);
}

TkwSignature& TkwPDBaseDoc::GetSignature() {
  if (FSignature == nullptr) FSignature = std::make_unique<TkwSignature>();
  return *FSignature;
}

void TkwPDBaseDoc::Reset() {
  // Objects first: stream objects hold references to the reader's file-stream wrapper, and the reader
  // reads from the file.
  FCatalog = FEncrypt = FDocInfo = nullptr;
  FCatalogNum = FEncryptNum = FDocInfoNum = 0;
  FCollection.reset();
  FLinearizedObject.reset();
  FLinearizedSearched = false;
  FTrailer.reset();
  FReader.reset();
  TkwStream::Release(FCryptStream);
  FCryptStream = nullptr;
  FEncryptSettings.reset();
  FUserEncryptionSettings.reset();
  FIsEncrypted = false;
  FIsOwner = false;
  FPassword.clear();
  FOwnedFile.reset();
}

void TkwPDBaseDoc::LoadDocument(const AnsiString& fileName, const AnsiString& password) {
  std::unique_ptr<Stream> file = OpenPDFFile(fileName);
  Stream* stream = file.get();
  Load(stream, std::move(file), password);
}

void TkwPDBaseDoc::LoadDocument(Stream* stream, const AnsiString& password) {
  if (stream == nullptr) throw kiln::ExInvalidStream();
  Load(stream, nullptr, password);
}

void TkwPDBaseDoc::Load(Stream* stream, std::unique_ptr<Stream> ownedFile, const AnsiString& password) {
  Reset();
  // Kept before anything can fail: after a wrong password the store stays loaded from this file.
  FOwnedFile = std::move(ownedFile);
  // The table asks the store for objects (an indirect /Length) while it is still being read.
  FReader = std::make_unique<TkwPDReader>(this);
  FReader->LoadFromStream(stream);
  FTrailer = FReader->GetTrailer();
  TkwPDDictionary* encrypt = GetEncrypt();
  if (encrypt == nullptr || OnlyAttachmentsEncrypted(*encrypt)) {
    FReader->GetXRef()->AddPendingObjectStreams();
    return;
  }
  ReadEncryptSettings(*encrypt);
  FIsEncrypted = true;
  // Whatever was fetched so far was read in the clear; only the Encrypt dictionary is meant to be.
  if (FCollection != nullptr) FCollection->ClearExcept(FEncryptNum);
  CheckPassword(password);
  // A rebuilt table's object streams are read once they can be decrypted.
  FReader->GetXRef()->AddPendingObjectStreams();
}


void TkwPDBaseDoc::ReadEncryptSettings(TkwPDDictionary& encrypt) {
  // Other handlers and the AES-256 revisions would only ever fail the password check.
  if (const TkwPDBaseObject* filter = encrypt.LookUp("Filter"); filter != nullptr && !filter->IsName("Standard"))
    throw kiln::ExUnsupportedEncryption(true);
  if (IntOf(encrypt.LookUp("V"), 0) >= 5 || IntOf(encrypt.LookUp("R"), 0) >= 5) throw kiln::ExUnsupportedEncryption();
  auto settings = std::make_unique<TkwEncryptionSettings>();
  if (FTrailer != nullptr)
    if (const auto* id = dynamic_cast<const TkwPDArray*>(FTrailer->LookUp("ID"))) settings->SetFileID(Delimited(id->Get(0)));
  settings->SetOwnerPassword(Delimited(encrypt.LookUp("O")));
  settings->SetUserPassword(Delimited(encrypt.LookUp("U")));
  const auto* metadata = dynamic_cast<const TkwPDBoolean*>(encrypt.LookUp("EncryptMetadata"));
  settings->SetEncryptMetadata(metadata == nullptr || metadata->GetValue());
  const int v = IntOf(encrypt.LookUp("V"), 0);
  const int r = IntOf(encrypt.LookUp("R"), 0);
  bool aesv2 = false;
  if (TkwPDDictionary* cf = AsDict(encrypt.LookUp("CF")))
    if (TkwPDDictionary* stdCF = AsDict(cf->LookUp("StdCF")))
      if (const TkwPDBaseObject* cfm = stdCF->LookUp("CFM")) aesv2 = cfm->IsName("AESV2");
  const bool aes = v == 4 && r == 4 && aesv2;
  settings->SetAlgorithm(aes ? TkwCryptAlgorithm::cryptAES : TkwCryptAlgorithm::cryptRC4);
  settings->SetPermission(PermissionOf(encrypt.LookUp("P")));
  settings->SetLevel(LevelOf(r, IntOf(encrypt.LookUp("Length"), 40), aes, settings->GetLevel()));
  FEncryptSettings = std::move(settings);
}

void TkwPDBaseDoc::CheckPassword(const AnsiString& password) {
  TkwStream::Release(FCryptStream);
  FCryptStream = new kiln::TkwCryptStream(nullptr, "", *FEncryptSettings, TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
  auto settings = std::make_unique<TkwEncryptionSettings>();
  if (!static_cast<kiln::TkwCryptStream*>(FCryptStream)->CheckPassword(*settings, password))
    throw kiln::ExInvalidPassword();
  FIsOwner = settings->GetIsOwner();
  FUserEncryptionSettings = std::move(settings);
  FPassword = password;
}

TkwPDCollection& TkwPDBaseDoc::GetCollection() {
  if (FCollection == nullptr) FCollection = std::make_unique<TkwPDCollection>(this);
  return *FCollection;
}

TkwPDBaseObject* TkwPDBaseDoc::GetObject(std::uint32_t objectNumber) {
  if (FCollection != nullptr)
    if (TkwPDBaseObject* held = FCollection->GetObject(objectNumber)) return held->IsError() ? nullptr : held;
  if (FReader == nullptr) return nullptr;
  std::unique_ptr<TkwPDBaseObject> object = FReader->Fetch(objectNumber);
  if (object == nullptr) return nullptr;
  // Fetching may have resolved references of its own; one of them can have been this number.
  if (TkwPDBaseObject* held = GetCollection().GetObject(objectNumber)) return held;
  return GetCollection().Add(std::move(object));
}

void TkwPDBaseDoc::AddToCollection(std::unique_ptr<TkwPDBaseObject> value) { GetCollection().Add(std::move(value)); }

bool TkwPDBaseDoc::IsObjectWritten(std::uint32_t objectNumber) {
  const TkwPDBaseObject* object = FCollection != nullptr ? FCollection->GetObject(objectNumber) : nullptr;
  return object != nullptr && object->GetIsWritten();
}

TkwPDDictionary* TkwPDBaseDoc::GetDocRoot() {
  if (FCatalog != nullptr) return FCatalog;
  TkwPDDictionary* root = FTrailer != nullptr ? AsDict(FTrailer->LookUp("Root")) : nullptr;
  if (root == nullptr) root = MakeCatalog();
  if (root == nullptr) throw kiln::ExBadRootObj();
  if (root->IsIndirect()) FCatalogNum = root->GetObjNumber();
  if (root->LookupRefObj("Pages") == nullptr) throw kiln::ExNoPageTreeObj();
  // A file whose root node is lost gets a new one, which a save then writes with the pages found; a catalog
  // that names a node that is not there (a damaged reference, an object stream that does not read) makes the
  // file a damaged one.
  if (AsDict(root->LookUp("Pages")) == nullptr && FReader != nullptr && FReader->GetXRef() != nullptr) {
    FReader->GetXRef()->SetDamaged();
    root->SetKeyValue("Pages", std::make_unique<TkwPDIndirectRef>(AddPageTree(), 0));
  }
  FCatalog = root;
  return FCatalog;
}

std::uint32_t TkwPDBaseDoc::NewObjectNumber() {
  TkwPDXRef* xRef = FReader->GetXRef();
  std::uint32_t number = xRef->GetLastObjectNumber() + 1;
  // Objects handed to the store may already use the numbers past the table's.
  while (GetCollection().GetObject(number) != nullptr) ++number;
  xRef->SetLastObjectNumber(number);
  return number;
}

bool TkwPDBaseDoc::IsRebuilt() const noexcept {
  return FReader != nullptr && FReader->GetXRef() != nullptr && FReader->GetXRef()->GetDamaged();
}

std::uint32_t TkwPDBaseDoc::AddPageTree() {
  // Without /Count the page list takes every page the file holds.
  const std::uint32_t number = NewObjectNumber();
  auto pages = std::make_unique<TkwPDDictionary>(number, 0, this);
  pages->Add("Type", std::make_unique<TkwPDName>("Pages"));
  pages->Add("Kids", std::make_unique<TkwPDArray>(this));
  GetCollection().Add(std::move(pages));
  return number;
}

TkwPDDictionary* TkwPDBaseDoc::MakeCatalog() {
  if (!IsRebuilt() || FTrailer == nullptr || FTrailer->LookupRefObj("Root") != nullptr) return nullptr;
  const std::uint32_t pagesNumber = AddPageTree();
  const std::uint32_t number = NewObjectNumber();
  auto catalog = std::make_unique<TkwPDDictionary>(number, 0, this);
  catalog->Add("Type", std::make_unique<TkwPDName>("Catalog"));
  catalog->Add("Pages", std::make_unique<TkwPDIndirectRef>(pagesNumber, 0));
  FTrailer->SetKeyValue("Root", std::make_unique<TkwPDIndirectRef>(number, 0));
  return static_cast<TkwPDDictionary*>(GetCollection().Add(std::move(catalog)));
}

TkwPDDictionary* TkwPDBaseDoc::GetEncrypt() {
  if (FEncrypt != nullptr || FTrailer == nullptr) return FEncrypt;
  TkwPDDictionary* encrypt = AsDict(FTrailer->LookUp("Encrypt"));
  if (encrypt == nullptr) return nullptr;
  if (encrypt->IsIndirect()) FEncryptNum = encrypt->GetObjNumber();
  FEncrypt = encrypt;
  return FEncrypt;
}

TkwPDDictionary* TkwPDBaseDoc::GetDocInfo() {
  if (FDocInfo != nullptr || FTrailer == nullptr) return FDocInfo;
  if (TkwPDDictionary* info = AsDict(FTrailer->LookUp("Info"))) {
    if (info->IsIndirect()) FDocInfoNum = info->GetObjNumber();
    FDocInfo = info;
    return FDocInfo;
  }
  if (FReader == nullptr || FReader->GetXRef() == nullptr) return nullptr;
  const std::uint32_t number = NewObjectNumber();
  auto info = std::make_unique<TkwPDDictionary>(number, 0, this);
  info->Add("Producer", std::make_unique<TkwPDString>(kProducer, false));
  FTrailer->SetKeyValue("Info", std::make_unique<TkwPDIndirectRef>(number, 0));
  FDocInfoNum = number;
  FDocInfo = static_cast<TkwPDDictionary*>(GetCollection().Add(std::move(info)));
  return FDocInfo;
}

TkwPDDictionary* TkwPDBaseDoc::GetTrailer() {
  if (FTrailer != nullptr && FSaveOptions.Full) FTrailer->Remove("Prev");
  return FTrailer.get();
}

void TkwPDBaseDoc::GetDocID(AnsiString& instanceID, AnsiString& permanentID) {
  const auto* id = FTrailer != nullptr ? dynamic_cast<const TkwPDArray*>(FTrailer->LookUp("ID")) : nullptr;
  if (id == nullptr) return;
  if (const auto* first = dynamic_cast<const TkwPDString*>(id->Get(0))) instanceID = first->GetValue();
  if (const auto* second = dynamic_cast<const TkwPDString*>(id->Get(1))) permanentID = second->GetValue();
}

void TkwPDBaseDoc::SetDocID(const AnsiString& instanceID, const AnsiString& permanentID) {
  if (FTrailer == nullptr) return;
  auto* id = dynamic_cast<TkwPDArray*>(FTrailer->LookUp("ID"));
  if (id == nullptr) {
    auto created = std::make_unique<TkwPDArray>(this);
    created->Add(std::make_unique<TkwPDString>(instanceID, true));
    created->Add(std::make_unique<TkwPDString>(permanentID, true));
    FTrailer->SetKeyValue("ID", std::move(created));
    return;
  }
  id->SetValue(std::make_unique<TkwPDString>(instanceID, true), 0);
  id->SetValue(std::make_unique<TkwPDString>(permanentID, true), 1);
}

TkwUserPermissions TkwPDBaseDoc::GetPermissions(TkwUserPermissions userPermissions) {
  using enum TkwUserPermissionsType;
  if (FEncryptSettings == nullptr) return kAllUserPermissions;
  TkwUserPermissions result = FEncryptSettings->GetUserPermissions();
  const int p = FEncryptSettings->GetPermission();
  const auto grant = [&](int bit, TkwUserPermissionsType type) {
    if ((p & bit) != 0 || userPermissions.Contains(type)) result.Include(type);
  };
  grant(4, AllowPrint);
  grant(8, AllowModify);
  grant(16, AllowCopy);
  grant(32, AllowAnnotation);
  // Bits 9 to 12 mean something from revision 3 on, whether the file uses RC4 or AES.
  if (FEncryptSettings->GetLevel() != TkwPDFEncryptionLevel::elRC4_40Bit) {
    grant(256, AllowFormFill);
    grant(512, AllowAccessibility);
    grant(1024, AllowDocAssembly);
    grant(2048, AllowHighResPrint);
  }
  FEncryptSettings->SetUserPermissions(result);
  return result;
}

void TkwPDBaseDoc::SetUserEncryptionSettings(std::unique_ptr<TkwEncryptionSettings> value) {
  if (value != nullptr) FUserEncryptionSettings = std::move(value);
}

TkwPDDictionary* TkwPDBaseDoc::GetLinearized() {
  if (!FLinearizedSearched) {
    FLinearizedSearched = true;
    FLinearizedObject.reset(FindLinearized());
  }
  return FLinearizedObject.get();
}

// The first "n g obj << ... >>" of the file, when its dictionary has /Linearized; the caller owns it.
TkwPDDictionary* TkwPDBaseDoc::FindLinearized() {
  Stream* file = FReader != nullptr ? FReader->GetFileStream() : nullptr;
  if (file == nullptr) return nullptr;
  auto* window = new TkwFileStream(file, 0, 0, false);
  TkwPDParser parser(FReader->GetXRef(), std::make_unique<TkwPDLexer>(window, true), true);
  int integers = 0;  // consecutive integers just read
  bool afterObj = false;
  for (;;) {
    std::unique_ptr<TkwPDBaseObject> object = parser.GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    if (object->IsEOF()) return nullptr;
    if (afterObj) {
      if (object->IsDict()) {
        auto* dict = static_cast<TkwPDDictionary*>(object.get());
        if (dict->LookupRefObj("Linearized") == nullptr) return nullptr;
        return static_cast<TkwPDDictionary*>(object.release());
      }
      afterObj = false;
    }
    if (object->IsInteger()) {
      ++integers;
    } else {
      afterObj = integers >= 2 && object->IsCommand("obj");
      integers = 0;
    }
  }
}

}  // namespace kw
