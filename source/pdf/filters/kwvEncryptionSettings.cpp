#include "kwvEncryptionSettings.h"

namespace kw {

TkwEncryptionSettings::TkwEncryptionSettings(const TkwEncryptionSettings& other)
    : TObject(other),
      FIsOwner(other.FIsOwner),
      FEnabled(other.FEnabled),
      FLevel(other.FLevel),
      FOwnerPassword(other.FOwnerPassword),
      FUserPassword(other.FUserPassword),
      FUserPermissions(other.FUserPermissions),
      FFileID(other.FFileID),
      FPermission(other.FPermission),
      FAlgorithm(other.FAlgorithm),
      FEncryptMetadata(other.FEncryptMetadata),
      FKept(other.FKept),
      FCheckCache(std::make_shared<TkwPasswordCheckCache>()) {}

TkwEncryptionSettings& TkwEncryptionSettings::operator=(const TkwEncryptionSettings& other) {
  if (this == &other) return *this;
  TkwEncryptionSettings copy(other);
  *this = std::move(copy);
  return *this;
}

const TkwKeptEncryption* TkwEncryptionSettings::GetKeptEncryptionInForce() const noexcept {
  if (!FKept || !FEnabled) return nullptr;
  const TkwKeptEncryption& kept = *FKept;
  if (kept.Level != FLevel || kept.OwnerPassword != FOwnerPassword || kept.UserPassword != FUserPassword ||
      !(kept.UserPermissions == FUserPermissions))
    return nullptr;
  return &kept;
}

}  // namespace kw
