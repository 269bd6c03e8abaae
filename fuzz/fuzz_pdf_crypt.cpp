// Runs arbitrary bytes through the crypt stream (password check, then decryption of a stream and of a
// string) and through AES-CBC decryption; the first bytes choose the level and the Encrypt values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kwvAESCrypt.h"
#include "kwvCryptStream.h"
#include "kwvMemoryStream.h"

namespace {

kw::TkwStream* MakeSource(const std::uint8_t* data, std::size_t size) {
  return new kw::TkwMemoryStream(std::make_unique<kw::MemoryStream>(std::span<const std::uint8_t>(data, size)), 0,
                                 static_cast<std::int64_t>(size), true);
}

std::string Text(const std::uint8_t* data, std::size_t size) { return std::string(data, data + size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto level = static_cast<kw::TkwPDFEncryptionLevel>(data[0] % 3);
  const std::size_t idLength = data[1] % 40;
  const std::size_t keys = data[2] & 1 ? 64 : 0;  // /O and /U from the data, else from nothing
  data += 4;
  size -= 4;
  if (size < keys + idLength) return 0;

  kw::TkwEncryptionSettings settings;
  settings.SetLevel(level);
  if (keys != 0) {
    settings.SetOwnerPassword("(" + Text(data, 32) + ")");
    settings.SetUserPassword("<" + Text(data + 32, 32) + ">");
  }
  settings.SetFileID(Text(data + keys, idLength));
  settings.SetPermission(static_cast<int>(size));
  settings.SetEncryptMetadata((size & 1) != 0);
  const std::uint8_t* body = data + keys + idLength;
  const std::size_t bodySize = size - keys - idLength;

  kw::TkwEncryptionSettings checked;
  kw::kiln::TkwCryptStream stream(MakeSource(body, bodySize), "", settings, kw::TkwCryptAlgorithm::cryptRC4, 0,
                                  static_cast<int>(bodySize), 0, true);
  stream.CheckPassword(checked, Text(body, std::min<std::size_t>(bodySize, 8)));
  stream.Reset();
  kw::TBytes out;
  stream.Read(out, bodySize + 64);
  kw::kiln::TkwCryptStream string(Text(body, bodySize), "Crpt", settings, kw::TkwCryptAlgorithm::cryptRC4, 0, 1, 0);
  string.CheckPassword(checked, "");
  while (string.GetChar() >= 0) {
  }

  kw::TkwMD5Context md5;
  kw::kiln::TkwCryptStream::MD5Init(md5);
  kw::kiln::TkwCryptStream::MD5Update(md5, std::span<const std::uint8_t>(data, std::min<std::size_t>(size, 21)));
  kw::TkwvAESCrypt::DecryptBytes(std::span<const std::uint8_t>(body, bodySize), out, md5, 128,
                                 kw::TkwvAESCipherMode::cmPDF);
  return 0;
}
