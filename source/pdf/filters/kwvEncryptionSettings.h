#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Object.h"
#include "Set.h"
#include "Strings.h"

namespace kw {

enum class TkwPDFEncryptionLevel : std::uint8_t { elRC4_40Bit, elRC4_128Bit, elAES_128Bit };
enum class TkwCryptAlgorithm : std::uint8_t { cryptRC4, cryptAES };
enum class TkwUserPermissionsType : std::uint8_t {
  AllowCopy, AllowModify, AllowPrint, AllowAnnotation, AllowFormFill, AllowAccessibility, AllowDocAssembly,
  AllowHighResPrint
};
using TkwUserPermissions = TkwSet<TkwUserPermissionsType>;

inline constexpr TkwUserPermissions kAllUserPermissions = {
    TkwUserPermissionsType::AllowCopy,        TkwUserPermissionsType::AllowModify,
    TkwUserPermissionsType::AllowPrint,       TkwUserPermissionsType::AllowAnnotation,
    TkwUserPermissionsType::AllowFormFill,    TkwUserPermissionsType::AllowAccessibility,
    TkwUserPermissionsType::AllowDocAssembly, TkwUserPermissionsType::AllowHighResPrint};

// File key length in bytes: 5 at 40-bit RC4, 16 otherwise.
constexpr int KeyLengthOf(TkwPDFEncryptionLevel level) noexcept {
  return level == TkwPDFEncryptionLevel::elRC4_40Bit ? 5 : 16;
}

using TkwPadded = std::array<std::uint8_t, 32>;
using TkwFileKey = std::array<std::uint8_t, 16>;

// The encryption of a file as a successful password check found it. Saving reuses it as long as the
// settings still hold the passwords, level and permissions the check left, so that a file opened with the
// user password keeps an owner password nobody but its owner knows.
struct TkwKeptEncryption {
  TkwPadded OwnerKey{};               // /O
  TkwPadded UserKey{};                // /U
  std::vector<std::uint8_t> FileID;   // /ID[0], raw bytes of any length
  std::int32_t Permission = 0;        // /P
  bool EncryptMetadata = true;
  TkwPDFEncryptionLevel Level = TkwPDFEncryptionLevel::elRC4_128Bit;
  AnsiString OwnerPassword;           // the settings' passwords and permissions right after the check
  AnsiString UserPassword;
  TkwUserPermissions UserPermissions;
};

// Outcome of the last password check against one set of Encrypt values. All crypt streams of a document
// are made from the same settings and share it, so the file key is derived once, not per object.
struct TkwPasswordCheckCache {
  bool Valid = false;
  // inputs
  AnsiString Password;
  TkwPadded OwnerKey{};
  TkwPadded UserKey{};
  std::vector<std::uint8_t> FileID;
  std::array<std::uint8_t, 4> Permissions{};
  TkwPDFEncryptionLevel Level = TkwPDFEncryptionLevel::elRC4_128Bit;
  bool EncryptMetadata = false;
  // outputs
  int Result = 0;  // 0 rejected, 1 user password, 2 owner password
  TkwFileKey FileKey{};
  TkwPadded UserPad{};  // the padded user password, recovered from /O for the owner
};

// The encryption state of a PDF document: filled by the object store from the Encrypt dictionary, rewritten
// by a successful password check, and read when saving. Setters store and do nothing else. A copy gets its
// own password-check cache. Not thread-safe.
class TkwEncryptionSettings : public TObject {
 public:
  TkwEncryptionSettings() : FCheckCache(std::make_shared<TkwPasswordCheckCache>()) {}
  TkwEncryptionSettings(const TkwEncryptionSettings& other);
  TkwEncryptionSettings& operator=(const TkwEncryptionSettings& other);
  TkwEncryptionSettings(TkwEncryptionSettings&&) noexcept = default;
  TkwEncryptionSettings& operator=(TkwEncryptionSettings&&) noexcept = default;

  bool GetIsOwner() const noexcept { return FIsOwner; }
  void SetIsOwner(bool value) noexcept { FIsOwner = value; }
  bool GetEnabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value) noexcept { FEnabled = value; }
  TkwPDFEncryptionLevel GetLevel() const noexcept { return FLevel; }
  void SetLevel(TkwPDFEncryptionLevel value) noexcept { FLevel = value; }
  // As read from the file: /O and /U in their written form, delimiters included ("<hex>" or "(bytes)").
  // After a successful check: the passwords.
  const AnsiString& GetOwnerPassword() const noexcept { return FOwnerPassword; }
  void SetOwnerPassword(AnsiString value) { FOwnerPassword = std::move(value); }
  const AnsiString& GetUserPassword() const noexcept { return FUserPassword; }
  void SetUserPassword(AnsiString value) { FUserPassword = std::move(value); }
  TkwUserPermissions GetUserPermissions() const noexcept { return FUserPermissions; }
  void SetUserPermissions(TkwUserPermissions value) noexcept { FUserPermissions = value; }
  // /ID[0] in its written form like /O and /U; a value without delimiters is taken as raw bytes.
  const AnsiString& GetFileID() const noexcept { return FFileID; }
  void SetFileID(AnsiString value) { FFileID = std::move(value); }
  int GetPermission() const noexcept { return FPermission; }
  void SetPermission(int value) noexcept { FPermission = value; }
  TkwCryptAlgorithm GetAlgorithm() const noexcept { return FAlgorithm; }
  void SetAlgorithm(TkwCryptAlgorithm value) noexcept { FAlgorithm = value; }
  bool GetEncryptMetadata() const noexcept { return FEncryptMetadata; }
  void SetEncryptMetadata(bool value) noexcept { FEncryptMetadata = value; }

  const std::optional<TkwKeptEncryption>& GetKeptEncryption() const noexcept { return FKept; }
  void SetKeptEncryption(std::optional<TkwKeptEncryption> value) { FKept = std::move(value); }
  // The kept encryption while the passwords, level and permissions are still those the check left.
  const TkwKeptEncryption* GetKeptEncryptionInForce() const noexcept;

  const std::shared_ptr<TkwPasswordCheckCache>& GetCheckCache() const noexcept { return FCheckCache; }

 private:
  bool FIsOwner = true;
  bool FEnabled = false;
  TkwPDFEncryptionLevel FLevel = TkwPDFEncryptionLevel::elRC4_128Bit;
  AnsiString FOwnerPassword;
  AnsiString FUserPassword;
  TkwUserPermissions FUserPermissions;
  AnsiString FFileID;
  int FPermission = 0;
  TkwCryptAlgorithm FAlgorithm = TkwCryptAlgorithm::cryptRC4;
  bool FEncryptMetadata = false;
  std::optional<TkwKeptEncryption> FKept;
  std::shared_ptr<TkwPasswordCheckCache> FCheckCache;
};

}  // namespace kw
