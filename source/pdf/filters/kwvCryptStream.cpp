#include "kwvCryptStream.h"

#include <algorithm>
#include <memory>

#include "kwExceptions.h"
#include "kwvDecrypt.h"
#include "kwvEncrypt.h"
#include "kwvPDDictionary.h"
#include "kwvPDName.h"

namespace kw::kiln {

namespace {

constexpr TkwPadded kPadding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

}  // namespace

TkwCryptStream::TkwCryptStream(TkwStream* stream, std::string_view createDate,
                               const TkwEncryptionSettings& encryptSettings, TkwCryptAlgorithm encryptAlg,
                               int keyLength, int objNum, int genNum, bool streamOwned,
                               TkwPDDictionary* streamDict)
    : TkwFilterStream(stream, streamOwned) {
  // The base releases an owned source even when making the coders fails.
  auto decoder =
      std::make_unique<TkwDecrypt>(stream, createDate, encryptSettings, encryptAlg, keyLength, objNum, genNum);
  auto encoder =
      std::make_unique<TkwEncrypt>(stream, createDate, encryptSettings, encryptAlg, keyLength, objNum, genNum);
  const bool metadata = IsMetadataStream(streamDict);
  decoder->SetPassThrough(metadata && !encryptSettings.GetEncryptMetadata());
  encoder->SetMetadataStream(metadata);
  SetCoders(std::move(decoder), std::move(encoder));
}

TkwCryptStream::TkwCryptStream(AnsiString string, std::string_view fileKey,
                               const TkwEncryptionSettings& encryptSettings, TkwCryptAlgorithm encryptAlg,
                               int keyLength, int objNum, int genNum)
    : TkwFilterStream(nullptr, false) {
  auto encoder =
      std::make_unique<TkwEncrypt>(string, fileKey, encryptSettings, encryptAlg, keyLength, objNum, genNum);
  auto decoder = std::make_unique<TkwDecrypt>(std::move(string), fileKey, encryptSettings, encryptAlg, keyLength,
                                              objNum, genNum);
  SetCoders(std::move(decoder), std::move(encoder));
}

void TkwCryptStream::MD5Init(TkwMD5Context& context) noexcept { kw::TkwCryptStream::MD5Init(context); }

void TkwCryptStream::MD5Update(TkwMD5Context& context, std::span<const std::uint8_t> input) noexcept {
  kw::TkwCryptStream::MD5Update(context, input);
}

void TkwCryptStream::MD5Final(TkwMD5Context& context, MD5Digest& digest) noexcept {
  kw::TkwCryptStream::MD5Final(context, digest);
}

void TkwCryptStream::RC4Init(TkwRC4State& state, std::span<const std::uint8_t> key) {
  if (key.empty() || key.size() > 256) throw ExInvalidKeyLen();
  kw::TkwCryptStream::RC4Init(state, key);
}

void TkwCryptStream::RC4Crypt(TkwRC4State& state, std::span<const std::uint8_t> input,
                              std::span<std::uint8_t> output) noexcept {
  kw::TkwCryptStream::RC4Crypt(state, input, output);
}

void TkwCryptStream::PasswordPadding(std::string_view password, TkwPadded& padded) noexcept {
  const std::size_t length = std::min(password.size(), padded.size());
  std::copy_n(password.begin(), length, padded.begin());
  std::copy_n(kPadding.begin(), padded.size() - length, padded.begin() + static_cast<std::ptrdiff_t>(length));
}

const TkwPadded& TkwCryptStream::GetPaddingString() noexcept { return kPadding; }

bool IsMetadataStream(TkwPDDictionary* streamDict) {
  if (streamDict == nullptr) return false;
  const TkwPDBaseObject* type = streamDict->LookUp("Type");
  return type != nullptr && type->IsName() && static_cast<const TkwPDName*>(type)->GetValue() == "Metadata";
}

}  // namespace kw::kiln
