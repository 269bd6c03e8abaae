// The PDF engine's side of encryption: the document's handler, the per-object hooks and the encryption
// dictionary.

#include "kwvConvUtils.h"
#include "kwvCustomPDFEngine.h"

namespace kw::writer {

namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void TkwCustomPDFEngine::SetEncryption(std::unique_ptr<TkwPDFEncryptionSettings> value) noexcept {
  if (value) FEncryption = std::move(value);
}

void TkwCustomPDFEngine::CheckEncryptionAllowed() {
  if (FEncryption->GetEnabled() && IsPDFALevel(GetPDFPreferences().GetVersion())) throw ExPDFANotAllowed();
}

void TkwCustomPDFEngine::CreateEncryptionHandler() {
  FPDFEncrypt.reset();
  FEncryptionObjNo = 0;
  if (!FEncryption->GetEnabled()) return;
  // The identifier is made from the name without its dot and extension, followed by the extension:
  // report.pdf and report give "reportpdf".
  std::string name = GetOutputFileName();
  const std::size_t suffix = GetFileExtension().empty() ? 0 : GetFileExtension().size() + 1;
  if (name.size() >= suffix) name.resize(name.size() - suffix);
  FPDFEncrypt = std::make_unique<TkwPDFEncryption>(name + GetFileExtension(), FCreationTime, *FEncryption);
}

void TkwCustomPDFEngine::EncryptStream(std::vector<std::uint8_t>& data, int generation, int objNo) {
  if (FPDFEncrypt) FPDFEncrypt->EncryptStream(data, data.size(), objNo, generation);
}

std::string TkwCustomPDFEngine::EncryptString(std::string_view bytes, int objNo) {
  std::string out(bytes);
  if (FPDFEncrypt) {
    FPDFEncrypt->EncryptBuffer(Bytes(bytes), {reinterpret_cast<std::uint8_t*>(out.data()), out.size()}, objNo, 0);
  }
  return out;
}

void TkwCustomPDFEngine::WriteEncryptDictionary() {
  if (!FPDFEncrypt) return;
  FEncryptionObjNo = NextObjNo();
  const bool wide = FPDFEncrypt->GetLevel() == TkwPDFEncryptionLevel::e128bit;
  std::string text = wide ? "/V 2/R 3" : "/V 1/R 2";
  text += "/P " + std::to_string(FPDFEncrypt->GetPermissionValue());
  if (wide) text += "/Length 128";
  text += "/Filter/Standard/O <" + BytesToHex(Bytes(FPDFEncrypt->GetOwnerKey())) + ">/U <" +
          BytesToHex(Bytes(FPDFEncrypt->GetUserKey())) + ">";
  WriteObjStr(text + kPDFCRLF, FEncryptionObjNo, true);
}

}  // namespace kw::writer
