#include "kwvDecrypt.h"

#include <algorithm>
#include <random>

#include "kwvAESCrypt.h"
#include "kwvCryptStream.h"
#include "kwvPDUtils.h"

namespace kw {

namespace {

using TkwCrypt = kiln::TkwCryptStream;

constexpr std::size_t kReadChunk = std::size_t{1} << 16;

std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool IsHexDelimited(std::string_view value) noexcept {
  return value.size() >= 2 && value.front() == '<' && value.back() == '>';
}

void ReadKey(std::string_view value, TkwPadded& key) {
  key.fill(0);
  TBytes bytes;
  if (IsHexDelimited(value)) {
    HexTextToBytes(value, bytes);
  } else if (value.size() >= 2) {
    const auto inner = AsBytes(value.substr(1, value.size() - 2));
    bytes.assign(inner.begin(), inner.end());
  }
  std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
}

std::int32_t PermissionValue(const std::array<std::uint8_t, 4>& bytes) noexcept {
  return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                   std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

// What a user password leaves of the eight permissions.
TkwUserPermissions ReducedPermissions(std::int32_t p, TkwPDFEncryptionLevel level) noexcept {
  using enum TkwUserPermissionsType;
  TkwUserPermissions result = kAllUserPermissions;
  const auto drop = [&](std::int32_t bit, TkwUserPermissionsType type) {
    if ((p & bit) == 0) result.Exclude(type);
  };
  drop(4, AllowPrint);
  drop(8, AllowModify);
  drop(16, AllowCopy);
  drop(32, AllowAnnotation);
  if (level != TkwPDFEncryptionLevel::elRC4_40Bit) {
    drop(256, AllowFormFill);
    drop(512, AllowAccessibility);
    drop(1024, AllowDocAssembly);
    drop(2048, AllowHighResPrint);
  }
  return result;
}

// An owner password for a document opened with the user password: nobody can guess it, so the saved
// file cannot be opened with owner rights by the user (saving normally keeps the file's own /O anyway).
AnsiString UnguessablePassword() {
  std::random_device device;
  AnsiString bytes;
  for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(device() & 0xFF));
  return BinToHexText(bytes);
}

void Md5Passes(MD5Digest& digest, int passes) noexcept {
  for (int i = 0; i < passes; ++i) {
    TkwMD5Context md5;
    TkwCrypt::MD5Init(md5);
    TkwCrypt::MD5Update(md5, digest);
    TkwCrypt::MD5Final(md5, digest);
  }
}

}  // namespace

TkwDecrypt::TkwDecrypt(TkwStream* stream, std::string_view, const TkwEncryptionSettings& encryptSettings,
                       TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum)
    : FStream(stream), FEncryptAlg(encryptAlg), FKeyLength(keyLength), FObjNum(objNum), FGenNum(genNum) {
  LoadSettings(encryptSettings);
}

TkwDecrypt::TkwDecrypt(AnsiString string, std::string_view, const TkwEncryptionSettings& encryptSettings,
                       TkwCryptAlgorithm encryptAlg, int keyLength, int objNum, int genNum)
    : FString(std::move(string)), FEncryptAlg(encryptAlg), FKeyLength(keyLength), FObjNum(objNum), FGenNum(genNum) {
  LoadSettings(encryptSettings);
}

void TkwDecrypt::LoadSettings(const TkwEncryptionSettings& settings) {
  SetOwnerKey(settings.GetOwnerPassword());
  SetUserKey(settings.GetUserPassword());
  FLevel = settings.GetLevel();
  SetPermissions(settings.GetPermission());
  SetFileID(settings.GetFileID());
  FUserPermissions = kAllUserPermissions;
  FEncryptMetadata = settings.GetEncryptMetadata();
  FCheckCache = settings.GetCheckCache();
}

void TkwDecrypt::SetFileID(std::string_view value) {
  if (value.empty()) return;
  FFileID.clear();
  if (IsHexDelimited(value)) {
    HexTextToBytes(value, FFileID);
    return;
  }
  if (value.size() >= 2 && value.front() == '(' && value.back() == ')') value = value.substr(1, value.size() - 2);
  const auto bytes = AsBytes(value);
  FFileID.assign(bytes.begin(), bytes.end());
}

void TkwDecrypt::SetOwnerKey(std::string_view value) { ReadKey(value, FOwnerKey); }

void TkwDecrypt::SetUserKey(std::string_view value) { ReadKey(value, FUserKey); }

void TkwDecrypt::SetPermissions(std::int64_t value) noexcept { FPermissions = PermissionBytes(value); }

std::array<std::uint8_t, 4> TkwDecrypt::PermissionBytes(std::int64_t value) noexcept {
  const auto bits = static_cast<std::uint64_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 24)};
}

TkwFileKey TkwDecrypt::ComputeFileKey(const TkwPadded& userPad, const TkwPadded& ownerKey,
                                      const std::array<std::uint8_t, 4>& permissions,
                                      std::span<const std::uint8_t> fileID, TkwPDFEncryptionLevel level,
                                      bool encryptMetadata) noexcept {
  TkwMD5Context md5;
  TkwCrypt::MD5Init(md5);
  TkwCrypt::MD5Update(md5, userPad);
  TkwCrypt::MD5Update(md5, ownerKey);
  TkwCrypt::MD5Update(md5, permissions);
  TkwCrypt::MD5Update(md5, fileID);
  const bool wide = level != TkwPDFEncryptionLevel::elRC4_40Bit;
  if (wide && !encryptMetadata) {
    static constexpr std::uint8_t kNoMetadata[] = {0xFF, 0xFF, 0xFF, 0xFF};
    TkwCrypt::MD5Update(md5, kNoMetadata);
  }
  MD5Digest digest;
  TkwCrypt::MD5Final(md5, digest);
  if (wide) Md5Passes(digest, 50);
  TkwFileKey key{};
  std::copy_n(digest.begin(), KeyLengthOf(level), key.begin());
  return key;
}

TkwFileKey TkwDecrypt::OwnerRC4Key(const TkwPadded& ownerPad, TkwPDFEncryptionLevel level) noexcept {
  TkwMD5Context md5;
  TkwCrypt::MD5Init(md5);
  TkwCrypt::MD5Update(md5, ownerPad);
  MD5Digest digest;
  TkwCrypt::MD5Final(md5, digest);
  if (level != TkwPDFEncryptionLevel::elRC4_40Bit) Md5Passes(digest, 50);
  TkwFileKey key{};
  std::copy_n(digest.begin(), KeyLengthOf(level), key.begin());
  return key;
}

void TkwDecrypt::RC4Passes(const TkwFileKey& key, TkwPDFEncryptionLevel level, std::span<std::uint8_t> data,
                           bool decrypt) {
  const auto n = static_cast<std::size_t>(KeyLengthOf(level));
  kiln::TkwRC4State state;
  if (level == TkwPDFEncryptionLevel::elRC4_40Bit) {
    TkwCrypt::RC4Init(state, std::span<const std::uint8_t>(key.data(), n));
    TkwCrypt::RC4Crypt(state, data, data);
    return;
  }
  for (int pass = 0; pass < 20; ++pass) {
    const auto x = static_cast<std::uint8_t>(decrypt ? 19 - pass : pass);
    TkwFileKey passKey{};
    for (std::size_t i = 0; i < n; ++i) passKey[i] = key[i] ^ x;
    TkwCrypt::RC4Init(state, std::span<const std::uint8_t>(passKey.data(), n));
    TkwCrypt::RC4Crypt(state, data, data);
  }
}

void TkwDecrypt::CryptObject(const TkwFileKey& fileKey, TkwPDFEncryptionLevel level, bool aes, int objNum, int genNum,
                             std::span<const std::uint8_t> input, TBytes& output, bool decrypt) {
  const auto n = static_cast<std::size_t>(KeyLengthOf(level));
  std::array<std::uint8_t, 21> material{};
  std::copy_n(fileKey.begin(), n, material.begin());
  material[n] = static_cast<std::uint8_t>(objNum);
  material[n + 1] = static_cast<std::uint8_t>(objNum >> 8);
  material[n + 2] = static_cast<std::uint8_t>(objNum >> 16);
  material[n + 3] = static_cast<std::uint8_t>(genNum);
  material[n + 4] = static_cast<std::uint8_t>(genNum >> 8);
  TkwMD5Context md5;
  TkwCrypt::MD5Init(md5);
  TkwCrypt::MD5Update(md5, std::span<const std::uint8_t>(material.data(), n + 5));
  if (aes && level == TkwPDFEncryptionLevel::elAES_128Bit) {
    if (decrypt) TkwvAESCrypt::DecryptBytes(input, output, md5, 128, TkwvAESCipherMode::cmPDF);
    else TkwvAESCrypt::EncryptBytes(input, output, md5, 128, TkwvAESCipherMode::cmPDF);
    return;
  }
  MD5Digest digest;
  TkwCrypt::MD5Final(md5, digest);
  kiln::TkwRC4State state;
  TkwCrypt::RC4Init(state, std::span<const std::uint8_t>(digest.data(), std::min<std::size_t>(n + 5, 16)));
  output.resize(input.size());
  TkwCrypt::RC4Crypt(state, input, output);
}

bool TkwDecrypt::CheckUserPad(const TkwPadded& userPad, TkwFileKey& fileKey) const {
  const TkwFileKey key = ComputeFileKey(userPad, FOwnerKey, FPermissions, FFileID, FLevel, FEncryptMetadata);
  TkwPadded check = FUserKey;
  RC4Passes(key, FLevel, check, true);
  const TkwPadded& padding = TkwCrypt::GetPaddingString();
  bool match = false;
  if (FLevel == TkwPDFEncryptionLevel::elRC4_40Bit) {
    match = check == padding;
  } else {
    TkwMD5Context md5;
    TkwCrypt::MD5Init(md5);
    TkwCrypt::MD5Update(md5, padding);
    TkwCrypt::MD5Update(md5, FFileID);
    MD5Digest expected;
    TkwCrypt::MD5Final(md5, expected);
    match = std::equal(expected.begin(), expected.end(), check.begin());
  }
  if (match) fileKey = key;
  return match;
}

bool TkwDecrypt::CheckPassword(TkwEncryptionSettings& settings, const AnsiString& password) {
  TkwPasswordCheckCache& cache = *FCheckCache;
  const bool cached = cache.Valid && cache.Password == password && cache.OwnerKey == FOwnerKey &&
                      cache.UserKey == FUserKey && cache.FileID == FFileID && cache.Permissions == FPermissions &&
                      cache.Level == FLevel && cache.EncryptMetadata == FEncryptMetadata;
  if (!cached) {
    cache = TkwPasswordCheckCache{true,      password, FOwnerKey, FUserKey, FFileID, FPermissions,
                                  FLevel,    FEncryptMetadata};
    TkwPadded pad;
    TkwCrypt::PasswordPadding(password, pad);
    TkwPadded fromOwner = FOwnerKey;
    RC4Passes(OwnerRC4Key(pad, FLevel), FLevel, fromOwner, true);
    if (CheckUserPad(fromOwner, cache.FileKey)) {
      cache.Result = 2;
      cache.UserPad = fromOwner;
    } else if (CheckUserPad(pad, cache.FileKey)) {
      cache.Result = 1;
      cache.UserPad = pad;
    }
  }
  if (cache.Result == 0) return false;

  FFileKey = cache.FileKey;
  FDecrypted = false;
  FIsOwner = cache.Result == 2;
  settings.SetEnabled(true);
  settings.SetLevel(FLevel);
  settings.SetIsOwner(FIsOwner);
  if (FIsOwner) {
    FUserPermissions = kAllUserPermissions;
    settings.SetOwnerPassword(password);
    settings.SetUserPassword(AnsiString(cache.UserPad.begin(), cache.UserPad.end()));
  } else {
    FUserPermissions = ReducedPermissions(PermissionValue(FPermissions), FLevel);
    settings.SetUserPassword(password);
    settings.SetOwnerPassword(UnguessablePassword());
  }
  settings.SetUserPermissions(FUserPermissions);
  settings.SetKeptEncryption(TkwKeptEncryption{FOwnerKey, FUserKey, FFileID, PermissionValue(FPermissions),
                                               FEncryptMetadata, FLevel, settings.GetOwnerPassword(),
                                               settings.GetUserPassword(), FUserPermissions});
  return true;
}

void TkwDecrypt::DecryptBytes(std::span<const std::uint8_t> inputBytes, TBytes& outputBytes, int objNo,
                              int genNo) const {
  CryptObject(FFileKey, FLevel, true, objNo, genNo, inputBytes, outputBytes, true);
}

void TkwDecrypt::DecryptString(std::string_view inputStr, AnsiString& outputStr, int objNo, int genNo) const {
  TBytes out;
  DecryptBytes(AsBytes(inputStr), out, objNo, genNo);
  outputStr.assign(out.begin(), out.end());
}

void TkwDecrypt::DecryptStream(TkwStream& inputStream, TkwStream& outputStream, std::size_t dataSize, int objNo,
                               int genNo) const {
  TBytes input;
  const std::size_t got = inputStream.Read(input, std::min<std::size_t>(dataSize, kMaxDecodedSize));
  input.resize(got);
  TBytes output;
  DecryptBytes(input, output, objNo, genNo);
  outputStream.Write(output, output.size());
}

void TkwDecrypt::Decrypt() {
  TBytes data;
  if (FStream != nullptr) {
    FStream->Reset();
    TBytes chunk;
    for (;;) {
      const std::size_t got = FStream->Read(chunk, kReadChunk);
      if (got > kMaxDecodedSize - data.size()) break;
      data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
      if (got < kReadChunk) break;
    }
  } else {
    const auto bytes = AsBytes(FString);
    data.assign(bytes.begin(), bytes.end());
  }
  if (FPassThrough) FBuffer = std::move(data);
  else DecryptBytes(data, FBuffer, FObjNum, FGenNum);
  FPos = 0;
  FDecrypted = true;
}

void TkwDecrypt::Reset() { Decrypt(); }

int TkwDecrypt::LookChar() {
  if (!FDecrypted) Decrypt();
  return FPos < FBuffer.size() ? FBuffer[FPos] : -1;
}

int TkwDecrypt::GetChar() {
  if (!FDecrypted) Decrypt();
  return FPos < FBuffer.size() ? FBuffer[FPos++] : -1;
}

std::size_t TkwDecrypt::ReadBlock(std::span<std::uint8_t> buffer) {
  if (!FDecrypted) Decrypt();
  const std::size_t count = std::min(buffer.size(), FBuffer.size() - FPos);
  std::copy_n(FBuffer.begin() + static_cast<std::ptrdiff_t>(FPos), count, buffer.begin());
  FPos += count;
  return count;
}

}  // namespace kw
