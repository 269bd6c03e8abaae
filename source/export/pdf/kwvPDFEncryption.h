#pragma once

// Encryption of the files the PDF engine writes: the settings the engine publishes and the standard
// security handler at RC4 40 bits (revision 2) and 128 bits (revision 3). The keys come from the object
// layer's handler (TkwEncrypt), so what this writer and the document saver produce is the same.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Object.h"
#include "kwExceptions.h"
#include "kwvEncryptionSettings.h"

namespace kw {
class TkwEncrypt;
}

namespace kw::writer {

// A PDF/A level combined with a feature ISO 19005 forbids; raised before anything is written.
inline constexpr const char* kMsgPDFAEncryption = "PDF/A files cannot be encrypted";
KW_DECLARE_EXCEPTION(ExPDFANotAllowed, ExkwException, kMsgPDFAEncryption);

enum class TkwPDFEncryptionLevel : std::uint8_t { e40bit, e128bit };

// The object layer's level of the same strength.
constexpr kw::TkwPDFEncryptionLevel ToObjectLevel(TkwPDFEncryptionLevel level) noexcept {
  return level == TkwPDFEncryptionLevel::e40bit ? kw::TkwPDFEncryptionLevel::elRC4_40Bit
                                                : kw::TkwPDFEncryptionLevel::elRC4_128Bit;
}

// File key length in bytes: 5 (revision 2) or 16 (revision 3).
constexpr int KeyLengthOf(TkwPDFEncryptionLevel level) noexcept {
  return level == TkwPDFEncryptionLevel::e40bit ? 5 : 16;
}

// Whether and how the engine encrypts the next document. Passwords are UTF-8; a handler compares the
// PDFDocEncoding bytes when every character fits, else the UTF-8 itself (as the reader does).
class TkwPDFEncryptionSettings : public TObject {
 public:
  TkwPDFEncryptionSettings() = default;
  TkwPDFEncryptionSettings(const TkwPDFEncryptionSettings&) = delete;
  TkwPDFEncryptionSettings& operator=(const TkwPDFEncryptionSettings&) = delete;

  void Assign(const TkwPDFEncryptionSettings& source);

  bool GetEnabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value) noexcept { FEnabled = value; }
  TkwPDFEncryptionLevel GetLevel() const noexcept { return FLevel; }
  void SetLevel(TkwPDFEncryptionLevel value) noexcept { FLevel = value; }
  const AnsiString& GetOwnerPassword() const noexcept { return FOwnerPassword; }
  void SetOwnerPassword(AnsiString value) { FOwnerPassword = std::move(value); }
  const AnsiString& GetUserPassword() const noexcept { return FUserPassword; }
  void SetUserPassword(AnsiString value) { FUserPassword = std::move(value); }
  TkwUserPermissions GetUserPermissions() const noexcept { return FUserPermissions; }
  void SetUserPermissions(TkwUserPermissions value) noexcept { FUserPermissions = value; }

 private:
  bool FEnabled = false;
  TkwPDFEncryptionLevel FLevel = TkwPDFEncryptionLevel::e128bit;
  AnsiString FOwnerPassword;
  AnsiString FUserPassword;
  TkwUserPermissions FUserPermissions = kAllUserPermissions;
};

// The values of a security handler: file identifier, /O, /U, the file key and the permissions.
class TkwBasePDFCrypt {
 public:
  TkwBasePDFCrypt() = default;
  TkwBasePDFCrypt(const TkwBasePDFCrypt&) = delete;
  TkwBasePDFCrypt& operator=(const TkwBasePDFCrypt&) = delete;
  virtual ~TkwBasePDFCrypt() = default;

  TkwPDFEncryptionLevel GetLevel() const noexcept { return FLevel; }
  // Raw bytes: the 16-byte identifier, the 32-byte /O and /U values.
  const AnsiString& GetFileID() const noexcept { return FFileID; }
  const AnsiString& GetOwnerKey() const noexcept { return FOwnerKey; }
  const AnsiString& GetUserKey() const noexcept { return FUserKey; }
  // The KeyLengthOf(level) bytes of the file key.
  const AnsiString& GetFileKey() const noexcept { return FFileKey; }
  TkwUserPermissions GetUserPermissions() const noexcept { return FUserPermissions; }

 protected:
  TkwPDFEncryptionLevel FLevel = TkwPDFEncryptionLevel::e128bit;
  AnsiString FFileID;
  AnsiString FOwnerKey;
  AnsiString FUserKey;
  AnsiString FFileKey;
  TkwUserPermissions FUserPermissions = kAllUserPermissions;
};

// The handler of one written document: every key is computed once, at construction. Not thread-safe.
class TkwPDFEncryption : public TkwBasePDFCrypt {
 public:
  // The file identifier is the MD5 of fileName followed by creationTime; the settings are copied.
  TkwPDFEncryption(std::string_view fileName, std::string_view creationTime,
                   const TkwPDFEncryptionSettings& settings);
  ~TkwPDFEncryption() override;

  const AnsiString& GetOwnerPassword() const noexcept { return FOwnerPassword; }
  const AnsiString& GetUserPassword() const noexcept { return FUserPassword; }
  // The /P value.
  std::int32_t GetPermissionValue() const noexcept { return FPermissionValue; }

  // Encrypts the first dataSize bytes of data in place (at most its size) with the key of the object.
  void EncryptStream(std::vector<std::uint8_t>& data, std::size_t dataSize, int objNo, int genNo);
  // Encrypts source into dest, which must be at least as long.
  void EncryptBuffer(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest, int objNo, int genNo);

 private:
  AnsiString FOwnerPassword;
  AnsiString FUserPassword;
  std::int32_t FPermissionValue = 0;
  std::unique_ptr<TkwEncrypt> FHandler;
};

}  // namespace kw::writer
