#include "kwvAESCrypt.h"

#include <gtest/gtest.h>

#include "CryptTestUtil.h"

namespace kw::test {
namespace {

TkwAESContext::TBlock Block(std::string_view hex) {
  const std::string bytes = FromHex(hex);
  TkwAESContext::TBlock block;
  std::copy_n(bytes.begin(), 16, block.begin());
  return block;
}

std::string Hex(const TkwAESContext::TBlock& block) {
  return ToHex(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
}

TEST(TkwAESContextTest, MatchesTheStandardsExampleVectors) {
  struct TCase {
    std::string_view key, cipher;
  };
  const TCase cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  const std::string_view plain = "00112233445566778899aabbccddeeff";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string key = FromHex(c.key);
    const auto keyBytes = std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    TkwAESContext encrypt, decrypt;
    ASSERT_TRUE(encrypt.SetKey(keyBytes, false));
    ASSERT_TRUE(decrypt.SetKey(keyBytes, true));
    TkwAESContext::TBlock block = Block(plain);
    encrypt.EncryptBlock(block);
    EXPECT_EQ(Hex(block), c.cipher);
    decrypt.DecryptBlock(block);
    EXPECT_EQ(Hex(block), plain);
  }
  TkwAESContext refused;
  const std::uint8_t shortKey[15] = {};
  EXPECT_FALSE(refused.SetKey(shortKey, false));
  EXPECT_FALSE(refused.IsReady());
}

class TkwvAESCryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Per-object key material of a 16-byte file key, object 5, generation 0.
    TkwCryptStream::MD5Init(FMaterial);
    const std::uint8_t material[21] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 5, 0, 0, 0, 0};
    TkwCryptStream::MD5Update(FMaterial, material);
    TkwMD5Context salted = FMaterial;
    const std::uint8_t salt[] = {'s', 'A', 'l', 'T'};
    TkwCryptStream::MD5Update(salted, salt);
    MD5Digest key;
    TkwCryptStream::MD5Final(salted, key);
    ASSERT_TRUE(FCipher.SetKey(key, false));
  }

  // IV followed by plainBlocks encrypted in CBC mode with the object key computed independently.
  Bytes Encrypt(const Bytes& plain) const {
    Bytes out = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8};
    TkwAESContext::TBlock chain;
    std::copy_n(out.begin(), 16, chain.begin());
    for (std::size_t offset = 0; offset + 16 <= plain.size(); offset += 16) {
      for (int i = 0; i < 16; ++i) chain[i] ^= plain[offset + i];
      FCipher.EncryptBlock(chain);
      out.insert(out.end(), chain.begin(), chain.end());
    }
    return out;
  }

  TkwMD5Context FMaterial;
  TkwAESContext FCipher;
};

TEST_F(TkwvAESCryptTest, DecryptRemovesVectorAndPadding) {
  struct TCase {
    Bytes plain;     // whole blocks, padding included
    Bytes expected;  // what decrypting answers
  };
  Bytes hello = ToBytes("hello");
  Bytes helloPadded = ToBytes("hello\x0B\x0B\x0B\x0B\x0B\x0B\x0B\x0B\x0B\x0B\x0B");
  Bytes sixteen = ToBytes("0123456789abcdef");
  Bytes sixteenPadded(32, 16);
  std::copy(sixteen.begin(), sixteen.end(), sixteenPadded.begin());
  Bytes badPad = ToBytes("0123456789abcde");
  badPad.push_back(0);  // not a padding value: the data is kept as it stands
  Bytes unevenPad = ToBytes("0123456789abcd");
  unevenPad.insert(unevenPad.end(), {1, 2});
  const TCase cases[] = {
      {helloPadded, hello}, {sixteenPadded, sixteen}, {badPad, badPad}, {unevenPad, unevenPad}, {{}, {}},
  };
  for (const TCase& c : cases) {
    TBytes out;
    TkwvAESCrypt::DecryptBytes(Encrypt(c.plain), out, FMaterial, 128, TkwvAESCipherMode::cmPDF);
    EXPECT_EQ(out, c.expected);
  }
  // A trailing partial block is dropped.
  Bytes partial = Encrypt(helloPadded);
  for (const std::uint8_t extra : {1, 2, 3}) partial.push_back(extra);
  TBytes out;
  TkwvAESCrypt::DecryptBytes(partial, out, FMaterial, 128, TkwvAESCipherMode::cmPDF);
  EXPECT_EQ(out, hello);
  // Only a 128-bit key comes from the digest.
  TkwvAESCrypt::DecryptBytes(Encrypt(helloPadded), out, FMaterial, 256, TkwvAESCipherMode::cmPDF);
  EXPECT_TRUE(out.empty());
}

TEST_F(TkwvAESCryptTest, EncryptThenDecryptGivesTheInput) {
  for (const std::size_t length : {0u, 5u, 15u, 16u, 17u, 100u}) {
    SCOPED_TRACE(length);
    Bytes input(length);
    for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<std::uint8_t>(i * 7 + 1);
    TBytes encrypted;
    TkwvAESCrypt::EncryptBytes(input, encrypted, FMaterial, 128, TkwvAESCipherMode::cmPDF);
    EXPECT_EQ(encrypted.size(), 16 + (length / 16 + 1) * 16);
    TkwAESContext::TBlock zero{};
    FCipher.EncryptBlock(zero);
    EXPECT_TRUE(std::equal(zero.begin(), zero.end(), encrypted.begin()));
    TBytes decrypted;
    TkwvAESCrypt::DecryptBytes(encrypted, decrypted, FMaterial, 128, TkwvAESCipherMode::cmPDF);
    EXPECT_EQ(decrypted, input);
  }
}

}  // namespace
}  // namespace kw::test
