#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "kwvEncryptionSettings.h"
#include "kwvFilterStreams.h"
#include "kwvUtils.h"

namespace kw {

class TkwPDDictionary;

// The engine utilities have a class of the same name (MD5 and RC4 only); the object layer's lives in kiln.
namespace kiln {

using TkwRC4State = std::array<std::uint8_t, 512>;

// The filter stream through which one string or stream of an encrypted document is decrypted when read and
// encrypted when saved; it also carries the MD5, RC4 and password-padding routines of the security handler.
// Before reading, CheckPassword derives the file key (one derivation per document: later checks with the
// same password and values are answered from the settings' cache); reading decrypts the whole object at
// once. Not thread-safe.
class TkwCryptStream : public TkwFilterStream {
 public:
  // Over the encrypted data of one object; the stream holds the caller's reference of stream when
  // streamOwned. streamDict, when given, is the object's stream dictionary: a /Type /Metadata stream of a
  // document with /EncryptMetadata false passes through unchanged.
  TkwCryptStream(TkwStream* stream, std::string_view createDate, const TkwEncryptionSettings& encryptSettings,
                 TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum, bool streamOwned = false,
                 TkwPDDictionary* streamDict = nullptr);
  // Over the bytes of a string value; there is no source stream.
  TkwCryptStream(AnsiString string, std::string_view fileKey, const TkwEncryptionSettings& encryptSettings,
                 TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum);

  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stCrypt; }

  static void MD5Init(TkwMD5Context& context) noexcept;
  static void MD5Update(TkwMD5Context& context, std::span<const std::uint8_t> input) noexcept;
  // Clears the context.
  static void MD5Final(TkwMD5Context& context, MD5Digest& digest) noexcept;
  // Raises ExInvalidKeyLen for keys outside 1 to 256 bytes.
  static void RC4Init(TkwRC4State& state, std::span<const std::uint8_t> key);
  // XORs input with the key stream into output (which may be input); the stream indices start at 0 on
  // every call.
  static void RC4Crypt(TkwRC4State& state, std::span<const std::uint8_t> input, std::span<std::uint8_t> output) noexcept;
  static void PasswordPadding(std::string_view password, TkwPadded& padded) noexcept;
  // The 32 bytes that pad passwords.
  static const TkwPadded& GetPaddingString() noexcept;
};

// A /Type /Metadata stream dictionary: such streams stay clear in documents with /EncryptMetadata false.
[[nodiscard]] bool IsMetadataStream(TkwPDDictionary* streamDict);

}  // namespace kiln
}  // namespace kw
