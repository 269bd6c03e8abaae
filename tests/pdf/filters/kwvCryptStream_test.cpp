#include "kwvCryptStream.h"

#include <gtest/gtest.h>

#include "CryptTestUtil.h"
#include "kwExceptions.h"
#include "kwvEncrypt.h"
#include "kwvPDDictionary.h"
#include "kwvPDName.h"

namespace kw::test {
namespace {

using kiln::TkwCryptStream;

std::span<const std::uint8_t> Span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Md5Hex(std::string_view message, std::size_t chunk) {
  TkwMD5Context context;
  TkwCryptStream::MD5Init(context);
  for (std::size_t i = 0; i < message.size(); i += chunk) TkwCryptStream::MD5Update(context, Span(message.substr(i, chunk)));
  MD5Digest digest;
  TkwCryptStream::MD5Final(context, digest);
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

TEST(TkwCryptStreamTest, MD5MatchesPublishedDigests) {
  struct TCase {
    std::string message;
    std::string_view digest;
  };
  const TCase cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // one final block, and the two lengths that need a second one
      {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
      {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
      {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message.size());
    EXPECT_EQ(Md5Hex(c.message, 1000), c.digest);
    EXPECT_EQ(Md5Hex(c.message, 7), c.digest);
  }
}

TEST(TkwCryptStreamTest, RC4MatchesPublishedKeyStreams) {
  struct TCase {
    std::vector<std::uint8_t> key;
    std::string_view stream;  // the first 32 bytes of key stream
  };
  const TCase cases[] = {
      {{1, 2, 3, 4, 5}, "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const TCase& c : cases) {
    kiln::TkwRC4State state;
    TkwCryptStream::RC4Init(state, c.key);
    std::array<std::uint8_t, 32> data{};
    TkwCryptStream::RC4Crypt(state, data, data);
    EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())), c.stream);
  }
}

TEST(TkwCryptStreamTest, RC4RefusesKeyLengthsOutsideOneTo256) {
  kiln::TkwRC4State state{};
  const std::vector<std::uint8_t> longest(256, 7), tooLong(257, 7);
  EXPECT_NO_THROW(TkwCryptStream::RC4Init(state, longest));
  for (const auto& key : {std::vector<std::uint8_t>{}, tooLong}) {
    try {
      TkwCryptStream::RC4Init(state, key);
      ADD_FAILURE() << "no exception for " << key.size() << " bytes";
    } catch (const ExInvalidKeyLen& e) {
      EXPECT_STREQ(e.what(), "RC4: Invalid key length");
    }
  }
}

TEST(TkwCryptStreamTest, PasswordPadding) {
  const TkwPadded& padding = TkwCryptStream::GetPaddingString();
  const std::string paddingText(padding.begin(), padding.end());
  struct TCase {
    std::string password, padded;
  };
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  const TCase cases[] = {
      {"", paddingText},
      {"abc", "abc" + paddingText.substr(0, 29)},
      {forty, forty.substr(0, 32)},
  };
  EXPECT_EQ(ToHex(paddingText), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
  for (const TCase& c : cases) {
    TkwPadded padded;
    TkwCryptStream::PasswordPadding(c.password, padded);
    EXPECT_EQ(std::string(padded.begin(), padded.end()), c.padded) << c.password;
  }
}

// Reading objects of qpdf-encrypted files the way the parser does: a crypt stream per object, the password
// checked on each, then the data read.
TEST(TkwCryptStreamTest, DecryptsStreamsAndStringsOfEncryptedFiles) {
  for (const std::string& name : CryptFixtureNames()) {
    SCOPED_TRACE(name);
    const CryptFixture fixture = LoadCryptFixture(name);
    const TkwEncryptionSettings settings = fixture.Settings();

    TkwCryptStream content(MakeSource(ToBytes(fixture.Content.Stored)), "", settings, TkwCryptAlgorithm::cryptRC4, 0,
                           fixture.Content.Number, 0, true);
    TkwEncryptionSettings checked;
    ASSERT_TRUE(content.CheckPassword(checked, fixture["user"]));
    content.Reset();
    EXPECT_EQ(Drain(content), ToBytes(fixture.Content.Plain));

    TkwCryptStream title(fixture.Title.Stored, "Crpt", settings, TkwCryptAlgorithm::cryptRC4, 0, fixture.Title.Number, 0);
    ASSERT_TRUE(title.CheckPassword(checked, fixture["user"]));
    title.Reset();
    EXPECT_EQ(Drain(title, 0), ToBytes(fixture.Title.Plain));
    EXPECT_EQ(title.GetType(), TkwStreamType::stCrypt);
  }
}

// With /EncryptMetadata false the metadata stream is stored in clear and must come out unchanged.
TEST(TkwCryptStreamTest, MetadataStreamFollowsEncryptMetadata) {
  for (const std::string name : {"aes_128", "aes_128_clearmeta", "rc4_128_v4_clearmeta", "rc4_40"}) {
    SCOPED_TRACE(name);
    const CryptFixture fixture = LoadCryptFixture(name);
    const TkwEncryptionSettings settings = fixture.Settings();
    TkwPDDictionary dict(nullptr);
    dict.Add("Type", std::make_unique<TkwPDName>("Metadata"));
    TkwCryptStream metadata(MakeSource(ToBytes(fixture.Metadata.Stored)), "", settings, TkwCryptAlgorithm::cryptRC4,
                            0, fixture.Metadata.Number, 0, true, &dict);
    TkwEncryptionSettings checked;
    ASSERT_TRUE(metadata.CheckPassword(checked, fixture["user"]));
    metadata.Reset();
    EXPECT_EQ(Drain(metadata), ToBytes(fixture.Metadata.Plain));
  }
}

// Saving: the crypt stream's encoder over clear data writes what the reading side takes back.
TEST(TkwCryptStreamTest, WriteEncryptsForTheReadingSide) {
  for (const auto level : {TkwPDFEncryptionLevel::elRC4_40Bit, TkwPDFEncryptionLevel::elRC4_128Bit,
                           TkwPDFEncryptionLevel::elAES_128Bit}) {
    TkwEncryptionSettings user;
    user.SetEnabled(true);
    user.SetLevel(level);
    user.SetUserPassword("u");
    user.SetOwnerPassword("o");
    user.SetUserPermissions(kAllUserPermissions);
    const std::string plain = "q 1 0 0 1 0 0 cm Q % some page content";

    TkwStreamRef source(MakeSource(ToBytes(plain)));
    TkwCryptStream writer(source.get(), "D:20240101", user, TkwCryptAlgorithm::cryptRC4, 0, 12, 0);
    TkwStreamRef out(MakeSink());
    ASSERT_EQ(writer.Write(*out.get(), plain.size()), plain.size());
    out->Reset();
    const Bytes stored = Drain(*out.get());
    EXPECT_NE(stored, ToBytes(plain));

    // What the writer puts into the Encrypt dictionary and the trailer.
    TkwEncrypt encrypt(std::string_view("Output1.pdf"), "D:20240101", user);
    TkwEncryptionSettings read;
    read.SetLevel(level);
    read.SetOwnerPassword("<" + ToHex(encrypt.GetOwnerKey()) + ">");
    read.SetUserPassword("<" + ToHex(encrypt.GetUserKey()) + ">");
    read.SetFileID("<" + ToHex(encrypt.GetFileID()) + ">");
    read.SetPermission(encrypt.GetPermissionValue());
    read.SetEncryptMetadata(true);
    TkwCryptStream reader(MakeSource(stored), "", read, TkwCryptAlgorithm::cryptRC4, 0, 12, 0, true);
    TkwEncryptionSettings checked;
    ASSERT_TRUE(reader.CheckPassword(checked, "u"));
    EXPECT_EQ(Drain(*static_cast<TkwStream*>(&reader)), ToBytes(plain));
  }
}

}  // namespace
}  // namespace kw::test
