/*
 * Copies encryption settings and ties the PDF writer to the object layer's encryption handler. The
 * constructor translates the settings, builds the handler from them and then keeps copies of the
 * identifier, keys and permission value it reports. Stream and buffer encryption both go through
 * that one handler, with the object and generation numbers passed along on each call.
 */
#include "kwvPDFEncryption.h"

#include <algorithm>

#include "kwvEncrypt.h"
#include "kwvPDTextString.h"

namespace kw::writer {

void TkwPDFEncryptionSettings::Assign(const TkwPDFEncryptionSettings& source) {
  FEnabled = source.FEnabled;
  FLevel = source.FLevel;
  FOwnerPassword = source.FOwnerPassword;
  FUserPassword = source.FUserPassword;
  FUserPermissions = source.FUserPermissions;
}

TkwPDFEncryption::TkwPDFEncryption(std::string_view fileName, std::string_view creationTime,
                                   const TkwPDFEncryptionSettings& settings)
    : FOwnerPassword(settings.GetOwnerPassword()), FUserPassword(settings.GetUserPassword()) {
  FLevel = settings.GetLevel();
  FUserPermissions = settings.GetUserPermissions();
  // The handler sees the bytes a reader compares, so the same text opens the file here and elsewhere.
  TkwEncryptionSettings objectSettings;
  // Set regardless of settings.GetEnabled(), which is not consulted here; whoever creates this
  // object makes that choice.
  objectSettings.SetEnabled(true);
  objectSettings.SetLevel(ToObjectLevel(FLevel));
  // Only the handler gets the converted bytes; the password fields keep the text as it was set.
  objectSettings.SetOwnerPassword(PasswordToPDFBytes(FOwnerPassword));
  objectSettings.SetUserPassword(PasswordToPDFBytes(FUserPassword));
  objectSettings.SetUserPermissions(FUserPermissions);
  FHandler = std::make_unique<TkwEncrypt>(fileName, creationTime, objectSettings);
  FFileID = FHandler->GetFileID();
  FOwnerKey = FHandler->GetOwnerKey();
  FUserKey = FHandler->GetUserKey();
  FFileKey = FHandler->GetFileKey();
  FPermissionValue = FHandler->GetPermissionValue();
}

// Defined here because the header only declares TkwEncrypt, and unique_ptr needs the complete type
// to delete it.
TkwPDFEncryption::~TkwPDFEncryption() = default;

void TkwPDFEncryption::EncryptStream(std::vector<std::uint8_t>& data, std::size_t dataSize, int objNo, int genNo) {
  dataSize = std::min(dataSize, data.size());
  // Source and destination may be the same memory, since EncryptBuffer collects the result in a
  // separate string before copying it back.
  EncryptBuffer({data.data(), dataSize}, {data.data(), dataSize}, objNo, genNo);
}

void TkwPDFEncryption::EncryptBuffer(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest, int objNo,
                                     int genNo) {
  AnsiString out;
  FHandler->EncryptBuffer({reinterpret_cast<const char*>(source.data()), source.size()}, out, source.size(), objNo,
                          genNo);
  std::copy_n(out.begin(), std::min(out.size(), dest.size()), dest.begin());
}

}  // namespace kw::writer
