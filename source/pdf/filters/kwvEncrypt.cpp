#include "kwvEncrypt.h"

#include <algorithm>

#include "kwvCryptStream.h"
#include "kwvDecrypt.h"

namespace kw {

namespace {

using TkwCrypt = kiln::TkwCryptStream;

constexpr std::string_view kDefaultFileName = "Output1.pdf";

std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TkwEncrypt::TkwEncrypt(TkwStream* stream, std::string_view createDate, const TkwEncryptionSettings& settings,
                       TkwCryptAlgorithm, int, int objNum, int genNum)
    : FObjNum(objNum), FGenNum(genNum), FStream(stream) {
  Init(kDefaultFileName, createDate, settings);
}

TkwEncrypt::TkwEncrypt(AnsiString string, std::string_view createDate, const TkwEncryptionSettings& settings,
                       TkwCryptAlgorithm, int, int objNum, int genNum)
    : FObjNum(objNum), FGenNum(genNum), FString(std::move(string)) {
  Init(kDefaultFileName, createDate, settings);
}

TkwEncrypt::TkwEncrypt(std::string_view fileName, std::string_view creationTime,
                       const TkwEncryptionSettings& settings) {
  Init(fileName, creationTime, settings);
}

void TkwEncrypt::Init(std::string_view fileName, std::string_view createDate, const TkwEncryptionSettings& settings) {
  FOwnerPassword = settings.GetOwnerPassword();
  FUserPassword = settings.GetUserPassword();
  FLevel = settings.GetLevel();
  FUserPermissions = settings.GetUserPermissions();
  if (const TkwKeptEncryption* kept = settings.GetKeptEncryptionInForce()) {
    FKept = *kept;
    FFileID = kept->FileID;
    return;
  }
  TkwMD5Context md5;
  TkwCrypt::MD5Init(md5);
  TkwCrypt::MD5Update(md5, AsBytes(fileName));
  TkwCrypt::MD5Update(md5, AsBytes(createDate));
  MD5Digest digest;
  TkwCrypt::MD5Final(md5, digest);
  FFileID.assign(digest.begin(), digest.end());
}

int TkwEncrypt::GetPermissionValue() {
  if (FKept) return FKept->Permission;
  using enum TkwUserPermissionsType;
  const bool wide = FLevel != TkwPDFEncryptionLevel::elRC4_40Bit;
  const TkwUserPermissions& p = FUserPermissions;
  int value = wide ? -3904 : -64;
  if (p.Contains(AllowPrint)) value += 4;
  if (p.Contains(AllowModify)) value += 8;
  if (p.Contains(AllowCopy)) value += 16;
  if (p.Contains(AllowAnnotation)) value += 32;
  if (wide) {
    if (p.Contains(AllowFormFill)) value += 256;
    if (p.Contains(AllowAccessibility)) value += 512;
    if (p.Contains(AllowDocAssembly)) value += 1024;
    if (p.Contains(AllowHighResPrint) && p.Contains(AllowPrint)) value += 2048;
  }
  return value;
}

void TkwEncrypt::EnsureKeys() {
  if (FKeysReady) return;
  FKeysReady = true;
  TkwCrypt::PasswordPadding(FUserPassword, FUserPad);
  if (FKept) {
    FOwnerKey = FKept->OwnerKey;
    FUserKey = FKept->UserKey;
    FFileKey = TkwDecrypt::ComputeFileKey(FUserPad, FOwnerKey, TkwDecrypt::PermissionBytes(FKept->Permission),
                                          FFileID, FLevel, FKept->EncryptMetadata);
    return;
  }
  TkwCrypt::PasswordPadding(FOwnerPassword.empty() ? FUserPassword : FOwnerPassword, FOwnerPad);
  FOwnerKey = FUserPad;
  TkwDecrypt::RC4Passes(TkwDecrypt::OwnerRC4Key(FOwnerPad, FLevel), FLevel, FOwnerKey, false);
  FFileKey = TkwDecrypt::ComputeFileKey(FUserPad, FOwnerKey, TkwDecrypt::PermissionBytes(GetPermissionValue()),
                                        FFileID, FLevel, true);
  const TkwPadded& padding = TkwCrypt::GetPaddingString();
  if (FLevel == TkwPDFEncryptionLevel::elRC4_40Bit) {
    FUserKey = padding;
    TkwDecrypt::RC4Passes(FFileKey, FLevel, FUserKey, false);
    return;
  }
  TkwMD5Context md5;
  TkwCrypt::MD5Init(md5);
  TkwCrypt::MD5Update(md5, padding);
  TkwCrypt::MD5Update(md5, FFileID);
  MD5Digest digest;
  TkwCrypt::MD5Final(md5, digest);
  FUserKey.fill(0);
  std::copy(digest.begin(), digest.end(), FUserKey.begin());
  TkwDecrypt::RC4Passes(FFileKey, FLevel, std::span<std::uint8_t>(FUserKey.data(), 16), false);
}

AnsiString TkwEncrypt::GetFileID() { return AnsiString(FFileID.begin(), FFileID.end()); }

AnsiString TkwEncrypt::GetOwnerKey() {
  EnsureKeys();
  return AnsiString(FOwnerKey.begin(), FOwnerKey.end());
}

AnsiString TkwEncrypt::GetUserKey() {
  EnsureKeys();
  return AnsiString(FUserKey.begin(), FUserKey.end());
}

AnsiString TkwEncrypt::GetFileKey() {
  EnsureKeys();
  return AnsiString(FFileKey.begin(), FFileKey.begin() + KeyLengthOf(FLevel));
}

void TkwEncrypt::Crypt(std::span<const std::uint8_t> input, TBytes& output, int objNum, int genNum) {
  if (FMetadataStream && FKept && !FKept->EncryptMetadata) {
    output.assign(input.begin(), input.end());
    return;
  }
  EnsureKeys();
  TkwDecrypt::CryptObject(FFileKey, FLevel, true, objNum, genNum, input, output, false);
}

void TkwEncrypt::EncryptBuffer(std::string_view src, AnsiString& dest, std::size_t dataSize, int objNum, int genNum) {
  TBytes output;
  Crypt(AsBytes(src.substr(0, std::min(dataSize, src.size()))), output, objNum, genNum);
  dest.append(output.begin(), output.end());
}

void TkwEncrypt::ReadSource(std::size_t count, TBytes& input) {
  input.clear();
  if (FStream != nullptr) {
    FStream->Reset();
    input.resize(FStream->Read(input, std::min<std::size_t>(count, kMaxDecodedSize)));
  } else {
    const auto bytes = AsBytes(FString).first(std::min(count, FString.size()));
    input.assign(bytes.begin(), bytes.end());
  }
}

void TkwEncrypt::EncryptStream(TkwStream& stream, std::size_t dataSize, int objNum, int genNum) {
  TBytes input;
  ReadSource(dataSize, input);
  TBytes output;
  Crypt(input, output, objNum, genNum);
  stream.Write(output, output.size());
}

std::size_t TkwEncrypt::Write(TkwStream& outStream, std::size_t count) {
  TBytes input;
  ReadSource(count, input);
  if (input.size() != count) return 0;
  TBytes output;
  Crypt(input, output, FObjNum, FGenNum);
  return outStream.Write(output, output.size()) == output.size() ? count : 0;
}

std::size_t TkwEncrypt::Write(std::string_view buffer, std::size_t count) {
  if (FStream == nullptr) return 0;
  TBytes output;
  Crypt(AsBytes(buffer.substr(0, std::min(count, buffer.size()))), output, FObjNum, FGenNum);
  FStream->Reset();
  return FStream->Write(output, output.size());
}

}  // namespace kw
