#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kwvObject.h"
#include "kwvStream.h"
#include "kwvUtils.h"

namespace kw {

// One AES key schedule (128-, 192- or 256-bit keys) for one direction. Each caller keeps its own, so
// documents on different threads never share cipher state.
class TkwAESContext {
 public:
  using TBlock = std::array<std::uint8_t, 16>;

  // False (and nothing usable) for key sizes other than 16, 24 and 32 bytes.
  [[nodiscard]] bool SetKey(std::span<const std::uint8_t> key, bool forDecryption) noexcept;
  bool IsReady() const noexcept { return FRounds != 0; }
  bool IsForDecryption() const noexcept { return FForDecryption; }
  // In place; a context prepared for the other direction leaves the block as it is.
  void EncryptBlock(TBlock& block) const noexcept;
  void DecryptBlock(TBlock& block) const noexcept;

 private:
  std::array<std::uint32_t, 60> FRoundKeys{};
  int FRounds = 0;
  bool FForDecryption = false;
};

enum class TkwvAESCipherMode : std::uint8_t { cmPDF };

// AES-CBC as the AESV2 crypt filter uses it: the object key is MD5 of the caller's key material followed by
// "sAlT", and the data carries its initialisation vector in the first 16 bytes and PKCS#5 padding at the end.
class TkwvAESCrypt : public TkwObject {
 public:
  // md5Data holds the per-object key material already fed in; it is not changed. Only keyBits 128 gives a
  // key (the digest has 16 bytes); other sizes, and modes other than cmPDF, leave output empty. Input of 16
  // bytes or fewer gives empty output; a trailing partial block is dropped; padding is removed only when it
  // is well formed.
  static void DecryptBytes(std::span<const std::uint8_t> input, TBytes& output, const TkwMD5Context& md5Data,
                           std::uint16_t keyBits, TkwvAESCipherMode cipherMode);
  // The first 16 input bytes (zero-filled when fewer) are both the vector and the first plaintext block,
  // so the output starts with the encryption of 16 zero bytes and decrypts back to exactly the input.
  static void EncryptBytes(std::span<const std::uint8_t> input, TBytes& output, const TkwMD5Context& md5Data,
                           std::uint16_t keyBits, TkwvAESCipherMode cipherMode);
};

}  // namespace kw
