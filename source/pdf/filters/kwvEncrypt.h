#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kwvEncodeIntf.h"
#include "kwvEncryptionSettings.h"
#include "kwvStream.h"

namespace kw {

// The writing side of the standard security handler and the encoder of the crypt stream: /O, /U, /P, the
// file identifier and the file key for saving, and the encryption of objects with their per-object keys
// (RC4, or AES-128 at the AES level so that a kept AESV2 Encrypt dictionary stays true). While the settings
// hold the encryption a password check kept (TkwEncryptionSettings::GetKeptEncryptionInForce) the file's
// /O, /U, /P and /ID[0] are reused; otherwise new ones are made from the passwords. Keys are derived on
// first use. It borrows its source stream. Not thread-safe.
class TkwEncrypt : public TkwEncode {
 public:
  // The file identifier comes from the file name "Output1.pdf" and createDate.
  TkwEncrypt(TkwStream* stream, std::string_view createDate, const TkwEncryptionSettings& settings,
             TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum);
  TkwEncrypt(AnsiString string, std::string_view createDate, const TkwEncryptionSettings& settings,
             TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum);
  TkwEncrypt(std::string_view fileName, std::string_view creationTime, const TkwEncryptionSettings& settings);

  // The /P value to write.
  int GetPermissionValue();
  // Raw bytes: the file identifier (16 bytes when new), /O and /U (32 bytes each).
  AnsiString GetFileID();
  AnsiString GetOwnerKey();
  AnsiString GetUserKey();
  // The KeyLengthOf(level) bytes of the file key.
  AnsiString GetFileKey();
  // Marks the object as a /Type /Metadata stream: it stays clear when the kept encryption leaves metadata
  // unencrypted.
  void SetMetadataStream(bool value) noexcept { FMetadataStream = value; }

  // Appends the first dataSize bytes of src, encrypted, to dest.
  void EncryptBuffer(std::string_view src, AnsiString& dest, std::size_t dataSize, int objNum, int genNum);
  // Encrypts dataSize bytes of the source (the stream from its start, or the string) into stream.
  void EncryptStream(TkwStream& stream, std::size_t dataSize, int objNum, int genNum);
  // EncryptStream with the encoder's own numbers; answers count, or 0 when not every byte was written.
  std::size_t Write(TkwStream& outStream, std::size_t count) override;
  // Encrypts count bytes of buffer and writes them to the source stream from its start; 0 without one.
  std::size_t Write(std::string_view buffer, std::size_t count) override;

 private:
  void Init(std::string_view fileName, std::string_view createDate, const TkwEncryptionSettings& settings);
  void EnsureKeys();
  void ReadSource(std::size_t count, TBytes& input);
  void Crypt(std::span<const std::uint8_t> input, TBytes& output, int objNum, int genNum);

  AnsiString FOwnerPassword;
  AnsiString FUserPassword;
  TkwPadded FOwnerKey{};
  TkwPadded FUserKey{};
  TkwPadded FOwnerPad{};
  TkwPadded FUserPad{};
  TkwFileKey FFileKey{};
  TkwUserPermissions FUserPermissions;
  TkwPDFEncryptionLevel FLevel = TkwPDFEncryptionLevel::elRC4_128Bit;
  std::vector<std::uint8_t> FFileID;
  int FObjNum = 0;
  int FGenNum = 0;
  TkwStream* FStream = nullptr;  // not owned
  AnsiString FString;
  std::optional<TkwKeptEncryption> FKept;
  bool FKeysReady = false;
  bool FMetadataStream = false;
};

}  // namespace kw
