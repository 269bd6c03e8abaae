#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "kwvDecodeIntf.h"
#include "kwvEncryptionSettings.h"
#include "kwvStream.h"

namespace kw {

// The reading side of the standard security handler and the decoder of the crypt stream: checks a password
// against /O and /U (revisions 2 to 4), keeps the file key, and decrypts objects with their per-object keys
// (RC4 at the two RC4 levels, AES-128 CBC at the AES level). It borrows its source stream. Raises nothing
// on corrupt data: wrong keys give wrong bytes. Not thread-safe.
class TkwDecrypt : public TkwDecode {
 public:
  TkwDecrypt(TkwStream* stream, std::string_view createDate, const TkwEncryptionSettings& encryptSettings,
             TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum);
  TkwDecrypt(AnsiString string, std::string_view createDate, const TkwEncryptionSettings& encryptSettings,
             TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum);

  TkwPDFEncryptionLevel GetLevel() const noexcept { return FLevel; }
  void SetLevel(TkwPDFEncryptionLevel value) noexcept { FLevel = value; }
  // /ID[0] in its written form: "<hex>" decoded, "(bytes)" unwrapped, anything else taken as raw bytes, of
  // any length. An empty value changes nothing.
  void SetFileID(std::string_view value);
  // /O and /U in their written form: "<hex>" decoded skipping non-digits, anything else loses its first and
  // last characters; at most 32 bytes are taken.
  void SetOwnerKey(std::string_view value);
  void SetUserKey(std::string_view value);
  TkwUserPermissions GetUserPermissions() const noexcept { return FUserPermissions; }
  // /P: its 32 low bits, least significant byte first, enter the key.
  void SetPermissions(std::int64_t value) noexcept;
  // Leaves the data as it is (a clear metadata stream).
  void SetPassThrough(bool value) noexcept { FPassThrough = value; }

  // Tries password as the owner password, then as the user password. On success the decoder keeps the file
  // key and settings receives the accepted passwords, level, permissions and the file's encryption to keep
  // for saving; otherwise answers false and changes nothing.
  bool CheckPassword(TkwEncryptionSettings& settings, const AnsiString& password) override;
  bool GetIsOwner() const noexcept { return FIsOwner; }
  // The significant bytes of the file key (all zero before a password has been accepted).
  std::span<const std::uint8_t> GetFileKey() const noexcept {
    return {FFileKey.data(), static_cast<std::size_t>(KeyLengthOf(FLevel))};
  }

  void DecryptBytes(std::span<const std::uint8_t> inputBytes, TBytes& outputBytes, int objNo, int genNo) const;
  void DecryptString(std::string_view inputStr, AnsiString& outputStr, int objNo, int genNo) const;
  // Reads dataSize bytes from inputStream and writes them decrypted to outputStream.
  void DecryptStream(TkwStream& inputStream, TkwStream& outputStream, std::size_t dataSize, int objNo, int genNo) const;

  // The whole object is decrypted on Reset or on the first read.
  int LookChar() override;
  int GetChar() override;
  std::int64_t GetPosition() override { return FPos; }
  void Reset() override;
  std::size_t ReadBlock(std::span<std::uint8_t> buffer) override;

  // Key derivation shared with the writing side.
  static std::array<std::uint8_t, 4> PermissionBytes(std::int64_t value) noexcept;
  // The file key from the padded user password (the first KeyLengthOf(level) bytes count).
  static TkwFileKey ComputeFileKey(const TkwPadded& userPad, const TkwPadded& ownerKey,
                                   const std::array<std::uint8_t, 4>& permissions,
                                   std::span<const std::uint8_t> fileID, TkwPDFEncryptionLevel level,
                                   bool encryptMetadata) noexcept;
  // The RC4 key that encrypts /O, from the padded owner password.
  static TkwFileKey OwnerRC4Key(const TkwPadded& ownerPad, TkwPDFEncryptionLevel level) noexcept;
  // One RC4 pass at 40 bits; at the other levels 20 passes with the key XORed with 0..19 (encrypting) or
  // 19..0 (decrypting).
  static void RC4Passes(const TkwFileKey& key, TkwPDFEncryptionLevel level, std::span<std::uint8_t> data, bool decrypt);
  // An object's data with its per-object key: RC4, or AES-128 at the AES level when aes is set.
  static void CryptObject(const TkwFileKey& fileKey, TkwPDFEncryptionLevel level, bool aes, int objNum, int genNum,
                          std::span<const std::uint8_t> input, TBytes& output, bool decrypt);

 private:
  void LoadSettings(const TkwEncryptionSettings& settings);
  // The file key when the padded user password matches /U.
  bool CheckUserPad(const TkwPadded& userPad, TkwFileKey& fileKey) const;
  void Decrypt();

  TkwPDFEncryptionLevel FLevel = TkwPDFEncryptionLevel::elRC4_128Bit;
  std::vector<std::uint8_t> FFileID;
  TkwPadded FOwnerKey{};
  TkwPadded FUserKey{};
  TkwFileKey FFileKey{};
  TkwUserPermissions FUserPermissions = kAllUserPermissions;
  std::array<std::uint8_t, 4> FPermissions{};
  bool FIsOwner = false;
  TBytes FBuffer;
  std::size_t FPos = 0;
  bool FDecrypted = false;
  bool FPassThrough = false;
  bool FEncryptMetadata = false;
  TkwStream* FStream = nullptr;  // not owned
  AnsiString FString;
  TkwCryptAlgorithm FEncryptAlg;
  int FKeyLength;
  int FObjNum;
  int FGenNum;
  std::shared_ptr<TkwPasswordCheckCache> FCheckCache;
};

}  // namespace kw
