#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Streams.h"
#include "kwvEncryptionSettings.h"
#include "kwvFileStream.h"
#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDObjectStore.h"
#include "kwvPDString.h"
#include "kwvPDXRef.h"

namespace kw::test {

// A small object store over file bytes for the parser's tests and fuzzing: it builds the table, caches
// what it fetches, and reads the Encrypt dictionary so that encrypted files open with the empty password.
class ParserTestStore : public TkwPDObjectStore {
 public:
  explicit ParserTestStore(std::span<const std::uint8_t> bytes)
      : FFile(std::make_unique<MemoryStream>(bytes)), FStream(new TkwFileStream(FFile.get(), 0, 0, false)),
        FXRef(std::make_unique<TkwPDXRef>(this, FStream)) {}
  explicit ParserTestStore(std::string_view bytes)
      : ParserTestStore(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {}
  ~ParserTestStore() override {
    FObjects.clear();
    FXRef.reset();
    TkwStream::Release(FStream);
  }

  // GenerateTable, then the Encrypt dictionary when the trailer names one.
  bool Load() {
    const bool ok = FXRef->GenerateTable();
    ReadEncrypt();
    return ok;
  }

  TkwPDBaseObject* GetObject(std::uint32_t objectNumber) override {
    if (const auto it = FObjects.find(objectNumber); it != FObjects.end()) return it->second.get();
    std::unique_ptr<TkwPDBaseObject> object = FXRef->Fetch(objectNumber);
    if (object->IsError()) return nullptr;
    auto& slot = FObjects[objectNumber];
    if (slot == nullptr) slot = std::move(object);
    return slot.get();
  }
  bool GetIsEncrypted() const override { return FIsEncrypted; }
  const TkwEncryptionSettings* GetEncryptSettings() const override { return FSettings.get(); }
  const AnsiString& GetPassword() const override { return FPassword; }

  void SetPassword(AnsiString password) { FPassword = std::move(password); }
  TkwPDXRef& GetXRef() { return *FXRef; }
  TkwPDDictionary* GetTrailer() { return dynamic_cast<TkwPDDictionary*>(FXRef->GetTrailorDict()); }

 private:
  static AnsiString Delimited(const TkwPDBaseObject* value) {
    const auto* text = dynamic_cast<const TkwPDString*>(value);
    if (text == nullptr) return {};
    return text->IsHexString() ? "<" + text->GetValue() + ">" : "(" + text->GetValue() + ")";
  }
  static int IntOf(const TkwPDBaseObject* value, int fallback) {
    return value != nullptr && value->IsInteger() ? static_cast<const TkwPDInteger*>(value)->GetValue() : fallback;
  }

  void ReadEncrypt() {
    TkwPDDictionary* trailer = GetTrailer();
    auto* encrypt = trailer != nullptr ? dynamic_cast<TkwPDDictionary*>(trailer->LookUp("Encrypt")) : nullptr;
    if (encrypt == nullptr) return;
    FSettings = std::make_unique<TkwEncryptionSettings>();
    if (auto* id = dynamic_cast<TkwPDArray*>(trailer->LookUp("ID"))) FSettings->SetFileID(Delimited(id->Get(0)));
    FSettings->SetOwnerPassword(Delimited(encrypt->LookUp("O")));
    FSettings->SetUserPassword(Delimited(encrypt->LookUp("U")));
    const auto* meta = dynamic_cast<const TkwPDBoolean*>(encrypt->LookUp("EncryptMetadata"));
    FSettings->SetEncryptMetadata(meta == nullptr || meta->GetValue());
    const int v = IntOf(encrypt->LookUp("V"), 0);
    const int r = IntOf(encrypt->LookUp("R"), 0);
    bool aesv2 = false;
    if (auto* cf = dynamic_cast<TkwPDDictionary*>(encrypt->LookUp("CF")))
      if (auto* stdCF = dynamic_cast<TkwPDDictionary*>(cf->LookUp("StdCF")))
        aesv2 = stdCF->LookUp("CFM") != nullptr && stdCF->LookUp("CFM")->IsName("AESV2");
    const bool aes = v == 4 && r == 4 && aesv2;
    FSettings->SetAlgorithm(aes ? TkwCryptAlgorithm::cryptAES : TkwCryptAlgorithm::cryptRC4);
    FSettings->SetPermission(IntOf(encrypt->LookUp("P"), 0));
    const int length = IntOf(encrypt->LookUp("Length"), 40);
    if (length == 40) FSettings->SetLevel(TkwPDFEncryptionLevel::elRC4_40Bit);
    if (length == 128)
      FSettings->SetLevel(aes ? TkwPDFEncryptionLevel::elAES_128Bit : TkwPDFEncryptionLevel::elRC4_128Bit);
    FIsEncrypted = true;
    // Objects fetched before the file was known to be encrypted were not decrypted; the Encrypt
    // dictionary itself never is.
    const std::uint32_t encryptNumber = encrypt->GetObjNumber();
    std::erase_if(FObjects, [&](const auto& item) { return item.first != encryptNumber; });
  }

  std::unique_ptr<MemoryStream> FFile;
  TkwFileStream* FStream;  // one reference held
  std::unique_ptr<TkwPDXRef> FXRef;
  std::map<std::uint32_t, std::unique_ptr<TkwPDBaseObject>> FObjects;
  std::unique_ptr<TkwEncryptionSettings> FSettings;
  AnsiString FPassword;
  bool FIsEncrypted = false;
};

}  // namespace kw::test
